// zelm-import against what real bookmark files and real folders do: nesting, odd markup,
// re-imports, full disks, links, two runs at once.

#include "Fixture.h"
#include "bookmarks/BookmarkFile.h"
#include "bookmarks/BrowserStores.h"
#include "bookmarks/ShortcutWriter.h"
#include "listing/FileLister.h"
#include "platform/FileAccess.h"
#include "shortcut/Address.h"
#include "shortcut/ShortcutFile.h"

#include <QFuture>
#include <QProcess>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>
#include <lz4.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zelm;

namespace {

// Builds a flat export whose bookmarks all lie in the root folder. Titles and addresses are put in
// unescaped, so a caller must write "&" and quotes as the markup needs them.
QByteArray exportOf(const QList<QPair<QByteArray, QByteArray>>& bookmarks)
{
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (const auto& [title, href] : bookmarks)
        html += "<DT><A HREF=\"" + href + "\">" + title + "</A>\n";
    return html + "</DL><p>\n";
}

// Every bookmark of a tree as "folder/folder|title|address", in the tree's order.
QStringList flatten(const BookmarkTree& tree)
{
    // Folders are taken by index, so the root's bookmarks come first even when they stand after a
    // subfolder in the file. The expected lists below follow that order.
    QStringList out;
    for (size_t i = 0; i < tree.folders.size(); ++i) {
        QStringList path;
        // Climbs from the folder to the root, index 0, putting each name in front. A folder "Sub"
        // inside "Autre Divers" gives "Autre Divers/Sub"; the root itself adds no name, so its
        // bookmarks start with "|".
        for (int f = int(i); f > 0; f = tree.folders[size_t(f)].parent)
            path.prepend(tree.folders[size_t(f)].name);
        for (const BookmarkTree::Bookmark& b : tree.folders[i].bookmarks)
            out << path.join(u'/') + u'|' + b.title + u'|' + b.href;
    }
    return out;
}

// The bookmarks' addresses, sorted as addressesUnder() gives them.
QStringList addressesOf(const QList<QPair<QByteArray, QByteArray>>& bookmarks)
{
    // Repeated addresses are kept, so that comparing with addressesUnder() also catches a shortcut
    // written twice.
    QStringList out;
    for (const auto& bookmark : bookmarks)
        out << QString::fromUtf8(bookmark.second);
    out.sort();
    return out;
}

// Every address the shortcuts under root hold, as the page would get them.
QStringList addressesUnder(const QString& root)
{
    // Lists and reads the folder with the same functions the page uses, so a shortcut that is on
    // the disk but that the page could not see is missing here too.
    ItemList list;
    if (!ListShortcuts(list, root, RootLengthOf(root), {}))
        return {QStringLiteral("(the folder cannot be listed)")};
    // The text returned above in place of a list makes the comparison fail with a reason; an empty
    // list could pass for an empty folder.
    QStringList out;
    for (const ListedEntry& listed : list.entries) {
        // The value has two layers: the outer one says whether the file could be read, the inner
        // one whether it held an address. Both are checked before the double dereference.
        const ShortcutUrl url = ReadEntryUrl(root, listed.path, listed.nativePath);
        if (url && *url)
            out << **url;
    }
    out.sort();
    return out;
}

// A Firefox-family places.sqlite of the test's own: two roots with folders, a tag (which is no
// folder of bookmarks), a separator and a place: query.
[[nodiscard]] bool makePlaces(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    // An empty script counts as a failure below. sqlite3_exec() accepts it without an error, and a
    // missing data file would otherwise leave a store without tables.
    const QByteArray sql = test::readBytes(QStringLiteral(ZELM_TEST_DATA "/places.sql"));
    const bool ok =
        !sql.isEmpty() && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed before returning, so that the store is complete on the disk when another process or a
    // raw read of its bytes comes next.
    sqlite3_close(db);
    return ok;
}

// A places.sqlite made of the SQL given.
[[nodiscard]] bool makeStore(const QString& path, const QByteArray& sql)
{
    // The SQL is handed over as a C string and ends at its first NUL. A row that needs a NUL
    // inside a value therefore writes char(0) in the SQL itself.
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A Firefox bookmark backup, as "Backup…" writes it: the menu with a link, a separator and a
// folder, the toolbar, tags (which hold no folder of links) and other bookmarks.
QByteArray firefoxBackupJson()
{
    return test::readBytes(QStringLiteral(ZELM_TEST_DATA "/firefox-backup.json"));
}

// The same, as the profile keeps its daily backups.
QByteArray mozLz4(const QByteArray& json)
{
    // LZ4_compressBound() gives the room the worst case needs, so compressing cannot fail for lack
    // of it. Only the first "size" bytes are used in the end.
    QByteArray packed(LZ4_compressBound(int(json.size())), Qt::Uninitialized);
    const int size =
        LZ4_compress_default(json.constData(), packed.data(), int(json.size()), int(packed.size()));
    // The length is given because the signature's eighth byte is a NUL, which belongs to the
    // format.
    QByteArray out("mozLz40\0", 8);
    // Bytes 8 to 11 hold the unpacked size, low byte first, and the packed block starts at byte
    // 12. The rows of firefoxBackups_data() that lie about the size change just these four bytes.
    for (int shift = 0; shift < 32; shift += 8)
        out += char((quint32(json.size()) >> shift) & 0xFF);
    return out + packed.left(size);
}

QByteArray chromiumBookmarks()
{
    return test::readBytes(QStringLiteral(ZELM_TEST_DATA "/chromium-Bookmarks.json"));
}

// Runs the real program in a process of its own. With a home given, HOME points there, so the
// search for browsers sees the test's profiles and not the user's.
test::ToolRun importTool(const QStringList& arguments, const QString& home = {})
{
    QProcess process;
    if (!home.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(ZELM_IMPORT_EXE), arguments);
    test::ToolRun run;
    // A run that does not end within a minute comes back without output, and QProcess's destructor
    // kills what is left of it. A hang thus becomes a failed comparison.
    if (!process.waitForFinished(60000))
        return run;
    // exitCode() means something only after a normal exit, so a crash is reported as -1, a status
    // no test expects.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

// The tests come in two kinds: some call ParseBookmarkFile() and WriteShortcuts() in this process
// and look at the tree and the report, others run zelm-import and look at its status, its output
// and the files. Each makes a temporary folder of its own when it needs one, so they can run in
// any order and alone.
class TestImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void summariesCountInWords_data();
    void summariesCountInWords();
    // By default, writing past the file size limit ends the process with SIGXFSZ. With the signal
    // ignored, the write fails with an error instead, which
    // fullDiskLeavesNoDebrisAndTheRerunCompletes() depends on. QTest calls this before the first
    // test, wherever it is declared.
    void initTestCase() { std::signal(SIGXFSZ, SIG_IGN); }
    void parsesOddMarkup_data();
    void parsesOddMarkup();
    void exportLayouts_data();
    void exportLayouts();
    void reimportAddsWhatIsNewAndDuplicatesNothing();
    void eachAddressIsParsedOnceForAnImport();
    void aNameTakenInAnotherCaseIsNotTakenAgain();
    void aFolderThatCannotBeListedIsNotWrittenInto();
    void fullDiskLeavesNoDebrisAndTheRerunCompletes();
    void hardLinksAreNotWrittenInto();
    void twoRunsAtOnceWriteEveryBookmarkOnce();
    void deepNestingDoesNotCrash();
    void nestingLimitExactly_data();
    void nestingLimitExactly();
    void foldersStopWhereTheWrittenLinksDo();
    void addressesReadBackAsTheStoreHeldThem_data();
    void addressesReadBackAsTheStoreHeldThem();
    void titlesAsTheUserSawThem_data();
    void titlesAsTheUserSawThem();
    void folderNamesLoseTrailingDotsAndBlanks();
    void reimportFindsWhatEarlierVersionsWrote();
    void reimportFindsNamesFromAWindowsArchive();
    void aClaimedFileIsNotMatchedTwice();
    void aNumberedTitleLeavesThePlainNameFree();
    void manyBookmarksOfOneTitle();
    void longTitlesAlikeUpToTheCut();
    void foldersOfOneNameAreNumbered();
    void writesIntoAFuseHome();
    void aKilledImportOnFuseLeavesNoDuplicate();
    void eachSourceReachesThePageOnce_data();
    void eachSourceReachesThePageOnce();
    void placesHeldByARunningBrowser();
    void placesStoresOfEveryShape_data();
    void chromiumRootsOfEveryBrowser();
    void chromiumFilesOfEveryShape_data();
    void chromiumFilesOfEveryShape();
    void firefoxBackups_data();
    void firefoxBackups();
    void placesStoresOfEveryShape();
    void findsTheUsersBrowsers();
    void settingsFilesThatAreFifosHangNothing();
};

// An export's text in UTF-16 behind its byte-order mark.
QByteArray utf16(const QString& text, QStringConverter::Encoding encoding)
{
    // WriteBom puts the byte-order mark in front. Without it, the encoder would give bare UTF-16,
    // and nothing in the bytes would say which order they are in.
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

// Each row is one bookmark in the root folder and the title and address that must come out of it.
// The titles and addresses are chosen so that a wrong reading gives another text, not just a
// missing one.
void TestImport::parsesOddMarkup_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("href");
    // The ">" lies inside the quotes, so it must not end the tag. Ended there, the address would
    // be cut to "?q=a" and the rest would fall into the title.
    QTest::newRow("> inside a quoted address")
        << QByteArray("<DL><p><DT><A HREF=\"http://a/?q=a>b\" ADD_DATE=\"1\">T</A></DL>") << "T"
        << "http://a/?q=a>b";
    QTest::newRow("> inside single quotes")
        << QByteArray("<DL><p><DT><A HREF='http://a/?x>y'>T</A></DL>") << "T"
        << "http://a/?x>y";
    // The three bytes are one character in UTF-8. Read as UTF-16, as the comment seems to ask,
    // neither the tags nor the title would be recognised.
    QTest::newRow("charset words in a comment do not count")
        << QByteArray(
               "<!-- charset=UTF-16 --><DL><p><DT><A HREF=\"http://a/\">\xe6\x97\xa5</A></DL>")
        << QString::fromUtf8("\xe6\x97\xa5") << "http://a/";
    QTest::newRow("charset words in a title do not count")
        << QByteArray("<DL><p><DT><A HREF=\"http://a/\">charset=UTF-16 \xc3\xa9</A></DL>")
        << QString::fromUtf8("charset=UTF-16 \xc3\xa9") << "http://a/";
    // The title's two bytes are the same character as in the row above, but in Shift_JIS. They are
    // not valid UTF-8, so the right title proves that the declared charset was used.
    QTest::newRow("META charset is honoured")
        << QByteArray("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">"
                      "<DL><p><DT><A HREF=\"http://a/\">\x93\xfa</A></DL>")
        << QString::fromUtf8("\xe6\x97\xa5") << "http://a/";
    // Here the charset stands in an attribute of its own, in single quotes, and the single byte E9
    // becomes one letter.
    QTest::newRow("META charset attribute")
        << QByteArray("<meta charset='ISO-8859-1'><DL><p><DT><A HREF=\"http://a/\">\xe9</A></DL>")
        << QString::fromUtf8("\xc3\xa9") << "http://a/";
    QTest::newRow("UTF-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF<DL><p><DT><A HREF=\"http://a/\">\xe6\x97\xa5</A></DL>")
        << QString::fromUtf8("\xe6\x97\xa5") << "http://a/";
    QTest::newRow("blanks around the =, > inside the quotes")
        << QByteArray("<DL><p><DT><A HREF= \"http://a/?a>b\" ADD_DATE =\"1\">T</A></DL>") << "T"
        << "http://a/?a>b";
    // Looking for the text HREF= would find the one inside TITLE first. The attributes have to be
    // read one after another, each with its whole value.
    QTest::newRow("HREF= inside another attribute's value")
        << QByteArray("<DL><p><DT><A TITLE=\"x HREF=http://no/\" HREF=\"http://yes/\">T</A></DL>")
        << "T"
        << "http://yes/";
    // An unquoted value ends at the blank, and when an attribute is given twice the first one
    // counts, as in HTML.
    QTest::newRow("an unquoted address, the first of two")
        << QByteArray("<DL><p><DT><A HREF=http://a/?q ADD_DATE=1 HREF='http://b/'>T</A></DL>")
        << "T"
        << "http://a/?q";
    // The tags inside the title are dropped and their text kept; entities are decoded in the title
    // and in the address alike.
    QTest::newRow("small letters, entities and markup")
        << QByteArray("<dl><p><dt><a href=\"http://a/?x=1&amp;y=2\">T &amp; <b>U</b></a></dl>")
        << "T & U"
        << "http://a/?x=1&y=2";
    QTest::newRow("a < with no > after it stays in the title")
        << QByteArray("<DL><p><DT><A HREF=\"http://a/\">a < b</A></DL>") << "a < b"
        << "http://a/";
    QTest::newRow("UTF-16LE behind its mark")
        << utf16(u"<DL><p><DT><A HREF=\"http://a/\">日本</A></DL>"_qs, QStringConverter::Utf16LE)
        << u"日本"_qs << "http://a/";
    QTest::newRow("UTF-16BE behind its mark")
        << utf16(u"<DL><p><DT><A HREF=\"http://a/\">日本</A></DL>"_qs, QStringConverter::Utf16BE)
        << u"日本"_qs << "http://a/";
    QTest::newRow("UTF-16, a lone surrogate becomes U+FFFD")
        << utf16(u"<DL><p><DT><A HREF=\"http://a/\">a"_qs + QChar(0xD800) + u"b</A></DL>"_qs,
                 QStringConverter::Utf16LE)
        << u"a\uFFFDb"_qs << "http://a/";
    // The text is converted a mebibyte at a time: this pair has its halves in two of them.
    const QString head = u"<DL><p><DT><A HREF=\"http://a/\">a"_qs;
    // Behind the mark, the text before the pair is 512 x 1024 - 1 = 524,287 units long. The high
    // half is then the last unit of the first mebibyte and the low half the first of the next. A
    // converter that forgot its state between two pieces would give two U+FFFD. The long run of
    // blanks shrinks to one in the title.
    QTest::newRow("UTF-16, a pair across two converted pieces")
        << utf16(head + QString(512 * 1024 - 1 - head.size(), u' ') + u"\U0001F600</A></DL>"_qs,
                 QStringConverter::Utf16LE)
        << u"a \U0001F600"_qs << "http://a/";
    // Far more than a name keeps is kept of a long title, and "…" for the rest.
    QTest::newRow("a title is cut after 1,024 bytes that are not blanks")
        << "<DL><p><DT><A HREF=\"http://a/\">" + QByteArray(1000000, ' ') + QByteArray(70000, 'x') +
               "</A></DL>"
        << QString(1024, u'x') + u'…' << "http://a/";
    // "a" and 1,023 dots make the 1,024 bytes. The "…" at the end shows that the title goes on,
    // and so the name does not end in a dot.
    QTest::newRow("a title cut after dots ends in no dot")
        << "<DL><p><DT><A HREF=\"http://a/\">a" + QByteArray(2000, '.') + "b</A></DL>"
        << "a" + QString(1023, u'.') + u'…' << "http://a/";
    // The title takes 10,000 bytes in the file but only 2,000 characters once decoded. Cut at
    // 1,024 raw bytes, about 200 of them would be left, so the cut must not go by the raw length
    // alone.
    QTest::newRow("a title that its cut would leave short is read whole")
        << "<DL><p><DT><A HREF=\"http://a/\">" + QByteArray("&amp;").repeated(2000) + "</A></DL>"
        << QString(2000, u'&') << "http://a/";
    // One byte for "x" and three for each of the 341 letters make 1 + 1,023 = 1,024, so the cut
    // comes after a whole letter. The other 259 letters are what "…" stands for.
    QTest::newRow("a cut falls between whole characters")
        << "<DL><p><DT><A HREF=\"http://a/\">x" + QString(600, u'あ').toUtf8() + "</A></DL>"
        << "x" + QString(341, u'あ') + u'…' << "http://a/";
    // The blanks before the address are dropped, and its first 9 characters count towards the
    // length. One character over the limit is enough for the address to be known as too long
    // later, without all 100,000 being held.
    QTest::newRow("an address too long is kept one character longer than a bookmark keeps")
        << "<DL><p><DT><A HREF=\"  http://a/" + QByteArray(100000, 'q') + "\">T</A></DL>"
        << "T"
        << "http://a/" + QString(kMaxBookmarkAddress + 1 - 9, u'q');
}

void TestImport::parsesOddMarkup()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    QFETCH(QString, href);
    const BookmarkTree tree = ParseBookmarkFile(bytes);
    // The count goes over the whole tree, so a second bookmark made out of a piece of odd markup
    // fails here even if the first one is right.
    QCOMPARE(tree.bookmarkCount(), 1);
    QCOMPARE(tree.folders[0].bookmarks.at(0).title, title);
    QCOMPARE(tree.folders[0].bookmarks.at(0).href, href);
}

// The expected lists are in the form flatten() gives: the root's bookmarks first, then each
// folder's, in the order the folders were met.
void TestImport::exportLayouts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("bookmarks");
    // No list encloses the folders here, and the last link comes after all lists are closed. It
    // must land in the root, not in the folder closed last, and the two "Doc" links must stay in
    // their own folders.
    QTest::newRow("folders without an outer list, as Safari writes them")
        << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<HTML><H1>Bookmarks</H1>\n"
                      "<DT><H3 FOLDED>Favorites</H3>\n<DL><p>\n"
                      "<DT><A HREF=\"http://a.test/\">Doc</A>\n</DL><p>\n"
                      "<DT><H3>Autre Divers</H3>\n<DL><p>\n"
                      "<DT><A HREF=\"http://b.test/\">Doc</A>\n"
                      "<DT><H3>Sub</H3>\n<DL><p>\n<DT><A HREF=\"http://c.test/\">C</A>\n</DL><p>\n"
                      "</DL><p>\n<DT><A HREF=\"http://loose.test/\">Loose</A>\n</HTML>\n")
        << QStringList{"|Loose|http://loose.test/", "Favorites|Doc|http://a.test/",
                       "Autre Divers|Doc|http://b.test/", "Autre Divers/Sub|C|http://c.test/"};
    // "One" is ended by the next <DT>, "Three" by the end of its list. "Four" comes after folder F
    // is closed and so belongs to the root again, which is why it stands before "Three" in the
    // expected list.
    QTest::newRow("an unclosed <A> ends at the next item")
        << QByteArray("<DL><p>\n<DT><A HREF=\"http://one.test/\">One\n"
                      "<DT><A HREF=\"http://two.test/\">Two</A>\n"
                      "<DT><H3>F</H3><DL><p><DT><A HREF=\"http://three.test/\">Three</DL>\n"
                      "<DT><A HREF=\"http://four.test/\">Four\n</DL>\n")
        << QStringList{"|One|http://one.test/", "|Two|http://two.test/", "|Four|http://four.test/",
                       "F|Three|http://three.test/"};
    // The second comment holds a whole folder. It must leave neither the folder nor its bookmark,
    // and what follows must not be nested one level deeper.
    QTest::newRow("a commented bookmark is no bookmark")
        << QByteArray(
               "<DL><p>\n<!-- <DT><A HREF=\"http://hidden.test/\">Hidden</A> -->\n"
               "<DT><A HREF=\"http://seen.test/\">Seen</A>\n"
               "<!--\n<DT><H3>Gone</H3><DL><DT><A HREF=\"http://gone.test/\">G</A></DL>\n-->\n"
               "</DL>\n")
        << QStringList{"|Seen|http://seen.test/"};
    QTest::newRow("an unclosed comment hides the rest")
        << QByteArray(
               "<DL><DT><A HREF=\"http://a.test/\">A</A><!-- <DT><A HREF=\"http://b.test/\">B")
        << QStringList{"|A|http://a.test/"};
}

