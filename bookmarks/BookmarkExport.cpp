#include "bookmarks/BookmarkExport.h"

#include "bookmarks/ShortcutWriter.h"
#include "listing/ShortcutStream.h"
#include "templates/TemplateText.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace zelm {
namespace {

qsizetype indented(qsizetype level)
{
    return std::min<qsizetype>(level, kIndentedLevels);
}

// The indent of a piece inside level folders, one step more than the level around it.
QByteArray blanks(qsizetype level)
{
    return QByteArray(4 * (indented(level) + 1), ' ');
}

// The character's UTF-8 bytes, each as %XX, as an address spells what it cannot hold.
QByteArray percentEncoded(char16_t c)
{
    QByteArray out;
    for (const char byte : QString(QChar(c)).toUtf8())
        out += '%' + QByteArray::number(uchar(byte), 16).rightJustified(2, '0').toUpper();
    return out;
}

// Text for the places of a bookmark file: each UTF-16 unit as it is, or for the special ones,
// which are all single units, as rule writes it. Most names need nothing, and are spared the
// copy.
template <typename Special, typename Rule>
QByteArray textBy(const QString& value, Special special, Rule rule)
{
    if (std::none_of(value.begin(), value.end(), [&](QChar c) { return special(c.unicode()); }))
        return value.toUtf8();
    QString out;
    out.reserve(value.size() + 16);
    for (const QChar c : value) {
        if (special(c.unicode()))
            rule(out, c.unicode());
        else
            out += c;
    }
    return out.toUtf8();
}

// HTML: the page's escaping.
QByteArray htmlText(const QString& value)
{
    return EscapeHtml(value).toUtf8();
}

// XML 1.0 allows no other control characters, not even as references: a title shows them as
// U+FFFD, an address keeps them percent-encoded. Tabs and line ends go as references, which
// parsers keep as they are.
bool xmlRefuses(char16_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
}

bool xmlSpecial(char16_t c)
{
    return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == 0xFFFE || c == 0xFFFF;
}

void appendXml(QString& out, char16_t c)
{
    switch (c) {
    case '&':
        out += QLatin1String("&amp;");
        break;
    case '<':
        out += QLatin1String("&lt;");
        break;
    case '>':
        out += QLatin1String("&gt;");
        break;
    case '"':
        out += QLatin1String("&quot;");
        break;
    case '\t':
    case '\n':
    case '\r':
        out += QStringLiteral("&#%1;").arg(uint(c));
        break;
    default:
        out += QChar(c);
    }
}

QByteArray xmlTitle(const QString& value)
{
    return textBy(value, xmlSpecial, [](QString& out, char16_t c) {
        appendXml(out, xmlRefuses(c) ? char16_t(0xFFFD) : c);
    });
}

QByteArray xmlAddress(const QString& value)
{
    return textBy(value, xmlSpecial, [](QString& out, char16_t c) {
        if (xmlRefuses(c))
            out += QLatin1String(percentEncoded(c));
        else
            appendXml(out, c);
    });
}

bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7F;
}

