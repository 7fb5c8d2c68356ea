#include "Fixture.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"

#include <QTest>

#include <sys/stat.h>

using namespace zelm;

class TestTextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsLines_data();
    void readsLines();
    void readingPastTheEndFailsAndCloses();
    void openingMissingFileFails();
    void writesBytes_data();
    void writesBytes();
    void writeEmptiesExistingFile();
    void writeIntoMissingFolderFails();
    void privateWriteReplacesALinkItself();
    void privateWriteIsOwnerOnly();

private:
    QTemporaryDir m_dir;
};

void TestTextFile::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QByteArray longLine(16 * 1024 - 1, 'x');
    QTest::newRow("CR LF") << QByteArray("abc\r\ndef\r\n") << QStringList{"abc", "def"};
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("lone LF belongs to the line")
        << QByteArray("a\nb\n") << QStringList{QStringLiteral("a\nb\n")};
    QTest::newRow("last line without line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("two empty lines") << QByteArray("\r\n\r\n") << QStringList{"", ""};
    QTest::newRow("CR LF split across reads")
        << (longLine + "\r\ny") << QStringList{QString::fromLatin1(longLine), "y"};
    QTest::newRow("CR as the last byte of a read")
        << (longLine + "\r") << QStringList{QString::fromLatin1(longLine)};
    QTest::newRow("code page 932") << QByteArray("\x93\xfa\x96\x7b\r\n\x87\x40\x5c\x7e")
                                   << QStringList{QStringLiteral("日本"), QStringLiteral("①\\~")};
    QTest::newRow("invalid bytes keep their lines")
        << QByteArray("\x81\r\n\x85\x40z\r\nend")
        << QStringList{QStringLiteral("\x1a"), QStringLiteral("\x1az"), "end"};
}

void TestTextFile::readsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QVERIFY(test::writeBytes(m_dir.path(), "read.txt", bytes));

    TextReader reader;
    QVERIFY(reader.open(m_dir.filePath("read.txt")));
    QStringList got;
    while (!reader.atEnd()) {
        QString line;
        QVERIFY(reader.readLine(line));
        got << line;
    }
    QCOMPARE(got, lines);
}

void TestTextFile::readingPastTheEndFailsAndCloses()
{
    QVERIFY(test::writeBytes(m_dir.path(), "one.txt", "only\r\n"));
    TextReader reader;
    QVERIFY(reader.open(m_dir.filePath("one.txt")));
    QString line;
    QVERIFY(reader.readLine(line));
    QCOMPARE(line, QStringLiteral("only"));
    QVERIFY(!reader.readLine(line));
    QVERIFY(reader.error() != 0);
    // Closed after the failure: the same reader opens the next file.
    QVERIFY(reader.open(m_dir.filePath("one.txt")));
    QVERIFY(reader.readLine(line));
    QCOMPARE(line, QStringLiteral("only"));
}

void TestTextFile::openingMissingFileFails()
{
    TextReader reader;
    QVERIFY(!reader.open(m_dir.filePath("missing.txt")));
    QVERIFY(reader.error() != 0);
    QVERIFY(reader.atEnd());
}

void TestTextFile::writesBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("abc") << QStringLiteral("abc") << QByteArray("abc\r\n");
    QTest::newRow("empty text") << QString() << QByteArray("\r\n");
    QTest::newRow("Japanese") << QStringLiteral("日本") << QByteArray("\x93\xfa\x96\x7b\r\n");
    QTest::newRow("backslash, tilde, circled one")
        << QStringLiteral("\\~①") << QByteArray("\x5c\x7e\x87\x40\r\n");
    QTest::newRow("characters the code page lacks")
        << QStringLiteral("a€😀b") << QByteArray("a??b\r\n");
    QTest::newRow("missing character after a trail byte FC")
        << QStringLiteral("◯€") << QByteArray("\x81\xfc?\r\n");
    QTest::newRow("line breaks inside the text stay")
        << QStringLiteral("a\r\nb\nc") << QByteArray("a\r\nb\nc\r\n");
}

void TestTextFile::writesBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath("write.txt");
    const WriteResult result = WriteTextFile(path, text);
    QVERIFY2(result.ok, qPrintable(ReasonText(result.error)));
    QCOMPARE(test::readBytes(path), bytes);
}

void TestTextFile::writeEmptiesExistingFile()
{
    QVERIFY(test::writeBytes(m_dir.path(), "old.txt", QByteArray(1000, 'z')));
    QVERIFY(WriteTextFile(m_dir.filePath("old.txt"), QStringLiteral("new")).ok);
    QCOMPARE(test::readBytes(m_dir.filePath("old.txt")), QByteArray("new\r\n"));
}

void TestTextFile::writeIntoMissingFolderFails()
{
    const WriteResult result = WriteTextFile(m_dir.filePath("no/such/folder/x.txt"), "x");
    QVERIFY(!result.ok);
    QVERIFY(result.error != 0);
}

void TestTextFile::privateWriteReplacesALinkItself()
{
    QVERIFY(test::writeBytes(m_dir.path(), "victim.txt", "keep"));
    const QString link = m_dir.filePath("planted.html");
    QVERIFY(QFile::link(m_dir.filePath("victim.txt"), link));
    const WriteResult result = WriteTextFile(link, "page", WriteMode::PrivateNoFollow);
    QVERIFY2(result.ok, qPrintable(ReasonText(result.error)));
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(test::readBytes(link), QByteArray("page\r\n"));
    QCOMPARE(test::readBytes(m_dir.filePath("victim.txt")), QByteArray("keep"));
}

void TestTextFile::privateWriteIsOwnerOnly()
{
    const QString path = m_dir.filePath("private.html");
    QVERIFY(WriteTextFile(path, "page", WriteMode::PrivateNoFollow).ok);
    QCOMPARE(test::readBytes(path), QByteArray("page\r\n"));
    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
