// The files a real Linux home holds, through the window and zelm-page alike: writes that fail
// part-way, files that are no shortcuts, names that are not UTF-8, an empty folder box.

#include "WindowFixture.h"
#include "platform/SystemError.h"

#include <QScopeGuard>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zelm;
using test::WindowFixture;

namespace {

// The text between the start and end marks is the pattern repeated for each entry. It begins with
// "<a href=" on a line of its own, which is what entryLines looks for, and #KIND# becomes the
// entry's folder, "Favorites" for one directly in the favourites.
const QByteArray kTemplate = "<html><head><title>T</title></head><body>\r\n"
                             "<!--start--><a href=\"#URL#\">#TITLE#</a>|#KIND#<!--end-->\r\n"
                             "</body></html>\r\n";

// Runs zelm-page to its end and hands back its exit status, output and messages. Without "-o"
// among the arguments, the page itself is in out.
test::ToolRun page(const QStringList& arguments, const std::function<void()>& childSetup = {})
{
    return test::runTool(QStringLiteral(ZELM_PAGE_EXE), arguments, childSetup);
}

// The entry lines of a page of kTemplate, in order.
QByteArrayList entryLines(const QByteArray& page)
{
    QByteArrayList lines;
    for (const QByteArray& line : page.split('\n')) {
        // Splitting at LF leaves a CR at the end of each line, which has to go before comparing.
        // The head, the tail and the <BR> lines start differently and are passed over.
        if (line.startsWith("<a href="))
            lines << line.chopped(1); // its CR
    }
    return lines;
}

// Opening a FIFO to read normally waits for a writer, and no test here supplies one. Code that
// opened it like a plain file would hang instead of failing.
bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Growing an empty file leaves a hole instead of data, so on a file system that supports holes a
// size of 1 GB costs next to no room or time.
bool makeSparse(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// Lists the favourites, adds them all, creates the page from the template and saves it: the
// bytes the window writes; empty when the template could not be chosen.
QByteArray windowPage(WindowFixture& f, const QString& templateName)
{
    f.addAllFavourites();
    f.click("cmdNext");
    if (!f.chooseTemplate(templateName))
        return {};
    f.click("cmdExe");
    const QString saved = f.dir.path() + "/window-page.html";
    // With an earlier page gone, the bytes read below can only come from this save, and there is
    // no old file whose replacement would need a queued yes, as in resultSaveKeepsTheOldFile.
    QFile::remove(saved);
    // The answer has to be queued before the click, because the save asks for the file name while
    // the click is being handled.
    f.desktop.saveAnswers << saved;
    f.click("cmdSaveFile");
    return test::readBytes(saved);
}

// The same favourites and template as windowPage, through zelm-page, so that the two results can
// be compared byte for byte. A run with a status other than 0 gives an empty page, but err is
// filled in first and holds the tool's messages either way.
QByteArray toolPage(const WindowFixture& f, const QString& templateName, QByteArray* err = nullptr)
{
    const test::ToolRun r =
        page({"--folder", f.favourites(), "--template", f.sampleFolder() + "/" + templateName});
    if (err)
        *err = r.err;
    return r.status == 0 ? r.out : QByteArray();
}

} // namespace

// Each test builds its own window fixture or temporary folder, so none depends on files another
// one left. The KeepsTheOldFile tests make a write fail half-way; the rest feed odd files, names
// and folder texts to the window, to zelm-page or to both, and mostly expect the two to agree.
class TestRealFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A write past the file size limit must fail with EFBIG, not end the test.
    void initTestCase() { std::signal(SIGXFSZ, SIG_IGN); }
    void resultSaveKeepsTheOldFile();
    void templateSaveKeepsTheOldFile();
    void previewKeepsTheOldFile();
    void zelmPageKeepsTheOldFile();
    void zelmImportKeepsTheOldFile();
    void specialShortcutsAreSkipped_data();
    void specialShortcutsAreSkipped();
    void specialTemplatesAreReported_data();
    void specialTemplatesAreReported();
    void aFolderTypedAsTheWindowShowsIt_data();
    void aFolderTypedAsTheWindowShowsIt();
    void exactNamesReachThePage_data();
    void exactNamesReachThePage();
    void emptyFolderTextWalksNothing_data();
    void emptyFolderTextWalksNothing();
    void zelmPageSpeaksUp();
};

