/*
 * Carries a page request from template text to encoded bytes. Colours, head and pattern are
 * settled once, then each shortcut from the listing becomes a line, is encoded into one buffer and
 * leaves through out when that buffer is full. A flag shared with the listing callback decides
 * whether the page gets its end.
 */
#include "pagegen/PageStream.h"

#include "listing/ShortcutStream.h"
#include "platform/CodePage.h"

namespace zelm {
namespace {
constexpr qsizetype kFlushBytes = 1 << 18; // the page goes out in pieces of about this size

void appendIn(QByteArray& bytes, QStringView text, PageEncoding encoding)
{
    if (encoding == PageEncoding::Utf8)
        bytes += text.toUtf8();
    else
        AppendAnsi(bytes, text);
}
} // namespace

ListingResult StreamLinkPage(const PageRequest& request,
                             const std::function<bool(QByteArrayView)>& out,
                             const EntryFailed& entryFailed)
{
    const QString title = request.title ? *request.title : request.parts.title;
    const QString head =
        HeadPartIn(ReplaceColorTags(request.parts.body, request.colors), request.encoding);
    const EntryPattern pattern(ReplaceColorTags(request.parts.main, request.colors));
    EntryFilter picked;
    if (request.select)
        picked = [&](const QString& entryPath) { return IsSelectedBy(entryPath, *request.select); };

    // Both buffers keep their room from line to line (resize(0), not clear(), which frees it).
    QByteArray bytes;
    // The size is tested only after a whole line is added, so the extra 4 KiB lets a line pass the
    // 256 KiB mark without a new allocation.
    bytes.reserve(kFlushBytes + (1 << 12));
    appendIn(bytes, PageHead(title, head), request.encoding);
    QString line;
    FavouriteEntry entry;
    SiteIcons icons(request.iconFolder);
    bool writing = true;
    const ListingResult listing =
        StreamShortcuts(request.favouritesFolder, picked, [&](const StreamedShortcut& shortcut) {
            line.resize(0);
            if (!AppendShortcutLine(line, pattern, shortcut, entry, entryFailed, icons,
                                    request.encoding))
                return true;
            appendIn(bytes, line, request.encoding);
            if (bytes.size() >= kFlushBytes) {
                // The buffer is emptied and reused once out returns, so out must have written or
                // copied the bytes by then.
                writing = out(bytes);
                bytes.resize(0);
            }
            return writing;
        });
    // Closing tags after a refusal or a failed listing would make a partial page look complete. A
    // page below the flush size goes out whole in this one call.
    if (writing && listing.ok()) {
        appendIn(bytes, kPageEnd, request.encoding);
        bytes += "\r\n";
        out(bytes);
    }
    return listing;
}

} // namespace zelm
