/*
 * Checks how the web address is read out of an Internet shortcut, both from a file in a folder and
 * from bytes in memory. Each test writes its files into a fresh temporary folder, calls the reader
 * and compares the outcome after told() has turned it into text, so that an address, no address
 * and a failure fit one expected string. The rows fix the order of preference between the second
 * line, the [InternetShortcut] section and its .W copy, and how the text is decoded. Further tests
 * cover a missing file, path joining and open descriptors.
 */
#include "Fixture.h"
#include "ReadText.h"
#include "listing/FileLister.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>

using namespace zelm;
using test::told;

namespace {
// Counts through Linux's /proc, and the process holds other descriptors too, so only the
// difference between two calls means anything.
int openFileCount()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size());
}

} // namespace

class TestEntryRead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before each data row as well. Replacing the old QTemporaryDir
        // deletes its folder, so no Site.url is left over from the row before.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }
    void readEntryUrl_data();
    void readEntryUrl();
    void missingFileFailsWithItsReason();
    void joinsFolderAndEntryPath_data();
    void joinsFolderAndEntryPath();
    void closesTheFileWhateverTheOutcome();

private:
    std::optional<QTemporaryDir> m_dir; // a new one for each test function
};

void TestEntryRead::readEntryUrl_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // as told() tells it

    // Reading a file without an address succeeds with an empty optional, while a file without a
    // second line fails. The rows keep the two apart.
    const QString none = told(std::optional<QString>());
    const QString noSecondLine = told(Fail(kNoSecondLine));
    QTest::newRow("shortcut as browsers write it")
        << test::shortcut("http://a.example/") << "http://a.example/";
    QTest::newRow("https taken whole, text in front dropped")
        << QByteArray("x\r\nBaseURL=https://s.example/p?q=1\r\n") << "https://s.example/p?q=1";
    QTest::newRow("http twice: from the first on")
        << QByteArray("x\r\nURL=http://a/?to=http://b\r\n") << "http://a/?to=http://b";
    QTest::newRow("trailing blanks belong to the URL")
        << QByteArray("x\r\nURL=http://a/  \r\n") << "http://a/  ";
    QTest::newRow("second line without http") << QByteArray("x\r\nURL=ftp://a/\r\n") << none;
    QTest::newRow("http only in capitals") << QByteArray("x\r\nURL=HTTP://A/\r\n") << none;
    QTest::newRow("one line") << QByteArray("[InternetShortcut]\r\n") << noSecondLine;
    QTest::newRow("empty file") << QByteArray() << noSecondLine;
    // The second line here is "Prop3=19,11", which holds no http, so the address has to come from
    // the section's URL= line.
    QTest::newRow("property block in front")
        << QByteArray("[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n"
                      "[InternetShortcut]\r\nIDList=\r\nURL=https://p.example/\r\n")
        << "https://p.example/";
    // Only CR LF parts lines when the second line is looked for, so this file has none and is
    // saved by its section. The row with LF lines and no section shows the failure that is left
    // otherwise.
    QTest::newRow("LF line ends") << QByteArray("[InternetShortcut]\nURL=http://lf.example/\n")
                                  << "http://lf.example/";
    QTest::newRow("section name in any case")
        << QByteArray("[DEFAULT]\r\nBASEURL=\r\n[internetSHORTCUT]\r\nURL=http://c/\r\n")
        << "http://c/";
    QTest::newRow("URL= of another section is not taken")
        << QByteArray("[Other]\r\nX=1\r\nURL=http://no/\r\n") << none;
    QTest::newRow("LF lines without a section still fail")
        << QByteArray("a\nURL=http://x/\n") << noSecondLine;
    QTest::newRow("the second line wins over the section")
        << QByteArray("[InternetShortcut]\r\nsee http://second/\r\nURL=http://third/\r\n")
        << "http://second/";
    QTest::newRow("first URL= line of the section, without http")
        << QByteArray("[{X}]\r\nProp=1\r\n[InternetShortcut]\r\nURL=file:///a\r\nURL=http://b/\r\n")
        << none;
    QTest::newRow("UTF-8 byte-order mark before a property block")
        << QByteArray("\xEF\xBB\xBF[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n"
                      "[InternetShortcut]\r\nURL=http://bom8/\r\n")
        << "http://bom8/";
    // Every second byte is zero here, so the length must be given or QByteArray would stop at the
    // first one: 38 UTF-16 units of 2 bytes, without the terminator.
    QTest::newRow("UTF-16 with its byte-order mark")
        << (QByteArray("\xFF\xFE") +
            QByteArray(reinterpret_cast<const char*>(u"[InternetShortcut]\r\nURL=http://wide/\r\n"),
                       38 * 2))
        << "http://wide/";
    QTest::newRow("code page 932 in the URL")
        << QByteArray("x\r\nURL=http://example.jp/\x93\xfa\x96\x7b\r\n")
        << "http://example.jp/日本";
    QTest::newRow("UTF-8 in the URL, without a mark")
        << QByteArray("x\r\nURL=http://example.jp/\xE6\x97\xA5\xE6\x9C\xAC\r\n")
        << "http://example.jp/日本";
    QTest::newRow("UTF-8 in the section's URL=, without a mark")
        << QByteArray("[{X}]\r\nProp=1\r\n[InternetShortcut]\r\nURL=http://j.test/\xE3\x81\x82\r\n")
        << "http://j.test/あ";
    QTest::newRow("half-width katakana is no UTF-8") // B1 is no lead byte of UTF-8
        << QByteArray("x\r\nURL=http://example.jp/\xB1\xB2\r\n") << "http://example.jp/ｱｲ";
    QTest::newRow("UTF-8 cut short reads as code page 932") // 日 without its last byte
        << QByteArray("x\r\nURL=http://example.jp/\x82\xA0\xE6\x97\r\n")
        << "http://example.jp/あ譌";
    // Blanks around a value found through the section are dropped, unlike those at the end of an
    // address taken from the second line.
    QTest::newRow("blanks around section, key and value")
        << QByteArray("[ InternetShortcut ]\n IDList=\n  URL =  http://blank/  \n")
        << "http://blank/";
    // The second line already holds an http address, yet the .W copy wins. In it +BDYENw- stands
    // for U+0436 U+0437 and +- for a plain "+"; the %D0%B6 line has only the first letter, so the
    // result shows which was read.
    QTest::newRow("the .W copy is preferred to its line, in UTF-7")
        << QByteArray("[InternetShortcut]\r\nURL=http://x.test/%D0%B6\r\n"
                      "[InternetShortcut.W]\r\nURL=http://x.test/+BDYENw-?a+-b\r\n")
        << QString::fromUtf8("http://x.test/\u0436\u0437?a+b");
    QTest::newRow("a .W copy of another key is no copy")
        << QByteArray("[InternetShortcut]\r\nURL=http://x.test/a\r\n"
                      "[InternetShortcut.W]\r\nIconFile=http://y.test/\r\n")
        << "http://x.test/a";
    QTest::newRow("a .W copy that is no UTF-7 is not taken")
        << QByteArray("[InternetShortcut]\r\nURL=http://x.test/a\r\n"
                      "[InternetShortcut.W]\r\nURL=http://y.test/~\\\r\n")
        << "http://x.test/a";
}

