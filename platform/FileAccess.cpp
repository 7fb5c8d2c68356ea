#include "platform/FileAccess.h"

#include "platform/SystemError.h"
#include "platform/Temporaries.h"
#include "platform/WriteCalls.h"

#include <QList>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelm {
namespace {

// Past this many links in a row the target counts as a loop, as the system itself says.
constexpr int kMaxLinkHops = 40;

ssize_t readSome(int fd, char* into, size_t size)
{
    ssize_t got;
    do {
        got = ::read(fd, into, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

int writeAll(int fd, QByteArrayView bytes)
{
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, at, size_t(left));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        at += put;
        left -= put;
    }
    return 0;
}

// The folder part and the name part of a path; "." when it has no folder part.
std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

// Where a chain of links ends, so that a user's save replaces the file the link names.
Result<QByteArray> followLinks(QByteArray path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st
        {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray target(st.st_size > 0 ? st.st_size + 1 : 4096, Qt::Uninitialized);
        const ssize_t size = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (size < 0)
            return Fail(errno);
        target.truncate(size);
        path = target.startsWith('/') ? target : splitPath(path).first + '/' + target;
    }
    return Fail(ELOOP);
}

EntryType typeOfMode(mode_t mode)
{
    if (S_ISLNK(mode))
        return EntryType::Link;
    if (S_ISDIR(mode))
        return EntryType::Folder;
    return S_ISREG(mode) ? EntryType::File : EntryType::Other;
}

std::atomic<bool> g_watching{false};
WriteCallWatch g_watch; // set by tests while no write runs

// What this run has learnt of the calls refused to it, so that each file does not ask again.
std::atomic<bool> g_anonymousLinks{true};   // a file without a name can be linked in at all
std::atomic<bool> g_linkByDescriptor{true}; // ... by its descriptor itself, not only via /proc

// The errno value of the call, or the watch's refusal in its place.
template <typename Call> int attempt(WriteCall which, Call call)
{
    if (g_watching.load(std::memory_order_acquire)) {
        if (const int error = g_watch(which))
            return error;
    }
    return call() == 0 ? 0 : errno;
}

// How a file system says that it lacks a call (a flag, hard links), not that the call failed.
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// How linking a file without a name in is refused: no right to, no /proc, no such call.
bool anonymousLinkRefused(int error)
{
    return unsupported(error) || error == ENOENT || error == EACCES || error == EXDEV;
}

// Gives the open file without a name (O_TMPFILE) its name in folder; EEXIST when the name is
// taken. By the descriptor itself where the process may (root; anyone from Linux 6.10), else
// through /proc.
int linkIn(int fd, int folder, const QByteArray& name)
{
    if (g_linkByDescriptor.load(std::memory_order_relaxed)) {
        const int error = attempt(WriteCall::LinkByDescriptor, [&] {
            return ::linkat(fd, "", folder, name.constData(), AT_EMPTY_PATH);
        });
        if (error != ENOENT && error != EPERM)
            return error;
        g_linkByDescriptor.store(false, std::memory_order_relaxed);
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return attempt(WriteCall::LinkThroughProc, [&] {
        return ::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW);
    });
}

// Whether a name inside a folder names an entry of its own: not empty, not "." or "..".
bool isEntryName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != "..";
}

// Puts the file from in fromFolder in place as to in toFolder where nothing is there; EEXIST
// where something is. By the one exclusive rename where the file system has it, else by a hard
// link, which is as exclusive, with the old name removed after; where neither is there, the
// name is taken by an empty file of its own, which the rename then replaces.
int placeWithoutReplacing(int fromFolder, const QByteArray& from, int toFolder,
                          const QByteArray& to)
{
    int error = attempt(WriteCall::RenameNoReplace, [&] {
        return ::renameat2(fromFolder, from.constData(), toFolder, to.constData(),
                           RENAME_NOREPLACE);
    });
    if (!unsupported(error))
        return error;
    error = attempt(WriteCall::Link, [&] {
        return ::linkat(fromFolder, from.constData(), toFolder, to.constData(), 0);
    });
    if (error == 0) {
        error =
            attempt(WriteCall::Unlink, [&] { return ::unlinkat(fromFolder, from.constData(), 0); });
        if (error == 0)
            return 0;
        // Not moved after all: the new name goes again, and the old one stays.
        ::unlinkat(toFolder, to.constData(), 0);
        return error;
    }
    if (!unsupported(error))
        return error;
    error = attempt(WriteCall::Reserve, [&] {
        const int fd = ::openat(toFolder, to.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd < 0 ? -1 : ::close(fd);
    });
    if (error != 0)
        return error;
    error = attempt(WriteCall::Rename, [&] {
        return ::renameat(fromFolder, from.constData(), toFolder, to.constData());
    });
    if (error != 0)
        ::unlinkat(toFolder, to.constData(), 0); // the empty file that held the name
    return error;
}

// Copies the whole of the file open at from, read from its start, to the file open at to.
int copyWhole(int from, int to)
{
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        if (const int error = writeAll(to, QByteArrayView(buffer, got)))
            return error;
        at += got;
    }
}

// Opens the folder name inside parent, making it with rights when missing; never through a link.
Result<MadeFolder> makeFolderAt(const FolderHandle& parent, const QByteArray& name, mode_t rights)
{
    const bool created = ::mkdirat(parent.fd(), name.constData(), rights) == 0;
    if (!created && errno != EEXIST)
        return Fail(errno);
    const int fd =
        ::openat(parent.fd(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return Fail(error == ELOOP || StatEntryAt(parent, name).type == EntryType::Link
                        ? kLinkRefused
                        : error);
    }
    return MadeFolder{FolderHandle(fd), created};
}

constexpr qsizetype kFirstRead = 4096; // a listed shortcut's whole file, nearly always

// Reads the file; its time of change too with wantTime, from the same open, so that the time
// is the read file's whatever takes its name meanwhile.
Result<TimedFile> readRegularFileAt(int folder, const QByteArray& path, qint64 limit,
                                    FollowLinks follow = FollowLinks::Yes,
                                    KnownAs known = KnownAs::Unknown, bool wantTime = false)
{
    const int fd = ::openat(folder, path.constData(),
                            O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                (follow == FollowLinks::No ? O_NOFOLLOW : 0));
    if (fd < 0)
        return Fail(errno);
    QByteArray bytes;
    qint64 used = 0;
    if (known == KnownAs::Regular) {
        // A file the listing called regular is read at once: a short read of some bytes is the
        // whole of it. One that reads empty, fills the read or fails is asked about below, so
        // that what took its place since fails as before.
        bytes = QByteArray(qsizetype(std::min<qint64>(limit + 1, kFirstRead)), Qt::Uninitialized);
        const ssize_t got = readSome(fd, bytes.data(), size_t(bytes.size()));
        if (got > 0 && got < bytes.size()) {
            struct stat st
            {};
            const bool timed = !wantTime || ::fstat(fd, &st) == 0;
            const int error = timed ? 0 : errno;
            ::close(fd);
            if (!timed)
                return Fail(error);
            bytes.truncate(qsizetype(got));
            return TimedFile{std::move(bytes), wantTime ? qint64(st.st_mtim.tv_sec) : 0};
        }
        used = std::max<ssize_t>(got, 0);
    }
    int error = 0;
    struct stat st
    {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = kNotRegularFile;
    } else if (st.st_size > limit) {
        error = EFBIG;
    }
    if (error != 0) {
        ::close(fd);
        return Fail(error);
    }
    // The size is a hint only: a file may grow while it is read, and some report 0. A read that
    // fills less than asked of a regular file has met its end, which saves a system call.
    const qint64 hint = qint64(st.st_size);
    const qsizetype room = qsizetype(std::max<qint64>(used, std::min<qint64>(limit, hint) + 1));
    if (room > bytes.size()) {
        // Made anew to the size the file has, not grown, which would round the room up.
        QByteArray sized(room, Qt::Uninitialized);
        std::memcpy(sized.data(), bytes.constData(), size_t(used));
        bytes = std::move(sized);
    }
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit)
                break;
            bytes.resize(qsizetype(std::min<qint64>(limit + 1, used * 2 + 4096)));
        }
        const qsizetype asked = bytes.size() - used;
        const ssize_t got = readSome(fd, bytes.data() + used, size_t(asked));
        if (got < 0) {
            error = errno;
            break;
        }
        used += got;
        if (got == 0 || (hint > 0 && got < asked))
            break;
    }
    ::close(fd);
    if (error == 0 && used > limit)
        error = EFBIG;
    if (error != 0)
        return Fail(error);
    bytes.truncate(qsizetype(used));
    return TimedFile{std::move(bytes), qint64(st.st_mtim.tv_sec)};
}

