/*
 * Checks reading, writing and character conversion of text files against real files, FIFOs, links
 * and child processes. The rows of the data tests hold the expected bytes, texts or error numbers;
 * errors are errno values, with kNotRegularFile beside them. init() puts a fresh folder into m_dir
 * before a test function or row runs, while tests that compare a whole folder's entries make a
 * local one. Those comparisons are how a temporary file left behind is noticed. Children made with
 * fork() stand in for runs that have ended, or that end in the middle of a write.
 */
#include "Fixture.h"
#include "platform/SystemError.h"
#include "platform/Temporaries.h"
#include "platform/TextFile.h"

#include <QTest>

#include <optional>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zelm;

namespace {

// Code point by code point: QString::fromUcs4 would take a leading U+FEFF for a byte-order mark.
QString fromUcs4(std::initializer_list<char32_t> codePoints)
{
    QString text;
    for (char32_t c : codePoints)
        text += QChar::fromUcs4(c);
    return text;
}

} // namespace

// Qt Test calls initTestCase() once at the start and init() before each test function, and before
// each row of one that has data.
class TestTextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // emplace() destroys the former QTemporaryDir first, which deletes its folder, so files of
        // one row cannot be seen by the next.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }
    // A write past the file size limit must fail with EFBIG, not end the test.
    void initTestCase() { std::signal(SIGXFSZ, SIG_IGN); }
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
    void everyMissingCharacterIsOneQuestionMark_data();
    void everyMissingCharacterIsOneQuestionMark();
    void oddBytesDecode_data();
    void oddBytesDecode();
    void namesReadAsTheyWereWritten_data();
    void namesReadAsTheyWereWritten();
    void singleBytesRoundTrip();
    void everyCharacterOfTheFirstPlaneIsItselfOrAQuestionMark();
    void readsOnlyRegularFilesWithinTheLimit_data();
    void readsOnlyRegularFilesWithinTheLimit();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void replacedFileKeepsItsRights();
    void temporariesOfGoneRunsAreRemoved();
    void aFailedCommitLeavesNoTemporary_data();
    void aFailedCommitLeavesNoTemporary();
    void anEndedWriterLeavesNothing_data();
    void anEndedWriterLeavesNothing();
    void aNewFileIsLinkedInWithoutPrivileges();
    void saveThroughALinkReplacesItsTarget();
    void reasonsInJapanese_data();
    void reasonsInJapanese();

private:
    std::optional<QTemporaryDir> m_dir; // a new one for each test function
};

void TestTextFile::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    // One byte short of 16 KiB: with reads of that size the CR is the last byte of the first read
    // and the LF the first of the second. If the reader's block size changes, this length has to
    // follow.
    const QByteArray longLine(16 * 1024 - 1, 'x');
    QTest::newRow("CR LF") << QByteArray("abc\r\ndef\r\n") << QStringList{"abc", "def"};
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    // A line ends at CR or CR LF. With neither in the file, the whole content is one line, line
    // feeds included.
    QTest::newRow("lone LF belongs to the line")
        << QByteArray("a\nb\n") << QStringList{QStringLiteral("a\nb\n")};
    QTest::newRow("last line without line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    // A line end closes a line and does not open another: no bytes give no line, one CR LF gives
    // one empty line, and two give two.
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("two empty lines") << QByteArray("\r\n\r\n") << QStringList{"", ""};
    QTest::newRow("CR LF split across reads")
        << (longLine + "\r\ny") << QStringList{QString::fromLatin1(longLine), "y"};
    // The reader has to look into the next read for an LF. Finding the end of the file there must
    // not add an empty line.
    QTest::newRow("CR as the last byte of a read")
        << (longLine + "\r") << QStringList{QString::fromLatin1(longLine)};
    QTest::newRow("code page 932") << QByteArray("\x93\xfa\x96\x7b\r\n\x87\x40\x5c\x7e")
                                   << QStringList{QStringLiteral("日本"), QStringLiteral("①\\~")};
    // The lone lead byte 81 must not take the CR as its second byte, or two lines would become
    // one. The pair 85 40 gives a single \x1a, and the z after it stays.
    QTest::newRow("invalid bytes keep their lines")
        << QByteArray("\x81\r\n\x85\x40z\r\nend")
        << QStringList{QStringLiteral("\x1a"), QStringLiteral("\x1az"), "end"};
}

