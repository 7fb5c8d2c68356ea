/*
 * Runs the command-line tools as child processes and checks their exit status, both output streams
 * and the files they leave behind. Page tests build a folder of shortcuts and a template in a
 * temporary place, run the tool, and compare its bytes with a literal, with the window's saved
 * page or with a second run. Import tests feed a bookmark export, or a tree built in memory, to
 * the writer and compare the resulting file list. A few table-driven tests call the naming and
 * entity functions directly. Each test makes its own temporary folder or fixture, so no test
 * depends on what another one left.
 */
#include "Sources.h"
#include "WindowFixture.h"
#include "bookmarks/BookmarkFile.h"
#include "bookmarks/ShortcutWriter.h"
#include "listing/FileLister.h"
#include "pagegen/LinkPageBuilder.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace zelm;
using test::FixedPageSource;
using test::WindowFixture;

namespace {

using Run = test::ToolRun;

// The executable's path is a string macro set by the build, so QStringLiteral can take it at
// compile time. The result carries status, out and err, which the tests check separately.
Run page(const QStringList& arguments)
{
    return test::runTool(QStringLiteral(ZELM_PAGE_EXE), arguments);
}

Run import(const QStringList& arguments)
{
    return test::runTool(QStringLiteral(ZELM_IMPORT_EXE), arguments);
}

// The favourites and template both the window and zelm-page are given.
[[nodiscard]] bool writeFixture(const WindowFixture& f)
{
    // The && chain stops at the first failure, so one false result covers the whole fixture. "No
    // link.url" has no URL line and must therefore be absent from any page. QFile::copy makes no
    // folder, hence the mkpath before it, and it refuses a target that exists, so a second call on
    // the same fixture returns false.
    return test::writeBytes(f.favourites(), "Top.url", test::shortcut("http://top/")) &&
           test::writeBytes(f.favourites(), "ニュース/国内/天気.url",
                            test::shortcut("https://w/")) &&
           test::writeBytes(f.favourites(), "ニュース/海外/World & more.url",
                            test::shortcut("http://x/?a=1&b=2")) &&
           test::writeBytes(f.favourites(), "ニュース/海外/No link.url", "x\r\nnone\r\n") &&
           test::writeBytes(f.favourites(), "趣味/Camera.url", test::shortcut("http://cam/")) &&
           // Two sites with icons of their own; the others get the neutral one.
           test::writeBytes(f.iconFolder(), "w-16.png", "\x89PNG\r\n\x1a\n the icon of w") &&
           test::writeBytes(f.iconFolder(), "x-16.png", "\x89PNG\r\n\x1a\n the icon of x") &&
           // A template of every tag, in code page 932: テンプレート.
           test::writeBytes(
               f.sampleFolder(), "Mine.html",
               "<html><head><title>\x83\x65\x83\x93\x83\x76\x83\x8c\x81\x5b\x83\x67</title>\r\n"
               "<style type=\"text/css\">body { background: #BACK#; color: #FONT#; }\r\n"
               "a:link { color: #LINK#; } a:hover { color: #HOVER#; } a:visited { color: "
               "#VISITED#; }</style>\r\n"
               "</head><body bgcolor=\"#BACK#\">\r\n"
               "<!--start--><img src=\"#ICON#\"> <a href=\"#URL#\">#TITLE#</a> "
               "(#KIND#)<!--end-->\r\n"
               "</body></html>\r\n") &&
           QDir().mkpath(f.sampleFolder()) &&
           QFile::copy(QStringLiteral(ZELM_SAMPLE_DIR "/Cards.html"),
                       f.sampleFolder() + "/Cards.html");
}

// The name is appended as Latin-1, so it has to stay plain ASCII like the two export names used
// below.
QByteArray exportFile(const char* name)
{
    return test::readBytes(QStringLiteral(ZELM_TEST_DATA "/") + QLatin1String(name));
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot named X_data only fills a table,
// after which X runs once for each row. A failing QVERIFY or QCOMPARE returns from the function it
// stands in, so the rest of that row is skipped.
class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Adding a test takes both a slot here and a definition below; Qt Test finds it through the
    // slot list, and no other registration exists.
    void pageIsTheWindowsSavedPage();
    void pageToStandardOutput();
    void aDashIsStandardInputOrOutput_data();
    void aDashIsStandardInputOrOutput();
    void toolsWithinFewOpenFiles_data();
    void toolsWithinFewOpenFiles();
    void standardOutputWithoutATemporaryFolder_data();
    void standardOutputWithoutATemporaryFolder();
    void largePagesAreTheSameEveryWay();
    void pageSelectsByCase();
    void pageKeepsListOrderPastEveryBatch();
    void pageInUtf8KeepsEveryCharacter();
    void pageErrors_data();
    void pageErrors();
    void helpAndVersion();
    void safeFileNames_data();
    void safeFileNames();
    void shortcutFileNames_data();
    void shortcutFileNames();
    void entities_data();
    void entities();
    void importsAChromiumExport();
    void importsAFirefoxExport();
    void importKeepsEveryLinkListable();
    void importReplacesOnlyWithForce();
    void importWritesNothingThroughALink();
    void importErrors_data();
    void importErrors();
};

// Builds the same page twice, once by clicking through the window and once by options of the tool,
// and holds both to one literal in code page 932. Comparing each with the literal, and not just
// with the other, also catches a mistake that both share.
void TestCli::pageIsTheWindowsSavedPage()
{
    WindowFixture f;
    QVERIFY(writeFixture(f));
    // The order is that of the tags: #BACK#, #FONT#, #LINK#, #HOVER#, #VISITED#. All five differ,
    // so a swapped pair shows up in the expected style block.
    const QStringList picks{"#102030", "#405060", "#708090", "#A0B0C0", "#D0E0F0"};
    for (const QString& pick : picks)
        f.desktop.colorAnswers << QColor(pick);
    // The colour answers are queued before the window opens, since the clicks further down use
    // them up without a person to ask.
    QVERIFY(f.open());
    f.txtFolder()->setText(f.favourites());
    f.click("cmdSearch");
    f.get<QLineEdit>("txtSearch")->setText(QStringLiteral("ニュース"));
    f.click("cmdSelect");
    f.click("cmdAdd");
    f.click("cmdNext");
    QVERIFY(f.chooseTemplate("Mine.html"));
    // Label i must receive pick i: label 0 gives the background #102030 and label 4 the visited
    // colour #D0E0F0.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(f.get("lblColor", i), Qt::LeftButton);
    f.get<QLineEdit>("txtTitle")->setText(QStringLiteral("私のページ"));
    f.click("cmdExe");
    // The save path has to be queued before cmdSaveFile is clicked, because the click asks for it
    // at once.
    const QString fromWindow = f.dir.path() + "/window.html";
    f.desktop.saveAnswers << fromWindow;
    f.click("cmdSaveFile");

    const QString fromTool = f.dir.path() + "/tool.html";
    // The colours go in as small letters, "#a0b0c0", while the expected page has "#A0B0C0", so the
    // tool has to bring them to the same form as the window.
    const Run r = page({"--folder", f.favourites(), "--template", f.sampleFolder() + "/Mine.html",
                        "--colors", picks.join(u',').toLower(), "--title", "私のページ", "--select",
                        "ニュース", "--icons", f.iconFolder(), "-o", fromTool});
    QCOMPARE(r.status, 0);
    QVERIFY(r.err.isEmpty());
    // Rebuilds the data address from the same bytes writeFixture stored: w-16.png belongs to the
    // host w and x-16.png to the host x.
    const auto icon = [](const QByteArray& png) {
        return "data:image/png;base64," + png.toBase64();
    };
    // 私のページ, ニュース\国内\天気, ニュース\海外\World & more; No link has no address.
    const QByteArray expected =
        "<Html>\r\n<Title>\x8e\x84\x82\xcc\x83\x79\x81\x5b\x83\x57</Title>\r\n"
        "<STYLE type=\"text/css\">body { background: #102030; color: #405060; }\r\n"
        "a:link { color: #708090; } a:hover { color: #A0B0C0; } a:visited { color: #D0E0F0; "
        "}</STYLE>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
        "<body bgcolor=\"#102030\">\r\n\r\n"
        "<img src=\"" +
        icon("\x89PNG\r\n\x1a\n the icon of w") +
        "\"> <a href=\"https://w/\">\x93\x56\x8b\x43</a> "
        "(\x83\x6a\x83\x85\x81\x5b\x83\x58\\\x8d\x91\x93\xe0)\r\n<BR>\r\n"
        "<img src=\"" +
        icon("\x89PNG\r\n\x1a\n the icon of x") +
        "\"> <a href=\"http://x/?a=1&amp;b=2\">World &amp; more</a> "
        "(\x83\x6a\x83\x85\x81\x5b\x83\x58\\\x8a\x43\x8a\x4f)\r\n<BR>\r\n"
        "</Body></Html>\r\n";
    // The window's page comes first: if it fails, the fault is not in the tool alone.
    QCOMPARE(test::readBytes(fromWindow), expected);
    QCOMPARE(test::readBytes(fromTool), expected);
}

// A page sent to standard output has to be byte for byte the page written with -o. The links are
// then read out of it to show that the selection and order are right too.
void TestCli::pageToStandardOutput()
{
    WindowFixture f;
    QVERIFY(writeFixture(f));
    // The second colour is left empty between two commas. That is accepted, unlike a malformed
    // one, and the third value keeps its place as the link colour.
    const QStringList common{"--folder",   f.favourites(),
                             "--template", f.sampleFolder() + "/Cards.html",
                             "--colors",   "#FFFFFF,,#0000FF"};
    const Run toFile = page(common + QStringList{"-o", f.dir.path() + "/out.html"});
    const Run toStdout = page(common);
    QCOMPARE(toFile.status, 0);
    QCOMPARE(toStdout.status, 0);
    QCOMPARE(toStdout.out, test::readBytes(f.dir.path() + "/out.html"));
    QVERIFY(toStdout.out.endsWith("</Body></Html>\r\n"));
    // Every shortcut with a URL, once, in list order.
    QStringList links;
    // Captures up to the next double quote, so it relies on the page escaping quotes inside
    // addresses.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    // The page is in code page 932, but Latin-1 maps each byte to one character without loss, and
    // the addresses here are ASCII, so they come out intact.
    for (auto it = href.globalMatch(QString::fromLatin1(toStdout.out)); it.hasNext();)
        links << it.next().captured(1);
    // The addresses are compared as they stand in the page, hence "&amp;amp;" is not expected but
    // a single "&amp;" is. "No link" is missing, as it has no address to give.
    QCOMPARE(links,
             (QStringList{"http://top/", "https://w/", "http://x/?a=1&amp;b=2", "http://cam/"}));
}

// A lone dash means a standard stream, for output in the first two rows and for input in the
// third. The fourth row is the counterpart that must read a real file.
void TestCli::aDashIsStandardInputOrOutput_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments"); // %F the favourites, %T a template, %D a folder
    QTest::addColumn<QByteArray>("input");      // standard input
    QTest::addColumn<QByteArray>("written");    // in standard output, or in %D's shortcut
    // This address differs from the one in the file named "-", so the result tells which of the
    // two sources was read. The QByteArray columns need explicit QByteArray values, because a bare
    // literal is stored in a row as a QString.
    const QByteArray exported = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                                "<DT><A HREF=\"http://piped.example/\">Piped</A>\n</DL>\n";
    QTest::newRow("zelm-page -o -")
        << ZELM_PAGE_EXE << QStringList{"--folder", "%F", "--template", "%T", "-o", "-"}
        << QByteArray() << QByteArray("href=\"http://top/\"");
    QTest::newRow("zelm-export -o -") << ZELM_EXPORT_EXE << QStringList{"-o", "-", "%F"}
                                      << QByteArray() << QByteArray("HREF=\"http://top/\"");
    QTest::newRow("zelm-import - DIR") << ZELM_IMPORT_EXE << QStringList{"-", "%D"} << exported
                                       << QByteArray("URL=http://piped.example/");
    // A file named "-" is still there to be named: ./- is the file, standard input is not read.
    QTest::newRow("zelm-import ./- DIR")
        << ZELM_IMPORT_EXE << QStringList{"./-", "%D"} << QByteArray("not bookmarks")
        << QByteArray("URL=http://file.example/");
}

