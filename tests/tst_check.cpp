// zelm-check against a small HTTP server the test starts on 127.0.0.1. Nothing goes beyond
// this machine: no name is looked up, every address is a loopback one.

#include "Fixture.h"
#include "HttpTestServer.h"
#include "cli/LinkChecker.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace zelm;
using test::HttpTestServer;

Q_DECLARE_METATYPE(zelm::CheckResult::Kind)

namespace {

CheckOptions quickOptions()
{
    CheckOptions options;
    options.timeoutMs = 1000;
    options.retryPauseMs = 50;
    return options;
}

// A port nobody listens on: one a server had a moment ago.
quint16 refusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Runs zelm-check while this thread's event loop keeps the server answering.
test::ToolRun runCheck(const QStringList& arguments)
{
    QProcess process;
    test::ToolRun run;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start(QStringLiteral(ZELM_CHECK_EXE), arguments);
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

[[nodiscard]] bool writeShortcut(const QString& folder, const QString& name, const QString& url)
{
    return test::writeBytes(folder, name, test::shortcut(url.toUtf8()));
}

} // namespace

class TestCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksEachKindOfAnswer_data();
    void checksEachKindOfAnswer();
    void keepsToTheLimitForEachHost();
    void reportsBrokenLinksAndExitStatus();
    void jsonHasOneObjectPerLink();
    void usageErrors_data();
    void usageErrors();
    void movesBrokenShortcutsOutOfTheFolder();
    void cacheSkipsRecentChecks();
};

void TestCheck::checksEachKindOfAnswer_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<CheckResult::Kind>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("finalPath");
    QTest::addColumn<int>("asked"); // requests the server saw for the path
    using K = CheckResult::Kind;
    QTest::newRow("200") << "/ok" << K::Works << ""
                         << "/ok" << 1;
    QTest::newRow("404") << "/gone404" << K::Broken << "404"
                         << "/gone404" << 1;
    QTest::newRow("410") << "/gone410" << K::Broken << "410"
                         << "/gone410" << 1;
    QTest::newRow("500 twice") << "/err500" << K::Broken << "500"
                               << "/err500" << 2;
    QTest::newRow("503 once, then 200") << "/flaky503" << K::Works << ""
                                        << "/flaky503" << 2;
    QTest::newRow("301 to a page that works") << "/moved" << K::Moved << ""
                                              << "/ok" << 1;
    QTest::newRow("301 to a 404") << "/movedTo404" << K::Broken << "404"
                                  << "/gone404" << 1;
    QTest::newRow("redirect loop") << "/loopA" << K::Broken << "redirects"
                                   << "/loopB" << 1;
    QTest::newRow("405 to HEAD, 200 to GET") << "/nohead" << K::Works << ""
                                             << "/nohead" << 2;
    QTest::newRow("stall past the timeout") << "/stall" << K::Broken << "timeout"
                                            << "/stall" << 2;
    QTest::newRow("429 with Retry-After") << "/busy429" << K::Works << ""
                                          << "/busy429" << 2;
    QTest::newRow("refused port") << "REFUSED" << K::Broken << "refused"
                                  << "/ok" << 0;
}

