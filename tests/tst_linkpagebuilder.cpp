/*
 * Checks how a link page is built from a list of favourites: title and head, the pattern filled
 * for an entry, addresses, escaping, icons and the bytes on disk. A test writes shortcut files
 * into a temporary folder, points a FixedPageSource at it and passes that with a FavouriteEntry to
 * BuildLinkPage, which returns the page and leaves the last entry's raw values behind. The source
 * goes both in and out: the builder fills its texts in place and reads it again between entries,
 * so a used source no longer holds its tags. The _data functions feed the tests named like them.
 */
#include "Fixture.h"
#include "Sources.h"
#include "pagegen/LinkPageBuilder.h"
#include "pagegen/PageStream.h"
#include "platform/TextFile.h"

#include <QTest>

#include <optional>

using namespace zelm;
using test::EntriesFor;
using test::FixedPageSource;

class TestLinkPageBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void emptyListGivesHeadAndEnd();
    void wholePageFromFixtureFolder();
    void addressesOnThePage_data();
    void addressesOnThePage();
    void headPartDeclaresItsEncoding_data();
    void headPartDeclaresItsEncoding();
    void entryValuesAreEscaped_data();
    void entryValuesAreEscaped();
    void userHtmlStaysAsWritten();
    void valueHoldingItsOwnTagKeepsTheEntry();
    void pausesOnlyAfterAppendedLines();
    void changesDuringAPauseReachLaterEntries();
    void entriesRemovedDuringAPauseAreSkipped();
    void iconTagIsFilled_data();
    void iconTagIsFilled();
    void iconsOfSitesOnOnePageKeepApart();
    void neutralIconIsAPng();
    void eachAddressIsParsedOnceForAPage();

private:
    // Gives a small source over m_dir: title T, head part H and a pattern with the three entry
    // tags. It makes no files; a test writes the shortcuts itself, and a listed path with no file
    // behind it is a case some tests want.
    FixedPageSource source(const QStringList& entries) const;
    std::optional<QTemporaryDir> m_dir; // a new one for each test function
};

void TestLinkPageBuilder::init()
{
    // emplace first destroys the previous folder object, and QTemporaryDir deletes its folder when
    // destroyed. So no shortcut or icon of one test or table row is there for the next.
    m_dir.emplace();
    // A failed check in init keeps the test function from running, so the tests can use m_dir
    // without asking again whether it is valid.
    QVERIFY(m_dir->isValid());
}

FixedPageSource TestLinkPageBuilder::source(const QStringList& entries) const
{
    FixedPageSource s;
    s.Title = QStringLiteral("T");
    s.HeadPart = QStringLiteral("H");
    s.EntryPattern = QStringLiteral("<a href=\"#URL#\">#TITLE#</a> #KIND#");
    s.FavouritesFolder = m_dir->path();
    s.Entries = EntriesFor(entries);
    return s;
}

void TestLinkPageBuilder::emptyListGivesHeadAndEnd()
{
    // With no entries the head part is followed by a line end and then at once by the closing
    // tags. The returned text has no line end after its last tag.
    FixedPageSource s = source({});
    FavouriteEntry entry;
    QCOMPARE(BuildLinkPage(s, {}, entry),
             QStringLiteral("<Html>\r\n<Title>T</Title>\r\nH\r\n</Body></Html>"));
}

