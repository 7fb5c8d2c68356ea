// zelm-check acts only on verdicts about a link: not on what this machine's trust store, the
// user's own --header or an archive's word may have caused. Servers of the test's own on
// loopback addresses; nothing goes beyond this machine.

#include "Fixture.h"
#include "HttpTestServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace zelm;
using test::answerWith;
using test::HttpAnswer;
using test::HttpTestServer;

namespace {

// Every run of zelm-check here comes through this function but one:
// withoutATrustStoreNothingIsMoved has to start the tool from inside unshare, so it calls runTool
// itself.
test::ToolRun runCheck(const QStringList& arguments,
                       const QProcessEnvironment& environment = QProcessEnvironment())
{
    return test::runTool(QStringLiteral(ZELM_CHECK_EXE), arguments, {}, environment);
}

// The result must be looked at: a shortcut that could not be written would leave the run with
// fewer links than the test reckons with. Callers wrap it in QVERIFY.
[[nodiscard]] bool writeShortcut(const QString& folder, const QString& name, const QString& url)
{
    return test::writeBytes(folder, name, test::shortcut(url.toUtf8()));
}

QByteArray pngOf(const QColor& color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before the save.
    image.fill(color);
    QByteArray bytes;
    // The buffer writes into bytes through a pointer. It is declared after bytes and so destroyed
    // before it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A page naming its icon, or the icon itself.
HttpAnswer siteAnswer(const QByteArray& path, const QByteArray& icon)
{
    // The path alone decides: "/icon.png" gets the image, while "/page" or any other path gets the
    // HTML.
    if (path.endsWith(".png")) {
        HttpAnswer png = answerWith(200, "Content-Type: image/png\r\n");
        png.body = icon;
        return png;
    }
    HttpAnswer page = answerWith(200, "Content-Type: text/html\r\n");
    // The href has no host, so a browser or checker resolves it against the address the page came
    // from. After a redirect, that is the second host.
    page.body = "<html><head><link rel=\"icon\" href=\"/icon.png\"></head></html>";
    return page;
}

// Tells a file left alone from one replaced by a new file with the same bytes, which a comparison
// of contents cannot do. It gives 0 when stat fails, so a caller must first check for a nonzero
// value: two failures would compare equal.
ino_t inodeOf(const QString& path)
{
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// An HTTPS server on 127.0.0.1 whose certificate no trust store holds: made for this test.
class SelfSignedServer
{
public:
    // If either file cannot be opened, the constructor returns before listen() and ok() stays
    // false. A test must therefore check ok() before it uses base().
    SelfSignedServer()
    {
        QFile cert(QStringLiteral(ZELM_TEST_DATA "/loopback-tls.crt"));
        QFile key(QStringLiteral(ZELM_TEST_DATA "/loopback-tls.key"));
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(cert.readAll()));
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        // Set before listen(), so that the very first connection is already met with this
        // certificate.
        m_server.setSslConfiguration(tls);
        // Port 0 lets the system pick a free one, so that runs side by side do not collide; base()
        // reads the port back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    bool ok() const { return m_server.isListening(); }
    // Holds a usable address only while the server listens: until then serverPort() is 0.
    QString base() const
    {
        return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort());
    }

private:
    // Nothing here takes a connection from it or writes an answer. What a client learns, it learns
    // from the TLS handshake.
    QSslServer m_server;
};

} // namespace

// Each test makes its own servers and temporary folder, so the tests share no state and can be run
// singly. A slot ending in _data fills the rows for the slot of the same name, which then runs
// once for each row.
class TestTrust : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headersGoOnlyToTheShortcutsHost();
    void whatTheHeaderMayHaveCausedMovesNothing_data();
    void whatTheHeaderMayHaveCausedMovesNothing();
    void anUntrustedIssuerOnEveryHttpsLinkMovesNothing();
    void withoutATrustStoreNothingIsMoved();
    void aServerThatSendsItsHeadersSlowlyHasAnswered();
    void aShortcutAtItsArchivedCopyIsLeftAlone();
    void anArchiveThatStopsAnsweringHalfwayFailsNothing();
    void bytesOfTwoReadingsMoveOnlyWhenBothAreBroken_data();
    void bytesOfTwoReadingsMoveOnlyWhenBothAreBroken();
};

