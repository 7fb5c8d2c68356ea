#pragma once

#include "listing/ShortcutStream.h"
#include "pagegen/FavouriteEntry.h"
#include "pagegen/SiteIcon.h"
#include "platform/TextFile.h"
#include "shortcut/Address.h"
#include "templates/TemplateText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace zelm {

/**
 * What the Create command reads. The window reads its controls at the moment each value is
 * asked for, so edits made while the command lets events run reach the entries after them.
 */
class LinkPageSource : public EntrySource
{
public:
    virtual QString title() const = 0;
    virtual QString headPart() const = 0;
    virtual void setHeadPart(const QString& text) = 0;
    virtual QString entryPattern() const = 0;
    virtual void setEntryPattern(const QString& text) = 0;
    /** True once the page is no longer wanted (the program is ending); asked after each pause. */
    virtual bool stopped() const { return false; }
    /** Where the sites' icons are kept, for #ICON#; empty: every site gets the neutral icon. */
    virtual QString iconFolder() const { return {}; }
};

/** The character set a page is written in: the window's code page, or UTF-8 on request. */
enum class PageEncoding
{
    CodePage932,
    Utf8,
};

/** The encoding a name on the command line asks for ("cp932", "shift_jis", "utf-8"), any case. */
std::optional<PageEncoding> PageEncodingNamed(const QString& name);

/**
 * The head part declaring the encoding: for UTF-8, the code page's character-set line becomes
 * UTF-8's, or UTF-8's is put first where the part has none. The code page's head stays as it is.
 */
QString HeadPartIn(const QString& headPart, PageEncoding encoding);

/** The page's first pieces: "<Html>", the title element and the head part, each with CR LF. */
QString PageHead(const QString& title, const QString& headPart);

/** The page's last piece. */
extern const QString kPageEnd;

/**
 * Appends one entry's line to the page: the pattern with the entry's URL (address, its EntryUrl
 * parsed), title and kind (made safe for HTML) and its site's icon in place of its tags, then
 * "<BR>" and CR LF. The URL is the address's page form in the code page; a UTF-8 page holds it
 * as the shortcut does.
 */
void AppendEntryLine(QString& page, const EntryPattern& pattern, const FavouriteEntry& entry,
                     const Address& address, const QString& icon = {},
                     PageEncoding encoding = PageEncoding::CodePage932);

/**
 * The page's line for a streamed shortcut, appended when it has an address: entry takes its
 * title, kind and address (an entry without an address changes only title and kind), and
 * entryFailed hears of one whose file could not be read. True when a line was appended.
 */
bool AppendShortcutLine(QString& page, const EntryPattern& pattern,
                        const StreamedShortcut& shortcut, FavouriteEntry& entry,
                        const EntryFailed& entryFailed, SiteIcons& icons,
                        PageEncoding encoding = PageEncoding::CodePage932);

/**
 * Builds the link page: fills the colour tags of the head part and the entry pattern (and
 * stores them back into the source), then writes the head, one line per entry that has a URL,
 * and the end. handlePendingEvents runs after each appended line; once the source says it is
 * stopped after such a pause, the rest is not built and the text so far is returned. entryFailed
 * hears of each entry left out because its file could not be read. entry keeps the values of
 * the last entry processed. Returns the page text.
 */
QString BuildLinkPage(LinkPageSource& source, const ColorSet& colors, FavouriteEntry& entry,
                      const std::function<void()>& handlePendingEvents = {},
                      const EntryFailed& entryFailed = {});

/** Saves the page safely: the old file stays until the new one is complete. */
Result<> SaveLinkPage(const QString& path, const QString& page);

} // namespace zelm
