// The sites' icons: fetched from a server of the test's own on 127.0.0.1, decoded, redrawn and
// kept, then filled into #ICON# by zelm-page.

#include "Fixture.h"
#include "HttpTestServer.h"
#include "linkcheck/IconFetcher.h"
#include "pagegen/SiteIcon.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTest>

#include <optional>

#include <sys/stat.h>

using namespace zelm;
using test::answerWith;
using test::HttpAnswer;

namespace {

// The picture is written through a QBuffer in memory, so no test file is needed. When Qt has no
// writer for the format, save() fails and an empty array comes back; callers check isEmpty() or
// the size, so that a missing image plugin is not taken for a fault of the icon code.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format) ? bytes : QByteArray();
}

// One flat colour over the whole square: scaling it to another size leaves the centre pixel as it
// was, so the tests can compare colours exactly after the icon has been redrawn.
QImage filled(const QColor& color, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// An ICO file holding one picture of each colour and size, as Windows sites serve them.
QByteArray icoOf(const std::vector<std::pair<QColor, int>>& pictures)
{
    // The directory and the picture data are gathered apart, because in an ICO file all the
    // entries stand before the first picture's bytes.
    QByteArray directory;
    QByteArray data;
    // The file header takes 6 bytes and each directory entry 16. With three pictures that is 6 +
    // 48 = 54, so the first picture's data starts at byte 54.
    const qsizetype headerSize = 6 + 16 * qsizetype(pictures.size());
    for (const auto& [color, size] : pictures) {
        // Each single-picture ICO the writer makes gives its directory entry and its data.
        const QByteArray single = encoded(filled(color, size), "ico");
        // 22 bytes are the header and the one entry, 6 + 16. Anything as short as that holds no
        // picture, and an empty array from encoded() ends here too, before mid() is used on it.
        if (single.size() < 22)
            return {};
        // The entry keeps its size, depth and length fields as the writer made them. Only the
        // offset in its last four bytes has to change, since in the single-picture file it counted
        // from another header size.
        QByteArray entry = single.mid(6, 16);
        const quint32 offset = quint32(headerSize + data.size());
        // The offset is stored low byte first: 54 becomes 36 00 00 00 in hexadecimal.
        for (int i = 0; i < 4; ++i)
            entry[12 + i] = char((offset >> (8 * i)) & 0xFF);
        directory += entry;
        data += single.mid(22);
    }
    // The length is given because the literal holds NUL bytes, at which the constructor without a
    // length would stop. The four bytes are the reserved word, 0, and the type word, 1 for icons.
    QByteArray header("\0\0\1\0", 4);
    // The count is a 16-bit word, low byte first. The high byte is written as 0 below, so this
    // helper is good for up to 255 pictures.
    header += char(pictures.size() & 0xFF);
    header += char(0);
    return header + directory + data;
}

// The link goes into the head as it is given, unescaped, so that a row can pass any odd markup to
// the parser. An empty link makes a page without an icon.
QByteArray pageWithLink(const QByteArray& link)
{
    return "<!DOCTYPE html><html><head><title>Site</title>" + link +
           "</head><body>Hello</body></html>";
}

// The mask keeps the set-id and sticky bits beside the nine permission bits, so a stray one would
// show in the comparison. A path that cannot be read gives 0, which equals none of the modes the
// tests expect.
unsigned modeOf(const QString& path)
{
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Bytes that do not decode as PNG give an invalid colour, which differs from every real one, so a
// broken file fails the comparison instead of crashing on a null image.
QColor centreOf(const QByteArray& png)
{
    const QImage image = QImage::fromData(png, "PNG");
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

using Routes = QHash<QByteArray, HttpAnswer>;

HttpAnswer withBody(const QByteArray& body, int status = 200)
{
    HttpAnswer answer = answerWith(status);
    answer.body = body;
    return answer;
}

// An answer that comes a byte every 50 ms: never silent long enough for a transfer timeout.
HttpAnswer dripping(const QByteArray& body, bool headersAtOnce = false)
{
    HttpAnswer answer = withBody(body);
    // At 50 ms a byte, a body of 64 KiB would take 65,536 x 0.05 s, close to an hour. Only a limit
    // on the whole transfer can end it within the test's time; one on silence alone would start
    // again with each byte.
    answer.dripMs = 50;
    answer.headersAtOnce = headersAtOnce;
    return answer;
}

} // namespace

// Makes the route table a type that a test-data column can hold. It stands outside the unnamed
// namespace because the macro specialises a template that lives in the global one.
Q_DECLARE_METATYPE(Routes)

class TestIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void linksInPages_data();
    void linksInPages();
    void fetchesDecodesAndKeeps_data();
    void fetchesDecodesAndKeeps();
    void pageShowsTheKeptIcon();
    void keptIconsAreTheUsersAlone();
    void picturesRefusedSayWhy_data();
    void picturesRefusedSayWhy();
    void keptIconsAreReadOnlyFromTheirOwnFiles_data();
    void keptIconsAreReadOnlyFromTheirOwnFiles();
    void aPageOfManySitesKeepsFewIcons();
    void aMovedLinksIconServesItsOwnHost();

private:
    // An optional, because the folder is replaced while the test object lives on: emplace()
    // destroys the old QTemporaryDir, which removes its files, before it makes the next.
    std::optional<QTemporaryDir> m_dir; // a new one for each test function
};

// QTest calls this before each test function, and for a data-driven one before each row, so no row
// sees the icons another has kept. The _data functions run ahead of it and must not use m_dir.
void TestIcons::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestIcons::linksInPages_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("icon"); // empty: none
    QTest::newRow("rel icon") << pageWithLink("<link rel=\"icon\" href=\"/i.png\">")
                              << "http://site.example/i.png";
    QTest::newRow("shortcut icon, single quotes, capitals, relative")
        << pageWithLink("<LINK REL='Shortcut Icon' HREF='img/i.ico'>")
        << "http://site.example/dir/img/i.ico";
    QTest::newRow("unquoted, other attributes first")
        << pageWithLink("<link type=image/png sizes=32x32 rel=icon href=//cdn.example/f.png>")
        << "http://cdn.example/f.png";
    QTest::newRow("entities in the address")
        << pageWithLink("<link rel=\"icon\" href=\"/i.png?a=1&amp;b=2\">")
        << "http://site.example/i.png?a=1&b=2";
    QTest::newRow("the first of two")
        << pageWithLink("<link rel=icon href=/one.png><link rel=icon href=/two.png>")
        << "http://site.example/one.png";
    QTest::newRow("another relation is no icon")
        << pageWithLink("<link rel=\"stylesheet\" href=\"/s.css\">"
                        "<link rel=\"apple-touch-icon\" href=\"/t.png\">")
        << "";
    QTest::newRow("a script address is none")
        << pageWithLink("<link rel=icon href=\"javascript:alert(1)\">") << "";
    QTest::newRow("a data address is none")
        << pageWithLink("<link rel=icon href=\"data:image/png;base64,AAAA\">") << "";
    QTest::newRow("no link at all") << pageWithLink("") << "";
}

