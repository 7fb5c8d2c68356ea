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

QString attribute(QStringView tag, const QString& name);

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
        const QString direct = attribute(tag, QStringLiteral("charset"));
        if (!direct.isEmpty())
            return direct.trimmed().toLatin1();
        const QRegularExpressionMatch m =
            charsetIn.match(attribute(tag, QStringLiteral("content")));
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

// The value of one attribute of a start tag, quoted with " or ' or not at all.
QString attribute(QStringView tag, const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\s([A-Za-z_:-]+)\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))"));
    for (auto it = pattern.globalMatch(tag); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (int group : {3, 4, 5}) {
            if (m.capturedStart(group) >= 0)
                return DecodeEntities(m.captured(group));
        }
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

// The text up to the closing tag, without markup, entities decoded and blanks folded. A tag
// left open ends where the next item of the list begins, which is then read on its own.
QString textUntil(const QString& text, qsizetype& pos, const QString& closing)
{
    // Both searches stop at the next item, so that many open tags cost no more than one pass.
    const qsizetype next = nextItem(text, pos, text.size());
    const qsizetype bound = next >= 0 ? next : text.size();
    qsizetype closed =
        QStringView(text).sliced(pos, bound - pos).indexOf(closing, 0, Qt::CaseInsensitive);
    if (closed >= 0)
        closed += pos;
    const qsizetype end = closed >= 0 ? closed : bound;
    QString inner = text.mid(pos, end - pos);
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    inner.remove(markup);
    pos = closed >= 0 ? closed + closing.size() : end;
    return DecodeEntities(inner).simplified();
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
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    QString out;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString body = m.captured(1);
        QString replacement;
        if (body.startsWith(u'#')) {
            bool ok = false;
            const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
            const uint code = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else {
            replacement = named.value(body);
        }
        if (replacement.isEmpty())
            continue; // not a reference we know: kept as written
        out += QStringView(text).sliced(last, m.capturedStart() - last);
        out += replacement;
        last = m.capturedEnd();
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
    static const QRegularExpression tagName(QStringLiteral("^</?([A-Za-z0-9]+)"));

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
        const QRegularExpressionMatch m = tagName.match(tag);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1).toUpper();
        const bool closing = tag.startsWith(u"</");
        if (name == u"DL") {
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
        } else if (!closing && name == u"H3") {
            pendingFolder = textUntil(text, pos, QStringLiteral("</H3>"));
        } else if (!closing && name == u"A") {
            const QString href = attribute(tag, QStringLiteral("HREF"));
            const QString title = textUntil(text, pos, QStringLiteral("</A>"));
            tree.folders[size_t(open.empty() ? 0 : open.back())].bookmarks.push_back({title, href});
            pendingFolder.reset();
        }
    }
    return tree;
}

} // namespace zelm
