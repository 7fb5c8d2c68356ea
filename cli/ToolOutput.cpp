/*
 * Collects a tool's output piece by piece and delivers it in one last step. m_result carries the
 * state between the calls: the first failure stays in it, later writes are refused, and finish()
 * returns it instead of delivering anything. end() turns that outcome and the listing's into the
 * tool's exit status.
 */
#include "cli/ToolOutput.h"

#include "cli/Tool.h"
#include "platform/SystemError.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

namespace zelm {
namespace {
// Held in memory up to this, its room doubling as it grows; spooled to a file beyond.
constexpr qsizetype kHeldInMemory = 2 * 1024 * 1024;
constexpr qint64 kCopyPiece = 256 * 1024;
} // namespace

ToolOutput::ToolOutput(QString path) : m_path(std::move(path))
{
    // A constructor cannot return a failure, so it waits in m_result for write() and finish().
    if (!m_path.isEmpty())
        m_result = m_file.open(QFile::encodeName(m_path));
}

QString ToolOutput::name() const
{
    return m_path.isEmpty() ? QStringLiteral("standard output") : m_path;
}

bool ToolOutput::write(QByteArrayView bytes)
{
    if (!m_result)
        return false;
    if (!m_path.isEmpty()) {
        m_result = m_file.write(bytes);
    } else if (m_spooling) {
        if (m_spool.write(bytes.data(), bytes.size()) != bytes.size())
            m_result = Fail(0, m_spool.errorString());
    } else {
        m_held += bytes;
        // Compared after appending: exactly 2 MiB stays in memory, one byte more moves everything
        // to the spool.
        if (m_held.size() > kHeldInMemory)
            m_result = spill();
    }
    return m_result.ok();
}

Result<> ToolOutput::spill()
{
    if (!m_spool.open())
        return Fail(0, m_spool.errorString());
    m_spooling = true;
    if (m_spool.write(m_held) != m_held.size())
        return Fail(0, m_spool.errorString());
    // Releases the memory; from here the spool holds the output from its first byte, and write()
    // appends there.
    m_held = QByteArray();
    return {};
}

Result<> ToolOutput::finish()
{
    if (!m_result)
        return m_result;
    if (!m_path.isEmpty())
        return m_result = m_file.commit();
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return m_result = Fail(EBADF);
    if (!m_spooling) {
        // write() may only fill a buffer, so a full disk can show as late as flush().
        if (out.write(m_held) != m_held.size() || !out.flush())
            return m_result = Fail(0, out.errorString());
        return m_result;
    }
    // Writing left the position at the end of the spool.
    if (!m_spool.seek(0))
        return m_result = Fail(0, m_spool.errorString());
    for (;;) {
        const QByteArray piece = m_spool.read(kCopyPiece);
        if (piece.isEmpty())
            break;
        if (out.write(piece) != piece.size())
            return m_result = Fail(0, out.errorString());
    }
    if (!m_spool.atEnd() || !out.flush())
        return m_result = Fail(0, out.errorString());
    return m_result;
}

int ToolOutput::end(const Result<>& listing)
{
    // Checked before finish(), so a failed listing neither replaces the file nor reaches standard
    // output.
    if (!listing)
        ExitWith(QStringLiteral("cannot list the folder %1: %2")
                     .arg(listing.path(), ReasonText(listing.failure())));
    if (const Result<> written = finish(); !written)
        ExitWith(QStringLiteral("cannot write %1: %2").arg(name(), ReasonText(written.failure())),
                 1);
    return 0;
}

} // namespace zelm
