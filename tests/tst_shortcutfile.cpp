/*
 * Checks how the bytes of an Internet shortcut file become an address and back, and how an address
 * splits into parts. Four data-driven tests each pair a table of rows with a body that runs once
 * per row. Rewritten and newly made files are compared byte for byte with literals, and
 * UrlOfShortcut then has to read the address back from them. AddressOfShortcut is tried on
 * hand-made bytes in several layouts and encodings, while Address works on text alone.
 */
#include "Fixture.h"
#include "ReadText.h"
#include "shortcut/Address.h"
#include "shortcut/ShortcutFile.h"

#include <QStringDecoder>
#include <QTest>

#include <optional>

using namespace zelm;
using test::told;

// Qt Test pairs a slot with the one of the same name ending in _data and calls that first to fill
// the table. A QFETCH must repeat the name and type given to addColumn, or the row fails at run
// time.
class TestShortcutFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortcutWithUrl_data();
    void shortcutWithUrl();
    void newShortcutsReadBackExactly_data();
    void newShortcutsReadBackExactly();
    void addressesOfAnyScheme_data();
    void addressesOfAnyScheme();
    void partsOfAnAddress_data();
    void partsOfAnAddress();
};

void TestShortcutFile::shortcutWithUrl_data()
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
    // The two blanks after the address survive, so the rewrite replaces just the address and
    // leaves the spacing and line ends around it.
    QTest::newRow("LF ends and blanks around the value")
        << QByteArray("[InternetShortcut]\nURL = http://a.test/old  \nIconIndex=1\n") << old << now
        << QByteArray("[InternetShortcut]\nURL = http://b.test/new  \nIconIndex=1\n");
    QTest::newRow("second line and URL= alike")
        << QByteArray("[DEFAULT]\r\nBASEURL=http://a.test/old\r\n[InternetShortcut]\r\n"
                      "URL=http://a.test/old\r\nHotKey=0\r\n")
        << old << now
        << QByteArray("[DEFAULT]\r\nBASEURL=http://b.test/new\r\n[InternetShortcut]\r\n"
                      "URL=http://b.test/new\r\nHotKey=0\r\n");
    QTest::newRow("a second URL= is not the reader's and stays")
        << QByteArray("[DEFAULT]\r\nBASEURL=http://a.test/old\r\n[InternetShortcut]\r\n"
                      "URL=http://a.test/old\r\nurl=http://a.test/old\r\n")
        << old << now
        << QByteArray("[DEFAULT]\r\nBASEURL=http://b.test/new\r\n[InternetShortcut]\r\n"
                      "URL=http://b.test/new\r\nurl=http://a.test/old\r\n");
    QTest::newRow("URL= holding another address stays")
        << QByteArray("[DEFAULT]\r\nBASEURL=http://a.test/old\r\n[InternetShortcut]\r\n"
                      "URL=http://other.test/\r\n")
        << old << now
        << QByteArray("[DEFAULT]\r\nBASEURL=http://b.test/new\r\n[InternetShortcut]\r\n"
                      "URL=http://other.test/\r\n");
    // In UTF-7 "~" is U+007E, whose 16 bits padded to 18 make the Base64 digits AH4, hence +AH4-.
    // The closing "-" is needed because the "a" after it would otherwise count as a Base64 digit.
    // A literal "+" is written "+-". The plain copy takes the same address unescaped.
    QTest::newRow("the .W copy too, in UTF-7")
        << QByteArray("[InternetShortcut]\r\nURL=http://x.test/\xE6\r\n[InternetShortcut.W]\r\n"
                      "URL=http://x.test/+BDY-\r\nIconIndex=0\r\n")
        << QString::fromUtf8("http://x.test/\u0436") << QStringLiteral("http://y.test/~a+b")
        << QByteArray("[InternetShortcut]\r\nURL=http://y.test/~a+b\r\n[InternetShortcut.W]\r\n"
                      "URL=http://y.test/+AH4-a+-b\r\nIconIndex=0\r\n");
    // In code page 932 the byte 83 takes the "h" after it as its second byte, so the first "http"
    // is really "ttp" behind another character. The address starts after the "x", and just that
    // one may change.
    QTest::newRow("\"http\" behind the lead byte of a double-byte character")
        << QByteArray("[InternetShortcut]\r\n\x83http://a.test/xhttp://a.test/old\r\n") << old
        << now << QByteArray("[InternetShortcut]\r\n\x83http://a.test/xhttp://b.test/new\r\n");
    QTest::newRow("UTF-8 mark kept")
        << QByteArray("\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://a.test/old\r\n") << old << now
        << QByteArray("\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://b.test/new\r\n");
    QTest::newRow("another address than checked")
        << QByteArray("[InternetShortcut]\r\nURL=http://c.test/\r\n") << old << now << QByteArray();
    // The length is given because the literal holds zero bytes: without it the array would end
    // after FF FE and "[".
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0I\0]\0\r\0\n\0", 12) << old << now
                            << QByteArray();
    QTest::newRow("new address outside ASCII")
        << QByteArray("[InternetShortcut]\r\nURL=http://a.test/old\r\n") << old
        << QString::fromUtf8("http://b.test/\u00e9") << QByteArray();
    // Written as it is, this address would end the URL line early and add an IconFile key of its
    // own to the shortcut.
    QTest::newRow("new address with a line break")
        << QByteArray("[InternetShortcut]\r\nURL=http://a.test/old\r\n") << old
        << QStringLiteral("http://b.test/\r\nIconFile=x") << QByteArray();
}

