#include "platform/FileSystem.h"

#include "platform/SystemError.h"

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
// differs for "_" and the few other characters between "Z" and "a". Each character maps to
// one, as that file system's table does.
QString upperKey(const QString& name)
{
    QString key = name;
    for (QChar& c : key)
        c = QChar(QChar::toUpper(c.unicode()));
    return key;
}

template <typename T, typename NameOf> void sortByName(std::vector<T>& entries, NameOf nameOf)
{
    std::vector<std::pair<QString, T>> keyed;
    keyed.reserve(entries.size());
    for (T& entry : entries) {
        QString key = upperKey(nameOf(entry));
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return nameOf(a.second) < nameOf(b.second);
    });
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = std::move(keyed[i].second);
}

} // namespace

std::optional<FolderContents> ReadFolder(const QString& nativePath, QString& error)
{
    const QByteArray encoded = QFile::encodeName(nativePath);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText(errno);
        return std::nullopt;
    }
    struct stat self
    {};
    if (::fstat(fd, &self) != 0) {
        error = ErrnoText(errno);
        ::close(fd);
        return std::nullopt;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        error = ErrnoText(errno);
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
                error = ErrnoText(errno);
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

    sortByName(contents.files, [](const QString& name) -> const QString& { return name; });
    sortByName(
        contents.subfolders,
        [](const std::pair<QString, FolderId>& entry) -> const QString& { return entry.first; });
    return contents;
}

} // namespace zelm