namespace {

// The bytes a failed write must leave, and room far smaller than any page, so that a write
// under that file size limit fails part-way.
const QByteArray kOld(300, 'o');
// This is less than the 300 bytes of kOld too, so an old file that was cut short or partly written
// over cannot pass for the untouched one.
constexpr rlim_t kRoom = 64;

// Twenty favourites and the template page open: what the window's writers start from.
[[nodiscard]] bool openWithFavourites(WindowFixture& f)
{
    // The files share one address but have names of their own, "Site 0.url" to "Site 19.url", so
    // they make twenty separate entries and a page well past kRoom.
    for (int i = 0; i < 20; ++i) {
        if (!test::writeBytes(f.favourites(), QStringLiteral("Site %1.url").arg(i),
                              test::shortcut("http://example.com/page")))
            return false;
    }
    return f.openOnTemplatePage("T.html", kTemplate);
}

// Run in a tool's child before it starts: the same low limit, and SIGXFSZ ignored.
void lowLimit()
{
    // An ignored signal stays ignored and a resource limit stays in force across exec, so both
    // reach the tool although they are set before it starts. With the default action the signal
    // would kill the tool before it could report the error.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit room{kRoom, kRoom};
    ::setrlimit(RLIMIT_FSIZE, &room);
}

} // namespace

void TestRealFiles::resultSaveKeepsTheOldFile()
{
    WindowFixture f;
    QVERIFY(openWithFavourites(f));
    const QString target = f.dir.path() + "/out.html";
    QVERIFY(test::writeBytes(f.dir.path(), "out.html", kOld));
    // Taken once the old file is in place. Comparing it with the list after the failed save shows
    // that no temporary file stays behind.
    const QStringList before = test::entriesOf(f.dir.path());
    f.click("cmdExe");
    f.desktop.saveAnswers << target;
    // out.html exists already, so the save needs a yes to replacing it before it gets as far as
    // writing.
    f.desktop.yesNoAnswers << true;
    {
        // The limit counts for the whole process, not for one file, so the block keeps it to this
        // single click.
        const test::FileSizeLimit limit(kRoom);
        QVERIFY(limit.ok());
        f.click("cmdSaveFile");
    }
    QCOMPARE(test::readBytes(target), kOld);
    QCOMPARE(test::entriesOf(f.dir.path()), before);
    QCOMPARE(f.desktop.warnings.size(), 1);
    // The Japanese wording of EFBIG. The tools report the same failure in English as "File too
    // large".
    QVERIFY2(f.desktop.warnings.first().contains(QStringLiteral("ファイルが大きすぎます。")),
             qPrintable(f.desktop.warnings.first()));
    QCOMPARE(f.desktop.opened, QStringList()); // nothing half-written is opened
}

void TestRealFiles::templateSaveKeepsTheOldFile()
{
    WindowFixture f;
    QVERIFY(openWithFavourites(f));
    const QString target = f.sampleFolder() + "/T.html";
    // Replaces the template that openWithFavourites put there, once the window is already open.
    // The text saved over it comes from txtMain, not from this file.
    QVERIFY(test::writeBytes(f.sampleFolder(), "T.html", kOld));
    const QStringList before = test::entriesOf(f.sampleFolder());
    f.cmbMain()->lineEdit()->clear();
    QTest::keyClicks(f.cmbMain()->lineEdit(), "T.html");
    // 500 characters against a room of 64 bytes: the write gets started but cannot finish.
    f.txtMain()->setText(QString(500, u'x'));
    {
        const test::FileSizeLimit limit(kRoom);
        QVERIFY(limit.ok());
        f.click("cmdSave");
    }
    QCOMPARE(test::readBytes(target), kOld);
    QCOMPARE(test::entriesOf(f.sampleFolder()), before);
    QCOMPARE(f.desktop.warnings.size(), 1);
    QVERIFY2(f.desktop.warnings.first().contains(QStringLiteral("ファイルが大きすぎます。")),
             qPrintable(f.desktop.warnings.first()));
}