void TestImport::exportLayouts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, bookmarks);
    // The comparison goes by bookmarks, so a folder that holds none directly does not show by
    // itself, only as a part of the paths below it.
    QCOMPARE(flatten(ParseBookmarkFile(bytes)), bookmarks);
}

void TestImport::reimportAddsWhatIsNewAndDuplicatesNothing()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Favorites");
    // The first import leaves "Same.url" with the old address, and it is that file the second
    // import has to recognise.
    const BookmarkTree before = ParseBookmarkFile(exportOf({{"Same", "http://old/"}}));
    QCOMPARE(WriteShortcuts(before, target, false).written, 1);
    // A bookmark of the same title comes in ahead of the old one.
    const BookmarkTree after =
        ParseBookmarkFile(exportOf({{"Same", "http://new/"}, {"Same", "http://old/"}}));
    // The new bookmark comes first and has the same title, so going by names alone would give it
    // "Same.url" or take it for present. The old file has to be matched by its address before the
    // new bookmark is given a name.
    const ImportReport report = WriteShortcuts(after, target, false);
    QCOMPARE(report.written, 1);
    QCOMPARE(report.existing, 1);
    // accounted() covers both bookmarks, so none of them has dropped out of the report unnoticed.
    QCOMPARE(report.accounted(), 2);
    QCOMPARE(addressesUnder(target), (QStringList{"http://new/", "http://old/"}));
    // The old file keeps its name and its content, and the new bookmark has gone to another name
    // beside it.
    QCOMPARE(test::readBytes(target + "/Same.url"), test::shortcut("http://old/"));
}

void TestImport::eachAddressIsParsedOnceForAnImport()
{
    // Addresses written with their .W copy, and one of another scheme, which is not written:
    // a value is made of each written address once, when its turn comes.
    QTemporaryDir dir;
    const BookmarkTree tree = ParseBookmarkFile(exportOf({{"Book", "http://bücher.example/ページ"},
                                                          {"Plain", "https://a.example/"},
                                                          {"Mail", "mailto:a@b.example"}}));
    // The counter only grows, so the test takes its value before and compares the difference.
    // Three bookmarks go in and two values are made: the mailto one is sorted out without one.
    const quint64 before = Address::MadeFromText();
    const ImportReport report = WriteShortcuts(tree, dir.path(), false);
    QCOMPARE(Address::MadeFromText() - before, quint64(2));
    QCOMPARE(report.written, 2);
    // The file still holds exactly what ShortcutFileBytes() makes of the address, so parsing it
    // just once has cost nothing of the content.
    QCOMPARE(test::readBytes(dir.filePath("Book.url")),
             ShortcutFileBytes(QStringLiteral("http://bücher.example/ページ")));
}

