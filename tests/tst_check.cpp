// zelm-check against a small HTTP server the test starts on 127.0.0.1. Nothing goes beyond
// this machine: no name is looked up, every address is a loopback one.

#include "Fixture.h"
#include "HttpTestServer.h"
#include "linkcheck/ArchiveLookup.h"
#include "linkcheck/CheckCache.h"
#include "linkcheck/CheckRun.h"
#include "linkcheck/LinkChecker.h"
#include "listing/FileLister.h"
#include "platform/FileAccess.h"
#include "platform/SystemError.h"
#include "shortcut/Address.h"

#include <QBuffer>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>

using namespace zelm;
using test::answerWith;
using test::HttpAnswer;
using test::HttpTestServer;

// Tests the link checker at two levels: some tests call LinkChecker, CheckCache and the archive
// helpers in this process, others run the zelm-check program and judge its output, exit status and
// the files it leaves. The HTTP servers live in the test's own thread, so they answer only while
// its event loop turns, during a QTRY wait or inside runCheck(). TestSite answers by path through
// answerFor(), and its log and counters show afterwards what was asked. Servers and folders are
// made inside the test functions, so requests and caches do not carry over. The metatype lets
// verdict kinds travel through the test tables.
Q_DECLARE_METATYPE(zelm::CheckResult::Kind)

namespace {

// The answers of the tables below, by path. fifo is the address of a FIFO, for the redirect
// that must never be opened.
HttpAnswer answerFor(const QByteArray& method, const QByteArray& path, int asked,
                     const QByteArray& fifo)
{
    const bool head = method == "HEAD";
    if (path == "/ok")
        return answerWith(200);
    if (path == "/gone404")
        return answerWith(404);
    if (path == "/gone410")
        return answerWith(410);
    if (path == "/teapot418")
        return answerWith(418);
    if (path == "/err500")
        return answerWith(500);
    if (path == "/flaky503")
        return answerWith(asked < 2 ? 503 : 200);
    if (path == "/login401")
        return answerWith(401);
    if (path == "/forbidden403")
        return answerWith(403);
    if (path == "/proxy407")
        return answerWith(407);
    if (path == "/legal451")
        return answerWith(451);
    if (path == "/headers431")
        return answerWith(431);
    if (path == "/network999")
        return answerWith(999);
    if (path == "/busy429")
        return asked == 0 ? answerWith(429, "Retry-After: 1\r\n") : answerWith(200);
    if (path == "/always429")
        return answerWith(429, "Retry-After: 0\r\n");
    if (path == "/head403")
        return answerWith(head ? 403 : 200);
    if (path == "/head405")
        return answerWith(head ? 405 : 200);
    if (path == "/head501")
        return answerWith(head ? 501 : 200);
    if (path == "/both405")
        return answerWith(405);
    if (path == "/moved301")
        return answerWith(301, "Location: /ok\r\n");
    if (path == "/moved308")
        return answerWith(308, "Location: /ok\r\n");
    if (path == "/found302")
        return answerWith(302, "Location: /ok\r\n");
    if (path == "/perm")
        return answerWith(301, "Location: /perm2\r\n");
    if (path == "/perm2")
        return answerWith(308, "Location: /ok\r\n");
    if (path == "/temp")
        return answerWith(301, "Location: /found302\r\n");
    if (path == "/tempFirst") // 302, then 301, then the page
        return answerWith(302, "Location: /moved301\r\n");
    if (path == "/movedTo404")
        return answerWith(301, "Location: /gone404\r\n");
    if (path == "/loopA")
        return answerWith(302, "Location: /loopB\r\n");
    if (path == "/loopB")
        return answerWith(302, "Location: /loopA\r\n");
    if (path.startsWith("/chain/")) { // /chain/N: N redirects before the page
        const int left = path.mid(7).toInt();
        return left == 0
                   ? answerWith(200)
                   : answerWith(301, "Location: /chain/" + QByteArray::number(left - 1) + "\r\n");
    }
    if (path == "/toFifo")
        return answerWith(302, "Location: " + fifo + "\r\n");
    if (path == "/toData")
        return answerWith(302, "Location: data:text/html,hello\r\n");
    if (path == "/toFtp")
        return answerWith(301, "Location: ftp://127.0.0.1/file\r\n");
    if (path == "/toScript")
        return answerWith(302, "Location: javascript:alert(1)\r\n");
    if (path == "/emptyLocation")
        return answerWith(301, "Location: \r\n");
    if (path == "/stall")
        return answerWith(200, QByteArray(), 0, true);
    if (path == "/drip") { // a byte every 50 ms: never silent, never done
        HttpAnswer slow = answerWith(200);
        slow.body = QByteArray(64 * 1024, 'x');
        slow.dripMs = 50;
        return slow;
    }
    if (path == "/bad400")
        return answerWith(400);
    if (path.startsWith("/gate")) { // "/gate<N>/<i>": answered once N are open together
        HttpAnswer held = answerWith(200);
        held.gate = path.mid(5, path.indexOf('/', 1) - 5).toInt();
        return held;
    }
    return answerWith(404);
}

// A server on 127.0.0.1 with the answers above, and a FIFO that one of them redirects to.
struct TestSite
{
    // The rule reads fifoPath when a request comes, not when the server is made. The address is
    // sent percent-encoded, as a Location header needs.
    TestSite()
        : fifoPath(dir.filePath("fifo")),
          server([this](const QByteArray& m, const QByteArray& p, int asked) {
              return answerFor(m, p, asked, QUrl::fromLocalFile(fifoPath).toEncoded());
          })
    {
        // False when the port could not be opened or the FIFO could not be made. Tests check this
        // first, since their expectations mean nothing without both.
        ok = server.isListening() && ::mkfifo(QFile::encodeName(fifoPath).constData(), 0600) == 0;
    }
    // The order of these members matters. fifoPath is built from dir, and since members go in
    // reverse order, the server is gone before the path its rule reads and before the folder is
    // removed.
    QTemporaryDir dir;
    QString fifoPath;
    HttpTestServer server;
    bool ok = false;
};

// Short waits for tests that call the checker directly: a stalled address costs about a second per
// attempt, and a retry follows after 50 ms.
CheckOptions quickOptions()
{
    CheckOptions options;
    options.timeoutMs = 1000;
    options.limits.retryPauseMs = 50;
    return options;
}

// A port on 127.0.0.1 that refuses every connection: bound but never listening, and held for
// as long as this lives, so that nothing else can take it.
class RefusingPort
{
public:
    RefusingPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which asks the kernel to pick a free one.
        // getsockname() then tells which it chose.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The steps run left to right and stop at the first failure. An early return leaves m_port
        // at 0, which ok() reports, while the destructor still closes a socket that was opened.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice, and the second close could hit a descriptor
    // opened since.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    bool ok() const { return m_port != 0; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// Runs zelm-check while this thread's event loop keeps the server answering.
test::ToolRun runCheck(const QStringList& arguments)
{
    return test::runTool(QStringLiteral(ZELM_CHECK_EXE), arguments);
}

// Lines on standard error that are not the tool's own: Qt's messages, which cron would mail.
QByteArrayList foreignLines(const QByteArray& err)
{
    // Splitting leaves an empty piece after the last line break, which is skipped. What remains
    // lacks the tool's own prefix, so an empty list means that the libraries kept quiet.
    QByteArrayList foreign;
    for (const QByteArray& line : err.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("zelm-check: "))
            foreign << line;
    }
    return foreign;
}

// Text that does not parse gives an empty object rather than an error, so a bad line shows as
// missing fields in the comparison that follows.
QJsonObject jsonOf(const QByteArray& line)
{
    return QJsonDocument::fromJson(line).object();
}

// The JSON object of the entry among a run's lines, empty when it has none.
QJsonObject jsonEntry(const QByteArray& out, const QString& entry)
{
    // The blank piece after the last line break parses to an empty object, whose "entry" reads as
    // an empty string and so matches no real name.
    for (const QByteArray& line : out.split('\n')) {
        const QJsonObject object = jsonOf(line);
        if (object.value("entry").toString() == entry)
            return object;
    }
    return {};
}

[[nodiscard]] bool writeShortcut(const QString& folder, const QString& name, const QString& url)
{
    return test::writeBytes(folder, name, test::shortcut(url.toUtf8()));
}

// An availability service of its own on 127.0.0.1: a copy of each address ending in /gone404, one
// with odd characters for /teapot418, none for the rest; every address asked, decoded, in order.
struct FakeArchive
{
    // The rule calls answer() on this object, which uses both server and asked. Requests are
    // handled only once the event loop runs, when both members exist.
    FakeArchive()
        : server([this](const QByteArray&, const QByteArray& path, int) { return answer(path); })
    {}

    QString service() const { return server.base() + QStringLiteral("/wayback/available"); }

    // Records the decoded address before it decides on an answer, so that tests can compare what
    // was asked with the addresses of the broken links.
    HttpAnswer answer(const QByteArray& path)
    {
        const QByteArray prefix = "/wayback/available?url=";
        if (!path.startsWith(prefix))
            return answerWith(404);
        // The rest of the path is taken whole, up to its end. An "&" left unencoded by the client
        // would therefore stay in the address instead of cutting it short.
        const QString address = QUrl::fromPercentEncoding(path.mid(prefix.size()));
        asked << address;
        // Stays empty when there is no copy to offer. The /teapot418 copy has non-ASCII letters, a
        // blank and quotes; the quotes are escaped for JSON, since the text is pasted into the
        // body below.
        QByteArray copy;
        if (address.endsWith(QLatin1String("/gone404")))
            copy = server.base().toUtf8() + "/web/20200102030405/" + address.toUtf8();
        else if (address.endsWith(QLatin1String("/teapot418")))
            copy = server.base().toUtf8() + "/web/2020/http://例え.jp/a b\\\"c\\\"?q=日本";
        HttpAnswer found = answerWith(200, "Content-Type: application/json\r\n");
        // No copy is told by an empty archived_snapshots object with status 200, which differs
        // from a service that failed.
        found.body = copy.isEmpty()
                         ? QByteArray("{\"url\": \"x\", \"archived_snapshots\": {}}")
                         : "{\"archived_snapshots\": {\"closest\": {\"status\": \"200\", "
                           "\"available\": true, \"url\": \"" +
                               copy + "\", \"timestamp\": \"20200102030405\"}}}";
        return found;
    }

    HttpTestServer server;
    QStringList asked;
};

// Builds a cache line of seven fields parted by tabs: address, seconds, verdict, status, an empty
// reason, the address again as the final one, and 1. The address goes in unescaped, so it must
// hold no tab, line break or backslash.
QByteArray cacheLine(const QString& url, qint64 checkedAt, const char* verdict, int status)
{
    return url.toUtf8() + '\t' + QByteArray::number(checkedAt) + '\t' + verdict + '\t' +
           QByteArray::number(status) + "\t\t" + url.toUtf8() + "\t1\n";
}

// Catches Qt's messages of this process while it lives, from whichever thread they come.
class QtMessages
{
public:
    QtMessages()
    {
        clear();
        m_old = qInstallMessageHandler(&QtMessages::take);
    }
    ~QtMessages() { qInstallMessageHandler(m_old); }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;
    static QStringList caught()
    {
        const QMutexLocker lock(&mutex());
        return messages();
    }
    static void clear()
    {
        const QMutexLocker lock(&mutex());
        messages().clear();
    }
    /** The messages, one a line, for a failure to show. */
    static QByteArray text() { return caught().join(u'\n').toUtf8(); }

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }
    static void take(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        const QMutexLocker lock(&mutex());
        messages() << QStringLiteral("%1 (%2:%3)")
                          .arg(message, QString::fromUtf8(context.file ? context.file : "?"))
                          .arg(context.line);
    }
    QtMessageHandler m_old = nullptr;
};

} // namespace

class TestCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksEachKindOfAnswer_data();
    void checksEachKindOfAnswer();
    void retryAfterHoldsBackTheHost();
    void theSummaryFollowsTheLastReportLine();
    void keepsToTheLimitForEachHost_data();
    void keepsToTheLimitForEachHost();
    void retryAfterIsSafeForAnyValue_data();
    void retryAfterIsSafeForAnyValue();
    void verdictsAndMoves_data();
    void verdictsAndMoves();
    void reportsBrokenLinksAndExitStatus();
    void jsonHasOneObjectPerLink();
    void listsUnverifiedAndExcludes();
    void sendsABrowsersUserAgent();
    void acceptedStatusesWork_data();
    void acceptedStatusesWork();
    void extraHeadersAreSent();
    void quietSaysOnlyWhatWentWrong();
    void sameAddresses_data();
    void sameAddresses();
    void duplicatesAreListedWithoutTheNetwork();
    void usageErrors_data();
    void usageErrors();
    void aNetworkThatIsDownMovesNothing();
    void movesBrokenShortcutsOutOfTheFolder();
    void namesFromAWindowsArchiveAreReportedAndMoved();
    void movesWithinAFuseHome();
    void onlyBrokenLinksAreMoved();
    void aLinkMadeDuringTheCheckLeadsNoMoveAstray();
    void aFolderSwappedDuringTheCheckKeepsItsShortcuts_data();
    void aFolderSwappedDuringTheCheckKeepsItsShortcuts();
    void aMoveTargetThroughALinkToNothingIsRefusedAtOnce_data();
    void aMoveTargetThroughALinkToNothingIsRefusedAtOnce();
    void refusesAMoveTargetInsideTheFolder_data();
    void refusesAMoveTargetInsideTheFolder();
    void refusesAMoveTargetOnAnotherFileSystem();
    void cacheSkipsRecentChecks();
    void cacheKeepsMovedLinksMoved();
    void cacheMaxAgeIsInHours_data();
    void cacheMaxAgeIsInHours();
    void cacheRefusesAForeignFile_data();
    void cacheRefusesAForeignFile();
    void cacheSkipsLinesOutOfShape();
    void reportLinesCannotBeForged();
    void entriesAreReportedWithSlashes();
    void cacheForgetsWhatNoRunUses();
    void cacheKeepsAddressesWhole();
    void cacheIsPrivateAndItsWriteCounts();
    void fixMovedRewritesOnlyPermanentMoves();
    void fixMovedSaysWhyItLeavesAFile();
    void eachAddressIsParsedOnceForACheck();
    void snapshotsInArchiveAnswers_data();
    void snapshotsInArchiveAnswers();
    void archiveQueriesKeepTheWholeAddress_data();
    void archiveQueriesKeepTheWholeAddress();
    void archivedCopiesOfBrokenLinks();
    void anArchiveOutOfReachFailsNothing_data();
    void anArchiveOutOfReachFailsNothing();
    void fixArchivedPointsAtTheCopy();
    void cacheKeepsArchivedCopies();
};

void TestCheck::checksEachKindOfAnswer_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<CheckResult::Kind>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("finalPath");
    QTest::addColumn<QByteArrayList>("asked"); // the requests the server saw, in order
    using K = CheckResult::Kind;
    using L = QByteArrayList;
    QTest::newRow("200") << "/ok" << K::Works << ""
                         << "/ok" << L{"HEAD /ok"};
    QTest::newRow("404") << "/gone404" << K::Broken << "404"
                         << "/gone404" << L{"HEAD /gone404"};
    QTest::newRow("410") << "/gone410" << K::Broken << "410"
                         << "/gone410" << L{"HEAD /gone410"};
    QTest::newRow("418, asked again as GET")
        << "/teapot418" << K::Broken << "418"
        << "/teapot418" << L{"HEAD /teapot418", "GET /teapot418"};
    QTest::newRow("500, as GET, then once more")
        << "/err500" << K::Broken << "500"
        << "/err500" << L{"HEAD /err500", "GET /err500", "GET /err500"};
    QTest::newRow("503 twice, then 200")
        << "/flaky503" << K::Works << ""
        << "/flaky503" << L{"HEAD /flaky503", "GET /flaky503", "GET /flaky503"};
    QTest::newRow("401") << "/login401" << K::Unverified << "401"
                         << "/login401" << L{"HEAD /login401", "GET /login401"};
    QTest::newRow("403") << "/forbidden403" << K::Unverified << "403"
                         << "/forbidden403" << L{"HEAD /forbidden403", "GET /forbidden403"};
    QTest::newRow("407") << "/proxy407" << K::Unverified << "407"
                         << "/proxy407" << L{"HEAD /proxy407", "GET /proxy407"};
    QTest::newRow("451") << "/legal451" << K::Unverified << "451"
                         << "/legal451" << L{"HEAD /legal451", "GET /legal451"};
    QTest::newRow("431: the request's headers, not the page")
        << "/headers431" << K::Unverified << "431"
        << "/headers431" << L{"HEAD /headers431", "GET /headers431"};
    QTest::newRow("999") << "/network999" << K::Unverified << "999"
                         << "/network999" << L{"HEAD /network999", "GET /network999"};
    QTest::newRow("429 that stays 429") << "/always429" << K::Unverified << "429"
                                        << "/always429" << L{"HEAD /always429", "HEAD /always429"};
    QTest::newRow("429 with Retry-After, then 200")
        << "/busy429" << K::Works << ""
        << "/busy429" << L{"HEAD /busy429", "HEAD /busy429"};
    QTest::newRow("403 to HEAD, 200 to GET") << "/head403" << K::Works << ""
                                             << "/head403" << L{"HEAD /head403", "GET /head403"};
    QTest::newRow("405 to HEAD, 200 to GET") << "/head405" << K::Works << ""
                                             << "/head405" << L{"HEAD /head405", "GET /head405"};
    QTest::newRow("501 to HEAD, 200 to GET") << "/head501" << K::Works << ""
                                             << "/head501" << L{"HEAD /head501", "GET /head501"};
    QTest::newRow("405 to both") << "/both405" << K::Broken << "405"
                                 << "/both405" << L{"HEAD /both405", "GET /both405"};
    QTest::newRow("301 to a page that works") << "/moved301" << K::Moved << ""
                                              << "/ok" << L{"HEAD /moved301", "HEAD /ok"};
    QTest::newRow("308 to a page that works") << "/moved308" << K::Moved << ""
                                              << "/ok" << L{"HEAD /moved308", "HEAD /ok"};
    QTest::newRow("301 to a 404") << "/movedTo404" << K::Broken << "404"
                                  << "/gone404" << L{"HEAD /movedTo404", "HEAD /gone404"};
    QTest::newRow("redirect loop") << "/loopA" << K::Broken << "redirects"
                                   << "/loopB" << L{"HEAD /loopA", "HEAD /loopB"};
    QTest::newRow("redirect to a FIFO") << "/toFifo" << K::Broken << "redirects"
                                        << "/toFifo" << L{"HEAD /toFifo"};
    QTest::newRow("redirect to data:") << "/toData" << K::Broken << "redirects"
                                       << "/toData" << L{"HEAD /toData"};
    QTest::newRow("redirect to ftp:") << "/toFtp" << K::Broken << "redirects"
                                      << "/toFtp" << L{"HEAD /toFtp"};
    QTest::newRow("redirect to javascript:") << "/toScript" << K::Broken << "redirects"
                                             << "/toScript" << L{"HEAD /toScript"};
    QTest::newRow("empty Location") << "/emptyLocation" << K::Broken << "redirects"
                                    << "/emptyLocation" << L{"HEAD /emptyLocation"};
    QTest::newRow("stall past the timeout") << "/stall" << K::Broken << "timeout"
                                            << "/stall" << L{"HEAD /stall", "HEAD /stall"};
    QTest::newRow("a byte at a time, past the timeout") << "/drip" << K::Broken << "timeout"
                                                        << "/drip" << L{"HEAD /drip", "HEAD /drip"};
    QTest::newRow("400") << "/bad400" << K::Broken << "400"
                         << "/bad400" << L{"HEAD /bad400", "GET /bad400"};
    L fifteen;
    for (int left = 15; left >= 0; --left)
        fifteen << "HEAD /chain/" + QByteArray::number(left);
    QTest::newRow("15 redirects") << "/chain/15" << K::Moved << ""
                                  << "/chain/0" << fifteen;
}

void TestCheck::checksEachKindOfAnswer()
{
    QFETCH(QString, path);
    QFETCH(CheckResult::Kind, kind);
    QFETCH(QString, reason);
    QFETCH(QString, finalPath);
    QFETCH(QByteArrayList, asked);
    TestSite site;
    QVERIFY(site.ok);
    const QtMessages messages;
    LinkChecker checker(quickOptions());
    std::optional<CheckResult> result;
    checker.check(QUrl(site.server.base() + path), [&](const CheckResult& r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
    QCOMPARE(result->kind, kind);
    QCOMPARE(result->reason, reason);
    QCOMPARE(result->finalUrl, QUrl(site.server.base() + finalPath));
    QCOMPARE(site.server.log(), asked);
    QCOMPARE(checker.pending(), 0);
    QVERIFY2(QtMessages::caught().isEmpty(), QtMessages::text().constData());
}

void TestCheck::retryAfterHoldsBackTheHost()
{
    TestSite site;
    QVERIFY(site.ok);
    CheckOptions options = quickOptions();
    // With a single place per host, the order in the log shows what happens to that place during
    // the one-second wait asked for by /busy429.
    options.perHost = 1;
    LinkChecker checker(options);
    int done = 0;
    checker.check(QUrl(site.server.base() + "/busy429"), [&](const CheckResult&) { ++done; });
    checker.check(QUrl(site.server.base() + "/ok"), [&](const CheckResult&) { ++done; });
    QTRY_COMPARE_WITH_TIMEOUT(done, 2, 20000);
    // Without the hold, /ok would go out while /busy429 waits for its retry.
    QCOMPARE(site.server.log(), (QByteArrayList{"HEAD /busy429", "HEAD /busy429", "HEAD /ok"}));
}

void TestCheck::keepsToTheLimitForEachHost_data()
{
    QTest::addColumn<int>("perHost");
    QTest::newRow("3") << 3;
    QTest::newRow("6, what one network manager opens") << 6;
    QTest::newRow("7, one past it") << 7;
    QTest::newRow("16") << 16;
    QTest::newRow("50") << 50;
}

void TestCheck::keepsToTheLimitForEachHost()
{
    QFETCH(int, perHost);
    TestSite site;
    QVERIFY(site.ok);
    CheckOptions options = quickOptions();
    options.perHost = perHost;
    options.jobs = 2 * perHost;
    options.timeoutMs = 10000;
    LinkChecker checker(options);
    int done = 0;
    // The server answers only when perHost are open together: fewer never finish, more show.
    const int links = 3 * perHost;
    for (int i = 0; i < links; ++i)
        checker.check(QUrl(site.server.base() + QStringLiteral("/gate%1/%2").arg(perHost).arg(i)),
                      [&](const CheckResult& r) { done += r.kind == CheckResult::Kind::Works; });
    QTRY_COMPARE_WITH_TIMEOUT(done, links, 30000);
    QCOMPARE(site.server.requests(), links);
    QCOMPARE(site.server.mostAtOnce(), perHost);
}

// The header may hold seconds or a date, and comes from a server that may send anything. The rows
// look for overflow, negative waits and waits without end.
void TestCheck::retryAfterIsSafeForAnyValue_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("pause"); // -1 for none
    QTest::newRow("seconds") << QByteArray("7") << qint64(7000);
    QTest::newRow("blanks around") << QByteArray("  2 ") << qint64(2000);
    // 3600 s would be 3,600,000 ms and is cut to the limit of 60,000 that the test passes.
    QTest::newRow("past the limit") << QByteArray("3600") << qint64(60000);
    QTest::newRow("the largest 64-bit number")
        << QByteArray("9223372036854775807") << qint64(60000);
    // Does not fit in 64 bits, yet still counts as a very long wait and not as unreadable text.
    QTest::newRow("more digits than any number")
        << QByteArray("99999999999999999999999999") << qint64(60000);
    // Zero is a real answer, to retry at once, and must stay distinct from no usable value, which
    // the table writes as -1.
    QTest::newRow("zero") << QByteArray("0") << qint64(0);
    QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
    QTest::newRow("empty") << QByteArray("") << qint64(-1);
    QTest::newRow("words") << QByteArray("soon") << qint64(-1);
    QTest::newRow("date ten seconds ahead")
        << QByteArray("Sun, 20 Dec 2026 12:00:10 GMT") << qint64(10000);
    // A date already past gives a wait of zero, not a negative one.
    QTest::newRow("date gone by") << QByteArray("Sun, 20 Dec 2026 11:00:00 GMT") << qint64(0);
    QTest::newRow("date far ahead") << QByteArray("Fri, 31 Dec 9999 23:59:59 GMT") << qint64(60000);
}

void TestCheck::retryAfterIsSafeForAnyValue()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, pause);
    // A fixed clock makes the date rows exact: 12:00:10 is ten seconds past this noon, so 10,000
    // ms.
    const qint64 now = QDateTime(QDate(2026, 12, 20), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    const std::optional<qint64> got = RetryAfterMs(value, now, 60000);
    QCOMPARE(got.value_or(-1), pause);
}