void TestTextFile::readsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QVERIFY(test::writeBytes(m_dir->path(), "read.txt", bytes));

    TextReader reader;
    QVERIFY(reader.open(m_dir->filePath("read.txt")));
    QStringList got;
    while (!reader.atEnd()) {
        const Result<QString> line = reader.readLine();
        // Leaves the test at a failed read, so the loop cannot go on with a reader that makes no
        // progress, and *line is taken from a success.
        QVERIFY(line);
        got << *line;
    }
    QCOMPARE(got, lines);
}

void TestTextFile::readingPastTheEndFailsAndCloses()
{
    QVERIFY(test::writeBytes(m_dir->path(), "one.txt", "only\r\n"));
    TextReader reader;
    QVERIFY(reader.open(m_dir->filePath("one.txt")));
    const Result<QString> line = reader.readLine();
    QVERIFY(line);
    QCOMPARE(*line, QStringLiteral("only"));
    const Result<QString> past = reader.readLine();
    QVERIFY(!past);
    // The end of the file has an error number of its own, so it cannot be mistaken for an empty
    // line, which is a success.
    QCOMPARE(past.error(), ENODATA);
    // Closed after the failure: the same reader opens the next file.
    QVERIFY(reader.open(m_dir->filePath("one.txt")));
    const Result<QString> again = reader.readLine();
    QVERIFY(again);
    QCOMPARE(*again, QStringLiteral("only"));
}

void TestTextFile::openingMissingFileFails()
{
    TextReader reader;
    const Result<> opened = reader.open(m_dir->filePath("missing.txt"));
    QVERIFY(!opened);
    QCOMPARE(opened.error(), ENOENT);
    // A reader that failed to open counts as being at its end, so a loop on atEnd() does not
    // start.
    QVERIFY(reader.atEnd());
    // Reading on gives the open's failure, not one of its own.
    QCOMPARE(reader.readLine().error(), ENOENT);
}

void TestTextFile::everyMissingCharacterIsOneQuestionMark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The converter drops these silently instead of marking them.
    const std::initializer_list<std::pair<const char*, char32_t>> dropped{
        {"soft hyphen", 0x00AD},
        {"zero width space", 0x200B},
        {"right-to-left mark", 0x200F},
        {"left-to-right embedding", 0x202A},
        {"right-to-left override", 0x202E},
        {"word joiner", 0x2060},
        {"nominal digit shapes", 0x206F},
        {"variation selector 1", 0xFE00},
        {"variation selector 16", 0xFE0F},
        {"byte-order mark", 0xFEFF},
        {"specials U+FFF0", 0xFFF0},
        {"specials U+FFF8", 0xFFF8},
        {"language tag", 0xE0001},
        {"supplementary ideograph", 0x20B9F},
    };
    // The letters on both sides show the difference: a dropped character would give "ab", a marked
    // one gives "a?b". The supplementary ideograph takes two UTF-16 units and still gives one
    // mark.
    for (const auto& [name, c] : dropped)
        QTest::newRow(name) << ("a" + fromUcs4({c}) + "b") << QByteArray("a?b");
    // Marks go by code point, not by what is seen as one sign: the heart and its selector give
    // two.
    QTest::newRow("emoji with a variation selector")
        << fromUcs4({0x2764, 0xFE0F, 'x'}) << QByteArray("??x");
    QTest::newRow("euro sign and yen sign") << QStringLiteral("€¥") << QByteArray("??");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    QTest::newRow("Japanese beside them")
        << ("日" + fromUcs4({0x200B}) + "本") << QByteArray("\x93\xfa?\x96\x7b");
}

void TestTextFile::everyMissingCharacterIsOneQuestionMark()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(EncodeAnsi(text), bytes);
}

