#include "Fixture.h"
#include "bookmarks/BookmarkExport.h"
#include "bookmarks/BookmarkFile.h"
#include "bookmarks/ShortcutWriter.h"
#include "listing/FileLister.h"
#include "platform/SystemError.h"
#include "shortcut/Address.h"

#include <QTest>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

using namespace zelm;

namespace {

constexpr qint64 kWhen = 1700000000; // 2023-11-14, the time every fixture file is given

[[nodiscard]] bool writeShortcut(const QString& root, const QString& relative,
                                 const QByteArray& bytes)
{
    if (!test::writeBytes(root, relative, bytes))
        return false;
    const struct timespec times[2] = {{kWhen, 0}, {kWhen, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(root + u'/' + relative).constData(), times, 0) ==
           0;
}

const QByteArray kHead = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                         "<!-- This is an automatically generated file.\n"
                         "     It will be read and overwritten.\n"
                         "     DO NOT EDIT! -->\n"
                         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                         "<TITLE>Bookmarks</TITLE>\n"
                         "<H1>Bookmarks</H1>\n"
                         "<DL><p>\n";

QByteArray link(int depth, const QByteArray& href, const QByteArray& title)
{
    return QByteArray(4 * (depth + 1), ' ') + "<DT><A HREF=\"" + href +
           "\" ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\">" + title + "</A>\n";
}

// Every shortcut under root with its address, as "path|address", sorted.
QStringList treeOf(const QString& root)
{
    QStringList out;
    for (const QString& path : test::filesUnder(root)) {
        const ShortcutUrl url = ReadEntryUrl(root, path);
        out << path + u'|' + (url && *url ? **url : QStringLiteral("(none)"));
    }
    return out;
}

test::ToolRun exportTool(const QStringList& arguments)
{
    return test::runTool(QStringLiteral(ZELM_EXPORT_EXE), arguments);
}

} // namespace

class TestExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void wholeTreeInListerOrder();
    void namesAndAddressesAsBrowsersEscapeThem_data();
    void namesAndAddressesAsBrowsersEscapeThem();
    void namesFromAWindowsArchiveAsTheirText();
    void deepTreesStopIndentingAtADepth();
    void otherFormats_data();
    void otherFormats();
    void eachFormatsEscapes_data();
    void eachFormatsEscapes();
    void xbelReadsBackEveryName();
    void markdownNestsBelowTheLastHeading();
    void leftOutShortcutsAreNamed();
    void importGivesBackTheSameTree();
    void importGivesBackEachShortcutsAddress();
    void toolWritesSafelyAndSaysWhy_data();
    void toolWritesSafelyAndSaysWhy();
    void toolWritesEachFormat();

private:
    QString root() const { return m_dir->filePath("Favorites"); }
    std::optional<QTemporaryDir> m_dir; // a new one for each test function
};

void TestExport::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestExport::wholeTreeInListerOrder()
{
    // News holds shortcuts beside a subfolder: the page would leave Paper out, the export not.
    QVERIFY(writeShortcut(root(), "Top.url", test::shortcut("http://top.example/")));
    QVERIFY(writeShortcut(root(), "News/Paper.url", test::shortcut("http://paper.example/")));
    QVERIFY(writeShortcut(root(), "News/Local/Town.url", test::shortcut("http://town.example/")));
    QVERIFY(writeShortcut(root(), "News/Local/Deep/Well.url", test::shortcut("http://w.example/")));
    QVERIFY(writeShortcut(root(), "Tools/Grep.url", test::shortcut("http://grep.example/")));
    const quint64 parsed = Address::MadeFromText();
    const Result<QByteArray> bookmarks = ExportFavourites(root(), {});
    QVERIFY(bookmarks);
    // Each address goes out as its shortcut holds it: none is parsed.
    QCOMPARE(Address::MadeFromText(), parsed);
    QCOMPARE(*bookmarks, kHead + link(0, "http://top.example/", "Top") +
                             "    <DT><H3>News</H3>\n    <DL><p>\n" +
                             link(1, "http://paper.example/", "Paper") +
                             "        <DT><H3>Local</H3>\n        <DL><p>\n" +
                             link(2, "http://town.example/", "Town") +
                             "            <DT><H3>Deep</H3>\n            <DL><p>\n" +
                             link(3, "http://w.example/", "Well") +
                             "            </DL><p>\n        </DL><p>\n    </DL><p>\n" +
                             "    <DT><H3>Tools</H3>\n    <DL><p>\n" +
                             link(1, "http://grep.example/", "Grep") + "    </DL><p>\n" +
                             "</DL><p>\n");
}

