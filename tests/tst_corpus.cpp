// Shortcut files and folder trees that nobody wrote for this program: each must give a clear
// result, with no crash, no hang, no entry lost that has a URL on its second line, and nothing
// written anywhere.

#include "Fixture.h"
#include "Sources.h"
#include "listing/FileLister.h"
#include "pagegen/LinkPageBuilder.h"
#include "platform/CodePage.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTest>

#include <unistd.h>

using namespace zelm;
using test::EntriesFor;
using test::FixedPageSource;
using test::PathsOf;

namespace {

// Paths come back relative to root with "\" between folders, as in "A\a.url". A listing that fails
// does not show in the returned list, so a test that cares passes result and checks ok().
QStringList listAll(const QString& root, ListingResult* result = nullptr)
{
    ItemList list;
    const ListingResult r = ListFiles(list, root, QStringLiteral("url"), RootLengthOf(root), {});
    if (result)
        *result = r;
    return PathsOf(list.entries);
}

// The page build() makes of these entry lines.
QString pageOf(const QStringList& lines)
{
    // The title and the body tag here must match what build() puts into its source, since tests
    // compare whole pages for equality. Each line gets its own <BR> and CR LF.
    QString page = QStringLiteral("<Html>\r\n<Title>corpus</Title>\r\n<body>\r\n");
    for (const QString& line : lines)
        page += line + QStringLiteral("<BR>\r\n");
    return page + QStringLiteral("</Body></Html>");
}
const QString kEmptyPage = pageOf({});

// Runs the page builder on the given entries without listing the folder, so a test can pass
// entries of its own choice and order.
QString build(const QString& root, const QStringList& entries)
{
    FixedPageSource source;
    source.Title = QStringLiteral("corpus");
    source.HeadPart = QStringLiteral("<body>");
    // The pattern uses all three tags so that one line shows address, title and kind. An entry
    // directly under root gets the kind "Favorites", and one in a folder gets that folder's name.
    source.EntryPattern = QStringLiteral("<a href=\"#URL#\">#TITLE#</a>|#KIND#");
    source.FavouritesFolder = root;
    source.Entries = EntriesFor(entries);
    FavouriteEntry entry;
    return BuildLinkPage(source, {}, entry);
}

// Every file under root with its size and modification time, to prove nothing was written.
QStringList snapshot(const QString& root)
{
    QStringList out;
    // Hidden and system entries are included so that a stray dot file would show up as well.
    // Folders are listed too, with their own times.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        out << it.filePath() + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ') +
                   QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, so without sorting two snapshots of an unchanged tree could
    // differ.
    out.sort();
    return out;
}

QByteArray utf16WithBom(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    // size() counts 16-bit units, hence twice as many bytes. The units are copied in the machine's
    // own byte order, which agrees with the FF FE mark on a little-endian machine.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data only fills the table
// for the slot of the same name, which then runs once per row, so the two names must stay in step.
class TestCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oddShortcutFiles_data();
    void oddShortcutFiles();
    void windowsShortcutLayouts_data();
    void windowsShortcutLayouts();
    void addressesOutsideTheCodePage_data();
    void addressesOutsideTheCodePage();
    void oddNamesAreEscapedOnThePage_data();
    void oddNamesAreEscapedOnThePage();
    void deepTree();
    void linkLoop();
    void unreadableFileAndFolder();
    void fortyThousandShortcuts();
};

void TestCorpus::oddShortcutFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("url"); // the link on the page, or empty for none

    QByteArray binary(4096, '\0');
    // The seed is fixed so that every run gets the same bytes and a failure can be repeated.
    QRandomGenerator random(20261220);
    for (char& c : binary)
        c = char(random.bounded(256));
    binary.replace('\r', '\x01'); // no second line, so no URL to find
    const QByteArray hugeTail(1024 * 1024, 'a');

    QTest::newRow("binary") << binary << "";
    // The second line has no "URL=" key, yet its address must be found. The bytes FF FE are not at
    // the start, so they are no byte-order mark: code page 932 reads them as U+F8F3 and U+F8F2.
    QTest::newRow("binary with a URL on its second line")
        << (binary.left(100) + "\r\nhttp://bin/\xff\xfe\r\n" + binary)
        << QStringLiteral("http://bin/\uF8F3\uF8F2");
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("one line") << QByteArray("[InternetShortcut]") << "";
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://bom/\r\n") << "http://bom/";
    QTest::newRow("UTF-16") << utf16WithBom("[InternetShortcut]\r\nURL=http://utf16/\r\n")
                            << "http://utf16/";
    QTest::newRow("CR only") << QByteArray("[InternetShortcut]\rURL=http://cr/\r") << "http://cr/";
    // The expected link holds the whole tail of 1,048,576 letters, so an address cut at some
    // buffer size would fail here.
    QTest::newRow("second line of 1 MB")
        << "[InternetShortcut]\r\nURL=http://big/" + hugeTail + "\r\n"
        << "http://big/" + QString::fromLatin1(hugeTail);
    // In the address, 82 A0 is the one character あ. The 81 after it is a lead byte with no
    // partner, because the line ends there, and it must come out as U+001A.
    QTest::newRow("not code page 932")
        << QByteArray("[Internet\x81Shortcut]\r\nURL=http://x/\x82\xa0\x81\r\n")
        << QStringLiteral("http://x/あ\x1a");
}

