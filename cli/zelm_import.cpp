// zelm-import: turns a browser's bookmarks (an export, a Chromium or Firefox profile's store, a
// Firefox backup) into a folder tree of Internet shortcuts that the window and the tools read.

#include "bookmarks/BrowserStores.h"
#include "bookmarks/ShortcutWriter.h"
#include "cli/Tool.h"
#include "platform/FileAccess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace zelm;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NameTool("zelm-import");

    QCommandLineParser parser;
    // The names in the help come from KnownBrowsers(), the same list that --browsers prints, so a
    // browser added there appears in both.
    parser.setApplicationDescription(
        QStringLiteral(
            "Writes one Internet shortcut (.url) per http and https bookmark under DIR, in the\n"
            "bookmarks' folder tree, so that Zelm can make a link page of them. SOURCE is told by\n"
            "its content: a browser's bookmark export (HTML), a Chromium-family profile's\n"
            "\"Bookmarks\" file, a Firefox-family profile's \"places.sqlite\" (read from a\n"
            "private copy, so the browser may be running), or a Firefox bookmark backup (.json,\n"
            ".jsonlz4). Instead of SOURCE, a browser's name takes the bookmarks of its default\n"
            "profile (NAME-backup its newest backup): %1.\n"
            "Firefox-family folders are \"Bookmarks Menu\", \"Bookmarks Toolbar\", \"Other "
            "Bookmarks\" and\n\"Mobile Bookmarks\" (tags are left out); Chromium-family ones "
            "\"Bookmarks bar\", \"Other bookmarks\"\nand \"Mobile bookmarks\". The default "
            "profile is, for Firefox-family browsers, the [Install...]\nsection's Default= of "
            "profiles.ini, else the profile with Default=1; for Chromium-family\nbrowsers the "
            "last used profile of \"Local State\", else \"Default\".")
            .arg(KnownBrowsers().join(QStringLiteral(", "))));
    AddOptions(parser,
               {
                   {"force", nullptr, "Replace shortcut files that exist already."},
                   {"list", nullptr,
                    "List the bookmark stores of this user's browsers, the default ones marked *."},
                   {"browsers", nullptr, "Print the browser names SOURCE may be, one a line."},
               });
    parser.addPositionalArgument(
        QStringLiteral("SOURCE"),
        QStringLiteral("The bookmarks: a file, a browser's name, or - for standard input."));
    parser.addPositionalArgument(QStringLiteral("DIR"),
                                 QStringLiteral("The folder to write the shortcuts into."));
    ParseArguments(parser);
    const QStringList arguments = parser.positionalArguments();
    // Answered before the positional arguments are counted, so --browsers and --list work without
    // SOURCE and DIR. With both options given, --browsers wins.
    if (parser.isSet(QStringLiteral("browsers"))) {
        for (const QString& name : KnownBrowsers())
            std::printf("%s\n", qPrintable(name));
        return 0;
    }
    // The browsers' folders are looked into only when asked for.
    if (parser.isSet(QStringLiteral("list"))) {
        // The mark is one character straight before the browser's name, and tabs part name,
        // profile and path. A script that splits at tabs must still drop the first character of
        // the first field.
        for (const BrowserStore& store : FindBrowserStores(QDir::homePath()))
            std::printf("%s%s\t%s\t%s\n", store.isDefault ? "*" : " ", qPrintable(store.browser),
                        qPrintable(store.profile), qPrintable(store.path));
        return 0;
    }
    // Exactly two are needed because arguments[0] and arguments[1] are read below without another
    // check. A lone "-" for standard input counts as SOURCE.
    if (arguments.size() != 2)
        ExitWith(QStringLiteral("expected SOURCE and DIR, got %1 arguments").arg(arguments.size()));

    // A browser's name becomes a file path here. The result may be dereferenced only after the
    // check that follows, which ends the tool on failure.
    const Result<QString> sourcePath = SourceFileOf(arguments[0], QDir::homePath());
    if (!sourcePath)
        ExitWith(sourcePath.reason());
    const QString dir = arguments[1];
    // A missing folder is made, with its parents; a file in its place is an error.
    const EntryType dirType = TypeOfEntry(QFile::encodeName(dir));
    // QFileInfo::isDir follows symbolic links, so a link to a folder is accepted as DIR.
    if (dirType != EntryType::Missing && !QFileInfo(dir).isDir())
        ExitWith(QStringLiteral("%1 is not a folder").arg(dir));
    // The whole source is read before the first shortcut is written, so a source that cannot be
    // read ends the tool before WriteShortcuts touches DIR.
    const Result<BookmarkTree> tree = ReadBookmarksOf(*sourcePath);
    if (!tree)
        ExitWith(tree.reason());
    const ImportReport report = WriteShortcuts(*tree, dir, parser.isSet(QStringLiteral("force")));
    // The summary goes to standard output and the failures to standard error, so that redirecting
    // one keeps the other visible.
    for (const QString& line : report.summary(dir))
        std::printf("zelm-import: %s\n", qPrintable(line));
    for (const QString& failure : report.failures)
        std::fprintf(stderr, "zelm-import: %s\n", qPrintable(failure));
    // Bookmarks the reader refused are not in the tree but still count. With 10 in the tree and 2
    // refused the total is 12, and a report that accounts for 11 prints "11 of 12". This is only a
    // message: the exit status comes from the report alone.
    const qsizetype total = tree->bookmarkCount() + tree->refused;
    if (report.accounted() != total)
        std::fprintf(stderr, "zelm-import: %d of %lld bookmarks accounted for\n",
                     report.accounted(), static_cast<long long>(total));
    return report.exitStatus();
}
