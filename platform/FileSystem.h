#pragma once

#include "platform/CodePage.h"
#include "platform/FileAccess.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <iterator>
#include <vector>

namespace zelm {

/** Identifies a folder on its device, so that a walk can tell a folder it has seen already. */
struct FolderId
{
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FolderId& other) const
    {
        return device == other.device && inode == other.inode;
    }
};

/**
 * A subfolder: its real bytes, to open it by, and its identity; its text, to show and match, is
 * made from them only when asked for, as a folder of many thousands is held for its whole walk.
 */
struct FolderEntry
{
    QByteArray name;
    FolderId id;

    /** The name's text by NameText: UTF-8, else code page 932, else U+FFFD for what is not. */
    QString shown() const { return NameText(name); }
    /** True when the text written in UTF-8 gives back the name's bytes. */
    bool isUtf8() const { return NameIsUtf8(name); }
};

/**
 * A folder's files: their names in one buffer, each with a record of eight bytes, so that a
 * folder of a hundred thousand files, held for its whole walk, costs little beyond the names.
 */
class FileList
{
public:
    /** One file, valid while its list lives and is not changed. */
    struct File
    {
        QByteArrayView name;
        bool regular = false; // a regular file, as the listing itself said (no link)

        /** The name's text by NameText, as FolderEntry::shown(). */
        QString shown() const { return NameText(name); }
        bool isUtf8() const { return NameIsUtf8(name); }
    };

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = File;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = File;

        const_iterator(const FileList* list, size_t at) : m_list(list), m_at(at) {}
        File operator*() const { return (*m_list)[m_at]; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

    private:
        const FileList* m_list;
        size_t m_at;
    };

    /** False when the names would pass what one list holds (4 GiB), the list unchanged. */
    bool add(QByteArrayView name, bool regular);
    size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    File operator[](size_t i) const;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    /** Puts the files in the order of ReadFolder. */
    void sortByName();
    /** Gives back the slack the names' buffer grew with while the folder was read. */
    void squeeze();

private:
    struct Record
    {
        quint32 at;     // where the name starts in m_names
        quint32 length; // its length; the highest bit says regular
    };
    static constexpr quint32 kRegular = 0x80000000u;

    QByteArray m_names;
    std::vector<Record> m_records;
};

struct FolderContents
{
    FolderId id;
    /** The files, in the order described at ReadFolder. */
    FileList files;
    /** The subfolders with their identity; a link to a folder counts as a subfolder. */
    std::vector<FolderEntry> subfolders;
};

/** Whether a folder's files come sorted, or as listed for the caller to sort
 * (FileList::sortByName). */
enum class FileOrder
{
    Sorted,
    Listed,
};

/**
 * Opens a folder and enumerates its files and subfolders, without "." and "..". Names come
 * in a stable order on every platform: compared in upper case, as the file system of the
 * favourites' home sorts them, then exactly. Fails with an errno value when the folder cannot
 * be opened or read.
 */
Result<FolderContents> ReadFolder(const QByteArray& nativePath, FolderHandle* keep = nullptr,
                                  FileOrder files = FileOrder::Sorted);

/**
 * The same for the folder name inside parent, looked up from there. keep, when given, receives
 * the folder's own handle, to read its subfolders and files by.
 */
Result<FolderContents> ReadFolderAt(const FolderHandle& parent, const QByteArray& name,
                                    FolderHandle* keep = nullptr,
                                    FileOrder files = FileOrder::Sorted);

/**
 * The bytes of a path as the window shows it, "/" between its parts. A part whose UTF-8 names
 * nothing there is the entry whose name reads as that text by FolderEntry::shown(), as a
 * folder unpacked from a Windows archive keeps its code page 932 bytes; a part that matches
 * nothing stays in UTF-8, so that opening it fails as it should.
 */
QByteArray ShownPathBytes(const QString& path);

} // namespace zelm