void TestLinkPageBuilder::wholePageFromFixtureFolder()
{
    const QString root = m_dir->path();
    QVERIFY(test::writeBytes(root, "Top.url", test::shortcut("http://top.example/")));
    QVERIFY(test::writeBytes(root, "News/Local/Town.url", test::shortcut("https://town.example/")));
    // Neither this file nor the next gives an address for the page: this one has a URL line, but
    // an ftp one, and the next ends after its section line.
    QVERIFY(test::writeBytes(root, "News/NoUrl.url", "[InternetShortcut]\r\nURL=ftp://x/\r\n"));
    QVERIFY(test::writeBytes(root, "News/OneLine.url", "[InternetShortcut]"));
    QVERIFY(
        test::writeBytes(root, "\x93\xfa\x96\x7b/Site.url", test::shortcut("http://jp.example/")));
    // Gives the folder the name that the last entry below spells. Without it that entry would have
    // no file, and the checks on the last entry's values would find those of Top.url.
    QDir().rename(root + "/\x93\xfa\x96\x7b", root + QStringLiteral("/日本"));

    FixedPageSource s;
    s.Title = QStringLiteral("私のリンク");
    s.HeadPart = QStringLiteral("<body bgcolor=\"#BACK#\" link=\"#LINK#\">");
    s.EntryPattern = QStringLiteral("<a href=\"#URL#\" style=\"color:#FONT#\">#TITLE#</a>"
                                    "[#KIND#]\r\n");
    s.FavouritesFolder = root;
    // Seven entries, of which three reach the page: Missing.url and Gone.url have no file,
    // NoUrl.url and OneLine.url no usable address. They stand between good ones, which shows that
    // a skipped entry leaves neither an empty line nor a stray <BR>.
    s.Entries = EntriesFor({"News\\Local\\Town.url", "Missing.url", "News\\NoUrl.url", "Gone.url",
                            "News\\OneLine.url", "Top.url", QStringLiteral("日本\\Site.url")});
    // Two colours are set and the one for #LINK# is not. Its tag has to become empty text, link=""
    // in the result, and not stay on the page.
    ColorSet colors;
    colors.ColorBack = QStringLiteral("#FFFFFF");
    colors.ColorFont = QStringLiteral("#112233");

    FavouriteEntry entry;
    const QString page = BuildLinkPage(s, colors, entry);
    const QString path = m_dir->filePath("page.html");
    QVERIFY(WriteTextFile(path, page).ok());

    // The file's bytes, in code page 932, where the title's first character is 8E 84. An entry's
    // kind is its folder path below the root, so Town gets News\Local, while Top, in the root
    // itself, gets Favorites. The last line end is added by the writing, as the returned page has
    // none.
    const QByteArray expected =
        "<Html>\r\n"
        "<Title>\x8e\x84\x82\xcc\x83\x8a\x83\x93\x83\x4e</Title>\r\n"
        "<body bgcolor=\"#FFFFFF\" link=\"\">\r\n"
        "<a href=\"https://town.example/\" style=\"color:#112233\">Town</a>[News\\Local]\r\n"
        "<BR>\r\n"
        "<a href=\"http://top.example/\" style=\"color:#112233\">Top</a>[Favorites]\r\n"
        "<BR>\r\n"
        "<a href=\"http://jp.example/\" style=\"color:#112233\">Site</a>[\x93\xfa\x96\x7b]\r\n"
        "<BR>\r\n"
        "</Body></Html>\r\n";
    QCOMPARE(test::readBytes(path), expected);

    // The filled texts stay in the boxes; the entry values are those of the last entry.
    QCOMPARE(s.HeadPart, QStringLiteral("<body bgcolor=\"#FFFFFF\" link=\"\">"));
    QVERIFY(s.EntryPattern.contains(QStringLiteral("color:#112233")));
    QCOMPARE(entry.EntryUrl, QStringLiteral("http://jp.example/"));
    QCOMPARE(entry.EntryTitle, QStringLiteral("Site"));
    QCOMPARE(entry.EntryKind, QStringLiteral("日本"));
}