void TestTextFile::oddBytesDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // A lead byte without a valid second byte becomes \x1a by itself. The byte after it is then
    // decoded on its own, here as 7f.
    QTest::newRow("lead byte before DEL") << QByteArray("\x81\x7f") << QStringLiteral("\x1a\x7f");
    QTest::newRow("lead byte before a blank") << QByteArray("\x81 a") << QStringLiteral("\x1a a");
    // The byte after the bad lead byte 81 is a line feed, 0a. It is kept, and the pair 82 a0
    // behind it is still read as a pair.
    QTest::newRow("lead byte before a lead byte")
        << QByteArray("\x81\x0a\x82\xa0") << QStringLiteral("\x1a\nあ");
    QTest::newRow("lead byte at the end") << QByteArray("a\x82") << QStringLiteral("a\x1a");
    // Here the second byte is a possible one, so both bytes are used up and give one \x1a, unlike
    // the rows above, where the second byte stays.
    QTest::newRow("pair the code page leaves unassigned")
        << QByteArray("\x85\x40!") << QStringLiteral("\x1a!");
    QTest::newRow("half-width katakana") << QByteArray("\xb1\xdf") << QStringLiteral("ｱﾟ");
    QTest::newRow("user-defined area") << QByteArray("\xf0\x40") << QStringLiteral("\ue000");
}

void TestTextFile::oddBytesDecode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeAnsi(bytes), text);
}

void TestTextFile::namesReadAsTheyWereWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // True when the bytes as a whole are valid UTF-8, which plain ASCII is as well.
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ASCII") << QByteArray("Site.url") << u"Site.url"_qs << true;
    QTest::newRow("UTF-8") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac.url") << u"日本.url"_qs << true;
    QTest::newRow("code page 932") << QByteArray("\x93\xfa\x96\x7b.url") << u"日本.url"_qs << false;
    // The second byte 5c of the first character is the code of a backslash. It must be read as
    // part of the pair.
    QTest::newRow("code page 932, trail byte of \"\\\"")
        << QByteArray("\x95\x5c\x8c\x76\x8e\x5a") << u"表計算"_qs << false;
    // C6 AD would pass as a UTF-8 pair, but B0 cannot start a character. The name is judged as a
    // whole, so it is read as code page 932.
    QTest::newRow("code page 932, half-width katakana")
        << QByteArray("\xc6\xad\xb0\xbd") << u"ﾆｭｰｽ"_qs << false;
    // E9 is a lead byte in both encodings and "." can follow it in neither. The bad byte becomes
    // U+FFFD and the rest of the name stays readable.
    QTest::newRow("Latin-1, no code page 932 either")
        << QByteArray("caf\xe9.url") << u"caf\uFFFD.url"_qs << false;
    // 93 fa alone would be a good pair. The lone byte after it rules out code page 932 for the
    // whole name, and the three bytes become one U+FFFD each.
    QTest::newRow("a lone lead byte at the end")
        << QByteArray("\x93\xfa\x96") << u"\uFFFD\uFFFD\uFFFD"_qs << false;
    // The second byte 40 is ASCII and stays as "@". DecodeAnsi() turns the same pair into a single
    // \x1a.
    QTest::newRow("an unassigned pair") << QByteArray("\x85\x40") << u"\uFFFD@"_qs << false;
    // DecodeAnsi() gives these bytes characters of the private use area, as singleBytesRoundTrip()
    // shows. In a name they count as unreadable.
    QTest::newRow("a lone FD, FE and FF")
        << QByteArray("\xfd\xfe\xff") << u"\uFFFD\uFFFD\uFFFD"_qs << false;
    QTest::newRow("a single byte that stands for no character")
        << QByteArray("\x93\xfa\xa0") << u"\uFFFD\uFFFD\uFFFD"_qs << false;
}

void TestTextFile::namesReadAsTheyWereWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, utf8);
    QCOMPARE(NameText(bytes), text);
    QCOMPARE(NameIsUtf8(bytes), utf8);
}

void TestTextFile::singleBytesRoundTrip()
{
    const QByteArray bytes("\x80\xa0\xfd\xfe\xff");
    const QString text = DecodeAnsi(bytes);
    // 80 maps to U+0080, and a0, fd, fe and ff map in turn to U+F8F0 up to U+F8F3. Having one
    // character per byte is what lets the text turn back into the same bytes.
    QCOMPARE(text, QStringLiteral("\u0080\uF8F0\uF8F1\uF8F2\uF8F3"));
    QCOMPARE(EncodeAnsi(text), bytes);
    // Through a file as well: read, write back, same bytes.
    QVERIFY(test::writeBytes(m_dir->path(), "single.txt", bytes + "\r\n"));
    TextReader reader;
    QVERIFY(reader.open(m_dir->filePath("single.txt")));
    const Result<QString> line = reader.readLine();
    QVERIFY(line);
    // The line comes without its line end and WriteTextFile() adds CR LF, so the file ends up as
    // it was.
    QVERIFY(WriteTextFile(m_dir->filePath("single.txt"), *line).ok());
    QCOMPARE(test::readBytes(m_dir->filePath("single.txt")), bytes + "\r\n");
}

