#include "platform/TextFile.h"

#include "platform/SystemError.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zelm {
namespace {

constexpr const char* kCodePage = "Shift_JIS";
constexpr qsizetype kChunk = 4096;

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace

QByteArray EncodeAnsi(const QString& text)
{
    if (isAscii(text))
        return text.toLatin1();
    // ASCII is the same in code page 932; only the runs of other characters go through the
    // converter, so a page of mostly ASCII markup is written at copying speed.
    QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
    QByteArray out;
    out.reserve(text.size() + text.size() / 2);
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        if (data[i].unicode() < 0x80) {
            out.append(char(data[i].unicode()));
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && data[end].unicode() >= 0x80)
            ++end;
        const QByteArray raw = encoder.encode(QStringView(data + i, end - i));
        // The converter writes FC FC for a character it cannot map; the code page's own default
        // character is "?". FC FC is unassigned in code page 932, so walking whole characters
        // finds exactly the substitutions.
        for (qsizetype j = 0; j < raw.size(); ++j) {
            const auto lead = static_cast<unsigned char>(raw[j]);
            if (isLeadByte(lead) && j + 1 < raw.size()) {
                if (lead == 0xFC && static_cast<unsigned char>(raw[j + 1]) == 0xFC)
                    out.append('?');
                else
                    out.append(raw.constData() + j, 2);
                ++j;
            } else {
                out.append(raw[j]);
            }
        }
        i = end;
    }
    return out;
}

QString DecodeAnsi(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // A lead byte at the very end has lost its trail byte; the converter would drop it silently.
    bool danglingLead = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(bytes[i]))) {
            danglingLead = i + 1 == bytes.size();
            ++i;
        }
    }
    QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
    if (!danglingLead)
        return decoder.decode(bytes);
    QString text = decoder.decode(bytes.first(bytes.size() - 1));
    text += QChar(0x1A);
    return text;
}

bool TextReader::open(const QString& nativePath)
{
    close();
    m_error.clear();
    m_readFailed = false;
    // Plain descriptors: a favourites page opens tens of thousands of small files, and this
    // path costs one system call less per file than QFile. Qt 6 names files in UTF-8 on Unix.
    const int fd = ::open(nativePath.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = ErrnoText(errno);
        return false;
    }
    m_fd = fd;
    return true;
}

bool TextReader::fillBuffer()
{
    if (m_drained || m_fd < 0)
        return false;
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + kChunk);
    ssize_t got;
    do {
        got = ::read(m_fd, m_buffer.data() + old, kChunk);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        m_buffer.resize(old);
        m_drained = true;
        if (got < 0) {
            m_readFailed = true;
            m_error = ErrnoText(errno);
        }
        return false;
    }
    m_buffer.resize(old + got);
    return true;
}

bool TextReader::atEnd()
{
    if (m_pos < m_buffer.size())
        return false;
    return !fillBuffer();
}

bool TextReader::readLine(QString& line)
{
    if (atEnd()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("end of file");
        close();
        return false;
    }
    // Drop what earlier lines used, so that positions below stay valid while the buffer grows.
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    qsizetype from = 0;
    qsizetype cr = -1;
    for (;;) {
        cr = m_buffer.indexOf('\r', from);
        // A CR at the end of the buffer may be the first half of CR LF: look one byte further.
        const bool complete = cr >= 0 && cr + 1 < m_buffer.size();
        if (complete)
            break;
        from = cr >= 0 ? cr : m_buffer.size();
        if (!fillBuffer())
            break;
    }
    if (cr < 0) {
        line = DecodeAnsi(m_buffer);
        m_pos = m_buffer.size();
        return true;
    }
    line = DecodeAnsi(QByteArrayView(m_buffer).first(cr));
    m_pos = cr + 1;
    if (m_pos < m_buffer.size() && m_buffer[m_pos] == '\n')
        ++m_pos;
    return true;
}

void TextReader::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_buffer.clear();
    m_pos = 0;
    m_drained = false;
}

WriteResult WriteTextFile(const QString& nativePath, const QString& text, WriteMode mode)
{
    QFile file;
    if (mode != WriteMode::Normal) {
        const QByteArray encodedName = QFile::encodeName(nativePath);
        const mode_t rights = mode == WriteMode::PrivateNoFollow ? 0600 : 0666;
        const int fd = ::open(encodedName.constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, rights);
        if (fd < 0) {
            const int err = errno;
            return {false, err == ELOOP ? QStringLiteral("symbolic link refused") : ErrnoText(err)};
        }
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return {false, file.errorString()};
        }
    } else {
        file.setFileName(nativePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {false, file.errorString()};
    }
    QByteArray bytes = EncodeAnsi(text);
    bytes.append("\r\n", 2);
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString error = written ? QString() : file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError)
        return {false, error.isEmpty() ? file.errorString() : error};
    return {true, {}};
}

} // namespace zelm
