#include "Fixture.h"
#include "listing/FileLister.h"
#include "pagegen/FavouriteEntry.h"
#include "platform/SystemError.h"

#include <QStringDecoder>
#include <QTest>

#include <cerrno>
#include <optional>

using namespace zelm;

namespace {
int openFileCount()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size());
}

// What reading a shortcut gave, as one text: the address itself, "(none)", or "(failed N)".
QString told(const ShortcutUrl& read)
{
    if (!read)
        return QStringLiteral("(failed %1)").arg(read.error());
    return read->value_or(QStringLiteral("(none)"));
}
} // namespace

class TestFavouriteEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }
    void splitEntryPath_data();
    void splitEntryPath();
    void shortNameDoesNotInheritThePreviousEntry();
    void eachEntryHasItsOwnKind();
    void readEntryUrl_data();
    void readEntryUrl();
    void missingFileFailsWithItsReason();
    void joinsFolderAndEntryPath_data();
    void joinsFolderAndEntryPath();
    void closesTheFileWhateverTheOutcome();
    void shortcutWithUrl_data();
    void newShortcutsReadBackExactly_data();
    void newShortcutsReadBackExactly();
    void shortcutWithUrl();
    void addressesOfAnyScheme_data();
    void addressesOfAnyScheme();

private:
    std::optional<QTemporaryDir> m_dir; // a new one for each test function
};

void TestFavouriteEntry::splitEntryPath_data()
{
    QTest::addColumn<QString>("entryPath");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("kind");

    QTest::newRow("in the folder itself") << "Site.url"
                                          << "Site"
                                          << "Favorites";
    QTest::newRow("one folder down") << "News\\Site.url"
                                     << "Site"
                                     << "News";
    QTest::newRow("two folders down") << "News\\Local\\Site.url"
                                      << "Site"
                                      << "News\\Local";
    QTest::newRow("last four characters dropped unseen") << "Notes.txt1"
                                                         << "Notes."
                                                         << "Favorites";
    QTest::newRow("name of exactly four characters") << "News\\.url"
                                                     << ""
                                                     << "News";
    QTest::newRow("name shorter than four keeps itself") << "url"
                                                         << "url"
                                                         << "Favorites";
    QTest::newRow("short name in a folder") << "A\\B\\url"
                                            << "url"
                                            << "A\\B";
    QTest::newRow("Japanese names") << "ニュース\\日本語のサイト.url"
                                    << "日本語のサイト"
                                    << "ニュース";
}

void TestFavouriteEntry::splitEntryPath()
{
    QFETCH(QString, entryPath);
    QFETCH(QString, title);
    QFETCH(QString, kind);
    FavouriteEntry entry{"u", "old title", "old kind"};
    SplitEntryPath(entryPath, entry);
    QCOMPARE(entry.EntryTitle, title);
    QCOMPARE(entry.EntryKind, kind);
    QCOMPARE(entry.EntryUrl, QStringLiteral("u"));
}

void TestFavouriteEntry::shortNameDoesNotInheritThePreviousEntry()
{
    FavouriteEntry entry;
    SplitEntryPath(QStringLiteral("News\\Long name.url"), entry);
    SplitEntryPath(QStringLiteral("url"), entry);
    QCOMPARE(entry.EntryTitle, QStringLiteral("url"));
    QCOMPARE(entry.EntryKind, QStringLiteral("Favorites"));
}

void TestFavouriteEntry::eachEntryHasItsOwnKind()
{
    // One entry struct serves a whole run, entry after entry, as in the Create command.
    const QStringList paths = {"A\\x.url", "A\\y.url", "AB\\z.url", "A\\B\\w.url",
                               "A\\v.url", "u.url",    "A\\t.url"};
    const QStringList kinds = {"A", "A", "AB", "A\\B", "A", "Favorites", "A"};
    FavouriteEntry entry;
    QStringList seen;
    for (const QString& path : paths) {
        SplitEntryPath(path, entry);
        seen << entry.EntryKind;
    }
    QCOMPARE(seen, kinds);
}