void TestShortcutFile::shortcutWithUrl()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, oldUrl);
    QFETCH(QString, newUrl);
    QFETCH(QByteArray, expected);
    const Result<QByteArray> got = ShortcutWithUrl(bytes, oldUrl, newUrl);
    // A failure is folded into an empty array to match the empty expected column. Should a call
    // succeed with empty bytes, it would pass here but still have to give newUrl in the read-back
    // below.
    QCOMPARE(got ? *got : QByteArray(), expected);
    if (!got) {
        QVERIFY(!got.reason().isEmpty()); // the tool says why it leaves the file
        return;
    }
    QCOMPARE(told(UrlOfShortcut(*got)).trimmed(), newUrl);
    const qsizetype wide = got->indexOf(".W]");
    if (wide >= 0) { // the copy Windows prefers says the same
        // Searching from the .W header skips the plain copy's URL=, and 4 is the length of "URL=".
        // The value runs up to the CR, which works because the row with a .W section has CRLF line
        // ends.
        const qsizetype value = got->indexOf("URL=", wide) + 4;
        QStringDecoder utf7("UTF-7");
        const QString decoded = utf7.decode(got->mid(value, got->indexOf('\r', value) - value));
        QVERIFY(!utf7.hasError());
        QCOMPARE(decoded, newUrl);
    }
}

void TestShortcutFile::newShortcutsReadBackExactly_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray head = "[InternetShortcut]\r\nURL=";
    QTest::newRow("ASCII as it is")
        << "http://a.test/x?a>b&c=\"d\"" << head + "http://a.test/x?a>b&c=\"d\"\r\n";
    QTest::newRow("backslash") << "http://a.test/a\\b" << head + "http://a.test/a\\b\r\n";
    QTest::newRow("keyword search") << "https://s.test/?q=%s" << head + "https://s.test/?q=%s\r\n";
    // The escape must neither be decoded to "%x" nor escaped again to "%2525x".
    QTest::newRow("an escape kept") << "http://a.test/%25x" << head + "http://a.test/%25x\r\n";
    // The plain copy carries the path as percent-escaped UTF-8. In the .W copy U+30D1 and U+30B9
    // make 32 bits, padded to 36 for the six digits MNEwuQ; no "-" closes them, as the CR cannot
    // be a Base64 digit.
    QTest::newRow("path outside ASCII")
        << QString::fromUtf8("http://a.test/\u30D1\u30B9")
        << head + "http://a.test/%E3%83%91%E3%82%B9\r\n[InternetShortcut.W]\r\nURL=http://a.test/"
                  "+MNEwuQ\r\n";
    // A host cannot be percent-escaped like a path, so the plain copy holds its Punycode form. The
    // "+" in the path stays single there and is doubled to "+-" in the .W copy alone.
    QTest::newRow("host outside ASCII")
        << QString::fromUtf8("http://\u4F8B\u3048.jp/a+b")
        << head + "http://xn--r8jz45g.jp/a+b\r\n[InternetShortcut.W]\r\nURL=http://+T4swSA.jp/"
                  "a+-b\r\n";
}

void TestShortcutFile::newShortcutsReadBackExactly()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ShortcutFileBytes(address), bytes);
    QCOMPARE(told(UrlOfShortcut(bytes)), address);
}

