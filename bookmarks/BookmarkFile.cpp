#include "bookmarks/BookmarkFile.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace zelm {
namespace {

// Where the tag that starts at pos ends: its ">", not counting one inside a quoted value.
qsizetype tagEnd(QStringView text, qsizetype pos)
{
    QChar quote;
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            // A quote opens a value only right after "=" (blanks between allowed).
            qsizetype j = i - 1;
            while (j > pos && text[j].isSpace())
                --j;
            if (text[j] == u'=')
                quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

QString attribute(QStringView tag, QLatin1String name);

// The charset a META element of the head names, in either of its two forms.
QByteArray metaCharset(const QByteArray& bytes)
{
    const QString head = QString::fromLatin1(bytes.left(8192));
    static const QRegularExpression charsetIn(QStringLiteral("charset\\s*=\\s*([A-Za-z0-9_.:-]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (qsizetype pos = head.indexOf(u'<'); pos >= 0; pos = head.indexOf(u'<', pos + 1)) {
        if (!QStringView(head).sliced(pos).startsWith(u"<meta", Qt::CaseInsensitive))
            continue;
        const qsizetype end = tagEnd(head, pos);
        if (end < 0)
            break;
        const QStringView tag = QStringView(head).sliced(pos, end - pos + 1);
        const QString direct = attribute(tag, QLatin1String("charset"));
        if (!direct.isEmpty())
            return direct.trimmed().toLatin1();
        const QRegularExpressionMatch m = charsetIn.match(attribute(tag, QLatin1String("content")));
        if (m.hasMatch())
            return m.captured(1).toLatin1();
    }
    return {};
}

// The text of the export: the encoding of its byte-order mark, else its META charset, else
// UTF-8. Words in comments or titles never count.
QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                          : QStringConverter::Utf16BE);
        return utf16.decode(QByteArrayView(bytes).sliced(2));
    }
    const QByteArray charset = metaCharset(bytes);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// A blank between attributes: ASCII white space, as HTML has it.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

bool isAttributeNameCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':' ||
           c == u'-';
}

// The value of one attribute of a start tag, quoted with " or ' or not at all: the first
// blank, name, "=" and value of that name, read from the left without markup or entities
// counting. One pass, however many attributes fail to parse: where a quote is found missing,
// it is not looked for again.
QString attribute(QStringView tag, QLatin1String name)
{
    const qsizetype size = tag.size();
    qsizetype noQuoteFrom[2] = {size, size}; // from where on no " (or ') is left
    for (qsizetype at = 0; at < size; ++at) {
        if (!isBlank(tag[at]))
            continue;
        qsizetype i = at + 1;
        while (i < size && isAttributeNameCharacter(tag[i]))
            ++i;
        const QStringView found = tag.sliced(at + 1, i - at - 1);
        while (i < size && isBlank(tag[i]))
            ++i;
        if (found.isEmpty() || i == size || tag[i] != u'=')
            continue;
        ++i;
        while (i < size && isBlank(tag[i]))
            ++i;
        qsizetype valueStart = i;
        qsizetype valueEnd = i;
        qsizetype end = i;
        if (i < size && (tag[i] == u'"' || tag[i] == u'\'')) {
            qsizetype& missing = noQuoteFrom[tag[i] == u'"' ? 0 : 1];
            const qsizetype close = i + 1 >= missing ? -1 : tag.indexOf(tag[i], i + 1);
            if (close < 0) {
                missing = std::min(missing, i + 1);
                continue;
            }
            valueStart = i + 1;
            valueEnd = close;
            end = close + 1;
        } else {
            while (valueEnd < size && !isBlank(tag[valueEnd]) && tag[valueEnd] != u'>' &&
                   tag[valueEnd] != u'"' && tag[valueEnd] != u'\'')
                ++valueEnd;
            if (valueEnd == valueStart)
                continue;
            end = valueEnd;
        }
        if (found.compare(name, Qt::CaseInsensitive) == 0)
            return DecodeEntities(tag.sliced(valueStart, valueEnd - valueStart).toString());
        at = end - 1; // the next attribute starts where this one ends
    }
    return {};
}