void TestIcons::linksInPages()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, icon);
    // The page's address is the base for what the link says. From /dir/page.html, "img/i.ico"
    // becomes /dir/img/i.ico, "/i.png" starts at the host's root, and "//cdn..." keeps just the
    // scheme.
    const std::optional<QUrl> found =
        IconLinkIn(html, QUrl(QStringLiteral("http://site.example/dir/page.html")));
    QCOMPARE(found ? found->toString() : QString(), icon);
}

// Each row gives the paths the server knows, the colour that must end up in the kept icon and the
// exact requests in their order. A path without a route is answered 404, so "GET /favicon.ico" in
// a row that has no such route means that the fallback was tried and found missing.
void TestIcons::fetchesDecodesAndKeeps_data()
{
    QTest::addColumn<Routes>("routes");
    QTest::addColumn<QColor>("kept"); // the centre of the kept 32-pixel icon; invalid: none kept
    QTest::addColumn<QByteArrayList>("asked");

    // 48 pixels a side is neither of the kept sizes, 16 and 32, so both kept files must be redrawn
    // from it.
    const QByteArray red = encoded(filled(Qt::red, 48), "PNG");
    QVERIFY(!red.isEmpty());
    QVERIFY2(QImageWriter::supportedImageFormats().contains("ico"), "no ICO writer");
    // The largest picture stands in the middle on purpose: code that took the first one would keep
    // green, and code that took the last one blue.
    const QByteArray ico = icoOf({{Qt::green, 16}, {Qt::yellow, 48}, {Qt::blue, 32}});
    QVERIFY(!ico.isEmpty());
    // Random pixels hardly compress. 400 x 400 x 4 bytes are 640,000, so the PNG stays well over
    // the file limit; the check below makes sure of it. A flat picture of the same size would
    // shrink to a tiny file and prove nothing.
    QImage noise(400, 400, QImage::Format_ARGB32);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, QRandomGenerator::global()->generate());
    }
    const QByteArray big = encoded(noise, "PNG");
    QVERIFY(big.size() > kIconFileLimit);
    // Magenta is what the fallback address serves in the rows below, so the kept colour alone
    // tells whether the linked icon or the site's own was taken.
    const QByteArray magenta = encoded(filled(Qt::magenta, 16), "PNG");
    const QByteArray plainPage = pageWithLink("");

    QTest::newRow("the page's link to a PNG")
        << Routes{{"/", withBody(pageWithLink("<link rel=\"icon\" href=\"/i.png\">"))},
                  {"/i.png", withBody(red)}}
        << QColor(Qt::red) << QByteArrayList{"GET /", "GET /i.png"};
    QTest::newRow("a BMP by a relative shortcut icon")
        << Routes{{"/", withBody(pageWithLink("<link rel='shortcut icon' href='i.bmp'>"))},
                  {"/i.bmp", withBody(encoded(filled(Qt::blue, 24), "BMP"))}}
        << QColor(Qt::blue) << QByteArrayList{"GET /", "GET /i.bmp"};
    // A one-pixel red GIF, written out by hand: Qt reads GIF but does not write it.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                         "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                         35);
    // The source is a single pixel, so this row also shows that a picture smaller than the kept
    // sizes is scaled up to them.
    QTest::newRow("a GIF") << Routes{{"/", withBody(pageWithLink("<link rel=icon href=/i.gif>"))},
                                     {"/i.gif", withBody(gif)}}
                           << QColor(Qt::red) << QByteArrayList{"GET /", "GET /i.gif"};
    QTest::newRow("no link: the site's ICO, its largest picture")
        << Routes{{"/", withBody(plainPage)}, {"/favicon.ico", withBody(ico)}} << QColor(Qt::yellow)
        << QByteArrayList{"GET /", "GET /favicon.ico"};
    QTest::newRow("an oversized icon is refused")
        << Routes{{"/", withBody(pageWithLink("<link rel=icon href=/big.png>"))},
                  {"/big.png", withBody(big)}}
        << QColor() << QByteArrayList{"GET /", "GET /big.png", "GET /favicon.ico"};
    // This row and the next sit on both sides of the limit on pixels. One flat colour keeps both
    // files small, so the limit on bytes has no part in the outcome.
    QTest::newRow("a picture of 1024 pixels a side is kept")
        << Routes{{"/", withBody(pageWithLink("<link rel=icon href=/large.png>"))},
                  {"/large.png", withBody(encoded(filled(Qt::blue, 1024), "PNG"))}}
        << QColor(Qt::blue) << QByteArrayList{"GET /", "GET /large.png"};
    QTest::newRow("one of 1025 is no site icon")
        << Routes{{"/", withBody(pageWithLink("<link rel=icon href=/larger.png>"))},
                  {"/larger.png", withBody(encoded(filled(Qt::blue, 1025), "PNG"))}}
        << QColor() << QByteArrayList{"GET /", "GET /larger.png", "GET /favicon.ico"};
    // The body starts with a GIF's signature but does not decode. A picture that fails this late
    // must still lead on to the site's own icon.
    QTest::newRow("no picture: the site's icon instead")
        << Routes{{"/", withBody(pageWithLink("<link rel=icon href=/i.txt>"))},
                  {"/i.txt", withBody("GIF89a but not really")},
                  {"/favicon.ico", withBody(magenta)}}
        << QColor(Qt::magenta) << QByteArrayList{"GET /", "GET /i.txt", "GET /favicon.ico"};
    QTest::newRow("an SVG is not taken")
        << Routes{{"/", withBody(pageWithLink("<link rel=icon href=/i.svg>"))},
                  {"/i.svg", withBody("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")}}
        << QColor() << QByteArrayList{"GET /", "GET /i.svg", "GET /favicon.ico"};
    QTest::newRow("a redirect to the icon")
        << Routes{{"/", withBody(pageWithLink("<link rel=icon href=/moved>"))},
                  {"/moved", answerWith(301, "Location: /i.png\r\n")},
                  {"/i.png", withBody(red)}}
        << QColor(Qt::red) << QByteArrayList{"GET /", "GET /moved", "GET /i.png"};
    // The redirect is the fallback's own answer, so nothing is left to try afterwards: the log
    // ends there and no icon is kept.
    QTest::newRow("a redirect to another scheme is not followed")
        << Routes{{"/", withBody(plainPage)},
                  {"/favicon.ico", answerWith(302, "Location: ftp://127.0.0.1/i.png\r\n")}}
        << QColor() << QByteArrayList{"GET /", "GET /favicon.ico"};
    // 300 KiB of blanks push the link past the part of the page that is read. Red would show that
    // the link had been seen, and the log would name /i.png.
    QTest::newRow("a link past the page's first 256 KiB is not seen")
        << Routes{{"/", withBody(QByteArray(300 * 1024, ' ') +
                                 pageWithLink("<link rel=icon href=/i.png>"))},
                  {"/i.png", withBody(red)},
                  {"/favicon.ico", withBody(magenta)}}
        << QColor(Qt::magenta) << QByteArrayList{"GET /", "GET /favicon.ico"};
    // The page gives no link in time, but giving it up must not give up the site: the fallback is
    // still asked and kept.
    QTest::newRow("a page that comes a byte at a time is given up at the timeout")
        << Routes{{"/", dripping(QByteArray(64 * 1024, ' '))}, {"/favicon.ico", withBody(red)}}
        << QColor(Qt::red) << QByteArrayList{"GET /", "GET /favicon.ico"};
    QTest::newRow("an icon whose headers come at once and body a byte at a time")
        << Routes{{"/", withBody(pageWithLink("<link rel=icon href=/i.png>"))},
                  {"/i.png", dripping(red, true)},
                  {"/favicon.ico", withBody(magenta)}}
        << QColor(Qt::magenta) << QByteArrayList{"GET /", "GET /i.png", "GET /favicon.ico"};
    // A PNG ends at its last chunk: cut at the limit it would still decode, but an icon must
    // come whole.
    QTest::newRow("an icon over 256 KiB that would decode when cut")
        << Routes{{"/", withBody(pageWithLink("<link rel=icon href=/padded.png>"))},
                  {"/padded.png", withBody(red + QByteArray(300 * 1024, '\0'))},
                  {"/favicon.ico", withBody(magenta)}}
        << QColor(Qt::magenta) << QByteArrayList{"GET /", "GET /padded.png", "GET /favicon.ico"};
    QTest::newRow("an icon that comes a byte at a time is given up at the timeout")
        << Routes{{"/", withBody(pageWithLink("<link rel=icon href=/i.png>"))},
                  {"/i.png", dripping(red)},
                  {"/favicon.ico", withBody(magenta)}}
        << QColor(Qt::magenta) << QByteArrayList{"GET /", "GET /i.png", "GET /favicon.ico"};
}

