#include "pagegen/PageStream.h"

#include "pagegen/ShortcutStream.h"
#include "platform/CodePage.h"

namespace zelm {
namespace {
constexpr qsizetype kFlushBytes = 1 << 18; // the page goes out in pieces of about this size
}

ListingResult StreamLinkPage(const PageRequest& request,
                             const std::function<bool(QByteArrayView)>& out,
                             const EntryFailed& entryFailed)
{
    const QString title = request.title ? *request.title : request.parts.title;
    const QString head = ReplaceColorTags(request.parts.body, request.colors);
    const EntryPattern pattern(ReplaceColorTags(request.parts.main, request.colors));
    EntryFilter picked;
    if (request.select)
        picked = [&](const QString& entryPath) { return IsSelectedBy(entryPath, *request.select); };

    // Both buffers keep their room from line to line (resize(0), not clear(), which frees it).
    QByteArray bytes = EncodeAnsi(PageHead(title, head));
    bytes.reserve(kFlushBytes + (1 << 12));
    QString line;
    FavouriteEntry entry;
    SiteIcons icons(request.iconFolder);
    bool writing = true;
    const ListingResult listing =
        StreamShortcuts(request.favouritesFolder, picked, [&](const StreamedShortcut& shortcut) {
            line.resize(0);
            if (!AppendShortcutLine(line, pattern, shortcut, entry, entryFailed, icons))
                return true;
            AppendAnsi(bytes, line);
            if (bytes.size() >= kFlushBytes) {
                writing = out(bytes);
                bytes.resize(0);
            }
            return writing;
        });
    if (writing && listing.ok()) {
        bytes += LinkPageBytes(kPageEnd);
        out(bytes);
    }
    return listing;
}

} // namespace zelm