void TestLinkPageBuilder::addressesOnThePage_data()
{
    // Column url is the address as a shortcut holds it, address the form for the page.
    // AddressForPage is called by itself, without the HTML escaping of entry values, so & and <
    // are expected as they are.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("address");
    // Code page 932 has neither é nor ÿ, so they become the escapes of their UTF-8 bytes: C3 A9
    // and C3 BF.
    QTest::newRow("escapes in capital hex")
        << QString::fromUtf8("http://a/\u00e9\u00ff") << "http://a/%C3%A9%C3%BF";
    QTest::newRow("a port stays behind the punycode host")
        << QString::fromUtf8("http://m\u00fcnchen.test:8080/p")
        << "http://xn--mnchen-3ya.test:8080/p";
    // U+1F600 takes two UTF-16 units in a QString. Handled unit by unit it would be two lone
    // surrogates; read as a pair it gives the four bytes F0 9F 98 80.
    QTest::newRow("a character beyond the first plane is one escape of four bytes")
        << QString::fromUtf8("http://a/\U0001F600x") << "http://a/%F0%9F%98%80x";
    // A surrogate without its partner has no UTF-8 form and turns into a question mark. Left
    // plain, that mark would begin a query here, so it is written as %3F.
    QTest::newRow("a lone surrogate is an escaped question mark, never a query")
        << QStringLiteral("http://a/") + QChar(0xD800) + QStringLiteral("x") << "http://a/%3Fx";
    QTest::newRow("what the code page holds stays")
        << QString::fromUtf8("http://a/\u65e5") << QString::fromUtf8("http://a/\u65e5");
    // A browser sends a query of a Shift_JIS page in Shift_JIS; the path and fragment in UTF-8.
    QTest::newRow("Japanese in the query, as UTF-8")
        << u"https://search.example/find?q=日本"_qs
        << "https://search.example/find?q=%E6%97%A5%E6%9C%AC";
    // 日 before the ? stays, 本 between ? and # becomes %E6%9C%AC, and 日 after the # stays. So the
    // query ends where the fragment begins.
    QTest::newRow("only the query: path and fragment keep their Japanese")
        << u"http://a/日?q=本#日"_qs << u"http://a/日?q=%E6%9C%AC#日"_qs;
    QTest::newRow("a Latin letter outside the code page, in the query")
        << u"http://a/?q=\u00e9&r=x"_qs << "http://a/?q=%C3%A9&r=x";
    // A percent sign is not escaped a second time, which would give %25E6, and the bytes behind
    // the escapes may be of any encoding.
    QTest::newRow("a query already percent-encoded stays") << "http://a/?q=%E6%97%A5&x=%93%FA"
                                                           << "http://a/?q=%E6%97%A5&x=%93%FA";
    QTest::newRow("ASCII alone stays byte for byte") << "http://a/?q=a b&c=<d>#x?y"
                                                     << "http://a/?q=a b&c=<d>#x?y";
    // The # comes first, so the ? is part of the fragment. Looking for the first ? alone would
    // take the 日 after it for a query and escape it.
    QTest::newRow("a \"?\" in the fragment starts no query")
        << u"http://a/p#frag?日"_qs << u"http://a/p#frag?日"_qs;
    // The host münchen.test has 12 characters and its punycode form 19, so the query moves by
    // seven. A query position found before the host is exchanged does not fit afterwards.
    QTest::newRow("a punycode host moves the query along")
        << u"http://m\u00fcnchen.test/?q=日"_qs << "http://xn--mnchen-3ya.test/?q=%E6%97%A5";
    QTest::newRow("a query with no path")
        << u"http://a.example?q=日"_qs << "http://a.example?q=%E6%97%A5";
}

void TestLinkPageBuilder::addressesOnThePage()
{
    QFETCH(QString, url);
    QFETCH(QString, address);
    QCOMPARE(AddressForPage(url), address);
}

void TestLinkPageBuilder::headPartDeclaresItsEncoding_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("expected");
    const QString sjis = QStringLiteral(
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">");
    const QString utf8 =
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">");
    const QString style = QStringLiteral("<STYLE>a { color: red }</STYLE>\r\n");
    const QString body = QStringLiteral("\r\n<body bgcolor=\"#FFFFFF\">\r\n");
    // The encoding travels through the table as an int, and the test function casts it back to
    // PageEncoding.
    const int cp932 = int(PageEncoding::CodePage932);
    const int toUtf8 = int(PageEncoding::Utf8);
    QTest::newRow("code page stays") << style + sjis + body << cp932 << style + sjis + body;
    // The declaration is exchanged where it stands, between style and body tag, and the text on
    // both sides is untouched.
    QTest::newRow("utf-8 in its place") << style + sjis + body << toUtf8 << style + utf8 + body;
    // A head part with no declaration gets one in front, on a line of its own.
    QTest::newRow("utf-8 put first")
        << QStringLiteral("<body>") << toUtf8 << utf8 + QStringLiteral("\r\n<body>");
    // The second declaration is inside an HTML comment, so it belongs to the user's text.
    // Replacing each match instead of the first would change it too.
    QTest::newRow("only the loader's line")
        << sjis + QStringLiteral("<!-- ") + sjis + QStringLiteral(" -->") << toUtf8
        << utf8 + QStringLiteral("<!-- ") + sjis + QStringLiteral(" -->");
}

