#pragma once

#include "listing/FileLister.h"
#include "listing/ShortcutStream.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace zelm {

/** Takes the next piece of a bookmark file; false to stop. */
using ExportSink = std::function<bool(QByteArrayView)>;

/** How many folder levels are indented; deeper ones keep the last indent. */
inline constexpr int kIndentedLevels = 32;

/** The kinds of bookmark file an export writes, all in UTF-8. */
enum class ExportFormat
{
    Html,     // "Netscape bookmark file", which every browser imports
    Xbel,     // XBEL 1.0, the XML bookmark exchange format
    Markdown, // headings for folders, a list of links under each
};

/** The format a name on the command line asks for ("html", "xbel", "markdown", "md"), any case. */
std::optional<ExportFormat> ExportFormatNamed(const QString& name);
/** The formats' names as --format's value: "html|xbel|markdown". */
QString ExportFormatChoices();
/** --format's help: each name with its words where it has them. */
QString ExportFormatHelp();
/** The error for a name that is none of them, naming those that are. */
QString UnknownExportFormat(const QString& name);
/** The format's name when none is asked for. */
QString DefaultExportFormat();

/**
 * The favourites folder as one bookmark file: every shortcut with an address, at every depth, in
 * the lister's order (a folder's own shortcuts before its subfolders), each folder with its
 * name. In HTML a folder is an <H3> with its <DL> and a shortcut an <A HREF> with ADD_DATE and
 * LAST_MODIFIED from the file's time; in XBEL a <folder> with its <title> and a <bookmark href>
 * with its <title> and the same time; in Markdown a heading per folder (a nested list below the
 * sixth level, nested by four blanks) and a list item [title](address) per shortcut, the
 * address in <> where it holds a blank. Titles are the file names as
 * shown, the full-width forms of \ / : * ? " < > | turned back (TitleOfFileName); addresses are
 * what the shortcut holds, whatever the scheme (AddressOfShortcut). Folders are indented down to
 * kIndentedLevels; deeper ones stay at that indent. leftOut hears of each shortcut without an
 * address ("it holds no web address") or that cannot be read. The file goes to out a piece at a
 * time, so that memory does not grow with the tree; out answers false to stop. Fails, with the
 * folder at fault, when listing fails; what out was handed by then is no bookmark file.
 */
ListingResult ExportFavourites(const QString& favouritesFolder, const EntryFailed& leftOut,
                               const ExportSink& out, ExportFormat format = ExportFormat::Html);

/** The same, the whole file at once. */
Result<QByteArray> ExportFavourites(const QString& favouritesFolder, const EntryFailed& leftOut,
                                    ExportFormat format = ExportFormat::Html);

} // namespace zelm