void TestImport::aNameTakenInAnotherCaseIsNotTakenAgain()
{
    QTemporaryDir dir;
    // The name on the disk differs from the wanted one in the letters' case alone, in its ending.
    // A file system that tells the two apart would let "Foo.url" be made beside it.
    QVERIFY(test::writeBytes(dir.path(), "Foo.URL", test::shortcut("http://other/")));
    const ImportReport report =
        WriteShortcuts(ParseBookmarkFile(exportOf({{"Foo", "http://new/"}})), dir.path(), false);
    QCOMPARE(report.written, 1);
    // Never "Foo.url" beside it: on the Windows side the two would be one file.
    QCOMPARE(test::filesUnder(dir.path()), (QStringList{"Foo (2).url", "Foo.URL"}));
    QCOMPARE(test::readBytes(dir.filePath("Foo.URL")), test::shortcut("http://other/"));
}

void TestImport::aFolderThatCannotBeListedIsNotWrittenInto()
{
    // Writable and passable, but its names unreadable: written into blind, a re-import would
    // put "Site (2).url" beside the "Site.url" it cannot see.
    QTemporaryDir dir;
    // The import below runs as another user, who must be able to pass through the temporary
    // folder. QTemporaryDir makes it for its owner alone.
    QVERIFY(test::openToOthers(dir.path()));
    const QString target = dir.filePath("Favorites");
    QVERIFY(test::writeBytes(target, "Tools/Site.url", test::shortcut("http://site/")));
    QVERIFY(test::openToOthers(target));
    // Write and pass, but no read, for the owner and for others: files could be made in the
    // folder, yet its names cannot be listed.
    QVERIFY(QFile::setPermissions(target + "/Tools",
                                  QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::WriteOther | QFileDevice::ExeOther));
    // Gives the folder its rights back however the test ends, also when a check returns early. The
    // guard is declared after the QTemporaryDir and so runs before it, which lets the folder be
    // emptied and removed.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(target + "/Tools", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
    });
    const BookmarkTree tree = ParseBookmarkFile(
        "<DL><p><DT><H3>Tools</H3><DL><p>"
        "<DT><A HREF=\"http://site/\">Site</A><DT><A HREF=\"http://other/\">Other</A>"
        "</DL><p></DL><p>");
    // Permission bits do not hold root back, so a test run as root would find the folder readable.
    // The work is done as an unprivileged user, and what went wrong comes back as text, empty when
    // all is well, to be checked out here.
    const QString failure = test::asUnprivileged([&]() -> QString {
        const ImportReport report = WriteShortcuts(tree, target, false);
        // Both bookmarks count as failed, though the folder is refused as a whole, so the report
        // still adds up to what was asked for.
        if (report.written != 0 || report.failed != 2 || report.accounted() != 2)
            return QStringLiteral("written %1, failed %2").arg(report.written).arg(report.failed);
        // The reason is given once for the folder, not once for each bookmark in it; a second line
        // would make this comparison fail.
        const QString said = report.failures.join(u'\n');
        // Opening it already fails; a folder that opens but cannot be listed (an I/O error)
        // is refused the same way, "cannot read what the folder holds".
        if (said != target + "/Tools: Permission denied")
            return said;
        return {};
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Readable again, to this user too, to see that nothing came beside the old shortcut.
    QVERIFY(QFile::setPermissions(target + "/Tools", QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner));
    // Neither "Site (2).url" nor "Other.url" has come: nothing at all was written into the folder.
    QCOMPARE(test::filesUnder(target), QStringList{"Tools/Site.url"});
}

void TestImport::fullDiskLeavesNoDebrisAndTheRerunCompletes()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Favorites");
    QList<QPair<QByteArray, QByteArray>> bookmarks;
    // Each address has 80 letters and a number at its end, so every shortcut is far longer than
    // the limit set below, and each of them can be told from the others.
    for (int i = 0; i < 50; ++i)
        bookmarks.append({"Site " + QByteArray::number(i),
                          "http://example.com/" + QByteArray(80, 'p') + QByteArray::number(i)});
    const BookmarkTree tree = ParseBookmarkFile(exportOf(bookmarks));
    ImportReport failed;
    {
        // As on a full disk: no file may grow past 10 bytes.
        const test::FileSizeLimit limit(10);
        QVERIFY(limit.ok());
        failed = WriteShortcuts(tree, target, false);
    }
    QCOMPARE(failed.written, 0);
    QCOMPARE(failed.failed, 50);
    // This is the system's text for EFBIG, which shows that the failure came from the write itself
    // and that its reason has reached the report.
    QVERIFY2(failed.failures.first().contains("File too large"),
             qPrintable(failed.failures.first()));
    QCOMPARE(test::entriesOf(target), QStringList{}); // no empty or partial shortcut, no temporary
    const ImportReport rerun = WriteShortcuts(tree, target, false);
    // All 50 are written and none is found present: the failed run has left nothing that a later
    // one could take for a finished shortcut or that would occupy a name.
    QCOMPARE(rerun.written, 50);
    QCOMPARE(rerun.existing, 0);
    QCOMPARE(addressesUnder(target), addressesOf(bookmarks));
}

void TestImport::hardLinksAreNotWrittenInto()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Favorites");
    QVERIFY(test::writeBytes(dir.path(), "outside.txt", "precious"));
    QVERIFY(QDir().mkpath(target));
    // One file now has two names, and writing into "Site.url" would change "outside.txt", which
    // lies outside the target.
    QCOMPARE(::link(QFile::encodeName(dir.filePath("outside.txt")).constData(),
                    QFile::encodeName(target + "/Site.url").constData()),
             0);
    // The last argument is true here, where the other tests pass false, and still the linked file
    // must be left as it is.
    const ImportReport report =
        WriteShortcuts(ParseBookmarkFile(exportOf({{"Site", "http://s/"}})), target, true);
    QCOMPARE(report.written, 1); // under the next name
    QCOMPARE(test::readBytes(dir.filePath("outside.txt")), QByteArray("precious"));
    QCOMPARE(test::readBytes(target + "/Site (2).url"), test::shortcut("http://s/"));
}

void TestImport::twoRunsAtOnceWriteEveryBookmarkOnce()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Favorites");
    QList<QPair<QByteArray, QByteArray>> bookmarks;
    // 2,000 addresses share 50 titles, 40 to each. Both runs therefore want the same numbered
    // names, "Site 0.url" up to "Site 0 (40).url", at nearly the same moment.
    for (int i = 0; i < 2000; ++i)
        bookmarks.append(
            {"Site " + QByteArray::number(i % 50), "http://e/" + QByteArray::number(i)});
    const BookmarkTree tree = ParseBookmarkFile(exportOf(bookmarks));
    // Both runs only read the one tree. It is held by reference, which is sound because result()
    // below waits for both before the function can end.
    QFuture<ImportReport> first =
        QtConcurrent::run([&] { return WriteShortcuts(tree, target, false); });
    QFuture<ImportReport> second =
        QtConcurrent::run([&] { return WriteShortcuts(tree, target, false); });
    const ImportReport a = first.result();
    const ImportReport b = second.result();
    QCOMPARE(a.failed + b.failed, 0);
    // Each run accounts for every bookmark, whether it wrote it or found it. Over both that is
    // 4,000, of which half are written and half found.
    QCOMPARE(a.accounted(), 2000);
    QCOMPARE(b.accounted(), 2000);
    // Between them each bookmark was written once; the other run found it there.
    QCOMPARE(a.written + b.written, 2000);
    QCOMPARE(a.existing + b.existing, 2000);
    // The sorted lists are equal only if no address is missing and none is there twice, so a race
    // that wrote one bookmark under two names would show.
    QCOMPARE(addressesUnder(target), addressesOf(bookmarks));
}

void TestImport::deepNestingDoesNotCrash()
{
    // Deep enough that a parser or writer calling itself once for each level would be likely to
    // run out of stack.
    constexpr int kDepth = 200000;
    QByteArray html = "<DL><p>\n";
    for (int i = 0; i < kDepth; ++i)
        html += "<DT><H3>F</H3>\n<DL><p>\n";
    html += "<DT><A HREF=\"http://deep/\">Deep</A>\n";
    for (int i = 0; i < kDepth; ++i)
        html += "</DL><p>\n";
    html += "</DL><p>\n";
    const BookmarkTree tree = ParseBookmarkFile(html);
    // One more than the depth, because the root is a folder of the tree too. The parser keeps the
    // whole chain; it is the writer that sets a limit.
    QCOMPARE(int(tree.folders.size()), kDepth + 1);
    QCOMPARE(tree.bookmarkCount(), 1);
    // Written, the chain stops at a depth that is said, and every bookmark is told of.
    QTemporaryDir dir;
    const ImportReport report = WriteShortcuts(tree, dir.filePath("Favorites"), false);
    QCOMPARE(report.accounted(), 1);
    // The bookmark is counted as refused, not as failed: nothing went wrong on the disk, the rule
    // on nesting turned it away.
    QCOMPARE(report.refused, 1);
    QVERIFY2(report.failures.first().contains("nested more than 100 folders deep"),
             qPrintable(report.failures.first()));
    // No folder is made for a bookmark that is not written.
    QCOMPARE(test::entriesOf(dir.filePath("Favorites")), QStringList{});
}

void TestImport::nestingLimitExactly_data()
{
    QTest::addColumn<int>("depth"); // folders above the bookmark, below DIR
    QTest::addColumn<bool>("written");
    // The two rows sit on both sides of the limit. The folder the user named does not count, only
    // the folders made below it.
    QTest::newRow("100 deep") << 100 << true;
    QTest::newRow("101 deep") << 101 << false;
}

void TestImport::nestingLimitExactly()
{
    QFETCH(int, depth);
    QFETCH(bool, written);
    BookmarkTree tree;
    int folder = 0;
    // addFolder() returns the index of the new folder, which is the parent for the next, so the
    // loop makes one chain and ends at its deepest folder. A depth of 100 gives F/F/.../F with 100
    // parts.
    for (int i = 0; i < depth; ++i)
        folder = tree.addFolder(folder, "F");
    tree.folders[size_t(folder)].bookmarks = {{"Deep", "http://deep/"}};
    QTemporaryDir dir;
    const ImportReport report = WriteShortcuts(tree, dir.path(), false);
    QCOMPARE(report.written, written ? 1 : 0);
    QCOMPARE(report.refused, written ? 0 : 1);
    // Rebuilds the same chain as a path: "F" as often as the depth says, joined by slashes, with
    // the shortcut's name at the end.
    const QString path = QStringList(QList<QString>(depth, "F")).join(u'/') + "/Deep.url";
    QCOMPARE(QFile::exists(dir.filePath(path)), written);
    QCOMPARE(QFileInfo::exists(dir.filePath("F")), written); // nothing made in vain
}