void TestIcons::fetchesDecodesAndKeeps()
{
    // The three columns are the routes the server answers from, the colour expected and the
    // requests expected.
    QFETCH(Routes, routes);
    QFETCH(QColor, kept);
    QFETCH(QByteArrayList, asked);
    test::HttpTestServer server([&](const QByteArray&, const QByteArray& path, int) {
        return routes.value(path, answerWith(404));
    });
    QVERIFY(server.isListening());
    const QString folder = m_dir->filePath("icons");
    CheckOptions options;
    // Two seconds, so that the dripping rows give up soon. The wait below allows 20, which leaves
    // room for a page or an icon timing out and the fallback fetched after it.
    options.timeoutMs = 2000;
    IconFetcher fetcher(folder, options);
    // Empty until the callback runs, which keeps "not finished yet" apart from "finished without
    // an icon".
    std::optional<bool> stored;
    fetcher.fetch(QUrl(server.base() + "/"), {}, [&](bool got) { stored = got; });
    // The macro runs the event loop while it waits; the fetch needs the loop to make progress and
    // to call back.
    QTRY_VERIFY_WITH_TIMEOUT(stored.has_value(), 20000);
    // The whole log is compared, so an extra, a missing or a reordered request fails, even when
    // the right icon was kept.
    QCOMPARE(server.log(), asked);
    QCOMPARE(*stored, kept.isValid());
    if (!kept.isValid()) {
        // Without an icon the folder may be absent or empty, but no partial or temporary file may
        // be left in it.
        QVERIFY(!QFileInfo::exists(folder) || test::entriesOf(folder).isEmpty());
        return;
    }
    // The names are made of the host alone. The server's port does not appear in them, and both
    // sizes come from one fetch.
    QCOMPARE(test::entriesOf(folder), (QStringList{"127.0.0.1-16.png", "127.0.0.1-32.png"}));
    for (int size : kIconSizes) {
        const QByteArray png =
            test::readBytes(folder + QStringLiteral("/127.0.0.1-%1.png").arg(size));
        const QImage image = QImage::fromData(png, "PNG");
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(centreOf(png), kept);
    }
}