void TestTrust::headersGoOnlyToTheShortcutsHost()
{
    const QByteArray icon = pngOf(Qt::red);
    // Given an address of its own, so that a redirect here changes the host and not just the port.
    // It must exist before the server below, which puts this one's base() into its redirects.
    HttpTestServer other(
        [&](const QByteArray&, const QByteArray& path, int) { return siteAnswer(path, icon); },
        QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(other.isListening());
    HttpTestServer own([&](const QByteArray&, const QByteArray& path, int) {
        if (path == "/away")
            return answerWith(301, "Location: " + other.base().toUtf8() + "/page\r\n");
        if (path == "/icon.png") // the icon itself is kept on the other host
            return answerWith(302, "Location: " + other.base().toUtf8() + "/icon.png\r\n");
        return siteAnswer(path, icon);
    });
    QVERIFY(own.isListening());
    QTemporaryDir dir;
    const QString favourites = dir.filePath("fav");
    QVERIFY(writeShortcut(favourites, "Own.url", own.base() + "/page"));
    QVERIFY(writeShortcut(favourites, "Away.url", own.base() + "/away"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the run away from the user's own cache folder. The checks below count icon requests,
    // and an icon kept from an earlier run could make one needless.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath("cache"));

    const test::ToolRun r =
        runCheck({"--header", "Authorization: Bearer s3cret", "--icons", favourites}, environment);
    QVERIFY2(r.status == 0, r.err.constData());
    // The shortcut's own host got it with every request, its icon's too.
    QVERIFY(own.log().contains("GET /icon.png"));
    // Three at the least: /page, /away and /icon.png. The count also guards the loop after it,
    // which would pass on an empty list.
    QVERIFY(own.heads().size() >= 3);
    for (const QByteArray& head : own.heads())
        QVERIFY2(head.contains("\r\nAuthorization: Bearer s3cret\r\n"), head.constData());
    // The host a redirect led to got it with no request: neither the page, nor its icon, nor
    // the icon the first host sent on to it.
    QVERIFY(other.log().contains("HEAD /page"));
    // One request comes from the page that /away led to, which names /icon.png on this host. The
    // other is the first host's own /icon.png, redirected here.
    QCOMPARE(other.log().count("GET /icon.png"), 2);
    for (const QByteArray& head : other.heads())
        QVERIFY2(!head.contains("s3cret"), head.constData());
}

// The two rows for 400 differ in the header alone, and that turns the verdict from broken to
// unverified. 431 is unverified even without a header, and 404 is broken even with one.
void TestTrust::whatTheHeaderMayHaveCausedMovesNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QString>("verdict"); // as the JSON line says it
    QTest::newRow("431, headers too large") << 431 << false << "unverified";
    QTest::newRow("431 to the user's header") << 431 << true << "unverified";
    QTest::newRow("400 to the user's header") << 400 << true << "unverified";
    QTest::newRow("413 to the user's header") << 413 << true << "unverified";
    QTest::newRow("400 to no header of the user's") << 400 << false << "broken";
    QTest::newRow("404 is about the page, header or not") << 404 << true << "broken";
}

void TestTrust::whatTheHeaderMayHaveCausedMovesNothing()
{
    QFETCH(int, status);
    QFETCH(bool, header);
    QFETCH(QString, verdict);
    // Gives the row's status to any request without looking at its headers, so the verdict can
    // depend only on the status and on whether --header was given.
    HttpTestServer server(
        [&](const QByteArray&, const QByteArray&, int) { return answerWith(status); });
    QVERIFY(server.isListening());
    QTemporaryDir dir;
    const QString favourites = dir.filePath("fav");
    QVERIFY(writeShortcut(favourites, "Site.url", server.base() + "/page"));
    QStringList arguments{"--json", "--move-to", dir.filePath("dead"), favourites};
    // Put in front as a single argument with "=", so the options and the folder after it keep
    // their places.
    if (header)
        arguments.prepend("--header=X-Large: " + QString(2000, u'x'));
    const test::ToolRun r = runCheck(arguments);
    // With no output, value(0) is empty and so is the object. The comparison of verdicts then
    // fails, rather than the parsing.
    const QJsonObject line = QJsonDocument::fromJson(r.out.split('\n').value(0)).object();
    QCOMPARE(line.value("verdict").toString(), verdict);
    QCOMPARE(line.value("status").toInt(), status);
    // Exit status and both file checks follow from the verdict. A 400 with the header is
    // unverified: status 0, and Site.url stays. A 400 without it is broken: status 1, and the file
    // is in dead/.
    const bool moved = verdict == "broken";
    QCOMPARE(r.status, moved ? 1 : 0);
    QCOMPARE(QFile::exists(favourites + "/Site.url"), !moved);
    QCOMPARE(QFile::exists(dir.filePath("dead/Site.url")), moved);
}

// The plain http link is the control: its 404 is moved in the same run, which shows that moving
// works and that the https link stayed for its own reason.
void TestTrust::anUntrustedIssuerOnEveryHttpsLinkMovesNothing()
{
    SelfSignedServer tls;
    QVERIFY(tls.ok());
    HttpTestServer plain([](const QByteArray&, const QByteArray&, int) { return answerWith(404); });
    QVERIFY(plain.isListening());
    QTemporaryDir dir;
    const QString favourites = dir.filePath("fav");
    QVERIFY(writeShortcut(favourites, "Secure.url", tls.base() + "/page"));
    QVERIFY(writeShortcut(favourites, "Gone.url", plain.base() + "/gone"));
    const test::ToolRun r =
        runCheck({"--unverified", "--move-to", dir.filePath("dead"), favourites});
    QCOMPARE(r.status, 1); // the http link is broken, and moved
    // The whole output is compared, so the order of the lines counts too: Gone.url comes first
    // although it was written second.
    QCOMPARE(QString::fromUtf8(r.out), "Gone.url\t" + plain.base() + "/gone\t404\nSecure.url\t" +
                                           tls.base() +
                                           "/page\tunverified\ttls: no https site's issuer is "
                                           "trusted here\n");
    QVERIFY(QFile::exists(favourites + "/Secure.url"));
    QVERIFY(QFile::exists(dir.filePath("dead/Gone.url")));
}

void TestTrust::withoutATrustStoreNothingIsMoved()
{
    // A machine without ca-certificates: an empty folder mounted over the trust store, in a
    // mount namespace of this run alone.
    if (::geteuid() != 0)
        QSKIP("hiding the trust store takes root, for a mount namespace");
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        QSKIP("no unshare here, to hide the trust store from one run");
    // Tries the namespace with a harmless command first. A refusal, or an unshare that cannot
    // start, then skips the test instead of failing it.
    if (QProcess::execute(unshare, {"--mount", "true"}) != 0)
        QSKIP("this machine refuses a mount namespace, to hide the trust store from one run");
    SelfSignedServer tls;
    QVERIFY(tls.ok());
    QTemporaryDir dir;
    const QString favourites = dir.filePath("fav");
    QVERIFY(writeShortcut(favourites, "Secure.url", tls.base() + "/page"));
    QVERIFY(QDir().mkpath(dir.filePath("empty")));
    // The second "sh" in the arguments fills $0, so $1 is the empty folder, $2 the tool, $3 the
    // target of --move-to and $4 the favourites. If the mount fails, && keeps the tool from
    // running and the status is not 0. With exec, the status unshare hands back is the tool's own.
    const QString script = QStringLiteral("mount --bind \"$1\" /etc/ssl/certs && exec \"$2\" "
                                          "--unverified --move-to \"$3\" \"$4\"");
    const test::ToolRun r =
        test::runTool(unshare, {"--mount", "sh", "-c", script, "sh", dir.filePath("empty"),
                                QStringLiteral(ZELM_CHECK_EXE), dir.filePath("dead"), favourites});
    QVERIFY2(r.status == 0, r.err.constData());
    QCOMPARE(QString::fromUtf8(r.out), "Secure.url\t" + tls.base() +
                                           "/page\tunverified\ttls: this machine has no "
                                           "trust store\n");
    QVERIFY(QFile::exists(favourites + "/Secure.url"));
    // Stricter than looking for the file: even the folder for moved shortcuts must not have been
    // made.
    QVERIFY(!QFile::exists(dir.filePath("dead")));
}

void TestTrust::aServerThatSendsItsHeadersSlowlyHasAnswered()
{
    // A byte every 100 ms, its status line too: no whole answer within the second, but the
    // server was there, so the network is.
    HttpTestServer slow([](const QByteArray&, const QByteArray&, int) {
        HttpAnswer answer = answerWith(200);
        // At 100 ms a byte, about ten bytes arrive in the second that --timeout allows, fewer than
        // the twelve of "HTTP/1.1 200".
        answer.dripMs = 100;
        return answer;
    });
    QVERIFY(slow.isListening());
    QTemporaryDir dir;
    QVERIFY(writeShortcut(dir.path(), "Slow.url", slow.base() + "/page"));
    const test::ToolRun r = runCheck({"--timeout", "1", dir.path()});
    QCOMPARE(QString::fromUtf8(r.out), "Slow.url\t" + slow.base() + "/page\ttimeout\n");
    // A timeout still gives status 1, like a broken link. What must be absent is the message that
    // blames the network.
    QCOMPARE(r.status, 1);
    QVERIFY2(!r.err.contains("network seems down"), r.err.constData());
}

void TestTrust::aShortcutAtItsArchivedCopyIsLeftAlone()
{
    HttpTestServer site([](const QByteArray&, const QByteArray&, int) { return answerWith(404); });
    QVERIFY(site.isListening());
    // The copy of an address is /web/1/ and the address; a copy is its own copy.
    HttpTestServer archive([&](const QByteArray&, const QByteArray& path, int) {
        const QByteArray prefix = "/available?url=";
        if (!path.startsWith(prefix))
            return answerWith(404); // every copy is dead too
        // The address arrives percent-encoded inside the query and must be decoded before it can
        // be compared with the prefix of the copies.
        const QByteArray address = QByteArray::fromPercentEncoding(path.mid(prefix.size()));
        const QByteArray copies = archive.base().toUtf8() + "/web/1/";
        HttpAnswer found = answerWith(200, "Content-Type: application/json\r\n");
        // Asked about site/gone, it names archive/web/1/site/gone. Asked about that copy, it names
        // the same address again and does not put a second /web/1/ in front.
        found.body = "{\"archived_snapshots\": {\"closest\": {\"available\": true, \"url\": \"" +
                     (address.startsWith(copies) ? address : copies + address) + "\"}}}";
        return found;
    });
    QVERIFY(archive.isListening());
    QTemporaryDir dir;
    const QString gone = site.base() + "/gone";
    const QString copy = archive.base() + "/web/1/" + gone;
    QVERIFY(writeShortcut(dir.path(), "Gone.url", gone));
    // This one is dead as well, since the archive answers 404 for its copies, so the tool has a
    // reason to ask about it.
    QVERIFY(writeShortcut(dir.path(), "Copy.url", copy));
    const ino_t before = inodeOf(dir.filePath("Copy.url"));
    QVERIFY(before != 0);
    // --fix-archived alone: no --move-to.
    const QStringList arguments{"--fix-archived", "--archive-url", archive.base() + "/available",
                                dir.path()};
    const test::ToolRun r = runCheck(arguments);
    QCOMPARE(r.status, 1);
    // Two links are broken but one file is rewritten: Copy.url already holds the address it would
    // be given.
    QVERIFY2(r.err.contains(", 1 fixed"), r.err.constData());
    QCOMPARE(test::readBytes(dir.filePath("Gone.url")), test::shortcut(copy.toUtf8()));
    QCOMPARE(test::readBytes(dir.filePath("Copy.url")), test::shortcut(copy.toUtf8()));
    // The contents would be equal even after a needless rewrite. The inode shows that the file was
    // not replaced.
    QCOMPARE(inodeOf(dir.filePath("Copy.url")), before);
    // And so on every later run: nothing more to fix.
    const test::ToolRun again = runCheck(arguments);
    QVERIFY2(again.err.contains(", 0 fixed"), again.err.constData());
    QCOMPARE(inodeOf(dir.filePath("Copy.url")), before);
}

void TestTrust::anArchiveThatStopsAnsweringHalfwayFailsNothing()
{
    HttpTestServer site([](const QByteArray&, const QByteArray&, int) { return answerWith(404); });
    QVERIFY(site.isListening());
    // The first question gets its copy; every later one is never answered.
    int questions = 0;
    // The counter is raised by each request to this server, whatever its path, so the check at the
    // end also covers requests that are no question.
    HttpTestServer archive([&](const QByteArray&, const QByteArray& path, int) {
        if (questions++ > 0)
            return answerWith(200, {}, 0, true);
        // The 4 is the length of "url=", so the address starts right behind it.
        const QByteArray address =
            QByteArray::fromPercentEncoding(path.mid(path.indexOf("url=") + 4));
        HttpAnswer found = answerWith(200, "Content-Type: application/json\r\n");
        found.body = "{\"archived_snapshots\": {\"closest\": {\"available\": true, \"url\": \"" +
                     archive.base().toUtf8() + "/web/1/" + address + "\"}}}";
        return found;
    });
    QVERIFY(archive.isListening());
    QTemporaryDir dir;
    for (const char* name : {"A", "B", "C"})
        QVERIFY(writeShortcut(dir.path(), QString::fromLatin1(name) + ".url",
                              site.base() + "/gone/" + name));
    // --per-host 1 belongs with the count of two questions at the end: questions sent side by side
    // would each be counted before the first silence was noticed. --timeout 1 keeps the wait for
    // that silence short.
    const test::ToolRun r = runCheck({"--timeout", "1", "--per-host", "1", "--archived",
                                      "--archive-url", archive.base() + "/available", dir.path()});
    QCOMPARE(r.status, 1);
    // Counts instead of naming a shortcut, so it does not matter which of the three was asked
    // about first.
    QCOMPARE(r.out.count("\tarchived\t" + archive.base().toUtf8() + "/web/1/"), 1);
    QCOMPARE(r.out.count('\n'), 3); // every broken link reported, with a copy or without
    QCOMPARE(r.err.count("cannot use the archive"), 1);
    QVERIFY2(r.err.contains("no whole answer within 1 s; 2 broken addresses are reported without "
                            "an archived copy"),
             r.err.constData());
    QVERIFY2(r.err.contains("3 broken (404: 3), 1 with an archived copy"), r.err.constData());
    // The first question is answered, the second runs into the timeout, and the third link is
    // reported without asking. Hence two questions, one copy and two addresses without one.
    QCOMPARE(questions, 2); // once out of reach, the archive is asked nothing more
}

void TestTrust::bytesOfTwoReadingsMoveOnlyWhenBothAreBroken_data()
{
    QTest::addColumn<int>("otherStatus"); // the answer to the code page 932 reading
    QTest::addColumn<QString>("report");  // after the address, on its line
    QTest::newRow("the other reading works")
        << 200 << "\tunverified\tencoding: read as code page 932 it works\n";
    QTest::newRow("the other reading is a login")
        << 401 << "\tunverified\tencoding: read as code page 932 it is unverified\n";
    // With both readings at 404 the line is that of any broken link, with no word about the
    // encoding.
    QTest::newRow("both are broken") << 404 << "\t404\n";
}

void TestTrust::bytesOfTwoReadingsMoveOnlyWhenBothAreBroken()
{
    QFETCH(int, otherStatus);
    QFETCH(QString, report);
    // C3 BD is ý in UTF-8 and ﾃｽ in code page 932; the UTF-8 reading is asked first.
    HttpTestServer server([&](const QByteArray&, const QByteArray& path, int) {
        // The second reading as it comes over the wire: the two characters in UTF-8,
        // percent-encoded, three bytes each.
        if (path == "/%EF%BE%83%EF%BD%BD") // ﾃｽ
            return answerWith(otherStatus);
        // The UTF-8 reading, /%C3%BD, lands here in every row, so the verdict hangs on otherStatus
        // alone.
        return answerWith(404);
    });
    QVERIFY(server.isListening());
    QTemporaryDir dir;
    const QString favourites = dir.filePath("fav");
    // Written as raw bytes, because the test is about bytes that can be read in two ways. A \x
    // escape takes in every hex digit that follows, so a letter from a to f directly after \xBD
    // would change the byte.
    QVERIFY(test::writeBytes(favourites, "Two.url",
                             "[InternetShortcut]\r\nURL=" + server.base().toLatin1() +
                                 "/\xC3\xBD\r\n"));
    const QString cache = dir.filePath("links.cache");
    const QStringList arguments{"--unverified",       "--cache", cache, "--move-to",
                                dir.filePath("dead"), favourites};
    const test::ToolRun r = runCheck(arguments);
    // The address is shown in its UTF-8 reading in every row, even where the other reading is the
    // one that works.
    QCOMPARE(QString::fromUtf8(r.out),
             "Two.url\t" + server.base() + QString::fromUtf8("/ý") + report);
    QVERIFY(server.log().contains("HEAD /%C3%BD"));
    const bool moved = otherStatus == 404;
    QCOMPARE(r.status, moved ? 1 : 0);
    QCOMPARE(QFile::exists(dir.filePath("dead/Two.url")), moved);
    // Once moved, the shortcut is no longer in the favourites, and a second run would have nothing
    // to check.
    if (moved)
        return;
    // What the cache keeps is the same: a later run that takes it from there moves nothing.
    const test::ToolRun again = runCheck(QStringList{"--max-age", "1"} + arguments);
    QCOMPARE(again.status, 0);
    QVERIFY(QFile::exists(favourites + "/Two.url"));
}

QTEST_MAIN(TestTrust)
#include "tst_trust.moc"
