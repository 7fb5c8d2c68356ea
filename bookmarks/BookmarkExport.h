#pragma once

#include "pagegen/LinkPageBuilder.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QString>

namespace zelm {

/**
 * The favourites folder as a bookmark file every browser imports ("Netscape bookmark file",
 * UTF-8): each folder an <H3> with its <DL>, each shortcut with an address an <A HREF> with
 * ADD_DATE and LAST_MODIFIED from the file's time, every shortcut at every depth, in the
 * lister's order (a folder's own shortcuts before its subfolders). Titles and folder names are
 * the names as shown, the full-width forms of \ / : * ? " < > | turned back (TitleOfFileName);
 * addresses are read as the page reads them. leftOut hears of each shortcut without an address
 * (reason 0) or that cannot be read. Fails, with the folder at fault, when listing fails.
 */
Result<QByteArray> ExportFavourites(const QString& favouritesFolder, const EntryFailed& leftOut);

} // namespace zelm