void TestCli::aDashIsStandardInputOrOutput()
{
    // QFETCH makes local copies, so replacing the placeholders below leaves the table's row
    // untouched.
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, written);
    WindowFixture f;
    QVERIFY(writeFixture(f));
    QTemporaryDir here; // the tools' working folder, where a file "-" would appear
    QVERIFY(test::writeBytes(here.path(), "-",
                             "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A "
                             "HREF=\"http://file.example/\">File</A>\n</DL>\n"));
    // This folder is not created here; the import tool has to make it.
    const QString into = f.dir.path() + "/Imported";
    for (QString& argument : arguments)
        argument.replace("%F", f.favourites())
            .replace("%T", f.sampleFolder() + "/Cards.html")
            .replace("%D", into);
    // QProcess is used directly because this test needs both a working folder and bytes on
    // standard input.
    QProcess process;
    process.setWorkingDirectory(here.path());
    process.start(tool, arguments);
    QVERIFY(process.waitForStarted());
    process.write(input);
    // Closing the channel sends end of file once the input has been written. Without it a tool
    // that reads standard input would wait for more until the time below runs out.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    // Standard error is read before the exit code is checked, so that a failure can show the
    // tool's own message.
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(process.exitCode() == 0, err.constData());
    const QByteArray out = process.readAllStandardOutput();
    if (tool != QLatin1String(ZELM_IMPORT_EXE)) {
        QVERIFY2(out.contains(written), out.left(300).constData());
    } else {
        // The import rows must leave exactly one shortcut. The address is looked for in that file,
        // and hasNext must then be false, so a run that read both sources would fail.
        QDirIterator files(into, {"*.url"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(files.hasNext());
        QVERIFY(test::readBytes(files.next()).contains(written));
        QVERIFY(!files.hasNext());
    }
    // No file of the name "-" was made beside the one there was, and that one is unchanged.
    QCOMPARE(QDir(here.path()).entryList(QDir::Files), QStringList{"-"});
    // A tool that took "-o -" for a file name would have overwritten this file without adding a
    // new one, so its content is checked as well as the listing.
    QVERIFY(test::readBytes(here.path() + "/-").contains("http://file.example/"));
}

// Compares large pages over the different ways out: the window's file, the tool's file and the
// tool's standard output. Size matters because writing in pieces can lose or repeat data only
// where a page spans several of them.
void TestCli::largePagesAreTheSameEveryWay()
{
    WindowFixture f;
    // The number is padded to three digits, so i = 7 gives "Site 007.url" and name order equals
    // number order.
    for (int i = 0; i < 100; ++i)
        QVERIFY(test::writeBytes(f.favourites(),
                                 QStringLiteral("Site %1.url").arg(i, 3, 10, QLatin1Char('0')),
                                 test::shortcut("http://site.example/" + QByteArray::number(i))));
    // A line of 3 KB a link: a page of 300 KB, past any one piece the page is written in.
    QVERIFY(
        f.writeTemplate("Big.html", "<title>Big</title><!--start--><a href=\"#URL#\">#TITLE#</a>" +
                                        QByteArray(3000, 'w') + "<!--end-->"));
    QVERIFY(f.open());
    f.addAllFavourites();
    f.click("cmdNext");
    QVERIFY(f.chooseTemplate("Big.html"));
    f.click("cmdExe");
    const QString fromWindow = f.dir.path() + "/window.html";
    f.desktop.saveAnswers << fromWindow;
    f.click("cmdSaveFile");
    const QByteArray expected = test::readBytes(fromWindow);
    // 100 links of 3000 filler bytes make 300,000; the titles, addresses and markup push the size
    // above that. The check guards against two equal but nearly empty pages passing the
    // comparison.
    QVERIFY(expected.size() > 300 * 1000);
    const QStringList common{"--folder", f.favourites(), "--template",
                             f.sampleFolder() + "/Big.html"};
    const Run toFile = page(common + QStringList{"-o", f.dir.path() + "/tool.html"});
    QCOMPARE(toFile.status, 0);
    QCOMPARE(test::readBytes(f.dir.path() + "/tool.html"), expected);

    // 100 KB a link: a page of 10 MB, which standard output gets by way of a temporary file.
    QVERIFY(f.writeTemplate("Huge.html", "<title>Huge</title><!--start-->#URL#" +
                                             QByteArray(100 * 1000, 'h') + "<!--end-->"));
    const QStringList huge{"--folder", f.favourites(), "--template",
                           f.sampleFolder() + "/Huge.html"};
    // The file run gives the reference for the output run, so both use the same arguments apart
    // from -o.
    const Run hugeFile = page(huge + QStringList{"-o", f.dir.path() + "/huge.html"});
    const Run hugeOut = page(huge);
    QCOMPARE(hugeFile.status, 0);
    QCOMPARE(hugeOut.status, 0);
    // The filler alone is 100 times 100,000, which is 10,000,000 bytes, so a complete page must be
    // larger. The closing tags are checked next to catch a page cut at the end.
    QVERIFY(hugeOut.out.size() > 10 * 1000 * 1000);
    QVERIFY(hugeOut.out.endsWith("</Body></Html>\r\n"));
    QCOMPARE(hugeOut.out, test::readBytes(f.dir.path() + "/huge.html"));
}

void TestCli::toolsWithinFewOpenFiles_data()
{
    // soft and hard are the two bounds on open files given to the tool. An empty refusal means the
    // run is expected to get past the bound.
    QTest::addColumn<int>("soft");
    QTest::addColumn<int>("hard");
    QTest::addColumn<bool>("moveTo");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("256 open files") << 256 << 256 << false << "";
    QTest::newRow("64 open files") << 64 << 64 << false << "";
    // The tree has 300 folders and the hard bound is 256, so raising the soft bound cannot help
    // and the tool must refuse.
    QTest::newRow("--move-to, more folders than the bound")
        << 256 << 256 << true << "more folders than this system lets one program open (256)";
    // A soft bound of 64 is too small for 300 folders, but 4096 is enough, so the tool has to
    // raise its own soft bound to go on.
    QTest::newRow("--move-to, a soft bound raised to the hard one") << 64 << 4096 << true << "";
}

// Runs the tools over 300 folders with few open files allowed. A tool that kept one folder open
// for each shortcut would run out, so finishing shows that folders are closed along the way.
void TestCli::toolsWithinFewOpenFiles()
{
    QFETCH(int, soft);
    QFETCH(int, hard);
    QFETCH(bool, moveTo);
    QFETCH(QString, refusal);
    // A wide tree: a folder for each shortcut, more folders than the bound.
    QTemporaryDir dir;
    const QString tree = dir.filePath("fav");
    // Makes F000 to F299, each with one file L.url. The addresses are on the local machine and
    // differ in their number, so they count as 300 separate links.
    for (int i = 0; i < 300; ++i)
        QVERIFY(test::writeBytes(tree, QStringLiteral("F%1/L.url").arg(i, 3, 10, QChar(u'0')),
                                 test::shortcut("http://127.0.0.1:9/" + QByteArray::number(i))));
    QVERIFY(test::writeBytes(dir.path(), "t.html", "<!--start-->#URL#<!--end-->"));
    // Captures the two numbers by value, so the function does not depend on this scope when
    // runTool calls it.
    const auto limit = [soft, hard] {
        // The members of rlimit are the soft bound first and the hard bound second.
        const rlimit files{rlim_t(soft), rlim_t(hard)};
        ::setrlimit(RLIMIT_NOFILE, &files);
    };
    const auto run = [&](const char* tool, const QStringList& arguments) {
        return test::runTool(QString::fromUtf8(tool), arguments, limit);
    };
    if (moveTo) {
        const Run check =
            run(ZELM_CHECK_EXE, {"--timeout", "2", "--move-to", dir.filePath("moved"), tree});
        // Where no refusal is expected, the check goes ahead and finds no address answering, so it
        // reports the network as down. That message proves it got past the folder bound.
        QVERIFY2(
            check.err.contains(refusal.isEmpty() ? "the network seems down" : refusal.toUtf8()),
            check.err.constData());
        if (!refusal.isEmpty())
            QCOMPARE(check.status, 2);
        // Holds for both outcomes: neither a refusal nor a dead network may move shortcuts, or a
        // broken connection would empty the user's folders.
        QCOMPARE(test::filesUnder(tree).size(), 300); // nothing moved
        return;
    }
    const Run page = run(ZELM_PAGE_EXE, {"--folder", tree, "--template", dir.filePath("t.html")});
    QVERIFY2(page.status == 0, page.err.constData());
    // Counting the common beginning of the addresses gives one hit for each link, so 300 means
    // none was lost or doubled.
    QCOMPARE(page.out.count("http://127.0.0.1:9/"), 300);
    const Run exported = run(ZELM_EXPORT_EXE, {"-o", dir.filePath("export.html"), tree});
    QVERIFY2(exported.status == 0, exported.err.constData());
    // The same export is imported twice into one folder. The first pass writes 300 shortcuts and
    // the second has to recognise all of them, which makes it open the existing files under the
    // same bound.
    for (int pass = 0; pass < 2; ++pass) {
        const Run imported =
            run(ZELM_IMPORT_EXE, {dir.filePath("export.html"), dir.filePath("in")});
        QVERIFY2(imported.status == 0, imported.err.constData());
        QVERIFY2(imported.out.contains(pass == 0 ? "wrote 300 shortcuts" : "300 already there"),
                 imported.out.constData());
    }
    // Still 300 after two passes, so the second did not add numbered copies.
    QCOMPARE(test::filesUnder(dir.filePath("in")).size(), 300);
    const Run check = run(ZELM_CHECK_EXE, {"--timeout", "2", tree});
    QVERIFY2(check.err.contains("not one of 300 addresses got an answer"), check.err.constData());
}

// Each row says where a temporary file could go, whether it may grow to full size, and what the
// tool then prints on standard error.
void TestCli::standardOutputWithoutATemporaryFolder_data()
{
    QTest::addColumn<QString>("tmpdir");
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<int>("fileLimitMiB");
    QTest::addColumn<QString>("warning");
    // The shared beginning of the warning; a row adds the reason in brackets. DIR stands for the
    // test's temporary folder and is filled in before the comparison.
    const QString straight = "zelm-page: standard output is written as it is made, as no "
                             "temporary file can hold it ";
    // With TMPDIR unusable, the runtime folder is used instead, and as that works no warning is
    // expected.
    QTest::newRow("TMPDIR gone: the runtime folder") << "missing"
                                                     << "runtime" << 0 << "";
    // When both folders are missing, the reason given is the one for TMPDIR.
    QTest::newRow("neither: straight out, and why")
        << "missing"
        << "missing" << 0 << straight + "(DIR/missing: No such file or directory)\n";
    // An empty runtime column means the variable is removed from the environment, not set to an
    // empty value.
    QTest::newRow("TMPDIR a file, no runtime folder")
        << "file"
        << "" << 0 << straight + "(DIR/file: Not a directory)\n";
    // The folder is usable but a file may grow to 3 MiB only, while the page is over 5 MiB. The
    // failure therefore comes after part of the page is already stored, and that part must still
    // reach standard output.
    QTest::newRow("the temporary file stops growing half-way")
        << "runtime"
        << "" << 3 << straight + "(DIR/runtime: File too large)\n";
}

// Whatever happens to the temporary file, the tool must exit with 0 and deliver the whole page.
// The tool's fallback may only show as a warning.
void TestCli::standardOutputWithoutATemporaryFolder()
{
    QFETCH(QString, tmpdir);
    QFETCH(QString, runtime);
    QFETCH(int, fileLimitMiB);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    // "runtime" is the one usable folder, "file" is a plain file, and "missing" is never made,
    // which gives the rows their different errors.
    QVERIFY(QDir(dir.path()).mkdir("runtime"));
    QVERIFY(test::writeBytes(dir.path(), "file", "not a folder"));
    QByteArray pages;
    for (int i = 0; i < 5; ++i)
        QVERIFY(test::writeBytes(dir.path(), QStringLiteral("fav/L%1.url").arg(i),
                                 test::shortcut("http://l/" + QByteArray::number(i))));
    // A mebibyte a link: five are more than standard output is held in memory.
    QVERIFY(test::writeBytes(dir.path(), "t.html",
                             "<!--start-->#URL#" + QByteArray(1024 * 1024, 'h') + "<!--end-->"));
    const QStringList arguments{"--folder", dir.filePath("fav"), "--template",
                                dir.filePath("t.html")};
    // The reference page is made with the normal environment and no size limit, since a 3 MiB
    // limit would stop this file too.
    const Run toFile = page(arguments + QStringList{"-o", dir.filePath("page.html")});
    QCOMPARE(toFile.status, 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", dir.filePath(tmpdir));
    // Removing the variable is needed because the environment starts as a copy of the one the test
    // runs in, which may have it set.
    if (runtime.isEmpty())
        environment.remove("XDG_RUNTIME_DIR");
    else
        environment.insert("XDG_RUNTIME_DIR", dir.filePath(runtime));
    // A file size limit stops the temporary file, never the pipe.
    const auto limit = [fileLimitMiB] {
        // 0 stands for no limit.
        if (fileLimitMiB == 0)
            return;
        // Going over the size limit raises SIGXFSZ, which ends a process by default. When it is
        // ignored the write fails with an error instead, and an ignored signal stays ignored in
        // the program that is then executed, so the tool sees "File too large".
        std::signal(SIGXFSZ, SIG_IGN);
        // The shift turns mebibytes into bytes: 3 becomes 3,145,728. The soft and hard limits are
        // equal, so the tool cannot raise its own.
        const rlimit size{rlim_t(fileLimitMiB) << 20, rlim_t(fileLimitMiB) << 20};
        ::setrlimit(RLIMIT_FSIZE, &size);
    };
    const Run out = test::runTool(ZELM_PAGE_EXE, arguments, limit, environment);
    QCOMPARE(out.status, 0);
    // The whole of standard error is compared, so a row with an empty warning demands silence. The
    // replacement works in place and is therefore made on a copy.
    QCOMPARE(QString::fromUtf8(out.err), QString(warning).replace("DIR", dir.path()));
    QVERIFY(out.out.size() > 5 * 1024 * 1024);
    // Equality with the file shows that no part was lost or sent twice at the point where the
    // temporary file gave up.
    QCOMPARE(out.out, test::readBytes(dir.filePath("page.html")));
}

// --select has to match a folder's name by case. The two folders differ only in their first
// letter, so the test needs a file system that keeps them apart.
void TestCli::pageSelectsByCase()
{
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "News/A.url", test::shortcut("http://a/")));
    QVERIFY(test::writeBytes(dir.path(), "news/B.url", test::shortcut("http://b/")));
    QVERIFY(test::writeBytes(dir.path(), "t.html", "<!--start-->#URL#<!--end-->\r\n"));
    const Run r =
        page({"--folder", dir.path(), "--template", dir.filePath("t.html"), "--select", "News"});
    QCOMPARE(r.status, 0);
    // Both halves are needed: the first shows that "News" was found, the second that "news" was
    // not taken along with it.
    QVERIFY2(r.out.contains("http://a/\r\n<BR>") && !r.out.contains("http://b/"),
             r.out.constData());
}

