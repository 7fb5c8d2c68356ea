#pragma once

#include "platform/FileAccess.h"
#include "platform/Result.h"

#include <QString>

#include <memory>

namespace zelm {

/**
 * The folders a walk or an import holds open at once, counted for the whole process. A walked
 * folder stays open while a file of it waits to be read or written, and in a wide tree thousands
 * could wait: so the next one is opened only where there is room under the bound of open files,
 * a share of it left to the rest of the program (its output, sockets, the files being read).
 */

/**
 * An empty handle, counted as an open folder until its last owner lets it go: at once where
 * there is room; else, for a caller whose folders close as their files are done with, once one
 * closes, or after a second in which none did, so that no shape of tree can hold it for good.
 * Nothing for a caller that keeps every folder open to its end (keeping), as none would close.
 */
std::shared_ptr<FolderHandle> TakeFolderRoom(bool keeping);

/** How many folders TakeFolderRoom lets be open at once, under the present bound. */
long FolderRoom();

/** The failure of a walk that met the bound at path, in words that name the bound. */
Failure TooManyFolders(const QString& path);

/** Why the folder at path could not be opened: TooManyFolders for EMFILE, else error itself. */
Failure FolderOpenFailure(int error, const QString& path);

} // namespace zelm
