#include "platform/FileSystem.h"

#include "platform/FreedMemory.h"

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

// Files from which a folder's sort gives its memory back at once (ReturnFreedMemory).
constexpr size_t kBigFolder = 20000;

// The most bytes of names one folder's list holds: its offsets are 32 bits.
constexpr qsizetype kMostNameBytes = 0xFFFFFFFF;

// Subfolders as read, before sorting: a deque, so that a folder of many thousands never holds
// a list twice its size while it grows.
using ReadEntries = std::deque<FolderEntry>;

// The names' sort keys, in two buffers: a folder of many thousands would otherwise hold a
// string for each while it sorts. An ASCII name's key takes a byte a character, the others'
// two. Upper case, not lower: that is how the favourites' home file system orders names, and it
// differs for "_" and the few other characters between "Z" and "a". Each character maps to
// one, as that file system's table does.
class SortKeys
{
public:
    template <typename NameAt> SortKeys(size_t count, NameAt nameAt)
    {
        qsizetype narrow = 0, wide = 0;
        for (size_t i = 0; i < count; ++i) {
            const QByteArrayView name = nameAt(i);
            (IsAscii(name) ? narrow : wide) += name.size(); // UTF-8 is never shorter than UTF-16
        }
        m_narrow.reserve(narrow);
        m_wide.reserve(wide);
        m_spans.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const QByteArrayView name = nameAt(i);
            if (IsAscii(name)) {
                m_spans.push_back({quint32(m_narrow.size()), quint32(name.size())});
                m_narrow.append(name);
            } else {
                const qsizetype at = m_wide.size();
                AppendNameText(m_wide, name);
                m_spans.push_back({quint32(at), quint32(m_wide.size() - at) | kWide});
            }
        }
        m_narrow = std::move(m_narrow).toUpper();
        for (QChar& c : m_wide)
            c = QChar(QChar::toUpper(c.unicode()));
    }

    // Keys compare by their UTF-16 units, whichever buffer holds them.
    int compare(size_t a, size_t b) const
    {
        const Span& x = m_spans[a];
        const Span& y = m_spans[b];
        if (x.length & kWide) {
            return (y.length & kWide) ? QStringView(wide(x)).compare(wide(y))
                                      : QStringView(wide(x)).compare(narrow(y));
        }
        return (y.length & kWide) ? -QStringView(wide(y)).compare(narrow(x))
                                  : narrow(x).compare(narrow(y));
    }

private:
    struct Span
    {
        quint32 at, length; // offsets fit: a folder's names stay below 4 GiB, as read
    };
    static constexpr quint32 kWide = 0x80000000u; // in length: the key is in m_wide

    QLatin1StringView narrow(const Span& span) const
    {
        return QLatin1StringView(m_narrow.constData() + span.at, span.length);
    }
    QStringView wide(const Span& span) const
    {
        return QStringView(m_wide).mid(span.at, span.length & ~kWide);
    }

    QByteArray m_narrow;
    QString m_wide;
    std::vector<Span> m_spans;
};

// The order of count names by their keys. Names that differ only in bytes that do not decode
// still come in a fixed order.
template <typename NameAt> std::vector<quint32> orderByName(size_t count, NameAt nameAt)
{
    std::vector<quint32> order(count);
    std::iota(order.begin(), order.end(), 0);
    const SortKeys keys(count, nameAt);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        if (const int order = keys.compare(a, b); order != 0)
            return order < 0;
        const QString shownA = NameText(nameAt(a)), shownB = NameText(nameAt(b));
        if (shownA != shownB)
            return shownA < shownB;
        return nameAt(a) < nameAt(b);
    });
    return order;
}

// Puts entries in the order of their names and hands them on in a list of their exact size:
// a folder's list lives as long as its walk, so slack would stay with it.
std::vector<FolderEntry> sortedByName(ReadEntries& entries)
{
    const std::vector<quint32> order =
        orderByName(entries.size(), [&](size_t i) { return QByteArrayView(entries[i].name); });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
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
    ReadEntries subfolders;
    qsizetype subfolderBytes = 0; // bounded as FileList bounds the files' names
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
            if (isFolder) {
                subfolderBytes += qsizetype(std::strlen(name));
                if (subfolderBytes > kMostNameBytes)
                    return Fail(EOVERFLOW);
                subfolders.push_back({QByteArray(name), id});
            } else if (!contents.files.add(name, record.type == DT_REG))
                return Fail(EOVERFLOW);
        }
    }
    if (keep)
        *keep = std::move(folder);

    contents.files.squeeze();
    if (order == FileOrder::Sorted)
        contents.files.sortByName();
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
    for (const FolderEntry& entry : folder->subfolders) {
        if (!entry.isUtf8() && entry.shown() == part)
            return entry.name;
    }
    for (const FileList::File file : folder->files) {
        if (!file.isUtf8() && file.shown() == part)
            return file.name.toByteArray();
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

bool FileList::add(QByteArrayView name, bool regular)
{
    const qsizetype at = m_names.size();
    if (name.size() >= qsizetype(kRegular) || at > kMostNameBytes - name.size())
        return false;
    m_names.append(name);
    m_records.push_back({quint32(at), quint32(name.size()) | (regular ? kRegular : 0)});
    return true;
}

FileList::File FileList::operator[](size_t i) const
{
    const Record& record = m_records[i];
    return {QByteArrayView(m_names.constData() + record.at, record.length & ~kRegular),
            (record.length & kRegular) != 0};
}

void FileList::sortByName()
{
    {
        const std::vector<quint32> order =
            orderByName(size(), [this](size_t i) { return (*this)[i].name; });
        std::vector<Record> sorted;
        sorted.reserve(order.size());
        for (const quint32 i : order)
            sorted.push_back(m_records[i]);
        m_records = std::move(sorted);
    }
    // A big folder's keys take several times its names while it sorts: given back now, the
    // readers that start next grow into that room instead of above it.
    if (size() >= kBigFolder)
        ReturnFreedMemory();
}

void FileList::squeeze()
{
    m_names.squeeze(); // the records are made anew, to their exact size, when sorted
}

} // namespace zelm