// The shortcuts are read by several threads, yet the page must keep the order of the listing. Any
// result placed by arrival time would break the comparison.
void TestCli::pageKeepsListOrderPastEveryBatch()
{
    // Several batches of the threads' 128, over folders of unequal size.
    QTemporaryDir dir;
    // 700 shortcuts need six batches of 128, as five hold 640. The remainder by 7 picks the
    // folder, so i = 8 becomes "F1/L0008.url" and neighbouring numbers land in different folders.
    for (int i = 0; i < 700; ++i) {
        const QString name =
            QStringLiteral("F%1/L%2.url").arg(i % 7).arg(i, 4, 10, QLatin1Char('0'));
        QVERIFY(test::writeBytes(dir.path(), name,
                                 test::shortcut("http://x/" + QByteArray::number(i))));
    }
    // The entry joins folder and title with a slash, which makes each line comparable with a
    // listed path.
    QVERIFY(test::writeBytes(dir.path(), "t.html", "<!--start-->#KIND#/#TITLE#<!--end-->\r\n"));
    const Run r = page({"--folder", dir.path(), "--template", dir.filePath("t.html")});
    QCOMPARE(r.status, 0);
    ItemList list;
    // The expected order is taken from the listing itself and not from the numbers, since the
    // listing decides in which order folders are visited.
    QVERIFY(ListShortcuts(list, dir.path(), RootLengthOf(dir.path()), {}).ok());
    QStringList expected;
    // Turns a listed path into the form of the page: "F1\L0008.url" becomes "F1/L0008", the last
    // four characters being the extension.
    for (const ListedEntry& item : list.entries)
        expected << QString(item.path).replace(u'\\', u'/').chopped(4);
    // Each entry is its line, then "<BR>".
    QStringList got;
    const QList<QByteArray> lines = r.out.split('\n');
    // Starts at 1 because the entry's text is on the line before the "&lt;BR&gt;" one.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at the line feed leaves the carriage return on each line, so it is part of
        // this comparison and is cut off the entry below.
        if (lines.at(i) == "<BR>\r")
            got << QString::fromUtf8(lines.at(i - 1).chopped(1));
    }
    // The count is checked first: two empty lists would also be equal, and a wrong number reads
    // more clearly than a differing element.
    QCOMPARE(got.size(), 700);
    QCOMPARE(got, expected);
}

