#pragma once

#include <QString>

#include <optional>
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

struct FolderContents
{
    FolderId id;
    /** Names of the files, in the order described at ReadFolder. */
    std::vector<QString> files;
    /** Names of the subfolders with their identity; a link to a folder counts as a subfolder. */
    std::vector<std::pair<QString, FolderId>> subfolders;
};

/**
 * Opens a folder and enumerates its files and subfolders, without "." and "..". Names come
 * in a stable order on every platform: compared in upper case, as the file system of the
 * favourites' home sorts them, then exactly. Returns nothing, with the reason in error, when
 * the folder cannot be opened or read.
 */
std::optional<FolderContents> ReadFolder(const QString& nativePath, QString& error);

} // namespace zelm