void TestRealFiles::previewKeepsTheOldFile()
{
    WindowFixture f;
    QVERIFY(openWithFavourites(f));
    const QString target = f.previewFolder() + "/Zelmora.html";
    // The first preview runs without a limit. It shows that writing works here and leaves a folder
    // to plant the old file in, so the one warning after the second click can be put down to the
    // limit.
    f.click("cmdSample");
    QCOMPARE(f.desktop.warnings, QStringList());
    QCOMPARE(f.desktop.opened.size(), 1);
    QVERIFY(test::writeBytes(f.previewFolder(), "Zelmora.html", kOld));
    const QStringList before = test::entriesOf(f.previewFolder());
    {
        const test::FileSizeLimit limit(kRoom);
        QVERIFY(limit.ok());
        f.click("cmdSample");
    }
    QCOMPARE(test::readBytes(target), kOld);
    QCOMPARE(test::entriesOf(f.previewFolder()), before);
    QCOMPARE(f.desktop.warnings.size(), 1);
    QVERIFY2(f.desktop.warnings.first().contains(QStringLiteral("ファイルが大きすぎます。")),
             qPrintable(f.desktop.warnings.first()));
    QCOMPARE(f.desktop.opened.size(), 1); // the first preview only, not the half-written one
}

void TestRealFiles::zelmPageKeepsTheOldFile()
{
    WindowFixture f;
    QVERIFY(openWithFavourites(f));
    const QString target = f.dir.path() + "/out.html";
    QVERIFY(test::writeBytes(f.dir.path(), "out.html", kOld));
    const QStringList before = test::entriesOf(f.dir.path());
    // lowLimit acts in the child alone, so this process needs no block around the run, unlike the
    // window tests.
    const test::ToolRun r =
        page({"--folder", f.favourites(), "--template", f.sampleFolder() + "/T.html", "-o", target},
             lowLimit);
    // Status 1 stands for a failed write. The tests further down expect 2 when the folder or the
    // template cannot be used.
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("File too large"), r.err.constData());
    QCOMPARE(test::readBytes(target), kOld);
    QCOMPARE(test::entriesOf(f.dir.path()), before);
}

void TestRealFiles::zelmImportKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString into = dir.filePath("imported");
    const QString target = into + "/Long.url";
    QVERIFY(test::writeBytes(into, "Long.url", kOld));
    // The title "Long" gives the file name Long.url, which is the old file, hence --force below.
    // The address alone is 19 + 200 = 219 bytes, so the shortcut cannot fit into the 64 bytes
    // allowed.
    QVERIFY(test::writeBytes(dir.path(), "bookmarks.html",
                             "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<DL><p>\r\n<DT><A "
                             "HREF=\"http://example.com/" +
                                 QByteArray(200, 'p') + "\">Long</A>\r\n</DL><p>\r\n"));
    const QStringList before = test::entriesOf(into);
    const test::ToolRun r =
        test::runTool(QStringLiteral(ZELM_IMPORT_EXE),
                      {"--force", dir.filePath("bookmarks.html"), into}, lowLimit);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("File too large"), r.err.constData());
    QCOMPARE(test::readBytes(target), kOld);
    QCOMPARE(test::entriesOf(into), before);
}

void TestRealFiles::specialShortcutsAreSkipped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("entry");   // as the list shows it
    QTest::addColumn<QString>("warning"); // what zelm-page says of it; empty: nothing wrong
    QTest::newRow("FIFO") << "fifo"
                          << "x.url"
                          << "left out x.url: not a regular file";
    // Reading /dev/zero never comes to an end, so the kind of file has to be judged by what the
    // link leads to, before reading until the end.
    QTest::newRow("link to /dev/zero") << "zero"
                                       << "z.url"
                                       << "left out z.url: not a regular file";
    // RLIMIT_FSIZE has no say over reading and is not lowered here, so this reason comes from the
    // program's own bound on the size of a shortcut.
    QTest::newRow("sparse file of 1 GB") << "sparse"
                                         << "s.url"
                                         << "left out s.url: File too large";
    QTest::newRow("file that fails to read") << "failing"
                                             << "m.url"
                                             << "left out m.url: Input/output error";
    // The opposite case: the ending .url does not make a folder a shortcut. It is walked like any
    // other, its file is listed below it, and nobody complains.
    QTest::newRow("folder named a.url") << "folder"
                                        << "a.url\\inner.url"
                                        << "";
}

