// The least any importer must do, as a process of its own: writes the files a manifest names
// (each: a 4-byte path length, the path below DIR, a 4-byte size, the bytes) under DIR, each
// folder made once, each file created, written and closed, and one flush at the end. Plain
// POSIX, no toolkit, so that it starts as fast as a program can.
//   write_floor MANIFEST DIR

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_floor MANIFEST DIR\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 1;
    std::vector<char> manifest;
    char buffer[1 << 16];
    for (ssize_t got; (got = ::read(in, buffer, sizeof buffer)) > 0;)
        manifest.insert(manifest.end(), buffer, buffer + got);
    ::close(in);
    const std::string root = argv[2];
    ::mkdir(root.c_str(), 0755);
    std::string madeFolder;
    size_t at = 0;
    long files = 0;
    const auto take32 = [&](uint32_t& value) {
        if (at + 4 > manifest.size())
            return false;
        std::memcpy(&value, manifest.data() + at, 4);
        at += 4;
        return true;
    };
    uint32_t size = 0;
    while (take32(size) && at + size <= manifest.size()) {
        const std::string target = root + std::string(manifest.data() + at, size);
        at += size;
        if (!take32(size) || at + size > manifest.size())
            return 1;
        const std::string folder = target.substr(0, target.rfind('/'));
        if (folder != madeFolder) {
            for (size_t i = root.size() + 1; i <= folder.size(); ++i) {
                if (i == folder.size() || folder[i] == '/')
                    ::mkdir(folder.substr(0, i).c_str(), 0755);
            }
            madeFolder = folder;
        }
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return 1;
        if (::write(fd, manifest.data() + at, size) == ssize_t(size))
            ++files;
        ::close(fd);
        at += size;
    }
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::syncfs(fd);
    ::close(fd);
    return files > 0 ? 0 : 1;
}