void TestExport::namesAndAddressesAsBrowsersEscapeThem_data()
{
    QTest::addColumn<QString>("name");     // the shortcut's file name
    QTest::addColumn<QByteArray>("bytes"); // the shortcut file
    QTest::addColumn<QByteArray>("line");  // its line in the export

    QTest::newRow("markup in title and address")
        << QStringLiteral("A <b> & 'c'.url") << test::shortcut("http://x.example/?a=1&b=\"2\"")
        << link(0, "http://x.example/?a=1&amp;b=&quot;2&quot;", "A &lt;b&gt; &amp; &#39;c&#39;");
    QTest::newRow("full-width forms back to what Windows forbids")
        << QStringLiteral("What＼Why／When：＊？＂＜＞｜.url")
        << test::shortcut("http://w.example/")
        << link(0, "http://w.example/", "What\\Why/When:*?&quot;&lt;&gt;|");
    QTest::newRow("Japanese title, address of its .W copy")
        << QStringLiteral("日本語.url")
        << QByteArray("[InternetShortcut]\r\nURL=http://x.test/%D0%B6\r\n"
                      "[InternetShortcut.W]\r\nURL=http://x.test/+BDY-\r\n")
        << link(0, "http://x.test/\xD0\xB6", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    QTest::newRow("code page 932 in the address")
        << QStringLiteral("jp.url") << QByteArray("x\r\nURL=http://example.jp/\x93\xfa\r\n")
        << link(0, "http://example.jp/\xE6\x97\xA5", "jp");
    QTest::newRow("a \"\\\" in a Linux name stays in the title")
        << QStringLiteral("a\\b.url") << test::shortcut("http://ab.example/")
        << link(0, "http://ab.example/", "a\\b");
    QTest::newRow("a bookmarklet whole, not from its first \"http\"")
        << QStringLiteral("Share.url")
        << test::shortcut("javascript:location.href='http://s.example/?u='+encodeURIComponent("
                          "location.href)")
        << link(0,
                "javascript:location.href=&#39;http://s.example/?u=&#39;+encodeURIComponent("
                "location.href)",
                "Share");
    QTest::newRow("mailto") << QStringLiteral("Mail.url")
                            << test::shortcut("mailto:someone@example.com?subject=Hi%20there")
                            << link(0, "mailto:someone@example.com?subject=Hi%20there", "Mail");
    QTest::newRow("ftp") << QStringLiteral("Files.url") << test::shortcut("ftp://ftp.example/pub/")
                         << link(0, "ftp://ftp.example/pub/", "Files");
    QTest::newRow("file, its .W copy preferred")
        << QStringLiteral("Notes.url")
        << QByteArray("[InternetShortcut]\r\nURL=file:///C:/Notes/%E6%97%A5.txt\r\n"
                      "[InternetShortcut.W]\r\nURL=file:///C:/Notes/+ZeU-.txt\r\n")
        << link(0, "file:///C:/Notes/\xE6\x97\xA5.txt", "Notes");
    QTest::newRow("the section's address, not a BASEURL line before it")
        << QStringLiteral("Base.url")
        << QByteArray("[DEFAULT]\r\nBASEURL=http://base.example/\r\n"
                      "[InternetShortcut]\r\nURL=http://target.example/\r\n")
        << link(0, "http://target.example/", "Base");
    QTest::newRow("a value naming no scheme, from its first \"http\" as the page reads it")
        << QStringLiteral("Prefix.url")
        << test::shortcut("see http://prefix.example/ and http://second/")
        << link(0, "http://prefix.example/ and http://second/", "Prefix");
    QTest::newRow("a scheme in capitals as it stands")
        << QStringLiteral("Caps.url") << test::shortcut("HTTP://CAPS.EXAMPLE/")
        << link(0, "HTTP://CAPS.EXAMPLE/", "Caps");
    QTest::newRow("a name no longer than its suffix is its own title")
        << QStringLiteral("url") << test::shortcut("http://s.example/")
        << link(0, "http://s.example/", "url");
}

void TestExport::namesAndAddressesAsBrowsersEscapeThem()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, line);
    QVERIFY(writeShortcut(root(), name, bytes));
    const Result<QByteArray> bookmarks = ExportFavourites(root(), {});
    QVERIFY(bookmarks);
    QCOMPARE(*bookmarks, kHead + line + "</DL><p>\n");
}

