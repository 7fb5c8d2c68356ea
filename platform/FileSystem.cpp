#include "platform/FileSystem.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelm {
namespace {

// Upper case, not lower: that is how the favourites' home file system orders names, and it
// differs for "_" and the few other characters between "Z" and "a".
bool nameLess(const QString& a, const QString& b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = QChar::toUpper(a.at(i).unicode());
        const char16_t ub = QChar::toUpper(b.at(i).unicode());
        if (ua != ub)
            return ua < ub;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

std::optional<FolderContents> ReadFolder(const QString& nativePath, QString& error)
{
    const QByteArray encoded = QFile::encodeName(nativePath);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errnoText(errno);
        return std::nullopt;
    }
    struct stat self
    {};
    if (::fstat(fd, &self) != 0) {
        error = errnoText(errno);
        ::close(fd);
        return std::nullopt;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        error = errnoText(errno);
        ::close(fd);
        return std::nullopt;
    }

    FolderContents contents;
    contents.id = {static_cast<unsigned long long>(self.st_dev),
                   static_cast<unsigned long long>(self.st_ino)};
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                error = errnoText(errno);
                ::closedir(dir);
                return std::nullopt;
            }
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        FolderId id{contents.id.device, static_cast<unsigned long long>(entry->d_ino)};
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Follow the link to see what it names; a broken link counts as a file.
            struct stat target
            {};
            if (::fstatat(::dirfd(dir), name, &target, 0) == 0 && S_ISDIR(target.st_mode)) {
                isFolder = true;
                id = {static_cast<unsigned long long>(target.st_dev),
                      static_cast<unsigned long long>(target.st_ino)};
            }
        }
        const QString decoded = QFile::decodeName(name);
        if (isFolder)
            contents.subfolders.emplace_back(decoded, id);
        else
            contents.files.push_back(decoded);
    }
    ::closedir(dir);

    std::sort(contents.files.begin(), contents.files.end(), nameLess);
    std::sort(contents.subfolders.begin(), contents.subfolders.end(),
              [](const auto& a, const auto& b) { return nameLess(a.first, b.first); });
    return contents;
}

} // namespace zelm
