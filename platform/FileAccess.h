#pragma once

#include "platform/Result.h"
#include "platform/Temporaries.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace zelm {

/** How much of a file the readers take at most; past it the file counts as unreadable. */
inline constexpr qint64 kShortcutReadLimit = 2 * 1024 * 1024;
inline constexpr qint64 kTemplateReadLimit = 16 * 1024 * 1024;
inline constexpr qint64 kSourceReadLimit = 512 * 1024 * 1024;

/**
 * Reads a whole regular file of at most limit bytes. The file is opened without blocking, so a
 * FIFO, device or socket (or a link to one) fails at once as not a regular file; a larger file
 * fails with EFBIG after reading no more than the limit.
 */
Result<QByteArray> ReadRegularFile(const QByteArray& nativePath, qint64 limit);

class FolderHandle;

/** Whether a read goes through a link at the name it is given. */
enum class FollowLinks
{
    Yes,
    No, // a link there fails, as no regular file (ELOOP)
};

/** What a reader knows of a file before it opens it. */
enum class KnownAs
{
    Unknown,
    /**
     * The folder's listing called it a regular file, so it is read with no stat first; the read
     * stays non-blocking and bounded, so whatever took its place since is no hang either.
     */
    Regular,
};

/** The same for name inside an open folder: the path is looked up from there, not from "/". */
Result<QByteArray> ReadRegularFileAt(const FolderHandle& folder, const QByteArray& name,
                                     qint64 limit, FollowLinks follow = FollowLinks::Yes,
                                     KnownAs known = KnownAs::Unknown);

/** A file's bytes and its time of change, in seconds since 1970. */
struct TimedFile
{
    QByteArray bytes;
    qint64 modified = 0;
};

/**
 * The same with the file's time of change, taken from the open that read it: the time is the
 * read file's, whatever takes its name meanwhile, and one that cannot be told fails the read.
 */
Result<TimedFile> ReadTimedFileAt(const FolderHandle& folder, const QByteArray& name, qint64 limit,
                                  KnownAs known = KnownAs::Unknown);

/** An open folder that files are made in, closed when it goes. */
class FolderHandle
{
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd) : m_fd(fd) {}
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept : m_fd(other.release()) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    /** A handle of its own on the same folder; not open when that failed. */
    FolderHandle duplicate() const;
    int release();

private:
    int m_fd = -1;
};

enum class EntryType
{
    Missing,
    Folder,
    File,
    Link,
    Other, // a FIFO, device or socket
};

/** What lies at the path itself, a link not followed. */
EntryType TypeOfEntry(const QByteArray& nativePath);

/** The file system that holds what the path names, links followed. */
Result<unsigned long long> DeviceOf(const QByteArray& nativePath);

/** What lies at name in folder, a link not followed, how many names its file has, and when it
 * was last changed. */
struct EntryStat
{
    EntryType type = EntryType::Missing;
    unsigned long long links = 0;
    qint64 modified = 0; // seconds since 1970
};
EntryStat StatEntryAt(const FolderHandle& folder, const QByteArray& name);
/** The same for the path itself. */
EntryStat StatEntry(const QByteArray& nativePath);

/** A folder opened by MakeFolderAt, and whether this call made it. */
struct MadeFolder
{
    FolderHandle folder;
    bool made = false;
};

/**
 * Opens the folder name inside parent, making it when missing; never through a link
 * (kLinkRefused), and a file in its place is ENOTDIR. Another run making it at the same moment
 * is no failure.
 */
Result<MadeFolder> MakeFolderAt(const FolderHandle& parent, const QByteArray& name);

/** Makes a folder and the folders above it where missing. */
Result<> MakeFolderPath(const QByteArray& nativePath);

/** Opens a folder; with noFollow a link in its place is refused (kLinkRefused). */
Result<FolderHandle> OpenFolder(const QByteArray& nativePath, bool noFollow);

/** Opens the folder at path below parent, following links as a walk does. */
Result<FolderHandle> OpenFolderAt(const FolderHandle& parent, const QByteArray& path);

/**
 * Opens the folder name inside parent as a folder of the user's own, creating it owner-only
 * when missing. A link or anything but a folder in its place is refused, so is a folder of
 * another user; one that others may enter is narrowed to owner-only.
 */
Result<FolderHandle> OpenPrivateFolder(const FolderHandle& parent, const QByteArray& name);