void TestRealFiles::specialShortcutsAreSkipped()
{
    QFETCH(QString, kind);
    QFETCH(QString, entry);
    QFETCH(QString, warning);
    WindowFixture f;
    QVERIFY(test::writeBytes(f.favourites(), "good.url", test::shortcut("http://good/")));
    // The part before the first backslash is what has to be planted in the favourites:
    // "a.url\inner.url" gives "a.url", while "x.url" has no backslash and stays whole.
    const QString path = f.favourites() + "/" + entry.section(u'\\', 0, 0);
    if (kind == "fifo")
        QVERIFY(makeFifo(path));
    else if (kind == "zero")
        QVERIFY(QFile::link("/dev/zero", path));
    else if (kind == "sparse")
        QVERIFY(makeSparse(path, qint64(1) << 30));
    else if (kind == "failing")
        QVERIFY(QFile::link("/proc/self/mem", path)); // reading it fails, even for root
    else
        QVERIFY(test::writeBytes(path, "inner.url", test::shortcut("http://inner/")));
    QVERIFY(f.writeTemplate("T.html", kTemplate));
    QVERIFY(f.open());

    const QByteArray fromWindow = windowPage(f, "T.html");
    // The entry is still in the list. It is dropped only when the page is made, which is why the
    // page below lacks it.
    QVERIFY(f.lstEdit()->findItems(entry, Qt::MatchExactly).size() == 1);
    QByteArrayList expected{"<a href=\"http://good/\">good</a>|Favorites"};
    if (warning.isEmpty()) // a folder of that name: its shortcut is listed
        expected.append("<a href=\"http://inner/\">inner</a>|a.url");
    QCOMPARE(entryLines(fromWindow), expected);
    QVERIFY(f.desktop.warnings.isEmpty()); // the window leaves failing entries out silently

    QByteArray err;
    const QByteArray fromTool = toolPage(f, "T.html", &err);
    // Both programs must leave out the same entries and write the rest alike, and the tool's
    // messages must not find their way into the page.
    QCOMPARE(fromTool, fromWindow);
    const QString said = QString::fromUtf8(err);
    if (warning.isEmpty())
        QVERIFY(said.isEmpty());
    else
        QCOMPARE(said, "zelm-page: " + warning + "\n");
}

void TestRealFiles::specialTemplatesAreReported_data()
{
    // One failure in two wordings: the window warns in Japanese, zelm-page reports in English.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("japanese");
    QTest::addColumn<QString>("english");
    QTest::newRow("FIFO") << "fifo"
                          << "通常のファイルではありません。"
                          << "not a regular file";
    QTest::newRow("sparse file of 1 GB") << "sparse"
                                         << "ファイルが大きすぎます。"
                                         << "File too large";
    QTest::newRow("file that fails to read") << "failing"
                                             << "入出力エラーが発生しました。"
                                             << "Input/output error";
}

void TestRealFiles::specialTemplatesAreReported()
{
    QFETCH(QString, kind);
    QFETCH(QString, japanese);
    QFETCH(QString, english);
    WindowFixture f;
    QVERIFY(QDir().mkpath(f.sampleFolder()));
    const QString path = f.sampleFolder() + "/x.html";
    if (kind == "fifo")
        QVERIFY(makeFifo(path));
    else if (kind == "sparse")
        QVERIFY(makeSparse(path, qint64(1) << 30));
    else
        QVERIFY(QFile::link("/proc/self/mem", path));
    QVERIFY(test::writeBytes(f.favourites(), "good.url", test::shortcut("http://good/")));
    QVERIFY(f.open());
    f.addAllFavourites();
    f.click("cmdNext");
    // Choosing the template succeeds even though it cannot be read: its name is on offer, and the
    // failure only shows as a warning, with the text box left empty.
    QVERIFY(f.chooseTemplate("x.html"));
    QCOMPARE(f.desktop.warnings.size(), 1);
    QVERIFY2(f.desktop.warnings.first().contains(japanese), qPrintable(f.desktop.warnings.first()));
    QVERIFY(f.txtMain()->text().isEmpty());

    const test::ToolRun r = page({"--folder", f.favourites(), "--template", path});
    // An unreadable shortcut is left out and the run still ends with 0, but without a template
    // there is no page to make, so the run stops with 2.
    QCOMPARE(r.status, 2);
    QCOMPARE(QString::fromUtf8(r.err),
             "zelm-page: cannot read the template " + path + ": " + english + "\n");
}