void TestExport::namesFromAWindowsArchiveAsTheirText()
{
    test::RawNames files(root());
    // 能力テスト\ソフト表.url in code page 932, both names ending in the byte of "\".
    QVERIFY(
        files.write("\x94\x5c\x97\xcd\x83\x65\x83\x58\x83\x67/\x83\x5c\x83\x74\x83\x67\x95\x5c.url",
                    test::shortcut("http://soft.example/")));
    QVERIFY(files.write("caf\xe9.url", test::shortcut("http://cafe.example/")));
    const struct timespec times[2] = {{kWhen, 0}, {kWhen, 0}};
    for (const QByteArray& name :
         {QByteArray("caf\xe9.url"), QByteArray("\x94\x5c\x97\xcd\x83\x65\x83\x58\x83\x67/"
                                                "\x83\x5c\x83\x74\x83\x67\x95\x5c.url")})
        QVERIFY(::utimensat(AT_FDCWD, (QFile::encodeName(root()) + '/' + name).constData(), times,
                            0) == 0);
    const Result<QByteArray> bookmarks = ExportFavourites(root(), {});
    QVERIFY(bookmarks);
    QCOMPARE(
        *bookmarks,
        kHead + link(0, "http://cafe.example/", "caf\xEF\xBF\xBD") +
            "    <DT><H3>\xE8\x83\xBD\xE5\x8A\x9B\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88</H3>\n"
            "    <DL><p>\n" +
            link(1, "http://soft.example/", "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88\xE8\xA1\xA8") +
            "    </DL><p>\n</DL><p>\n");
}

void TestExport::deepTreesStopIndentingAtADepth()
{
    QStringList folders;
    for (int i = 1; i <= 40; ++i)
        folders << QStringLiteral("L%1").arg(i);
    QVERIFY(writeShortcut(root(), folders.join(u'/') + "/Deep.url",
                          test::shortcut("http://deep.example/")));
    const Result<QByteArray> bookmarks = ExportFavourites(root(), {});
    QVERIFY(bookmarks);
    // 33 levels of four blanks, the deepest that are indented: the 33rd folder and all below.
    const QByteArray deepest(132, ' ');
    QVERIFY(bookmarks->contains("\n" + deepest + "<DT><H3>L33</H3>\n"));
    QVERIFY(bookmarks->contains("\n" + deepest + "<DT><H3>L40</H3>\n"));
    QVERIFY(bookmarks->contains("\n" + deepest + "<DT><A HREF=\"http://deep.example/\""));
    QVERIFY(bookmarks->contains("\n" + QByteArray(128, ' ') + "<DT><H3>L32</H3>\n"));
    QVERIFY(!bookmarks->contains(deepest + ' '));
    QCOMPARE(bookmarks->count("<DL><p>"), 41);
    QCOMPARE(bookmarks->count("</DL><p>"), 41);
    QVERIFY(bookmarks->endsWith("    </DL><p>\n</DL><p>\n"));
}

void TestExport::otherFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("xbel")
        << int(ExportFormat::Xbel)
        << QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language "
               "1.0//EN//XML\" \"http://pyxml.sourceforge.net/topics/dtds/xbel.dtd\">\n"
               "<xbel version=\"1.0\">\n"
               "    <bookmark href=\"http://x.example/?a=1&amp;b=&quot;2&quot;\" "
               "added=\"2023-11-14T22:13:20Z\" modified=\"2023-11-14T22:13:20Z\">\n"
               "        <title>A &lt;b&gt; &amp; 'c' [1]</title>\n"
               "    </bookmark>\n"
               "    <folder>\n"
               "        <title>ツール &amp; 便利</title>\n"
               "        <bookmark href=\"javascript:alert(&quot;&lt;hi&gt;&quot;)\" "
               "added=\"2023-11-14T22:13:20Z\" modified=\"2023-11-14T22:13:20Z\">\n"
               "            <title>Say *hi*</title>\n"
               "        </bookmark>\n"
               "    </folder>\n"
               "</xbel>\n");
    QTest::newRow("markdown") << int(ExportFormat::Markdown)
                              << QByteArray("# Bookmarks\n\n"
                                            "- [A &lt;b> & 'c' \\[1\\]]"
                                            "(http://x.example/?a=1&b=&quot;2&quot;)\n"
                                            "\n## ツール & 便利\n\n"
                                            "- [Say \\*hi\\*]"
                                            "(javascript:alert(&quot;&lt;hi&gt;&quot;))\n");
}