// Names and addresses outside code page 932 must survive when UTF-8 is asked for, while the
// default output keeps its escaped forms.
void TestCli::pageInUtf8KeepsEveryCharacter()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/fav";
    // Names as a Linux desktop writes them; addresses in a UTF-8 file and in a ".W" copy.
    QVERIFY(test::writeBytes(
        folder, "世界/😀 絵文字.url",
        "\xEF\xBB\xBF[InternetShortcut]\r\nURL=https://例え.jp/検索?q=〜&n=1\r\n"));
    // The plain section has only "?" where the character was lost, and the ".W" section holds it
    // in UTF-7. "+1Vw-" is U+D55C, the 한 of the expected link, so the second section has to win
    // over the first.
    QVERIFY(test::writeBytes(folder, "世界/한국어.url",
                             "[InternetShortcut]\r\nURL=https://ko.example/?\r\n"
                             "[InternetShortcut.W]\r\nURL=https://ko.example/+1Vw-\r\n"));
    QVERIFY(test::writeBytes(folder, "世界/简体中文 〜.url", test::shortcut("http://cn.example/")));
    const QString simple = QStringLiteral(ZELM_SAMPLE_DIR "/Simple.html");

    const Run utf8 = page({"--folder", folder, "--template", simple, "--encoding", "UTF-8"});
    QCOMPARE(utf8.status, 0);
    QVERIFY(utf8.err.isEmpty());
    const QString text = QString::fromUtf8(utf8.out);
    // Decoding puts a replacement character in place of invalid bytes, so encoding again gives the
    // same bytes only if the page was valid.
    QCOMPARE(text.toUtf8(), utf8.out); // the whole page is valid UTF-8
    QVERIFY(text.contains(QStringLiteral("<Title>私のリンク集</Title>")));
    QVERIFY(text.contains(QStringLiteral(
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n")));
    QVERIFY(!text.contains(QStringLiteral("Shift_JIS")));
    // Keeps just the link lines, and sorting them makes the comparison independent of the order in
    // which the folder was listed.
    QStringList links = text.split(QStringLiteral("\r\n")).filter(QStringLiteral("<a href"));
    links.sort();
    QCOMPARE(
        links,
        (QStringList{
            "・<a href=\"http://cn.example/\">简体中文 〜</a><span class=\"kind\">（世界）</span>",
            "・<a href=\"https://ko.example/한\">한국어</a><span class=\"kind\">（世界）</span>",
            "・<a href=\"https://例え.jp/検索?q=〜&amp;n=1\">😀 絵文字</a><span "
            "class=\"kind\">（世界）</span>",
        }));
    QVERIFY(utf8.out.endsWith("</Body></Html>\r\n"));

    // The default stays the window's code page, with its own line and its address forms.
    const Run cp932 = page({"--folder", folder, "--template", simple});
    QCOMPARE(cp932.status, 0);
    QVERIFY(cp932.out.contains("charset=Shift_JIS"));
    // The same 한 has the UTF-8 bytes ED 95 9C, which the default page writes as percent escapes
    // where the UTF-8 page has the character itself.
    QVERIFY(cp932.out.contains("https://ko.example/%ED%95%9C"));
    // Naming the default encoding must give the same bytes as leaving the option out.
    QCOMPARE(page({"--folder", folder, "--template", simple, "--encoding", "cp932"}).out,
             cp932.out);
}

// Each row breaks one thing, with the other arguments valid, so the message can come only from the
// fault named. The first row lacks both required options and shows that the folder is reported
// before the template.
void TestCli::pageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString sample = QStringLiteral(ZELM_SAMPLE_DIR "/Simple.html");
    // The real path is not known until the test runs, so the rows carry a word that pageErrors
    // replaces.
    const QString here = QStringLiteral("HERE"); // an empty folder of the test's own
    QTest::newRow("nothing") << QStringList{} << "--folder DIR is required";
    QTest::newRow("unknown option") << QStringList{"--colour", "#000000"} << "Unknown option";
    QTest::newRow("no template") << QStringList{"--folder", here} << "--template FILE is required";
    QTest::newRow("missing folder") << QStringList{"--folder", "/no/such/dir", "--template", sample}
                                    << "cannot list the folder /no/such/dir";
    QTest::newRow("missing template")
        << QStringList{"--folder", here, "--template", "/no/such.html"}
        << "cannot read the template /no/such.html";
    // Five digits are neither a short nor a full colour. The message names the tag by position, so
    // the first value is blamed on #BACK#.
    QTest::newRow("short colour") << QStringList{"--folder", here,       "--template",
                                                 sample,     "--colors", "#12345"}
                                  << "malformed colour \"#12345\" for #BACK#";
    // The first colour is valid and the second is not, so the message must name #FONT#.
    QTest::newRow("named colour") << QStringList{"--folder", here,       "--template",
                                                 sample,     "--colors", "#000000,red"}
                                  << "malformed colour \"red\" for #FONT#";
    QTest::newRow("six colours")
        << QStringList{"--folder", here,       "--template",
                       sample,     "--colors", "#000000,#000000,#000000,#000000,#000000,#000000"}
        << "at most five colours";
    QTest::newRow("unknown encoding")
        << QStringList{"--folder", here, "--template", sample, "--encoding", "latin1"}
        << "unknown encoding \"latin1\": use cp932 or utf-8";
    QTest::newRow("stray argument")
        << QStringList{"--folder", here, "--template", sample, "x"} << "unexpected argument \"x\"";
}

// A usage error must give status 2, nothing on standard output, one line on standard error, and no
// output file.
void TestCli::pageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + "/empty"));
    arguments.replaceInStrings(QStringLiteral("HERE"), dir.path() + "/empty");
    const QString out = dir.path() + "/out.html";
    // An output path is added to each row, so the test can tell that a failed run does not create
    // the file.
    const Run r = page(arguments + QStringList{"-o", out});
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.startsWith("zelm-page: ") && err.contains(message), qPrintable(err));
    // Exactly one line feed: the error is a single line, without the help text after it.
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY(!QFile::exists(out));
}