void TestImport::foldersStopWhereTheWrittenLinksDo()
{
    // A link 50 folders down, and one 150 down along the same chain.
    BookmarkTree tree;
    // The folders are numbered from F1, so that the message and the paths checked below can say
    // exactly where the writing stopped.
    int folder = 0;
    for (int i = 0; i < 150; ++i) {
        folder = tree.addFolder(folder, QStringLiteral("F%1").arg(i + 1));
        // i counts from 0, so this is F50, well inside the limit. F150 below it is past the limit.
        if (i + 1 == 50)
            tree.folders[size_t(folder)].bookmarks = {{"Half", "http://half/"}};
    }
    tree.folders[size_t(folder)].bookmarks = {{"Deep", "http://deep/"}};
    QTemporaryDir dir;
    const ImportReport report = WriteShortcuts(tree, dir.path(), false);
    QCOMPARE(report.written, 1);
    QCOMPARE(report.refused, 1);
    QCOMPARE(report.failures.size(), 1);
    // The message names F51, not F101. F51 is the first folder under which nothing gets written,
    // so it is the first one not made, although the limit itself lies deeper.
    QVERIFY2(report.failures.first().endsWith(
                 "/F50/F51: nested more than 100 folders deep, 1 bookmarks not written"),
             qPrintable(report.failures.first()));
    QStringList chain;
    for (int i = 1; i <= 50; ++i)
        chain << QStringLiteral("F%1").arg(i);
    QCOMPARE(test::filesUnder(dir.path()), QStringList{chain.join(u'/') + "/Half.url"});
    // F50 holds the shortcut and nothing else. Stopping at the limit itself would have left F51 to
    // F100 behind as empty folders.
    QCOMPARE(test::entriesOf(dir.filePath(chain.join(u'/'))), QStringList{"Half.url"});
}

void TestImport::addressesReadBackAsTheStoreHeldThem_data()
{
    // One address for each row and the form it must have when read back. The first rows hold
    // characters that an address parser would like to encode, decode or turn round; the file has
    // to give them back unchanged.
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("read"); // as Zelm's reader gives it back; empty when refused
    QTest::newRow("a > in the query") << "http://a.test/?a>b"
                                      << "http://a.test/?a>b";
    QTest::newRow("a backslash in the path") << "http://a.test/a\\b"
                                             << "http://a.test/a\\b";
    QTest::newRow("a keyword search") << "https://s.test/?q=%s"
                                      << "https://s.test/?q=%s";
    // The escape must be neither decoded to "%" nor escaped a second time to "%2525".
    QTest::newRow("an escape") << "http://a.test/%25"
                               << "http://a.test/%25";
    QTest::newRow("a path outside ASCII") << QString::fromUtf8("http://a.test/カフェ?q=é")
                                          << QString::fromUtf8("http://a.test/カフェ?q=é");
    QTest::newRow("an international host") << QString::fromUtf8("https://bücher.example/")
                                           << QString::fromUtf8("https://bücher.example/");
    // Kept as it was; the page, which looks for "http", leaves it out as it leaves out the
    // user's own shortcuts of that spelling.
    QTest::newRow("the scheme in capitals") << "HTTP://Case.test/A"
                                            << "HTTP://Case.test/A";
    // The part before the letters is 14 characters long, so 65,536 - 14 letters make exactly 64
    // KiB. The next row subtracts 13 and comes to 65,537, the first length that is refused.
    QTest::newRow("64 KiB") << "http://a.test/" + QString(64 * 1024 - 14, u'x')
                            << "http://a.test/" + QString(64 * 1024 - 14, u'x');
    QTest::newRow("64 KiB and one") << "http://a.test/" + QString(64 * 1024 - 13, u'x') << "";
}

void TestImport::addressesReadBackAsTheStoreHeldThem()
{
    QFETCH(QString, href);
    QFETCH(QString, read);
    BookmarkTree tree;
    tree.folders[0].bookmarks = {{"Link", href}};
    QTemporaryDir dir;
    const ImportReport report = WriteShortcuts(tree, dir.path(), false);
    QCOMPARE(report.accounted(), 1);
    // An empty expectation means a refusal: it is counted, its reason is given, and no file is
    // left behind.
    if (read.isEmpty()) {
        QCOMPARE(report.refused, 1);
        QVERIFY2(report.failures.value(0).contains("an address of over 64 KiB"),
                 qPrintable(report.failures.value(0)));
        QCOMPARE(test::filesUnder(dir.path()), QStringList());
        return;
    }
    QCOMPARE(report.written, 1);
    // Read with the shortcut reader directly, not through the listing, because the page's listing
    // leaves out some addresses that the file holds correctly.
    const ShortcutUrl held = AddressOfShortcut(test::readBytes(dir.filePath("Link.url")));
    QCOMPARE(held && *held ? **held : QString("(none)"), read);
    // The comparison with "http" minds the case. For the address in capitals it is false, so the
    // file must hold the address while the page's list stays empty.
    const bool pageFindsIt = read.startsWith("http");
    QCOMPARE(addressesUnder(dir.path()), pageFindsIt ? QStringList{read} : QStringList());
    // And Windows finds an address of ASCII alone in the URL= line.
    const QByteArray bytes = test::readBytes(dir.filePath("Link.url"));
    // The section line "[InternetShortcut]" and its line end take 18 + 2 = 20 bytes, so the URL=
    // line starts at byte 20 and runs to the next carriage return.
    const QByteArray urlLine = bytes.mid(20, bytes.indexOf('\r', 20) - 20);
    // Where char is signed, a byte outside ASCII is negative, so one comparison catches those and
    // NUL alike. Hosts and paths outside ASCII must therefore stand encoded in this line, whatever
    // the rest of the file holds.
    QVERIFY2(std::all_of(urlLine.begin(), urlLine.end(), [](char c) { return c > 0; }),
             urlLine.constData());
}

void TestImport::titlesAsTheUserSawThem_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    // The nine characters that Windows forbids in names become their full-width forms, so the
    // title can still be read as the user wrote it.
    QTest::newRow("each forbidden character")
        << "a\\b/c:d*e?f\"g<h>i|j" << QString::fromUtf8("a＼b／c：d＊e？f＂g＜h＞i｜j.url");
    // The literal is in two parts because "\x07b" would be read as one escape with the b as a
    // further hexadecimal digit.
    QTest::newRow("a control character") << "a\x07"
                                            "b"
                                         << "a_b.url";
    // A tab is white space, as the bookmark file's reader folds it.
    QTest::newRow("a tab") << "a\tb"
                           << "a b.url";
    // The override would make the name show its letters in reverse and hide the real ending. It
    // becomes "_", as a control character does.
    QTest::newRow("a bidirectional override") << QString::fromUtf8("gpj\u202Eexe") << "gpj_exe.url";
    // The dot can stay because ".url" follows it; the name on the disk does not end in a dot. A
    // folder's name has no such ending, see folderNamesLoseTrailingDotsAndBlanks().
    QTest::newRow("a trailing dot") << "written in c."
                                    << "written in c..url";
    QTest::newRow("trailing blanks") << "Index  "
                                     << "Index  .url";
    // A name may take 255 bytes and ".url" takes 4 of them. 83 letters of three bytes are 249, and
    // 253 with the ending; an 84th would make 256.
    QTest::newRow("300 bytes of Japanese") << QString(100, u'語') << QString(83, u'語') + ".url";
    // With letters of one byte the name is filled to the last: 251 + 4 = 255.
    QTest::newRow("a million characters, cut once")
        << QString(1000000, u'x') << QString(251, u'x') + ".url";
    // Half a pair cannot be written in UTF-8. It becomes U+FFFD here, in the name itself, and is
    // not left for the file system's encoding to handle.
    QTest::newRow("a lone high surrogate") << "a" + QString(QChar(0xD83D)) + "b"
                                           << "a\uFFFDb.url";
    QTest::newRow("a lone low surrogate first") << QString(QChar(0xDE00)) + "b"
                                                << "\uFFFDb.url";
    // 249 letters, the four bytes of the pair and ".url" would be 257 bytes. The pair is dropped
    // whole, and "tail" is not moved up into the two bytes still free.
    QTest::newRow("a pair of surrogates is not split at the cut")
        << QString(249, u'x') + QString::fromUtf8("\U0001F600") + "tail"
        << QString(249, u'x') + ".url";
    // With nothing left of the title, the name comes from the address's host. A title of dots
    // alone counts as empty too.
    QTest::newRow("untitled, by its host") << ""
                                           << "host.example.url";
    QTest::newRow("only dots, by its host") << "..."
                                            << "host.example.url";
}

void TestImport::titlesAsTheUserSawThem()
{
    QFETCH(QString, title);
    QFETCH(QString, file);
    BookmarkTree tree;
    tree.folders[0].bookmarks = {{title, "http://host.example/page"}};
    QTemporaryDir dir;
    QCOMPARE(WriteShortcuts(tree, dir.path(), false).written, 1);
    // The one file in the folder must have the expected name; a second file, or a numbered name,
    // would fail here as well.
    QCOMPARE(test::filesUnder(dir.path()), QStringList{file});
    // The name itself, before a file system's encoding could mend it.
    if (!SafeFileName(title).isEmpty())
        QCOMPARE(ShortcutFileName(SafeFileName(title), 1), file);
}

void TestImport::folderNamesLoseTrailingDotsAndBlanks()
{
    BookmarkTree tree;
    // The name ends in a dot and a blank, and both have to go, in whichever order they stand.
    // Windows drops them from the end of a name, so two different folders could become one there.
    const int folder = tree.addFolder(0, "Version 2. ");
    tree.folders[size_t(folder)].bookmarks = {{"Notes.", "http://host.example/"}};
    QTemporaryDir dir;
    QCOMPARE(WriteShortcuts(tree, dir.path(), false).written, 1);
    // The folder loses its ending and the file in it keeps the title's dot, which shows that the
    // two kinds of name follow different rules.
    QCOMPARE(test::filesUnder(dir.path()), QStringList{"Version 2/Notes..url"});
}

void TestImport::reimportFindsWhatEarlierVersionsWrote()
{
    // Files as earlier versions named them and wrote their addresses.
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "News_ Daily/Zelm _ Home.url",
                             test::shortcut("http://zelm.test/home")));
    // This old file holds the ">" as %3E while the bookmark has it plain. The two have to count as
    // the same address, or each new import would write it again.
    QVERIFY(test::writeBytes(dir.path(), "News_ Daily/Query.url",
                             test::shortcut("http://zelm.test/?a%3Eb")));
    QVERIFY(test::writeBytes(dir.path(), "News_ Daily/無題.url",
                             test::shortcut("http://untitled.test/")));
    // The last version dropped a title's trailing dot.
    QVERIFY(test::writeBytes(dir.path(), "News_ Daily/written in c.url",
                             test::shortcut("http://c.test/")));
    // The last but one made a title's tab "_", its "|" full width; a title of a tab alone
    // named "_".
    QVERIFY(test::writeBytes(dir.path(), u"News_ Daily/Tab_here ｜ now.url"_qs,
                             test::shortcut("http://tab.test/")));
    QVERIFY(test::writeBytes(dir.path(), "News_ Daily/_.url", test::shortcut("http://lone.test/")));
    BookmarkTree tree;
    // Today's name for this folder would have a full-width colon. The writer has to find "News_
    // Daily" on the disk and go on in it.
    const int news = tree.addFolder(0, "News: Daily");
    // Each bookmark meets one of the files above, for its own reason: a replaced character, an
    // escaped address, an empty title, a dropped dot, a tab beside a bar, and a title that is a
    // tab alone.
    tree.folders[size_t(news)].bookmarks = {{"Zelm | Home", "http://zelm.test/home"},
                                            {"Query", "http://zelm.test/?a>b"},
                                            {"", "http://untitled.test/"},
                                            {"written in c.", "http://c.test/"},
                                            {"Tab\there | now", "http://tab.test/"},
                                            {"\t", "http://lone.test/"}};
    const ImportReport report = WriteShortcuts(tree, dir.path(), false);
    // Nothing is written and all six are found. One rule for old names forgotten would show as one
    // written and five existing.
    QCOMPARE(report.written, 0);
    QCOMPARE(report.existing, 6);
    // The folder looks as before, so no second folder and no file of the new spelling has come
    // beside the old ones.
    QCOMPARE(test::filesUnder(dir.path()),
             (QStringList{"News_ Daily/Query.url", u"News_ Daily/Tab_here ｜ now.url"_qs,
                          "News_ Daily/Zelm _ Home.url", "News_ Daily/_.url",
                          "News_ Daily/written in c.url", "News_ Daily/無題.url"}));
}