// By the character's value, not the C library's locale.
bool isAsciiPunctuation(char16_t c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

bool isAsciiAlnum(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Markdown's escapes, in the forms every reader undoes: a backslash before the characters
// CommonMark and Python-Markdown both take one for, a character reference for the rest.
void appendReference(QString& out, char16_t c)
{
    out += QStringLiteral("&#%1;").arg(uint(c));
}

// An "&" that would read as a character reference, as in "&amp;" or "&#9;".
bool startsAReference(QStringView text, qsizetype at)
{
    qsizetype i = at + 1;
    if (i < text.size() && text[i] == u'#')
        ++i;
    const qsizetype first = i;
    while (i < text.size() && isAsciiAlnum(text[i].unicode()))
        ++i;
    return i > first && i < text.size() && text[i] == u';';
}

// A backslash is an escape only before ASCII punctuation, and at the end it would escape what
// follows the text.
bool backslashNeedsItsOwn(QStringView text, qsizetype at)
{
    return at + 1 == text.size() || isAsciiPunctuation(text[at + 1].unicode());
}

// Where a title stands: in a link's brackets, as a heading, or at the start of a list item.
enum class MarkdownPlace
{
    Link,
    Heading,
    ListItem,
};

// The characters of a title a reader takes as markup wherever they stand: emphasis, code,
// brackets, HTML, references; and the pairs pandoc's Markdown reads as sub- and superscript
// and mathematics, where the title holds two.
bool markupInText(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    switch (c) {
    case '`':
    case '*':
    case '_':
    case '[':
    case ']':
    case '<':
        return true;
    case '\\': // before a letter too: pandoc's Markdown reads that as a TeX command
        return true;
    case '&':
        return startsAReference(text, at);
    case '~':
    case '^':
    case '$':
        return text.count(QChar(c)) >= 2;
    default:
        return false;
    }
}

// The end of a heading: "#" there closes it, "{…}" gives pandoc its attributes.
bool closesAHeading(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    if (c == '#') {
        qsizetype i = at;
        while (i < text.size() && text[i] == u'#')
            ++i;
        return i == text.size();
    }
    return c == '{' && text.endsWith(u'}');
}

// The start of a list item: a character that opens a block (a quote, a heading, another list,
// a definition), blanks that would make code, or the "." or ")" and blank after a number or
// letters that would make an ordered list.
bool opensABlock(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    qsizetype lead = 0;
    while (lead < text.size() && text[lead] == u' ')
        ++lead;
    if (at < lead)
        return true;
    if (at == lead)
        return isAsciiPunctuation(c);
    if ((c != '.' && c != ')') || (at + 1 < text.size() && text[at + 1] != u' '))
        return false;
    for (qsizetype i = lead; i < at; ++i) {
        if (!isAsciiAlnum(text[i].unicode()))
            return false;
    }
    return true;
}

void appendEscaped(QString& out, char16_t c)
{
    static const QLatin1String byBackslash("\\`*_[]{}()#+-.!>");
    if (c < 0x80 && byBackslash.contains(QLatin1Char(char(c)))) {
        out += u'\\';
        out += QChar(c);
    } else {
        appendReference(out, c);
    }
}

QByteArray markdownText(const QString& value, MarkdownPlace place)
{
    QString out;
    out.reserve(value.size() + 16);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (isControl(c))
            appendReference(out, c);
        else if (c == '<')
            out += QLatin1String("&lt;");
        else if (c == '&' && startsAReference(value, i))
            out += QLatin1String("&amp;");
        else if (markupInText(value, i) ||
                 (place == MarkdownPlace::Heading && closesAHeading(value, i)) ||
                 (place == MarkdownPlace::ListItem && opensABlock(value, i)))
            appendEscaped(out, c);
        else
            out += QChar(c);
    }
    return out.toUtf8();
}

// Parentheses a bare destination may hold: balanced, and nested no deeper than CommonMark
// follows them.
bool parenthesesBalance(QStringView address)
{
    int depth = 0;
    for (const QChar c : address) {
        if (c == u'(' && ++depth > 32)
            return false;
        if (c == u')' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// An address as a link's destination, its every byte read back: bare where it holds no blank,
// else in <>. Control characters cannot stand in either and are percent-encoded; what would be
// markup is escaped as in titles, parentheses too when a bare address does not balance them.
QByteArray markdownAddress(const QString& value)
{
    const bool angled = value.contains(u' ');
    const bool escapeParentheses = !angled && !parenthesesBalance(value);
    QString out;
    out.reserve(value.size() + 16);
    if (angled)
        out += u'<';
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (isControl(c))
            out += QLatin1String(percentEncoded(c));
        else if (c == '<')
            out += QLatin1String("&lt;");
        else if (c == '>')
            out += QLatin1String("&gt;");
        else if (c == '"')
            out += QLatin1String("&quot;");
        else if ((c == '&' && startsAReference(value, i)))
            out += QLatin1String("&amp;");
        else if (c == '`' || (c == '\\' && backslashNeedsItsOwn(value, i)) ||
                 (escapeParentheses && (c == '(' || c == ')')))
            appendEscaped(out, c);
        else
            out += QChar(c);
    }
    if (angled)
        out += u'>';
    return out.toUtf8();
}

// Files of one tree mostly share their times: the last one's text is kept.
QByteArray isoTime(qint64 when)
{
    thread_local qint64 lastWhen = -1;
    thread_local QByteArray lastText;
    if (when != lastWhen) {
        lastText = QDateTime::fromSecsSinceEpoch(when, QTimeZone::utc())
                       .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))
                       .toLatin1();
        lastWhen = when;
    }
    return lastText;
}

// The sixth heading level is the last; folders below it are items of nested lists.
constexpr qsizetype kHeadedFolders = 5;

// Four blanks a level, as every reader nests lists by.
QByteArray markdownListIndent(qsizetype folders)
{
    return QByteArray(4 * indented(std::max<qsizetype>(folders - kHeadedFolders, 0)), ' ');
}

// How one format writes each piece; level counts the folders around the piece.
struct BookmarkSyntax
{
    const char* head;
    const char* tail;
    QByteArray (*openFolder)(qsizetype level, const QString& name);
    QByteArray (*closeFolder)(qsizetype level);
    QByteArray (*bookmark)(qsizetype level, const QString& title, const QString& url, qint64 when);
};

const BookmarkSyntax kHtml = {
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<!-- This is an automatically generated file.\n"
    "     It will be read and overwritten.\n"
    "     DO NOT EDIT! -->\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks</H1>\n"
    "<DL><p>\n",
    "</DL><p>\n",
    [](qsizetype level, const QString& name) {
        return blanks(level) + "<DT><H3>" + htmlText(name) + "</H3>\n" + blanks(level) +
               "<DL><p>\n";
    },
    [](qsizetype level) { return blanks(level) + "</DL><p>\n"; },
    [](qsizetype level, const QString& title, const QString& url, qint64 when) {
        const QByteArray time = QByteArray::number(when);
        return blanks(level) + "<DT><A HREF=\"" + htmlText(url) + "\" ADD_DATE=\"" + time +
               "\" LAST_MODIFIED=\"" + time + "\">" + htmlText(title) + "</A>\n";
    },
};

const BookmarkSyntax kXbel = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\" "
    "\"http://pyxml.sourceforge.net/topics/dtds/xbel.dtd\">\n"
    "<xbel version=\"1.0\">\n",
    "</xbel>\n",
    [](qsizetype level, const QString& name) {
        return blanks(level) + "<folder>\n" + blanks(level + 1) + "<title>" + xmlTitle(name) +
               "</title>\n";
    },
    [](qsizetype level) { return blanks(level) + "</folder>\n"; },
    [](qsizetype level, const QString& title, const QString& url, qint64 when) {
        const QByteArray time = isoTime(when);
        return blanks(level) + "<bookmark href=\"" + xmlAddress(url) + "\" added=\"" + time +
               "\" modified=\"" + time + "\">\n" + blanks(level + 1) + "<title>" + xmlTitle(title) +
               "</title>\n" + blanks(level) + "</bookmark>\n";
    },
};