void TestIcons::pageShowsTheKeptIcon()
{
    const QByteArray red = encoded(filled(Qt::red, 48), "PNG");
    // Only the page and its linked icon are served; all else is a 404, so the icon can have come
    // by the link alone.
    test::HttpTestServer server([&](const QByteArray&, const QByteArray& path, int) {
        if (path == "/")
            return withBody(pageWithLink("<link rel=icon href=/i.png>"));
        return path == "/i.png" ? withBody(red) : answerWith(404);
    });
    QVERIFY(server.isListening());
    const QString favourites = m_dir->filePath("Favorites");
    QVERIFY(test::writeBytes(favourites, "Site.url", test::shortcut(server.base().toUtf8() + "/")));
    QVERIFY(test::writeBytes(m_dir->path(), "T.html",
                             "<title>T</title><!--start--><img src=\"#ICON#\">#TITLE#<!--end-->"));
    const QString cache = m_dir->filePath("cache");
    // Both programs get this environment. It keeps the user's own cache out of the test, and it is
    // how zelm-page finds the icons that zelm-check has kept.
    QProcessEnvironment inCache = QProcessEnvironment::systemEnvironment();
    inCache.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    const QStringList check{"--icons",   "--cache", m_dir->filePath("links.cache"),
                            "--max-age", "20",      favourites};
    const test::ToolRun first = test::runTool(QStringLiteral(ZELM_CHECK_EXE), check, {}, inCache);
    QVERIFY2(first.status == 0, first.err.constData());
    QVERIFY2(first.err.contains("icons of 1 sites: 1 fetched, 0 kept from before, 0 without one"),
             first.err.constData());
    const QByteArray png = test::readBytes(cache + "/zelm/icons/127.0.0.1-16.png");
    QCOMPARE(centreOf(png), QColor(Qt::red));

    // A second run within --max-age asks the site for nothing: the icon is fresh.
    const qsizetype asked = server.log().size();
    // The arguments are the same as before, so only the age of what was kept can make the
    // difference between the two runs.
    const test::ToolRun second = test::runTool(QStringLiteral(ZELM_CHECK_EXE), check, {}, inCache);
    QVERIFY2(second.err.contains("0 fetched, 1 kept from before"), second.err.constData());
    QCOMPARE(server.log().size(), asked);

    // Without --max-age (0 is refused) nothing kept is fresh: the icon is fetched anew.
    const QStringList anew{"--icons", "--cache", m_dir->filePath("links.cache"), favourites};
    const test::ToolRun third = test::runTool(QStringLiteral(ZELM_CHECK_EXE), anew, {}, inCache);
    QVERIFY2(third.err.contains("1 fetched, 0 kept from before"), third.err.constData());
    // The count starts where the log stood before the second run, which added nothing, so the one
    // request for the icon belongs to the third.
    QCOMPARE(server.log().mid(asked).count("GET /i.png"), 1);

    const test::ToolRun page = test::runTool(
        QStringLiteral(ZELM_PAGE_EXE),
        {"--folder", favourites, "--template", m_dir->filePath("T.html")}, {}, inCache);
    QCOMPARE(page.status, 0);
    // The third run stored the same red picture again, so the bytes read after the first run still
    // match what the page embeds. "Site" is the shortcut's file name without its ending.
    QVERIFY2(page.out.contains("<img src=\"" + PngDataAddress(png).toLatin1() + "\">Site"),
             page.out.left(300).constData());
}