void TestEntryRead::readEntryUrl()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // The same bytes go through the file and straight from memory, and both ways must agree.
    QVERIFY(test::writeBytes(m_dir->path(), "Site.url", bytes));
    QCOMPARE(told(ReadEntryUrl(m_dir->path(), QStringLiteral("Site.url"))), expected);
    QCOMPARE(told(UrlOfShortcut(bytes)), expected);
}

void TestEntryRead::missingFileFailsWithItsReason()
{
    QCOMPARE(told(ReadEntryUrl(m_dir->path(), QStringLiteral("missing.url"))), told(Fail(ENOENT)));
}

void TestEntryRead::joinsFolderAndEntryPath_data()
{
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<QString>("entryPath");

    QTest::newRow("entry in a subfolder") << ""
                                          << "News\\Local\\Site.url";
    QTest::newRow("folder ending in a backslash") << "\\"
                                                  << "News\\Local\\Site.url";
    QTest::newRow("folder ending in a slash") << "/"
                                              << "News\\Local\\Site.url";
}

void TestEntryRead::joinsFolderAndEntryPath()
{
    QFETCH(QString, folderSuffix);
    QFETCH(QString, entryPath);
    // The file is made with "/" while the entry path has "\", so the test passes only if
    // separators are converted and one at the folder's end does no harm.
    QVERIFY(test::writeBytes(m_dir->path(), "News/Local/Site.url", test::shortcut("http://n/")));
    QCOMPARE(told(ReadEntryUrl(m_dir->path() + folderSuffix, entryPath)),
             QStringLiteral("http://n/"));
}

void TestEntryRead::closesTheFileWhateverTheOutcome()
{
    QVERIFY(test::writeBytes(m_dir->path(), "found.url", test::shortcut("http://f/")));
    QVERIFY(test::writeBytes(m_dir->path(), "nourl.url", "a\r\nb\r\n"));
    QVERIFY(test::writeBytes(m_dir->path(), "oneline.url", "a"));
    QVERIFY(test::writeBytes(m_dir->path(), "fallback.url", "[InternetShortcut]\nURL=http://x\n"));
    // Taken after the files are written, so that only the reads below can change the count.
    const int before = openFileCount();
    // Each name leaves by another way: address on the second line, no address, no second line,
    // address from the section, and a file that was never made and cannot be opened.
    for (const char* name : {"found.url", "nourl.url", "oneline.url", "fallback.url", "none.url"})
        (void)ReadEntryUrl(m_dir->path(), QString::fromLatin1(name));
    QCOMPARE(openFileCount(), before);
}

QTEST_GUILESS_MAIN(TestEntryRead)
#include "tst_entryread.moc"
