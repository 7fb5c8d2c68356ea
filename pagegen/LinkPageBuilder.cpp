#include "pagegen/LinkPageBuilder.h"

#include "platform/CodePage.h"
#include "platform/NamedChoice.h"
#include "shortcut/Address.h"

#include <QUrl>

#include <algorithm>

namespace zelm {
namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString PageHead(const QString& title, const QString& headPart)
{
    return QStringLiteral("<Html>") + kCrLf + QStringLiteral("<Title>") + title +
           QStringLiteral("</Title>") + kCrLf + headPart + kCrLf;
}

const QString kPageEnd = QStringLiteral("</Body></Html>");

std::optional<PageEncoding> PageEncodingNamed(const QString& name)
{
    static const ChoiceName<PageEncoding> names[] = {
        {"cp932", PageEncoding::CodePage932},
        {"shift_jis", PageEncoding::CodePage932},
        {"utf-8", PageEncoding::Utf8},
        {"utf8", PageEncoding::Utf8},
    };
    return ChoiceNamed(names, name);
}

QString HeadPartIn(const QString& headPart, PageEncoding encoding)
{
    if (encoding == PageEncoding::CodePage932)
        return headPart;
    const QLatin1String codePageLine(kCharsetLine);
    // The search is exact, letter case included: a head that spells its character set another way
    // keeps that text and gets the UTF-8 line in front.
    const qsizetype at = headPart.indexOf(codePageLine);
    if (at < 0)
        return QLatin1String(kUtf8CharsetLine) + kCrLf + headPart;
    QString head = headPart;
    return head.replace(at, codePageLine.size(), QLatin1String(kUtf8CharsetLine));
}

void AppendEntryLine(QString& page, const EntryPattern& pattern, const FavouriteEntry& entry,
                     const Address& address, const QString& icon, PageEncoding encoding)
{
    pattern.appendFilled(
        page, EscapeHtml(encoding == PageEncoding::Utf8 ? address.text() : address.forPage()),
        EscapeHtml(entry.EntryTitle), EscapeHtml(entry.EntryKind), icon);
    page += QLatin1String("<BR>");
    page += kCrLf;
}

bool AppendShortcutLine(QString& page, const EntryPattern& pattern,
                        const StreamedShortcut& shortcut, FavouriteEntry& entry,
                        const EntryFailed& entryFailed, SiteIcons& icons, PageEncoding encoding)
{
    SplitEntryPath(shortcut.entry.path, entry);
    if (!shortcut.read && entryFailed)
        entryFailed(ReportedEntryPath(shortcut.entry), shortcut.read.failure());
    const QString* url = shortcut.url();
    if (!url)
        return false;
    entry.EntryUrl = *url;
    const Address address(*url);
    AppendEntryLine(page, pattern, entry, address,
                    pattern.hasIcon() ? icons.dataAddressFor(address) : QString(), encoding);
    return true;
}

QString BuildLinkPage(LinkPageSource& source, const ColorSet& colors, FavouriteEntry& entry,
                      const std::function<void()>& handlePendingEvents,
                      const EntryFailed& entryFailed)
{
    // The loop below takes the pattern from the source, so the colours must be filled in there
    // first.
    source.setHeadPart(ReplaceColorTags(source.headPart(), colors));
    source.setEntryPattern(ReplaceColorTags(source.entryPattern(), colors));

    // Title and head are read once, so edits made during a pause no longer reach them.
    QString page = PageHead(source.title(), source.headPart());
    // The pattern and the folder are read anew for each entry, as edits made during a pause
    // count for the entries after it; the pattern is prepared again only when it changed.
    EntryPattern pattern;
    SiteIcons icons(source.iconFolder());
    bool stopped = false;
    StreamListedShortcuts(source, [&](const StreamedShortcut& shortcut) {
        const QString text = source.entryPattern();
        if (text != pattern.text())
            pattern = EntryPattern(text);
        // An entry without a line moves straight on to the next, with no pause and no question
        // whether to stop.
        if (!AppendShortcutLine(page, pattern, shortcut, entry, entryFailed, icons))
            return true;
        if (handlePendingEvents)
            handlePendingEvents();
        stopped = source.stopped();
        return !stopped;
    });
    if (!stopped)
        page += kPageEnd;
    return page;
}

Result<> SaveLinkPage(const QString& path, const QString& page)
{
    return WriteTextFile(path, page);
}

} // namespace zelm