void TestRealFiles::aFolderTypedAsTheWindowShowsIt_data()
{
    QTest::addColumn<QByteArray>("folder"); // its name's bytes, below the favourites
    QTest::addColumn<QString>("typed");     // what the user types after the favourites' path
    QTest::newRow("UTF-8") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac") << u"/日本"_qs;
    QTest::newRow("code page 932") << QByteArray("\x93\xfa\x96\x7b") << u"/日本"_qs;
    // 表 is 95 5C in code page 932, and 5C is also the backslash. Code that split the raw bytes at
    // 5C would cut this name after its first byte.
    QTest::newRow("code page 932, trail byte 5C")
        << QByteArray("\x95\x5c\x8c\x76\x8e\x5a") << u"/表計算"_qs;
    QTest::newRow("two code page 932 folders, one typed with a \\")
        << QByteArray("\x83\x6a\x83\x85\x81\x5b\x83\x58/\x97\x5c\x92\xe8\x95\x5c")
        << u"/ニュース\\予定表"_qs;
    // E9 begins a two-byte character in code page 932 but nothing follows it, and it is no
    // complete UTF-8 either. The list shows U+FFFD for it, and typing that back must still lead to
    // the folder.
    QTest::newRow("neither, as the list shows it") << QByteArray("caf\xe9") << u"/caf\uFFFD"_qs;
}

void TestRealFiles::aFolderTypedAsTheWindowShowsIt()
{
    QFETCH(QByteArray, folder);
    QFETCH(QString, typed);
    WindowFixture f;
    QVERIFY(QDir().mkpath(f.favourites()));
    // The names are written as raw bytes, because a QString cannot carry a byte such as a lone E9
    // through to the file system unchanged.
    test::RawNames files(f.favourites());
    QVERIFY(files.write(folder + "/a.url", test::shortcut("http://typed/")));
    QVERIFY(f.writeTemplate("T.html", kTemplate));
    QVERIFY(f.open());
    f.txtFolder()->setText(f.favourites() + typed);
    f.click("cmdSearch");
    QCOMPARE(f.lstFilePath()->count(), 1);
    // The entry is named from the typed folder on. Had the favourites themselves been walked, the
    // folder's name would stand before it.
    QCOMPARE(f.lstFilePath()->item(0), QStringLiteral("a.url"));
    f.click("cmdAll");
    f.click("cmdAdd");
    f.click("cmdNext");
    QVERIFY(f.chooseTemplate("T.html"));
    f.click("cmdExe");
    QVERIFY2(f.window->state().PageText.contains("http://typed/"),
             qPrintable(f.window->state().PageText));
    // zelm-page takes the folder as typed too.
    const test::ToolRun r =
        page({"--folder", f.favourites() + typed, "--template", f.sampleFolder() + "/T.html"});
    QVERIFY2(r.status == 0, r.err.constData());
    QVERIFY(r.out.contains("http://typed/"));
}