Result<QByteArray> bytesOf(Result<TimedFile> file)
{
    if (!file)
        return file.failure();
    return std::move(file->bytes);
}

} // namespace

Result<QByteArray> ReadRegularFile(const QByteArray& nativePath, qint64 limit)
{
    return bytesOf(readRegularFileAt(AT_FDCWD, nativePath, limit));
}

Result<QByteArray> ReadRegularFileAt(const FolderHandle& folder, const QByteArray& name,
                                     qint64 limit, FollowLinks follow, KnownAs known)
{
    return bytesOf(readRegularFileAt(folder.fd(), name, limit, follow, known));
}

Result<TimedFile> ReadTimedFileAt(const FolderHandle& folder, const QByteArray& name, qint64 limit,
                                  KnownAs known)
{
    return readRegularFileAt(folder.fd(), name, limit, FollowLinks::Yes, known, true);
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

FolderHandle FolderHandle::duplicate() const
{
    return FolderHandle(m_fd < 0 ? -1 : ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
}

int FolderHandle::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

EntryType TypeOfEntry(const QByteArray& nativePath)
{
    return StatEntry(nativePath).type;
}

Result<unsigned long long> DeviceOf(const QByteArray& nativePath)
{
    struct stat st
    {};
    if (::stat(nativePath.constData(), &st) != 0)
        return Fail(errno);
    return static_cast<unsigned long long>(st.st_dev);
}

namespace {
EntryStat statAt(int folder, const QByteArray& name)
{
    struct stat st
    {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return {typeOfMode(st.st_mode), st.st_nlink, qint64(st.st_mtim.tv_sec)};
}
} // namespace

EntryStat StatEntryAt(const FolderHandle& folder, const QByteArray& name)
{
    return statAt(folder.fd(), name);
}

EntryStat StatEntry(const QByteArray& nativePath)
{
    return statAt(AT_FDCWD, nativePath);
}

Result<MadeFolder> MakeFolderAt(const FolderHandle& parent, const QByteArray& name)
{
    return makeFolderAt(parent, name, 0777);
}

Result<> MakeFolderPath(const QByteArray& nativePath)
{
    for (qsizetype end = 1; end <= nativePath.size(); ++end) {
        if (end < nativePath.size() && nativePath[end] != '/')
            continue;
        const QByteArray prefix = nativePath.left(end);
        if (::mkdir(prefix.constData(), 0777) != 0 && errno != EEXIST)
            return Fail(errno);
    }
    struct stat st
    {};
    if (::stat(nativePath.constData(), &st) != 0)
        return Fail(errno);
    if (!S_ISDIR(st.st_mode))
        return Fail(ENOTDIR);
    return {};
}

Result<FolderHandle> OpenFolderAt(const FolderHandle& parent, const QByteArray& path)
{
    const int fd = ::openat(parent.fd(), path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    return FolderHandle(fd);
}

Result<FolderHandle> OpenFolder(const QByteArray& nativePath, bool noFollow)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
    const int fd = ::open(nativePath.constData(), flags);
    if (fd >= 0)
        return FolderHandle(fd);
    int error = noFollow && errno == ELOOP ? kLinkRefused : errno;
    // O_DIRECTORY on a link to a folder with O_NOFOLLOW says ENOTDIR on some systems.
    struct stat st
    {};
    if (noFollow && error == ENOTDIR && ::lstat(nativePath.constData(), &st) == 0 &&
        S_ISLNK(st.st_mode))
        error = kLinkRefused;
    return Fail(error);
}

Result<FolderHandle> OpenPrivateFolder(const FolderHandle& parent, const QByteArray& name)
{
    Result<MadeFolder> made = makeFolderAt(parent, name, 0700);
    if (!made)
        return made.failure();
    FolderHandle folder = std::move(made->folder);
    struct stat st
    {};
    if (::fstat(folder.fd(), &st) != 0)
        return Fail(errno);
    if (st.st_uid != ::geteuid())
        return Fail(kForeignOwner);
    if ((st.st_mode & 077) != 0 && ::fchmod(folder.fd(), 0700) != 0)
        return Fail(errno);
    return folder;
}

SafeFileWriter::~SafeFileWriter()
{
    abandon();
}

void SafeFileWriter::abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        if (!m_anonymous) // a file without a name goes with its last descriptor
            ::unlinkat(m_folder->fd(), m_temporary.constData(), 0);
    }
    m_pending.reset();
}

int SafeFileWriter::fail(int error)
{
    abandon();
    m_error = error;
    return error;
}

Result<> SafeFileWriter::open(const QByteArray& nativePath, SafeWriteOptions options)
{
    const Result<QByteArray> followed =
        options.replace == Replace::FollowLink ? followLinks(nativePath) : nativePath;
    if (!followed)
        return Fail(fail(followed.error()));
    const QByteArray& target = *followed;
    if (target.isEmpty())
        return Fail(fail(ENOENT));
    if (target.endsWith('/'))
        return Fail(fail(EISDIR));
    const auto [folderPath, name] = splitPath(target);
    Result<FolderHandle> folder = OpenFolder(folderPath, false);
    if (!folder)
        return Fail(fail(folder.error()));
    abandon(); // a temporary of the last open goes first, while its folder is still open
    m_ownFolder = std::move(*folder);
    return ResultOfError(openIn(m_ownFolder, name, options));
}

Result<> SafeFileWriter::openAt(const FolderHandle& folder, const QByteArray& name,
                                SafeWriteOptions options)
{
    return ResultOfError(openIn(folder, name, options));
}

int SafeFileWriter::openIn(const FolderHandle& folder, const QByteArray& name,
                           SafeWriteOptions options)
{
    abandon();
    m_folder = &folder;
    m_name = name;
    m_error = 0;
    m_written = 0;
    m_startedToDisk = 0;
    if (!isEntryName(name))
        return fail(EISDIR);
    // With Never the move into place finds what is there; nothing need be asked before.
    struct stat old
    {};
    const bool never = options.replace == Replace::Never;
    const bool exists =
        !never && ::fstatat(m_folder->fd(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && !never && errno != ENOENT)
        return fail(errno);
    if (exists && S_ISDIR(old.st_mode))
        return fail(EISDIR);
    if (exists && options.replace == Replace::FollowLink && !S_ISREG(old.st_mode))
        return fail(kNotRegularFile);
    m_noReplace = options.replace == Replace::Never;
    m_keepMode = exists && S_ISREG(old.st_mode) && !options.ownerOnly;
    m_durable = options.durable;
    m_mode = old.st_mode & 07777;
    m_createMode = options.ownerOnly ? 0600 : 0666;

    if (options.sweep)
        RemoveStaleTemporaries(m_folder->fd()); // what killed runs left here
    m_anonymous = false;
    // Where the file can be linked in at the end: by the descriptor (root) or through /proc.
    static const bool linkable = ::geteuid() == 0 || ::access("/proc/self/fd", X_OK) == 0;
    if (never && linkable && g_anonymousLinks.load(std::memory_order_relaxed)) {
        // A new file without a name until it is complete: linked in at once then, never in
        // place of another, and nothing is left when the program dies before. Readable too,
        // to be copied to a named temporary where it cannot be linked in.
        if (g_watching.load(std::memory_order_acquire) && g_watch(WriteCall::OpenAnonymous))
            m_fd = -1;
        else
            m_fd = ::openat(m_folder->fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, m_createMode);
        m_anonymous = m_fd >= 0;
    }
    return m_fd >= 0 ? 0 : openTemporary();
}

int SafeFileWriter::openTemporary()
{
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temporary = TemporaryName();
        m_fd = ::openat(m_folder->fd(), m_temporary.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m_createMode);
        if (m_fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (m_fd < 0)
        return fail(EEXIST);
    m_pending = std::make_unique<PendingTemporary>(m_folder->fd(), m_temporary);
    return 0;
}

Result<> SafeFileWriter::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        return Fail(m_error != 0 ? m_error : EBADF);
    const int error = writeAll(m_fd, bytes);
    if (error != 0)
        return Fail(fail(error));
    m_written += bytes.size();
    // A large file starts on its way to the disk while the rest is written, so that the flush
    // before commit has little left to wait for. Only a start: what fails shows in that flush.
    if (m_durable && m_written - m_startedToDisk >= kStartToDiskEvery) {
        (void)::sync_file_range(m_fd, m_startedToDisk, m_written - m_startedToDisk,
                                SYNC_FILE_RANGE_WRITE);
        m_startedToDisk = m_written;
    }
    return {};
}

Result<> SafeFileWriter::commit()
{
    return ResultOfError(finish());
}

// The bytes reach the disk, where asked, before the name is put in place.
int SafeFileWriter::readyToPlace()
{
    if (m_keepMode && ::fchmod(m_fd, m_mode) != 0)
        return errno;
    if (m_durable)
        return attempt(WriteCall::SyncFile, [&] { return ::fsync(m_fd); });
    return 0;
}

// The file without a name goes the way of a named temporary: its bytes copied into one.
int SafeFileWriter::copyToTemporary()
{
    const int anonymous = m_fd;
    m_fd = -1;
    m_anonymous = false;
    int error = openTemporary();
    if (error == 0)
        error = copyWhole(anonymous, m_fd);
    if (error == 0)
        error = readyToPlace();
    ::close(anonymous);
    return error;
}

int SafeFileWriter::finish()
{
    if (m_fd < 0)
        return m_error != 0 ? m_error : EBADF;
    int error = readyToPlace();
    if (error == 0 && m_anonymous) {
        error = linkIn(m_fd, m_folder->fd(), m_name);
        if (anonymousLinkRefused(error)) {
            // Not here: this run writes the others through named temporaries from the start.
            g_anonymousLinks.store(false, std::memory_order_relaxed);
            error = copyToTemporary();
            if (error != 0)
                return fail(error);
        }
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (!m_anonymous) { // a named temporary, put in place now that it is complete
        if (error == 0) {
            error = m_noReplace
                        ? placeWithoutReplacing(m_folder->fd(), m_temporary, m_folder->fd(), m_name)
                        : attempt(WriteCall::Rename, [&] {
                              return ::renameat(m_folder->fd(), m_temporary.constData(),
                                                m_folder->fd(), m_name.constData());
                          });
        }
        if (error != 0)
            ::unlinkat(m_folder->fd(), m_temporary.constData(), 0);
        m_pending.reset();
    }
    if (error != 0) {
        m_error = error;
        return error;
    }
    // The new name itself reaches the disk; a failure here loses nothing.
    if (m_durable)
        attempt(WriteCall::SyncFolder, [&] { return ::fsync(m_folder->fd()); });
    return 0;
}

Result<> MoveFileIntoAt(const FolderHandle& from, const QByteArray& name,
                        const FolderHandle& toRoot, const QByteArray& relative)
{
    FolderHandle folder = toRoot.duplicate();
    if (!folder.isOpen())
        return Fail(errno);
    const QList<QByteArray> parts = relative.split('/');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray& part = parts.at(i);
        if (!isEntryName(part))
            return Fail(EINVAL);
        Result<MadeFolder> next = MakeFolderAt(folder, part);
        if (!next)
            return next.failure();
        folder = std::move(next->folder);
    }
    const QByteArray& target = parts.last();
    if (!isEntryName(target) || name.isEmpty() || name.contains('/'))
        return Fail(EINVAL);
    return ResultOfError(placeWithoutReplacing(from.fd(), name, folder.fd(), target));
}

void AllowManyOpenFiles()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &files); // where refused the old bound stays
    }
}