void TestImport::reimportFindsNamesFromAWindowsArchive()
{
    QTemporaryDir dir;
    // These names are no valid UTF-8, so the ordinary file helpers, which go through QString,
    // could not make them. RawNames takes the bytes as they are.
    test::RawNames files(dir.path());
    // 能力テスト\ソフト表.url in code page 932, as unzip leaves it.
    const QByteArray folder = "\x94\x5c\x97\xcd\x83\x65\x83\x58\x83\x67";
    // In this code page the second byte of some letters equals the backslash. It is a part of the
    // letter here and must not be read as a path separator.
    QVERIFY(files.write(folder + "/\x83\x5c\x83\x74\x83\x67\x95\x5c.url",
                        test::shortcut("http://soft.example/")));
    files.made(folder + "/" + u"新着.url"_qs.toUtf8());
    BookmarkTree tree;
    const int tests = tree.addFolder(0, u"能力テスト"_qs);
    // The first bookmark is on the disk already under its name in the old encoding; the second is
    // new and has to find the way into the same folder.
    tree.folders[size_t(tests)].bookmarks = {{u"ソフト表"_qs, "http://soft.example/"},
                                             {u"新着"_qs, "http://new.example/"}};
    const ImportReport report = WriteShortcuts(tree, dir.path(), false);
    QCOMPARE(report.existing, 1);
    QCOMPARE(report.written, 1);
    QCOMPARE(report.folders, 1);
    // The new one goes into the folder that is there, not into a second one of the same text.
    const QByteArray root = QFile::encodeName(dir.path());
    // Checked by the raw bytes of the path: the new file's name is UTF-8 while the folder keeps
    // the bytes the archive gave it. The line below makes sure that no second folder was made with
    // a UTF-8 name.
    QCOMPARE(TypeOfEntry(root + '/' + folder + '/' + u"新着.url"_qs.toUtf8()), EntryType::File);
    QCOMPARE(TypeOfEntry(root + '/' + u"能力テスト"_qs.toUtf8()), EntryType::Missing);
}

void TestImport::aClaimedFileIsNotMatchedTwice()
{
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "Twice.url", test::shortcut("http://twice.test/")));
    BookmarkTree tree;
    // The two bookmarks are alike in title and address. The first claims the file that is there,
    // and a claimed file no longer answers for another bookmark, so the second is written under
    // the next name.
    tree.folders[0].bookmarks = {{"Twice", "http://twice.test/"}, {"Twice", "http://twice.test/"}};
    const ImportReport report = WriteShortcuts(tree, dir.path(), false);
    QCOMPARE(report.existing, 1);
    QCOMPARE(report.written, 1);
    QCOMPARE(test::filesUnder(dir.path()), (QStringList{"Twice (2).url", "Twice.url"}));
    QCOMPARE(test::readBytes(dir.filePath("Twice (2).url")), test::shortcut("http://twice.test/"));
}

void TestImport::aNumberedTitleLeavesThePlainNameFree()
{
    // As an export of Zelm's own shortcuts holds them: "Same (2)" may come before "Same".
    QTemporaryDir dir;
    // "Same (2)" is a title here and not a number the writer gave. It takes the name "Same
    // (2).url" without using up "Same.url", so the first "Same" gets the plain name. The second
    // "Same" finds 2 taken and becomes 3.
    const ImportReport report =
        WriteShortcuts(ParseBookmarkFile(exportOf({{"Same (2)", "http://b.test/"},
                                                   {"Same", "http://a.test/"},
                                                   {"Same", "http://c.test/"}})),
                       dir.path(), false);
    QCOMPARE(report.written, 3);
    QCOMPARE(test::filesUnder(dir.path()),
             (QStringList{"Same (2).url", "Same (3).url", "Same.url"}));
    // The contents are checked as well as the names, because the same three names could also come
    // about with the addresses exchanged.
    QCOMPARE(test::readBytes(dir.filePath("Same.url")), test::shortcut("http://a.test/"));
    QCOMPARE(test::readBytes(dir.filePath("Same (2).url")), test::shortcut("http://b.test/"));
    QCOMPARE(test::readBytes(dir.filePath("Same (3).url")), test::shortcut("http://c.test/"));
}

void TestImport::manyBookmarksOfOneTitle()
{
    // A writer that began at "(2)" again for each bookmark would try about 200 million names in
    // all, 1 + 2 + ... + 20,000. The test would then run far too long, without any check failing.
    constexpr int kCount = 20000;
    QList<QPair<QByteArray, QByteArray>> bookmarks;
    for (int i = 0; i < kCount; ++i)
        bookmarks.append({"Same", "http://e/" + QByteArray::number(i)});
    QTemporaryDir dir;
    const QString target = dir.filePath("Favorites");
    const ImportReport report =
        WriteShortcuts(ParseBookmarkFile(exportOf(bookmarks)), target, false);
    QCOMPARE(report.written, kCount);
    const QStringList files = test::filesUnder(target);
    QCOMPARE(files.size(), kCount);
    // The first name has no number and the last is 20,000. With exactly 20,000 files in all, the
    // numbers have neither a gap nor one past the end.
    QVERIFY(files.contains("Same.url") && files.contains("Same (20000).url"));
}

void TestImport::longTitlesAlikeUpToTheCut()
{
    // 300 "あ" of three bytes each, then what tells them apart: past what a name keeps.
    const QByteArray same = QString(300, QChar(0x3042)).toUtf8();
    // The digit that tells the titles apart stands behind 900 bytes and is lost in each name, so
    // the three compete for one name. The third address has its scheme in capitals, for the second
    // import below.
    const QList<QPair<QByteArray, QByteArray>> bookmarks{{same + "1", "http://one.test/"},
                                                         {same + "2", "http://two.test/"},
                                                         {same + "3", "HTTP://three.test/"}};
    QTemporaryDir dir;
    const ImportReport first =
        WriteShortcuts(ParseBookmarkFile(exportOf(bookmarks)), dir.path(), false);
    QCOMPARE(first.written, 3);
    // 83 characters fill 249 bytes beside ".url"; " (2).url" leaves room for 82.
    const QString whole(83, QChar(0x3042));
    const QString cut(82, QChar(0x3042));
    // The names with 82 letters sort first, because the blank before "(2)" comes ahead of a
    // further letter.
    QCOMPARE(test::filesUnder(dir.path()),
             (QStringList{cut + " (2).url", cut + " (3).url", whole + ".url"}));
    QCOMPARE(test::readBytes(dir.filePath(whole + ".url")), test::shortcut("http://one.test/"));
    QCOMPARE(test::readBytes(dir.filePath(cut + " (3).url")), test::shortcut("HTTP://three.test/"));
    // Read again in another order, each finds its own file, the scheme's letters aside.
    const ImportReport again =
        WriteShortcuts(ParseBookmarkFile(exportOf({{same + "3", "http://three.test/"},
                                                   bookmarks[1],
                                                   {same + "4", "http://four.test/"},
                                                   bookmarks[0]})),
                       dir.path(), false);
    // The titles are cut alike, so a bookmark can find its file by the address alone. Three do,
    // though the order has changed and one scheme is written in small letters now. Only the fourth
    // is new, and it takes the next number.
    QCOMPARE(again.existing, 3);
    QCOMPARE(again.written, 1);
    QCOMPARE(test::readBytes(dir.filePath(cut + " (4).url")), test::shortcut("http://four.test/"));
    QCOMPARE(test::filesUnder(dir.path()).size(), 4);
}

void TestImport::foldersOfOneNameAreNumbered()
{
    QByteArray html = "<DL><p>";
    // The folders are taken in this order. "dup" meets "Dup", since case does not count, and
    // becomes "dup (2)". "Dup (2)" then finds its own name taken and becomes "Dup (2) (2)". The
    // last "Dup" finds 2 taken as well and becomes "Dup (3)".
    for (const char* name : {"Dup", "dup", "Dup (2)", "Dup"})
        html += "<DT><H3>" + QByteArray(name) + "</H3><DL><p><DT><A HREF=\"http://x.test/" +
                QByteArray(name).toPercentEncoding() + "\">L</A></DL><p>";
    QTemporaryDir dir;
    QCOMPARE(WriteShortcuts(ParseBookmarkFile(html + "</DL>"), dir.path(), false).written, 4);
    QCOMPARE(test::filesUnder(dir.path()),
             (QStringList{"Dup (2) (2)/L.url", "Dup (3)/L.url", "Dup/L.url", "dup (2)/L.url"}));
    // Two sibling folders of one name stay two folders, although their bookmarks have the same
    // title and address. Merged, the second link would have been lost or numbered in the first
    // folder.
    QCOMPARE(test::readBytes(dir.filePath("Dup (3)/L.url")), test::shortcut("http://x.test/Dup"));
}

void TestImport::writesIntoAFuseHome()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString source = dir.filePath("bookmarks.html");
    QVERIFY(test::writeBytes(dir.path(), "bookmarks.html",
                             exportOf({{"One", "http://one.example/"},
                                       {"Two", "http://two.example/"},
                                       {"Two", "http://two.example/other"}})));
    const QString target = home + "/Favorites";
    {
        // "disk" holds the files and "home" is where they appear. The mount lives as long as this
        // block; its end unmounts the folder, and the files stay in "disk" for the second mount
        // below.
        test::FuseMount mount(dir.filePath("disk"), home);
        // Where no FUSE mount can be made, the test is skipped with the reason, since that says
        // nothing about the importer.
        if (!mount.whyNot().isEmpty())
            QSKIP(qPrintable(mount.whyNot()));
        const test::ToolRun first = importTool({source, target});
        QVERIFY2(first.status == 0, first.err.constData());
        QCOMPARE(test::filesUnder(target), (QStringList{"One.url", "Two (2).url", "Two.url"}));
        QCOMPARE(test::readBytes(target + "/Two (2).url"),
                 test::shortcut("http://two.example/other"));
        // At once again, while the mount's cached attributes still show the hard link each
        // file was made by for a moment: the files are known by what they hold.
        const test::ToolRun second = importTool({source, target});
        QCOMPARE(second.status, 0);
        QVERIFY2(second.out.contains("skipped 3 bookmarks: 3 already there"),
                 second.out.constData());
        QCOMPARE(test::filesUnder(target), (QStringList{"One.url", "Two (2).url", "Two.url"}));
    }
    // The next night's run, on a mount whose cached attributes no longer show the hard link
    // the files were made by for a moment.
    test::FuseMount mount(dir.filePath("disk"), home);
    // Here a failure is no reason to skip: a mount has worked once on this machine a moment ago.
    QVERIFY2(mount.whyNot().isEmpty(), qPrintable(mount.whyNot()));
    const test::ToolRun again = importTool({source, target});
    QCOMPARE(again.status, 0);
    QVERIFY2(again.out.contains("skipped 3 bookmarks: 3 already there"), again.out.constData());
    QCOMPARE(test::filesUnder(target), (QStringList{"One.url", "Two (2).url", "Two.url"}));
}

