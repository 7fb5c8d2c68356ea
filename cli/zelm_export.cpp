// zelm-export: the favourites folder as a bookmark file that any browser imports.

#include "bookmarks/BookmarkExport.h"
#include "cli/Tool.h"
#include "cli/ToolOutput.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace zelm;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NameTool("zelm-export");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes every Internet shortcut (.url file) under FOLDER, at every depth, into one "
        "bookmark file\n(by default the Netscape format, UTF-8) that Firefox, Chromium and the "
        "other browsers import, its\nfolders as folders, each address as its shortcut holds it, "
        "whatever the scheme. Shortcuts without\nan address are left out and named on standard "
        "error."));
    AddOptions(parser,
               {
                   {"o,output", "OUT",
                    "Where to write the bookmark file; standard output when not given or -."},
                   {"q,quiet", nullptr, "Say nothing about shortcuts left out."},
                   {"format", "html|xbel|markdown",
                    "html (the browsers' bookmark file, the default), xbel (XBEL 1.0) or markdown.",
                    "html"},
               });
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The favourites folder to export."));
    ParseArguments(parser);
    const QString folder = FolderArgument(parser);
    const std::optional<ExportFormat> exportFormat =
        ExportFormatNamed(parser.value(QStringLiteral("format")));
    if (!exportFormat)
        ExitWith(QStringLiteral("unknown format \"%1\": use html, xbel or markdown")
                     .arg(parser.value(QStringLiteral("format"))));

    ToolOutput out(parser.value(QStringLiteral("output")));
    const ListingResult listing = ExportFavourites(
        folder, LeftOutWarning(parser.isSet(QStringLiteral("quiet"))),
        [&](QByteArrayView piece) { return out.write(piece); }, *exportFormat);
    return out.end(listing);
}