void TestCheck::checksEachKindOfAnswer()
{
    QFETCH(QString, path);
    QFETCH(CheckResult::Kind, kind);
    QFETCH(QString, reason);
    QFETCH(QString, finalPath);
    QFETCH(int, asked);
    HttpTestServer server(test::standardAnswer);
    QVERIFY(server.isListening());
    const QString base = path == "REFUSED"
                             ? QStringLiteral("http://127.0.0.1:%1").arg(refusedPort())
                             : server.base();
    const QUrl url(base + (path == "REFUSED" ? QStringLiteral("/ok") : path));
    LinkChecker checker(quickOptions());
    std::optional<CheckResult> result;
    checker.check(url, [&](const CheckResult& r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
    QCOMPARE(result->kind, kind);
    QCOMPARE(result->reason, reason);
    QCOMPARE(result->finalUrl, QUrl(base + finalPath));
    if (path != "REFUSED")
        QCOMPARE(server.askedPath(path.toLatin1()), asked);
    if (path == "/busy429") // the host's Retry-After of a second was waited out
        QVERIFY2(result->ms >= 950, qPrintable(QString::number(result->ms)));
    QCOMPARE(checker.pending(), 0);
}

void TestCheck::keepsToTheLimitForEachHost()
{
    HttpTestServer server(test::standardAnswer);
    CheckOptions options = quickOptions();
    options.perHost = 3;
    LinkChecker checker(options);
    int done = 0;
    for (int i = 0; i < 24; ++i)
        checker.check(QUrl(server.base() + QStringLiteral("/slow%1").arg(i)),
                      [&](const CheckResult& r) { done += r.kind == CheckResult::Kind::Works; });
    QTRY_COMPARE_WITH_TIMEOUT(done, 24, 20000);
    QCOMPARE(server.requests(), 24);
    QVERIFY2(server.mostAtOnce() <= 3, qPrintable(QString::number(server.mostAtOnce())));
    QVERIFY(server.mostAtOnce() >= 2); // and it did run several at once
}

void TestCheck::reportsBrokenLinksAndExitStatus()
{
    HttpTestServer server(test::standardAnswer);
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(writeShortcut(favourites, "Good.url", server.base() + "/ok"));
    QVERIFY(writeShortcut(favourites, "Again.url", server.base() + "/ok"));
    QVERIFY(writeShortcut(favourites, "Sub/Dead.url", server.base() + "/gone404"));
    QVERIFY(writeShortcut(favourites, "Sub/Moved.url", server.base() + "/moved"));
    QVERIFY(test::writeBytes(favourites, "Sub/Mail.url", test::shortcut("mailto:a@b")));

    const test::ToolRun plain = runCheck({"--timeout", "2", favourites});
    QCOMPARE(plain.status, 1);
    QCOMPARE(QString::fromUtf8(plain.out), "Sub\\Dead.url\t" + server.base() + "/gone404\t404\n");
    QVERIFY2(plain.err.contains("4 links checked (3 addresses, 0 from the cache): 2 work, 1 moved, "
                                "1 broken (404: 1)"),
             plain.err.constData());
    // The same address in two shortcuts is asked once.
    QCOMPARE(server.asked("HEAD", "/ok"), 2); // once for Good/Again, once behind /moved

    const test::ToolRun withMoved = runCheck({"--moved", favourites});
    QCOMPARE(withMoved.status, 1);
    QVERIFY(withMoved.out.contains("Sub\\Moved.url\t" + server.base().toUtf8() + "/moved\tmoved\t" +
                                   server.base().toUtf8() + "/ok\n"));

    QTemporaryDir clean;
    QVERIFY(writeShortcut(clean.path(), "Good.url", server.base() + "/ok"));
    const test::ToolRun fine = runCheck({clean.path()});
    QCOMPARE(fine.status, 0);
    QVERIFY(fine.out.isEmpty());
}

void TestCheck::jsonHasOneObjectPerLink()
{
    HttpTestServer server(test::standardAnswer);
    QTemporaryDir dir;
    QVERIFY(writeShortcut(dir.path(), "a.url", server.base() + "/ok"));
    QVERIFY(writeShortcut(dir.path(), "b.url", server.base() + "/moved"));
    QVERIFY(writeShortcut(dir.path(), "c.url", server.base() + "/gone410"));
    const test::ToolRun r = runCheck({"--json", dir.path()});
    QCOMPARE(r.status, 1);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    const QStringList reasons{"ok", "moved", "410"};
    const QStringList finals{"/ok", "/ok", "/gone410"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines.at(i)).object();
        QCOMPARE(o.value("entry").toString(), QString(QChar(u'a' + i)) + ".url");
        QCOMPARE(o.value("reason").toString(), reasons.at(i));
        QCOMPARE(o.value("final_url").toString(), server.base() + finals.at(i));
        QVERIFY(o.contains("url") && o.contains("status") && o.contains("ms"));
    }
    QCOMPARE(QJsonDocument::fromJson(lines.at(2)).object().value("status").toInt(), 410);
}

void TestCheck::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << QStringList{} << "expected one FOLDER";
    QTest::newRow("no jobs") << QStringList{"--jobs", "0", "HERE"} << "--jobs takes a whole number";
    QTest::newRow("max-age without cache")
        << QStringList{"--max-age", "2", "HERE"} << "--max-age needs --cache FILE";
    QTest::newRow("move-to inside the folder")
        << QStringList{"--move-to", "HERE/dead", "HERE"} << "lies inside";
    QTest::newRow("missing folder") << QStringList{"/no/such/folder"} << "cannot list the folder";
}