// Here the verdicts come from the program itself, along with what --move-to does about them. Only
// rows with the verdict broken expect a move.
void TestCheck::verdictsAndMoves_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("moved");    // by --move-to
    QTest::addColumn<bool>("refusing"); // asked of a port that refuses
    QTest::newRow("200") << "/ok"
                         << "works"
                         << "ok" << false << false;
    QTest::newRow("404") << "/gone404"
                         << "broken"
                         << "404" << true << false;
    QTest::newRow("410") << "/gone410"
                         << "broken"
                         << "410" << true << false;
    QTest::newRow("500 after the retry") << "/err500"
                                         << "broken"
                                         << "500" << true << false;
    QTest::newRow("401") << "/login401"
                         << "unverified"
                         << "401" << false << false;
    QTest::newRow("403") << "/forbidden403"
                         << "unverified"
                         << "403" << false << false;
    QTest::newRow("429 that stays 429") << "/always429"
                                        << "unverified"
                                        << "429" << false << false;
    QTest::newRow("999") << "/network999"
                         << "unverified"
                         << "999" << false << false;
    QTest::newRow("301") << "/moved301"
                         << "moved"
                         << "moved" << false << false;
    QTest::newRow("15 redirects") << "/chain/15"
                                  << "moved"
                                  << "moved" << false << false;
    // The limit from both sides: /chain/20 needs 20 redirects and still arrives, while the next
    // row needs 21 and is broken with the reason "redirects".
    QTest::newRow("20 redirects, the limit") << "/chain/20"
                                             << "moved"
                                             << "moved" << false << false;
    QTest::newRow("21 redirects") << "/chain/21"
                                  << "broken"
                                  << "redirects" << true << false;
    QTest::newRow("25 redirects") << "/chain/25"
                                  << "broken"
                                  << "redirects" << true << false;
    QTest::newRow("redirect to a FIFO") << "/toFifo"
                                        << "broken"
                                        << "redirects" << true << false;
    QTest::newRow("empty Location") << "/emptyLocation"
                                    << "broken"
                                    << "redirects" << true << false;
    QTest::newRow("timeout after the retry") << "/stall"
                                             << "broken"
                                             << "timeout" << true << false;
    QTest::newRow("refused") << "/ok"
                             << "broken"
                             << "refused" << true << true;
}

// Runs zelm-check on two shortcuts, the one of the row and one that works, and looks at the JSON,
// the exit status and where the file ended up.
void TestCheck::verdictsAndMoves()
{
    QFETCH(QString, path);
    QFETCH(QString, verdict);
    QFETCH(QString, reason);
    QFETCH(bool, moved);
    QFETCH(bool, refusing);
    TestSite site;
    QVERIFY(site.ok);
    RefusingPort refusingPort;
    QVERIFY(refusingPort.ok());
    const QString url = (refusing ? refusingPort.base() : site.server.base()) + path;
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const QString dead = dir.filePath("Dead");
    QVERIFY(writeShortcut(favourites, "Site/Link.url", url));
    // Without a link that gets an answer, the refused row would look like a network that is down,
    // for which the program moves nothing and exits with 2.
    QVERIFY(writeShortcut(favourites, "Home.url", site.server.base() + "/ok")); // one that works
    const test::ToolRun r = runCheck({"--json", "--timeout", "1", "--move-to", dead, favourites});
    // One broken link is enough for status 1. Moved and unverified links leave it at 0.
    QCOMPARE(r.status, verdict == "broken" ? 1 : 0);
    const QJsonObject object = jsonEntry(r.out, "Site/Link.url");
    QCOMPARE(object.value("verdict").toString(), verdict);
    QCOMPARE(object.value("reason").toString(), reason);
    // Together with the next line this shows that the shortcut is in exactly one place: moved
    // under its own subfolder, or left alone.
    QCOMPARE(QFile::exists(dead + "/Site/Link.url"), moved);
    QCOMPARE(QFile::exists(favourites + "/Site/Link.url"), !moved);
    QVERIFY(QFile::exists(favourites + "/Home.url"));
    QCOMPARE(foreignLines(r.err), QByteArrayList());
}

void TestCheck::theSummaryFollowsTheLastReportLine()
{
    TestSite site;
    QVERIFY(site.ok);
    const QString base = site.server.base();
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(writeShortcut(favourites, "Good.url", base + "/ok"));
    QVERIFY(writeShortcut(favourites, "Sub/Dead.url", base + "/gone404"));
    QVERIFY(writeShortcut(favourites, "Sub/Gone.url", base + "/gone410"));
    // As a terminal shows both streams: one after the other, in the order they were written.
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral(ZELM_CHECK_EXE), {"--timeout", "2", favourites});
    QTRY_VERIFY_WITH_TIMEOUT(check.state() == QProcess::NotRunning, 30000);
    QCOMPARE(check.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(check.readAll()),
             "Sub/Dead.url\t" + base + "/gone404\t404\n" + "Sub/Gone.url\t" + base +
                 "/gone410\t410\n" +
                 "zelm-check: 3 links checked (3 addresses, 0 from the cache, 0 excluded): 1 "
                 "work, 0 moved, 2 broken (404: 1, 410: 1), 0 unverified\n");
}

// Checks the default report, --moved and the exit status over a mix of verdicts.
void TestCheck::reportsBrokenLinksAndExitStatus()
{
    TestSite site;
    QVERIFY(site.ok);
    const QString base = site.server.base();
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(writeShortcut(favourites, "Good.url", base + "/ok"));
    QVERIFY(writeShortcut(favourites, "Again.url", base + "/ok"));
    QVERIFY(writeShortcut(favourites, "Sub/Dead.url", base + "/gone404"));
    QVERIFY(writeShortcut(favourites, "Sub/Moved.url", base + "/moved301"));
    QVERIFY(writeShortcut(favourites, "Sub/Wall.url", base + "/forbidden403"));
    // A mail address is no web link. Six files are written, but the summary below counts five
    // links.
    QVERIFY(test::writeBytes(favourites, "Sub/Mail.url", test::shortcut("mailto:a@b")));

    const test::ToolRun plain = runCheck({"--timeout", "2", favourites});
    QCOMPARE(plain.status, 1);
    QCOMPARE(QString::fromUtf8(plain.out), "Sub/Dead.url\t" + base + "/gone404\t404\n");
    // Five links share four addresses, since Good.url and Again.url hold the same one. Links are
    // counted per shortcut, so that address makes "2 work".
    QCOMPARE(QString::fromUtf8(plain.err),
             "zelm-check: 5 links checked (4 addresses, 0 from the cache, 0 excluded): 2 work, "
             "1 moved, 1 broken (404: 1), 1 unverified (403: 1)\n");
    // The same address in two shortcuts is asked once.
    QCOMPARE(site.server.asked("HEAD", "/ok"), 2); // once for Good/Again, once behind /moved301

    // A moved link joins the report with its new address as a fourth field. Entries come in
    // listing order, not in the order the answers arrive.
    const test::ToolRun withMoved = runCheck({"--moved", favourites});
    QCOMPARE(withMoved.status, 1);
    QCOMPARE(QString::fromUtf8(withMoved.out), "Sub/Dead.url\t" + base + "/gone404\t404\n" +
                                                   "Sub/Moved.url\t" + base + "/moved301\tmoved\t" +
                                                   base + "/ok\n");

    // Moved and unverified links are no failure.
    QTemporaryDir clean;
    QVERIFY(writeShortcut(clean.path(), "Good.url", base + "/ok"));
    QVERIFY(writeShortcut(clean.path(), "Moved.url", base + "/moved308"));
    QVERIFY(writeShortcut(clean.path(), "Wall.url", base + "/login401"));
    const test::ToolRun fine = runCheck({clean.path()});
    QCOMPARE(fine.status, 0);
    QCOMPARE(fine.out, QByteArray());
}

void TestCheck::jsonHasOneObjectPerLink()
{
    TestSite site;
    QVERIFY(site.ok);
    const QString base = site.server.base();
    QTemporaryDir dir;
    QVERIFY(writeShortcut(dir.path(), "a.url", base + "/ok"));
    QVERIFY(writeShortcut(dir.path(), "b.url", base + "/moved301"));
    QVERIFY(writeShortcut(dir.path(), "c.url", base + "/gone410"));
    QVERIFY(writeShortcut(dir.path(), "d.url", base + "/forbidden403"));
    const test::ToolRun r = runCheck({"--json", dir.path()});
    QCOMPARE(r.status, 1);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    // trimmed() took off the last line break, which would otherwise count as a fifth, empty line.
    QCOMPARE(lines.size(), 4);
    struct Expected
    {
        const char* entry;
        const char* url;
        const char* finalUrl;
        int status;
        const char* verdict;
        const char* reason;
    };
    // The status is that of the final address, so the moved link shows 200 and not the 301 that
    // led there.
    const Expected expected[] = {
        {"a.url", "/ok", "/ok", 200, "works", "ok"},
        {"b.url", "/moved301", "/ok", 200, "moved", "moved"},
        {"c.url", "/gone410", "/gone410", 410, "broken", "410"},
        {"d.url", "/forbidden403", "/forbidden403", 403, "unverified", "403"},
    };
    for (int i = 0; i < 4; ++i) {
        const QJsonObject o = jsonOf(lines.at(i));
        QCOMPARE(o.value("entry").toString(), expected[i].entry);
        QCOMPARE(o.value("url").toString(), base + expected[i].url);
        QCOMPARE(o.value("final_url").toString(), base + expected[i].finalUrl);
        QCOMPARE(o.value("status").toInt(), expected[i].status);
        QCOMPARE(o.value("verdict").toString(), expected[i].verdict);
        QCOMPARE(o.value("reason").toString(), expected[i].reason);
        // The time taken differs from run to run, so only its type is checked.
        QVERIFY(o.value("ms").isDouble());
    }
}

void TestCheck::listsUnverifiedAndExcludes()
{
    TestSite site;
    QVERIFY(site.ok);
    const QString base = site.server.base();
    QTemporaryDir dir;
    QVERIFY(writeShortcut(dir.path(), "Wall.url", base + "/forbidden403"));
    QVERIFY(writeShortcut(dir.path(), "Intranet.url", base + "/gone404?intranet"));
    QVERIFY(writeShortcut(dir.path(), "Other.url", base + "/gone410"));
    const test::ToolRun r =
        runCheck({"--unverified", "--exclude", "intranet$", "--exclude", "/gone410", dir.path()});
    QCOMPARE(r.status, 0);
    QCOMPARE(QString::fromUtf8(r.out), "Wall.url\t" + base + "/forbidden403\tunverified\t403\n");
    QVERIFY2(r.err.contains("1 link checked (1 address, 0 from the cache, 2 excluded)"),
             r.err.constData());
    QCOMPARE(site.server.askedPath("/gone404?intranet"), 0);
    QCOMPARE(site.server.askedPath("/gone410"), 0);
}