void TestRealFiles::exactNamesReachThePage_data()
{
    QTest::addColumn<QByteArray>("name"); // the file's real path bytes below the folder
    QTest::addColumn<QString>("shown");   // what the list shows
    QTest::addColumn<QByteArray>("line"); // what the page holds for it
    QTest::addColumn<QString>("walked");  // the caption's last folder below the root
    // Code page 932, in which the page is written, has no character for the replaced byte, so "?"
    // takes its place. The last column is empty because the file lies directly in the root.
    QTest::newRow("Latin-1 name, neither UTF-8 nor code page 932")
        << QByteArray("caf\xe9.url") << QStringLiteral("caf\uFFFD.url")
        << QByteArray("<a href=\"http://name/\">caf?</a>|Favorites\r\n<BR>\r\n") << QString();
    // Names as unzip leaves them from a Japanese Windows archive; 表, 能, ソ and 予 end in the
    // byte of "\".
    QTest::newRow("code page 932 name")
        << QByteArray("\x93\xfa\x96\x7b.url") << QStringLiteral("日本.url")
        << QByteArray("<a href=\"http://name/\">\x93\xfa\x96\x7b</a>|Favorites\r\n<BR>\r\n")
        << QString();
    QTest::newRow("code page 932, trail byte 5C")
        << QByteArray("\x95\x5c\x8c\x76\x8e\x5a.url") << QStringLiteral("表計算.url")
        << QByteArray("<a href=\"http://name/\">\x95\x5c\x8c\x76\x8e\x5a</a>|Favorites\r\n"
                      "<BR>\r\n")
        << QString();
    // The list joins folder and file with a backslash, the caption with a slash, and the page
    // holds the folder's own bytes as its kind. The 5C after 94 and the one after 95 belong to 能
    // and 表 and must not split anything.
    QTest::newRow("code page 932 folder and file, both ending in 5C")
        << QByteArray("\x94\x5c\x97\xcd\x83\x65\x83\x58\x83\x67/\x83\x5c\x83\x74\x83\x67\x95\x5c"
                      ".url")
        << QStringLiteral("能力テスト\\ソフト表.url")
        << QByteArray("<a href=\"http://name/\">\x83\x5c\x83\x74\x83\x67\x95\x5c</a>|"
                      "\x94\x5c\x97\xcd\x83\x65\x83\x58\x83\x67\r\n<BR>\r\n")
        << QStringLiteral("/能力テスト");
    // In the expected kind the 5C after 83 58 is the separator between the folders, while the next
    // one, after 97, is the second half of 予.
    QTest::newRow("two code page 932 folders")
        << QByteArray("\x83\x6a\x83\x85\x81\x5b\x83\x58/\x97\x5c\x92\xe8\x95\x5c/a.url")
        << QStringLiteral("ニュース\\予定表\\a.url")
        << QByteArray("<a href=\"http://name/\">a</a>|\x83\x6a\x83\x85\x81\x5b\x83\x58\\"
                      "\x97\x5c\x92\xe8\x95\x5c\r\n<BR>\r\n")
        << QStringLiteral("/ニュース/予定表");
    // Bytes no character of code page 932 starts with, as a damaged archive may leave.
    for (const char* lone : {"\xfd", "\xfe", "\xff"}) {
        QTest::addRow("code page 932 name with a lone %02X", uint(uchar(*lone)))
            << QByteArray("\x93\xfa") + lone + ".url" << u"\uFFFD\uFFFD\uFFFD.url"_qs
            << QByteArray("<a href=\"http://name/\">??"
                          "?</a>|Favorites\r\n<BR>\r\n")
            << QString();
    }
    QTest::newRow("a folder of a lone FF")
        << QByteArray("\xff/a.url") << u"\uFFFD\\a.url"_qs
        << QByteArray("<a href=\"http://name/\">a</a>|?\r\n<BR>\r\n") << u"/\uFFFD"_qs;
    // A real backslash in a file name counts as a separator for the page, giving title "b" and
    // kind "a", yet no folder was walked, so the caption gains nothing.
    QTest::newRow("backslash in the name")
        << QByteArray("a\\b.url") << QStringLiteral("a\\b.url")
        << QByteArray("<a href=\"http://name/\">b</a>|a\r\n<BR>\r\n") << QString();
    QTest::newRow("ordinary name")
        << QByteArray("Site.url") << QStringLiteral("Site.url")
        << QByteArray("<a href=\"http://name/\">Site</a>|Favorites\r\n<BR>\r\n") << QString();
}

void TestRealFiles::exactNamesReachThePage()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QFETCH(QByteArray, line);
    QFETCH(QString, walked);
    WindowFixture f;
    QVERIFY(QDir().mkpath(f.favourites()));
    test::RawNames files(f.favourites());
    QVERIFY(files.write(name, test::shortcut("http://name/")));
    QVERIFY(f.writeTemplate("T.html", kTemplate));
    QVERIFY(f.open());

    // The caption names the last folder walked by its text; 「選択」 finds the entry by it.
    f.txtFolder()->setText(f.favourites());
    f.click("cmdSearch");
    QCOMPARE(f.lstFilePath()->count(), 1);
    QCOMPARE(f.lstFilePath()->item(0), shown);
    QCOMPARE(f.window->windowTitle(), "Zelmora " + f.favourites() + walked);
    // The last part of the entry without its four characters ".url": "能力テスト\ソフト表.url" gives
    // "ソフト表", and "a\b.url" gives "b".
    f.get<QLineEdit>("txtSearch")->setText(shown.section(u'\\', -1).chopped(4));
    f.click("cmdSelect");
    QVERIFY(f.lstFilePath()->isTicked(0));

    const QByteArray fromWindow = windowPage(f, "T.html");
    // Listing and adding the favourites again inside windowPage must show the same single entry as
    // the search did.
    QCOMPARE(f.lstFilePath()->count(), 1);
    QCOMPARE(f.lstFilePath()->item(0), shown);
    QVERIFY2(fromWindow.contains(line), fromWindow.constData());
    QCOMPARE(toolPage(f, "T.html"), fromWindow);
}