void TestCli::helpAndVersion()
{
    const Run help = page({"--help"});
    QCOMPARE(help.status, 0);
    // The option itself is the failure message, so a missing one is named in the test log.
    for (const char* option : {"--folder", "--template", "--colors", "--title", "--select", "-o"})
        QVERIFY2(help.out.contains(option), option);
    const Run version = page({"--version"});
    QCOMPARE(version.status, 0);
    // The two literals join at compile time into the tool's name, a space and the version.
    // Trimming drops the line end.
    QCOMPARE(version.out.trimmed(), QByteArray("zelm-page " ZELM_VERSION));
    const Run importHelp = import({"--help"});
    QCOMPARE(importHelp.status, 0);
    QVERIFY(importHelp.out.contains("--force"));
}

// Each title is given with its name as a file and as a folder. The two differ only at the end,
// where a folder loses its dots and blanks and a file keeps them, since an extension still
// follows.
void TestCli::safeFileNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder"); // the same title as a folder's name
    // Takes the columns as parameters, so that each case below stays on one or two lines.
    const auto row = [](const char* what, const QString& title, const QString& name,
                        const QString& folder) { QTest::newRow(what) << title << name << folder; };
    row("plain", "Debian", "Debian", "Debian");
    row("every forbidden character in full width", "a\\b/c:d*e?f\"g<h>i|j",
        u"a＼b／c：d＊e？f＂g＜h＞i｜j"_qs, u"a＼b／c：d＊e？f＂g＜h＞i｜j"_qs);
    row("a title as sites write them", "Zelm | Home: \"Links\"?", u"Zelm ｜ Home： ＂Links＂？"_qs,
        u"Zelm ｜ Home： ＂Links＂？"_qs);
    row("control characters", "bell\x07here\x01", "bell_here_", "bell_here_");
    // As a bookmark file's reader folds them: the same name from every source.
    row("a tab", "tab\there", "tab here", "tab here");
    // Each of these characters becomes one blank, so "\r\n" gives two. The bell above becomes an
    // underscore instead.
    row("line breaks", "two\r\nlines\nand\va\fpage", "two  lines and a page",
        "two  lines and a page");
    row("a trailing dot kept in a file's name, not a folder's", "written in c.", "written in c.",
        "written in c");
    // Only the end is cut: the two leading blanks stay in the folder's name.
    row("dots and blanks at the end", "  name. . ", "  name. . ", "  name");
    // Titles made of dots and blanks alone give an empty name in both forms, so a caller needs a
    // name of its own for that case.
    row("dot-dot", "..", "", "");
    row("dot", ".", "", "");
    row("dots and blanks alone", ". . ", "", "");
    row("empty", "", "", "");
    row("long is not cut here", QString(300, u'x'), QString(300, u'x'), QString(300, u'x'));
    row("reserved name", "CON", "CON_", "CON_");
    // The underscore goes before the first dot, as "CON." is still the reserved name with an empty
    // extension. The folder form then drops the dot and leaves "CON_".
    row("reserved name with a trailing dot", "CON.", "CON_.", "CON_");
    row("reserved name in small letters, with an extension", "nul.txt", "nul_.txt", "nul_.txt");
    row("reserved port names", "LPT1.html", "LPT1_.html", "LPT1_.html");
    row("a longer name is not reserved", "CONSOLE", "CONSOLE", "CONSOLE");
    row("port 0 is not reserved", "COM0", "COM0", "COM0");
    row("a port in mixed letters", "cOm9.x", "cOm9_.x", "cOm9_.x");
    row("a shorter name is not reserved", "AU", "AU", "AU");
    // This character reverses the text shown after it, which could disguise the extension, so it
    // becomes an underscore. The escape takes exactly four hex digits, so the "exe" after it stays
    // text.
    row("right-to-left override", u"gpj\u202Eexe."_qs, "gpj_exe.", "gpj_exe");
    row("isolates and zero-width joiners", u"a\u2066b\u2069c\u200Dd"_qs, "a_b_c_d", "a_b_c_d");
}