void TestIcons::keptIconsAreTheUsersAlone()
{
    const QString folder = m_dir->filePath("cache/icons");
    QVERIFY(QDir().mkpath(folder));
    // In Qt's flags this is rwxr-xr-x. StoreIcon must tighten a folder that others can already
    // read, not just make new ones privately.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
    const QByteArray red = encoded(filled(Qt::red, 16), "PNG");
    const auto pngs = IconPngs(red);
    QVERIFY(pngs);
    QVERIFY(StoreIcon(folder, "site.example", *pngs));
    QCOMPARE(modeOf(folder), 0700u);
    QCOMPARE(modeOf(folder + "/site.example-16.png"), 0600u);
    QCOMPARE(modeOf(folder + "/site.example-32.png"), 0600u);
    // A new folder is made so.
    const QString fresh = m_dir->filePath("other/icons");
    // Neither "other" nor "icons" exists yet, so the parents have to be made on the way.
    QVERIFY(StoreIcon(fresh, "site.example", *pngs));
    QCOMPARE(modeOf(fresh), 0700u);
}

void TestIcons::picturesRefusedSayWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The three rows stop at three different stages: no known signature, a known picture with too
    // many pixels, and a signature with no picture behind it.
    QTest::newRow("HTML") << QByteArray("<html><body>not found</body></html>")
                          << "not an ICO, PNG, GIF, JPEG or BMP picture";
    QTest::newRow("too large") << encoded(filled(Qt::blue, 1025), "PNG")
                               << "the picture is over 1024 pixels a side";
    QTest::newRow("a PNG's signature alone")
        << QByteArray("\x89PNG\r\n\x1a\n", 8) << "the picture cannot be read";
}

