// A page built from a fixture folder with a shipped template, opened by a real browser: the
// character-set line, the code page and the escaping must agree for the text to come back.

#include "Fixture.h"
#include "pagegen/LinkPageBuilder.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"
#include "templates/TemplateFile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace zelm;

class TestBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void browserReadsThePageBack();
};

void TestBrowser::browserReadsThePageBack()
{
    QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        chromium = QStandardPaths::findExecutable(QStringLiteral("chromium-browser"));
    // CI installs it, so there a missing browser is a failure; elsewhere the test makes way.
    if (chromium.isEmpty() && qEnvironmentVariable("CI") == u"true")
        QFAIL("no chromium on PATH in CI, where scripts/test.sh installs it");
    if (chromium.isEmpty())
        QSKIP("no chromium on PATH; scripts/test.sh installs it");

    QTemporaryDir dir;
    const QString favorites = dir.filePath("Favorites");
    struct Entry
    {
        const char* path;
        QByteArray url;
        QString title;
    };
    const Entry entries[] = {
        {"ニュース/国内/天気予報.url", "https://weather.example.jp/today", "天気予報"},
        {"趣味/A&B \"quoted\".url", "http://example.com/?a=1&b=2", "A&B \"quoted\""},
        {"Top.url", "http://x.example/\" onmouseover=\"alert(1)", "Top"},
    };
    QStringList entryPaths;
    for (const Entry& e : entries) {
        QVERIFY(test::writeBytes(favorites, QString::fromUtf8(e.path), test::shortcut(e.url)));
        entryPaths << QString::fromUtf8(e.path).replace(u'/', u'\\');
    }

    const Result<QString> text = ReadTemplateText(QStringLiteral(ZELM_SAMPLE_DIR "/Table.html"));
    QVERIFY2(text, qPrintable(ReasonText(text.error())));
    const TemplateParts parts = ParseTemplate(*text);
    FixedPageSource source;
    source.Title = parts.title;
    source.HeadPart = parts.body;
    source.EntryPattern = parts.main;
    source.FavouritesFolder = favorites;
    source.Entries = EntriesFor(entryPaths);
    const ColorSet colors{"#FFFDF5", "#333333", "#1A5FB4", "#E01B24", "#813D9C"};
    FavouriteEntry entry;
    const QString page = BuildLinkPage(source, colors, entry);
    const QString path = dir.filePath("page.html");
    QVERIFY(WriteTextFile(path, page).ok());

    QStringList arguments{"--headless",
                          "--disable-gpu",
                          "--no-first-run",
                          "--disable-background-networking",
                          "--disable-component-update",
                          "--disable-sync",
                          "--user-data-dir=" + dir.filePath("profile"),
                          "--dump-dom",
                          QUrl::fromLocalFile(path).toString()};
    if (::geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox")); // Chromium refuses root otherwise
    QProcess browser;
    browser.start(chromium, arguments);
    QVERIFY2(browser.waitForFinished(120000), "chromium did not finish");
    QCOMPARE(browser.exitCode(), 0);
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    QVERIFY2(dom.contains(QStringLiteral("<title>リンク一覧</title>")), qPrintable(dom.left(500)));

    static const QRegularExpression link(QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>"));
    QStringList hrefs;
    QStringList titles;
    for (auto it = link.globalMatch(dom); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        hrefs << m.captured(1);
        titles << m.captured(2);
    }
    // The DOM writes & and " in attributes, and & in text, as entities again.
    QCOMPARE(titles, (QStringList{"天気予報", "A&amp;B \"quoted\"", "Top"}));
    QCOMPARE(hrefs,
             (QStringList{"https://weather.example.jp/today", "http://example.com/?a=1&amp;b=2",
                          "http://x.example/&quot; onmouseover=&quot;alert(1)"}));
    QVERIFY(!dom.contains(QStringLiteral("onmouseover=\"")));
    QVERIFY(dom.contains(QStringLiteral("ニュース\\国内")));
    for (const QString& color : {colors.ColorBack, colors.ColorFont, colors.ColorLink,
                                 colors.ColorHover, colors.ColorVisited})
        QVERIFY2(dom.contains(color), qPrintable(color));
}

QTEST_GUILESS_MAIN(TestBrowser)
#include "tst_browser.moc"