// Uses a bare QTcpServer because HttpTestServer does not keep request headers. The variables are
// filled while the wait below turns the event loop.
void TestCheck::sendsABrowsersUserAgent()
{
    QByteArray agent;
    QByteArray accept;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            // The prefixes include the colon, so "Accept:" does not match Accept-Encoding or
            // Accept-Language. The offsets 11 and 7 are the lengths of the two prefixes.
            for (const QByteArray& line : socket->readAll().split('\n')) {
                if (line.startsWith("User-Agent:"))
                    agent = line.mid(11).trimmed();
                if (line.startsWith("Accept:"))
                    accept = line.mid(7).trimmed();
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    // Once with the built-in text and once with one of the caller's, so that both the default and
    // the option are seen to reach the wire.
    for (const QString& wanted : {QString::fromLatin1(kBrowserUserAgent), QString("Tester/2")}) {
        CheckOptions options = quickOptions();
        options.userAgent = wanted;
        LinkChecker checker(options);
        std::optional<CheckResult> result;
        checker.check(url, [&](const CheckResult& r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
        QCOMPARE(QString::fromLatin1(agent), wanted);
        QVERIFY2(accept.startsWith("text/html"), accept.constData());
    }
}

// A status in the accepted set counts as working wherever it appears in the chain's end, and it
// also ends the check at once.
void TestCheck::acceptedStatusesWork_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<CheckResult::Kind>("kind");
    QTest::addColumn<QByteArrayList>("asked");
    using K = CheckResult::Kind;
    using L = QByteArrayList;
    // Without the setting, a 403 is followed by a GET. Here the HEAD stands alone.
    QTest::newRow("an accepted 403 works at once")
        << "/forbidden403" << K::Works << L{"HEAD /forbidden403"};
    QTest::newRow("an accepted 404 works") << "/gone404" << K::Works << L{"HEAD /gone404"};
    // The accepted 404 makes the target good, but the address was still redirected, so the verdict
    // is moved and not works.
    QTest::newRow("behind a redirect it is a move")
        << "/movedTo404" << K::Moved << L{"HEAD /movedTo404", "HEAD /gone404"};
    QTest::newRow("a status not accepted is judged as ever")
        << "/gone410" << K::Broken << L{"HEAD /gone410"};
}

void TestCheck::acceptedStatusesWork()
{
    QFETCH(QString, path);
    QFETCH(CheckResult::Kind, kind);
    QFETCH(QByteArrayList, asked);
    TestSite site;
    QVERIFY(site.ok);
    CheckOptions options = quickOptions();
    // The blank after the first comma is on purpose: the list as a user may type it must still
    // give three numbers.
    const Result<QSet<int>> accepted = ParseAcceptedStatuses(QStringLiteral("403, 404,999"));
    QVERIFY(accepted);
    QCOMPARE(*accepted, (QSet<int>{403, 404, 999}));
    options.limits.accepted = *accepted;
    LinkChecker checker(options);
    std::optional<CheckResult> result;
    checker.check(QUrl(site.server.base() + path), [&](const CheckResult& r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
    QCOMPARE(result->kind, kind);
    QCOMPARE(site.server.log(), asked);
}

// Passes headers to the program and reads them off the wire with a server of the test's own, which
// runs inside runCheck()'s event loop.
void TestCheck::extraHeadersAreSent()
{
    QByteArrayList seen;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            for (const QByteArray& line : socket->readAll().split('\n')) {
                if (line.startsWith("X-") || line.startsWith("Accept-Language:") ||
                    line.startsWith("Cookie:"))
                    seen << line.trimmed();
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
    });
    QTemporaryDir dir;
    QVERIFY(writeShortcut(dir.path(), "Site.url",
                          QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())));
    // "Cookie:session=1" is given without a blank after the colon and arrives as "Cookie:
    // session=1", so the name and the value are taken apart and joined anew.
    const test::ToolRun r =
        runCheck({"--quiet", "--header", "X-Token: abc def", "--header", "Cookie:session=1",
                  "--header", "Accept-Language: en", dir.path()});
    QCOMPARE(r.status, 0);
    // Only which headers arrive matters here, not their order, so they are sorted before the
    // comparison.
    std::sort(seen.begin(), seen.end());
    // Sent as given, after the others: a header of the same name takes the default's place.
    QCOMPARE(seen,
             (QByteArrayList{"Accept-Language: en", "Cookie: session=1", "X-Token: abc def"}));
    // Quiet: no summary; the report alone (empty, as every link works).
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, QByteArray());
}

// --quiet drops the summary but neither the report on standard output nor messages about things
// that failed.
void TestCheck::quietSaysOnlyWhatWentWrong()
{
    TestSite site;
    QVERIFY(site.ok);
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(writeShortcut(favourites, "Dead.url", site.server.base() + "/gone404"));
    QVERIFY(writeShortcut(favourites, "Good.url", site.server.base() + "/ok"));
    const test::ToolRun r = runCheck({"-q", favourites});
    QCOMPARE(r.status, 1);
    QCOMPARE(QString::fromUtf8(r.out), "Dead.url\t" + site.server.base() + "/gone404\t404\n");
    QCOMPARE(r.err, QByteArray());
    // What went wrong is still said.
    QVERIFY(test::writeBytes(dir.filePath("Dead"), "Dead.url", "a file of that name there"));
    // The file just written holds the name that the move needs, so the move has to fail and say so
    // despite --quiet.
    const test::ToolRun moved =
        runCheck({"--quiet", "--move-to", dir.filePath("Dead"), favourites});
    QVERIFY2(moved.status == 1, moved.err.constData());
    QVERIFY2(moved.err.contains("cannot move Dead.url"), moved.err.constData());
    QVERIFY2(!moved.err.contains("links checked"), moved.err.constData());
}

// Pairs of spellings that the key must treat as one address or keep apart. Merging too much would
// give one link the verdict of another page.
void TestCheck::sameAddresses_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("host in capitals") << "http://Example.COM/x"
                                      << "http://example.com/x" << true;
    // A port is dropped only when it is the scheme's own: 80 for http and 443 for https. The row
    // with http and 443 below stays distinct.
    QTest::newRow("http's own port") << "http://example.com:80/x"
                                     << "http://example.com/x" << true;
    QTest::newRow("https's own port") << "https://example.com:443/"
                                      << "https://example.com/" << true;
    QTest::newRow("another port") << "http://example.com:8080/"
                                  << "http://example.com/" << false;
    QTest::newRow("443 is no port of http's") << "http://example.com:443/"
                                              << "http://example.com/" << false;
    QTest::newRow("the scheme counts") << "https://example.com/"
                                       << "http://example.com/" << false;
    QTest::newRow("the path's letters count") << "http://a.example/X"
                                              << "http://a.example/x" << false;
    QTest::newRow("a trailing slash counts") << "http://a.example/x/"
                                             << "http://a.example/x" << false;
    QTest::newRow("the query counts") << "http://a.example/?q=1"
                                      << "http://a.example/?q=2" << false;
    // Only the host ignores case. The user name before the "@" keeps its letters, although both
    // stand between "//" and the path.
    QTest::newRow("a user's letters count") << "http://Me@a.example/"
                                            << "http://me@a.example/" << false;
    QTest::newRow("an IPv6 address and its port") << "http://[::1]:80/x"
                                                  << "http://[::1]/x" << true;
}

void TestCheck::sameAddresses()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(SameAddressKey(a) == SameAddressKey(b), same);
}

void TestCheck::duplicatesAreListedWithoutTheNetwork()
{
    RefusingPort closed; // nothing is asked: a check would find every link refused
    QVERIFY(closed.ok());
    const QString base = closed.base();
    const QByteArray host = base.mid(7).toUtf8(); // 127.0.0.1:port
    QTemporaryDir dir;
    // A.url and News/B.url match once case and port are evened out. News/C.url differs in the
    // path's capital letter, and Tools/Other.url in its scheme, so neither joins the group.
    QVERIFY(writeShortcut(dir.path(), "A.url", "http://EXAMPLE.com:80/page"));
    QVERIFY(writeShortcut(dir.path(), "News/B.url", "http://example.com/page"));
    QVERIFY(writeShortcut(dir.path(), "News/C.url", "http://example.com/Page"));
    QVERIFY(writeShortcut(dir.path(), "Z.url", base + "/x"));
    QVERIFY(writeShortcut(dir.path(), "Tools/Y.url", "http://" + host + "/x"));
    QVERIFY(writeShortcut(dir.path(), "Tools/Other.url", "https://example.com/page"));
    const test::ToolRun r = runCheck({"--duplicates", dir.path()});
    QCOMPARE(r.status, 0);
    // Groups are parted by a blank line, and each shortcut keeps the spelling of its own file.
    // Z.url comes before Tools/Y.url because the entries of the folder itself are listed ahead of
    // its subfolders.
    QCOMPARE(QString::fromUtf8(r.out),
             "A.url\thttp://EXAMPLE.com:80/page\nNews/B.url\thttp://example.com/page\n\n"
             "Z.url\t" +
                 base + "/x\nTools/Y.url\t" + base + "/x\n");
    // Two groups of two shortcuts: A with News/B, and Z with Tools/Y. The other two links are
    // counted in the six only.
    QVERIFY2(r.err.contains("6 links: 2 addresses held by more than one shortcut (4 shortcuts)"),
             r.err.constData());
    const test::ToolRun json = runCheck({"--duplicates", "--json", dir.path()});
    const QList<QByteArray> lines = json.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    // The JSON address is the evened-out form, without the port 80 and in small letters, while the
    // entries keep their own names.
    QCOMPARE(first.value("address").toString(), QStringLiteral("http://example.com/page"));
    QCOMPARE(first.value("entries").toArray().size(), 2);
    QCOMPARE(first.value("entries").toArray()[1].toObject().value("entry").toString(),
             QStringLiteral("News/B.url"));
    const test::ToolRun refused = runCheck({"--duplicates", "--icons", dir.path()});
    QCOMPARE(refused.status, 2);
}

void TestCheck::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << QStringList{} << "expected one FOLDER";
    QTest::newRow("no jobs") << QStringList{"--jobs", "0", "HERE"} << "--jobs takes a whole number";
    QTest::newRow("max-age without cache or icons")
        << QStringList{"--max-age", "2", "HERE"} << "--max-age needs --cache FILE or --icons";
    QTest::newRow("max-age 0 with kept icons")
        << QStringList{"--icons", "--max-age", "0", "HERE"}
        << "--max-age takes a whole number above 0, got \"0\"";
    QTest::newRow("bad exclude") << QStringList{"--exclude", "(", "HERE"}
                                 << "is no regular expression";
    QTest::newRow("empty user agent")
        << QStringList{"--user-agent", " ", "HERE"} << "--user-agent takes a text";
    QTest::newRow("missing folder") << QStringList{"/no/such/folder"} << "cannot list the folder";
    QTest::newRow("accept, no number") << QStringList{"--accept", "403,ok", "HERE"}
                                       << "--accept takes status codes, such as 403,999";
    QTest::newRow("accept, out of range")
        << QStringList{"--accept", "42", "HERE"} << "--accept takes status codes, such as 403,999";
    QTest::newRow("header without a colon")
        << QStringList{"--header", "X-Token abc", "HERE"} << "--header takes \"Name: value\"";
    QTest::newRow("archive-url alone")
        << QStringList{"--archive-url", "http://127.0.0.1:9/a", "HERE"}
        << "--archive-url needs --archived or --fix-archived";
    QTest::newRow("archive-url not on the web")
        << QStringList{"--archived", "--archive-url", "file:///etc/passwd", "HERE"}
        << "--archive-url takes an https address";
    QTest::newRow("archive-url in plain http")
        << QStringList{"--archived", "--archive-url", "http://archive.example/wayback/available",
                       "HERE"}
        << "--archive-url must be https, since its answers rewrite shortcuts";
    QTest::newRow("duplicates and archived")
        << QStringList{"--duplicates", "--fix-archived", "HERE"} << "--duplicates checks nothing";
    QTest::newRow("header with a blank in its name")
        << QStringList{"--header", "X Token: abc", "HERE"} << "--header takes \"Name: value\"";
    // A lone CR would end the header line early and start another of the value's making.
    QTest::newRow("header with a lone CR in its value")
        << QStringList{"--header", "X-Token: abc\rX-Evil: 1", "HERE"}
        << "--header takes \"Name: value\"";
}

void TestCheck::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // Puts the temporary folder's path in place of HERE. The row for a missing folder has no HERE
    // and keeps its own path.
    arguments.replaceInStrings(QStringLiteral("HERE"), dir.path());
    const test::ToolRun r = runCheck(arguments);
    QCOMPARE(r.status, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    // Nothing on standard output, so a script that reads the report does not take an error for a
    // broken link.
    QCOMPARE(r.out, QByteArray());
}

// When no address answers at all, the fault is likely on this side. The program then exits with 2
// and leaves the shortcuts and the cache without verdicts.
void TestCheck::aNetworkThatIsDownMovesNothing()
{
    RefusingPort refusing;
    QVERIFY(refusing.ok());
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const QString dead = dir.filePath("Dead");
    const QString cache = dir.filePath("links.cache");
    QVERIFY(writeShortcut(favourites, "A.url", refusing.base() + "/a"));
    QVERIFY(writeShortcut(favourites, "Sub/B.url", refusing.base() + "/b"));
    const test::ToolRun r =
        runCheck({"--move-to", dead, "--cache", cache, "--max-age", "5", favourites});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("not one of 2 addresses got an answer (refused: 2): the network "
                            "seems down"),
             r.err.constData());
    // The refused links are not reported as broken either, as the report would be just as wrong as
    // the move.
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(test::filesUnder(favourites), (QStringList{"A.url", "Sub/B.url"}));
    QVERIFY(!QFileInfo::exists(dead));
    // Nothing was kept as broken: a run with the network back asks again.
    CheckCache kept;
    QVERIFY(kept.load(QFile::encodeName(cache), QDateTime::currentSecsSinceEpoch()));
    QCOMPARE(kept.size(), 0);
}

// Three runs on the same folders: a plain move, a move onto a name already taken, and a run with
// nothing to move.
void TestCheck::movesBrokenShortcutsOutOfTheFolder()
{
    TestSite site;
    QVERIFY(site.ok);
    const QString base = site.server.base();
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const QString dead = dir.filePath("Dead");
    QVERIFY(writeShortcut(favourites, "Good.url", base + "/ok"));
    QVERIFY(writeShortcut(favourites, "News/Gone.url", base + "/gone404"));
    QVERIFY(writeShortcut(favourites, "Other/Local/Err.url", base + "/err500"));
    // Kept from before the run, to show that the moved file has the same bytes and, later, that
    // the second run did not replace it.
    const QByteArray gone = test::readBytes(favourites + "/News/Gone.url");
    const test::ToolRun r = runCheck({"--move-to", dead, favourites});
    QCOMPARE(r.status, 1);
    QVERIFY2(!r.err.contains("cannot move"), r.err.constData());
    QCOMPARE(test::filesUnder(favourites), QStringList{"Good.url"});
    // The subfolders are made again under the target, so files of the same name from different
    // folders do not meet there.
    QCOMPARE(test::filesUnder(dead), (QStringList{"News/Gone.url", "Other/Local/Err.url"}));
    QCOMPARE(test::readBytes(dead + "/News/Gone.url"), gone);
    // Moved again: a file of that name there is never replaced.
    QVERIFY(writeShortcut(favourites, "News/Gone.url", base + "/gone410"));
    // The new Gone.url holds another address than the one already moved, so the comparison below
    // would notice if it had been overwritten.
    const test::ToolRun again = runCheck({"--move-to", dead, favourites});
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains("cannot move News/Gone.url: File exists"), again.err.constData());
    QCOMPARE(test::readBytes(dead + "/News/Gone.url"), gone);
    QVERIFY(QFile::exists(favourites + "/News/Gone.url"));
    // Only moved links: nothing to move, and no failure.
    QVERIFY(QFile::remove(favourites + "/News/Gone.url"));
    QVERIFY(writeShortcut(favourites, "News/Moved.url", base + "/moved301"));
    const test::ToolRun moved = runCheck({"--move-to", dead, favourites});
    QCOMPARE(moved.status, 0);
    QCOMPARE(test::filesUnder(favourites), (QStringList{"Good.url", "News/Moved.url"}));
}