void TestIcons::picturesRefusedSayWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const Result<std::array<QByteArray, 2>> pngs = IconPngs(bytes);
    QVERIFY(!pngs);
    QCOMPARE(pngs.failure().reason, reason);
}

void TestIcons::keptIconsAreReadOnlyFromTheirOwnFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("own"); // the page shows this icon, not the neutral one
    QTest::newRow("a PNG file") << "file" << true;
    QTest::newRow("a link to a PNG elsewhere") << "link" << false;
    QTest::newRow("a FIFO") << "fifo" << false;
    QTest::newRow("no PNG") << "text" << false;
}

void TestIcons::keptIconsAreReadOnlyFromTheirOwnFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, own);
    const QString folder = m_dir->filePath("icons");
    QVERIFY(QDir().mkpath(folder));
    // This is a PNG's eight-byte signature and four letters, not a picture. The row that expects
    // it to be shown thus proves that the page's reader goes by the signature and does not decode
    // the file.
    const QByteArray png("\x89PNG\r\n\x1a\nicon", 12);
    const QString path = folder + "/site.example-16.png";
    if (kind == "file") {
        QVERIFY(test::writeBytes(folder, "site.example-16.png", png));
    } else if (kind == "link") {
        QVERIFY(test::writeBytes(m_dir->path(), "elsewhere.png", png));
        // The target is as good as the plain file of the first row, so the neutral icon can only
        // come from refusing to follow the link.
        QVERIFY(QFile::link(m_dir->filePath("elsewhere.png"), path));
    } else if (kind == "fifo") {
        // Nobody writes to this FIFO, so an ordinary blocking open would wait forever and the test
        // would hang instead of failing.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        QVERIFY(test::writeBytes(folder, "site.example-16.png", "GIF89a"));
    }
    SiteIcons icons(folder);
    const QString address = icons.dataAddressFor(Address("http://site.example/page"));
    QCOMPARE(address, own ? QStringLiteral("data:image/png;base64,iVBORw0KGgppY29u")
                          : PngDataAddress(NeutralIconPng()));
}

