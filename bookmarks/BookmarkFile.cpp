#include "bookmarks/BookmarkFile.h"

#include "platform/CodePage.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace zelm {
namespace {

using Bytes = QByteArrayView;

// A title is read up to this many bytes that are not blanks, so that one of hundreds of megabytes
// costs no more memory than one of a line: far more than the 255 bytes a file name keeps.
constexpr qsizetype kTitleKeep = 1024;
// What a title cut so must still hold, in UTF-8, after its entities and blanks are folded; one
// that holds less (entities or wide blanks by the thousand) is read whole.
constexpr qsizetype kTitleEnough = 512;
// Stands for the cut-off rest: a title cut after dots still ends in what is no dot or blank, as
// a folder's name loses its trailing ones.
constexpr QChar kCutOff(0x2026);
// The bytes of an address read at most: each character takes at most ten ("&#1114111;"), so this
// many always give one more character than a bookmark keeps.
constexpr qsizetype kAddressBytes = 10 * (kMaxBookmarkAddress + 2);
// Text not in UTF-8 is turned into it this many bytes at a time.
constexpr qsizetype kChunk = 1024 * 1024;

bool startsWithNoCase(Bytes text, Bytes prefix)
{
    return text.size() >= prefix.size() &&
           text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// A blank between attributes: ASCII white space, as HTML has it.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isAttributeNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c == '-';
}

// Where the tag that starts at pos ends: its ">", not counting one inside a quoted value.
qsizetype tagEnd(Bytes text, qsizetype pos)
{
    char quote = 0;
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            // A quote opens a value only right after "=" (blanks between allowed).
            qsizetype j = i - 1;
            while (j > pos && isBlank(text[j]))
                --j;
            if (text[j] == '=')
                quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return -1;
}

// The value of one attribute of a start tag, quoted with " or ' or not at all: the first
// blank, name, "=" and value of that name, read from the left without markup or entities
// counting; no more than maxBytes of it. One pass, however many attributes fail to parse:
// where a quote is found missing, it is not looked for again.
QString attribute(Bytes tag, QLatin1String name, qsizetype maxBytes = kAddressBytes)
{
    const qsizetype size = tag.size();
    qsizetype noQuoteFrom[2] = {size, size}; // from where on no " (or ') is left
    for (qsizetype at = 0; at < size; ++at) {
        if (!isBlank(tag[at]))
            continue;
        qsizetype i = at + 1;
        while (i < size && isAttributeNameCharacter(tag[i]))
            ++i;
        const Bytes found = tag.sliced(at + 1, i - at - 1);
        while (i < size && isBlank(tag[i]))
            ++i;
        if (found.isEmpty() || i == size || tag[i] != '=')
            continue;
        ++i;
        while (i < size && isBlank(tag[i]))
            ++i;
        qsizetype valueStart = i;
        qsizetype valueEnd = i;
        qsizetype end = i;
        if (i < size && (tag[i] == '"' || tag[i] == '\'')) {
            qsizetype& missing = noQuoteFrom[tag[i] == '"' ? 0 : 1];
            const qsizetype close = i + 1 >= missing ? -1 : tag.indexOf(tag[i], i + 1);
            if (close < 0) {
                missing = std::min(missing, i + 1);
                continue;
            }
            valueStart = i + 1;
            valueEnd = close;
            end = close + 1;
        } else {
            while (valueEnd < size && !isBlank(tag[valueEnd]) && tag[valueEnd] != '>' &&
                   tag[valueEnd] != '"' && tag[valueEnd] != '\'')
                ++valueEnd;
            if (valueEnd == valueStart)
                continue;
            end = valueEnd;
        }
        if (found.compare(QByteArrayView(name.data(), name.size()), Qt::CaseInsensitive) == 0)
            return DecodeEntities(QString::fromUtf8(
                tag.sliced(valueStart, std::min(valueEnd - valueStart, maxBytes))));
        at = end - 1; // the next attribute starts where this one ends
    }
    return {};
}

// The charset a META element of the head names, in either of its two forms.
QByteArray metaCharset(const QByteArray& bytes)
{
    const Bytes head = Bytes(bytes).first(std::min<qsizetype>(bytes.size(), 8192));
    static const QRegularExpression charsetIn(QStringLiteral("charset\\s*=\\s*([A-Za-z0-9_.:-]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (qsizetype pos = head.indexOf('<'); pos >= 0; pos = head.indexOf('<', pos + 1)) {
        if (!startsWithNoCase(head.sliced(pos), "<meta"))
            continue;
        const qsizetype end = tagEnd(head, pos);
        if (end < 0)
            break;
        const Bytes tag = head.sliced(pos, end - pos + 1);
        const QString direct = attribute(tag, QLatin1String("charset"));
        if (!direct.isEmpty())
            return direct.trimmed().toLatin1();
        const QRegularExpressionMatch m = charsetIn.match(attribute(tag, QLatin1String("content")));
        if (m.hasMatch())
            return m.captured(1).toLatin1();
    }
    return {};
}

// Text of another encoding in UTF-8, a piece at a time, so that no whole copy of it in UTF-16
// is ever held; a lone surrogate of UTF-16 becomes U+FFFD.
QByteArray inUtf8(Bytes bytes, QStringDecoder& decoder)
{
    QByteArray out;
    out.reserve(bytes.size());
    QString carried; // a high surrogate whose pair is in the next piece
    for (qsizetype at = 0; at < bytes.size(); at += kChunk) {
        QString piece =
            carried + decoder.decode(bytes.sliced(at, std::min(kChunk, bytes.size() - at)));
        carried.clear();
        if (!piece.isEmpty() && piece.back().isHighSurrogate() && at + kChunk < bytes.size()) {
            carried = piece.back();
            piece.chop(1);
        }
        ReplaceLoneSurrogates(piece);
        out += piece.toUtf8();
    }
    return out;
}

// The export as UTF-8: the encoding of its byte-order mark, else its META charset, else UTF-8.
// Words in comments or titles never count. UTF-8 is read where it lies; other text is converted.
struct Utf8Text
{
    QByteArray converted;
    Bytes text;
};

Utf8Text utf8Text(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {{}, Bytes(bytes).sliced(3)};
    std::optional<QStringDecoder> decoder;
    qsizetype mark = 0;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        decoder.emplace(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                     : QStringConverter::Utf16BE);
        mark = 2;
    } else if (const QByteArray charset = metaCharset(bytes);
               !charset.isEmpty() &&
               QStringConverter::encodingForName(charset.constData()) != QStringConverter::Utf8) {
        decoder.emplace(charset.constData());
    }
    if (!decoder || !decoder->isValid())
        return {{}, Bytes(bytes)};
    Utf8Text out{inUtf8(Bytes(bytes).sliced(mark), *decoder), {}};
    out.text = out.converted;
    return out;
}

// Where needle, which starts with "<", is found from from on in any letter case; -1 if not.
qsizetype indexOfNoCase(Bytes text, Bytes needle, qsizetype from)
{
    for (qsizetype at = text.indexOf('<', from); at >= 0; at = text.indexOf('<', at + 1)) {
        if (startsWithNoCase(text.sliced(at), needle))
            return at;
    }
    return -1;
}

// Where the next item of a list begins (<DT>, <DL>, </DL>, <H3>) from from on, before until; -1
// when none does.
qsizetype nextItem(Bytes text, qsizetype from, qsizetype until)
{
    static const Bytes starts[] = {"<DT", "<DL", "</DL", "<H3"};
    for (qsizetype at = text.indexOf('<', from); at >= 0 && at < until;
         at = text.indexOf('<', at + 1)) {
        const Bytes rest = text.sliced(at);
        for (const Bytes start : starts) {
            if (startsWithNoCase(rest, start) &&
                (rest.size() == start.size() || rest[start.size()] == '>' ||
                 isBlank(rest[start.size()])))
                return at;
        }
    }
    return -1;
}

// The text of a title or a folder's name: each "<" up to the next ">" left out (a "<" with none
// after it stays), blanks folded, entities decoded; of a title of any length, no more than
// keep bytes that are not blanks, and then kCutOff.
QString titleText(Bytes raw, qsizetype keep = kTitleKeep)
{
    QByteArray kept;
    qsizetype letters = 0;
    bool blank = false;
    bool closes = true; // whether a ">" is left to end a tag
    bool cut = false;
    for (qsizetype at = 0; at < raw.size(); ++at) {
        const char c = raw[at];
        if (c == '<' && closes) {
            const qsizetype close = raw.indexOf('>', at + 1);
            closes = close >= 0;
            if (closes) {
                at = close;
                continue;
            }
        }
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        // Cut between whole characters: a UTF-8 sequence's later bytes go with its first.
        const bool continues = (uchar(c) & 0xC0) == 0x80;
        if (letters >= keep && !continues) {
            cut = true;
            break;
        }
        if (blank && !kept.isEmpty())
            kept += ' ';
        blank = false;
        kept += c;
        ++letters;
    }
    QString title = DecodeEntities(QString::fromUtf8(kept)).simplified();
    if (cut && title.size() < kTitleEnough && title.toUtf8().size() < kTitleEnough)
        return titleText(raw, raw.size());
    if (cut)
        title += kCutOff;
    title.squeeze(); // the tree keeps it: not the room made for a unit a byte
    return title;
}

// The text up to the closing tag, as titleText reads it. A tag left open ends where the next
// item of the list begins, which is then read on its own.
QString textUntil(Bytes text, qsizetype& pos, Bytes closing)
{
    const qsizetype start = pos;
    // Both searches stop at the next item, so that many open tags cost no more than one pass.
    const qsizetype next = nextItem(text, pos, text.size());
    const qsizetype bound = next >= 0 ? next : text.size();
    qsizetype closed = indexOfNoCase(text.first(bound), closing, pos);
    const qsizetype end = closed >= 0 ? closed : bound;
    pos = closed >= 0 ? closed + closing.size() : end;
    return titleText(text.sliced(start, end - start));
}

// The name a tag's text starts with: its ASCII letters and digits.
Bytes tagName(Bytes text)
{
    qsizetype end = 0;
    while (end < text.size() &&
           ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z') ||
            (text[end] >= '0' && text[end] <= '9')))
        ++end;
    return text.first(end);
}

} // namespace