void TestImport::aKilledImportOnFuseLeavesNoDuplicate()
{
    QTemporaryDir dir;
    // All bookmarks share one title, so every file has a numbered name. A half-finished file that
    // a later run did not recognise would push its bookmark on to a further number and so make a
    // duplicate.
    constexpr int kCount = 3000;
    QList<QPair<QByteArray, QByteArray>> bookmarks;
    for (int i = 0; i < kCount; ++i)
        bookmarks.append({"Same", "http://e.test/" + QByteArray::number(i)});
    QVERIFY(test::writeBytes(dir.path(), "bookmarks.html", exportOf(bookmarks)));
    const QString source = dir.filePath("bookmarks.html");
    const QString target = dir.filePath("home/Favorites");
    test::FuseMount mount(dir.filePath("disk"), dir.filePath("home"));
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    // Three runs are killed one after the other, and each goes on from what the one before has
    // left, so leftovers could pile up.
    for (int round = 0; round < 3; ++round) {
        QProcess killed;
        killed.start(QStringLiteral(ZELM_IMPORT_EXE), {source, target});
        QVERIFY(killed.waitForStarted());
        // The kill comes once there are more than 100, 200 and 300 shortcuts, in the middle of the
        // writing. A run that has ended by itself also ends the wait, so a fast machine does not
        // fail the test.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(target).entryList({"*.url"}).size() > 100 * (round + 1) ||
                                     killed.state() == QProcess::NotRunning,
                                 20000);
        // kill() sends SIGKILL, which the program cannot catch: it has no chance to remove a
        // temporary file or finish the one it is at.
        killed.kill();
        killed.waitForFinished();
    }
    const test::ToolRun clean = importTool({source, target});
    QCOMPARE(clean.status, 0);
    const QStringList addresses = addressesUnder(target);
    // The count shows that nothing is missing or extra, and the set below that no address is there
    // twice. Either check alone could pass with one address doubled and another lost.
    QCOMPARE(addresses.size(), kCount);
    QCOMPARE(QSet<QString>(addresses.begin(), addresses.end()).size(), kCount);
}

void TestImport::eachSourceReachesThePageOnce_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("files");
    // "source" picks what the test below writes to the disk. The addresses are in sorted order, as
    // addressesUnder() gives them.
    QTest::newRow("bookmark export")
        << "export" << QStringList{"http://news.example/", "https://www.debian.org/"}
        << QStringList{"Bookmarks bar/News/News site.url", "Bookmarks bar/その他/Debian.url"};
    QTest::newRow("bookmark export in UTF-16LE")
        << "utf16le" << QStringList{"http://news.example/", "https://www.debian.org/"}
        << QStringList{"Bookmarks bar/News/News site.url", "Bookmarks bar/その他/Debian.url"};
    QTest::newRow("bookmark export in UTF-16BE")
        << "utf16be" << QStringList{"http://news.example/", "https://www.debian.org/"}
        << QStringList{"Bookmarks bar/News/News site.url", "Bookmarks bar/その他/Debian.url"};
    // This source holds one link more than the exports do, in a root of its own, so the expected
    // lists differ.
    QTest::newRow("Chromium Bookmarks")
        << "chromium"
        << QStringList{"http://news.example/", "https://other.example/", "https://www.debian.org/"}
        << QStringList{"Bookmarks bar/News/News site.url", "Bookmarks bar/その他/Debian.url",
                       "Other bookmarks/Other.url"};
    // The tagged bookmark is expected once, in its folder. Its tag must not bring in a second copy
    // or a folder of the tag's name.
    QTest::newRow("Firefox places.sqlite")
        << "firefox"
        << QStringList{"http://news.example/", "https://tagged.example/",
                       "https://www.mozilla.org/"}
        << QStringList{"Bookmarks Toolbar/News/News site.url",
                       "Bookmarks Toolbar/その他/Mozilla.url", "Other Bookmarks/Tagged.url"};
}

void TestImport::eachSourceReachesThePageOnce()
{
    QFETCH(QString, source);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    QString path;
    if (source == "export" || source.startsWith("utf16")) {
        // One text serves all three encodings, so the three rows must give the same files. The
        // script link in it is left out without making the run a failure: the status is still 0.
        const QString text = u"<DL><p><DT><H3>Bookmarks bar</H3><DL><p>"
                             "<DT><A HREF=\"https://www.debian.org/\">Debian</A>"
                             "<DT><H3>News</H3><DL><p>"
                             "<DT><A HREF=\"http://news.example/\">News site</A></DL><p>"
                             "<DT><A HREF=\"javascript:x()\">Script</A></DL><p></DL>"_qs;
        path = dir.filePath("bookmarks.html");
        QVERIFY(test::writeBytes(dir.path(), "bookmarks.html",
                                 source == "export"    ? text.toUtf8()
                                 : source == "utf16le" ? utf16(text, QStringConverter::Utf16LE)
                                                       : utf16(text, QStringConverter::Utf16BE)));
    } else if (source == "chromium") {
        path = dir.filePath("Bookmarks");
        QVERIFY(test::writeBytes(dir.path(), "Bookmarks", chromiumBookmarks()));
    } else {
        path = dir.filePath("places.sqlite");
        QVERIFY(makePlaces(path));
    }
    const QString target = dir.filePath("Favorites");
    // The same call for every kind of source: the program gets just a path and has to tell by
    // itself what it has been given.
    const test::ToolRun r = importTool({path, target});
    QCOMPARE(r.status, 0);
    QCOMPARE(test::filesUnder(target), files);
    QCOMPARE(addressesUnder(target), addresses); // each once
}

void TestImport::placesHeldByARunningBrowser()
{
    QTemporaryDir dir;
    const QString places = dir.filePath("places.sqlite");
    QVERIFY(makePlaces(places));
    // One pipe tells the test that the store is ready, the other holds the child in place. Nothing
    // is ever written to the second, so the child waits in read() until the guard below kills it.
    int toChild[2];
    int toParent[2];
    QCOMPARE(::pipe(toChild), 0);
    QCOMPARE(::pipe(toParent), 0);
    // A real second process is needed, because locks on files are held by a process and one taken
    // in the test itself would not stand for a browser's.
    const pid_t browser = ::fork();
    if (browser == 0) {
        // As a running browser holds it: in WAL mode, locked, the newest bookmark only in the log.
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(places).constData(), &db);
        // Without automatic checkpoints the new bookmark stays in the -wal file and is not moved
        // into the store. Exclusive locking keeps other connections out for as long as the child
        // lives.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                     "PRAGMA locking_mode=EXCLUSIVE; "
                     "INSERT INTO moz_places VALUES (9, 'https://fresh.example/', 'Fresh'); "
                     "INSERT INTO moz_bookmarks VALUES (90, 1, 9, 5, 1, 'Fresh', 'b1');",
                     nullptr, nullptr, nullptr);
        char ready = 'r';
        (void)!::write(toParent[1], &ready, 1);
        (void)!::read(toChild[0], &ready, 1); // until the import is done
        ::_exit(0);                           // without closing: the log stays as it is
    }
    // However the test ends, the browser ends with it.
    const auto endBrowser = qScopeGuard([&] {
        ::kill(browser, SIGKILL);
        ::waitpid(browser, nullptr, 0);
    });
    char ready = 0;
    // Blocks until the child has sent its byte, so the store is locked and the log written before
    // the import starts. The check for the -wal file below shows that the child's SQL has really
    // worked.
    QCOMPARE(::read(toParent[0], &ready, 1), ssize_t(1));
    QVERIFY(QFile::exists(places + "-wal"));
    // The bytes of both files are kept for comparison: opening such a store in the ordinary way
    // could move the log into it or change its header.
    const QByteArray storeBefore = test::readBytes(places);
    const QByteArray logBefore = test::readBytes(places + "-wal");
    const QString target = dir.filePath("Favorites");
    const test::ToolRun r = importTool({places, target});
    QCOMPARE(r.status, 0);
    // This address is only in the log, so it can come out only if the log was read along with the
    // store.
    QVERIFY2(addressesUnder(target).contains("https://fresh.example/"), r.out.constData());
    QCOMPARE(test::readBytes(places), storeBefore);
    QCOMPARE(test::readBytes(places + "-wal"), logBefore);
}

