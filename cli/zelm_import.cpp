// zelm-import: turns a browser's bookmark export (a "Netscape bookmark file") into a folder
// tree of Internet shortcuts that the Zelm window and zelm-page read.

#include "cli/BookmarkFile.h"
#include "cli/ShortcutWriter.h"
#include "cli/Tool.h"
#include "platform/FileAccess.h"
#include "platform/SystemError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace zelm;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NameTool("zelm-import");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes one Internet shortcut (.url) per http and https bookmark of a browser's bookmark "
        "export\n(the HTML file that Chromium- and Firefox-family browsers export) under DIR, in "
        "the export's\nfolder tree, so that Zelm can make a link page of them."));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Replace shortcut files that exist already."));
    parser.addOption(force);
    parser.addPositionalArgument(QStringLiteral("BOOKMARKS.html"),
                                 QStringLiteral("The exported bookmarks."));
    parser.addPositionalArgument(QStringLiteral("DIR"),
                                 QStringLiteral("The folder to write the shortcuts into."));
    ParseArguments(parser);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2)
        Fail(QStringLiteral("expected BOOKMARKS.html and DIR, got %1 arguments")
                 .arg(arguments.size()));

    const ReadResult source = ReadRegularFile(QFile::encodeName(arguments[0]), kSourceReadLimit);
    if (source.error != 0)
        Fail(QStringLiteral("cannot read %1: %2").arg(arguments[0], ReasonText(source.error)));
    const QByteArray& bytes = source.bytes;
    if (!bytes.contains("<DL") && !bytes.contains("<dl"))
        Fail(QStringLiteral("%1 is not a bookmark export (no <DL> list in it)").arg(arguments[0]));
    const QString dir = arguments[1];
    if (!QFileInfo(dir).isDir())
        Fail(QStringLiteral("%1 is not a folder").arg(dir));

    const ImportReport report = WriteShortcuts(ParseBookmarkFile(bytes), dir, parser.isSet(force));
    std::printf("zelm-import: wrote %d shortcuts in %d folders under %s\n", report.written,
                report.folders, qPrintable(dir));
    const int skipped = report.notHttp + report.existing + report.failed;
    if (skipped > 0) {
        QStringList why;
        if (report.notHttp)
            why << QStringLiteral("%1 not http or https").arg(report.notHttp);
        if (report.existing)
            why << QStringLiteral("%1 already there (--force replaces them)").arg(report.existing);
        if (report.failed)
            why << QStringLiteral("%1 could not be written").arg(report.failed);
        std::printf("zelm-import: skipped %d bookmarks: %s\n", skipped,
                    qPrintable(why.join(QStringLiteral(", "))));
    }
    for (const QString& failure : report.failures)
        std::fprintf(stderr, "zelm-import: %s\n", qPrintable(failure));
    return report.failed > 0 ? 1 : 0;
}