void TestTextFile::everyCharacterOfTheFirstPlaneIsItselfOrAQuestionMark()
{
    // Gathers the failures, so that one run shows all wrong characters and not just the first.
    QStringList wrong;
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from FFFF to 0 and the
    // loop would not end.
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString text{QChar(char16_t(c))};
        const QByteArray bytes = EncodeAnsi(text);
        const bool kept = InAnsiCodePage(c);
        // Ties three functions together: a character that InAnsiCodePage() accepts has to survive
        // encoding and decoding, and one it rejects has to encode to exactly one "?".
        if (kept ? DecodeAnsi(bytes) != text : bytes != "?")
            wrong << QStringLiteral("U+%1 -> %2")
                         .arg(uint(c), 4, 16, QLatin1Char('0'))
                         .arg(QString::fromLatin1(bytes.toHex(' ')));
    }
    QCOMPARE(wrong, QStringList());
    // The look-alike the converter offers for U+F86F ("№") is no answer.
    QCOMPARE(EncodeAnsi(QString(QChar(0xF86F))), QByteArray("?"));
    QVERIFY(!InAnsiCodePage(0xF86F));
}

void TestTextFile::readsOnlyRegularFilesWithinTheLimit_data()
{
    QTest::addColumn<QString>("kind");
    // An errno value or kNotRegularFile; 0 where the read has to succeed.
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("size"); // of what is read
    QTest::newRow("FIFO") << "fifo" << int(kNotRegularFile) << 0;
    QTest::newRow("link to /dev/zero") << "zero" << int(kNotRegularFile) << 0;
    QTest::newRow("sparse file of 1 GB") << "sparse" << int(EFBIG) << 0;
    QTest::newRow("file one byte past the limit") << "past" << int(EFBIG) << 0;
    QTest::newRow("folder") << "folder" << int(EISDIR) << 0;
    QTest::newRow("file that fails to read") << "failing" << int(EIO) << 0;
    QTest::newRow("dangling link") << "dangling" << int(ENOENT) << 0;
    QTest::newRow("file exactly at the limit") << "at" << 0 << 4096;
    QTest::newRow("file of a shortcut's size") << "small" << 0 << 90;
    QTest::newRow("empty file") << "empty" << 0 << 0;
}

// Each kind is read by path, by the reader, and through its folder as a listing that called it
// a regular file would read it (as when it took the place of one since): all alike.
void TestTextFile::readsOnlyRegularFilesWithinTheLimit()
{
    QFETCH(QString, kind);
    QFETCH(int, reason);
    QFETCH(int, size);
    // The sizes in the rows go with this number: "at" expects 4096 bytes, and "past" writes 4097.
    constexpr qint64 limit = 4096;
    QTemporaryDir dir;
    const QString path = dir.filePath("x.url");
    const QByteArray encoded = QFile::encodeName(path);
    if (kind == "fifo") {
        // Opening a FIFO for reading normally waits for a writer, and none comes here. A reader
        // without a guard against that would hang the test.
        QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
    } else if (kind == "zero") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (kind == "sparse") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Gives the file its size without writing a gigabyte, so the row is cheap to set up and
        // must be refused by size.
        QVERIFY(file.resize(qint64(1) << 30));
    } else if (kind == "past" || kind == "at" || kind == "small" || kind == "empty") {
        const qint64 length = kind == "past"    ? limit + 1
                              : kind == "small" ? 90
                              : kind == "empty" ? 0
                                                : limit;
        QVERIFY(test::writeBytes(dir.path(), "x.url", QByteArray(length, 'x')));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "failing") {
        // Reading this process's own memory at address 0 fails, even for root.
        QVERIFY(QFile::link("/proc/self/mem", path));
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(dir.filePath("gone"), path));
    }
    const Result<QByteArray> read = ReadRegularFile(encoded, limit);
    QCOMPARE(read.error(), reason);
    // A failed result has no value to look at, so -1 stands on both sides in that case.
    QCOMPARE(read.ok() ? read->size() : -1, reason == 0 ? size : -1);
    if (read.ok())
        QCOMPARE(*read, QByteArray(size, 'x'));
    TextReader reader;
    // open() has to report the reason itself, even the read error of the "failing" row, and not
    // leave it to the first readLine().
    QCOMPARE(reader.open(path, limit).error(), reason);
    const Result<FolderHandle> folder = OpenFolder(QFile::encodeName(dir.path()), false);
    QVERIFY(folder);
    // Links are followed because the rows "zero", "failing" and "dangling" are links; otherwise
    // their own reasons could not come up.
    const Result<QByteArray> listed =
        ReadRegularFileAt(*folder, "x.url", limit, FollowLinks::Yes, KnownAs::Regular);
    QCOMPARE(listed.error(), reason);
    if (listed.ok())
        QCOMPARE(*listed, QByteArray(size, 'x'));
}