void TestFavouriteEntry::readEntryUrl_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // as told() tells it

    const QString none = told(std::optional<QString>());
    const QString noSecondLine = told(Fail(kNoSecondLine));
    QTest::newRow("shortcut as browsers write it")
        << test::shortcut("http://a.example/") << "http://a.example/";
    QTest::newRow("https taken whole, text in front dropped")
        << QByteArray("x\r\nBaseURL=https://s.example/p?q=1\r\n") << "https://s.example/p?q=1";
    QTest::newRow("http twice: from the first on")
        << QByteArray("x\r\nURL=http://a/?to=http://b\r\n") << "http://a/?to=http://b";
    QTest::newRow("trailing blanks belong to the URL")
        << QByteArray("x\r\nURL=http://a/  \r\n") << "http://a/  ";
    QTest::newRow("second line without http") << QByteArray("x\r\nURL=ftp://a/\r\n") << none;
    QTest::newRow("http only in capitals") << QByteArray("x\r\nURL=HTTP://A/\r\n") << none;
    QTest::newRow("one line") << QByteArray("[InternetShortcut]\r\n") << noSecondLine;
    QTest::newRow("empty file") << QByteArray() << noSecondLine;
    QTest::newRow("property block in front")
        << QByteArray("[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n"
                      "[InternetShortcut]\r\nIDList=\r\nURL=https://p.example/\r\n")
        << "https://p.example/";
    QTest::newRow("LF line ends") << QByteArray("[InternetShortcut]\nURL=http://lf.example/\n")
                                  << "http://lf.example/";
    QTest::newRow("section name in any case")
        << QByteArray("[DEFAULT]\r\nBASEURL=\r\n[internetSHORTCUT]\r\nURL=http://c/\r\n")
        << "http://c/";
    QTest::newRow("URL= of another section is not taken")
        << QByteArray("[Other]\r\nX=1\r\nURL=http://no/\r\n") << none;
    QTest::newRow("LF lines without a section still fail")
        << QByteArray("a\nURL=http://x/\n") << noSecondLine;
    QTest::newRow("the second line wins over the section")
        << QByteArray("[InternetShortcut]\r\nsee http://second/\r\nURL=http://third/\r\n")
        << "http://second/";
    QTest::newRow("first URL= line of the section, without http")
        << QByteArray("[{X}]\r\nProp=1\r\n[InternetShortcut]\r\nURL=file:///a\r\nURL=http://b/\r\n")
        << none;
    QTest::newRow("UTF-8 byte-order mark before a property block")
        << QByteArray("\xEF\xBB\xBF[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n"
                      "[InternetShortcut]\r\nURL=http://bom8/\r\n")
        << "http://bom8/";
    QTest::newRow("UTF-16 with its byte-order mark")
        << (QByteArray("\xFF\xFE") +
            QByteArray(reinterpret_cast<const char*>(u"[InternetShortcut]\r\nURL=http://wide/\r\n"),
                       38 * 2))
        << "http://wide/";
    QTest::newRow("code page 932 in the URL")
        << QByteArray("x\r\nURL=http://example.jp/\x93\xfa\x96\x7b\r\n")
        << "http://example.jp/日本";
    QTest::newRow("UTF-8 in the URL, without a mark")
        << QByteArray("x\r\nURL=http://example.jp/\xE6\x97\xA5\xE6\x9C\xAC\r\n")
        << "http://example.jp/日本";
    QTest::newRow("UTF-8 in the section's URL=, without a mark")
        << QByteArray("[{X}]\r\nProp=1\r\n[InternetShortcut]\r\nURL=http://j.test/\xE3\x81\x82\r\n")
        << "http://j.test/あ";
    QTest::newRow("half-width katakana is no UTF-8") // B1 is no lead byte of UTF-8
        << QByteArray("x\r\nURL=http://example.jp/\xB1\xB2\r\n") << "http://example.jp/ｱｲ";
    QTest::newRow("UTF-8 cut short reads as code page 932") // 日 without its last byte
        << QByteArray("x\r\nURL=http://example.jp/\x82\xA0\xE6\x97\r\n")
        << "http://example.jp/あ譌";
    QTest::newRow("blanks around section, key and value")
        << QByteArray("[ InternetShortcut ]\n IDList=\n  URL =  http://blank/  \n")
        << "http://blank/";
    QTest::newRow("the .W copy is preferred to its line, in UTF-7")
        << QByteArray("[InternetShortcut]\r\nURL=http://x.test/%D0%B6\r\n"
                      "[InternetShortcut.W]\r\nURL=http://x.test/+BDYENw-?a+-b\r\n")
        << QString::fromUtf8("http://x.test/\u0436\u0437?a+b");
    QTest::newRow("a .W copy of another key is no copy")
        << QByteArray("[InternetShortcut]\r\nURL=http://x.test/a\r\n"
                      "[InternetShortcut.W]\r\nIconFile=http://y.test/\r\n")
        << "http://x.test/a";
    QTest::newRow("a .W copy that is no UTF-7 is not taken")
        << QByteArray("[InternetShortcut]\r\nURL=http://x.test/a\r\n"
                      "[InternetShortcut.W]\r\nURL=http://y.test/~\\\r\n")
        << "http://x.test/a";
}

