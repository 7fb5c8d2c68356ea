#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QByteArrayView>

namespace zelm {

/**
 * A file without a name that holds what waits to be written elsewhere: no other process sees
 * it, and it is gone when closed, however the program ends.
 */
class SpoolFile
{
public:
    SpoolFile() = default;
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    /** Makes the file in folder. */
    Result<> open(const QByteArray& folder);
    bool isOpen() const { return m_fd >= 0; }
    /** Adds bytes at the end. */
    Result<> write(QByteArrayView bytes);
    /** Writes all it holds, from the start, to the open descriptor fd. */
    Result<> copyTo(int fd) const;

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

/** Writes all of bytes to the open descriptor fd, however many calls it takes. */
Result<> WriteAll(int fd, QByteArrayView bytes);

/** The descriptor of standard output, for WriteAll and SpoolFile::copyTo. */
int StandardOutput();

/** All of standard input, read to its end; EFBIG once it holds more than limit bytes. */
Result<QByteArray> ReadStandardInput(qint64 limit);

} // namespace zelm