void TestCheck::namesFromAWindowsArchiveAreReportedAndMoved()
{
    TestSite site;
    QVERIFY(site.ok);
    const QString base = site.server.base();
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const QString dead = dir.filePath("Dead");
    test::RawNames files(favourites);
    test::RawNames moved(dead);
    // 予定表\表計算.url in code page 932: each name ends in the byte of "\".
    const QByteArray name = "\x97\x5c\x92\xe8\x95\x5c/\x95\x5c\x8c\x76\x8e\x5a.url";
    // The address itself is plain. Only the names carry bytes that are not UTF-8.
    const QByteArray bytes = test::shortcut((base + "/gone404").toUtf8());
    QVERIFY(files.write(name, bytes));
    moved.made("\x97\x5c\x92\xe8\x95\x5c");
    moved.made(name);

    const test::ToolRun r = runCheck({"--move-to", dead, favourites});
    QCOMPARE(r.status, 1);
    // The report shows the decoded names and "/" between folder and file, although the byte of "\"
    // occurs inside the names.
    QCOMPARE(QString::fromUtf8(r.out), u"予定表/表計算.url\t"_qs + base + "/gone404\t404\n");
    QVERIFY2(!r.err.contains("cannot move"), r.err.constData());
    // Moved by its own bytes, under the same names.
    const Result<QByteArray> there = ReadRegularFile(QFile::encodeName(dead) + '/' + name, 4096);
    QVERIFY(there);
    QCOMPARE(*there, bytes);
    QCOMPARE(TypeOfEntry(QFile::encodeName(favourites) + '/' + name), EntryType::Missing);
}

// Repeats the plain move on a FUSE file system, which may not offer the same rename calls as a
// local disk.
void TestCheck::movesWithinAFuseHome()
{
    TestSite site;
    QVERIFY(site.ok);
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    // The shortcuts and the target both lie below this mount, so the move stays within one file
    // system. Where mounting is not possible the test is skipped with the reason.
    test::FuseMount mount(dir.filePath("disk"), home);
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    const QString favourites = home + "/Favorites";
    QVERIFY(writeShortcut(favourites, "Good.url", site.server.base() + "/ok"));
    QVERIFY(writeShortcut(favourites, "News/Gone.url", site.server.base() + "/gone404"));
    const test::ToolRun r = runCheck({"--move-to", home + "/Dead", favourites});
    QCOMPARE(r.status, 1);
    QVERIFY2(!r.err.contains("cannot move"), r.err.constData());
    QCOMPARE(test::filesUnder(favourites), QStringList{"Good.url"});
    QCOMPARE(test::filesUnder(home + "/Dead"), QStringList{"News/Gone.url"});
}

// One shortcut for each verdict and for several ways of being unverified. Moving a page that only
// wants a login would lose a good link.
void TestCheck::onlyBrokenLinksAreMoved()
{
    TestSite site;
    QVERIFY(site.ok);
    const QString base = site.server.base();
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(writeShortcut(favourites, "Login.url", base + "/login401"));
    QVERIFY(writeShortcut(favourites, "Wall.url", base + "/forbidden403"));
    QVERIFY(writeShortcut(favourites, "Busy.url", base + "/always429"));
    QVERIFY(writeShortcut(favourites, "Moved.url", base + "/moved301"));
    QVERIFY(writeShortcut(favourites, "Good.url", base + "/ok"));
    QVERIFY(writeShortcut(favourites, "Gone.url", base + "/gone410"));
    const test::ToolRun r = runCheck({"--move-to", dir.filePath("Dead"), favourites});
    QCOMPARE(r.status, 1);
    QCOMPARE(test::filesUnder(dir.filePath("Dead")), QStringList{"Gone.url"});
    QCOMPARE(test::filesUnder(favourites),
             (QStringList{"Busy.url", "Good.url", "Login.url", "Moved.url", "Wall.url"}));
}

// The target is judged before the network is asked, but may change during the check. The move must
// look again when it makes the folders.
void TestCheck::aLinkMadeDuringTheCheckLeadsNoMoveAstray()
{
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    // While the check runs, a link into FOLDER appears where DIR's missing folder is to be made.
    test::HttpTestServer server([&](const QByteArray&, const QByteArray&, int) {
        // Turns the missing folder Dead into a link to Favorites/Sub, so Dead/Links would come to
        // lie inside the checked folder. Later requests try again and fail harmlessly, since the
        // link is there.
        QFile::link(favourites + "/Sub", dir.filePath("Dead"));
        return answerWith(404);
    });
    QVERIFY(server.isListening());
    QVERIFY(writeShortcut(favourites, "Sub/Gone.url", server.base() + "/gone"));
    const test::ToolRun r = runCheck({"--move-to", dir.filePath("Dead/Links"), favourites});
    QCOMPARE(r.status, 1);
    // The link is still a link, neither followed nor replaced, and the shortcut below has stayed
    // where it was.
    QVERIFY(QFileInfo(dir.filePath("Dead")).isSymLink());
    QVERIFY2(r.err.contains("cannot move Sub/Gone.url: " + ReasonText(kLinkRefused).toUtf8()),
             r.err.constData());
    QCOMPARE(test::filesUnder(favourites), QStringList{"Sub/Gone.url"});
}

void TestCheck::aFolderSwappedDuringTheCheckKeepsItsShortcuts_data()
{
    // The target in the second row is only a word, as the temporary folder does not exist yet. The
    // test replaces it with a full path.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer"); // what the server says of the one address
    QTest::newRow("--fix-moved") << QStringList{"--fix-moved"} << 0 << "moved";
    QTest::newRow("--move-to") << QStringList{"--move-to", "Dead"} << 1 << "gone";
}

// While the check asks the network, the listed folder is renamed and a link to another folder
// holding a shortcut of the same name takes its place: the fix or the move reaches the shortcut
// that was listed, never the one behind the link.
void TestCheck::aFolderSwappedDuringTheCheckKeepsItsShortcuts()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, answer);
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const QString other = dir.filePath("Other");
    bool swapped = false;
    test::HttpTestServer server([&](const QByteArray&, const QByteArray& path, int) {
        // The swap happens during the first request, after the folder was listed and before
        // anything is changed. The flag turns true only if both the rename and the link succeeded,
        // and the test checks it.
        if (!swapped) {
            swapped = QDir().rename(favourites + "/Sub", favourites + "/Sub.old") &&
                      QFile::link(other, favourites + "/Sub");
        }
        if (path == "/ok")
            return answerWith(200);
        return answer == "moved" ? answerWith(301, "Location: /ok\r\n") : answerWith(404);
    });
    QVERIFY(server.isListening());
    // Both files start with the same bytes, so the content cannot tell the program that it has
    // reached the wrong one; only the folder can.
    const QByteArray listed = test::shortcut(server.base().toUtf8() + "/page");
    QVERIFY(test::writeBytes(favourites, "Sub/Page.url", listed));
    QVERIFY(test::writeBytes(other, "Page.url", listed));
    for (QString& option : options)
        option = option == "Dead" ? dir.filePath("Dead") : option;
    const test::ToolRun r = runCheck(options + QStringList{favourites});
    QCOMPARE(r.status, status);
    QVERIFY(swapped);
    // The shortcut behind the link must be untouched in both rows.
    QCOMPARE(test::readBytes(other + "/Page.url"), listed);
    if (answer == "moved") {
        // The listed folder now goes by the name Sub.old, and the fix has reached the file there.
        QCOMPARE(test::readBytes(favourites + "/Sub.old/Page.url"),
                 test::shortcut(server.base().toUtf8() + "/ok"));
    } else {
        QCOMPARE(TypeOfEntry(QFile::encodeName(favourites) + "/Sub.old/Page.url"),
                 EntryType::Missing);
        // The file leaves the renamed folder but lands under Sub, the name it had when it was
        // listed.
        QCOMPARE(test::readBytes(dir.filePath("Dead/Sub/Page.url")), listed);
    }
}

void TestCheck::aMoveTargetThroughALinkToNothingIsRefusedAtOnce_data()
{
    QTest::addColumn<bool>("folderThere");
    QTest::newRow("FOLDER there") << true;
    QTest::newRow("FOLDER missing too") << false;
}

// A target below a link to nothing can never be made, so the program says so before it spends time
// on the network.
void TestCheck::aMoveTargetThroughALinkToNothingIsRefusedAtOnce()
{
    QFETCH(bool, folderThere);
    TestSite site;
    QVERIFY(site.ok);
    QTemporaryDir dir;
    // In the second row FOLDER is missing as well, and the message must still be the one about the
    // target.
    const QString favourites = dir.filePath(folderThere ? "Favorites" : "Missing");
    if (folderThere)
        QVERIFY(writeShortcut(favourites, "Gone.url", site.server.base() + "/gone404"));
    // "nowhere" is never made, so "dangling" exists as a link but leads to nothing.
    QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    const test::ToolRun r = runCheck({"--move-to", dir.filePath("dangling/Dead"), favourites});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("passes through a link that leads nowhere"), r.err.constData());
    QCOMPARE(site.server.requests(), 0);
    QCOMPARE(test::filesUnder(favourites), folderThere ? QStringList{"Gone.url"} : QStringList());
}

// A target inside the checked folder would have its dead shortcuts listed and checked again on the
// next run. The rows reach the inside by plain paths, by ".." and by a link.
void TestCheck::refusesAMoveTargetInsideTheFolder_data()
{
    QTest::addColumn<QString>("moveTo"); // below the test's folder; "link" leads into Favorites
    QTest::newRow("the folder itself") << "Favorites";
    QTest::newRow("a folder inside") << "Favorites/Dead";
    QTest::newRow("inside, by way of ..") << "Other/../Favorites/Dead";
    QTest::newRow("a missing folder behind a link into it") << "link/Dead";
    QTest::newRow("the link itself") << "link";
    // Neither a nor b exists, so the path cannot be resolved as a whole. The check has to resolve
    // the part that exists, here the link, and judge from there.
    QTest::newRow("a missing folder behind a missing one behind the link") << "link/a/b";
}

void TestCheck::refusesAMoveTargetInsideTheFolder()
{
    QFETCH(QString, moveTo);
    TestSite site;
    QVERIFY(site.ok);
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(writeShortcut(favourites, "Sub/Gone.url", site.server.base() + "/gone404"));
    QVERIFY(QDir().mkpath(dir.filePath("Other")));
    // The link leads to a subfolder and not to Favorites itself, so comparing the target with the
    // folder alone would not be enough.
    QVERIFY(QFile::link(favourites + "/Sub", dir.filePath("link")));
    const test::ToolRun r = runCheck({"--move-to", dir.filePath(moveTo), favourites});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("lies inside"), r.err.constData());
    QCOMPARE(test::filesUnder(favourites), QStringList{"Sub/Gone.url"});
    QCOMPARE(site.server.requests(), 0); // refused before anything was asked
}