const BookmarkSyntax kMarkdown = {
    "# Bookmarks\n\n",
    "",
    [](qsizetype level, const QString& name) {
        if (level < kHeadedFolders)
            return "\n" + QByteArray(level + 2, '#') + ' ' +
                   markdownText(name, MarkdownPlace::Heading) + "\n\n";
        return markdownListIndent(level) + "- " + markdownText(name, MarkdownPlace::ListItem) +
               '\n';
    },
    [](qsizetype) { return QByteArray(); },
    [](qsizetype level, const QString& title, const QString& url, qint64) {
        return markdownListIndent(level) + "- [" + markdownText(title, MarkdownPlace::Link) + "](" +
               markdownAddress(url) + ")\n";
    },
};

// The formats, each once: its name on the command line, its words in --help (none: the name
// says it), and how it is written. The first is the default.
struct FormatRow
{
    const char* name;
    ExportFormat format;
    const char* words;
    const BookmarkSyntax* syntax;
};

const FormatRow kFormats[] = {
    {"html", ExportFormat::Html, "the browsers' bookmark file, the default", &kHtml},
    {"xbel", ExportFormat::Xbel, "XBEL 1.0", &kXbel},
    {"markdown", ExportFormat::Markdown, nullptr, &kMarkdown},
};

const BookmarkSyntax& syntaxOf(ExportFormat format)
{
    for (const FormatRow& row : kFormats) {
        if (row.format == format)
            return *row.syntax;
    }
    return kHtml;
}

QStringList formatNames()
{
    QStringList names;
    for (const FormatRow& row : kFormats)
        names << QLatin1String(row.name);
    return names;
}

// "a, b or c".
QString listed(const QStringList& items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           items.last();
}

