/*
 * Collects a tool's result piece by piece and puts it in place only at the end. A named file takes
 * each piece through the safe writer and is committed last; for standard output the pieces wait in
 * memory, move to a temporary file once they grow, and are copied out last. A failure stays in
 * m_result, so later pieces are refused and finish() returns it. When no folder can spool, the
 * held bytes go out at once and later pieces follow directly.
 */
#include "cli/ToolOutput.h"

#include "cli/Tool.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace zelm {
namespace {
// Held in memory up to this, its room doubling as it grows; spooled to a file beyond.
constexpr qsizetype kHeldInMemory = 2 * 1024 * 1024;

// Where what waits for standard output may be spooled, the first that takes it first.
QList<QByteArray> spoolFolders()
{
    // TMPDIR as the user named it: QDir::tempPath() makes a missing one empty.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    QList<QByteArray> folders{tmpdir.isEmpty() ? QByteArrayLiteral("/tmp") : tmpdir};
    if (const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"); !runtime.isEmpty())
        folders << runtime;
    // Standard output redirected to a file: that file's folder.
    const QFileInfo out(QStringLiteral("/proc/self/fd/1"));
    if (out.isSymLink() && QFileInfo(out.symLinkTarget()).isFile())
        folders << QFile::encodeName(QFileInfo(out.symLinkTarget()).absolutePath());
    return folders;
}

// Whatever stdio holds for standard output goes first.
Result<> toStandardOutput(QByteArrayView bytes)
{
    std::fflush(stdout);
    return WriteAll(StandardOutput(), bytes);
}
} // namespace

ToolOutput::ToolOutput(QString path)
    : m_path(namesStandardOutput(path) ? QString() : std::move(path))
{
    // An empty m_path marks standard output from here on. A file that cannot be opened is
    // remembered in m_result, so the caller learns of it from write() or finish().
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
    } else if (m_where == Held::NotHeld) {
        m_result = toStandardOutput(bytes);
    } else if (m_where == Held::InSpool) {
        if (const Result<> spooled = m_spool.write(bytes); !spooled) {
            // goStraight() sends the pieces spooled so far; this one failed to join them, so it
            // follows on its own to keep the order.
            m_result =
                goStraight(m_spoolFolder + QStringLiteral(": ") + ReasonText(spooled.failure()));
            if (m_result)
                m_result = toStandardOutput(bytes);
        }
    } else {
        m_held += bytes;
        // Exactly 2 MiB still stays in memory; one byte more moves everything, this piece
        // included, to the spool.
        if (m_held.size() > kHeldInMemory)
            m_result = spill();
    }
    return m_result.ok();
}

Result<> ToolOutput::spill()
{
    QString why;
    for (const QByteArray& folder : spoolFolders()) {
        Result<> spooled = m_spool.open(folder);
        if (spooled)
            spooled = m_spool.write(m_held);
        // The state changes only once a folder has taken all of m_held, so a failed try leaves the
        // bytes in memory for the next folder or for goStraight().
        if (spooled) {
            m_spoolFolder = QFile::decodeName(folder);
            m_where = Held::InSpool;
            m_held = QByteArray();
            return {};
        }
        if (why.isEmpty())
            why = QFile::decodeName(folder) + QStringLiteral(": ") + ReasonText(spooled.failure());
    }
    return goStraight(why);
}

Result<> ToolOutput::goStraight(const QString& why)
{
    Warn(QStringLiteral("standard output is written as it is made, as no temporary file can "
                        "hold it (%1)")
             .arg(why));
    // sendHeld() picks its source by m_where, so the state is changed and the memory dropped only
    // afterwards.
    Result<> written = sendHeld();
    m_where = Held::NotHeld;
    m_held = QByteArray();
    return written;
}

Result<> ToolOutput::sendHeld()
{
    std::fflush(stdout); // whatever stdio holds for standard output goes first
    return m_where == Held::InSpool ? m_spool.copyTo(StandardOutput())
                                    : WriteAll(StandardOutput(), m_held);
}

Result<> ToolOutput::finish()
{
    if (!m_result)
        return m_result;
    if (!m_path.isEmpty())
        return m_result = m_file.commit();
    if (m_where != Held::NotHeld)
        m_result = sendHeld();
    return m_result;
}

ToolOutput::Conclusion ToolOutput::conclude(const Result<>& listing)
{
    if (!listing)
        return {2, QStringLiteral("cannot list the folder %1: %2")
                       .arg(listing.path(), ReasonText(listing.failure()))};
    // finish() runs only after a good listing, so a failed one leaves a named file uncommitted and
    // what is still held unsent.
    if (const Result<> written = finish(); !written)
        return {1,
                QStringLiteral("cannot write %1: %2").arg(name(), ReasonText(written.failure()))};
    return {};
}

int ToolOutput::end(const Result<>& listing)
{
    if (const Conclusion concluded = conclude(listing); concluded.status != 0)
        ExitWith(concluded.message, concluded.status);
    return 0;
}

} // namespace zelm
