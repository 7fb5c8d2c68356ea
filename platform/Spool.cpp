/*
 * Keeps output in an unnamed file until it can be written elsewhere, and moves bytes through raw
 * descriptors. SpoolFile::open must succeed before write and copyTo, which otherwise fail with
 * EBADF. write appends and counts the bytes, and copyTo reads that count back from the start. Both
 * go through WriteAll, which deals with short and interrupted writes.
 */
#include "platform/Spool.h"

#include "platform/Temporaries.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zelm {

SpoolFile::~SpoolFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<> SpoolFile::open(const QByteArray& folder)
{
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No O_TMPFILE here (NFS, FUSE): a new name of this run's, gone as soon as it is open.
        const QByteArray path = folder + '/' + TemporaryName();
        // O_EXCL makes a name already taken fail with EEXIST instead of opening the file that has
        // it.
        fd = ::open(path.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 && ::unlink(path.constData()) != 0) {
            // Kept before close, which may change errno.
            const int error = errno;
            ::close(fd);
            return Fail(error);
        }
    }
    if (fd < 0)
        return Fail(errno);
    // Closed only now, so that a failed open leaves an earlier spool as it was.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_size = 0;
    return {};
}

Result<> SpoolFile::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        return Fail(EBADF);
    const Result<> written = WriteAll(m_fd, bytes);
    if (written)
        m_size += bytes.size();
    return written;
}

Result<> SpoolFile::copyTo(int fd) const
{
    if (m_fd < 0)
        return Fail(EBADF);
    QByteArray piece(256 * 1024, Qt::Uninitialized);
    for (qint64 at = 0; at < m_size;) {
        // Bytes past m_size are a write that failed half-way: not part of what it holds.
        const qint64 want = std::min<qint64>(piece.size(), m_size - at);
        // pread leaves the descriptor's offset alone, so reading does not move the place where
        // write goes on.
        const ssize_t got = ::pread(m_fd, piece.data(), size_t(want), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        // An end of file before m_size counts as EIO, as trying again would loop for ever.
        if (got <= 0)
            return Fail(got < 0 ? errno : EIO);
        if (const Result<> written = WriteAll(fd, QByteArrayView(piece.constData(), got)); !written)
            return written;
        at += got;
    }
    return {};
}

Result<> WriteAll(int fd, QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + at, size_t(bytes.size() - at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return Fail(put < 0 ? errno : EIO);
        // After a short write the rest follows: 4 of 10 bytes put leaves 6 for the next call.
        at += put;
    }
    return {};
}

int StandardOutput()
{
    return STDOUT_FILENO;
}

Result<QByteArray> ReadStandardInput(qint64 limit)
{
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Fail(errno);
        if (got == 0)
            return bytes;
        // Tested before appending: with a limit of 100 and 90 held, 10 more pass and 11 fail.
        if (bytes.size() + got > limit)
            return Fail(EFBIG);
        bytes.append(buffer, got);
    }
}

} // namespace zelm
