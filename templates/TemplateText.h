#pragma once

#include <QString>

#include <array>
#include <vector>

namespace zelm {

/** The three parts of a template the template page edits, and a page is built of. */
struct TemplateParts
{
    QString title; // txtTitle
    QString body;  // txtBody: the style element, the character-set line, the body tag
    QString main;  // txtMain: the entry pattern
};

/** The line every loaded head part carries, so the page declares its code page. */
inline constexpr char kCharsetLine[] =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">";

/** The same line for a UTF-8 page. */
inline constexpr char kUtf8CharsetLine[] =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">";

/** The five colour strings ("#RRGGBB", or empty until the user picks that colour). */
struct ColorSet
{
    QString ColorBack;
    QString ColorFont;
    QString ColorLink;
    QString ColorHover;
    QString ColorVisited;
};

/** One colour slot: its tag in the template text and where its value lives, by swatch index. */
struct ColorSlot
{
    const char* tag;
    QString ColorSet::*value;
};

/** The colour slots in swatch order, which is also the order the tags are replaced in. */
inline constexpr std::array<ColorSlot, 5> kColorSlots{{
    {"#BACK#", &ColorSet::ColorBack},
    {"#FONT#", &ColorSet::ColorFont},
    {"#LINK#", &ColorSet::ColorLink},
    {"#HOVER#", &ColorSet::ColorHover},
    {"#VISITED#", &ColorSet::ColorVisited},
}};

/**
 * The text between the first start marker and the next end marker found from the start
 * marker's first character on. Markers are matched against a lower-cased copy of the text, so
 * lower-case markers find their tags in any letter case; the result keeps the text's own case.
 * Empty when either marker is missing or the end marker begins inside the start marker.
 */
QString GetBetween(const QString& text, const QString& startMarker, const QString& endMarker);

/**
 * Replaces the tag by the value. After each replacement the search resumes one character after
 * the start of the inserted value, so an empty value leaves the second of two adjacent tags,
 * and a tag formed by the value's end and the text behind it is replaced too. A value that holds
 * the tag at its second character or later would make that rule endless; for such a value the
 * search resumes behind the inserted value instead.
 */
QString ReplaceAll(const QString& text, const QString& value, const QString& tag);

/** The tag of the site's icon, filled before the other entry tags. */
inline constexpr char kIconTag[] = "#ICON#";

/** "#ICON#" by the icon (a value without "#", such as a data: address), by ReplaceAll. */
QString ReplaceIconTag(const QString& text, const QString& icon);

/** "#URL#" by the url, then "#KIND#" by the kind, then "#TITLE#" by the title. */
QString ReplaceEntryTags(const QString& text, const QString& url, const QString& title,
                         const QString& kind);

/**
 * An entry pattern split once into its text and its entry tags, so that many entries are filled
 * without building the three passes' texts anew each time. The result is exactly that of
 * ReplaceEntryTags: where its rules could make a difference (a "#" outside the tags, two tags
 * side by side, a value holding "#"), the entry is filled by ReplaceEntryTags itself.
 */
class EntryPattern
{
public:
    EntryPattern() = default;
    explicit EntryPattern(const QString& pattern);

    const QString& text() const { return m_text; }
    /** True when the pattern holds "#ICON#", so that an icon is worth looking up. */
    bool hasIcon() const { return m_hasIcon; }
    /**
     * Appends the pattern with the tags filled in to out: "#ICON#" first (ReplaceIconTag), then
     * the three of ReplaceEntryTags. A pattern without "#ICON#" never looks at icon.
     */
    void appendFilled(QString& out, const QString& url, const QString& title, const QString& kind,
                      const QString& icon = {}) const;

private:
    enum class Part : unsigned char
    {
        Text,
        Url,
        Kind,
        Title,
        Icon,
    };
    struct Piece
    {
        Part part;
        qsizetype from = 0; // the text's place in m_text
        qsizetype size = 0;
    };

    QString m_text;
    std::vector<Piece> m_pieces;
    bool m_split = false; // false: every entry goes through ReplaceEntryTags
    bool m_hasIcon = false;
};

/** HTML entities for & < > " and ', so values read from shortcut files stay text on the page. */
QString EscapeHtml(const QString& value);

/** The five colour tags by the colour values, in slot order. */
QString ReplaceColorTags(const QString& text, const ColorSet& colors);

} // namespace zelm