// The expected status is 0 when all was taken, 1 when something was left out and told of, and 2
// when the store could not be read and nothing was written.
void TestImport::placesStoresOfEveryShape_data()
{
    QTest::addColumn<QByteArray>("sql"); // empty: a damaged file instead
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("message");
    // Only the columns the rows fill are declared. "fk" leads from a bookmark to its row in
    // moz_places, and "parent" to the folder it lies in.
    const QByteArray schema =
        "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
        "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER,"
        " parent INTEGER, position INTEGER, title TEXT, guid TEXT);";
    // In these rows the type is 2 for a folder, 1 for a bookmark and 3 for a separator. The menu
    // is titled 'menu' here but must come out as "Bookmarks Menu", so the known roots are told by
    // their guid, not by their title.
    const QByteArray roots =
        "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________'),"
        " (2, 2, NULL, 1, 0, 'menu', 'menu________');";
    // The first has no title of its own and takes the page's. The second has an empty title and a
    // page without one, so only the host "b.test" is left.
    QTest::newRow("untitled bookmarks take their page's title, else their host")
        << schema + roots +
               "INSERT INTO moz_places VALUES (1, 'http://a.test/', 'Page title'),"
               " (2, 'http://b.test/x', NULL);"
               "INSERT INTO moz_bookmarks VALUES (10, 1, 1, 2, 0, NULL, 'x1'),"
               " (11, 1, 2, 2, 1, '', 'x2');"
        << 0 << QStringList{"Bookmarks Menu/Page title.url", "Bookmarks Menu/b.test.url"}
        << QString();
    QTest::newRow("an empty bookmark title beside its page's title")
        << schema + roots +
               "INSERT INTO moz_places VALUES (1, 'http://a.test/', 'Page title');"
               "INSERT INTO moz_bookmarks VALUES (10, 1, 1, 2, 0, '', 'x1');"
        << 0 << QStringList{"Bookmarks Menu/Page title.url"} << QString();
    // The separator has a valid "fk", so a query that joined the tables without looking at the
    // type would bring in the same page a second time.
    QTest::newRow("a separator is no bookmark, whatever it points at")
        << schema + roots +
               "INSERT INTO moz_places VALUES (1, 'http://a.test/', 'A');"
               "INSERT INTO moz_bookmarks VALUES (10, 3, 1, 2, 0, 'Separator', 'x1'),"
               " (11, 1, 1, 2, 1, 'A', 'x2');"
        << 0 << QStringList{"Bookmarks Menu/A.url"} << QString();
    // The view makes a row out of the row before it without end, so reading it would never finish.
    // It has to be refused for what it is, before the first row is asked for.
    QTest::newRow("a view in place of the bookmarks")
        << QByteArray(
               "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
               "CREATE VIEW moz_bookmarks AS WITH RECURSIVE r(id, type, fk, parent, position, "
               "title, "
               "guid) AS (SELECT 1, 2, NULL, 0, 0, '', 'menu________' UNION ALL SELECT id + 1, 2, "
               "NULL, id, 0, 'x', 'g' FROM r) SELECT * FROM r;")
        << 2 << QStringList{} << QStringLiteral("moz_bookmarks is no table");
    // The id is not a primary key here, so that folder 10 can have two rows: one in the menu, one
    // inside folder 12, which itself lies in 10. The bookmark is taken on the way down once, and
    // the second visit to the folder is told of and ends there.
    QTest::newRow("a folder inside itself")
        << QByteArray(
               "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
               "CREATE TABLE moz_bookmarks (id INTEGER, type INTEGER, fk INTEGER, parent INTEGER,"
               " position INTEGER, title TEXT, guid TEXT);"
               "INSERT INTO moz_places VALUES (1, 'http://a.test/', 'A');"
               "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________'),"
               " (2, 2, NULL, 1, 0, 'menu', 'menu________'), (10, 2, NULL, 2, 0, 'Loop', 'x1'),"
               " (11, 1, 1, 10, 0, 'A', 'x2'), (12, 2, NULL, 10, 1, 'Back', 'x3'),"
               " (10, 2, NULL, 12, 0, 'Loop', 'x4');")
        << 1 << QStringList{"Bookmarks Menu/Loop/A.url"}
        << QStringLiteral(
               "the folder \"Loop\" lies inside itself: 1 bookmarks in it not taken again");
    // Folders 20 and 21 are each the other's parent. A walk down from the roots meets neither, so
    // their two bookmarks would vanish silently if the reader did not count what it never reached.
    QTest::newRow("a loop of folders that no root reaches")
        << schema + roots +
               "INSERT INTO moz_places VALUES (1, 'http://a.test/', 'A'),"
               " (2, 'http://lost.test/', 'Lost');"
               "INSERT INTO moz_bookmarks VALUES (10, 1, 1, 2, 0, 'A', 'x1'),"
               " (20, 2, NULL, 21, 0, 'One', 'x2'), (21, 2, NULL, 20, 0, 'Two', 'x3'),"
               " (22, 1, 2, 20, 1, 'Lost', 'x4'), (23, 1, 2, 21, 1, 'Lost too', 'x5');"
        << 1 << QStringList{"Bookmarks Menu/A.url"}
        << QStringLiteral("2 bookmarks lie in a loop of folders that no root reaches: not taken");
    // char(0) puts the NUL inside the value. Read as a C string, the address would end there and
    // lead to another host than the one stored, so the bookmark is refused as a whole.
    QTest::newRow("an address holding a NUL is refused, not cut there")
        << schema + roots +
               "INSERT INTO moz_places VALUES (1, 'http://a.test/', 'A'),"
               " (2, 'http://bank.test/' || char(0) || '.evil.test/', 'Bank');"
               "INSERT INTO moz_bookmarks VALUES (10, 1, 1, 2, 0, 'A', 'x1'),"
               " (11, 1, 2, 2, 1, 'Bank', 'x2');"
        << 1 << QStringList{"Bookmarks Menu/A.url"}
        << QStringLiteral("Bookmarks Menu/Bank: a line break or NUL in the address, not written");
    // The title is computed when it is read: 2,500,000 zero bytes written in hexadecimal are
    // 5,000,000 characters, while the store itself stays small. SQLite's own length limit has to
    // stop it, which is where the message comes from.
    QTest::newRow("a title longer than any is refused before it fills the memory")
        << QByteArray("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT,"
                      " title TEXT GENERATED ALWAYS AS (hex(zeroblob(2500000))) VIRTUAL);"
                      "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER,"
                      " fk INTEGER, parent INTEGER, position INTEGER, title TEXT, guid TEXT);") +
               roots +
               "INSERT INTO moz_places (id, url) VALUES (1, 'http://a.test/');"
               "INSERT INTO moz_bookmarks VALUES (10, 1, 1, 2, 0, NULL, 'x1');"
        << 2 << QStringList{} << QStringLiteral("string or blob too big");
    QTest::newRow("a damaged store")
        << QByteArray() << 2 << QStringList{} << "cannot read the bookmarks of";
}

void TestImport::placesStoresOfEveryShape()
{
    QFETCH(QByteArray, sql);
    QFETCH(int, status);
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString store = dir.filePath("places.sqlite");
    if (sql.isEmpty()) {
        QVERIFY(makePlaces(store));
        QByteArray bytes = test::readBytes(store);
        // The first 100 bytes are SQLite's file header and stay whole, so the file is still taken
        // for a store and the damage is met only when its pages are read.
        for (qsizetype i = 100; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        QVERIFY(test::writeBytes(dir.path(), "places.sqlite", bytes));
    } else {
        QVERIFY(makeStore(store, sql));
    }
    const QString target = dir.filePath("Favorites");
    const test::ToolRun r = importTool({store, target});
    QCOMPARE(r.status, status);
    // The rows without a message have an empty one, which any output contains, so this line checks
    // nothing for them.
    QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
    QCOMPARE(test::filesUnder(target), files);
}

void TestImport::chromiumRootsOfEveryBrowser()
{
    // An Opera file: its Speed Dial, own folders and unsorted links under custom_root, a trash
    // that stays out, and a root no browser had yet.
    const auto folder = [](const char* name, const char* url) {
        // Makes a folder with one link. The link's title is the folder's name and " link", so a
        // folder that comes out under another name still shows which one it was.
        return QByteArray("{\"type\": \"folder\", \"name\": \"") + name +
               "\", \"children\": [{\"type\": \"url\", \"name\": \"" + name +
               " link\", \"url\": \"" + url + "\"}]}";
    };
    // The roots stand in another order than the one expected, and one entry is a plain string and
    // no folder. That one must be passed over without an error.
    const QByteArray json =
        "{\"roots\": {\"bookmark_bar\": " + folder("Bar", "http://bar.test/") +
        ", \"custom_root\": {\"speedDial\": " + folder("Speed", "http://dial.test/") +
        ", \"trash\": " + folder("Trash", "http://trash.test/") +
        ", \"unsorted\": " + folder("Unsorted", "http://unsorted.test/") +
        ", \"userRoot\": " + folder("Mine", "http://mine.test/") + "}" +
        ", \"other\": " + folder("Other", "http://other.test/") +
        ", \"reading_list\": " + folder("Later", "http://later.test/") +
        ", \"sync_transaction_version\": \"1\"}, \"version\": 1}";
    const Result<BookmarkTree> tree = ParseChromiumBookmarks(json);
    QVERIFY2(tree, qPrintable(tree.reason()));
    // The known roots come first, in a fixed order and under fixed names: the folder calls itself
    // "Bar" and comes out as "Bookmarks bar". The unknown root follows under its key, not under
    // its own name "Later".
    QCOMPARE(flatten(*tree), (QStringList{"Bookmarks bar|Bar link|http://bar.test/",
                                          "Other bookmarks|Other link|http://other.test/",
                                          "Speed Dial|Speed link|http://dial.test/",
                                          "My folders|Mine link|http://mine.test/",
                                          "Unsorted bookmarks|Unsorted link|http://unsorted.test/",
                                          "reading_list|Later link|http://later.test/"}));
}

void TestImport::chromiumFilesOfEveryShape_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("bookmarks"); // flattened; empty where the file is refused
    QTest::addColumn<QString>("why");
    // Wraps the given items in a bookmarks bar that has no name of its own, so the name in the
    // results can only come from the reader.
    const auto bar = [](const QByteArray& children) {
        return "{\"roots\": {\"bookmark_bar\": {\"type\": \"folder\", \"children\": [" + children +
               "]}}}";
    };
    const auto link = [](const QByteArray& name, const QByteArray& url) {
        return "{\"type\": \"url\", \"name\": \"" + name + "\", \"url\": \"" + url + "\"}";
    };
    // Both addresses are well formed, so the result shows which one the parser went by.
    QTest::newRow("a key twice: the last counts")
        << bar("{\"type\": \"url\", \"name\": \"A\", \"url\": \"http://first/\", "
               "\"url\": \"http://last/\"}")
        << QStringList{"Bookmarks bar|A|http://last/"} << QString();
    // JSON may hold a NUL as an escape. The title must go on behind it and keep its "b".
    QTest::newRow("an escaped NUL stays in the title")
        << bar(link("a\\u0000b", "http://a/"))
        << QStringList{"Bookmarks bar|a" + QString(QChar(0)) + "b|http://a/"} << QString();
    // The first escape is a high half followed by a plain "b"; the next two make a proper pair. A
    // reader that joined halves without looking at what follows would lose the "b" or spoil the
    // pair.
    QTest::newRow("a lone surrogate reads as U+FFFD, a pair as its character")
        << bar(link("a\\ud83db\\ud83d\\ude00", "http://a/"))
        << QStringList{u"Bookmarks bar|a\uFFFDb\U0001F600|http://a/"_qs} << QString();
    // In the JSON there are two backslashes before "ud83d". The first escapes the second, so what
    // follows is five ordinary letters and digits and no surrogate.
    QTest::newRow("an escaped backslash before u escapes nothing more")
        << bar(link("a\\\\ud83d", "http://a/")) << QStringList{"Bookmarks bar|a\\ud83d|http://a/"}
        << QString();
    // "zeta" stands first in the file and comes last: unknown roots are sorted by key behind the
    // known ones, so the result does not depend on the file's order.
    QTest::newRow("other roots after the known ones, by their keys")
        << QByteArray("{\"roots\": {\"zeta\": {\"children\": [" + link("Z", "http://z/") +
                      "]}, \"other\": {\"children\": [" + link("O", "http://o/") +
                      "]}, \"alpha\": {\"children\": [" + link("A", "http://a/") + "]}}}")
        << QStringList{"Other bookmarks|O|http://o/", "alpha|A|http://a/", "zeta|Z|http://z/"}
        << QString();
    // The byte E9 opens a sequence of three bytes in UTF-8, but a quotation mark follows. The file
    // is refused as a whole; no title is repaired.
    QTest::newRow("invalid UTF-8 refuses the file")
        << bar(link("caf\xe9", "http://a/")) << QStringList{} << "Invalid encoding";
    // The deep part stands beside a perfectly good link, which must not be taken either: a file is
    // read wholly or not at all.
    QTest::newRow("nested deeper than 1024 refuses the file")
        << bar(link("A", "http://a/") + ", " + QByteArray(1100, '[') + QByteArray(1100, ']'))
        << QStringList{} << "too deeply nested document";
    QTest::newRow("text after the value refuses the file")
        << bar(link("A", "http://a/")) + " x" << QStringList{} << "not be followed by other values";
    QTest::newRow("no roots") << QByteArray("[1, 2]") << QStringList{} << "no \"roots\"";
    // Read past its end, the parser would take what follows in memory for the sequence's rest.
    QTest::newRow("a UTF-8 sequence cut short by the end")
        << QByteArray("{\"roots\": \"\xf4") << QStringList{} << "Invalid encoding";
}

