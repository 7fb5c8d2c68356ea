#include "platform/FileSystem.h"

#include <QFile>

#include <optional>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zelm {
namespace {

// Entries as read, before sorting: a deque, so that a folder of many thousands never holds a
// list twice its size while it grows.
using ReadEntries = std::deque<FolderEntry>;

// The names' sort keys, all in one buffer: a folder of many thousands would otherwise hold a
// string for each while it sorts. Upper case, not lower: that is how the favourites' home file
// system orders names, and it differs for "_" and the few other characters between "Z" and
// "a". Each character maps to one, as that file system's table does.
class SortKeys
{
public:
    template <typename Entries> explicit SortKeys(const Entries& entries)
    {
        qsizetype length = 0;
        for (const FolderEntry& entry : entries)
            length += entry.name.size(); // UTF-8 is never shorter than its UTF-16
        m_text.reserve(length);
        m_spans.reserve(entries.size());
        for (const FolderEntry& entry : entries) {
            const qsizetype at = m_text.size();
            AppendNameText(m_text, entry.name);
            m_spans.emplace_back(at, m_text.size() - at);
        }
        for (QChar& c : m_text)
            c = QChar(QChar::toUpper(c.unicode()));
    }

    QStringView operator[](size_t i) const
    {
        return QStringView(m_text).mid(m_spans[i].first, m_spans[i].second);
    }

private:
    QString m_text;
    std::vector<std::pair<qsizetype, qsizetype>> m_spans;
};

// Puts entries in the order of their names and hands them on in a list of their exact size:
// a folder's list lives as long as its walk, so slack would stay with it.
template <typename Entries> std::vector<FolderEntry> sortedByName(Entries& entries)
{
    const size_t count = entries.size();
    std::vector<quint32> order(count);
    std::iota(order.begin(), order.end(), 0);
    {
        const SortKeys keys(entries);
        // Names that differ only in bytes that do not decode still come in a fixed order.
        std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            if (keys[a] != keys[b])
                return keys[a] < keys[b];
            const QString shownA = entries[a].shown(), shownB = entries[b].shown();
            if (shownA != shownB)
                return shownA < shownB;
            return entries[a].name < entries[b].name;
        });
    }
    std::vector<FolderEntry> sorted;
    sorted.reserve(count);
    for (const quint32 i : order)
        sorted.push_back(std::move(entries[i]));
    return sorted;
}

} // namespace

namespace {

// The head of a record getdents64 gives: its name, ended by NUL, follows.
struct Dirent64
{
    quint64 inode;
    qint64 offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Reads the folder open as fd, which it closes or, when keep is given, hands to keep.
Result<FolderContents> readFolderFd(int fd, FolderHandle* keep, FileOrder order)
{
    if (fd < 0)
        return Fail(errno);
    FolderHandle folder(fd);
    struct stat self
    {};
    if (::fstat(fd, &self) != 0)
        return Fail(errno);
    FolderContents contents;
    ReadEntries files, subfolders;
    contents.id = {static_cast<unsigned long long>(self.st_dev),
                   static_cast<unsigned long long>(self.st_ino)};
    // The kernel's records read straight into one buffer: a folder of thirty names then costs
    // one call, not a directory stream allocated and freed around it.
    alignas(8) char buffer[32 * 1024];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got < 0)
            return Fail(errno);
        if (got == 0)
            break;
        for (long at = 0; at < got;) {
            Dirent64 record;
            std::memcpy(&record, buffer + at, sizeof record);
            const char* name = buffer + at + offsetof(Dirent64, name);
            at += record.length;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            bool isFolder = record.type == DT_DIR;
            FolderId id{contents.id.device, static_cast<unsigned long long>(record.inode)};
            if (record.type == DT_LNK || record.type == DT_UNKNOWN) {
                // Follow the link to see what it names; a broken link counts as a file.
                struct stat target
                {};
                if (::fstatat(fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode)) {
                    isFolder = true;
                    id = {static_cast<unsigned long long>(target.st_dev),
                          static_cast<unsigned long long>(target.st_ino)};
                }
            }
            FolderEntry listed{QByteArray(name), id, record.type == DT_REG};
            (isFolder ? subfolders : files).push_back(std::move(listed));
        }
    }
    if (keep)
        *keep = std::move(folder);

    if (order == FileOrder::Sorted)
        contents.files = sortedByName(files);
    else
        contents.files.assign(std::make_move_iterator(files.begin()),
                              std::make_move_iterator(files.end()));
    contents.subfolders = sortedByName(subfolders);
    return contents;
}

} // namespace

namespace {
// The entry of the folder at prefix whose name reads as part; nothing where none does.
std::optional<QByteArray> entryShownAs(const QByteArray& prefix, const QString& part)
{
    const Result<FolderContents> folder = ReadFolder(prefix.isEmpty() ? "/" : prefix);
    if (!folder)
        return std::nullopt;
    for (const auto* list : {&folder->subfolders, &folder->files}) {
        for (const FolderEntry& entry : *list) {
            if (!entry.isUtf8() && entry.shown() == part)
                return entry.name;
        }
    }
    return std::nullopt;
}

bool exists(const QByteArray& path)
{
    struct stat st
    {};
    return ::lstat(path.constData(), &st) == 0;
}
} // namespace

QByteArray ShownPathBytes(const QString& path)
{
    // The last path asked for, as a list's every entry asks for its root's.
    thread_local QString lastPath;
    thread_local QByteArray lastBytes;
    if (!lastPath.isNull() && path == lastPath)
        return lastBytes;
    QByteArray bytes = QFile::encodeName(path);
    bool found = exists(bytes);
    if (!found) {
        const QStringList parts = path.split(u'/');
        QByteArray prefix = QFile::encodeName(parts.first());
        found = true; // till a part matches nothing
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray utf8 = QFile::encodeName(parts[i]);
            if (found && !parts[i].isEmpty() && !exists(prefix + '/' + utf8)) {
                const std::optional<QByteArray> name = entryShownAs(prefix, parts[i]);
                found = name.has_value();
                prefix += '/' + (found ? *name : utf8);
                continue;
            }
            prefix += '/' + utf8;
        }
        bytes = prefix;
    }
    if (found) { // a path that opens nothing is looked for again next time
        lastPath = path;
        lastBytes = bytes;
    }
    return bytes;
}

Result<FolderContents> ReadFolder(const QByteArray& nativePath, FolderHandle* keep, FileOrder files)
{
    return readFolderFd(::open(nativePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), keep,
                        files);
}

Result<FolderContents> ReadFolderAt(const FolderHandle& parent, const QByteArray& name,
                                    FolderHandle* keep, FileOrder files)
{
    return readFolderFd(::openat(parent.fd(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                        keep, files);
}

void SortByName(std::vector<FolderEntry>& entries)
{
    entries = sortedByName(entries);
}

} // namespace zelm
