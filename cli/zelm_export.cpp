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
    // --format's value, help and default, from the one table of formats.
    const QByteArray choices = ExportFormatChoices().toUtf8();
    const QByteArray help = ExportFormatHelp().toUtf8();
    const QByteArray fallback = DefaultExportFormat().toUtf8();
    // ToolOption holds bare pointers, so the byte arrays above must be alive while AddOptions()
    // reads the table.
    AddOptions(parser,
               {
                   {"o,output", "OUT",
                    "Where to write the bookmark file; standard output when not given or -."},
                   {"q,quiet", nullptr, "Say nothing about shortcuts left out."},
                   {"format", choices.constData(), help.constData(), fallback.constData()},
               });
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The favourites folder to export."));
    // The help is printed from in here, so every option and argument must be added before this
    // call.
    ParseArguments(parser);
    const QString folder = FolderArgument(parser);
    const std::optional<ExportFormat> exportFormat =
        ExportFormatNamed(parser.value(QStringLiteral("format")));
    // An unknown format ends the tool before the output is opened, so a mistyped one leaves an
    // existing file untouched.
    if (!exportFormat)
        ExitWith(UnknownExportFormat(parser.value(QStringLiteral("format"))));

    ToolOutput out(parser.value(QStringLiteral("output")));
    // Each piece goes to out as it is made, so the whole export need not sit in memory. write()
    // returns false after a failure; the reason stays in out, and end() tells it unless the
    // listing itself failed.
    const ListingResult listing = ExportFavourites(
        folder, LeftOutWarning(parser.isSet(QStringLiteral("quiet"))),
        [&](QByteArrayView piece) { return out.write(piece); }, *exportFormat);
    // A failed listing ends with 2 before the output is committed, so an existing OUT keeps its
    // old content; a failed write ends with 1.
    return out.end(listing);
}