void TestTextFile::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("reason");
    // Whether the content of old.txt is compared after the failed write.
    QTest::addColumn<bool>("oldFile");
    QTest::newRow("file too large, over an old file") << "old.txt" << int(EFBIG) << true;
    QTest::newRow("file too large, a new file") << "new.txt" << int(EFBIG) << false;
    QTest::newRow("a folder in the target's place") << "folder" << int(EISDIR) << false;
    QTest::newRow("a FIFO in the target's place") << "fifo" << int(kNotRegularFile) << false;
    // old.txt is a file, so using it as a folder on the way to x.txt gives ENOTDIR.
    QTest::newRow("folder that is a file") << "old.txt/x.txt" << int(ENOTDIR) << true;
    // 300 characters are more than the 255 bytes that common Linux file systems allow for one
    // name.
    QTest::newRow("name too long") << QString(300, u'n') << int(ENAMETOOLONG) << true;
    QTest::newRow("missing folder") << "no/such/x.txt" << int(ENOENT) << true;
}

void TestTextFile::failedWriteKeepsTheOldFile()
{
    QFETCH(QString, target);
    QFETCH(int, reason);
    QFETCH(bool, oldFile);
    QTemporaryDir dir;
    const QByteArray old(5000, 'o');
    QVERIFY(test::writeBytes(dir.path(), "old.txt", old));
    QVERIFY(QDir().mkpath(dir.filePath("folder")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    // Taken after the folder and the FIFO are made, so a difference later can come from the write
    // alone.
    const QStringList before = test::entriesOf(dir.path());

    // Declared outside the block, so that the size limit's object is gone before the result is
    // checked.
    Result<> result;
    {
        // A write that fails part-way, as on a full disk: only the first 100 bytes fit.
        const test::FileSizeLimit limit(100);
        QVERIFY(limit.ok());
        result = WriteTextFile(dir.filePath(target), QString(10000, u'n'));
    }
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), reason);
    QVERIFY(!ReasonText(result.failure()).isEmpty());
    QCOMPARE(test::entriesOf(dir.path()), before); // no temporary file left behind
    if (oldFile)
        QCOMPARE(test::readBytes(dir.filePath("old.txt")), old);
}