void TestExport::otherFormats()
{
    QFETCH(int, format);
    QFETCH(QByteArray, expected);
    QVERIFY(writeShortcut(root(), "A <b> & 'c' [1].url",
                          test::shortcut("http://x.example/?a=1&b=\"2\"")));
    QVERIFY(writeShortcut(root(), "ツール & 便利/Say *hi*.url",
                          test::shortcut("javascript:alert(\"<hi>\")")));
    const Result<QByteArray> bookmarks = ExportFavourites(root(), {}, ExportFormat(format));
    QVERIFY(bookmarks);
    QCOMPARE(*bookmarks, expected);
}

void TestExport::eachFormatsEscapes_data()
{
    using Files = QList<QPair<QString, QByteArray>>;
    QTest::addColumn<int>("format");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QByteArrayList>("pieces"); // each found in the export, in this order
    const auto xbel = int(ExportFormat::Xbel);
    const auto markdown = int(ExportFormat::Markdown);
    QTest::newRow("XBEL: U+FFFE and U+FFFF, which XML does not allow")
        << xbel << Files{{u"a\uFFFEb\uFFFF.url"_qs, test::shortcut("http://x/\xEF\xBF\xBE")}}
        << QByteArrayList{"href=\"http://x/%EF%BF%BE\"", "<title>a\xEF\xBF\xBD"
                                                         "b\xEF\xBF\xBD</title>"};
    QTest::newRow("Markdown: a \\ in a title and in an address")
        << markdown << Files{{u"a\\b.url"_qs, test::shortcut("http://x/a\\b")}}
        << QByteArrayList{"- [a\\\\b](http://x/a\\b)\n"};
    QTest::newRow("Markdown: control characters as references")
        << markdown
        << Files{{u"a\x01"
                  "b\x7F.url"_qs,
                  test::shortcut("http://x/\x01?\x7F")}}
        << QByteArrayList{"- [a&#1;b&#127;](http://x/%01?%7F)\n"};
    // Each escape where a reader would take markup, and none where it would not.
    QTest::newRow("Markdown: a reference's & escaped, a lone & not")
        << markdown
        << Files{{u"AT&T; & &amp; &#38;.url"_qs, test::shortcut("http://x/?a=&amp;b&c=1")}}
        << QByteArrayList{"- [AT&amp;T; & &amp;amp; &amp;#38;](http://x/?a=&amp;amp;b&c=1)\n"};
    QTest::newRow("Markdown: ~ ^ $ as references in pairs only")
        << markdown
        << Files{{u"a~b 2^3 $5.url"_qs, test::shortcut("http://one/")},
                 {u"x~y~ 2^3^ $a$.url"_qs, test::shortcut("http://two/")}}
        << QByteArrayList{"- [a~b 2^3 $5](http://one/)\n",
                          "- [x&#126;y&#126; 2&#94;3&#94; &#36;a&#36;](http://two/)\n"};
    QTest::newRow("Markdown: a blank in the address puts it in <>")
        << markdown << Files{{u"s.url"_qs, test::shortcut("http://x/a b(c")}}
        << QByteArrayList{"- [s](<http://x/a b(c>)\n"};
    QTest::newRow("Markdown: parentheses bare while they balance")
        << markdown
        << Files{{u"b.url"_qs, test::shortcut("http://x/A_(b)_((c))")},
                 {u"u.url"_qs, test::shortcut("http://x/a)b(")}}
        << QByteArrayList{"- [b](http://x/A_(b)_((c)))\n", "- [u](http://x/a\\)b\\()\n"};
    QTest::newRow("Markdown: what an address may not hold bare")
        << markdown << Files{{u"a.url"_qs, test::shortcut("http://x/<a>\"`b`\\*\\c\\")}}
        << QByteArrayList{"- [a](http://x/&lt;a&gt;&quot;\\`b\\`\\\\*\\c\\\\)\n"};
    QTest::newRow("Markdown: a heading's closing # and {attributes}")
        << markdown
        << Files{{u"C #/a.url"_qs, test::shortcut("http://a/")},
                 {u"C# x {y}/b.url"_qs, test::shortcut("http://b/")},
                 {u"Foo {bar}/c.url"_qs, test::shortcut("http://c/")}}
        << QByteArrayList{"\n## C \\#\n\n", "\n## C# x \\{y}\n\n", "\n## Foo \\{bar}\n\n"};
    QTest::newRow("Markdown: a folder's item that would open a block")
        << markdown
        << Files{{u"1/2/3/4/5/# h/a.url"_qs, test::shortcut("http://a/")},
                 {u"1/2/3/4/5/12. n/b.url"_qs, test::shortcut("http://b/")},
                 {u"1/2/3/4/5/iv) r/c.url"_qs, test::shortcut("http://c/")},
                 {u"1/2/3/4/5/: d/d.url"_qs, test::shortcut("http://d/")},
                 {u"1/2/3/4/5/a.b c/e.url"_qs, test::shortcut("http://e/")}}
        << QByteArrayList{"\n- \\# h\n", "\n- 12\\. n\n", "\n- &#58; d\n", "\n- a.b c\n",
                          "\n- iv\\) r\n"};
    QTest::newRow("Markdown: folders \"A\" and \"a\" apart")
        << markdown
        << Files{{"A/x.url", test::shortcut("http://x/")},
                 {"a/y.url", test::shortcut("http://y/")},
                 {"A/z.url", test::shortcut("http://z/")}}
        << QByteArrayList{"\n## A\n\n- [x](http://x/)\n- [z](http://z/)\n",
                          "\n## a\n\n- [y](http://y/)\n"};
}

