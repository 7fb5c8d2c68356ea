// The least any importer must do, as a process of its own: writes the files a manifest names
// (each: a 4-byte path length, the path below DIR, a 4-byte size, the bytes) under DIR, each
// folder made once, each file created, written and closed, and one flush at the end. Plain
// POSIX, no toolkit, so that it starts as fast as a program can. With -j N the folders are made
// first and the files then written by N threads, each taking one folder's files at a time. With
// --safe each file is written as a crash-safe writer must: without a name in its folder
// (O_TMPFILE) until it is whole, then linked in under its name.
//   write_floor [-j N] [--safe] MANIFEST DIR

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct File
{
    std::string target;
    const char* bytes;
    uint32_t size;
};

// The files of the manifest; false when it is out of shape.
bool filesOf(const std::vector<char>& manifest, const std::string& root, std::vector<File>& out)
{
    size_t at = 0;
    const auto take32 = [&](uint32_t& value) {
        if (at + 4 > manifest.size())
            return false;
        std::memcpy(&value, manifest.data() + at, 4);
        at += 4;
        return true;
    };
    uint32_t size = 0;
    while (take32(size) && at + size <= manifest.size()) {
        std::string target = root + std::string(manifest.data() + at, size);
        at += size;
        if (!take32(size) || at + size > manifest.size())
            return false;
        out.push_back({std::move(target), manifest.data() + at, size});
        at += size;
    }
    return true;
}

// Makes each file's folder, and the folders above it, once; the start of each folder's run.
std::vector<size_t> makeFolders(const std::vector<File>& files, const std::string& root)
{
    std::vector<size_t> runs;
    std::string madeFolder;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string folder = files[i].target.substr(0, files[i].target.rfind('/'));
        if (folder == madeFolder && i > 0)
            continue;
        for (size_t c = root.size() + 1; c <= folder.size(); ++c) {
            if (c == folder.size() || folder[c] == '/')
                ::mkdir(folder.substr(0, c).c_str(), 0755);
        }
        madeFolder = folder;
        runs.push_back(i);
    }
    runs.push_back(files.size());
    return runs;
}

// A file without a name in its folder, written whole, then linked in; the folder's handle is
// opened once a folder by the caller.
bool writeFileSafely(const File& file, int folder)
{
    const int fd = ::openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, file.bytes, file.size) == ssize_t(file.size);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const std::string name = file.target.substr(file.target.rfind('/') + 1);
    ok = ok && ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    ::close(fd);
    return ok;
}

bool writeFile(const File& file)
{
    const int fd = ::open(file.target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, file.bytes, file.size) == ssize_t(file.size);
    ::close(fd);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    int threads = 1;
    if (argc >= 5 && std::strcmp(argv[1], "-j") == 0) {
        threads = std::atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    const bool safe = argc == 4 && std::strcmp(argv[1], "--safe") == 0;
    if (safe) {
        ++argv;
        --argc;
    }
    if (argc != 3 || threads < 1) {
        std::fprintf(stderr, "usage: write_floor [-j N] [--safe] MANIFEST DIR\n");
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
    std::vector<File> files;
    if (!filesOf(manifest, root, files))
        return 1;
    const std::vector<size_t> runs = makeFolders(files, root);
    std::atomic<size_t> next{0};
    std::atomic<long> written{0};
    const auto writer = [&] {
        for (size_t run = next++; run + 1 < runs.size(); run = next++) {
            const File& first = files[runs[run]];
            const int folder = safe
                                   ? ::open(first.target.substr(0, first.target.rfind('/')).c_str(),
                                            O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                   : -1;
            for (size_t i = runs[run]; i < runs[run + 1]; ++i)
                written += (safe ? writeFileSafely(files[i], folder) : writeFile(files[i])) ? 1 : 0;
            if (folder >= 0)
                ::close(folder);
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(writer);
    writer();
    for (std::thread& worker : workers)
        worker.join();
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::syncfs(fd);
    ::close(fd);
    return written == long(files.size()) && !files.empty() ? 0 : 1;
}