void TestTextFile::temporariesOfGoneRunsAreRemoved()
{
    // This run's names: ".zelm-BOOT-PID-RANDOM.tmp".
    const QList<QByteArray> mine = TemporaryName().split('-');
    // Splitting at the dashes gives ".zelm", the boot part, the process id and the random part
    // with its ending. A dash within one of them would break this count and the indexes below.
    QCOMPARE(mine.size(), 4);
    const QByteArray boot = mine.at(1);
    QCOMPARE(mine.at(2), QByteArray::number(qint64(::getpid())));
    // The child ends at once and waitpid() collects it, so its id belongs to no process;
    // uncollected, it would still count as existing. _exit() keeps the child from running the exit
    // handlers it inherited.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);

    QTemporaryDir dir;
    const QByteArray deadRun = ".zelm-" + boot + '-' + QByteArray::number(qint64(gone)) + "-a.tmp";
    // The process id is this live one, but under another boot it says nothing about a running
    // writer, so the file has to go.
    const QByteArray earlierBoot =
        ".zelm-00000000-" + QByteArray::number(qint64(::getpid())) + "-b.tmp";
    const QByteArray liveRun =
        ".zelm-" + boot + '-' + QByteArray::number(qint64(::getpid())) + "-c.tmp";
    const QByteArray olderName = ".zelm-1x2y3z.tmp"; // tells no run: left alone
    for (const QByteArray& name : {deadRun, earlierBoot, liveRun, olderName})
        QVERIFY(test::writeBytes(dir.path(), QString::fromLatin1(name), "partial"));
    // Carries the gone run's name but is a link, and is expected to stay.
    const QByteArray deadLink = ".zelm-" + boot + '-' + QByteArray::number(qint64(gone)) + "-d.tmp";
    QVERIFY(QFile::link(dir.filePath("page.html"), dir.filePath(QString::fromLatin1(deadLink))));
    // With such a boot id the file meant as an earlier boot's would carry this run's own boot and
    // process id, and rightly be kept.
    if (boot == "00000000")
        QSKIP("this machine's boot id starts as the test's earlier one");

    // The write itself clears the folder it writes into; no separate call is made for it.
    QVERIFY(WriteFileSafely(QFile::encodeName(dir.filePath("page.html")), "new"));
    QStringList kept{QString::fromLatin1(olderName), QString::fromLatin1(liveRun),
                     QString::fromLatin1(deadLink), "page.html"};
    kept.sort(); // as entriesOf() gives them: the process ids decide the order
    QCOMPARE(test::entriesOf(dir.path()), kept);
}

void TestTextFile::aFailedCommitLeavesNoTemporary_data()
{
    QTest::addColumn<int>("replace");       // a Replace value
    QTest::addColumn<QString>("meanwhile"); // what takes the name while the file is written
    QTest::addColumn<int>("error");
    QTest::newRow("a file, where nothing may be replaced")
        << int(Replace::Never) << "file" << EEXIST;
    QTest::newRow("a folder with files in it") << int(Replace::FollowLink) << "folder" << EISDIR;
}

void TestTextFile::aFailedCommitLeavesNoTemporary()
{
    QFETCH(int, replace);
    QFETCH(QString, meanwhile);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString target = dir.filePath("page.html");
    // Still alive when the folder is listed at the end, so commit() has to remove the temporary
    // file itself and cannot leave that to the destructor.
    SafeFileWriter writer;
    SafeWriteOptions options;
    options.replace = Replace(replace);
    QVERIFY(writer.open(QFile::encodeName(target), options));
    // Written before the name is taken, which makes commit() the step that fails.
    QVERIFY(writer.write("new"));
    if (meanwhile == "file")
        QVERIFY(test::writeBytes(dir.path(), "page.html", "theirs"));
    else
        QVERIFY(test::writeBytes(target, "inside", "x"));
    const int got = writer.commit().error();
    // Replacing a folder that holds files may be refused with either of two numbers, so ENOTEMPTY
    // is accepted where EISDIR is expected.
    QVERIFY2(got == error || (error == EISDIR && got == ENOTEMPTY), qPrintable(ReasonText(got)));
    QCOMPARE(test::entriesOf(dir.path()), QStringList{"page.html"});
}

void TestTextFile::anEndedWriterLeavesNothing_data()
{
    QTest::addColumn<bool>("killed"); // else it calls exit()
    QTest::addColumn<int>("replace"); // a Replace value: Never writes a file without a name
    QTest::newRow("killed by SIGTERM") << true << int(Replace::FollowLink);
    QTest::newRow("exit() while writing") << false << int(Replace::FollowLink);
    QTest::newRow("a new file, killed") << true << int(Replace::Never);
    QTest::newRow("a new file, exit()") << false << int(Replace::Never);
}

