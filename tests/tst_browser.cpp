// A page built from a fixture folder with a shipped template, opened by a real browser: the
// character-set line, the code page and the escaping must agree for the text to come back.

#include "Fixture.h"
#include "Sources.h"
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
using test::EntriesFor;
using test::FixedPageSource;

namespace {

// Opens pages built from shipped templates in a headless Chromium and compares the resulting DOM
// with what the shortcuts held. A test writes shortcuts to a temporary folder, pageOf() turns a
// template and the entry paths into page text, the text is saved, and domOf() loads that file and
// hands back the DOM as text to search. init() runs before each test function and sets m_chromium,
// so the test bodies can take a browser path for granted. The shortcuts, the page and the
// browser's profile share one temporary folder per test.
QString findChromium()
{
    // findExecutable() gives an empty string when PATH has no such program. The second name is
    // tried only then, and an empty result means that neither was found.
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    return chromium.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("chromium-browser"))
                              : chromium;
}

// The page as the browser's DOM holds it once loaded and its scripts have run.
// What the browser made of a page: its DOM, or why there is none.
struct BrowserRun
{
    QString dom;
    QString why;
};

BrowserRun runBrowser(const QString& chromium, const QStringList& arguments)
{
    QProcess browser;
    browser.start(chromium, arguments);
    const bool ended = browser.waitForFinished(120000);
    BrowserRun run;
    if (ended && browser.exitStatus() == QProcess::NormalExit && browser.exitCode() == 0)
        run.dom = QString::fromUtf8(browser.readAllStandardOutput());
    if (run.dom.isEmpty()) {
        const QString status = !ended ? QStringLiteral("still running after 120 s")
                               : browser.exitStatus() == QProcess::CrashExit
                                   ? QStringLiteral("killed")
                                   : QStringLiteral("exit status %1").arg(browser.exitCode());
        const QStringList words =
            QString::fromUtf8(browser.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        run.why = QStringLiteral("the browser gave no page back (%1); its last words:\n%2")
                      .arg(status, words.mid(std::max<qsizetype>(0, words.size() - 8)).join(u'\n'));
    }
    return run;
}

// The DOM the headless browser makes of the page. It runs in a throwaway profile and loads only
// this local page, so where its sandbox cannot start (a chroot, no user namespaces), it runs
// without it.
BrowserRun domOf(const QString& chromium, const QString& page, const QString& profile)
{
    QStringList arguments{"--headless",
                          "--disable-gpu",
                          "--no-first-run",
                          "--disable-background-networking",
                          "--disable-component-update",
                          "--disable-sync",
                          "--virtual-time-budget=5000",
                          "--user-data-dir=" + profile,
                          "--dump-dom",
                          QUrl::fromLocalFile(page).toString()};
    if (::geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox")); // Chromium refuses root otherwise
    BrowserRun run = runBrowser(chromium, arguments);
    static const QRegularExpression sandbox(QStringLiteral("sandbox|namespace|zygote"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (run.dom.isEmpty() && ::geteuid() != 0 && run.why.contains(sandbox))
        run = runBrowser(chromium, QStringList{"--no-sandbox"} + arguments);
    return run;
}

// The page of the shipped template for the entries, with the colours.
QString pageOf(const QString& templateName, const QString& favourites,
               const QStringList& entryPaths, const ColorSet& colors)
{
    // ZELM_SAMPLE_DIR is joined to "/" as adjacent literals, so the build must define it as a
    // quoted string.
    const Result<QString> text =
        ReadTemplateText(QStringLiteral(ZELM_SAMPLE_DIR "/") + templateName);
    if (!text)
        return {};
    // The names cross here: the template's body becomes the source's head part, and its main part
    // becomes the pattern used for entries.
    const TemplateParts parts = ParseTemplate(*text);
    FixedPageSource source;
    source.Title = parts.title;
    source.HeadPart = parts.body;
    source.EntryPattern = parts.main;
    source.FavouritesFolder = favourites;
    source.Entries = EntriesFor(entryPaths);
    FavouriteEntry entry;
    return BuildLinkPage(source, colors, entry);
}

} // namespace

class TestBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a slot of this name before each test function, so a skip or failure in it
    // keeps that function's body from running.
    void init();
    void browserReadsThePageBack();
    void searchPageFiltersAsYouType();

private:
    QString m_chromium;
};

void TestBrowser::init()
{
    m_chromium = findChromium();
    // CI installs it, so there a missing browser is a failure; elsewhere the test makes way.
    if (m_chromium.isEmpty() && qEnvironmentVariable("CI") == u"true")
        QFAIL("no chromium on PATH in CI, where scripts/test.sh installs it");
    // Reached outside CI only, as QFAIL above has already returned there. Swapping the two checks
    // would turn a missing browser in CI into a quiet skip.
    if (m_chromium.isEmpty())
        QSKIP("no chromium on PATH; scripts/test.sh installs it");
}

void TestBrowser::browserReadsThePageBack()
{
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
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
        QVERIFY(test::writeBytes(favourites, QString::fromUtf8(e.path), test::shortcut(e.url)));
        entryPaths << QString::fromUtf8(e.path).replace(u'/', u'\\');
    }

    const ColorSet colors{"#FFFDF5", "#333333", "#1A5FB4", "#E01B24", "#813D9C"};
    const QString page = pageOf(QStringLiteral("Table.html"), favourites, entryPaths, colors);
    QVERIFY(!page.isEmpty());
    const QString path = dir.filePath("page.html");
    QVERIFY(WriteTextFile(path, page).ok());
    const BrowserRun run = domOf(m_chromium, path, dir.filePath("profile"));
    QVERIFY2(!run.dom.isEmpty(), qPrintable(run.why));
    const QString& dom = run.dom;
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

void TestBrowser::searchPageFiltersAsYouType()
{
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const std::pair<const char*, QByteArray> entries[] = {
        {"ニュース/天気予報.url", "https://weather.example.jp/today"},
        {"Tools/ＧＲＥＰ Manual.url", "http://grep.example/"},
        {"趣味/ｶﾒﾗ.url", "http://camera.example/"},
        {"Top.url", "http://top.example/"},
    };
    QStringList entryPaths;
    for (const auto& [path, url] : entries) {
        QVERIFY(test::writeBytes(favourites, QString::fromUtf8(path), test::shortcut(url)));
        entryPaths << QString::fromUtf8(path).replace(u'/', u'\\');
    }
    const ColorSet colors{"#FFFDF5", "#333333", "#1A5FB4", "#E01B24", "#813D9C"};
    const QString page = pageOf(QStringLiteral("Search.html"), favourites, entryPaths, colors);
    QVERIFY(!page.isEmpty());
    // The test types into the box as a person does, a key at a time, and writes down which
    // links stay visible; Enter's click is caught before it leaves the page.
    const QString typist = QStringLiteral(R"(<script>
window.addEventListener('load', function () {
  var box = document.getElementById('zelm-filter');
  var out = [];
  var seen = function () {
    return Array.prototype.filter.call(document.querySelectorAll('.link'), function (e) {
      return getComputedStyle(e).display !== 'none';
    }).map(function (e) { return e.querySelector('a').textContent; }).join(',');
  };
  var type = function (text) {
    box.value = ''; // the box cleared first, as a person selects all and deletes
    box.dispatchEvent(new Event('input'));
    for (var i = 0; i < text.length; i++) {
      box.value += text[i];
      box.dispatchEvent(new Event('input'));
    }
    out.push(text + '=' + seen());
  };
  document.dispatchEvent(new KeyboardEvent('keydown', {key: '/'}));
  out.push('focus=' + document.activeElement.id);
  ['grep', 'カメラ', 'WEATHER', 'example.jp', 'ニュース', 'nothing', ''].forEach(type);
  document.addEventListener('click', function (ev) {
    ev.preventDefault();
    out.push('opened=' + ev.target.href);
  }, true);
  type('top');
  box.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'}));
  var result = document.createElement('pre');
  result.id = 'typed';
  result.textContent = out.join('\n');
  document.body.appendChild(result);
});
</script>)");
    const QString path = dir.filePath("page.html");
    QVERIFY(WriteTextFile(path, page + typist).ok());
    const BrowserRun run = domOf(m_chromium, path, dir.filePath("profile"));
    QVERIFY2(!run.dom.isEmpty(), qPrintable(run.why));
    const QString& dom = run.dom;
    static const QRegularExpression typed(QStringLiteral("<pre id=\"typed\">([^<]*)</pre>"));
    const QRegularExpressionMatch m = typed.match(dom);
    QVERIFY2(m.hasMatch(), qPrintable(dom.right(800)));
    QCOMPARE(m.captured(1).split(u'\n'),
             (QStringList{"focus=zelm-filter",
                          "grep=ＧＲＥＰ Manual", // full-width letters match half-width ones
                          "カメラ=ｶﾒﾗ",           // and half-width kana full-width ones
                          "WEATHER=天気予報",     // case does not count; the address counts
                          "example.jp=天気予報",
                          "ニュース=天気予報", // the folder counts
                          "nothing=",
                          "=天気予報,ＧＲＥＰ Manual,ｶﾒﾗ,Top", // an empty box shows all again
                          "top=Top", "opened=http://top.example/"}));
    for (const QString& color : {colors.ColorBack, colors.ColorFont, colors.ColorLink})
        QVERIFY2(dom.contains(color), qPrintable(color));
}

QTEST_GUILESS_MAIN(TestBrowser)
#include "tst_browser.moc"