// Where the next item of a list begins (<DT>, <DL>, </DL>, <H3>) from from on, before until; -1
// when none does.
qsizetype nextItem(const QString& text, qsizetype from, qsizetype until)
{
    static const QLatin1String starts[] = {QLatin1String("<DT"), QLatin1String("<DL"),
                                           QLatin1String("</DL"), QLatin1String("<H3")};
    for (qsizetype at = text.indexOf(u'<', from); at >= 0 && at < until;
         at = text.indexOf(u'<', at + 1)) {
        const QStringView rest = QStringView(text).sliced(at);
        for (const QLatin1String start : starts) {
            if (rest.startsWith(start, Qt::CaseInsensitive) &&
                (rest.size() == start.size() || rest[start.size()] == u'>' ||
                 rest[start.size()].isSpace()))
                return at;
        }
    }
    return -1;
}

// The text without its tags: each "<" up to the next ">"; a "<" with none after it stays.
QString withoutMarkup(QStringView text)
{
    QString out;
    qsizetype from = 0;
    for (qsizetype open = text.indexOf(u'<'); open >= 0; open = text.indexOf(u'<', from)) {
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0)
            break;
        out += text.sliced(from, open - from);
        from = close + 1;
    }
    if (from == 0)
        return text.toString();
    out += text.sliced(from);
    return out;
}

// The text up to the closing tag, without markup, entities decoded and blanks folded. A tag
// left open ends where the next item of the list begins, which is then read on its own.
QString textUntil(const QString& text, qsizetype& pos, const QString& closing)
{
    const qsizetype start = pos;
    // Both searches stop at the next item, so that many open tags cost no more than one pass.
    const qsizetype next = nextItem(text, pos, text.size());
    const qsizetype bound = next >= 0 ? next : text.size();
    qsizetype closed =
        QStringView(text).sliced(pos, bound - pos).indexOf(closing, 0, Qt::CaseInsensitive);
    if (closed >= 0)
        closed += pos;
    const qsizetype end = closed >= 0 ? closed : bound;
    pos = closed >= 0 ? closed + closing.size() : end;
    return DecodeEntities(withoutMarkup(QStringView(text).sliced(start, end - start))).simplified();
}

// The name a tag's text starts with: its ASCII letters and digits.
QStringView tagName(QStringView text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end].unicode() < 0x80 && text[end].isLetterOrNumber())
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
    const QString text = decode(bytes);
    BookmarkTree tree;
    std::vector<int> open;                // the folders whose <DL> is open, innermost last
    std::optional<QString> pendingFolder; // an <H3> waiting for its <DL>

    qsizetype pos = 0;
    while ((pos = text.indexOf(u'<', pos)) >= 0) {
        const qsizetype end = tagEnd(text, pos);
        if (end < 0)
            break;
        if (QStringView(text).sliced(pos).startsWith(u"<!--")) {
            // A comment holds nothing, whatever tags it shows.
            const qsizetype close = text.indexOf(QLatin1String("-->"), pos + 4);
            pos = close < 0 ? text.size() : close + 3;
            continue;
        }
        const QStringView tag = QStringView(text).sliced(pos, end - pos + 1);
        pos = end + 1;
        if (tag.startsWith(u"<!"))
            continue;
        const bool closing = tag.startsWith(u"</");
        const QStringView name = tagName(tag.sliced(closing ? 2 : 1));
        if (name.isEmpty())
            continue;
        if (name.compare(QLatin1String("DL"), Qt::CaseInsensitive) == 0) {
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
        } else if (!closing && name.compare(QLatin1String("H3"), Qt::CaseInsensitive) == 0) {
            pendingFolder = textUntil(text, pos, QStringLiteral("</H3>"));
        } else if (!closing && name.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0) {
            const QString href = attribute(tag, QLatin1String("HREF"));
            const QString title = textUntil(text, pos, QStringLiteral("</A>"));
            tree.folders[size_t(open.empty() ? 0 : open.back())].bookmarks.push_back({title, href});
            pendingFolder.reset();
        }
    }
    return tree;
}

} // namespace zelm