void TestTextFile::anEndedWriterLeavesNothing()
{
    QFETCH(bool, killed);
    QFETCH(int, replace);
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "page.html", "old"));
    const pid_t writer = ::fork();
    if (writer == 0) {
        // Called in the child and before the writer opens its file, so the test program itself is
        // not affected.
        DiscardTemporariesAtExit();
        SafeFileWriter file;
        SafeWriteOptions options;
        options.replace = Replace(replace);
        // Replace::Never needs a name that is free, and page.html is taken.
        const QString target =
            dir.filePath(replace == int(Replace::Never) ? "new.html" : "page.html");
        // Code 9 tells a failed setup from the expected 3, so the checks in the parent do not pass
        // by accident.
        if (!file.open(QFile::encodeName(target), options) || !file.write("half a page"))
            ::_exit(9);
        // The signal still has to end the process after the clean-up. If raise() returned, exit(3)
        // would follow and the parent would see no signal.
        if (killed)
            std::raise(SIGTERM);
        std::exit(3); // no destructor runs
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    if (killed)
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    else
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    // Holds for all four rows: neither a half-written new.html nor a temporary file may be there.
    QCOMPARE(test::entriesOf(dir.path()), QStringList{"page.html"});
    QCOMPARE(test::readBytes(dir.filePath("page.html")), QByteArray("old"));
}

