#include "platform/FileSystem.h"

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
// differs for "_" and the few other characters between "Z" and "a". Each character maps to
// one, as that file system's table does.
QString upperKey(const QString& name)
{
    QString key = name;
    for (QChar& c : key)
        c = QChar(QChar::toUpper(c.unicode()));
    return key;
}

void sortByName(std::vector<FolderEntry>& entries)
{
    std::vector<std::pair<QString, FolderEntry>> keyed;
    keyed.reserve(entries.size());
    for (FolderEntry& entry : entries) {
        QString key = upperKey(entry.shown);
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    // Names that differ only in bytes that do not decode still come in a fixed order.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second.shown != b.second.shown)
            return a.second.shown < b.second.shown;
        return a.second.name < b.second.name;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = std::move(keyed[i].second);
}

} // namespace

namespace {

// Reads the folder open as fd, which it closes; keep, when given, receives a handle of its own.
Result<FolderContents> readFolderFd(int fd, FolderHandle* keep)
{
    if (fd < 0)
        return Fail(errno);
    if (keep) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            const int error = errno;
            ::close(fd);
            return Fail(error);
        }
        *keep = FolderHandle(copy);
    }
    struct stat self
    {};
    if (::fstat(fd, &self) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(error);
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return Fail(error);
    }

    FolderContents contents;
    contents.id = {static_cast<unsigned long long>(self.st_dev),
                   static_cast<unsigned long long>(self.st_ino)};
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                const int error = errno;
                ::closedir(dir);
                return Fail(error);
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
        FolderEntry listed{QByteArray(name), QString::fromUtf8(name), id};
        if (isFolder)
            contents.subfolders.push_back(std::move(listed));
        else
            contents.files.push_back(std::move(listed));
    }
    ::closedir(dir);

    sortByName(contents.files);
    sortByName(contents.subfolders);
    return contents;
}

} // namespace

Result<FolderContents> ReadFolder(const QByteArray& nativePath, FolderHandle* keep)
{
    return readFolderFd(::open(nativePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), keep);
}

Result<FolderContents> ReadFolderAt(const FolderHandle& parent, const QByteArray& name,
                                    FolderHandle* keep)
{
    return readFolderFd(::openat(parent.fd(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                        keep);
}

} // namespace zelm
