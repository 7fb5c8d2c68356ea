#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <memory>
#include <vector>

namespace zelm {
namespace {

constexpr const char* kCodePage = "Shift_JIS";
constexpr char16_t kReplacement = 0x1A;

bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool isTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// The single bytes that are neither ASCII nor lead bytes, as Windows maps them.
char16_t singleByteChar(unsigned char b)
{
    if (b >= 0xA1 && b <= 0xDF)
        return char16_t(0xFF61 + (b - 0xA1)); // half-width katakana
    switch (b) {
    case 0x80:
        return 0x0080;
    case 0xA0:
        return 0xF8F0;
    case 0xFD:
        return 0xF8F1;
    case 0xFE:
        return 0xF8F2;
    case 0xFF:
        return 0xF8F3;
    default:
        return kReplacement;
    }
}

// Both directions of the code page as tables, taken once from the system's converter. The
// converter alone is not exact: it drops some characters it cannot map instead of marking
// them, and it knows none of the single bytes above.
struct CodePageTables
{
    // Pair lead * 256 + trail to its character; 0 for a pair the code page does not assign.
    std::vector<char16_t> pairs = std::vector<char16_t>(0x10000, 0);
    // Character to its bytes: 0 for none, below 0x100 a single byte, else lead * 256 + trail.
    std::vector<quint16> bytesOf = std::vector<quint16>(0x10000, 0);
};

// Each unit sent through the converter is followed by LF: no pair holds the byte 0A, so the
// answers can be told apart even where the converter drops a unit or splits a pair.
void fillPairs(CodePageTables& tables)
{
    QByteArray probe;
    std::vector<quint16> asked;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLeadByte(lead))
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!isTrailByte(trail))
                continue;
            probe.append(char(lead)).append(char(trail)).append('\n');
            asked.push_back(quint16(lead << 8 | trail));
        }
    }
    QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
    const QString answer = decoder.decode(probe);
    qsizetype from = 0;
    for (size_t i = 0; i < asked.size(); ++i) {
        const qsizetype end = answer.indexOf(u'\n', from);
        if (end < 0)
            break;
        const QStringView part = QStringView(answer).sliced(from, end - from);
        if (part.size() == 1 && part[0] != kReplacement && part[0] != QChar::ReplacementCharacter)
            tables.pairs[asked[i]] = part[0].unicode();
        from = end + 1;
    }
}

void fillBytes(CodePageTables& tables)
{
    QString probe;
    std::vector<char16_t> asked;
    for (int c = 0x80; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(char32_t(c)))
            continue;
        probe.append(QChar(char16_t(c))).append(u'\n');
        asked.push_back(char16_t(c));
    }
    QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
    const QByteArray answer = encoder.encode(probe);
    qsizetype from = 0;
    for (size_t i = 0; i < asked.size(); ++i) {
        const qsizetype end = answer.indexOf('\n', from);
        if (end < 0)
            break;
        const QByteArrayView part = QByteArrayView(answer).sliced(from, end - from);
        from = end + 1;
        // Only bytes that read back as the character itself count: the converter also answers
        // with a look-alike (U+F86F as the bytes of "№"), which would change the text.
        const auto first = part.isEmpty() ? 0 : static_cast<unsigned char>(part[0]);
        if (part.size() == 1 && first >= 0xA1 && first <= 0xDF) {
            if (singleByteChar(first) == asked[i])
                tables.bytesOf[asked[i]] = first;
        } else if (part.size() == 2 && isLeadByte(first)) {
            const quint16 pair = quint16(first << 8 | static_cast<unsigned char>(part[1]));
            if (tables.pairs[pair] == asked[i])
                tables.bytesOf[asked[i]] = pair;
        }
    }
    for (int b : {0x80, 0xA0, 0xFD, 0xFE, 0xFF})
        tables.bytesOf[singleByteChar(b)] = quint16(b);
}

const CodePageTables& tables()
{
    static const std::unique_ptr<CodePageTables> built = [] {
        auto t = std::make_unique<CodePageTables>();
        fillPairs(*t);
        fillBytes(*t);
        return t;
    }();
    return *built;
}

qsizetype asciiPrefix(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() < 0x80)
        ++i;
    return i;
}

} // namespace