void TestIcons::aPageOfManySitesKeepsFewIcons()
{
    const QString folder = m_dir->filePath("icons");
    QHash<QString, QString> expected;
    for (const char* host : {"a.example", "b.example", "c.example"}) {
        // The signature is followed by the host's name 40 times, which gives each host bytes of
        // its own; an icon handed out for the wrong host would show.
        const QByteArray png = "\x89PNG\r\n\x1a\n" + QByteArray(host).repeated(40);
        QVERIFY(test::writeBytes(folder, QString::fromLatin1(host) + "-16.png", png));
        expected.insert(QString::fromLatin1(host), PngDataAddress(png));
    }
    // Room for one icon at a time: each is let go and read again as the page needs it.
    SiteIcons icons(folder, expected.value("a.example").size() + 100);
    // The order asks for a icon again after another has taken the room, twice in a row while it is
    // held, and once more after that.
    for (const char* host :
         {"a.example", "b.example", "a.example", "c.example", "c.example", "a.example"}) {
        const QString url = "http://" + QString::fromLatin1(host) + "/page";
        QCOMPARE(icons.dataAddressFor(Address(url)), expected.value(QString::fromLatin1(host)));
    }
    // A site without an icon gets the neutral one.
    QCOMPARE(icons.dataAddressFor(Address("http://none.example/")),
             PngDataAddress(NeutralIconPng()));
}

void TestIcons::aMovedLinksIconServesItsOwnHost()
{
    const QByteArray red = encoded(filled(Qt::red, 48), "PNG");
    // The server's port is known only once it listens, so the handler holds this string by
    // reference and reads it when a request comes. It is set below, before the first program runs.
    QString base;
    test::HttpTestServer server([&](const QByteArray&, const QByteArray& path, int) {
        if (path == "/old")
            return answerWith(301, "Location: " + base.toLatin1() + "/new\r\n");
        if (path == "/new")
            return withBody(pageWithLink("<link rel=icon href=/i.png>"));
        return path == "/i.png" ? withBody(red) : answerWith(404);
    });
    QVERIFY(server.isListening());
    base = server.base();
    // The shortcut names the site as localhost; the link moves to 127.0.0.1.
    const QString favourites = m_dir->filePath("Favorites");
    const QByteArray old = "http://localhost:" + QByteArray::number(server.port()) + "/old";
    QVERIFY(test::writeBytes(favourites, "Site.url", test::shortcut(old)));
    const QString cache = m_dir->filePath("cache");
    QProcessEnvironment inCache = QProcessEnvironment::systemEnvironment();
    inCache.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    // --max-age without --cache: for the icons alone.
    const QStringList check{"--icons", "--max-age", "20", favourites};
    const test::ToolRun first = test::runTool(QStringLiteral(ZELM_CHECK_EXE), check, {}, inCache);
    QVERIFY2(first.status == 0, first.err.constData());
    QVERIFY2(first.err.contains("icons of 1 sites: 1 fetched"), first.err.constData());
    // The icon is kept under the host the shortcut names and under the one the link moved to,
    // though the summary counts one site.
    QCOMPARE(centreOf(test::readBytes(cache + "/zelm/icons/localhost-16.png")), QColor(Qt::red));
    QCOMPARE(centreOf(test::readBytes(cache + "/zelm/icons/127.0.0.1-16.png")), QColor(Qt::red));
    const test::ToolRun second = test::runTool(QStringLiteral(ZELM_CHECK_EXE), check, {}, inCache);
    QVERIFY2(second.err.contains("0 fetched, 1 kept from before"), second.err.constData());

    QVERIFY(test::writeBytes(m_dir->path(), "T.html",
                             "<title>T</title><!--start--><img src=\"#ICON#\"><!--end-->"));
    const test::ToolRun page = test::runTool(
        QStringLiteral(ZELM_PAGE_EXE),
        {"--folder", favourites, "--template", m_dir->filePath("T.html")}, {}, inCache);
    QCOMPARE(page.status, 0);
    // The shortcut still holds its old address, so the page looks for the icon under localhost.
    // Kept under the new host alone, it would not be found.
    const QByteArray png = test::readBytes(cache + "/zelm/icons/localhost-16.png");
    QVERIFY(page.out.contains("<img src=\"" + PngDataAddress(png).toLatin1() + "\">"));
}

// A main without a GUI application: the event loop runs, QImage works, and no display is needed on
// the machine that runs the tests.
QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"