void TestCli::safeFileNames()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QCOMPARE(SafeFileName(title), name);
    QCOMPARE(SafeFolderName(title), folder);
}

// The limit is 255 bytes for the whole name, with the number and extension included. The stem is
// cut to make room, never the ending.
void TestCli::shortcutFileNames_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<int>("member");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << "Debian" << 1 << "Debian.url";
    QTest::newRow("second") << "Debian" << 2 << "Debian (2).url";
    // 251 bytes and the four of ".url" make exactly 255.
    QTest::newRow("fits in 255 bytes") << QString(251, u'x') << 1 << QString(251, u'x') + ".url";
    QTest::newRow("one byte too long") << QString(252, u'x') << 1 << QString(251, u'x') + ".url";
    // " (12).url" takes 9 bytes, which leaves 255 - 9 = 246 for the stem.
    QTest::newRow("the member number counts")
        << QString(300, u'x') << 12 << QString(246, u'x') + " (12).url";
    // Each character takes three bytes in UTF-8. 84 of them would make 252 + 4 = 256, one too
    // many, so 83 remain.
    QTest::newRow("300 bytes of Japanese cut between characters")
        << QString(100, u'日') << 1 << QString(83, u'日') + ".url"; // 249 bytes and ".url"
    // Each of these takes four bytes in UTF-8 and two units in a QString. 62 make 248 + 4 = 252
    // bytes; a cut that filled the remaining three bytes would split a character.
    QTest::newRow("surrogate pairs are not split")
        << QString::fromUtf8("😀").repeated(70) << 1 << QString::fromUtf8("😀").repeated(62) + ".url";
}

void TestCli::shortcutFileNames()
{
    QFETCH(QString, stem);
    QFETCH(int, member);
    QFETCH(QString, name);
    QCOMPARE(ShortcutFileName(stem, member), name);
    // Checks the limit on the bytes the file system gets and not on the QString's length, which is
    // smaller for such names.
    QVERIFY(QFile::encodeName(name).size() <= 255);
}

// Anything that is not a complete, known and valid reference must come back unchanged, so that an
// ordinary "&" in a title or address is not lost.
void TestCli::entities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("named") << "A &amp; B &lt;c&gt; &quot;d&quot;"
                           << "A & B <c> \"d\"";
    // The same kind of character in both notations: hexadecimal 65E5 is 日 and decimal 26412 is 本.
    QTest::newRow("numeric") << "It&#39;s &#x65E5;&#26412;"
                             << "It's 日本";
    QTest::newRow("unknown kept") << "&bogus; & &amp"
                                  << "&bogus; & &amp";
    // D800 is half of a surrogate pair and no character by itself. 1114112 is hexadecimal 110000,
    // one past the last code point.
    QTest::newRow("out of range kept") << "&#xD800; &#1114112;"
                                       << "&#xD800; &#1114112;";
    // Eight decimal or seven hexadecimal digits are more than any code point needs. The short one
    // after them is still decoded, so the kept ones do not stop the scan.
    QTest::newRow("too many digits kept") << "&#12345678; &#x1234567; &#38;"
                                          << "&#12345678; &#x1234567; &";
    // The names have 33 and 32 characters. Neither is a known entity, so both sides of the length
    // limit keep their text.
    QTest::newRow("a name of over 32 kept")
        << "&a23456789012345678901234567890123; &a2345678901234567890123456789012;"
        << "&a23456789012345678901234567890123; &a2345678901234567890123456789012;";
    // "&am" must not swallow the "&" that starts the next reference. Likewise "&#x" stays as text,
    // and the following 41 in hexadecimal becomes "A".
    QTest::newRow("an unfinished one before a whole one") << "&am&amp; &#x&#x41;"
                                                          << "&am& &#xA";
}

