#include "shortcut/ShortcutFile.h"

#include "platform/CodePage.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"
#include "shortcut/Address.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>
#include <vector>

namespace zelm {
namespace {

// The first two lines of a shortcut's text, where the page reads its address.
struct TwoLines
{
    QByteArrayView first;
    QByteArrayView second;
};

std::optional<TwoLines> firstTwoLines(QByteArrayView body)
{
    qsizetype pos = 0;
    const std::optional<QByteArrayView> first = NextLine(body, pos);
    const std::optional<QByteArrayView> second = first ? NextLine(body, pos) : std::nullopt;
    if (!second)
        return std::nullopt;
    return TwoLines{*first, *second};
}

const QString kHttp = QStringLiteral("http");

std::optional<QString> urlInLine(const QString& line)
{
    const qsizetype at = line.indexOf(kHttp);
    if (at < 0)
        return std::nullopt;
    return line.mid(at);
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

enum class Encoding
{
    Unmarked, // each line UTF-8 where it is UTF-8, else code page 932 (Utf8OrAnsiText)
    Utf8,
    Utf16LE,
    Utf16BE,
};

// A shortcut file's text: a byte-order mark names its encoding for the whole file; without one,
// a line is UTF-8 where its bytes are, as Linux tools and Windows with its UTF-8 option write
// it, else code page 932.
struct ShortcutText
{
    Encoding encoding = Encoding::Unmarked;
    QByteArrayView body; // behind the mark
};

ShortcutText shortcutText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {Encoding::Utf8, QByteArrayView(bytes).sliced(3)};
    if (bytes.startsWith("\xFF\xFE"))
        return {Encoding::Utf16LE, QByteArrayView(bytes).sliced(2)};
    if (bytes.startsWith("\xFE\xFF"))
        return {Encoding::Utf16BE, QByteArrayView(bytes).sliced(2)};
    return {Encoding::Unmarked, bytes};
}

QString decodeLine(QByteArrayView line, Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QString::fromUtf8(line) : Utf8OrAnsiText(line);
}

// A key's section and name, compared as the profile reader compares them: without regard to
// case.
struct KeyName
{
    QString section;
    QString key;
    bool is(QStringView s, QStringView k) const
    {
        return section.compare(s, Qt::CaseInsensitive) == 0 &&
               key.compare(k, Qt::CaseInsensitive) == 0;
    }
};

// A key of a shortcut's profile where Windows' profile reader finds it, the first line of its
// name: blanks around section names, keys and values do not count, and a line may end in CR
// LF, CR or LF.
struct ProfileKey
{
    KeyName name;
    QString value;
    QByteArrayView line; // the line's bytes, for a rewrite; empty in a UTF-16 file
};

// The section a line opens, "[Name]" with blanks anywhere around the name; nothing for others.
std::optional<QString> sectionOpenedBy(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'[') || !trimmed.endsWith(u']'))
        return std::nullopt;
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

// Calls take(line) for each line of a byte profile, as its reader splits them: at CR LF, CR
// or LF.
template <typename Take> void forEachProfileLine(QByteArrayView body, Take take)
{
    for (qsizetype start = 0; start <= body.size();) {
        qsizetype end = start;
        while (end < body.size() && body[end] != '\r' && body[end] != '\n')
            ++end;
        take(body.sliced(start, end - start));
        if (end + 1 < body.size() && body[end] == '\r' && body[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

// The one reader of a shortcut's profile, for the address and for its rewrite alike: each key
// the first time its section and name come, in the file's order. A name seen again is found
// by a hash, so that a file of many keys costs time in its length alone.
std::vector<ProfileKey> readProfile(const ShortcutText& text)
{
    std::vector<ProfileKey> keys;
    QSet<QString> seen;
    QString section;
    const auto add = [&](const QString& decoded, QByteArrayView line) {
        const QString trimmed = decoded.trimmed();
        if (std::optional<QString> opened = sectionOpenedBy(trimmed)) {
            section = std::move(*opened);
            return;
        }
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals <= 0)
            return;
        KeyName name{section, trimmed.left(equals).trimmed()};
        const QString folded = name.section.toCaseFolded() + QChar(u'\0') + name.key.toCaseFolded();
        if (seen.contains(folded))
            return;
        seen.insert(folded);
        keys.push_back({std::move(name), trimmed.mid(equals + 1).trimmed(), line});
    };
    if (text.encoding == Encoding::Utf16LE || text.encoding == Encoding::Utf16BE) {
        QStringDecoder utf16(text.encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE
                                                                : QStringConverter::Utf16BE);
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        for (const QString& line : QString(utf16.decode(text.body)).split(lineEnd))
            add(line, {});
        return keys;
    }
    forEachProfileLine(text.body,
                       [&](QByteArrayView line) { add(decodeLine(line, text.encoding), line); });
    return keys;
}

const ProfileKey* findKey(const std::vector<ProfileKey>& keys, QStringView section, QStringView key)
{
    for (const ProfileKey& k : keys) {
        if (k.name.is(section, key))
            return &k;
    }
    return nullptr;
}

// Windows writes an address that its code page cannot hold a second time, in UTF-7, in a
// section of the same name ending in ".W". That copy is the address itself; the first may be in
// another machine's code page.
std::optional<QString> wideValue(const std::vector<ProfileKey>& keys, const QString& section,
                                 const QString& key)
{
    const ProfileKey* wide = findKey(keys, QString(section + QStringLiteral(".W")), key);
    if (!wide)
        return std::nullopt;
    QStringDecoder utf7("UTF-7");
    if (!utf7.isValid())
        return std::nullopt;
    const QString value = utf7.decode(wide->value.toLatin1());
    if (utf7.hasError())
        return std::nullopt;
    return value;
}

std::optional<QString> wideAddress(const std::vector<ProfileKey>& keys, const QString& section,
                                   const QString& key)
{
    const std::optional<QString> value = wideValue(keys, section, key);
    return value ? urlInLine(*value) : std::nullopt;
}

// The URL= key of the [InternetShortcut] section, for files whose second line holds none.
// The URL= key of [InternetShortcut] as the profile holds it, and the ".W" copy of a file in
// the code page; nothing without that key.
struct SectionUrl
{
    QString value;
    std::optional<QString> wide;
};

std::optional<SectionUrl> sectionUrl(const ShortcutText& text)
{
    const std::vector<ProfileKey> keys = readProfile(text);
    const QString section = QStringLiteral("InternetShortcut");
    const QString key = QStringLiteral("URL");
    const ProfileKey* url = findKey(keys, section, key);
    if (!url)
        return std::nullopt;
    SectionUrl found{url->value, std::nullopt};
    if (text.encoding == Encoding::Unmarked)
        found.wide = wideValue(keys, section, key);
    return found;
}

std::optional<QString> urlFromShortcutSection(const ShortcutText& text)
{
    const std::optional<SectionUrl> url = sectionUrl(text);
    if (!url)
        return std::nullopt;
    if (url->wide) {
        if (std::optional<QString> wide = urlInLine(*url->wide))
            return wide;
    }
    return urlInLine(url->value);
}

// A file that may hold a ".W" section; most do not, and are spared reading their profile.
bool mayHoldWideCopy(QByteArrayView body)
{
    return body.contains(".W") || body.contains(".w");
}

// The second line's address, or its ".W" copy when the first line names its section and the
// copy holds the same key: the copy is the address in Unicode, which the line may have lost.
QString preferWideAddress(const ShortcutText& text, QByteArrayView first, const QString& second,
                          const QString& url)
{
    const std::optional<QString> section = sectionOpenedBy(decodeLine(first, text.encoding));
    const qsizetype equals = second.indexOf(u'=');
    if (!section || equals <= 0)
        return url;
    const std::optional<QString> wide =
        wideAddress(readProfile(text), *section, second.left(equals).trimmed());
    return wide ? *wide : url;
}

// A piece of a file to put other bytes in place of.
struct Splice
{
    qsizetype start;
    qsizetype end;
    QByteArray bytes;
};

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Where a line's address lies in its bytes: from the "http" that the reader finds in its text
// to the line's end, blanks at the end left out. Nothing when no byte offset spells the text
// before it, as when "http" is only the trail of a double-byte character.
std::optional<std::pair<qsizetype, qsizetype>> addressSpan(QByteArrayView line, Encoding encoding)
{
    const QString text = decodeLine(line, encoding);
    const qsizetype at = text.indexOf(kHttp);
    if (at < 0)
        return std::nullopt;
    const QString before = text.left(at);
    for (qsizetype p = line.indexOf("http"); p >= 0; p = line.indexOf("http", p + 1)) {
        if (decodeLine(line.first(p), encoding) != before)
            continue;
        qsizetype end = line.size();
        while (end > p && isBlankByte(line[end - 1]))
            --end;
        return std::make_pair(p, end);
    }
    return std::nullopt;
}

// The value of a "key=value" line, blanks around it left out; "=" is never a trail byte.
std::optional<std::pair<qsizetype, qsizetype>> valueSpan(QByteArrayView line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    qsizetype start = equals + 1;
    qsizetype end = line.size();
    while (start < end && isBlankByte(line[start]))
        ++start;
    while (end > start && isBlankByte(line[end - 1]))
        --end;
    return std::make_pair(start, end);
}

// UTF-7, as Windows writes the ".W" copy of an address; fails without a converter.
Result<QByteArray> utf7Of(const QString& text)
{
    QStringEncoder utf7("UTF-7");
    if (!utf7.isValid())
        return Fail(0, QStringLiteral("this system has no UTF-7 converter"));
    // The converter keeps the last bits of a base64 run until a direct character comes, so one
    // is added and taken off again.
    QByteArray bytes = utf7.encode(text + u'\n');
    if (utf7.hasError() || !bytes.endsWith('\n'))
        return Fail(0, QStringLiteral("the address cannot be written in UTF-7"));
    bytes.chop(1);
    return bytes;
}

QByteArray applySplices(const QByteArray& bytes, std::vector<Splice> splices)
{
    std::sort(splices.begin(), splices.end(),
              [](const Splice& a, const Splice& b) { return a.start < b.start; });
    QByteArray out;
    qsizetype at = 0;
    for (const Splice& splice : splices) {
        out += QByteArrayView(bytes).sliced(at, splice.start - at);
        out += splice.bytes;
        at = splice.end;
    }
    out += QByteArrayView(bytes).sliced(at);
    return out;
}

} // namespace

namespace {
// One bounded read of the whole file serves both the second line and the section.
ShortcutUrl urlOf(const Result<QByteArray>& file)
{
    if (!file)
        return file.failure();
    return UrlOfShortcut(*file);
}
} // namespace

ShortcutUrl ReadShortcutUrlAt(const FolderHandle& folder, const QByteArray& name, KnownAs known)
{
    return urlOf(ReadRegularFileAt(folder, name, kShortcutReadLimit, FollowLinks::Yes, known));
}

ShortcutUrl UrlOfShortcut(const QByteArray& bytes)
{
    const ShortcutText text = shortcutText(bytes);
    const bool lineByLine = text.encoding == Encoding::Unmarked || text.encoding == Encoding::Utf8;
    const std::optional<TwoLines> lines =
        lineByLine ? firstTwoLines(text.body) : std::optional<TwoLines>();
    const bool hasSecond = lines.has_value();
    if (lines) {
        const QString line = decodeLine(lines->second, text.encoding);
        if (const auto url = urlInLine(line)) {
            return std::optional<QString>(text.encoding == Encoding::Unmarked &&
                                                  mayHoldWideCopy(text.body)
                                              ? preferWideAddress(text, lines->first, line, *url)
                                              : *url);
        }
    }
    if (const auto url = urlFromShortcutSection(text))
        return std::optional<QString>(*url);
    if (hasSecond || (!lineByLine && !text.body.isEmpty()))
        return std::optional<QString>();
    return Fail(kNoSecondLine);
}

namespace {

// The URL= value of a file that opens with [InternetShortcut] and that key, as nearly every
// shortcut does and as the profile reader would find it; nothing for any other file, or one
// that may hold a ".W" copy, which the profile is read for. The names are matched as bytes,
// so a file whose names only the reader's wider trimming finds goes the long way.
std::optional<QString> leadingUrlValue(const ShortcutText& text)
{
    if (text.encoding != Encoding::Unmarked && text.encoding != Encoding::Utf8)
        return std::nullopt;
    const std::optional<TwoLines> lines = firstTwoLines(text.body);
    if (!lines || mayHoldWideCopy(text.body))
        return std::nullopt;
    const QByteArrayView second = lines->second;
    const QByteArrayView section = lines->first.trimmed();
    if (section.size() < 2 || section.front() != '[' || section.back() != ']' ||
        section.sliced(1, section.size() - 2)
                .trimmed()
                .compare("InternetShortcut", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const qsizetype equals = second.indexOf('=');
    if (equals <= 0 || second.first(equals).trimmed().compare("URL", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return decodeLine(second.sliced(equals + 1), text.encoding).trimmed();
}

} // namespace

namespace {

// Whether a value begins with a scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
bool hasScheme(QStringView value)
{
    if (value.isEmpty() || !isAsciiLetter(value.front()))
        return false;
    for (const QChar c : value.sliced(1)) {
        if (c == u':')
            return true;
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return false;
}

// A URL= value as an address: whole where it names its scheme, else from its first "http" on,
// as the page reads it, so that what another reader gets is what the page links to.
ShortcutUrl addressOfValue(const QString& value)
{
    if (value.isEmpty())
        return std::optional<QString>();
    if (hasScheme(value))
        return std::optional<QString>(value);
    return std::optional<QString>(urlInLine(value).value_or(value));
}

} // namespace

ShortcutUrl AddressOfShortcut(const QByteArray& bytes)
{
    const ShortcutText text = shortcutText(bytes);
    if (const std::optional<QString> leading = leadingUrlValue(text))
        return addressOfValue(*leading);
    if (const std::optional<SectionUrl> url = sectionUrl(text))
        return addressOfValue(url->wide ? *url->wide : url->value);
    return UrlOfShortcut(bytes);
}

ShortcutUrl ReadShortcutAddressAt(const FolderHandle& folder, const QByteArray& name, KnownAs known)
{
    const Result<QByteArray> file =
        ReadRegularFileAt(folder, name, kShortcutReadLimit, FollowLinks::Yes, known);
    if (!file)
        return file.failure();
    return AddressOfShortcut(*file);
}

namespace {

// The pieces of a shortcut's text that a new address goes in place of, found place by place.
struct AddressRewrite
{
    const ShortcutText& text;
    qsizetype bodyAt;                     // where the text begins in the file, behind its mark
    QByteArray address;                   // the new address, ASCII
    std::vector<Splice> splices;          // what goes where
    std::vector<KeyName> changed;         // the keys whose address changed, for their ".W" copies
    std::optional<QString> secondAddress; // as the second line holds it
    std::vector<ProfileKey> keys = readProfile(text); // read once for every place

    qsizetype offsetOf(QByteArrayView line) const
    {
        return bodyAt + (line.data() - text.body.data());
    }

    bool spliced(qsizetype start) const
    {
        return std::any_of(splices.begin(), splices.end(),
                           [&](const Splice& s) { return s.start == start; });
    }

    // The second line, where the page reads the address; false when its address cannot be
    // told apart.
    bool secondLine()
    {
        const std::optional<TwoLines> lines = firstTwoLines(text.body);
        if (!lines || !decodeLine(lines->second, text.encoding).contains(kHttp))
            return true;
        const auto [first, second] = *lines;
        const auto span = addressSpan(second, text.encoding);
        if (!span)
            return false;
        const qsizetype at = offsetOf(second);
        splices.push_back({at + span->first, at + span->second, address});
        secondAddress =
            decodeLine(second.sliced(span->first, span->second - span->first), text.encoding);
        const QString line = decodeLine(second, text.encoding);
        const std::optional<QString> section = sectionOpenedBy(decodeLine(first, text.encoding));
        if (section && line.indexOf(u'=') > 0)
            changed.push_back({*section, line.left(line.indexOf(u'=')).trimmed()});
        return true;
    }

    // The URL= key of [InternetShortcut]: the reader's other place, changed with the second
    // line when it holds the same address.
    void urlKey()
    {
        const QString shortcutSection = QStringLiteral("InternetShortcut");
        const QString urlKey = QStringLiteral("URL");
        for (const ProfileKey& found : keys) {
            const QByteArrayView line = found.line;
            if (!found.name.is(shortcutSection, urlKey))
                continue;
            const auto span = addressSpan(line, text.encoding);
            if (!span || spliced(offsetOf(line) + span->first))
                continue;
            const QString held =
                decodeLine(line.sliced(span->first, span->second - span->first), text.encoding);
            if (secondAddress && held.trimmed() != secondAddress->trimmed())
                continue;
            splices.push_back(
                {offsetOf(line) + span->first, offsetOf(line) + span->second, address});
            changed.push_back(found.name);
        }
    }

    // The ".W" copies of the changed keys, which Windows and the reader prefer to them; false
    // when one cannot be written, since a copy left as it was would still lead to the old
    // address.
    bool wideCopies(const QString& newUrl)
    {
        bool unsure = false;
        for (const ProfileKey& found : keys) {
            const bool copy = std::any_of(changed.begin(), changed.end(), [&](const KeyName& k) {
                return found.name.is(QString(k.section + QStringLiteral(".W")), k.key);
            });
            const auto span = valueSpan(found.line);
            if (!copy || !span)
                continue;
            const Result<QByteArray> wide = utf7Of(newUrl);
            if (!wide) {
                unsure = true;
                continue;
            }
            splices.push_back(
                {offsetOf(found.line) + span->first, offsetOf(found.line) + span->second, *wide});
        }
        return !unsure;
    }
};

} // namespace

Result<QByteArray> ShortcutWithUrl(const QByteArray& bytes, const QString& oldUrl,
                                   const QString& newUrl)
{
    const QByteArray address = newUrl.toLatin1();
    if (newUrl.isEmpty() || !newUrl.startsWith(kHttp) || !IsAscii(address) ||
        address.contains('\r') || address.contains('\n'))
        return Fail(0, QStringLiteral("the new address is no http address in ASCII alone"));
    const ShortcutUrl read = UrlOfShortcut(bytes);
    const QString* readUrl = FoundUrl(read);
    if (!readUrl || readUrl->trimmed() != oldUrl)
        return Fail(0, QStringLiteral("it no longer holds the address that was checked"));
    const ShortcutText text = shortcutText(bytes);
    if (text.encoding != Encoding::Unmarked && text.encoding != Encoding::Utf8)
        return Fail(0, QStringLiteral("it is written in UTF-16"));

    const Failure unclear =
        Fail(0, QStringLiteral("its address cannot be told apart from the rest of the file"));
    AddressRewrite rewrite{text, bytes.size() - text.body.size(), address, {}, {}, {}};
    if (!rewrite.secondLine())
        return unclear;
    rewrite.urlKey();
    if (!rewrite.wideCopies(newUrl))
        return Fail(0, QStringLiteral("its Unicode copy of the address cannot be rewritten"));
    if (rewrite.splices.empty())
        return unclear;
    QByteArray out = applySplices(bytes, std::move(rewrite.splices));
    const ShortcutUrl check = UrlOfShortcut(out);
    const QString* checkUrl = FoundUrl(check);
    if (!checkUrl || checkUrl->trimmed() != newUrl) // not sure what a reader would make of it
        return Fail(0, QStringLiteral("it would not read as the new address afterwards"));
    return out;
}

QByteArray ShortcutFileBytes(const QString& address)
{
    return ShortcutFileBytes(Address(address));
}

QByteArray ShortcutFileBytes(const Address& address)
{
    const QString& ascii = address.ascii();
    QString text = QStringLiteral("[InternetShortcut]\r\nURL=") + ascii;
    if (ascii != address.text()) {
        if (const Result<QByteArray> wide = utf7Of(address.text()))
            text += QStringLiteral("\r\n[InternetShortcut.W]\r\nURL=") + QString::fromLatin1(*wide);
    }
    return TextFileBytes(text);
}

ShortcutUrl ReadShortcutUrl(const QByteArray& nativePath)
{
    return urlOf(ReadRegularFile(nativePath, kShortcutReadLimit));
}

} // namespace zelm
