#pragma once

#include "pagegen/LinkPageBuilder.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace zelm {

/** Takes the next piece of a bookmark file; false to stop. */
using ExportSink = std::function<bool(QByteArrayView)>;

/** How many folder levels are indented; deeper ones keep the last indent. */
inline constexpr int kIndentedLevels = 32;

/**
 * The favourites folder as a bookmark file every browser imports ("Netscape bookmark file",
 * UTF-8): each folder an <H3> with its <DL>, each shortcut with an address an <A HREF> with
 * ADD_DATE and LAST_MODIFIED from the file's time, every shortcut at every depth, in the
 * lister's order (a folder's own shortcuts before its subfolders). Titles and folder names are
 * the names as shown, the full-width forms of \ / : * ? " < > | turned back (TitleOfFileName);
 * addresses are read as the page reads them. Each level is indented by four blanks, down to
 * kIndentedLevels; deeper ones stay at that indent. leftOut hears of each shortcut without an
 * address (reason 0) or that cannot be read. The file goes to out a piece at a time, so that
 * memory does not grow with the tree; out answers false to stop. Fails, with the folder at
 * fault, when listing fails; what out was handed by then is no bookmark file.
 */
ListingResult ExportFavourites(const QString& favouritesFolder, const EntryFailed& leftOut,
                               const ExportSink& out);

/** The same, the whole file at once. */
Result<QByteArray> ExportFavourites(const QString& favouritesFolder, const EntryFailed& leftOut);

} // namespace zelm