void TestCli::entities()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(DecodeEntities(text), decoded);
}

// Follows an export through the whole path: the tool writes shortcuts, the listing finds them
// again, and the page builder turns them into links with their original addresses.
void TestCli::importsAChromiumExport()
{
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "bookmarks.html", exportFile("chromium-bookmarks.html")));
    const QString target = dir.path() + "/Favorites";
    QVERIFY(QDir().mkpath(target));
    const Run r = import({dir.path() + "/bookmarks.html", target});
    QCOMPARE(r.status, 0);
    // The five folders include the ones that hold only other folders: "Bookmarks bar" and "ニュース"
    // count beside "その他", "国内" and "Other bookmarks".
    QVERIFY2(r.out.contains("wrote 7 shortcuts in 5 folders"), r.out.constData());
    QVERIFY2(r.out.contains("skipped 1 bookmark: 1 javascript"), r.out.constData());
    // Two bookmarks share the title "Same" in one folder, so the second gets a number. It sorts
    // first because a blank comes before a dot.
    QCOMPARE(test::filesUnder(target),
             (QStringList{"Bookmarks bar/その他/Debian.url",
                          "Bookmarks bar/その他/a＼b／c：d＊e？f＂g＜h＞i｜j.url",
                          "Bookmarks bar/その他/dots.example.url",
                          "Bookmarks bar/ニュース/国内/Same (2).url",
                          "Bookmarks bar/ニュース/国内/Same.url",
                          "Bookmarks bar/ニュース/国内/天気 & 交通.url",
                          "Other bookmarks/It's ＜other＞.url"}));
    QCOMPARE(test::readBytes(target + "/Bookmarks bar/ニュース/国内/天気 & 交通.url"),
             QByteArray("[InternetShortcut]\r\nURL=https://news.example.jp/?a=1&b=2\r\n"));
    // 日 is outside ASCII, so the plain section holds its UTF-8 bytes as escapes and the ".W"
    // section holds it in UTF-7 as "+ZeU".
    QCOMPARE(test::readBytes(target + "/Other bookmarks/It's ＜other＞.url"),
             QByteArray("[InternetShortcut]\r\nURL=https://other.example/%E6%97%A5\r\n"
                        "[InternetShortcut.W]\r\nURL=https://other.example/+ZeU\r\n"));
    // The tool must leave nothing beside its target, such as a temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             (QStringList{"bookmarks.html", "Favorites"}));

    // The imported folder lists and builds into a page that holds every bookmark once.
    ItemList list;
    QVERIFY(ListFiles(list, target, "url", RootLengthOf(target), {}).ok());
    FixedPageSource source;
    source.EntryPattern = QStringLiteral("#URL#|#KIND#");
    source.FavouritesFolder = target;
    source.Entries = list.entries;
    FavouriteEntry entry;
    // Built in this process from the listed entries, so the addresses come from the files that the
    // tool has just written.
    const QString built = BuildLinkPage(source, {}, entry);
    // Each entry ends with this mark, so the last piece is the page's end, which is checked and
    // taken off the list.
    QStringList lines = built.split(QStringLiteral("<BR>\r\n"));
    QCOMPARE(lines.takeLast(), QStringLiteral("</Body></Html>"));
    // The first piece still has the page's head in front of its entry. Cutting after the last line
    // feed leaves the entry alone, which works because the pattern has no line breaks.
    lines.first().remove(0, lines.first().lastIndexOf(u'\n') + 1); // the head
    lines.sort();
    QCOMPARE(lines, (QStringList{
                        "http://dots.example/|Bookmarks bar\\その他",
                        "http://forbidden.example/|Bookmarks bar\\その他",
                        "https://news.example.jp/?a=1&amp;b=2|Bookmarks bar\\ニュース\\国内",
                        "https://news.example.jp/same1|Bookmarks bar\\ニュース\\国内",
                        "https://news.example.jp/same2|Bookmarks bar\\ニュース\\国内",
                        "https://other.example/日|Other bookmarks",
                        "https://www.debian.org/|Bookmarks bar\\その他",
                    }));
}

void TestCli::importsAFirefoxExport()
{
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "bookmarks.html", exportFile("firefox-bookmarks.html")));
    // The target is the folder that holds the export itself, which is why "bookmarks.html" appears
    // in the listing below and must survive.
    const Run r = import({dir.path() + "/bookmarks.html", dir.path()});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains("wrote 3 shortcuts in 2 folders"), r.out.constData());
    QVERIFY2(r.out.contains("skipped 1 bookmark: 1 place"), r.out.constData());
    QCOMPARE(
        test::filesUnder(dir.path()),
        (QStringList{"Bookmarks Toolbar/Mozilla.url", "Bookmarks Toolbar/Upper case scheme.url",
                     "Lower case/Single quotes.url", "bookmarks.html"}));
    // The scheme is recognised in capital letters, and the address is still stored exactly as the
    // export has it.
    QCOMPARE(test::readBytes(dir.path() + "/Bookmarks Toolbar/Upper case scheme.url"),
             QByteArray("[InternetShortcut]\r\nURL=HTTPS://UPPER.EXAMPLE/\r\n"));
}

// A folder that has subfolders does not keep its own links directly; they go into an added "その他"
// folder within it. The tree sets up the name clashes that this rule can cause.
void TestCli::importKeepsEveryLinkListable()
{
    BookmarkTree tree;
    // Folder 0 is the root. Its link stays at the top as "top.url", although the root has
    // subfolders.
    tree.folders[0].bookmarks = {{"top", "http://top/"}};
    // addFolder returns an index and not a reference, so it stays usable when later calls add more
    // folders.
    const int a = tree.addFolder(0, "A");
    tree.folders[size_t(a)].bookmarks = {{"x", "http://x/"}};
    // "A" already has a folder of the name that its own link x would need, so x must go to "その他
    // (2)".
    tree.folders[size_t(tree.addFolder(a, "その他"))].bookmarks = {{"y", "http://y/"}};
    tree.folders[size_t(tree.addFolder(a, "B"))].bookmarks = {{"z", "http://z/"}};
    tree.folders[size_t(tree.addFolder(a, "Empty"))].bookmarks = {{"js", "javascript:void(0)"}};
    // Folders whose names differ only in case stay apart: neither hides the other's links.
    tree.folders[size_t(tree.addFolder(0, "Dup"))].bookmarks = {{"Same", "http://s1/"}};
    // "dup" becomes "dup (2)" beside "Dup". As it has the subfolder "Sub", its own link goes one
    // level down, while "Dup" has none and keeps "Same" directly.
    const int lower = tree.addFolder(0, "dup");
    tree.folders[size_t(lower)].bookmarks = {{"same", "http://s2/"}};
    tree.folders[size_t(tree.addFolder(lower, "Sub"))].bookmarks = {{"deep", "http://s3/"}};
    QTemporaryDir dir;
    const ImportReport report = WriteShortcuts(tree, dir.path(), false);
    QCOMPARE(report.written, 7);
    QCOMPARE(report.skipped.value("javascript"), 1);
    QCOMPARE(report.existing, 0);
    // The tree holds eight bookmarks: seven written and one skipped for its javascript address.
    // Any link dropped without a word would make the two numbers differ.
    QCOMPARE(report.accounted(), tree.bookmarkCount());
    QCOMPARE(test::filesUnder(dir.path()),
             (QStringList{"A/B/z.url", "A/その他 (2)/x.url", "A/その他/y.url", "Dup/Same.url",
                          "dup (2)/Sub/deep.url", "dup (2)/その他/same.url", "top.url"}));
    QVERIFY(!QFile::exists(dir.path() + "/A/Empty")); // nothing to write, no folder
}

