/*
 * Moves text files between disk and QString in one piece: open() takes the whole file into memory,
 * readLine() cuts it at NextLine's line ends and decodes one line per call, and the writers encode
 * the full text before handing it on.
 */
#include "platform/TextFile.h"

#include <QFile>

#include <cerrno>

namespace zelm {
std::optional<QByteArrayView> NextLine(QByteArrayView bytes, qsizetype& pos)
{
    if (pos >= bytes.size())
        return std::nullopt;
    const qsizetype cr = bytes.indexOf('\r', pos);
    if (cr < 0) {
        const QByteArrayView line = bytes.sliced(pos);
        pos = bytes.size();
        return line;
    }
    const QByteArrayView line = bytes.sliced(pos, cr - pos);
    pos = cr + 1;
    // With "a\r\nb" and pos 0, cr is 1: the line is "a", and pos goes to 2, then past the LF to 3.
    if (pos < bytes.size() && bytes[pos] == '\n')
        ++pos;
    return line;
}

Result<> TextReader::open(const QString& path, qint64 limit)
{
    return open(QFile::encodeName(path), limit);
}

Result<> TextReader::open(const QByteArray& nativePath, qint64 limit)
{
    Result<QByteArray> read = ReadRegularFile(nativePath, limit);
    // A failed read leaves no bytes but keeps its error, so readLine() then fails with that error
    // and not with ENODATA.
    m_bytes = read ? std::move(*read) : QByteArray();
    m_pos = 0;
    m_error = read.error();
    return ResultOfError(m_error);
}

Result<QString> TextReader::readLine()
{
    const std::optional<QByteArrayView> bytes = NextLine(m_bytes, m_pos);
    if (!bytes) {
        if (m_error == 0)
            m_error = ENODATA; // reading past the end
        close();
        return Fail(m_error);
    }
    return DecodeAnsi(*bytes);
}

void TextReader::close()
{
    // Empty bytes with position 0 still count as the end, so atEnd() stays true.
    m_bytes.clear();
    m_pos = 0;
}

QByteArray TextFileBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size() + 2);
    AppendAnsi(bytes, text);
    bytes.append("\r\n", 2);
    return bytes;
}

Result<> WriteTextFile(const QString& path, const QString& text, const SafeWriteOptions& options)
{
    return WriteFileSafely(QFile::encodeName(path), TextFileBytes(text), options);
}

Result<> WriteTextFileAt(const FolderHandle& folder, const QByteArray& name, const QString& text,
                         const SafeWriteOptions& options)
{
    return WriteFileAt(folder, name, TextFileBytes(text), options);
}

} // namespace zelm
