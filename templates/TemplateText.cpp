#include "templates/TemplateText.h"

#include <algorithm>

namespace zelm {
namespace {

// Only A to Z are folded: every marker the program passes is lower-case ASCII, and folding
// nothing else keeps letters such as the Kelvin sign from turning into a marker's "k".
QString asciiLowerCopy(const QString& text)
{
    QString copy = text;
    for (QChar& c : copy) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(u + (u'a' - u'A'));
    }
    return copy;
}

// QString::indexOf sets up a general search on every call; for the short tags of a template a
// plain scan for the first character is several times faster.
qsizetype find(QStringView haystack, QStringView needle, qsizetype from = 0)
{
    const qsizetype n = needle.size();
    if (n == 0)
        return from <= haystack.size() ? from : -1;
    const char16_t* h = haystack.utf16();
    const char16_t* nd = needle.utf16();
    const char16_t first = nd[0];
    for (qsizetype i = from, last = haystack.size() - n; i <= last; ++i) {
        if (h[i] == first && std::equal(nd + 1, nd + n, h + i + 1))
            return i;
    }
    return -1;
}

// Whether the scan region (tail of the inserted value, then the text from rest on) holds an
// occurrence of the tag that starts inside the tail. The tail never holds a whole tag, so any
// such occurrence runs on into the text; returns its start in the tail, or -1.
qsizetype straddlingTag(QStringView tail, QStringView rest, QStringView tag)
{
    const qsizetype k = tag.size();
    for (qsizetype j = qMax<qsizetype>(0, tail.size() - k + 1); j < tail.size(); ++j) {
        const qsizetype inTail = tail.size() - j;
        if (tail.sliced(j) == tag.first(inTail) && rest.startsWith(tag.sliced(inTail)))
            return j;
    }
    return -1;
}

} // namespace

QString GetBetween(const QString& text, const QString& startMarker, const QString& endMarker)
{
    const QString copy = asciiLowerCopy(text);
    const qsizetype p = copy.indexOf(startMarker);
    if (p < 0)
        return {};
    const qsizetype q = copy.indexOf(endMarker, p);
    if (q < 0)
        return {};
    const qsizetype n = q - p - startMarker.size();
    if (n <= 0)
        return {};
    return text.mid(p + startMarker.size(), n);
}

QString ReplaceAll(const QString& text, const QString& value, const QString& tag)
{
    if (tag.isEmpty())
        return text;
    qsizetype p = find(text, tag);
    if (p < 0)
        return text;
    if (find(value, tag, 1) >= 0) {
        QString plain = text;
        return plain.replace(tag, value);
    }

    const qsizetype k = tag.size();
    const QStringView whole(text);
    QString out;
    out.reserve(text.size() + value.size() * 2);
    qsizetype rest = 0; // the unexamined original text starts here
    while (p >= 0) {
        out += whole.sliced(rest, p - rest);
        rest = p + k;
        if (value.isEmpty()) {
            // The character that moved into the removed tag's place is not examined.
            if (rest < text.size())
                out += text.at(rest++);
        } else {
            // The search resumes at the inserted value's second character, so a tag may start
            // there and run on into the text behind it; each such tag is replaced in turn.
            out += value.front();
            QStringView tail = QStringView(value).sliced(1);
            for (;;) {
                const qsizetype j = straddlingTag(tail, whole.sliced(rest), tag);
                if (j < 0)
                    break;
                out += tail.first(j);
                rest += k - (tail.size() - j);
                out += value.front();
            }
            out += tail;
        }
        p = find(text, tag, rest);
    }
    out += whole.sliced(rest);
    return out;
}

QString ReplaceIconTag(const QString& text, const QString& icon)
{
    return ReplaceAll(text, icon, QLatin1String(kIconTag));
}

QString ReplaceEntryTags(const QString& text, const QString& url, const QString& title,
                         const QString& kind)
{
    QString result = ReplaceAll(text, url, QStringLiteral("#URL#"));
    result = ReplaceAll(result, kind, QStringLiteral("#KIND#"));
    return ReplaceAll(result, title, QStringLiteral("#TITLE#"));
}

QString ReplaceColorTags(const QString& text, const ColorSet& colors)
{
    QString result = text;
    for (const ColorSlot& slot : kColorSlots)
        result = ReplaceAll(result, colors.*slot.value, QLatin1String(slot.tag));
    return result;
}

EntryPattern::EntryPattern(const QString& pattern)
    : m_text(pattern), m_hasIcon(pattern.contains(QLatin1String(kIconTag)))
{
    static const std::array<std::pair<QStringView, Part>, 4> tags{{
        {u"#URL#", Part::Url},
        {u"#KIND#", Part::Kind},
        {u"#TITLE#", Part::Title},
        {u"#ICON#", Part::Icon},
    }};
    const QStringView text(m_text);
    qsizetype from = 0;
    qsizetype at = 0;
    while ((at = text.indexOf(u'#', at)) >= 0) {
        const auto tag = std::find_if(tags.begin(), tags.end(), [&](const auto& t) {
            return text.sliced(at).startsWith(t.first);
        });
        // A "#" of its own, or a tag right behind another, is where the passes' rules bite.
        if (tag == tags.end() || (at == from && !m_pieces.empty()))
            return;
        if (at > from)
            m_pieces.push_back({Part::Text, from, at - from});
        m_pieces.push_back({tag->second});
        at += tag->first.size();
        from = at;
    }
    if (from < text.size())
        m_pieces.push_back({Part::Text, from, text.size() - from});
    m_split = true;
}

void EntryPattern::appendFilled(QString& out, const QString& url, const QString& title,
                                const QString& kind, const QString& icon) const
{
    const auto plain = [](const QString& value) { return !value.contains(u'#'); };
    if (!m_split || !plain(url) || !plain(title) || !plain(kind) || !plain(icon)) {
        out +=
            ReplaceEntryTags(m_hasIcon ? ReplaceIconTag(m_text, icon) : m_text, url, title, kind);
        return;
    }
    for (const Piece& piece : m_pieces) {
        switch (piece.part) {
        case Part::Text:
            out += QStringView(m_text).sliced(piece.from, piece.size);
            break;
        case Part::Url:
            out += url;
            break;
        case Part::Kind:
            out += kind;
            break;
        case Part::Title:
            out += title;
            break;
        case Part::Icon:
            out += icon;
            break;
        }
    }
}

namespace {
// The entity that stands for a character in HTML text and attribute values, or nullptr.
const char* entityFor(QChar c)
{
    switch (c.unicode()) {
    case u'&':
        return "&amp;";
    case u'<':
        return "&lt;";
    case u'>':
        return "&gt;";
    case u'"':
        return "&quot;";
    case u'\'':
        return "&#39;";
    default:
        return nullptr;
    }
}
} // namespace

QString EscapeHtml(const QString& value)
{
    if (std::none_of(value.begin(), value.end(), [](QChar c) { return entityFor(c); }))
        return value;
    QString out;
    out.reserve(value.size() + value.size() / 4);
    for (QChar c : value) {
        if (const char* entity = entityFor(c))
            out += QLatin1String(entity);
        else
            out += c;
    }
    return out;
}

} // namespace zelm