void TestFavouriteEntry::readEntryUrl()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QVERIFY(test::writeBytes(m_dir->path(), "Site.url", bytes));
    QCOMPARE(told(ReadEntryUrl(m_dir->path(), QStringLiteral("Site.url"))), expected);
    QCOMPARE(told(UrlOfShortcut(bytes)), expected);
}

void TestFavouriteEntry::missingFileFailsWithItsReason()
{
    QCOMPARE(told(ReadEntryUrl(m_dir->path(), QStringLiteral("missing.url"))), told(Fail(ENOENT)));
}

void TestFavouriteEntry::joinsFolderAndEntryPath_data()
{
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<QString>("entryPath");

    QTest::newRow("entry in a subfolder") << ""
                                          << "News\\Local\\Site.url";
    QTest::newRow("folder ending in a backslash") << "\\"
                                                  << "News\\Local\\Site.url";
    QTest::newRow("folder ending in a slash") << "/"
                                              << "News\\Local\\Site.url";
}

void TestFavouriteEntry::joinsFolderAndEntryPath()
{
    QFETCH(QString, folderSuffix);
    QFETCH(QString, entryPath);
    QVERIFY(test::writeBytes(m_dir->path(), "News/Local/Site.url", test::shortcut("http://n/")));
    QCOMPARE(told(ReadEntryUrl(m_dir->path() + folderSuffix, entryPath)),
             QStringLiteral("http://n/"));
}

void TestFavouriteEntry::closesTheFileWhateverTheOutcome()
{
    QVERIFY(test::writeBytes(m_dir->path(), "found.url", test::shortcut("http://f/")));
    QVERIFY(test::writeBytes(m_dir->path(), "nourl.url", "a\r\nb\r\n"));
    QVERIFY(test::writeBytes(m_dir->path(), "oneline.url", "a"));
    QVERIFY(test::writeBytes(m_dir->path(), "fallback.url", "[InternetShortcut]\nURL=http://x\n"));
    const int before = openFileCount();
    for (const char* name : {"found.url", "nourl.url", "oneline.url", "fallback.url", "none.url"})
        (void)ReadEntryUrl(m_dir->path(), QString::fromLatin1(name));
    QCOMPARE(openFileCount(), before);
}

