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
    // A missing folder is made, with its parents; a file in its place is an error.
    const EntryType dirType = TypeOfEntry(QFile::encodeName(dir));
    if (dirType != EntryType::Missing && !QFileInfo(dir).isDir())
        Fail(QStringLiteral("%1 is not a folder").arg(dir));

    const BookmarkTree tree = ParseBookmarkFile(bytes);
    const ImportReport report = WriteShortcuts(tree, dir, parser.isSet(force));
    std::printf("zelm-import: wrote %d shortcuts in %d folders under %s\n", report.written,
                report.folders, qPrintable(dir));
    QStringList why;
    if (report.existing)
        why << QStringLiteral("%1 already there").arg(report.existing);
    for (auto it = report.skipped.constBegin(); it != report.skipped.constEnd(); ++it)
        why << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    if (report.refused)
        why << QStringLiteral("%1 refused").arg(report.refused);
    if (report.failed)
        why << QStringLiteral("%1 could not be written").arg(report.failed);
    const int skipped = report.accounted() - report.written;
    if (skipped > 0)
        std::printf("zelm-import: skipped %d bookmarks: %s\n", skipped,
                    qPrintable(why.join(QStringLiteral(", "))));
    for (const QString& failure : report.failures)
        std::fprintf(stderr, "zelm-import: %s\n", qPrintable(failure));
    if (report.accounted() != tree.bookmarkCount())
        std::fprintf(stderr, "zelm-import: %d of %lld bookmarks accounted for\n",
                     report.accounted(), static_cast<long long>(tree.bookmarkCount()));
    return report.failed > 0 || report.refused > 0 ? 1 : 0;
}