OpenFileLimit OpenFileLimits()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return {1024, 1024};
    const auto bounded = [](rlim_t n) { return n == RLIM_INFINITY ? 1L << 20 : long(n); };
    return {bounded(files.rlim_cur), bounded(files.rlim_max)};
}

Result<> SyncFileSystem(const QByteArray& nativePath)
{
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    const int error = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return ResultOfError(error);
}

namespace {
Result<> writeAllOf(SafeFileWriter& writer, QByteArrayView bytes)
{
    if (Result<> written = writer.write(bytes); !written)
        return written;
    return writer.commit();
}
} // namespace

Result<> WriteFileAt(const FolderHandle& folder, const QByteArray& name, QByteArrayView bytes,
                     SafeWriteOptions options)
{
    SafeFileWriter writer;
    if (Result<> opened = writer.openAt(folder, name, options); !opened)
        return opened;
    return writeAllOf(writer, bytes);
}

Result<> WriteFileSafely(const QByteArray& nativePath, QByteArrayView bytes,
                         SafeWriteOptions options)
{
    SafeFileWriter writer;
    if (Result<> opened = writer.open(nativePath, options); !opened)
        return opened;
    return writeAllOf(writer, bytes);
}

void WatchWriteCalls(WriteCallWatch watch)
{
    g_watching.store(false, std::memory_order_release);
    g_watch = std::move(watch);
    g_anonymousLinks.store(true);
    g_linkByDescriptor.store(true);
    g_watching.store(bool(g_watch), std::memory_order_release);
}

} // namespace zelm