namespace {
// The length of the reference's body that starts at from ("#38", "#x26", "amp"), its ";" not
// counted; 0 where there is none: up to seven digits, six hex digits, or a name of 2 to 32.
qsizetype referenceBody(QStringView text, qsizetype from)
{
    const auto runOf = [&](qsizetype start, auto isPart) {
        qsizetype end = start;
        while (end < text.size() && text[end].unicode() < 0x80 && isPart(text[end].unicode()))
            ++end;
        return end - start;
    };
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto isHex = [&](char16_t c) {
        return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    const auto isLetter = [](char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; };
    qsizetype length = 0;
    if (from < text.size() && text[from] == u'#') {
        const bool hex =
            from + 1 < text.size() && (text[from + 1] == u'x' || text[from + 1] == u'X');
        const qsizetype digits = hex ? runOf(from + 2, isHex) : runOf(from + 1, isDigit);
        if (digits >= 1 && digits <= (hex ? 6 : 7))
            length = digits + (hex ? 2 : 1);
    } else if (from < text.size() && text[from].unicode() < 0x80 &&
               isLetter(text[from].unicode())) {
        const qsizetype rest =
            runOf(from + 1, [&](char16_t c) { return isLetter(c) || isDigit(c); });
        if (rest >= 1 && rest <= 31)
            length = rest + 1;
    }
    return from + length < text.size() && text[from + length] == u';' ? length : 0;
}
} // namespace

QString DecodeEntities(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    static const QHash<QString, QString> named{
        {"amp", "&"},
        {"lt", "<"},
        {"gt", ">"},
        {"quot", "\""},
        {"apos", "'"},
        {"nbsp", QString(QChar(0xA0))},
        {"copy", QString(QChar(0xA9))},
        {"reg", QString(QChar(0xAE))},
        {"hellip", QString(QChar(0x2026))},
        {"ndash", QString(QChar(0x2013))},
        {"mdash", QString(QChar(0x2014))},
    };
    QString out;
    qsizetype last = 0;
    for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', at + 1)) {
        const qsizetype length = referenceBody(text, at + 1);
        if (length == 0)
            continue;
        const QStringView body = QStringView(text).sliced(at + 1, length);
        QString replacement;
        if (body.startsWith(u'#')) {
            bool ok = false;
            const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
            const uint code = hex ? body.sliced(2).toUInt(&ok, 16) : body.sliced(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else {
            replacement = named.value(body.toString());
        }
        const qsizetype end = at + 1 + length + 1;
        if (!replacement.isEmpty()) { // else not a reference we know: kept as written
            out += QStringView(text).sliced(last, at - last);
            out += replacement;
            last = end;
        }
        at = end - 1;
    }
    out += QStringView(text).sliced(last);
    return out;
}

int BookmarkTree::addFolder(int parent, const QString& name)
{
    const int index = int(folders.size());
    folders.push_back(Folder{name, parent, {}, {}});
    folders[size_t(parent)].children.push_back(index);
    return index;
}

qsizetype BookmarkTree::bookmarkCount() const
{
    qsizetype count = 0;
    for (const Folder& folder : folders)
        count += qsizetype(folder.bookmarks.size());
    return count;
}

BookmarkTree ParseBookmarkFile(const QByteArray& bytes)
{
    const Utf8Text source = utf8Text(bytes);
    const Bytes text = source.text;
    BookmarkTree tree;
    std::vector<int> open;                // the folders whose <DL> is open, innermost last
    std::optional<QString> pendingFolder; // an <H3> waiting for its <DL>

    qsizetype pos = 0;
    while ((pos = text.indexOf('<', pos)) >= 0) {
        const qsizetype end = tagEnd(text, pos);
        if (end < 0)
            break;
        if (text.sliced(pos).startsWith("<!--")) {
            // A comment holds nothing, whatever tags it shows.
            const qsizetype close = text.indexOf("-->", pos + 4);
            pos = close < 0 ? text.size() : close + 3;
            continue;
        }
        const Bytes tag = text.sliced(pos, end - pos + 1);
        pos = end + 1;
        if (tag.startsWith("<!"))
            continue;
        const bool closing = tag.startsWith("</");
        const Bytes name = tagName(tag.sliced(closing ? 2 : 1));
        if (name.isEmpty())
            continue;
        if (name.compare("DL", Qt::CaseInsensitive) == 0) {
            if (closing) {
                if (!open.empty())
                    open.pop_back();
            } else if (pendingFolder) {
                // An <H3> names the list that follows, at the top too, where Safari's exports
                // have no outer list.
                open.push_back(tree.addFolder(open.empty() ? 0 : open.back(), *pendingFolder));
            } else if (open.empty()) {
                open.push_back(0);
            } else {
                open.push_back(tree.addFolder(open.back(), QString()));
            }
            pendingFolder.reset();
        } else if (!closing && name.compare("H3", Qt::CaseInsensitive) == 0) {
            pendingFolder = textUntil(text, pos, "</H3>");
        } else if (!closing && name.compare("A", Qt::CaseInsensitive) == 0) {
            // Blanks around an address are no part of it; one character more than is kept
            // tells one too long.
            QString href = attribute(tag, QLatin1String("HREF")).trimmed();
            href.truncate(kMaxBookmarkAddress + 1);
            href.squeeze();
            const QString title = textUntil(text, pos, "</A>");
            tree.folders[size_t(open.empty() ? 0 : open.back())].bookmarks.push_back(
                {title, std::move(href)});
            pendingFolder.reset();
        }
    }
    return tree;
}

} // namespace zelm
