#pragma once

#include "platform/CodePage.h"
#include "platform/FileAccess.h"

#include <QByteArray>
#include <QString>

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
 * A name in a folder: its real bytes, to open it by; its text, to show and match, is made from
 * them only when asked for, as a folder of many thousands is held for its whole walk.
 */
struct FolderEntry
{
    QByteArray name;
    FolderId id;          // for subfolders
    bool regular = false; // a regular file, as the listing itself said (no link)

    /** The name's text by NameText: UTF-8, else code page 932, else U+FFFD for what is not. */
    QString shown() const { return NameText(name); }
    /** True when the text written in UTF-8 gives back the name's bytes. */
    bool isUtf8() const { return NameIsUtf8(name); }
};

struct FolderContents
{
    FolderId id;
    /** The files, in the order described at ReadFolder. */
    std::vector<FolderEntry> files;
    /** The subfolders with their identity; a link to a folder counts as a subfolder. */
    std::vector<FolderEntry> subfolders;
};

/** Whether a folder's files come sorted, or as listed for the caller to sort (SortByName). */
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

/** Puts entries in the order of ReadFolder. */
void SortByName(std::vector<FolderEntry>& entries);

/**
 * The bytes of a path as the window shows it, "/" between its parts. A part whose UTF-8 names
 * nothing there is the entry whose name reads as that text by FolderEntry::shown(), as a
 * folder unpacked from a Windows archive keeps its code page 932 bytes; a part that matches
 * nothing stays in UTF-8, so that opening it fails as it should.
 */
QByteArray ShownPathBytes(const QString& path);

} // namespace zelm