void TestLinkPageBuilder::headPartDeclaresItsEncoding()
{
    QFETCH(QString, head);
    QFETCH(int, encoding);
    QFETCH(QString, expected);
    QCOMPARE(HeadPartIn(head, PageEncoding(encoding)), expected);
}

void TestLinkPageBuilder::entryValuesAreEscaped_data()
{
    QTest::addColumn<QString>("entryPath");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QString>("line");

    // A plain quote would close the href attribute, and the rest would act as a further attribute
    // of the link. Written as &quot; it remains part of the address.
    QTest::newRow("attribute breakout in the URL")
        << "Site.url" << QByteArray("http://x/\" onmouseover=\"alert(1)")
        << "<a href=\"http://x/&quot; onmouseover=&quot;alert(1)\">Site</a> Favorites";
    // The backslash divides the path into the kind <b>& and the title it's. Title, kind and
    // address are escaped alike, the apostrophe as &#39;.
    QTest::newRow("markup in title and kind")
        << "<b>&\\it's.url" << QByteArray("http://x/?a=1&b=<2>")
        << "<a href=\"http://x/?a=1&amp;b=&lt;2&gt;\">it&#39;s</a> &lt;b&gt;&amp;";
}

void TestLinkPageBuilder::entryValuesAreEscaped()
{
    QFETCH(QString, entryPath);
    QFETCH(QByteArray, url);
    QFETCH(QString, line);
    // The entry keeps its backslash, as the list has it; the path on disk needs a slash, so it is
    // converted for the file alone.
    QVERIFY(test::writeBytes(m_dir->path(), QString(entryPath).replace('\\', '/'),
                             test::shortcut(url)));
    FixedPageSource s = source({entryPath});
    FavouriteEntry entry;
    const QString page = BuildLinkPage(s, {}, entry);
    // The pattern from source() has no <BR>. The builder puts it, with a line end, after the
    // filled text.
    QVERIFY2(page.contains(line + QStringLiteral("<BR>\r\n")), qPrintable(page));
    QCOMPARE(entry.EntryUrl, QString::fromLatin1(url)); // the raw value, not the escaped one
}

void TestLinkPageBuilder::userHtmlStaysAsWritten()
{
    // Title and head part are HTML written by the user, so they go in without the escaping that
    // entry values get. Escaped, the style sheet would show as text on the page.
    FixedPageSource s = source({});
    s.Title = QStringLiteral("A < B & C");
    s.HeadPart = QStringLiteral("<style>a{color:red}</style>");
    FavouriteEntry entry;
    QCOMPARE(BuildLinkPage(s, {}, entry),
             QStringLiteral("<Html>\r\n<Title>A < B & C</Title>\r\n"
                            "<style>a{color:red}</style>\r\n</Body></Html>"));
}

void TestLinkPageBuilder::valueHoldingItsOwnTagKeepsTheEntry()
{
    // Both values contain their own tag. A value once put in is not searched for tags again;
    // otherwise the #URL# inside the address would be filled with the address over and over.
    QVERIFY(test::writeBytes(m_dir->path(), "a#TITLE#b.url", test::shortcut("http://x/#URL#")));
    FixedPageSource s = source({"a#TITLE#b.url"});
    FavouriteEntry entry;
    const QString page = BuildLinkPage(s, {}, entry);
    QVERIFY2(
        page.contains(QStringLiteral("<a href=\"http://x/#URL#\">a#TITLE#b</a> Favorites<BR>\r\n")),
        qPrintable(page));
}