// Runs the import repeatedly over a changed folder. What the user has edited stays unless --force
// is given, and repeated runs must settle and not keep adding copies.
void TestCli::importReplacesOnlyWithForce()
{
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "bookmarks.html", exportFile("firefox-bookmarks.html")));
    const QString target = dir.path() + "/out";
    QCOMPARE(import({dir.path() + "/bookmarks.html", target}).status, 0); // made, as missing
    const QString mozilla = target + "/Bookmarks Toolbar/Mozilla.url";
    const QByteArray mine = test::shortcut("http://mine/");
    // Puts another address in a file the first import wrote, as a user's edit would.
    QVERIFY(test::writeBytes(target, "Bookmarks Toolbar/Mozilla.url", mine));

    // The name holds another address: the bookmark takes the next name, the user's file stays.
    const Run again = import({dir.path() + "/bookmarks.html", target});
    QCOMPARE(again.status, 0);
    QVERIFY2(again.out.contains("wrote 1 shortcut in"), again.out.constData());
    QVERIFY2(again.out.contains("2 already there"), again.out.constData());
    QCOMPARE(test::readBytes(mozilla), mine);
    QCOMPARE(test::readBytes(target + "/Bookmarks Toolbar/Mozilla (2).url"),
             QByteArray("[InternetShortcut]\r\nURL=https://www.mozilla.org/\r\n"));
    // Once more: everything is there, nothing is added twice.
    const Run third = import({dir.path() + "/bookmarks.html", target});
    // The third run has to look past "Mozilla.url" to the numbered file to see that the address is
    // already there.
    QVERIFY2(third.out.contains("wrote 0 shortcuts") && third.out.contains("3 already there"),
             third.out.constData());

    // --force replaces the file of that name instead.
    const QString forced = dir.path() + "/forced";
    QCOMPARE(import({dir.path() + "/bookmarks.html", forced}).status, 0);
    QVERIFY(test::writeBytes(forced, "Bookmarks Toolbar/Mozilla.url", mine));
    const Run force = import({"--force", dir.path() + "/bookmarks.html", forced});
    QCOMPARE(force.status, 0);
    // Just one is written even with --force, so files that already match are not written again.
    QVERIFY2(force.out.contains("wrote 1 shortcut in"), force.out.constData());
    QCOMPARE(test::readBytes(forced + "/Bookmarks Toolbar/Mozilla.url"),
             QByteArray("[InternetShortcut]\r\nURL=https://www.mozilla.org/\r\n"));
    QVERIFY(!QFile::exists(forced + "/Bookmarks Toolbar/Mozilla (2).url"));

    // An empty shortcut, as a failed write of old left behind, is never "already there".
    QVERIFY(test::writeBytes(forced, "Bookmarks Toolbar/Mozilla.url", ""));
    // Run without --force: the empty file holds no address to protect, so it is filled in again
    // under its own name.
    const Run repaired = import({dir.path() + "/bookmarks.html", forced});
    QVERIFY2(repaired.out.contains("wrote 1 shortcut in"), repaired.out.constData());
    QCOMPARE(test::readBytes(forced + "/Bookmarks Toolbar/Mozilla.url"),
             QByteArray("[InternetShortcut]\r\nURL=https://www.mozilla.org/\r\n"));
}

// A folder name that turns out to be a symbolic link must not lead the import out of its target.
// The rest of the import goes on all the same.
void TestCli::importWritesNothingThroughALink()
{
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "bookmarks.html", exportFile("firefox-bookmarks.html")));
    QVERIFY(QDir().mkpath(dir.path() + "/outside"));
    QVERIFY(QDir().mkpath(dir.path() + "/out"));
    // QFile::link takes the existing target first and the new link's name second. The link has the
    // name of a folder in the export, so the import must meet it.
    QVERIFY(QFile::link(dir.path() + "/outside", dir.path() + "/out/Bookmarks Toolbar"));
    const Run r = import({dir.path() + "/bookmarks.html", dir.path() + "/out"});
    // Status 1 marks a run that did part of its work, unlike the 2 of the runs refused in
    // importErrors.
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("Bookmarks Toolbar: a symbolic link is not accepted here"),
             r.err.constData());
    QVERIFY(QDir(dir.path() + "/outside").isEmpty());
    // The folder that is not a link has been written, so one refused folder does not stop the
    // others.
    QVERIFY(QFile::exists(dir.path() + "/out/Lower case/Single quotes.url"));
}

// EXPORT, NOTES and HERE stand for a valid export, an ordinary page and the temporary folder, and
// importErrors puts the paths in.
void TestCli::importErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no arguments") << QStringList{} << "expected SOURCE and DIR";
    QTest::newRow("missing export")
        << QStringList{"/no/such.html", "HERE"} << "cannot read /no/such.html";
    QTest::newRow("not an export")
        << QStringList{"NOTES", "HERE"}
        << "is not a bookmark export, Bookmarks file, places.sqlite or Firefox bookmark backup";
    // The source is valid here, so the target is the only thing that can be refused.
    QTest::newRow("a file in place of the folder")
        << QStringList{"EXPORT", "NOTES"} << "notes.html is not a folder";
}

void TestCli::importErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "bookmarks.html", exportFile("chromium-bookmarks.html")));
    QVERIFY(test::writeBytes(dir.path(), "notes.html", "<html><p>Just a page.</p></html>\r\n"));
    // The words are matched by case, so the small letters of "bookmarks.html" and "notes.html" in
    // the new paths are not replaced again by the next calls.
    arguments.replaceInStrings(QStringLiteral("EXPORT"), dir.path() + "/bookmarks.html");
    arguments.replaceInStrings(QStringLiteral("NOTES"), dir.path() + "/notes.html");
    arguments.replaceInStrings(QStringLiteral("HERE"), dir.path());
    const Run r = import(arguments);
    QCOMPARE(r.status, 2);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.startsWith("zelm-import: ") && err.contains(message), qPrintable(err));
}

// Supplies main, which creates the application object and runs the slots. The include after it is
// needed because a class with Q_OBJECT in a .cpp file has its generated code compiled along with
// that file.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