void TestCorpus::oddShortcutFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, url);
    QTemporaryDir dir;
    // The row's name serves as file name and as title. It must therefore be ASCII, hold no "/",
    // and have no character that the page escapes, because the expected line below uses it as it
    // stands.
    const QString title = QString::fromLatin1(QTest::currentDataTag());
    const QString name = title + ".url";
    QVERIFY(test::writeBytes(dir.path(), name, bytes));
    const QStringList before = snapshot(dir.path());
    const QStringList entries = listAll(dir.path());
    QCOMPARE(entries, QStringList{name});
    const QString page = build(dir.path(), entries);
    QVERIFY(page.endsWith(QStringLiteral("</Body></Html>")));
    if (url.isEmpty()) {
        // An entry without a URL must leave no trace at all, so the whole page is compared and not
        // just searched for a link.
        QCOMPARE(page, kEmptyPage);
    } else {
        const QString line = "<a href=\"" + url + "\">" + title + "</a>|Favorites<BR>\r\n";
        // The message is cut to 300 characters because one row makes a page of over 1 MB.
        QVERIFY2(page.contains(line), qPrintable(page.left(300)));
    }
    QCOMPARE(snapshot(dir.path()), before);
}

void TestCorpus::windowsShortcutLayouts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("href"); // the address as the page's bytes hold it
    // "пример.рф" as a Russian machine writes it: its own code page first, then UTF-7.
    const QByteArray ansi = "http://\xef\xf0\xe8\xec\xe5\xf0.\xf0\xf4/p";
    // Each run between "+" and "-" is base64 of UTF-16 units: "BD8" starts with 04 3F, which is
    // "п". The dot stands outside the runs as plain ASCII.
    const QByteArray utf7 = "http://+BD8EQAQ4BDwENQRA-.+BEAERA-/p";
    // Code page 932 has Cyrillic letters of its own, so the page can hold this name, but in other
    // bytes than the Russian file has.
    const QByteArray sjis = "http://" + EncodeAnsi(QStringLiteral("пример.рф")) + "/p";
    QTest::newRow("ordinary") << QByteArray("[InternetShortcut]\r\nURL=http://plain/\r\n")
                              << QByteArray("http://plain/");
    // Both addresses are valid, and the one on the second line wins over the URL key of the
    // shortcut's own section.
    QTest::newRow("ordinary, second line first")
        << QByteArray(
               "[DEFAULT]\r\nBASEURL=http://base/\r\n[InternetShortcut]\r\nURL=http://url/\r\n")
        << QByteArray("http://base/");
    QTest::newRow("ordinary, Japanese in the code page")
        << QByteArray("[InternetShortcut]\r\nURL=http://x/\x82\xa0\r\n")
        << QByteArray("http://x/\x82\xa0");
    for (const auto& [name, end] : {std::pair{"LF", "\n"}, {"CR", "\r"}, {"CR LF", "\r\n"}}) {
        // A QByteArray, because two plain C strings cannot be joined with "+". The three layouts
        // below run with each line end, which makes nine rows.
        const QByteArray e(end);
        QTest::addRow("indented keys, %s", name)
            << ("[InternetShortcut]" + e + "    URL=http://indent/" + e + "    IconIndex=0" + e)
            << QByteArray("http://indent/");
        // Here the second line is "Prop=1", so the address has to be found by its section and key,
        // with the key in lower case and the blanks trimmed.
        QTest::addRow("blanks around section, key and value, %s", name)
            << ("  [InternetShortcut] " + e + "Prop=1" + e + " url = http://blanks/ " + e)
            << QByteArray("http://blanks/");
        QTest::addRow("another code page with a .W copy, %s", name)
            << ("[InternetShortcut]" + e + "URL=" + ansi + e + "[InternetShortcut.W]" + e +
                "URL=" + utf7 + e)
            << sjis;
    }
    // Both lines name the same address. The .W copy must win, so the page shows the readable text:
    // "+T4swSA" decodes to 4F8B 3048, the two characters of the host.
    QTest::newRow("an ASCII line with a .W copy, as Windows and zelm-import write it")
        << QByteArray("[InternetShortcut]\r\nURL=http://xn--r8jz45g.jp/%E3%83%91\r\n"
                      "[InternetShortcut.W]\r\nURL=http://+T4swSA.jp/+MNE-\r\n")
        << EncodeAnsi(QString::fromUtf8("http://\u4F8B\u3048.jp/\u30D1"));
    QTest::newRow("another code page in [DEFAULT] with a .W copy")
        << ("[DEFAULT]\r\nBASEURL=" + ansi + "\r\n[DEFAULT.W]\r\nBASEURL=" + utf7 + "\r\n") << sjis;
    QTest::newRow("another code page without a .W copy keeps its bytes")
        << QByteArray("[InternetShortcut]\r\nURL=http://"
                      "\x82\xa0\r\n[InternetShortcut.W]\r\nIconFile=x\r\n")
        << QByteArray("http://\x82\xa0");
    QTest::newRow("UTF-8 byte-order mark")
        << QByteArray(
               "\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://bom/\xe6\x97\xa5\xe6\x9c\xac\r\n")
        << ("http://bom/" + EncodeAnsi(QStringLiteral("日本")));
    // The letters ü and é are not in code page 932. The host therefore turns into punycode, and é
    // in the path into its UTF-8 bytes, %C3%A9.
    QTest::newRow("UTF-8 byte-order mark, address outside the code page")
        << QByteArray("\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://m\xc3\xbc"
                      "nchen.example/caf\xc3\xa9\r\n")
        << QByteArray("http://xn--mnchen-3ya.example/caf%C3%A9");
}