void TestFavouriteEntry::shortcutWithUrl_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("oldUrl");
    QTest::addColumn<QString>("newUrl");
    QTest::addColumn<QByteArray>("expected"); // empty: the file cannot be rewritten
    const QString old = QStringLiteral("http://a.test/old");
    const QString now = QStringLiteral("http://b.test/new");
    QTest::newRow("as browsers write it")
        << QByteArray("[InternetShortcut]\r\nURL=http://a.test/old\r\nIDList=\r\n") << old << now
        << QByteArray("[InternetShortcut]\r\nURL=http://b.test/new\r\nIDList=\r\n");
    QTest::newRow("LF ends and blanks around the value")
        << QByteArray("[InternetShortcut]\nURL = http://a.test/old  \nIconIndex=1\n") << old << now
        << QByteArray("[InternetShortcut]\nURL = http://b.test/new  \nIconIndex=1\n");
    QTest::newRow("second line and URL= alike")
        << QByteArray("[DEFAULT]\r\nBASEURL=http://a.test/old\r\n[InternetShortcut]\r\n"
                      "URL=http://a.test/old\r\nHotKey=0\r\n")
        << old << now
        << QByteArray("[DEFAULT]\r\nBASEURL=http://b.test/new\r\n[InternetShortcut]\r\n"
                      "URL=http://b.test/new\r\nHotKey=0\r\n");
    QTest::newRow("URL= holding another address stays")
        << QByteArray("[DEFAULT]\r\nBASEURL=http://a.test/old\r\n[InternetShortcut]\r\n"
                      "URL=http://other.test/\r\n")
        << old << now
        << QByteArray("[DEFAULT]\r\nBASEURL=http://b.test/new\r\n[InternetShortcut]\r\n"
                      "URL=http://other.test/\r\n");
    QTest::newRow("the .W copy too, in UTF-7")
        << QByteArray("[InternetShortcut]\r\nURL=http://x.test/\xE6\r\n[InternetShortcut.W]\r\n"
                      "URL=http://x.test/+BDY-\r\nIconIndex=0\r\n")
        << QString::fromUtf8("http://x.test/\u0436") << QStringLiteral("http://y.test/~a+b")
        << QByteArray("[InternetShortcut]\r\nURL=http://y.test/~a+b\r\n[InternetShortcut.W]\r\n"
                      "URL=http://y.test/+AH4-a+-b\r\nIconIndex=0\r\n");
    QTest::newRow("\"http\" behind the lead byte of a double-byte character")
        << QByteArray("[InternetShortcut]\r\n\x83http://a.test/xhttp://a.test/old\r\n") << old
        << now << QByteArray("[InternetShortcut]\r\n\x83http://a.test/xhttp://b.test/new\r\n");
    QTest::newRow("UTF-8 mark kept")
        << QByteArray("\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://a.test/old\r\n") << old << now
        << QByteArray("\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://b.test/new\r\n");
    QTest::newRow("another address than checked")
        << QByteArray("[InternetShortcut]\r\nURL=http://c.test/\r\n") << old << now << QByteArray();
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0I\0]\0\r\0\n\0", 12) << old << now
                            << QByteArray();
    QTest::newRow("new address outside ASCII")
        << QByteArray("[InternetShortcut]\r\nURL=http://a.test/old\r\n") << old
        << QString::fromUtf8("http://b.test/\u00e9") << QByteArray();
    QTest::newRow("new address with a line break")
        << QByteArray("[InternetShortcut]\r\nURL=http://a.test/old\r\n") << old
        << QStringLiteral("http://b.test/\r\nIconFile=x") << QByteArray();
}

void TestFavouriteEntry::shortcutWithUrl()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, oldUrl);
    QFETCH(QString, newUrl);
    QFETCH(QByteArray, expected);
    const Result<QByteArray> got = ShortcutWithUrl(bytes, oldUrl, newUrl);
    QCOMPARE(got ? *got : QByteArray(), expected);
    if (!got) {
        QVERIFY(!got.reason().isEmpty()); // the tool says why it leaves the file
        return;
    }
    QCOMPARE(told(UrlOfShortcut(*got)).trimmed(), newUrl);
    const qsizetype wide = got->indexOf(".W]");
    if (wide >= 0) { // the copy Windows prefers says the same
        const qsizetype value = got->indexOf("URL=", wide) + 4;
        QStringDecoder utf7("UTF-7");
        const QString decoded = utf7.decode(got->mid(value, got->indexOf('\r', value) - value));
        QVERIFY(!utf7.hasError());
        QCOMPARE(decoded, newUrl);
    }
}