void TestLinkPageBuilder::pausesOnlyAfterAppendedLines()
{
    QVERIFY(test::writeBytes(m_dir->path(), "a.url", test::shortcut("http://a/")));
    QVERIFY(test::writeBytes(m_dir->path(), "b.url", test::shortcut("http://b/")));
    QVERIFY(test::writeBytes(m_dir->path(), "c.url", "x\r\nno url\r\n"));
    // Five entries, but two lines and so two pauses: missing.url and one have no file, and c.url
    // holds no address. The callback runs after a line is added, not after an entry is looked at.
    FixedPageSource s = source({"a.url", "missing.url", "c.url", "b.url", "one"});
    int pauses = 0;
    FavouriteEntry entry;
    const QString page = BuildLinkPage(s, {}, entry, [&] { ++pauses; });
    QCOMPARE(pauses, 2);
    QCOMPARE(page, QStringLiteral("<Html>\r\n<Title>T</Title>\r\nH\r\n"
                                  "<a href=\"http://a/\">a</a> Favorites<BR>\r\n"
                                  "<a href=\"http://b/\">b</a> Favorites<BR>\r\n</Body></Html>"));
}

void TestLinkPageBuilder::changesDuringAPauseReachLaterEntries()
{
    QVERIFY(test::writeBytes(m_dir->path(), "a.url", test::shortcut("http://a/")));
    QVERIFY(test::writeBytes(m_dir->path(), "b.url", test::shortcut("http://b/")));
    FixedPageSource s = source({"a.url", "b.url"});
    FavouriteEntry entry;
    // The callback runs after a.url, so b.url is already built with the new pattern and gives [b].
    // It runs again after b.url; by then two entries have been added, and neither is built.
    const QString page = BuildLinkPage(s, {}, entry, [&] {
        s.EntryPattern = QStringLiteral("[#TITLE#]");
        s.Entries.append(ListedEntry{"a.url", {}}); // the count was fixed when the loop began
    });
    QCOMPARE(page, QStringLiteral("<Html>\r\n<Title>T</Title>\r\nH\r\n"
                                  "<a href=\"http://a/\">a</a> Favorites<BR>\r\n"
                                  "[b]<BR>\r\n</Body></Html>"));
}

void TestLinkPageBuilder::entriesRemovedDuringAPauseAreSkipped()
{
    QVERIFY(test::writeBytes(m_dir->path(), "a.url", test::shortcut("http://a/")));
    FixedPageSource s = source({"a.url", "a.url", "a.url"});
    FavouriteEntry entry;
    // The first pause empties the list while two places are still to come. They now lie past its
    // end and must be passed over without being read, which leaves one line.
    const QString page = BuildLinkPage(s, {}, entry, [&] { s.Entries.clear(); });
    QCOMPARE(page, QStringLiteral("<Html>\r\n<Title>T</Title>\r\nH\r\n"
                                  "<a href=\"http://a/\">a</a> Favorites<BR>\r\n</Body></Html>"));
}