void TestExport::eachFormatsEscapes()
{
    using Files = QList<QPair<QString, QByteArray>>;
    QFETCH(int, format);
    QFETCH(Files, files);
    QFETCH(QByteArrayList, pieces);
    for (const auto& [path, bytes] : files)
        QVERIFY(writeShortcut(root(), path, bytes));
    const Result<QByteArray> bookmarks = ExportFavourites(root(), {}, ExportFormat(format));
    QVERIFY(bookmarks);
    qsizetype from = 0;
    for (const QByteArray& piece : pieces) {
        const qsizetype at = bookmarks->indexOf(piece, from);
        QVERIFY2(at >= 0, (piece + " not in:\n" + *bookmarks).constData());
        from = at + piece.size();
    }
}

void TestExport::xbelReadsBackEveryName()
{
    // Names a Linux folder may hold: a tab, a control character, markup, a \.
    QVERIFY(writeShortcut(root(), QStringLiteral("tab\there \x01 <&> a\\b.url"),
                          test::shortcut("http://a.example/?q=\x01\t&x")));
    QVERIFY(writeShortcut(root(), QStringLiteral("Ω/Ψ \"q\"/deep.url"),
                          test::shortcut("mailto:x@example.com")));
    const Result<QByteArray> bookmarks = ExportFavourites(root(), {}, ExportFormat::Xbel);
    QVERIFY(bookmarks);
    QXmlStreamReader xml(*bookmarks);
    QStringList read; // titles and addresses in the order they come
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"bookmark")
            read << QStringLiteral("href:") + xml.attributes().value("href").toString();
        else if (xml.name() == u"title")
            read << xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(read,
             (QStringList{QStringLiteral("href:http://a.example/?q=%01\t&x"),
                          QStringLiteral("tab\there \uFFFD <&> a\\b"), QStringLiteral("Ω"),
                          QStringLiteral("Ψ \"q\""), QStringLiteral("href:mailto:x@example.com"),
                          QStringLiteral("deep")}));
}

void TestExport::markdownNestsBelowTheLastHeading()
{
    QStringList folders;
    for (int i = 1; i <= 7; ++i)
        folders << QStringLiteral("L%1").arg(i);
    QVERIFY(writeShortcut(root(), folders.mid(0, 4).join(u'/') + "/Four.url",
                          test::shortcut("http://four.example/")));
    QVERIFY(writeShortcut(root(), folders.join(u'/') + "/Seven.url",
                          test::shortcut("http://seven.example/")));
    const Result<QByteArray> bookmarks = ExportFavourites(root(), {}, ExportFormat::Markdown);
    QVERIFY(bookmarks);
    QCOMPARE(*bookmarks, QByteArray("# Bookmarks\n\n"
                                    "\n## L1\n\n\n### L2\n\n\n#### L3\n\n\n##### L4\n\n"
                                    "- [Four](http://four.example/)\n"
                                    "\n###### L5\n\n"
                                    "- L6\n"
                                    "    - L7\n"
                                    "        - [Seven](http://seven.example/)\n"));
}

