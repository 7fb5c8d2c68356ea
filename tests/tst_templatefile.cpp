/*
 * Follows a page template from the bytes on disk to its three parts and back: ReadTemplateText
 * decodes the file, ParseTemplate cuts out title, body and main, and ComposeTemplate with
 * WriteTextFile sets them into a fixed frame again. The parts do not come through verbatim, so the
 * expected values spell out what is dropped, rewritten or added, down to the line ends. The other
 * tests cover template names, colour lists and colour numbers, and the tags in the shipped
 * samples.
 */
#include "Fixture.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"
#include "templates/ColorChoice.h"
#include "templates/TemplateFile.h"

#include <QTest>

#include <optional>

using namespace zelm;

namespace {
// Parsing puts this line into the body even for an empty file, after the style element and before
// the body tag.
const QString kCharset = QLatin1String(kCharsetLine) + QStringLiteral("\r\n");
} // namespace

class TestTemplateFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row too, but after the _data slot, which therefore
    // cannot count on m_dir. emplace removes the previous folder with its files before making the
    // new one. If the check fails, the test function is not run.
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }
    void parse_data();
    void parse();
    void readsEachLineWithCrLf_data();
    void readsEachLineWithCrLf();
    void unreadableTemplatesFail();
    void saveWritesTheFrame();
    void saveThenLoad();
    void templateNames_data();
    void templateNames();
    void colorString_data();
    void colorString();
    void colorLists_data();
    void colorLists();
    void pageTemplatesNeedAPattern();
    void shippedTemplatesUseEveryTag_data();
    void shippedTemplatesUseEveryTag();

private:
    std::optional<QTemporaryDir> m_dir; // a new one for each test function
};

void TestTemplateFile::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("main");

    // The tags come out in a fixed case, <STYLE and <body, with their attributes kept. Line ends
    // around the parts are dropped, and the pattern gets one CR LF added.
    QTest::newRow("markers in capitals")
        << "<HTML><HEAD><TITLE>My Links</TITLE><STYLE TYPE=\"text/css\">a{}</STYLE></HEAD>\r\n"
           "<BODY BGCOLOR=\"#BACK#\">\r\n<!--START--><A HREF=\"#URL#\">#TITLE#</A><!--END-->\r\n"
        << "My Links"
        << "<STYLE TYPE=\"text/css\">a{}</STYLE>\r\n" + kCharset + "<body BGCOLOR=\"#BACK#\">\r\n"
        << "<A HREF=\"#URL#\">#TITLE#</A>\r\n";
    // Without the end comment there is no pattern at all: the rest of the file is not taken in its
    // place.
    QTest::newRow("start comment without end comment") << "<title>t</title><!--start-->pattern"
                                                       << "t" << kCharset << "";
    QTest::newRow("body tag without attributes is dropped")
        << "<title>t</title><body>\r\n<!--start-->p<!--end-->"
        << "t" << kCharset << "p\r\n";
    QTest::newRow("only the first of two style elements")
        << "<style>one</style><style>two</style>"
        << ""
        << "<STYLE>one</STYLE>\r\n" + kCharset << "";
    QTest::newRow("empty file") << ""
                                << "" << kCharset << "";
    QTest::newRow("no markers") << "just text\r\n"
                                << "" << kCharset << "";
    QTest::newRow("an own character-set line is replaced by the fixed one")
        << "<meta charset=\"utf-8\"><style>s</style>"
        << ""
        << "<STYLE>s</STYLE>\r\n" + kCharset << "";
}

void TestTemplateFile::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QString, main);
    const TemplateParts parts = ParseTemplate(text);
    QCOMPARE(parts.title, title);
    QCOMPARE(parts.body, body);
    QCOMPARE(parts.main, main);
}

void TestTemplateFile::readsEachLineWithCrLf_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << "a\r\nb\r\n";
    QTest::newRow("last line without line end") << QByteArray("a\r\nb") << "a\r\nb\r\n";
    // A line ends at CR LF and not at a bare LF. Both LFs stay inside the one line, which then
    // gets its CR LF like any unfinished last line.
    QTest::newRow("LF only: one line") << QByteArray("a\nb\n") << "a\nb\n\r\n";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("code page 932") << QByteArray("\x96\xb3\x91\xe8") << "無題\r\n";
}

void TestTemplateFile::readsEachLineWithCrLf()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QVERIFY(test::writeBytes(m_dir->path(), "t.html", bytes));
    const Result<QString> read = ReadTemplateText(m_dir->filePath("t.html"));
    QVERIFY(read);
    QCOMPARE(*read, text);
}