void TestShortcutFile::addressesOfAnyScheme_data()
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
    // The plain copy spells 日 as %E6%97%A5, so the expected text shows that the .W value, +ZeU-
    // for U+65E5, was used.
    QTest::newRow("the .W copy first")
        << QByteArray("[InternetShortcut]\r\nURL=file:///C:/%E6%97%A5\r\n"
                      "[InternetShortcut.W]\r\nURL=file:///C:/+ZeU-\r\n")
        << QStringLiteral("file:///C:/日");
    QTest::newRow("the first of two URL keys, whatever their case")
        << QByteArray("[InternetShortcut]\r\nIDList=\r\nurl=ftp://first/\r\nURL=ftp://second/\r\n")
        << "ftp://first/";
    QTest::newRow("a section opened again goes on")
        << QByteArray("[InternetShortcut]\r\nIDList=\r\n[Other]\r\nURL=ftp://other/\r\n"
                      "[ internetshortcut ]\r\nURL=ftp://later/\r\n")
        << "ftp://later/";
    // 93 FA cannot be UTF-8, since 93 is a continuation byte with no lead byte before it.
    QTest::newRow("code page 932")
        << QByteArray("[InternetShortcut]\r\nURL=file:///C:/\x93\xfa\r\n")
        << QStringLiteral("file:///C:/日");
    QTest::newRow("UTF-8 behind its mark")
        << QByteArray("\xEF\xBB\xBF[InternetShortcut]\r\nURL=news:\xE6\x97\xA5\r\n")
        << QStringLiteral("news:日");
    QTest::newRow("an empty address") << test::shortcut("") << "(none)";
    QTest::newRow("no URL key, the page's reading")
        << QByteArray("x\r\nsee http://p/\r\n") << "http://p/";
    // The section has to match, and the text holds no http address to fall back on as in the row
    // above.
    QTest::newRow("a URL key in another section only")
        << QByteArray("[Other]\r\nURL=steam://run/1\r\n") << "(none)";
}

void TestShortcutFile::addressesOfAnyScheme()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, address);
    const ShortcutUrl read = AddressOfShortcut(bytes);
    // There are two layers: the result says whether the bytes could be read, the optional inside
    // it whether they hold an address. A shortcut without one is a successful read, and an empty
    // string would not pass for "(none)".
    QVERIFY(read);
    QCOMPARE(read->value_or(QStringLiteral("(none)")), address);
}

// The expected parts are joined with "|", so an absent part shows as nothing between two bars and
// no row's text may contain a bar itself.
void TestShortcutFile::partsOfAnAddress_data()
{
    QTest::addColumn<QString>("text");
    // scheme|user|host|port|path|query|fragment|origin
    QTest::addColumn<QString>("parts");
    QTest::newRow("every part") << "http://me:pw@Host.Example:8080/p/q?x=1#top"
                                << "http|me:pw|Host.Example|8080|/p/q|x=1|top|"
                                   "http://me:pw@Host.Example:8080";
    QTest::newRow("IPv6 and a port") << "https://[::1]:443/"
                                     << "https||[::1]|443|/|||https://[::1]:443";
    QTest::newRow("IPv6 alone") << "http://[::1]/"
                                << "http||[::1]||/|||http://[::1]";
    QTest::newRow("the last @ ends the user") << "http://a@b@host/x"
                                              << "http|a@b|host||/x|||http://a@b@host";
    // The fragment has to be cut off at "#" before a "?" is looked for.
    QTest::newRow("a ? in the fragment is no query") << "http://host#a?b"
                                                     << "http||host||||a?b|http://host";
    QTest::newRow("a query straight after the host") << "http://host?q=/x#f"
                                                     << "http||host|||q=/x|f|http://host";
    // Without "//" the scheme stays empty, "mailto:" remains in the path, the "@" marks no user,
    // and the origin is the whole text.
    QTest::newRow("no authority")
        << "mailto:a@b.example?subject=x#y"
        << "||||mailto:a@b.example|subject=x|y|mailto:a@b.example?subject=x#y";
    // Nothing stands between "//" and the next "/", so the host is empty and the colon after C
    // belongs to the path, not to a port.
    QTest::newRow("an empty authority") << "file:///C:/x"
                                        << "file||||/C:/x|||file://";
    QTest::newRow("not ASCII") << "http://bücher.例え/ページ?検索=本"
                               << "http||bücher.例え||/ページ|検索=本||http://bücher.例え";
}

void TestShortcutFile::partsOfAnAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, parts);
    // The count is taken before the address is made and compared after all its parts were read.
    // The difference must be 1, so a part that built another Address from text would fail the row,
    // whatever earlier rows added to the count.
    const quint64 before = Address::MadeFromText();
    const Address address(text);
    const QStringList got{address.scheme().toString(),   address.user().toString(),
                          address.host().toString(),     address.port().toString(),
                          address.path().toString(),     address.query().toString(),
                          address.fragment().toString(), address.origin().toString()};
    QCOMPARE(got.join(u'|'), parts);
    QCOMPARE(address.text(), text);
    QCOMPARE(Address::MadeFromText() - before, quint64(1));
}

QTEST_GUILESS_MAIN(TestShortcutFile)
#include "tst_shortcutfile.moc"
