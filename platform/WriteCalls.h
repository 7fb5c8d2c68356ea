#pragma once

#include <functional>

namespace zelm {

/**
 * The calls by which a safe write and a move put a file in place. A file system that lacks one
 * refuses it (NFS, FUSE: no O_TMPFILE, no RENAME_NOREPLACE, perhaps no hard links; before Linux
 * 6.10 no link by descriptor for an ordinary user), and the write goes on another way.
 */
enum class WriteCall
{
    OpenAnonymous,    // openat(O_TMPFILE): a new file without a name
    LinkByDescriptor, // linkat(AT_EMPTY_PATH): that file given its name
    LinkThroughProc,  // linkat of /proc/self/fd/N: the same, for those who may not do the first
    RenameNoReplace,  // renameat2(RENAME_NOREPLACE): a temporary put in place of nothing
    Link,             // linkat without flags: the same, still exclusive, the old name removed after
    Unlink,           // unlinkat of that old name
    Reserve,    // openat(O_CREAT | O_EXCL): the name taken by an empty file, then renamed onto
    Rename,     // renameat: a temporary put in place of the old file
    SyncFile,   // fsync of the new file, before its name is put in place
    SyncFolder, // fsync of its folder, after
};

/**
 * Told of each such call before it is made: 0 lets it go on, an errno value makes it fail with
 * that instead. For tests, which refuse each call in turn as a file system would; called on
 * whichever thread writes. An empty watch ends the watching.
 */
using WriteCallWatch = std::function<int(WriteCall)>;
void WatchWriteCalls(WriteCallWatch watch);

} // namespace zelm