void TestFavouriteEntry::newShortcutsReadBackExactly_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray head = "[InternetShortcut]\r\nURL=";
    QTest::newRow("ASCII as it is")
        << "http://a.test/x?a>b&c=\"d\"" << head + "http://a.test/x?a>b&c=\"d\"\r\n";
    QTest::newRow("backslash") << "http://a.test/a\\b" << head + "http://a.test/a\\b\r\n";
    QTest::newRow("keyword search") << "https://s.test/?q=%s" << head + "https://s.test/?q=%s\r\n";
    QTest::newRow("an escape kept") << "http://a.test/%25x" << head + "http://a.test/%25x\r\n";
    QTest::newRow("path outside ASCII")
        << QString::fromUtf8("http://a.test/\u30D1\u30B9")
        << head + "http://a.test/%E3%83%91%E3%82%B9\r\n[InternetShortcut.W]\r\nURL=http://a.test/"
                  "+MNEwuQ\r\n";
    QTest::newRow("host outside ASCII")
        << QString::fromUtf8("http://\u4F8B\u3048.jp/a+b")
        << head + "http://xn--r8jz45g.jp/a+b\r\n[InternetShortcut.W]\r\nURL=http://+T4swSA.jp/"
                  "a+-b\r\n";
}

void TestFavouriteEntry::newShortcutsReadBackExactly()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ShortcutFileBytes(address), bytes);
    QCOMPARE(told(UrlOfShortcut(bytes)), address);
}

void TestFavouriteEntry::addressesOfAnyScheme_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("address"); // "(none)" for a shortcut without one
    QTest::newRow("as browsers write it")
        << test::shortcut("javascript:void(0)") << "javascript:void(0)";
    QTest::newRow("blanks and letter case")
        << QByteArray("[internetshortcut]\r\n  url =  mailto:a@b \r\n") << "mailto:a@b";
    QTest::newRow("LF line ends") << QByteArray("[InternetShortcut]\nURL=ftp://f/\n") << "ftp://f/";
    QTest::newRow("another key first")
        << QByteArray("[InternetShortcut]\r\nIDList=\r\nURL=file:///C:/x.txt\r\n")
        << "file:///C:/x.txt";
    QTest::newRow("another section first")
        << QByteArray(
               "[DEFAULT]\r\nBASEURL=http://base/\r\n[InternetShortcut]\r\nURL=http://t/\r\n")
        << "http://t/";
    QTest::newRow("the .W copy first")
        << QByteArray("[InternetShortcut]\r\nURL=file:///C:/%E6%97%A5\r\n"
                      "[InternetShortcut.W]\r\nURL=file:///C:/+ZeU-\r\n")
        << QStringLiteral("file:///C:/日");
    QTest::newRow("code page 932")
        << QByteArray("[InternetShortcut]\r\nURL=file:///C:/\x93\xfa\r\n")
        << QStringLiteral("file:///C:/日");
    QTest::newRow("UTF-8 behind its mark")
        << QByteArray("\xEF\xBB\xBF[InternetShortcut]\r\nURL=news:\xE6\x97\xA5\r\n")
        << QStringLiteral("news:日");
    QTest::newRow("an empty address") << test::shortcut("") << "(none)";
    QTest::newRow("no URL key, the page's reading")
        << QByteArray("x\r\nsee http://p/\r\n") << "http://p/";
    QTest::newRow("a URL key in another section only")
        << QByteArray("[Other]\r\nURL=steam://run/1\r\n") << "(none)";
}

void TestFavouriteEntry::addressesOfAnyScheme()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, address);
    const ShortcutUrl read = AddressOfShortcut(bytes);
    QVERIFY(read);
    QCOMPARE(read->value_or(QStringLiteral("(none)")), address);
}

QTEST_GUILESS_MAIN(TestFavouriteEntry)
#include "tst_favouriteentry.moc"