void TestExport::leftOutShortcutsAreNamed()
{
    QVERIFY(writeShortcut(root(), "Good.url", test::shortcut("http://good.example/")));
    QVERIFY(writeShortcut(root(), "Sub/No address.url", "a\r\nb\r\n"));
    QVERIFY(writeShortcut(root(), "Sub/One line.url", "[InternetShortcut]"));
    QVERIFY(::mkfifo(QFile::encodeName(root() + "/Sub/pipe.url").constData(), 0600) == 0);
    QStringList told;
    const Result<QByteArray> bookmarks =
        ExportFavourites(root(), [&](const QString& entry, const Failure& why) {
            told << entry + u'|' + QString::number(why.error) + u'|' + why.reason;
        });
    QVERIFY(bookmarks);
    QCOMPARE(*bookmarks, kHead + link(0, "http://good.example/", "Good") + "</DL><p>\n");
    QCOMPARE(told, (QStringList{"Sub/No address.url|0|it holds no web address",
                                QStringLiteral("Sub/One line.url|%1|").arg(kNoSecondLine),
                                QStringLiteral("Sub/pipe.url|%1|").arg(kNotRegularFile)}));
}

void TestExport::importGivesBackTheSameTree()
{
    // A tree as zelm-import makes it, of titles and addresses that need care on the way.
    const QByteArray source =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
        "<DT><A HREF=\"http://top.example/\">Top &amp; more</A>\n"
        "<DT><H3>ニュース &lt;今日&gt;</H3>\n<DL><p>\n"
        "  <DT><A HREF=\"https://news.example.jp/?a=1&amp;b=2\">天気: 晴れ?</A>\n"
        "  <DT><A HREF=\"https://news.example.jp/same\">Same</A>\n"
        "  <DT><A HREF=\"https://news.example.jp/same2\">Same</A>\n"
        "  <DT><H3>a/b \"c\"</H3>\n<DL><p>\n"
        "    <DT><A HREF=\"https://other.example/\xE6\x97\xA5\">It's 日</A>\n"
        "    <DT><A HREF=\"http://emoji.example/\">\xF0\x9F\x98\x80 face</A>\n"
        "  </DL><p>\n"
        "</DL><p>\n"
        "</DL><p>\n";
    const QString first = m_dir->filePath("first");
    const QString second = m_dir->filePath("second");
    const ImportReport made = WriteShortcuts(ParseBookmarkFile(source), first, false);
    QCOMPARE(made.failures, QStringList());
    QCOMPARE(made.written, 6);
    const Result<QByteArray> exported = ExportFavourites(first, {});
    QVERIFY(exported);
    const ImportReport again = WriteShortcuts(ParseBookmarkFile(*exported), second, false);
    QCOMPARE(again.written, 6);
    QCOMPARE(again.failures, QStringList());
    QCOMPARE(treeOf(second), treeOf(first));
    QCOMPARE(treeOf(first).size(), 6);
}