void TestCorpus::windowsShortcutLayouts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, href);
    QTemporaryDir dir;
    // The upper-case name of an old default favourite: listed all the same.
    QVERIFY(test::writeBytes(dir.path(), "SITE.URL", bytes));
    const QStringList entries = listAll(dir.path());
    QCOMPARE(entries, QStringList{"SITE.URL"});
    // Compared as bytes, because the rows state the address in the page's encoding, where a wrong
    // code page would show.
    const QByteArray page = EncodeAnsi(build(dir.path(), entries));
    QVERIFY2(page.contains("<a href=\"" + href + "\">SITE</a>|Favorites"), page.constData());
}

void TestCorpus::addressesOutsideTheCodePage_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("address");
    QTest::newRow("ASCII stays") << "http://a/b?c=d#e"
                                 << "http://a/b?c=d#e";
    QTest::newRow("Japanese host and path stay") << "http://日本.jp/パス"
                                                 << "http://日本.jp/パス";
    QTest::newRow("path, query and fragment") << "https://a.example/café?q=ü#ß"
                                              << "https://a.example/caf%C3%A9?q=%C3%BC#%C3%9F";
    // Only the host name is converted; the user before "@" and the port after ":" must survive
    // unchanged.
    QTest::newRow("host in punycode, with user and port")
        << "http://me@münchen.example:8080/x"
        << "http://me@xn--mnchen-3ya.example:8080/x";
    // U+1F600 takes two UTF-16 units, which must be encoded together as one four-byte sequence and
    // not as two halves.
    QTest::newRow("character beyond the first plane")
        << QString::fromUtf8("http://a/\xF0\x9F\x98\x80") << "http://a/%F0%9F%98%80";
    // The literal is split because "c" is a hex digit and would otherwise be read as part of the
    // \x8B escape.
    QTest::newRow("invisible character") << QString::fromUtf8("http://a/b\xE2\x80\x8B"
                                                              "c")
                                         << "http://a/b%E2%80%8Bc";
}

void TestCorpus::addressesOutsideTheCodePage()
{
    QFETCH(QString, url);
    QFETCH(QString, address);
    QCOMPARE(AddressForPage(url), address);
}

void TestCorpus::oddNamesAreEscapedOnThePage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("line");
    QTest::newRow("hash") << "C# notes.url"
                          << "<a href=\"http://x/\">C# notes</a>|Favorites";
    QTest::newRow("ampersand") << "A&B.url"
                               << "<a href=\"http://x/\">A&amp;B</a>|Favorites";
    QTest::newRow("quotes")
        << "say \"hi\" 'now'.url"
        << "<a href=\"http://x/\">say &quot;hi&quot; &#39;now&#39;</a>|Favorites";
    // Text put in for a tag must not be searched for tags again, or this title would expand inside
    // itself. The next row checks the same for a folder name.
    QTest::newRow("title tag") << "a#TITLE#b.url"
                               << "<a href=\"http://x/\">a#TITLE#b</a>|Favorites";
    QTest::newRow("url tag in a folder") << "#URL#/x.url"
                                         << "<a href=\"http://x/\">x</a>|#URL#";
    // The name matches the suffix "url" without any dot, so it is listed, and nothing is cut from
    // its title.
    QTest::newRow("named exactly url") << "url"
                                       << "<a href=\"http://x/\">url</a>|Favorites";
}