// Moves are only made within one file system, and that must be known before the check, not when
// the first move fails.
void TestCheck::refusesAMoveTargetOnAnotherFileSystem()
{
    TestSite site;
    QVERIFY(site.ok);
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const QString other = dir.filePath("mnt");
    QVERIFY(QDir().mkpath(other));
    // Mounting needs rights that an ordinary user lacks, so the test gives way where it fails.
    if (::mount("tmpfs", QFile::encodeName(other).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("no tmpfs can be mounted here");
    // Made after dir and so run before dir's destructor, which could not remove a folder with
    // something mounted in it. It also runs when a check below returns early.
    const auto unmount = qScopeGuard([&] { ::umount(QFile::encodeName(other).constData()); });
    QVERIFY(writeShortcut(favourites, "Sub/Gone.url", site.server.base() + "/gone404"));
    // Neither Dead nor Links exists, so the file system has to be judged by the nearest folder
    // that does, the mount itself.
    const test::ToolRun r = runCheck({"--move-to", other + "/Dead/Links", favourites});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("lies on another file system"), r.err.constData());
    QCOMPARE(test::entriesOf(other), QStringList()); // nothing was made there
    QCOMPARE(test::filesUnder(favourites), QStringList{"Sub/Gone.url"});
}

// Three runs with the same cache. The server's count of requests tells whether a verdict came from
// the cache or from the network.
void TestCheck::cacheSkipsRecentChecks()
{
    TestSite site;
    QVERIFY(site.ok);
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(writeShortcut(favourites, "Good.url", site.server.base() + "/ok"));
    QVERIFY(writeShortcut(favourites, "Dead.url", site.server.base() + "/gone404"));
    const QString cache = dir.filePath("check.cache");
    const test::ToolRun first = runCheck({"--cache", cache, "--max-age", "1", favourites});
    QCOMPARE(first.status, 1);
    QCOMPARE(site.server.requests(), 2);
    QVERIFY(test::readBytes(cache).startsWith(QByteArray(kCacheHeader) + '\n'));
    const test::ToolRun second = runCheck({"--cache", cache, "--max-age", "1", favourites});
    // A broken link from the cache still gives status 1, so a cached run reports the same as the
    // run before it.
    QCOMPARE(second.status, 1);
    QCOMPARE(second.out, first.out);
    QCOMPARE(site.server.requests(), 2); // nothing asked again
    QVERIFY2(second.err.contains("2 from the cache"), second.err.constData());
    // Without --max-age the cache is written but not trusted.
    QCOMPARE(runCheck({"--cache", cache, favourites}).status, 1);
    // Two requests more than before: both addresses were asked again, although their entries were
    // minutes old at most.
    QCOMPARE(site.server.requests(), 4);
}

void TestCheck::cacheKeepsMovedLinksMoved()
{
    TestSite site;
    QVERIFY(site.ok);
    const QString base = site.server.base();
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(writeShortcut(favourites, "Moved.url", base + "/moved301"));
    const QString cache = dir.filePath("check.cache");
    const QStringList arguments{"--json", "--cache", cache, "--max-age", "1", favourites};
    const test::ToolRun first = runCheck(arguments);
    // The number itself does not matter. The second run must leave it unchanged, which shows that
    // its answer came from the cache.
    const int asked = site.server.requests();
    const test::ToolRun second = runCheck(arguments);
    QCOMPARE(site.server.requests(), asked);
    QCOMPARE(second.status, 0);
    const QJsonObject object = jsonEntry(second.out, "Moved.url");
    // The cache has to keep the final address and its status along with the verdict, or a moved
    // link would come back without its new place.
    QCOMPARE(object.value("verdict").toString(), "moved");
    QCOMPARE(object.value("final_url").toString(), base + "/ok");
    QCOMPARE(object.value("status").toInt(), 200);
}

// The rows lie on either side of the limit at two sizes, so a --max-age read in minutes or days
// would fail at least one of them.
void TestCheck::cacheMaxAgeIsInHours_data()
{
    QTest::addColumn<int>("checkedHoursAgo");
    QTest::addColumn<int>("maxAge");
    QTest::addColumn<bool>("fromCache");
    QTest::newRow("2 hours old, 1 allowed") << 2 << 1 << false;
    QTest::newRow("2 hours old, 3 allowed") << 2 << 3 << true;
    QTest::newRow("30 hours old, 24 allowed") << 30 << 24 << false;
    QTest::newRow("30 hours old, 31 allowed") << 30 << 31 << true;
}

void TestCheck::cacheMaxAgeIsInHours()
{
    QFETCH(int, checkedHoursAgo);
    QFETCH(int, maxAge);
    QFETCH(bool, fromCache);
    TestSite site;
    QVERIFY(site.ok);
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const QString url = site.server.base() + "/gone404";
    QVERIFY(writeShortcut(favourites, "Dead.url", url));
    const QString cache = dir.filePath("check.cache");
    // The cache counts in seconds: 2 hours ago is 7200 s before now.
    const qint64 then = QDateTime::currentSecsSinceEpoch() - checkedHoursAgo * 3600;
    QVERIFY(test::writeBytes(dir.path(), "check.cache",
                             QByteArray(kCacheHeader) + '\n' + cacheLine(url, then, "works", 200)));
    // The cache claims that the address works while the server answers 404, so the exit status
    // alone shows which of the two was believed.
    const test::ToolRun r =
        runCheck({"--cache", cache, "--max-age", QString::number(maxAge), favourites});
    QCOMPARE(site.server.askedPath("/gone404") == 0, fromCache);
    QCOMPARE(r.status, fromCache ? 0 : 1);
}

// The cache file is replaced on writing, so a wrong path on the command line could destroy a file
// of the user's. These files must be refused.
void TestCheck::cacheRefusesAForeignFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("notes") << QByteArray("Things to do:\nbuy milk\n");
    // Even an empty file is refused if it exists, as it lacks the header.
    QTest::newRow("empty") << QByteArray();
    // The header must fill its line. With an "x" behind it the file is another one, though the
    // lines below are in order.
    QTest::newRow("the header as part of a line")
        << QByteArray(kCacheHeader) + "x\nhttp://a\t1\tworks\t200\t\thttp://a\t1\n";
    QTest::newRow("an older layout without header")
        << QByteArray("http://a\t1\tworks\t200\t\thttp://a\n");
    QTest::newRow("a large file of tabs") << QByteArray(4 * 1024 * 1024, '\t');
}

void TestCheck::cacheRefusesAForeignFile()
{
    QFETCH(QByteArray, bytes);
    TestSite site;
    QVERIFY(site.ok);
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(writeShortcut(favourites, "Good.url", site.server.base() + "/ok"));
    QVERIFY(test::writeBytes(dir.path(), "notes.txt", bytes));
    const test::ToolRun r = runCheck({"--cache", dir.filePath("notes.txt"), favourites});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("cannot use the cache"), r.err.constData());
    QCOMPARE(test::readBytes(dir.filePath("notes.txt")), bytes);
    // The folder holds nothing new, so no temporary file was left beside the refused one.
    QCOMPARE(test::entriesOf(dir.path()), (QStringList{"Favorites", "notes.txt"}));
    // The refusal comes before the network is asked, and a long check is not wasted on a cache
    // that cannot be written.
    QCOMPARE(site.server.requests(), 0);
}

void TestCheck::cacheSkipsLinesOutOfShape()
{
    // A clock of the test's own, so that the first bad line can lie an hour in the future.
    const qint64 now = 1'800'000'000;
    const QByteArray good = cacheLine("http://a.test/", now - 60, "works", 200);
    // In order, the bad lines have a time still to come, an address over the length limit, too few
    // fields, a word for the time, an unknown verdict, an unknown escape, a field too many, and
    // eight million tabs. The good line comes last, to show that reading goes on after them.
    const QByteArray bytes = QByteArray(kCacheHeader) + '\n' +
                             cacheLine("http://future.test/", now + 3600, "works", 200) +
                             "http://" + QByteArray(kCacheLineLimit, 'x') +
                             "\t1\tworks\t200\t\t\t1\n" + "http://few.test/\t1\tworks\n" +
                             "http://word.test/\tyesterday\tworks\t200\t\t\t1\n" +
                             "http://kind.test/\t1\tfine\t200\t\t\t1\n" +
                             "http://escape.test/\\q\t1\tworks\t200\t\t\t1\n" +
                             "http://more.test/\t1\tworks\t200\t\t\t1\textra\n" +
                             QByteArray(8 * 1024 * 1024, '\t') + '\n' + good;
    CheckCache cache;
    // Bad lines are dropped and the rest is kept. Only a wrong header makes the whole file
    // unreadable.
    QVERIFY(cache.parse(bytes, now));
    QCOMPARE(cache.bytes(), QByteArray(kCacheHeader) + '\n' + good);
}

void TestCheck::reportLinesCannotBeForged()
{
    TestSite site;
    QVERIFY(site.ok);
    const QByteArray base = site.server.base().toUtf8();
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    // A name with a line break, and an address whose Unicode copy holds a tab and a line break
    // followed by what would read as a report line of its own.
    QVERIFY(writeShortcut(favourites, "Dead.url\thttps:\t404\nBank login.url",
                          site.server.base() + "/gone404"));
    QVERIFY(test::writeBytes(
        favourites, "Odd.url",
        "[InternetShortcut]\r\nURL=" + base +
            "/gone410\r\n"
            "[InternetShortcut.W]\r\nURL=" +
            base + "/gone410+AAk-x+AAo-Bank.url+AAk-https://bank.example/+AAk-404\r\n"));
    // A control character and a lone CR, which a terminal would act on.
    QVERIFY(writeShortcut(favourites, "Ctl\x01x\ry.url", site.server.base() + "/gone404"));
    const test::ToolRun r = runCheck({favourites});
    QCOMPARE(r.status, 1);
    QCOMPARE(QString::fromUtf8(r.out),
             "Ctl\\x01x\\ry.url\t" + site.server.base() + "/gone404\t404\n" +
                 "Dead.url\\thttps:\\t404\\nBank login.url\t" + site.server.base() +
                 "/gone404\t404\n" + "Odd.url\t" + site.server.base() +
                 "/gone410\\tx\\nBank.url\\thttps://bank.example/\\t404\t404\n");
}

void TestCheck::entriesAreReportedWithSlashes()
{
    TestSite site;
    QVERIFY(site.ok);
    QTemporaryDir dir;
    // Folders apart by "/", as Linux writes paths; a "\" inside a real name stays.
    QVERIFY(writeShortcut(dir.path(), "News/Local/a\\b.url", site.server.base() + "/gone404"));
    // The printed entry has the single backslash of the file's name, which is neither doubled nor
    // turned into "/".
    const test::ToolRun r = runCheck({dir.path()});
    QCOMPARE(QString::fromUtf8(r.out),
             "News/Local/a\\b.url\t" + site.server.base() + "/gone404\t404\n");
}