// Writes the bookmark file as the entries come, opening and closing folders as the path of
// each entry leaves the last one's; the lister's order keeps each folder's entries together.
// The text goes to out a piece at a time.
class BookmarkWriter
{
public:
    BookmarkWriter(const ExportSink& out, const BookmarkSyntax& syntax)
        : m_sink(out), m_syntax(syntax), m_out(syntax.head)
    {}

    bool ok() const { return m_ok; }

    void add(const QStringList& folders, const QString& title, const QString& url, qint64 when)
    {
        qsizetype same = 0;
        while (same < m_open.size() && same < folders.size() && m_open[same] == folders[same])
            ++same;
        closeTo(same);
        for (qsizetype i = same; i < folders.size(); ++i) {
            m_out += m_syntax.openFolder(i, TitleOfFileName(folders[i]));
            m_open << folders[i];
        }
        m_out += m_syntax.bookmark(folders.size(), TitleOfFileName(title), url, when);
        if (m_out.size() >= kPiece)
            flush();
    }

    bool finish()
    {
        closeTo(0);
        m_out += m_syntax.tail;
        flush();
        return m_ok;
    }

private:
    void closeTo(qsizetype level)
    {
        while (m_open.size() > level) {
            m_open.removeLast();
            m_out += m_syntax.closeFolder(m_open.size());
        }
    }

    void flush()
    {
        if (m_ok && !m_out.isEmpty())
            m_ok = m_sink(m_out);
        m_out.resize(0); // keeps its room for the next piece
    }

    static constexpr qsizetype kPiece = 64 * 1024;
    const ExportSink& m_sink;
    const BookmarkSyntax& m_syntax;
    QStringList m_open;
    QByteArray m_out;
    bool m_ok = true;
};

} // namespace

std::optional<ExportFormat> ExportFormatNamed(const QString& name)
{
    if (name.compare(QLatin1String("md"), Qt::CaseInsensitive) == 0) // Markdown's file ending
        return ExportFormat::Markdown;
    for (const FormatRow& row : kFormats) {
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.format;
    }
    return std::nullopt;
}

QString ExportFormatChoices()
{
    return formatNames().join(u'|');
}

QString ExportFormatHelp()
{
    QStringList items;
    for (const FormatRow& row : kFormats) {
        items << (row.words ? QStringLiteral("%1 (%2)").arg(QLatin1String(row.name),
                                                            QLatin1String(row.words))
                            : QLatin1String(row.name));
    }
    return listed(items) + u'.';
}

QString UnknownExportFormat(const QString& name)
{
    return QStringLiteral("unknown format \"%1\": use %2").arg(name, listed(formatNames()));
}

QString DefaultExportFormat()
{
    return QLatin1String(kFormats[0].name);
}

ListingResult ExportFavourites(const QString& favouritesFolder, const EntryFailed& leftOut,
                               const ExportSink& out, ExportFormat format)
{
    BookmarkWriter writer(out, syntaxOf(format));
    StreamOptions options;
    options.everyFolder = true;
    options.modifiedTimes = true;
    options.anyScheme = true;
    const ListingResult listing = StreamShortcuts(
        favouritesFolder, {},
        [&](const StreamedShortcut& shortcut) {
            const QString* url = shortcut.url();
            if (!url) {
                if (leftOut)
                    leftOut(ReportedEntryPath(shortcut.entry),
                            shortcut.read ? Fail(0, QStringLiteral("it holds no web address"))
                                          : shortcut.read.failure());
                return true;
            }
            QStringList folders = EntryParts(shortcut.entry);
            const QString name = folders.takeLast();
            // The title is the file's name alone: a "\" in a Linux name is no folder here.
            writer.add(folders, EntryTitleOf(name), *url, shortcut.modified);
            return writer.ok();
        },
        options);
    if (listing && writer.ok())
        writer.finish();
    return listing;
}

Result<QByteArray> ExportFavourites(const QString& favouritesFolder, const EntryFailed& leftOut,
                                    ExportFormat format)
{
    QByteArray bookmarks;
    const ListingResult listing = ExportFavourites(
        favouritesFolder, leftOut,
        [&](QByteArrayView piece) {
            bookmarks += piece;
            return true;
        },
        format);
    if (!listing)
        return listing.failure();
    return bookmarks;
}

} // namespace zelm