void TestLinkPageBuilder::iconTagIsFilled_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("expected"); // "ICON" stands for the host's icon, "NEUTRAL" for ours

    const QByteArray known = "http://known.example/page";
    QTest::newRow("a known host") << "<img src=\"#ICON#\">" << known << "<img src=\"ICON\">";
    QTest::newRow("twice, and beside the other tags")
        << "#ICON#|#URL#|#ICON#" << known << "ICON|http://known.example/page|ICON";
    // The two # in the middle belong to different tags: one closes #ICON#, the other opens
    // #TITLE#. A search that took ## together would lose one of them.
    QTest::newRow("right before another tag") << "#ICON##TITLE#" << known << "ICONSite";
    // The icon goes by the host alone: capitals, scheme and port make no difference, so this is
    // known.example again.
    QTest::newRow("the host in capitals, another port")
        << "#ICON#" << QByteArray("https://KNOWN.example:8443/") << "ICON";
    // The literal is split after \xBC because a hex escape takes in as many hex digits as follow,
    // and the c of cher is one.
    QTest::newRow("a host in other letters, by its punycode") << "#ICON#"
                                                              << QByteArray("http://b\xC3\xBC"
                                                                            "cher.example/")
                                                              << "ICON";
    QTest::newRow("an unknown host")
        << "#ICON#" << QByteArray("http://other.example/") << "NEUTRAL";
    QTest::newRow("an icon file that is no PNG")
        << "#ICON#" << QByteArray("http://fake.example/") << "NEUTRAL";
    QTest::newRow("no host") << "#ICON#" << QByteArray("http:///nothing") << "NEUTRAL";
    QTest::newRow("an IPv6 host") << "#ICON#" << QByteArray("http://[::1]/") << "NEUTRAL";
    // An icon folder is set for this row too, yet a pattern without #ICON# has to give a page with
    // no trace of it.
    QTest::newRow("no icon tag: the page as without icons")
        << "<a href=\"#URL#\">#TITLE#</a>" << known
        << "<a href=\"http://known.example/page\">Site</a>";
}

void TestLinkPageBuilder::iconTagIsFilled()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, address);
    QFETCH(QString, expected);
    const QString icons = m_dir->filePath("icons");
    // Begins with the eight bytes of the PNG signature, which is enough to be taken for an icon.
    // The file for fake.example lacks them, so in spite of its name the neutral icon is used there
    // and its markup stays off the page.
    const QByteArray png = "\x89PNG\r\n\x1a\n not a real picture, but a PNG's first bytes";
    QVERIFY(test::writeBytes(icons, "known.example-16.png", png));
    // An icon file is named by the host in punycode followed by -16.png, which is how the row with
    // bücher.example finds this one.
    QVERIFY(test::writeBytes(icons, "xn--bcher-kva.example-16.png", png));
    QVERIFY(test::writeBytes(icons, "fake.example-16.png", "<svg onload=alert(1)>"));
    QVERIFY(
        test::writeBytes(m_dir->path(), "Site.url", ShortcutFileBytes(QString::fromUtf8(address))));
    FixedPageSource s = source({"Site.url"});
    s.EntryPattern = pattern;
    s.IconFolder = icons;
    FavouriteEntry entry;
    // The page carries its icons inside itself as data addresses, so the placeholder words of the
    // row are exchanged for the very text expected there.
    QString filled = expected;
    filled.replace(QLatin1String("NEUTRAL"), PngDataAddress(NeutralIconPng()));
    filled.replace(QLatin1String("ICON"), PngDataAddress(png));
    QCOMPARE(BuildLinkPage(s, {}, entry), QStringLiteral("<Html>\r\n<Title>T</Title>\r\nH\r\n") +
                                              filled + QStringLiteral("<BR>\r\n</Body></Html>"));
}

void TestLinkPageBuilder::iconsOfSitesOnOnePageKeepApart()
{
    // Each site is looked up once for the page: addresses of one site share its icon, and one
    // whose text only begins like a known site's, or names it past its host, does not.
    const QString icons = m_dir->filePath("icons");
    const QByteArray png = "\x89PNG\r\n\x1a\n known";
    QVERIFY(test::writeBytes(icons, "known.example-16.png", png));
    // True means the site's own icon, false the neutral one. The host ends at a slash, ? or #, so
    // known.example?q=1 counts as known while known.example.evil is another host. A user name
    // before the @, capitals and spaces at the end do not matter.
    const std::vector<std::pair<QString, bool>> addresses{
        {"http://known.example/a", true},   {"http://known.example.evil/", false},
        {"http://known.example?q=1", true}, {"http://other.example/known.example/", false},
        {"http://KNOWN.Example/b", true},   {"http://user@known.example/", true},
        {"http://known.example#top", true}, {"http://other.example/", false},
        {"http://known.example/c  ", true},
    };
    QStringList names;
    QString expected = QStringLiteral("<Html>\r\n<Title>T</Title>\r\nH\r\n");
    for (size_t i = 0; i < addresses.size(); ++i) {
        const QString name = QStringLiteral("%1.url").arg(i);
        QVERIFY(test::writeBytes(m_dir->path(), name, ShortcutFileBytes(addresses[i].first)));
        names << name;
        // The expected page grows in step with the list of names, so line and address keep the
        // same order.
        expected += (addresses[i].second ? PngDataAddress(png) : PngDataAddress(NeutralIconPng())) +
                    QStringLiteral("<BR>\r\n");
    }
    FixedPageSource s = source(names);
    s.EntryPattern = QStringLiteral("#ICON#");
    s.IconFolder = icons;
    FavouriteEntry entry;
    const QString page = BuildLinkPage(s, {}, entry);
    // Compared as lists of lines, so a failure names the first line that differs instead of
    // printing two pages full of data addresses.
    QCOMPARE(page.split(u'\n'), (expected + QStringLiteral("</Body></Html>")).split(u'\n'));
}

