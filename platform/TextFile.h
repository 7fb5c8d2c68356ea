#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace zelm {

/** Unicode to code page 932; each character the code page lacks becomes one "?". */
QByteArray EncodeAnsi(const QString& text);

/** Code page 932 to Unicode; bytes that are not valid code page 932 become U+001A, never lost. */
QString DecodeAnsi(QByteArrayView bytes);

/**
 * Reads a code page 932 text file line by line. A line ends at CR LF or at a lone CR; a lone
 * LF belongs to the line. The file is closed by close(), by the destructor, and after any failure.
 */
class TextReader
{
public:
    TextReader() = default;
    ~TextReader() { close(); }
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    /** Opens an existing file for reading from its start. */
    bool open(const QString& nativePath);
    /** True when no line is left. */
    bool atEnd();
    /** The next line without its line end; false (a failure, which closes the file) when none is
     * left. */
    bool readLine(QString& line);
    void close();
    /** True once reading failed for another reason than the end of the file. */
    bool hasError() const { return m_readFailed; }
    QString errorString() const { return m_error; }

private:
    bool fillBuffer();

    int m_fd = -1;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_drained = false;
    bool m_readFailed = false;
    QString m_error;
};

struct WriteResult
{
    bool ok = false;
    QString error; // why the write failed, for the user
};

enum class WriteMode
{
    Normal,
    /** Refuse to write through a symbolic link. */
    NoFollow,
    /** Refuse to write through a symbolic link, and create the file readable by its owner only. */
    PrivateNoFollow,
};

/** Creates the file, or empties an existing one, and writes text followed by one CR LF. */
WriteResult WriteTextFile(const QString& nativePath, const QString& text,
                          WriteMode mode = WriteMode::Normal);

} // namespace zelm