void TestTemplateFile::unreadableTemplatesFail()
{
    const Result<QString> missing = ReadTemplateText(m_dir->filePath("missing.html"));
    QVERIFY(!missing);
    // The system's own error number comes through, so a missing file and a folder can be told
    // apart, and neither passes for an empty template.
    QCOMPARE(missing.error(), ENOENT);
    QVERIFY(QDir().mkpath(m_dir->filePath("folder.html")));
    const Result<QString> folder = ReadTemplateText(m_dir->filePath("folder.html"));
    QVERIFY(!folder);
    QCOMPARE(folder.error(), EISDIR);
}

void TestTemplateFile::saveWritesTheFrame()
{
    const QString path = m_dir->filePath("saved.html");
    QVERIFY(WriteTextFile(path, ComposeTemplate({"T", "B\r\n", ""})).ok());
    // The frame writes a CR LF of its own after the body, so a body that already ends in one
    // leaves a blank line. The empty main leaves nothing between the line end after the start
    // comment and the end comment.
    QCOMPARE(test::readBytes(path), QByteArray("<Html>\r\n<Head><Title>T</Title>\r\nB\r\n\r\n"
                                               "<!--Start-->\r\n<!--End-->\r\n"
                                               "</Body></Html>\r\n"));
}

void TestTemplateFile::saveThenLoad()
{
    const QString path = m_dir->filePath("cycle.html");
    // The paragraph is there to be lost: parsing keeps the style element, the fixed line and the
    // body tag. After the first load the body stays the same, and the fixed line is not doubled.
    TemplateParts parts{QStringLiteral("題名"),
                        QStringLiteral("<STYLE>a{color:#LINK#}</STYLE>\r\n<p>dropped</p>\r\n") +
                            kCharset + QStringLiteral("<body text=\"#FONT#\">\r\n"),
                        QStringLiteral("<a href=\"#URL#\">#TITLE#</a>\r\n")};
    QStringList mains;
    for (int cycle = 0; cycle < 2; ++cycle) {
        QVERIFY(WriteTextFile(path, ComposeTemplate(parts)).ok());
        const Result<QString> text = ReadTemplateText(path);
        QVERIFY(text);
        parts = ParseTemplate(*text);
        // The frame's CR LF after the start comment is read back as part of the pattern, and
        // parsing appends another at the end.
        mains << parts.main;
        QCOMPARE(parts.title, QStringLiteral("題名"));
        QCOMPARE(parts.body, QStringLiteral("<STYLE>a{color:#LINK#}</STYLE>\r\n") + kCharset +
                                 QStringLiteral("<body text=\"#FONT#\">\r\n"));
    }
    // One CR LF more in front and one more at the end with every save and load.
    QCOMPARE(mains, (QStringList{"\r\n<a href=\"#URL#\">#TITLE#</a>\r\n\r\n",
                                 "\r\n\r\n<a href=\"#URL#\">#TITLE#</a>\r\n\r\n\r\n"}));

    QVERIFY(WriteTextFile(path, ComposeTemplate({"t", kCharset, ""})).ok());
    const Result<QString> text = ReadTemplateText(path);
    QVERIFY(text);
    // Even an empty pattern gains those two line ends, so it does not load as an empty string
    // again.
    QCOMPARE(ParseTemplate(*text).main, QStringLiteral("\r\n\r\n"));
}

void TestTemplateFile::templateNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain name") << "new.html" << false;
    QTest::newRow("subfolder with slash") << "sub/new.html" << false;
    QTest::newRow("subfolder with backslash") << "sub\\new.html" << false;
    // Two dots are refused as a step in the path, not as part of a file name.
    QTest::newRow("dots inside a name") << "my..page.html" << false;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("blanks only") << "   " << true;
    QTest::newRow("absolute") << "/etc/passwd" << true;
    QTest::newRow("absolute with backslash") << "\\x.html" << true;
    QTest::newRow("drive") << "C:\\x.html" << true;
    QTest::newRow("parent folder") << "../x.html" << true;
    // One folder down and two up ends outside the starting folder. The next row shows that
    // backslashes count as separators here too.
    QTest::newRow("climbing out of a subfolder") << "sub/../../x.html" << true;
    QTest::newRow("climbing with backslashes") << "a\\..\\..\\x.html" << true;
}

void TestTemplateFile::templateNames()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    const Result<> taken = CheckTemplateName(name);
    QCOMPARE(!taken, refused);
    if (!taken)
        QVERIFY(!taken.reason().isEmpty());
}