// Entries that no run has used for a month are dropped on writing, so the cache does not grow for
// ever.
void TestCheck::cacheForgetsWhatNoRunUses()
{
    TestSite site;
    QVERIFY(site.ok);
    const QString base = site.server.base();
    QTemporaryDir dir;
    QVERIFY(writeShortcut(dir.filePath("Favorites"), "Good.url", base + "/ok"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 day = 24 * 3600;
    // Three ages: 31 days and not listed goes, 29 days and not listed stays, and 40 days stays
    // because the run lists and checks it anew.
    const QByteArray recent = cacheLine("http://recent.test/", now - 29 * day, "works", 200);
    QVERIFY(test::writeBytes(dir.path(), "links.cache",
                             QByteArray(kCacheHeader) + '\n' +
                                 cacheLine("http://gone.test/", now - 31 * day, "works", 200) +
                                 cacheLine((base + "/ok").toUtf8(), now - 40 * day, "works", 200) +
                                 recent));
    const test::ToolRun r =
        runCheck({"--cache", dir.filePath("links.cache"), dir.filePath("Favorites")});
    QCOMPARE(r.status, 0);
    // The listed address is checked and kept; the one unused for a month goes.
    CheckCache kept;
    // Loaded with a clock one day ahead, which makes the recent entry 30 days old and still leaves
    // it in.
    QVERIFY(kept.load(QFile::encodeName(dir.filePath("links.cache")), now + day));
    QCOMPARE(kept.size(), 2);
    QVERIFY(!kept.find("http://gone.test/"));
    QVERIFY(kept.find("http://recent.test/"));
    const std::optional<CachedResult> ok = kept.find(base + "/ok");
    // The time of the check was renewed, so the entry comes from this run and not from the old
    // line.
    QVERIFY(ok && ok->checkedAt >= now);
    // An entry the run did not use is written back byte for byte, with its old time, so it goes on
    // ageing.
    QVERIFY(test::readBytes(dir.filePath("links.cache")).contains(recent));
}

void TestCheck::cacheKeepsAddressesWhole()
{
    // An address holding a tab and a line break, as a shortcut may, cannot plant a line.
    const QString planted = QStringLiteral("http://a.test/x\t9999999999\tworks\t200\t\t\t1\n"
                                           "http://dead.test/\t9999999999\tworks\t200\t\t\t1\\");
    // The planted text ends in a backslash, which would swallow the tab after it if backslashes
    // were not escaped as well.
    CheckCache cache;
    CachedResult result;
    result.checkedAt = 1000;
    result.result.kind = CheckResult::Kind::Broken;
    result.result.status = 404;
    result.result.reason = QStringLiteral("404");
    cache.insert(planted, result);
    CheckCache read;
    QVERIFY(read.parse(cache.bytes(), 2000));
    // Reading and writing again gives the same bytes, so no escape is lost or doubled on the way.
    QCOMPARE(read.bytes(), cache.bytes());
    QCOMPARE(read.size(), 1);
    QVERIFY(read.find(planted).has_value());
    QCOMPARE(read.find(planted)->result.kind, CheckResult::Kind::Broken);
    // The address named in the second half of the planted text has no entry of its own.
    QVERIFY(!read.find(QStringLiteral("http://dead.test/")).has_value());
    QCOMPARE(cache.bytes().count('\n'), 2); // the header and one line

    // And through the tool: the dead link stays dead on the next run.
    TestSite site;
    QVERIFY(site.ok);
    QTemporaryDir dir;
    const QString dead = site.server.base() + "/gone404";
    QVERIFY(writeShortcut(dir.path(), "Dead.url", dead));
    // Written unescaped, this address would be a complete line that calls the dead address working
    // until far in the future.
    QVERIFY(writeShortcut(dir.path(), "Plant.url",
                          dead + "\t9999999999\tworks\t200\t\t" + dead + "\t1"));
    const QString cacheFile = dir.filePath("x.cache");
    runCheck({"--cache", cacheFile, dir.path()});
    // With --max-age the cached verdicts are believed, so a planted line would show here as a dead
    // link missing from the report.
    const test::ToolRun second = runCheck({"--cache", cacheFile, "--max-age", "9", dir.path()});
    QCOMPARE(second.status, 1);
    QVERIFY2(second.out.contains("Dead.url\t" + dead.toUtf8() + "\t404\n"), second.out.constData());
}

void TestCheck::cacheIsPrivateAndItsWriteCounts()
{
    TestSite site;
    QVERIFY(site.ok);
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(writeShortcut(favourites, "Good.url", site.server.base() + "/ok"));
    const QString cache = dir.filePath("check.cache");
    QCOMPARE(runCheck({"--cache", cache, favourites}).status, 0);
    // In Qt's flags 0x0400 and 0x0200 are read and write for the user, and the lower digits are
    // group and others. The mask leaves out the separate owner flags, so only the user may read or
    // write.
    QCOMPARE(QFile::permissions(cache) & 0x0777, QFileDevice::Permissions(0x0600) & 0x0777);
    // A cache that cannot be written is a failure, however well the links did.
    const test::ToolRun r = runCheck({"--cache", dir.filePath("missing/check.cache"), favourites});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("cannot write the cache"), r.err.constData());
}

// An address is replaced only if each redirect on the way was permanent, since a temporary one may
// lead elsewhere tomorrow.
void TestCheck::fixMovedRewritesOnlyPermanentMoves()
{
    TestSite site;
    QVERIFY(site.ok);
    const QByteArray base = site.server.base().toUtf8();
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    // The address in the second line and again in URL=, with lines around it to keep.
    const auto twoPlaces = [&](const QByteArray& url) {
        // The same builder makes the file before the run and the one expected after it, so a
        // comparison covers the address in both places and the bytes around it.
        return "[DEFAULT]\r\nBASEURL=" + url + "\r\n[InternetShortcut]\r\nURL=" + url +
               "\r\nIconIndex=0\r\nHotKey=0\r\n[{000214A0-0000-0000-C000-000000000046}]\r\n"
               "Prop3=19,11\r\n";
    };
    const auto plain = [&](const QByteArray& url) {
        return "[InternetShortcut]\r\nURL=" + url + "\r\nIDList=\r\n";
    };
    // /perm goes through a 301 and a 308, both permanent, and is fixed in one step to /ok. /temp
    // and /tempFirst each mix a 301 with a 302, in either order, and must stay.
    QVERIFY(test::writeBytes(favourites, "Perm.url", twoPlaces(base + "/perm")));
    QVERIFY(test::writeBytes(favourites, "Sub/Perm.url", plain(base + "/moved308")));
    QVERIFY(test::writeBytes(favourites, "Temp.url", plain(base + "/temp")));
    QVERIFY(test::writeBytes(favourites, "Found.url", plain(base + "/found302")));
    QVERIFY(test::writeBytes(favourites, "TempFirst.url", plain(base + "/tempFirst")));
    QVERIFY(test::writeBytes(favourites, "Good.url", plain(base + "/ok")));
    const test::ToolRun r = runCheck({"--fix-moved", favourites});
    // A moved link is no failure, whether it was fixed or not.
    QCOMPARE(r.status, 0);
    QCOMPARE(QString::fromUtf8(r.out),
             QString::fromUtf8("Perm.url\t" + base + "/perm\tfixed\t" + base + "/ok\n" +
                               "Sub/Perm.url\t" + base + "/moved308\tfixed\t" + base + "/ok\n"));
    QVERIFY2(r.err.contains("2 fixed"), r.err.constData());
    QCOMPARE(test::readBytes(favourites + "/Perm.url"), twoPlaces(base + "/ok"));
    QCOMPARE(test::readBytes(favourites + "/Sub/Perm.url"), plain(base + "/ok"));
    QCOMPARE(test::readBytes(favourites + "/Temp.url"), plain(base + "/temp")); // 301 then 302
    QCOMPARE(test::readBytes(favourites + "/Found.url"), plain(base + "/found302"));
    QCOMPARE(test::readBytes(favourites + "/TempFirst.url"), plain(base + "/tempFirst"));
    // The window and zelm-page read the new address.
    const ShortcutUrl read = ReadEntryUrl(favourites, "Perm.url");
    QVERIFY(read && *read);
    QCOMPARE(**read, QString::fromUtf8(base + "/ok"));
}

void TestCheck::fixMovedSaysWhyItLeavesAFile()
{
    TestSite site;
    QVERIFY(site.ok);
    const QByteArray base = site.server.base().toUtf8();
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const QString text = "[InternetShortcut]\r\nURL=" + QString::fromUtf8(base) + "/perm\r\n";
    const QByteArray utf16 =
        QByteArray("\xFF\xFE") +
        QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QVERIFY(test::writeBytes(favourites, "Wide.url", utf16));
    const test::ToolRun r = runCheck({"--fix-moved", favourites});
    QVERIFY2(r.err.contains("cannot fix Wide.url: it is written in UTF-16\n"), r.err.constData());
    QCOMPARE(test::readBytes(favourites + "/Wide.url"), utf16);
}

void TestCheck::eachAddressIsParsedOnceForACheck()
{
    TestSite site;
    QVERIFY(site.ok);
    const QByteArray base = site.server.base().toUtf8();
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    // Two shortcuts of one address, one moved for good and fixed, and one of another scheme,
    // which reads as no web address and is not parsed at all.
    QVERIFY(test::writeBytes(favourites, "A.url", test::shortcut(base + "/ok")));
    QVERIFY(test::writeBytes(favourites, "Sub/B.url", test::shortcut(base + "/ok")));
    QVERIFY(test::writeBytes(favourites, "C.url", test::shortcut(base + "/perm")));
    QVERIFY(test::writeBytes(favourites, "Mail.url", test::shortcut("mailto:a@b.example")));
    CheckRunOptions options;
    options.folder = favourites;
    options.check = quickOptions();
    options.fixMoved = true;
    QBuffer report;
    QVERIFY(report.open(QIODevice::WriteOnly));
    QStringList warnings;
    const CheckRunOutput output{&report, [&](const QString& w) { warnings << w; }, {}, {}};

    quint64 before = Address::MadeFromText();
    QCOMPARE(RunCheck(options, output), int(kCheckAllWork));
    QCOMPARE(Address::MadeFromText() - before, quint64(3));
    QCOMPARE(warnings, QStringList());
    QCOMPARE(test::readBytes(favourites + "/C.url"), test::shortcut(base + "/ok"));

    // The duplicates walk the folder twice, for memory's sake: one parse a shortcut each walk.
    options.fixMoved = false;
    options.duplicates = true;
    before = Address::MadeFromText();
    QCOMPARE(ListDuplicates(options, output), int(kCheckAllWork));
    QCOMPARE(Address::MadeFromText() - before, quint64(2 * 3));
}

void TestCheck::snapshotsInArchiveAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("snapshot"); // empty: none
    const auto closest = [](const QByteArray& fields) {
        return "{\"archived_snapshots\": {\"closest\": {" + fields + "}}}";
    };
    QTest::newRow("found") << closest("\"status\": \"200\", \"available\": true, \"url\": "
                                      "\"http://web.archive.test/web/2020/http://a.example/\"")
                           << true << "http://web.archive.test/web/2020/http://a.example/";
    QTest::newRow("found, status as a number, moved page")
        << closest("\"status\": 302, \"available\": true, \"url\": \"https://web.archive.test/x\"")
        << true << "https://web.archive.test/x";
    QTest::newRow("no status")
        << closest("\"available\": true, \"url\": \"https://web.archive.test/y\"") << true
        << "https://web.archive.test/y";
    QTest::newRow("odd characters, encoded")
        << closest("\"available\": true, \"url\": \"http://web.archive.test/web/1/http://例え.jp/a "
                   "b\\\"c\\\"?q=日本&r=<1>\"")
        << true
        << "http://web.archive.test/web/1/http://%E4%BE%8B%E3%81%88.jp/"
           "a%20b%22c%22?q=%E6%97%A5%E6%9C%AC&r=%3C1%3E";
    QTest::newRow("not found") << QByteArray("{\"url\": \"a\", \"archived_snapshots\": {}}") << true
                               << "";
    QTest::newRow("not available")
        << closest("\"available\": false, \"url\": \"https://web.archive.test/z\"") << true << "";
    QTest::newRow("available as a text is no yes")
        << closest("\"available\": \"true\", \"url\": \"https://web.archive.test/z\"") << true
        << "";
    QTest::newRow("a copy of a 404") << closest("\"status\": \"404\", \"available\": true, "
                                                "\"url\": \"https://web.archive.test/z\"")
                                     << true << "";
    QTest::newRow("a copy of a 400") << closest("\"status\": \"400\", \"available\": true, "
                                                "\"url\": \"https://web.archive.test/z\"")
                                     << true << "";
    QTest::newRow("a copy that is a script")
        << closest("\"available\": true, \"url\": \"javascript:alert(1)\"") << true << "";
    QTest::newRow("a copy with a line break")
        << closest(
               "\"available\": true, \"url\": \"https://web.archive.test/a\\r\\nURL=http://evil/\"")
        << true << "";
    QTest::newRow("a copy without a host")
        << closest("\"available\": true, \"url\": \"http:///path\"") << true << "";
    QTest::newRow("on the service's own host")
        << closest("\"available\": true, \"url\": \"https://archive.test/web/1/x\"") << true
        << "https://archive.test/web/1/x";
    QTest::newRow("outside the service's domain")
        << closest("\"available\": true, \"url\": \"https://evil.example/login\"") << true << "";
    QTest::newRow("a domain that only ends in the service's letters")
        << closest("\"available\": true, \"url\": \"https://evilarchive.test/x\"") << true << "";
    QTest::newRow("a user and password")
        << closest("\"available\": true, \"url\": \"http://user:pass@web.archive.test/phish\"")
        << true << "";
    QTest::newRow("a link-local address")
        << closest("\"available\": true, \"url\": \"http://169.254.169.254/latest/meta-data\"")
        << true << "";
    QTest::newRow("this machine in IPv6")
        << closest("\"available\": true, \"url\": \"http://[::1]/x\"") << true << "";
    QTest::newRow("a lone surrogate, percent-encoded")
        << closest("\"available\": true, \"url\": \"https://web.archive.test/%ED%A0%80\"") << true
        << "";
    QTest::newRow("ftp on the service's domain")
        << closest("\"available\": true, \"url\": \"ftp://web.archive.test/x\"") << true << "";
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << false << "";
    QTest::newRow("JSON of another shape") << QByteArray("[1, 2]") << false << "";
    QTest::newRow("no archived_snapshots") << QByteArray("{\"url\": \"a\"}") << false << "";
}

void TestCheck::snapshotsInArchiveAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, readable);
    QFETCH(QString, snapshot);
    const QUrl service("https://archive.test/wayback/available");
    const Result<std::optional<QString>> found = SnapshotIn(answer, service);
    QCOMPARE(found.ok(), readable);
    if (readable)
        QCOMPARE(found->value_or(QString()), snapshot);
}

void TestCheck::archiveQueriesKeepTheWholeAddress_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("query");
    QTest::newRow("plain") << "https://archive.org/wayback/available"
                           << "http://a.example/"
                           << "https://archive.org/wayback/available?url=http%3A%2F%2Fa.example%2F";
    // The address's "&" becomes %26 and its "#" becomes %23. Left bare, the service would see y=2
    // as a parameter of its own and would never get the fragment.
    QTest::newRow("its own & and # stay in it")
        << "https://archive.org/wayback/available"
        << "http://a.example/?x=1&y=2#top"
        << "https://archive.org/wayback/"
           "available?url=http%3A%2F%2Fa.example%2F%3Fx%3D1%26y%3D2%23top";
    // The service has a query already, so url= is joined to it with "&" and not with a second "?".
    QTest::newRow("the service's own query first")
        << "http://127.0.0.1:8080/api?key=k"
        << "http://日本.jp/a b"
        << "http://127.0.0.1:8080/api?key=k&url=http%3A%2F%2F%E6%97%A5%E6%9C%AC.jp%2Fa%20b";
}