void TestImport::chromiumFilesOfEveryShape()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, bookmarks);
    QFETCH(QString, why);
    const Result<BookmarkTree> tree = ParseChromiumBookmarks(json);
    // A reason given in the row means that the parse has to fail; the check is for a part of the
    // message, since the parser adds its own details.
    if (!why.isEmpty()) {
        QVERIFY(!tree);
        QVERIFY2(tree.reason().contains(why), qPrintable(tree.reason()));
        return;
    }
    QVERIFY2(tree, qPrintable(tree.reason()));
    QCOMPARE(flatten(*tree), bookmarks);
}

void TestImport::firefoxBackups_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("why"); // what the message says beyond "cannot read"
    QTest::newRow(".json") << firefoxBackupJson() << 0 << QString();
    QTest::newRow(".jsonlz4") << mozLz4(firefoxBackupJson()) << 0 << QString();
    QByteArray cut = mozLz4(firefoxBackupJson());
    // The header still states the full size, but the packed block lacks its end, so the fault
    // shows only on unpacking.
    cut.chop(40);
    QTest::newRow(".jsonlz4 cut short") << cut << 2 << "a damaged .jsonlz4 file";
    QByteArray huge = mozLz4(firefoxBackupJson());
    huge[11] = char(0x7F); // says it unpacks to 2 GiB
    QTest::newRow(".jsonlz4 that claims to be huge")
        << huge << 2 << "a .jsonlz4 file of over 256 MiB unpacked";
    // 200 MiB from a few hundred bytes, which LZ4 cannot pack that tight: refused unread.
    QByteArray lie = mozLz4(firefoxBackupJson());
    // Low byte first, the four bytes read 0x0C800000, which is 209,715,200 or 200 MiB. That is
    // under the limit of 256 MiB, so only a comparison with the packed size can turn the file
    // away.
    lie[8] = 0;
    lie[9] = 0;
    lie[10] = char(0x80);
    lie[11] = char(0x0C);
    QTest::newRow(".jsonlz4 that claims more than its size can hold")
        << lie << 2 << "it claims more than it can hold";
}

void TestImport::firefoxBackups()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, why);
    QTemporaryDir dir;
    // Every row is written under the same name with the .jsonlz4 ending, the plain JSON too, and
    // that one must be read as well. So the bytes decide how the file is read, not its name.
    QVERIFY(test::writeBytes(dir.path(), "bookmarks-2026-12-01.jsonlz4", bytes));
    const QString target = dir.filePath("Favorites");
    const test::ToolRun r = importTool({dir.filePath("bookmarks-2026-12-01.jsonlz4"), target});
    QCOMPARE(r.status, status);
    if (status != 0) {
        QVERIFY2(r.err.contains("cannot read the bookmarks of"), r.err.constData());
        QVERIFY2(r.err.contains(why.toUtf8()), r.err.constData());
        // The target is not even made when the source cannot be read, so a failed import leaves no
        // empty folder behind.
        QVERIFY(!QFileInfo::exists(target));
        return;
    }
    // The script link is left out and named in the summary, yet the status is 0: it is a kind of
    // link that is not imported, not an error.
    QVERIFY2(r.out.contains("skipped 1 bookmark: 1 javascript"), r.out.constData());
    QCOMPARE(test::filesUnder(target), (QStringList{"Bookmarks Menu/News/Site ｜ Daily.url",
                                                    "Bookmarks Menu/その他/Mozilla.url",
                                                    "Bookmarks Toolbar/untitled.example.url"}));
    QCOMPARE(addressesUnder(target),
             (QStringList{"http://news.example/?q=%s", "https://untitled.example/",
                          "https://www.mozilla.org/"}));
}

void TestImport::findsTheUsersBrowsers()
{
    QTemporaryDir home;
    // Firefox: two profiles, the [Install] section names the second as default.
    const QString firefox = home.filePath(".mozilla/firefox");
    // The two sections disagree: [Profile0] is marked as default, and the [Install...] section
    // names the other profile. The latter has to win.
    QVERIFY(test::writeBytes(firefox, "profiles.ini",
                             "[Profile0]\nName=old\nIsRelative=1\nPath=aaa.old\nDefault=1\n\n"
                             "[Profile1]\nName=work\nIsRelative=1\nPath=bbb.work\n\n"
                             "[Install4F96D1932A9F858E]\nDefault=bbb.work\nLocked=1\n"));
    QVERIFY(QDir().mkpath(firefox + "/aaa.old") && QDir().mkpath(firefox + "/bbb.work"));
    QVERIFY(makePlaces(firefox + "/aaa.old/places.sqlite"));
    QVERIFY(makePlaces(firefox + "/bbb.work/places.sqlite"));
    // The older backup packs an HTML export and no JSON, so choosing it would make the import from
    // the backup fail. Only the newest backup may be listed and read.
    QVERIFY(test::writeBytes(firefox, "bbb.work/bookmarkbackups/bookmarks-2026-11-30_3_x.jsonlz4",
                             mozLz4(exportOf({}))));
    QVERIFY(test::writeBytes(firefox, "bbb.work/bookmarkbackups/bookmarks-2026-12-01_3_y.jsonlz4",
                             mozLz4(firefoxBackupJson())));
    // Chromium: Default and Profile 1, the latter last used.
    const QString chromium = home.filePath(".config/chromium");
    QVERIFY(test::writeBytes(chromium, "Default/Bookmarks", chromiumBookmarks()));
    QVERIFY(test::writeBytes(chromium, "Profile 1/Bookmarks", chromiumBookmarks()));
    // This setting marks "Profile 1" as the default; without it the choice would fall on the
    // profile named "Default", as settingsFilesThatAreFifosHangNothing() shows.
    QVERIFY(
        test::writeBytes(chromium, "Local State", "{\"profile\":{\"last_used\":\"Profile 1\"}}"));

    // Opera: one profile, the folder itself.
    const QString opera = home.filePath(".config/opera");
    QVERIFY(test::writeBytes(opera, "Bookmarks", chromiumBookmarks()));

    const test::ToolRun listed = importTool({"--list"}, home.path());
    QCOMPARE(listed.status, 0);
    QStringList lines = QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
    // Sorted because the test does not depend on the order in which browsers are found. A blank
    // sorts before "*", so the profiles that are not the default come first.
    lines.sort();
    // Each line has a mark, the browser, the profile's name and the path, with tabs between the
    // last three. The "*" stands at the profile that is used when only the browser's name is
    // given, as in the imports below.
    QCOMPARE(lines, (QStringList{" chromium\tDefault\t" + chromium + "/Default/Bookmarks",
                                 " firefox\told\t" + firefox + "/aaa.old/places.sqlite",
                                 "*chromium\tProfile 1\t" + chromium + "/Profile 1/Bookmarks",
                                 "*firefox\twork\t" + firefox + "/bbb.work/places.sqlite",
                                 "*firefox-backup\twork\t" + firefox +
                                     "/bbb.work/bookmarkbackups/bookmarks-2026-12-01_3_y.jsonlz4",
                                 "*opera\tDefault\t" + opera + "/Bookmarks"}));

    const test::ToolRun backup =
        importTool({"firefox-backup", home.filePath("out-backup")}, home.path());
    QCOMPARE(backup.status, 0);
    QVERIFY2(backup.out.contains("wrote 3 shortcuts"), backup.out.constData());
    // Each browser gets a target of its own; in a shared one the later runs would find shortcuts
    // already there and write fewer than three.
    for (const char* browser : {"firefox", "chromium", "opera"}) {
        const QString target = home.filePath(QStringLiteral("out-%1").arg(browser));
        const test::ToolRun r = importTool({browser, target}, home.path());
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("wrote 3 shortcuts"), r.out.constData());
    }
    // The name is one the program knows, but no such profile lies in this home. That ends with
    // status 2 and a message, not with an empty import.
    const test::ToolRun none = importTool({"brave", home.filePath("x")}, home.path());
    QCOMPARE(none.status, 2);
    QVERIFY2(none.err.contains("no default brave profile"), none.err.constData());
}

void TestImport::settingsFilesThatAreFifosHangNothing()
{
    QTemporaryDir home;
    const QString firefox = home.filePath(".mozilla/firefox");
    const QString chromium = home.filePath(".config/chromium");
    QVERIFY(QDir().mkpath(firefox) && QDir().mkpath(chromium));
    // Both settings files are FIFOs without a writer. An ordinary blocking open would wait
    // forever, and the program would seem to hang; importTool() would then give up after its
    // minute.
    QCOMPARE(::mkfifo(QFile::encodeName(firefox + "/profiles.ini").constData(), 0600), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(chromium + "/Local State").constData(), 0600), 0);
    QVERIFY(test::writeBytes(chromium, "Default/Bookmarks", chromiumBookmarks()));
    QVERIFY(test::writeBytes(home.path(), "bookmarks.html", exportOf({{"A", "http://a.test/"}})));

    // The source is a plain file, yet the home with the FIFOs is given here too: an import that
    // has nothing to do with browsers must not get stuck on their settings.
    const test::ToolRun html =
        importTool({home.filePath("bookmarks.html"), home.filePath("out")}, home.path());
    QCOMPARE(html.status, 0);
    QCOMPARE(addressesUnder(home.filePath("out")), QStringList{"http://a.test/"});
    const test::ToolRun listed = importTool({"--list"}, home.path());
    QCOMPARE(listed.status, 0);
    // With its settings unreadable the browser is still listed, and "Default" is taken for the
    // default profile. The FIFO in place of profiles.ini leaves the other browser without a line.
    QCOMPARE(QString::fromUtf8(listed.out),
             "*chromium\tDefault\t" + chromium + "/Default/Bookmarks\n");
}

void TestImport::summariesCountInWords_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("existing");
    QTest::addColumn<QStringList>("lines");
    // One of each asks for the singular in all the words, and the row below shows that zero takes
    // the plural, as in English.
    QTest::newRow("one of each") << 1 << 1 << 1
                                 << QStringList{"wrote 1 shortcut in 1 folder under D",
                                                "skipped 1 bookmark: 1 already there"};
    // With nothing skipped there is one line only; a second saying that 0 were skipped would be
    // noise.
    QTest::newRow("none") << 0 << 0 << 0 << QStringList{"wrote 0 shortcuts in 0 folders under D"};
    QTest::newRow("many") << 2 << 3 << 4
                          << QStringList{"wrote 2 shortcuts in 3 folders under D",
                                         "skipped 4 bookmarks: 4 already there"};
}

void TestImport::summariesCountInWords()
{
    QFETCH(int, written);
    QFETCH(int, folders);
    QFETCH(int, existing);
    QFETCH(QStringList, lines);
    // The report is filled in by hand and nothing is written to the disk, so the row tests the
    // wording alone. "D" is only the name put into the text.
    ImportReport report;
    report.written = written;
    report.folders = folders;
    report.existing = existing;
    QCOMPARE(report.summary(QStringLiteral("D")), lines);
}

// No GUI application is needed: the tests work on files, processes and threads alone and can run
// on a machine without a display.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