void TestCorpus::oddNamesAreEscapedOnThePage()
{
    QFETCH(QString, name);
    QFETCH(QString, line);
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), name, test::shortcut("http://x/")));
    const QStringList entries = listAll(dir.path());
    // Only the count is checked, since the row with a folder is listed with "\" where name has
    // "/".
    QCOMPARE(entries.size(), 1);
    const QString page = build(dir.path(), entries);
    QVERIFY2(page.contains(line + QStringLiteral("<BR>\r\n")), qPrintable(page));
}

void TestCorpus::deepTree()
{
    QTemporaryDir dir;
    QString relative;
    for (int i = 0; i < 200; ++i)
        relative += QStringLiteral("d/");
    QVERIFY(test::writeBytes(dir.path(), relative + "deep.url", test::shortcut("http://deep/")));
    const QStringList entries = listAll(dir.path());
    QCOMPARE(entries.size(), 1);
    // Every "/" of the path is listed as "\", so a count of 200 shows that no level was dropped.
    QCOMPARE(entries[0].count(u'\\'), 200);
    QVERIFY(build(dir.path(), entries).contains(QStringLiteral("http://deep/")));
}

void TestCorpus::linkLoop()
{
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "A/a.url", test::shortcut("http://a/")));
    // QFile::link() takes the target first. This link leads back to the root and the next one to
    // its own folder, so a lister that followed them would find a.url again at ever deeper paths.
    QVERIFY(QFile::link(dir.path(), dir.path() + "/A/loop"));
    QVERIFY(QFile::link(dir.path() + "/A", dir.path() + "/A/self"));
    ListingResult result;
    QCOMPARE(listAll(dir.path(), &result), QStringList{"A\\a.url"});
    QVERIFY(result.ok());
}

void TestCorpus::unreadableFileAndFolder()
{
    QTemporaryDir dir;
    QVERIFY(test::openToOthers(dir.path()));
    QVERIFY(test::writeBytes(dir.path(), "ok.url", test::shortcut("http://ok/")));
    QVERIFY(test::writeBytes(dir.path(), "secret.url", test::shortcut("http://secret/")));
    QVERIFY(QFile::setPermissions(dir.path() + "/secret.url", QFileDevice::Permissions()));
    // The file has to be written before its folder is closed, because afterwards nothing can be
    // created in it.
    QVERIFY(test::writeBytes(dir.path(), "closed/c.url", test::shortcut("http://c/")));
    QVERIFY(QFile::setPermissions(dir.path() + "/closed", QFileDevice::Permissions()));
    // Permission bits do not stop root, hence asUnprivileged(). The checks return a text because
    // QVERIFY and QCOMPARE leave by a bare return, which a lambda returning QString cannot do.
    const QString failure = test::asUnprivileged([&]() -> QString {
        // The unreadable file comes first, to show that the build goes on to the entry after it.
        const QString page = build(dir.path(), {"secret.url", "ok.url"});
        if (page != pageOf({"<a href=\"http://ok/\">ok</a>|Favorites"}))
            return "page: " + page;
        ListingResult result;
        listAll(dir.path(), &result);
        // Unlike an unreadable file, a closed folder makes the listing fail, and the result must
        // name that folder.
        if (result.ok() || result.path() != dir.path() + "/closed")
            return "listing did not fail at the closed folder: " + result.path();
        return {};
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Gives the owner the rights back so that QTemporaryDir can empty and remove the folder.
    QFile::setPermissions(dir.path() + "/closed",
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
}

void TestCorpus::fortyThousandShortcuts()
{
    QTemporaryDir dir;
    const int count = 40000;
    for (int i = 0; i < count; ++i) {
        // Padding to five digits makes name order equal to number order: 00002 comes before 00010,
        // while "10" would sort before "2".
        QFile file(dir.path() + QStringLiteral("/%1.url").arg(i, 5, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[InternetShortcut]\r\nURL=http://e/" + QByteArray::number(i) + "\r\n");
    }
    const QStringList entries = listAll(dir.path());
    QCOMPARE(entries.size(), count);
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("<a href=\"http://e/%1\">%2</a>|Favorites")
                     .arg(i)
                     .arg(i, 5, 10, QLatin1Char('0'));
    QCOMPARE(build(dir.path(), entries), pageOf(lines));
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCorpus)
#include "tst_corpus.moc"
