#pragma once

#include "platform/CodePage.h"
#include "platform/FileAccess.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zelm {

/**
 * The next line of bytes from pos: a line ends at CR LF or at a lone CR, a lone LF belongs to
 * the line, and the last line needs no end; pos moves behind it. Nothing when no line is left.
 */
std::optional<QByteArrayView> NextLine(QByteArrayView bytes, qsizetype& pos);

/**
 * Reads a code page 932 text file line by line. Only a regular file of at most the limit is
 * read; the file itself is closed as soon as it is read, so open() is the only moment it is held.
 */
class TextReader
{
public:
    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    /** Opens an existing file for reading from its start. */
    Result<> open(const QString& path, qint64 limit = kTemplateReadLimit);
    Result<> open(const QByteArray& nativePath, qint64 limit = kTemplateReadLimit);
    /** True when no line is left. */
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    /** The next line without its line end; reading past the last one fails (ENODATA). */
    Result<QString> readLine();

private:
    void close(); // lets the bytes go once the last line is read

    QByteArray m_bytes;
    qsizetype m_pos = 0;
    int m_error = 0; // the open's failure, which every later read gives
};

/** The bytes of a text file: text in code page 932 followed by one CR LF. */
QByteArray TextFileBytes(QStringView text);

/**
 * Writes text followed by one CR LF, safely: the old file stays as it was until the new one is
 * complete on the disk, and a failed write leaves nothing behind.
 */
Result<> WriteTextFile(const QString& path, const QString& text,
                       const SafeWriteOptions& options = {});

/** The same into a folder the caller holds open. */
Result<> WriteTextFileAt(const FolderHandle& folder, const QByteArray& name, const QString& text,
                         const SafeWriteOptions& options);

} // namespace zelm