void TestCheck::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    arguments.replaceInStrings(QStringLiteral("HERE"), dir.path());
    const test::ToolRun r = runCheck(arguments);
    QCOMPARE(r.status, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    QVERIFY(r.out.isEmpty());
}

void TestCheck::movesBrokenShortcutsOutOfTheFolder()
{
    HttpTestServer server(test::standardAnswer);
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    const QString dead = dir.filePath("Dead");
    QVERIFY(writeShortcut(favourites, "Good.url", server.base() + "/ok"));
    QVERIFY(writeShortcut(favourites, "News/Gone.url", server.base() + "/gone404"));
    QVERIFY(writeShortcut(favourites, "Other/Local/Err.url", server.base() + "/err500"));
    const QByteArray gone = test::readBytes(favourites + "/News/Gone.url");
    const test::ToolRun r = runCheck({"--move-to", dead, favourites});
    QCOMPARE(r.status, 1);
    QVERIFY2(!r.err.contains("cannot move"), r.err.constData());
    QVERIFY(QFile::exists(favourites + "/Good.url"));
    QVERIFY(!QFile::exists(favourites + "/News/Gone.url"));
    QVERIFY(!QFile::exists(favourites + "/Other/Local/Err.url"));
    QCOMPARE(test::readBytes(dead + "/News/Gone.url"), gone);
    QVERIFY(QFile::exists(dead + "/Other/Local/Err.url"));
    // Moved again: a file of that name there is never replaced.
    QVERIFY(writeShortcut(favourites, "News/Gone.url", server.base() + "/gone410"));
    const test::ToolRun again = runCheck({"--move-to", dead, favourites});
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains("cannot move News\\Gone.url: File exists"), again.err.constData());
    QCOMPARE(test::readBytes(dead + "/News/Gone.url"), gone);
    QVERIFY(QFile::exists(favourites + "/News/Gone.url"));
}

void TestCheck::cacheSkipsRecentChecks()
{
    HttpTestServer server(test::standardAnswer);
    QTemporaryDir dir;
    const QString favourites = dir.filePath("Favorites");
    QVERIFY(writeShortcut(favourites, "Good.url", server.base() + "/ok"));
    QVERIFY(writeShortcut(favourites, "Dead.url", server.base() + "/gone404"));
    const QString cache = dir.filePath("check.cache");
    const test::ToolRun first = runCheck({"--cache", cache, "--max-age", "1", favourites});
    QCOMPARE(first.status, 1);
    const int asked = server.requests();
    QCOMPARE(asked, 2);
    QVERIFY(QFile::exists(cache));
    const test::ToolRun second = runCheck({"--cache", cache, "--max-age", "1", favourites});
    QCOMPARE(second.status, 1);
    QCOMPARE(second.out, first.out);
    QCOMPARE(server.requests(), asked); // nothing asked again
    QVERIFY(second.err.contains("2 from the cache"));
    // Without --max-age the cache is written but not trusted.
    runCheck({"--cache", cache, favourites});
    QCOMPARE(server.requests(), asked + 2);
}

QTEST_MAIN(TestCheck)
#include "tst_check.moc"