void TestLinkPageBuilder::neutralIconIsAPng()
{
    const QByteArray png = NeutralIconPng();
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    // A PNG ends with its IEND chunk, whose last eight bytes are the chunk's type and its
    // checksum. Start and end together show that the picture is not cut short.
    QVERIFY(png.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)));
    // A # inside the data address would begin a fragment there and could also be read as the start
    // of a tag.
    QVERIFY(!PngDataAddress(png).contains(u'#'));
}

void TestLinkPageBuilder::eachAddressIsParsedOnceForAPage()
{
    // Addresses that need their page form and their icon's host both: each is parsed once,
    // for the window's page and for the tool's.
    const QStringList addresses{"http://bücher.example/ページ?q=日本", "https://[::1]:8080/ü",
                                "http://known.example/a#b"};
    QStringList names;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        names << QStringLiteral("%1.url").arg(i);
        QVERIFY(test::writeBytes(m_dir->path(), names.last(), ShortcutFileBytes(addresses[i])));
    }
    const QString icons = m_dir->filePath("icons");
    QVERIFY(test::writeBytes(icons, "known.example-16.png", "\x89PNG\r\n\x1a\n"));
    const QString pattern = QStringLiteral("<a href=\"#URL#\">#ICON#</a>");

    FixedPageSource s = source(names);
    s.EntryPattern = pattern;
    s.IconFolder = icons;
    FavouriteEntry entry;
    // The counter runs on through the whole process, so the difference between before and after is
    // what counts. Three addresses may raise it by three; parsing once for the link and again for
    // the icon would make it six.
    const quint64 before = Address::MadeFromText();
    const QString page = BuildLinkPage(s, {}, entry);
    QCOMPARE(Address::MadeFromText() - before, quint64(addresses.size()));
    QVERIFY(
        page.contains(QStringLiteral("http://xn--bcher-kva.example/ページ?q=%E6%97%A5%E6%9C%AC")));

    PageRequest request;
    request.favouritesFolder = m_dir->path();
    // The same folder, title, head part, pattern and icons as the source above, so that both ways
    // of making the page have the same work to do.
    request.parts = {QStringLiteral("T"), QStringLiteral("H"), pattern};
    request.iconFolder = icons;
    const quint64 beforeStream = Address::MadeFromText();
    // Gathers the pieces in the order they are handed over, since the page comes in parts and not
    // as one text.
    QByteArray streamed;
    const ListingResult listed = StreamLinkPage(request,
                                                [&](QByteArrayView bytes) {
                                                    streamed += bytes.toByteArray();
                                                    return true;
                                                },
                                                {});
    QVERIFY(listed.ok());
    QCOMPARE(Address::MadeFromText() - beforeStream, quint64(addresses.size()));
    // Only ASCII text is looked for, so the check does not depend on the encoding of the streamed
    // bytes.
    QVERIFY(streamed.contains("?q=%E6%97%A5%E6%9C%AC"));
}

// Runs with a QCoreApplication and no display, so the page and icon code tested here has to do
// without GUI classes that need one.
QTEST_GUILESS_MAIN(TestLinkPageBuilder)
#include "tst_linkpagebuilder.moc"
