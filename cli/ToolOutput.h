#pragma once

#include "platform/FileAccess.h"
#include "platform/Result.h"
#include "platform/Spool.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zelm {

/**
 * Where a tool's result goes as it is made: the file -o names, written safely (a new file
 * beside it, put in place by finish()), or standard output, which gets the result only whole,
 * so that a run that fails half-way writes nothing there. What is held for standard output
 * waits in memory up to a few MiB and in a temporary file beyond, so a large result costs no
 * more memory than a small one: in TMPDIR, else the runtime folder, else the folder standard
 * output is a file in. Where none of them holds it, the result goes straight to standard
 * output as it is made, and a warning says why.
 */
class ToolOutput
{
public:
    /** To the file at path; to standard output when path is empty or "-" (./- names a file). */
    explicit ToolOutput(QString path);
    /** Whether path names standard output, as the constructor reads it. */
    static bool namesStandardOutput(const QString& path) { return path.isEmpty() || path == u"-"; }

    /** Takes the next piece; false once writing failed, which finish() then tells. */
    bool write(QByteArrayView bytes);
    /** Puts the whole in place; why it could not be, with the words for the tool's message. */
    Result<> finish();
    /** What the message names as the output: the path, or "standard output". */
    QString name() const;

    /**
     * Ends a tool that listed a folder into this output: with status 2 and its message when the
     * listing failed, 1 when the output cannot be put in place, else 0.
     */
    int end(const Result<>& listing);
    /** The same for a tool that goes on: the status end() would end with, and its message. */
    struct Conclusion
    {
        int status = 0;
        QString message; // empty with status 0
    };
    Conclusion conclude(const Result<>& listing);

private:
    enum class Held
    {
        InMemory,
        InSpool,
        NotHeld, // written straight to standard output
    };

    Result<> spill();
    Result<> goStraight(const QString& why);
    /** What is held, in memory or spooled, to standard output. */
    Result<> sendHeld();

    QString m_path;
    SafeFileWriter m_file;
    QByteArray m_held;
    SpoolFile m_spool;
    QString m_spoolFolder; // for messages
    Held m_where = Held::InMemory;
    Result<> m_result;
};

} // namespace zelm