void TestCheck::archiveQueriesKeepTheWholeAddress()
{
    QFETCH(QString, service);
    QFETCH(QString, address);
    QFETCH(QString, query);
    // Compared in encoded form, as it goes over the wire. The readable form could hide a character
    // that was left unencoded.
    QCOMPARE(ArchiveQuery(QUrl(service), address).toString(QUrl::FullyEncoded), query);
}

// Broken links are looked up in an archive, which is here a server of the test's own. Three runs
// cover the report, the cache and the JSON.
void TestCheck::archivedCopiesOfBrokenLinks()
{
    TestSite site;
    FakeArchive archive;
    QVERIFY(site.ok && archive.server.isListening());
    const QString base = site.server.base();
    const QString copies = archive.server.base() + "/web/";
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const QString cache = dir.filePath("links.cache");
    QVERIFY(writeShortcut(favourites, "Good.url", base + "/ok"));
    QVERIFY(writeShortcut(favourites, "Sub/Dead.url", base + "/gone404"));
    QVERIFY(writeShortcut(favourites, "Sub/Dead again.url", base + "/gone404"));
    QVERIFY(writeShortcut(favourites, "Sub/Gone.url", base + "/gone410"));
    QVERIFY(writeShortcut(favourites, "Sub/Tea.url", base + "/teapot418"));
    QVERIFY(writeShortcut(favourites, "Wall.url", base + "/forbidden403"));
    // --per-host 1 applies to the archive too, which the count of connections below confirms. The
    // cache options matter to the second run only.
    const QStringList arguments{
        "--archived", "--archive-url", archive.service(), "--per-host", "1",
        "--cache",    cache,           "--max-age",       "1",          favourites};
    // The copy that the fake archive gives with bare letters, as the program must print it.
    const QString odd =
        copies + "2020/http://%E4%BE%8B%E3%81%88.jp/a%20b%22c%22?q=%E6%97%A5%E6%9C%AC";
    // The copy follows the reason as two more fields, "archived" and the address. Gone.url has no
    // copy and its line ends after the reason.
    const QString expected = "Sub/Dead again.url\t" + base + "/gone404\t404\tarchived\t" + copies +
                             "20200102030405/" + base + "/gone404\n" + "Sub/Dead.url\t" + base +
                             "/gone404\t404\tarchived\t" + copies + "20200102030405/" + base +
                             "/gone404\n" + "Sub/Gone.url\t" + base + "/gone410\t410\n" +
                             "Sub/Tea.url\t" + base + "/teapot418\t418\tarchived\t" + odd + "\n";

    const test::ToolRun first = runCheck(arguments);
    QCOMPARE(first.status, 1);
    QCOMPARE(QString::fromUtf8(first.out), expected);
    // Counted per shortcut: four are broken, and three have a copy because two of them share
    // /gone404.
    QVERIFY2(first.err.contains("4 broken (404: 2, 410: 1, 418: 1), 3 with an archived copy, "),
             first.err.constData());
    // Each broken address once, one at a time; never a working or unverified one.
    QStringList asked = archive.asked;
    // Sorted first, as the order in which the lookups go out is not what is tested.
    asked.sort();
    QCOMPARE(asked, (QStringList{base + "/gone404", base + "/gone410", base + "/teapot418"}));
    QCOMPARE(archive.server.mostAtOnce(), 1);

    // The cache keeps what the archive said, copies and the want of one alike.
    const test::ToolRun again = runCheck(arguments);
    QCOMPARE(QString::fromUtf8(again.out), expected);
    // Still three after the second run. Even /gone410, for which there was no copy, was not looked
    // up again.
    QCOMPARE(archive.asked.size(), 3);

    const test::ToolRun json =
        runCheck({"--json", "--archived", "--archive-url", archive.service(), favourites});
    QCOMPARE(jsonEntry(json.out, "Sub/Tea.url").value("archived").toString(), odd);
    // Without a copy the field is left out, not written empty.
    QCOMPARE(jsonEntry(json.out, "Sub/Gone.url").contains("archived"), false);
    QCOMPARE(jsonEntry(json.out, "Good.url").contains("archived"), false);
    QCOMPARE(foreignLines(json.err), QByteArrayList());
}

void TestCheck::anArchiveOutOfReachFailsNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("refused") << "refused"
                             << "Connection refused";
    QTest::newRow("stalled") << "stall"
                             << "no whole answer within 1 s";
    QTest::newRow("a status line that trickles") << "drip"
                                                 << "no whole answer within 1 s";
    QTest::newRow("headers at once, then a body that trickles") << "body drip"
                                                                << "no whole answer within 1 s";
    QTest::newRow("answers 503") << "503"
                                 << "it answered 503";
    QTest::newRow("sends on to ftp, which is not followed") << "ftp"
                                                            << "it answered 302";
    QTest::newRow("answers HTML") << "html"
                                  << "the archive's answer is no JSON object";
    QTest::newRow("answers too much") << "huge"
                                      << "its answer is over 64 KiB";
}

void TestCheck::anArchiveOutOfReachFailsNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    TestSite site;
    QVERIFY(site.ok);
    RefusingPort refusing;
    QVERIFY(refusing.ok());
    HttpTestServer archive([&](const QByteArray&, const QByteArray&, int) {
        if (kind == "stall")
            return answerWith(200, {}, 0, true);
        if (kind == "ftp")
            return answerWith(302, "Location: ftp://127.0.0.1/available\r\n");
        HttpAnswer answer = answerWith(kind == "503" ? 503 : 200);
        answer.body = kind == "huge" ? QByteArray(100 * 1024, ' ') + "{}" : QByteArray("<html>");
        if (kind.endsWith("drip")) {
            answer.body = "{\"archived_snapshots\": {}}" + QByteArray(4096, ' ');
            answer.dripMs = 50;
            answer.headersAtOnce = kind == "body drip";
        }
        return answer;
    });
    QVERIFY(archive.isListening());
    const QString service = (kind == "refused" ? refusing.base() : archive.base()) + "/available";
    const QString base = site.server.base();
    QTemporaryDir dir;
    QVERIFY(writeShortcut(dir.path(), "A.url", base + "/gone404"));
    QVERIFY(writeShortcut(dir.path(), "B.url", base + "/gone410"));
    QVERIFY(writeShortcut(dir.path(), "C.url", base + "/ok"));
    const test::ToolRun r =
        runCheck({"--timeout", "1", "--archived", "--archive-url", service, dir.path()});
    QCOMPARE(r.status, 1); // as without --archived: two links are broken
    QCOMPARE(QString::fromUtf8(r.out),
             "A.url\t" + base + "/gone404\t404\nB.url\t" + base + "/gone410\t410\n");
    const QString err = QString::fromUtf8(r.err);
    QCOMPARE(err.count(QStringLiteral("cannot use the archive")), 1);
    QVERIFY2(err.contains(said, Qt::CaseInsensitive), r.err.constData());
    QVERIFY2(err.contains("2 broken (404: 1, 410: 1), 0 with an archived copy"), r.err.constData());
}

// Combines the fix with --move-to: a broken link with a copy is rewritten in place, and one
// without is moved out.
void TestCheck::fixArchivedPointsAtTheCopy()
{
    TestSite site;
    FakeArchive archive;
    QVERIFY(site.ok && archive.server.isListening());
    const QByteArray base = site.server.base().toUtf8();
    // The common start of the copy's address. The path /gone404 is appended where it is used, as
    // the archive puts the full broken address behind its own.
    const QByteArray copy = archive.server.base().toUtf8() + "/web/20200102030405/" + base;
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const QString dead = dir.filePath("Dead");
    // The address in the second line, in URL= and in the .W copy, with lines around it to keep.
    const auto everyPlace = [](const QByteArray& url) {
        // The address stands in three places, and a program may read any of them, so the fix has
        // to change them together and leave the other lines alone.
        return "[DEFAULT]\r\nBASEURL=" + url + "\r\n[InternetShortcut]\r\nURL=" + url +
               "\r\nIconIndex=0\r\n[InternetShortcut.W]\r\nURL=" + url +
               "\r\n[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n";
    };
    QVERIFY(test::writeBytes(favourites, "Sub/Dead.url", everyPlace(base + "/gone404")));
    QVERIFY(test::writeBytes(favourites, "Tea.url", test::shortcut(base + "/teapot418")));
    QVERIFY(test::writeBytes(favourites, "Gone.url", test::shortcut(base + "/gone410")));
    QVERIFY(test::writeBytes(favourites, "Good.url", test::shortcut(base + "/ok")));
    const test::ToolRun r = runCheck(
        {"--fix-archived", "--archive-url", archive.service(), "--move-to", dead, favourites});
    // The links were broken when they were checked, so the status is 1 even though two of them now
    // lead to a copy.
    QCOMPARE(r.status, 1);
    const QByteArray odd =
        archive.server.base().toUtf8() +
        "/web/2020/http://%E4%BE%8B%E3%81%88.jp/a%20b%22c%22?q=%E6%97%A5%E6%9C%AC";
    QCOMPARE(QString::fromUtf8(r.out),
             QString::fromUtf8("Gone.url\t" + base + "/gone410\t410\n" + "Tea.url\t" + base +
                               "/teapot418\t418\tfixed\t" + odd + "\n" + "Sub/Dead.url\t" + base +
                               "/gone404\t404\tfixed\t" + copy + "/gone404\n"));
    QVERIFY2(r.err.contains("3 broken (404: 1, 410: 1, 418: 1), 2 with an archived copy, "),
             r.err.constData());
    QVERIFY2(r.err.contains(", 2 fixed"), r.err.constData());
    // Compares the whole file, so a place left with the old address or a lost line would show.
    QCOMPARE(test::readBytes(favourites + "/Sub/Dead.url"), everyPlace(copy + "/gone404"));
    QCOMPARE(test::readBytes(favourites + "/Tea.url"), test::shortcut(odd));
    QCOMPARE(test::readBytes(favourites + "/Good.url"), test::shortcut(base + "/ok"));
    // Only the broken link without a copy is moved out.
    QCOMPARE(test::filesUnder(favourites), (QStringList{"Good.url", "Sub/Dead.url", "Tea.url"}));
    QCOMPARE(test::filesUnder(dead), QStringList{"Gone.url"});
    const ShortcutUrl read = ReadEntryUrl(favourites, "Sub/Dead.url");
    QVERIFY(read && *read);
    QCOMPARE(**read, QString::fromUtf8(copy + "/gone404"));
}

// Reads cache lines with and without an eighth field, which holds what the archive said about a
// broken link.
void TestCheck::cacheKeepsArchivedCopies()
{
    // The middle of a line for a link found broken with 404 at time 1000, shared by the rows on
    // broken links.
    const QByteArray broken = "\t1000\tbroken\t404\t404\t";
    // Each line, and what the cache takes of its copy: a copy, "" for none, "(not asked)", or
    // "(skipped)" for a line out of shape.
    const struct
    {
        // Without the eighth field the archive was never asked, "-" means asked and none found,
        // and an address is the copy. An empty field, a ninth field, a script address and a copy
        // on a working link each spoil the line. The \\t in the second line is an escape in the
        // file, read back as a real tab.
        QByteArray line;
        const char* archived;
    } lines[] = {
        {"http://old/" + broken + "http://old/\t1", "(not asked)"},
        {"http://copy/" + broken + "http://copy/\t1\thttp://w/web/1/a\\tb", "http://w/web/1/a\tb"},
        {"http://none/" + broken + "http://none/\t1\t-", ""},
        {"http://empty/" + broken + "http://empty/\t1\t", "(skipped)"},
        {"http://nine/" + broken + "http://nine/\t1\thttp://w/\tx", "(skipped)"},
        {"http://script/" + broken + "http://script/\t1\tjavascript:x", "(skipped)"},
        {"http://works/\t1000\tworks\t200\t\thttp://works/\t1\thttp://w/", "(skipped)"},
    };
    QByteArray file = QByteArray(kCacheHeader) + '\n';
    for (const auto& l : lines)
        file += l.line + '\n';
    CheckCache cache;
    // The entries date from second 1000 and are kept although the clock is far ahead, so parse()
    // does not drop lines for their age.
    QVERIFY(cache.parse(file, 2000000000));
    for (const auto& l : lines) {
        const QString url = QString::fromLatin1(l.line.left(l.line.indexOf('\t')));
        const std::optional<CachedResult> found = cache.find(url);
        const QString archived = QString::fromLatin1(l.archived);
        QCOMPARE(found.has_value(), archived != "(skipped)");
        if (!found)
            continue;
        // An empty copy and no copy value differ: the first means that the archive had none, the
        // second that it is still to be asked. Mixing them up would repeat lookups or skip them.
        QCOMPARE(found->archived.value_or("(not asked)"), archived);
    }
    // Written back as read, in the order of the addresses.
    QCOMPARE(cache.bytes(), QByteArray(kCacheHeader) + '\n' + lines[1].line + '\n' + lines[2].line +
                                '\n' + lines[0].line + '\n');
}

QTEST_MAIN(TestCheck)
#include "tst_check.moc"