enum class Replace
{
    /** A link at the target names the file to replace; anything but a regular file there is
     * refused. For files the user names. */
    FollowLink,
    /** Whatever is at the target (but a folder) is replaced itself, never written into or
     * through. For files the program names in its own folders. */
    Entry,
    /** Nothing is replaced: a file that is there, or that another writer puts there first,
     * makes the write fail with EEXIST, found when the new file is moved into place. */
    Never,
};

struct SafeWriteOptions
{
    Replace replace = Replace::FollowLink;
    bool ownerOnly = false; // the new file is readable by its owner only
    /**
     * Each file reaches the disk before it replaces the old one. A writer of thousands of files
     * turns this off and calls SyncFileSystem once at its end instead.
     */
    bool durable = true;
    /**
     * The folder is swept of what killed runs left (RemoveStaleTemporaries) before the new file
     * is made. A writer of thousands of files into one folder sweeps it once itself instead.
     */
    bool sweep = true;
};

/** A file the program names in a folder of its own, readable by its owner only: whatever is in
 * its place is replaced, never written into or through. */
inline constexpr SafeWriteOptions kPrivateFile{Replace::Entry, true};

/**
 * A file written safely piece by piece: into a new file beside the target, made exclusively,
 * then flushed to the disk and renamed over the target by commit(). Until then the old file
 * is untouched; a writer that fails or goes without commit() leaves nothing behind.
 */
class SafeFileWriter
{
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    Result<> open(const QByteArray& nativePath, SafeWriteOptions options = {});
    /** As open(), the file name in folder, which must stay open until the writer goes. */
    Result<> openAt(const FolderHandle& folder, const QByteArray& name,
                    SafeWriteOptions options = {});
    Result<> write(QByteArrayView bytes);
    Result<> commit();

private:
    void abandon();
    int fail(int error);
    int openIn(const FolderHandle& folder, const QByteArray& name, SafeWriteOptions options);
    int openTemporary();
    int readyToPlace();
    int copyToTemporary();
    int finish();

    FolderHandle m_ownFolder; // the one open() opened; openAt() borrows the caller's
    const FolderHandle* m_folder = &m_ownFolder;
    QByteArray m_name;
    QByteArray m_temporary;
    int m_fd = -1;
    int m_error = 0;
    bool m_keepMode = false;
    bool m_durable = true;
    bool m_noReplace = false;
    bool m_anonymous = false; // made with O_TMPFILE: no name until commit() links it in
    unsigned m_mode = 0;
    unsigned m_createMode = 0666;
    static constexpr qint64 kStartToDiskEvery = 4 * 1024 * 1024;
    qint64 m_written = 0;       // bytes written so far
    qint64 m_startedToDisk = 0; // of which the disk was asked to take so many already
    std::unique_ptr<PendingTemporary> m_pending; // removed if the program ends meanwhile
};

/**
 * Writes bytes as the file name in folder: into a new file beside it, flushed to the disk, then
 * renamed over it. On failure the old file is untouched and nothing is left behind. A file that
 * is replaced keeps its permissions.
 */
Result<> WriteFileAt(const FolderHandle& folder, const QByteArray& name, QByteArrayView bytes,
                     SafeWriteOptions options = {});

/**
 * Moves the file name of the open folder from to relative (folders joined by "/") below the
 * open folder toRoot, making the folders on the way, each relative to its parent's handle and
 * never through a link; no later change of the paths to either folder can move it elsewhere. An
 * existing file there is never replaced (EEXIST).
 */
Result<> MoveFileIntoAt(const FolderHandle& from, const QByteArray& name,
                        const FolderHandle& toRoot, const QByteArray& relative);

/**
 * Raises the number of files this process may hold open to the most it is allowed, for a run
 * that holds each listed folder open until its end. Qt waits on descriptors by poll(), never by
 * select(), so the descriptors may run past 1024.
 */
void AllowManyOpenFiles();

/** How many files this process may hold open: the bound it has now, and the most it may ask. */
struct OpenFileLimit
{
    long soft;
    long hard;
};
OpenFileLimit OpenFileLimits();

/** Flushes everything written on the file system that holds path to the disk. */
Result<> SyncFileSystem(const QByteArray& nativePath);

/** The same for a path: its folder is opened as it is named. */
Result<> WriteFileSafely(const QByteArray& nativePath, QByteArrayView bytes,
                         SafeWriteOptions options = {});

} // namespace zelm