void TestExport::importGivesBackEachShortcutsAddress()
{
    // Shortcuts as people and other programs write them, each byte of the address to come back.
    const QString first = m_dir->filePath("first");
    QVERIFY(writeShortcut(first, "Prefix.url",
                          test::shortcut("see http://prefix.example/ and http://second/")));
    QVERIFY(writeShortcut(first, "Caps.url", test::shortcut("HTTP://CAPS.EXAMPLE/")));
    QVERIFY(writeShortcut(first, "Mixed.url", test::shortcut("Https://Mixed.example/Path")));
    const Result<QByteArray> exported = ExportFavourites(first, {});
    QVERIFY(exported);
    const QString second = m_dir->filePath("second");
    const ImportReport again = WriteShortcuts(ParseBookmarkFile(*exported), second, false);
    QCOMPARE(again.failures, QStringList());
    QCOMPARE(again.written, 3);
    QCOMPARE(test::readBytes(second + "/Prefix.url"),
             QByteArray("[InternetShortcut]\r\nURL=http://prefix.example/ and http://second/\r\n"));
    QCOMPARE(test::readBytes(second + "/Caps.url"),
             QByteArray("[InternetShortcut]\r\nURL=HTTP://CAPS.EXAMPLE/\r\n"));
    QCOMPARE(test::readBytes(second + "/Mixed.url"),
             QByteArray("[InternetShortcut]\r\nURL=Https://Mixed.example/Path\r\n"));
    QCOMPARE(treeOf(second), treeOf(first));
    // Imported once more over itself, each is already there.
    const ImportReport over = WriteShortcuts(ParseBookmarkFile(*exported), second, false);
    QCOMPARE(over.existing, 3);
    QCOMPARE(over.written, 0);
    // Earlier versions wrote the scheme in small letters: such a file is the same bookmark.
    const QString earlier = m_dir->filePath("earlier");
    QVERIFY(writeShortcut(earlier, "Caps.url", test::shortcut("http://CAPS.EXAMPLE/")));
    const ImportReport onEarlier = WriteShortcuts(ParseBookmarkFile(*exported), earlier, false);
    QCOMPARE(onEarlier.existing, 1);
    QCOMPARE(test::filesUnder(earlier), (QStringList{"Caps.url", "Mixed.url", "Prefix.url"}));
}

void TestExport::toolWritesSafelyAndSaysWhy_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // what it says on standard error, among other lines
    QTest::newRow("to standard output") << "stdout" << 0 << "zelm-export: left out Bad.url";
    QTest::newRow("to a file") << "file" << 0 << "zelm-export: left out Bad.url";
    QTest::newRow("into a folder that is missing")
        << "missing-out" << 1 << "zelm-export: cannot write";
    QTest::newRow("a folder that is missing")
        << "missing-folder" << 2 << "zelm-export: cannot list the folder";
    QTest::newRow("two folders") << "two" << 2 << "zelm-export: expected one FOLDER";
}

void TestExport::toolWritesSafelyAndSaysWhy()
{
    QFETCH(QString, situation);
    QFETCH(int, status);
    QFETCH(QString, said);
    QVERIFY(writeShortcut(root(), "Good.url", test::shortcut("http://good.example/")));
    QVERIFY(writeShortcut(root(), "Bad.url", "x\r\ny\r\n"));
    const QString out = m_dir->filePath("bookmarks.html");
    QVERIFY(test::writeBytes(m_dir->path(), "bookmarks.html", "old"));
    QStringList arguments{root()};
    if (situation == "file")
        arguments << "-o" << out;
    else if (situation == "missing-out")
        arguments << "-o" << m_dir->filePath("no/such/bookmarks.html");
    else if (situation == "missing-folder")
        arguments = QStringList{m_dir->filePath("Gone")};
    else if (situation == "two")
        arguments << root();
    const QStringList before = test::entriesOf(m_dir->path());
    const test::ToolRun run = exportTool(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(QString::fromUtf8(run.err).contains(said), run.err.constData());
    const QByteArray expected = kHead + link(0, "http://good.example/", "Good") + "</DL><p>\n";
    if (situation == "stdout")
        QCOMPARE(run.out, expected);
    else
        QCOMPARE(run.out, QByteArray());
    QCOMPARE(test::readBytes(out), situation == "file" ? expected : QByteArray("old"));
    QCOMPARE(test::entriesOf(m_dir->path()), before); // no temporary left beside the file
}

void TestExport::toolWritesEachFormat()
{
    QVERIFY(writeShortcut(root(), "Mail.url", test::shortcut("mailto:a@example.com")));
    const struct
    {
        QStringList options;
        int status;
        QByteArray begins; // standard output, or the one line on standard error
    } cases[] = {
        {{}, 0, kHead},
        {{"--format", "HTML"}, 0, kHead},
        {{"--format", "xbel"}, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"},
        {{"--format", "markdown"}, 0, "# Bookmarks\n\n- [Mail](mailto:a@example.com)\n"},
        {{"--format", "json"},
         2,
         "zelm-export: unknown format \"json\": use html, xbel or markdown\n"},
    };
    for (const auto& c : cases) {
        const test::ToolRun run = exportTool(c.options + QStringList{root()});
        QCOMPARE(run.status, c.status);
        QVERIFY2((c.status == 0 ? run.out : run.err).startsWith(c.begins),
                 (run.out + run.err).constData());
        if (c.status != 0)
            QCOMPARE(run.out, QByteArray());
    }
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
