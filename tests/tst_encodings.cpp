// One address written in each encoding a shortcut comes in, read the same way by every tool: the
// page in both encodings, the check's request on a server of the test's own on 127.0.0.1, the
// export in its three formats and the check's rewrite of a moved link.

#include "Fixture.h"
#include "HttpTestServer.h"
#include "shortcut/ShortcutFile.h"

#include <QTest>

using namespace zelm;
using test::answerWith;
using test::HttpAnswer;
using test::HttpTestServer;

namespace {

// Every occurrence of BASE in bytes as the server's address.
QByteArray at(QByteArray bytes, const QString& base)
{
    return bytes.replace("BASE", base.toLatin1());
}

test::ToolRun run(const char* program, const QStringList& arguments)
{
    return test::runTool(QString::fromLatin1(program), arguments);
}

} // namespace

class TestEncodings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyToolReadsTheSameAddress_data();
    void everyToolReadsTheSameAddress();
};

void TestEncodings::everyToolReadsTheSameAddress_data()
{
    QTest::addColumn<QByteArray>("file");      // the shortcut's bytes, BASE for the server
    QTest::addColumn<QByteArray>("asked");     // the path the check asks for
    QTest::addColumn<QByteArray>("onPage");    // the address's path on the code page 932 page
    QTest::addColumn<QString>("address");      // the address's path as text
    QTest::addColumn<QByteArray>("rewritten"); // the file once the check moved it to /new

    const QByteArray nihon = "/wiki/%E6%97%A5%E6%9C%AC";
    const QByteArray sjisNihon = "/wiki/\x93\xfa\x96\x7b";
    const QString textNihon = QString::fromUtf8("/wiki/日本");
    QTest::newRow("UTF-8, as Linux and Windows' UTF-8 option write it")
        << QByteArray("[InternetShortcut]\r\nURL=BASE/wiki/\xE6\x97\xA5\xE6\x9C\xAC\r\n") << nihon
        << sjisNihon << textNihon << QByteArray("[InternetShortcut]\r\nURL=BASE/new\r\n");
    QTest::newRow("code page 932")
        << QByteArray("[InternetShortcut]\r\nURL=BASE/wiki/\x93\xfa\x96\x7b\r\n") << nihon
        << sjisNihon << textNihon << QByteArray("[InternetShortcut]\r\nURL=BASE/new\r\n");
    QTest::newRow("UTF-8 with its byte-order mark")
        << QByteArray(
               "\xEF\xBB\xBF[InternetShortcut]\r\nURL=BASE/wiki/\xE6\x97\xA5\xE6\x9C\xAC\r\n")
        << nihon << sjisNihon << textNihon
        << QByteArray("\xEF\xBB\xBF[InternetShortcut]\r\nURL=BASE/new\r\n");
    QTest::newRow("ASCII with a .W copy in UTF-7")
        << QByteArray("[InternetShortcut]\r\nURL=BASE/wiki/%E6%97%A5%E6%9C%AC\r\n"
                      "[InternetShortcut.W]\r\nURL=BASE/wiki/+ZeVnLA-\r\n")
        << nihon << sjisNihon << textNihon
        << QByteArray(
               "[InternetShortcut]\r\nURL=BASE/new\r\n[InternetShortcut.W]\r\nURL=BASE/new\r\n");
    // B1 begins no UTF-8 character: the bytes are code page 932, half-width ｱ.
    QTest::newRow("neither: bytes that are no UTF-8")
        << QByteArray("[InternetShortcut]\r\nURL=BASE/wiki/\xB1\r\n")
        << QByteArray("/wiki/%EF%BD%B1") << QByteArray("/wiki/\xB1") << QString::fromUtf8("/wiki/ｱ")
        << QByteArray("[InternetShortcut]\r\nURL=BASE/new\r\n");
}

void TestEncodings::everyToolReadsTheSameAddress()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, asked);
    QFETCH(QByteArray, onPage);
    QFETCH(QString, address);
    QFETCH(QByteArray, rewritten);

    HttpTestServer server([&](const QByteArray&, const QByteArray& path, int) -> HttpAnswer {
        if (path == asked)
            return answerWith(301, "Location: /new\r\n");
        return answerWith(path == "/new" ? 200 : 404);
    });
    QVERIFY(server.isListening());
    const QString base = server.base();
    QTemporaryDir dir;
    const QString folder = dir.filePath("fav");
    QVERIFY(test::writeBytes(folder, "Site.url", at(file, base)));
    QVERIFY(test::writeBytes(dir.path(), "t.html", "<!--start-->[#URL#]<!--end-->\r\n"));
    const QStringList page{"--folder", folder, "--template", dir.filePath("t.html")};

    const test::ToolRun cp932 = run(ZELM_PAGE_EXE, page);
    QCOMPARE(cp932.status, 0);
    QVERIFY2(cp932.out.contains("[" + base.toLatin1() + onPage + "]"), cp932.out.constData());
    const test::ToolRun utf8 = run(ZELM_PAGE_EXE, page + QStringList{"--encoding", "utf-8"});
    QCOMPARE(utf8.status, 0);
    QVERIFY2(utf8.out.contains("[" + (base + address).toUtf8() + "]"), utf8.out.constData());

    const QByteArray exported = (base + address).toUtf8();
    for (const char* format : {"html", "xbel", "markdown"}) {
        const test::ToolRun r = run(ZELM_EXPORT_EXE, {"--format", format, folder});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(exported), qPrintable(format + (": " + r.out)));
    }

    const test::ToolRun check = run(ZELM_CHECK_EXE, {"--moved", folder});
    QCOMPARE(check.status, 0);
    QCOMPARE(server.log().value(0), "HEAD " + asked);
    QVERIFY2(check.out.contains("moved"), check.out.constData());

    const test::ToolRun fix = run(ZELM_CHECK_EXE, {"--fix-moved", folder});
    QCOMPARE(fix.status, 0);
    QCOMPARE(test::readBytes(folder + "/Site.url"), at(rewritten, base));
}

QTEST_MAIN(TestEncodings)
#include "tst_encodings.moc"