void TestTextFile::aNewFileIsLinkedInWithoutPrivileges()
{
    // A user without privileges links a file without a name in too, whichever way the
    // kernel lets it (by the descriptor, or through /proc).
    QTemporaryDir dir;
    // Opens the folder to everyone, since the unprivileged user has to create a file in it.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    const QString failure = test::asUnprivileged([&]() -> QString {
        SafeWriteOptions options;
        options.replace = Replace::Never;
        const QByteArray path = QFile::encodeName(dir.filePath("new.html"));
        if (const Result<> written = WriteFileSafely(path, "new", options); !written)
            return QStringLiteral("not written: ") + ReasonText(written.failure());
        // The same call again has to fail with EEXIST, because Replace::Never must not touch the
        // file just made. error() is looked at only when the write failed.
        if (const Result<> again = WriteFileSafely(path, "other", options);
            again || again.error() != EEXIST)
            return QStringLiteral("a second file took the name");
        if (test::readBytes(dir.filePath("new.html")) != "new")
            return QStringLiteral("the file holds something else");
        if (test::entriesOf(dir.path()) != QStringList{"new.html"})
            return QStringLiteral("left: ") + test::entriesOf(dir.path()).join(u',');
        return {};
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestTextFile::replacedFileKeepsItsRights()
{
    QVERIFY(test::writeBytes(m_dir->path(), "rights.txt", "old"));
    const QByteArray path = QFile::encodeName(m_dir->filePath("rights.txt"));
    // 0640 is neither the 0600 of a private file nor the 0644 that a new file commonly gets, so
    // finding it afterwards means that it was carried over.
    QCOMPARE(::chmod(path.constData(), 0640), 0);
    QVERIFY(WriteTextFile(m_dir->filePath("rights.txt"), "new").ok());
    struct stat st
    {};
    QCOMPARE(::stat(path.constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(test::readBytes(m_dir->filePath("rights.txt")), QByteArray("new\r\n"));
}

void TestTextFile::saveThroughALinkReplacesItsTarget()
{
    // A page the user saves over a link goes where the link points, and the link stays.
    QVERIFY(test::writeBytes(m_dir->path(), "real/page.html", "old"));
    const QString link = m_dir->filePath("page-link.html");
    // A relative target counts from the link's folder, not from the current one, and the save has
    // to resolve it that way.
    QVERIFY(QFile::link("real/page.html", link));
    QVERIFY(WriteTextFile(link, "new").ok());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(test::readBytes(m_dir->filePath("real/page.html")), QByteArray("new\r\n"));
}

void TestTextFile::reasonsInJapanese_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("japanese");
    QTest::newRow("missing") << ENOENT << "ファイルまたはフォルダがありません。";
    QTest::newRow("permission") << EACCES << "アクセスが拒否されました。";
    QTest::newRow("not a folder") << ENOTDIR << "フォルダではありません。";
    QTest::newRow("is a folder") << EISDIR << "フォルダです。";
    QTest::newRow("disk full") << ENOSPC << "ディスクの空き容量が足りません。";
    QTest::newRow("file too large") << EFBIG << "ファイルが大きすぎます。";
    QTest::newRow("quota") << EDQUOT << "ディスクの使用量の上限を超えました。";
    QTest::newRow("read-only") << EROFS << "読み取り専用のファイルシステムです。";
    QTest::newRow("name too long") << ENAMETOOLONG << "名前が長すぎます。";
    QTest::newRow("too many links") << ELOOP << "シンボリックリンクが多すぎます。";
    QTest::newRow("I/O error") << EIO << "入出力エラーが発生しました。";
    QTest::newRow("busy") << EBUSY << "使用中です。";
    QTest::newRow("not a regular file") << int(kNotRegularFile) << "通常のファイルではありません。";
    // Has no Japanese text, so the C library's English wording is expected; the test counts on
    // messages that are not translated.
    QTest::newRow("rare: the system's words") << EXDEV << "Invalid cross-device link";
}

void TestTextFile::reasonsInJapanese()
{
    QFETCH(int, reason);
    QFETCH(QString, japanese);
    QCOMPARE(WindowReasonText(reason), japanese);
    // A failure of that number alone says the same; one with words of its own says those.
    QCOMPARE(WindowReasonText(Failure{reason, {}, QStringLiteral("/x")}), japanese);
    QCOMPARE(WindowReasonText(Failure{reason, QStringLiteral("its own words"), {}}),
             QStringLiteral("its own words"));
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
    // The emoji is two UTF-16 units but one character, so with the euro sign it makes two question
    // marks, not three.
    QTest::newRow("characters the code page lacks")
        << QStringLiteral("a€😀b") << QByteArray("a??b\r\n");
    // 81 fc is a complete pair, so the question mark after it must stand by itself and not be
    // taken into the pair.
    QTest::newRow("missing character after a trail byte FC")
        << QStringLiteral("◯€") << QByteArray("\x81\xfc?\r\n");
    // One CR LF is added at the end; the breaks inside are not made alike.
    QTest::newRow("line breaks inside the text stay")
        << QStringLiteral("a\r\nb\nc") << QByteArray("a\r\nb\nc\r\n");
}

void TestTextFile::writesBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir->filePath("write.txt");
    const Result<> result = WriteTextFile(path, text);
    QVERIFY2(result.ok(), qPrintable(ReasonText(result.failure())));
    QCOMPARE(test::readBytes(path), bytes);
}

void TestTextFile::writeEmptiesExistingFile()
{
    // Far longer than the new text, so old bytes left behind the five new ones would show.
    QVERIFY(test::writeBytes(m_dir->path(), "old.txt", QByteArray(1000, 'z')));
    QVERIFY(WriteTextFile(m_dir->filePath("old.txt"), QStringLiteral("new")).ok());
    QCOMPARE(test::readBytes(m_dir->filePath("old.txt")), QByteArray("new\r\n"));
}

void TestTextFile::writeIntoMissingFolderFails()
{
    const Result<> result = WriteTextFile(m_dir->filePath("no/such/folder/x.txt"), "x");
    QVERIFY(!result.ok());
    QVERIFY(result.error() != 0);
}

void TestTextFile::privateWriteReplacesALinkItself()
{
    QVERIFY(test::writeBytes(m_dir->path(), "victim.txt", "keep"));
    const QString link = m_dir->filePath("planted.html");
    QVERIFY(QFile::link(m_dir->filePath("victim.txt"), link));
    // With kPrivateFile the link itself is replaced, while the plain call in
    // saveThroughALinkReplacesItsTarget() writes to where the link points.
    const Result<> result = WriteTextFile(link, "page", kPrivateFile);
    QVERIFY2(result.ok(), qPrintable(ReasonText(result.failure())));
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(test::readBytes(link), QByteArray("page\r\n"));
    QCOMPARE(test::readBytes(m_dir->filePath("victim.txt")), QByteArray("keep"));
}

void TestTextFile::privateWriteIsOwnerOnly()
{
    const QString path = m_dir->filePath("private.html");
    QVERIFY(WriteTextFile(path, "page", kPrivateFile).ok());
    QCOMPARE(test::readBytes(path), QByteArray("page\r\n"));
    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The owner may read and write; group and others get nothing.
    QCOMPARE(st.st_mode & 0777, 0600u);
}

// No widgets are used, so an application without a GUI is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