void TestRealFiles::emptyFolderTextWalksNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
}

void TestRealFiles::emptyFolderTextWalksNothing()
{
    QFETCH(QString, text);
    WindowFixture f;
    QVERIFY(test::writeBytes(f.favourites(), "good.url", test::shortcut("http://good/")));
    QVERIFY(f.writeTemplate("T.html", kTemplate));
    QVERIFY(f.open());
    // A search that works comes first, so that the list holds an entry and the caption names a
    // folder. Otherwise an empty list and an unchanged caption would prove nothing about the
    // second search.
    f.txtFolder()->setText(f.favourites());
    f.click("cmdSearch");
    QCOMPARE(f.lstFilePath()->count(), 1);
    const QString caption = f.window->windowTitle();
    f.txtFolder()->setText(text);
    f.click("cmdSearch");
    QCOMPARE(f.desktop.warnings.size(), 1);
    QVERIFY(
        f.desktop.warnings.first().contains(QStringLiteral("ファイルまたはフォルダがありません")));
    QCOMPARE(f.lstFilePath()->count(), 0);
    QVERIFY(f.lstFilePath()->isVisible());
    QCOMPARE(f.window->windowTitle(), caption); // no folder was walked
    // The button must be usable again after the refused search, or the user could not try another
    // folder.
    QVERIFY(f.button("cmdSearch")->isEnabled());

    // The tool gets the same text, blanks included, and must refuse it as well instead of falling
    // back on some other folder.
    const test::ToolRun r = page({"--folder", text, "--template", f.sampleFolder() + "/T.html"});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("cannot list the folder"), r.err.constData());
}

void TestRealFiles::zelmPageSpeaksUp()
{
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(test::writeBytes(favourites, "good.url", test::shortcut("http://good/")));
    // A shortcut needs a second line to be read at all, so this file counts as unreadable. The
    // next one has two lines but no address, which merely leaves it without an entry.
    QVERIFY(test::writeBytes(favourites, "one line.url", "[InternetShortcut]"));
    QVERIFY(test::writeBytes(favourites, "no http.url", "a\r\nb\r\n"));
    QVERIFY(makeFifo(favourites + "/pipe.url"));
    QVERIFY(test::writeBytes(dir.path(), "T.html", kTemplate));
    QVERIFY(test::writeBytes(dir.path(), "plain.html", "<title>no pattern</title>\r\n"));
    const QStringList common{"--folder", favourites, "--template", dir.filePath("T.html")};

    const test::ToolRun loud = page(common);
    QCOMPARE(loud.status, 0);
    QCOMPARE(entryLines(loud.out), QByteArrayList{"<a href=\"http://good/\">good</a>|Favorites"});
    // The file without "http" is read fine; only the unreadable ones are named.
    QCOMPARE(QString::fromUtf8(loud.err),
             QStringLiteral("zelm-page: left out one line.url: the file ends before its second "
                            "line\nzelm-page: left out pipe.url: not a regular file\n"));

    // --quiet silences the messages only: the page and the status stay as they were.
    const test::ToolRun quiet = page(common + QStringList{"--quiet"});
    QCOMPARE(quiet.status, 0);
    QCOMPARE(quiet.out, loud.out);
    QVERIFY(quiet.err.isEmpty());

    // A template without the start and end marks is refused before the output file is created, so
    // a failed run leaves no empty out.html.
    const test::ToolRun noPattern =
        page({"--folder", favourites, "--template", dir.filePath("plain.html"), "-o",
              dir.filePath("out.html")});
    QCOMPARE(noPattern.status, 2);
    QVERIFY2(noPattern.err.contains("has no entry pattern"), noPattern.err.constData());
    QVERIFY(!QFile::exists(dir.filePath("out.html")));
}

// The tests open real windows and widgets, so they need the full application object, where the
// guiless main would not do.
QTEST_MAIN(TestRealFiles)
#include "tst_realfiles.moc"