bool CodePageAvailable()
{
    // One character each way tells; the tables are made only once text needs them, not at start.
    QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
    QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
    if (!encoder.isValid() || !decoder.isValid())
        return false;
    // A converter that answers but knows nothing is as good as none.
    return QByteArray(encoder.encode(u"\u3042")) == "\x82\xa0" &&
           QString(decoder.decode(QByteArrayView("\x82\xa0"))) == u"\u3042";
}

bool InAnsiCodePage(char32_t c)
{
    if (c < 0x80)
        return true;
    return c <= 0xFFFF && !QChar::isSurrogate(c) && tables().bytesOf[c] != 0;
}

void AppendAnsi(QByteArray& out, QStringView text)
{
    const CodePageTables* t = nullptr;
    const QChar* data = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        // ASCII is the same in code page 932: copy its runs whole.
        const qsizetype run = asciiPrefix(text.sliced(i));
        if (run > 0) {
            const qsizetype at = out.size();
            out.resize(at + run);
            char* dst = out.data() + at;
            for (qsizetype k = 0; k < run; ++k)
                dst[k] = char(data[i + k].unicode());
            i += run;
            continue;
        }
        if (!t)
            t = &tables();
        const char16_t c = data[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && data[i + 1].isLowSurrogate()) {
            out.append('?'); // the code page has nothing beyond the first plane
            i += 2;
            continue;
        }
        const quint16 bytes = t->bytesOf[c];
        if (bytes == 0) {
            out.append('?');
        } else if (bytes < 0x100) {
            out.append(char(bytes));
        } else {
            out.append(char(bytes >> 8));
            out.append(char(bytes & 0xFF));
        }
        ++i;
    }
}

QByteArray EncodeAnsi(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 4);
    AppendAnsi(out, text);
    return out;
}

namespace {

// A decoded text, and whether every byte read cleanly: for code page 932, no lone or unassigned
// lead byte, none of the single bytes that stand for no character.
struct Decoded
{
    QString text;
    bool clean = true;
};

// Code page 932 to Unicode.
Decoded decodeAnsi(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* dst = text.data();
    qsizetype n = 0;
    const CodePageTables* t = nullptr;
    bool exact = true;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            dst[n++] = QChar(b);
            ++i;
            continue;
        }
        if (!isLeadByte(b)) {
            const char16_t c = singleByteChar(b);
            exact = exact && b >= 0xA1 && b <= 0xDF;
            dst[n++] = QChar(c);
            ++i;
            continue;
        }
        if (i + 1 < bytes.size() && isTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
            if (!t)
                t = &tables();
            const char16_t c = t->pairs[b << 8 | static_cast<unsigned char>(bytes[i + 1])];
            exact = exact && c != 0;
            dst[n++] = QChar(c != 0 ? c : kReplacement);
            i += 2;
            continue;
        }
        exact = false;
        dst[n++] = QChar(kReplacement); // the next byte, if any, is read on its own
        ++i;
    }
    text.truncate(n);
    return {std::move(text), exact};
}

} // namespace

QString DecodeAnsi(QByteArrayView bytes)
{
    return decodeAnsi(bytes).text;
}

namespace {

// UTF-8 where the bytes are UTF-8, else code page 932, clean as decodeAnsi tells it.
Decoded utf8OrAnsi(QByteArrayView bytes)
{
    if (IsAscii(bytes))
        return {QString::fromLatin1(bytes)};
    if (bytes.isValidUtf8())
        return {QString::fromUtf8(bytes)};
    return decodeAnsi(bytes);
}

} // namespace

void ReplaceLoneSurrogates(QString& text)
{
    // Read through at(), so that a text without one is never copied.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
}

std::optional<QString> CleanAnsiText(QByteArrayView bytes)
{
    Decoded decoded = decodeAnsi(bytes);
    if (!decoded.clean)
        return std::nullopt;
    return std::move(decoded.text);
}

QString Utf8OrAnsiText(QByteArrayView bytes)
{
    return utf8OrAnsi(bytes).text;
}

QString NameText(QByteArrayView bytes)
{
    Decoded decoded = utf8OrAnsi(bytes);
    return decoded.clean ? std::move(decoded.text) : QString::fromUtf8(bytes);
}

void AppendNameText(QString& text, QByteArrayView bytes)
{
    if (IsAscii(bytes))
        text.append(QLatin1String(bytes.data(), bytes.size()));
    else
        text.append(NameText(bytes));
}

bool NameIsUtf8(QByteArrayView bytes)
{
    return IsAscii(bytes) || bytes.isValidUtf8();
}

bool IsAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool IsAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace zelm