void TestTemplateFile::colorLists_data()
{
    // A place left empty, or missing at the end, gives an empty colour. Blanks around a colour are
    // ignored, and its letters become capitals.
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("colors"); // back, font, link, hover, visited; or the failure
    QTest::newRow("none") << "" << QStringList{"", "", "", "", ""};
    QTest::newRow("all five, either case")
        << "#102030,#a0b0c0, #FFFFFF ,#000000,#dEaDbE"
        << QStringList{"#102030", "#A0B0C0", "#FFFFFF", "#000000", "#DEADBE"};
    QTest::newRow("some left out") << ",,#0000ff" << QStringList{"", "", "#0000FF", "", ""};
    QTest::newRow("six") << "#000000,#000000,#000000,#000000,#000000,#000000"
                         << QStringList{"a colour list takes at most five colours, got 6"};
    // The message takes its tag from the place in the list: red stands second, so it names #FONT#.
    QTest::newRow("a name") << "#000000,red"
                            << QStringList{"malformed colour \"red\" for #FONT#: use #RRGGBB"};
    QTest::newRow("short") << "#12345"
                           << QStringList{"malformed colour \"#12345\" for #BACK#: use #RRGGBB"};
}

void TestTemplateFile::colorLists()
{
    QFETCH(QString, list);
    QFETCH(QStringList, colors);
    const Result<ColorSet> parsed = ParseColorList(list);
    // A good row has five entries, so a single entry marks an expected failure and holds its
    // message.
    if (colors.size() == 1) {
        QVERIFY(!parsed);
        QCOMPARE(parsed.reason(), colors.first());
        return;
    }
    QVERIFY(parsed);
    QCOMPARE((QStringList{parsed->ColorBack, parsed->ColorFont, parsed->ColorLink,
                          parsed->ColorHover, parsed->ColorVisited}),
             colors);
}

void TestTemplateFile::pageTemplatesNeedAPattern()
{
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "none.html", "<title>T</title><body>no pattern</body>"));
    QVERIFY(
        test::writeBytes(dir.path(), "one.html", "<title>T</title><!--start-->#URL#<!--end-->"));
    // The same file goes through both loaders: without a pattern LoadPageTemplate fails with a
    // reason, while LoadTemplate further down accepts it.
    const Result<TemplateParts> none =
        LoadPageTemplate(QFile::encodeName(dir.filePath("none.html")));
    QVERIFY(!none);
    QCOMPARE(none.reason(), "it has no entry pattern between <!--start--> and <!--end-->");
    const Result<TemplateParts> one = LoadPageTemplate(QFile::encodeName(dir.filePath("one.html")));
    QVERIFY(one);
    QCOMPARE(one->main, "#URL#\r\n");
    QVERIFY(LoadTemplate(QFile::encodeName(dir.filePath("none.html")))); // the window takes it
}

void TestTemplateFile::colorString_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("string");
    QTest::newRow("pure red") << 0xFF << "#FF0000";
    // Red sits in the lowest byte and blue in the highest, but the string names red first:
    // 0x336699 has red 99, green 66 and blue 33, giving #996633.
    QTest::newRow("blue 33, green 66, red 99") << 0x336699 << "#996633";
    QTest::newRow("black") << 0 << "#000000";
    QTest::newRow("white") << 0xFFFFFF << "#FFFFFF";
    QTest::newRow("small values keep their zeros") << 0x010203 << "#030201";
}

void TestTemplateFile::colorString()
{
    QFETCH(int, color);
    QFETCH(QString, string);
    QCOMPARE(ColorString(color), string);
}

void TestTemplateFile::shippedTemplatesUseEveryTag_data()
{
    QTest::addColumn<QString>("path");
    const QDir samples(QStringLiteral(ZELM_SAMPLE_DIR));
    const QStringList names = samples.entryList({"*tml"}, QDir::Files);
    // Fixes the set of samples and their sorted order, so adding or renaming one means changing
    // this list too.
    QCOMPARE(names, (QStringList{"Cards.html", "Search.html", "Simple.html", "Table.html"}));
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << samples.filePath(name);
}

void TestTemplateFile::shippedTemplatesUseEveryTag()
{
    QFETCH(QString, path);
    const Result<QString> text = ReadTemplateText(path);
    QVERIFY2(text, qPrintable(ReasonText(text.failure())));
    // U+001A is taken as the mark of bytes that did not decode, so finding it means the sample was
    // saved in another encoding.
    QVERIFY2(!text->contains(QChar(0x1A)), "not code page 932");
    const TemplateParts parts = ParseTemplate(*text);
    QVERIFY(!parts.title.isEmpty());
    QVERIFY(parts.body.startsWith(QStringLiteral("<STYLE")));
    // The blank matters: a body tag without attributes is dropped in parsing and could not carry
    // any colours.
    QVERIFY(parts.body.contains(QStringLiteral("<body ")));
    // Colour tags may stand in the style element, the body tag or the pattern, but the three tags
    // checked after them must be in the pattern itself.
    for (const char* tag : {"#BACK#", "#FONT#", "#LINK#", "#HOVER#", "#VISITED#"})
        QVERIFY2((parts.body + parts.main).contains(QLatin1String(tag)), tag);
    for (const char* tag : {"#URL#", "#TITLE#", "#KIND#"})
        QVERIFY2(parts.main.contains(QLatin1String(tag)), tag);
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestTemplateFile)
#include "tst_templatefile.moc"
