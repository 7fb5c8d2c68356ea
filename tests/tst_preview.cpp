/*
 * Checks how a preview page is put together and how WritePreview puts it on disk, where the file's
 * kind, owner and mode count as much as its bytes. The writing tests point WritePreview at a
 * folder that is missing, open to other users, or already holding something under the page's name,
 * then look at what came of it. Two of them run once for each row of their _data function. Only
 * previewIsWrittenPrivately uses m_dir, which init() replaces before it; the row-driven tests make
 * a temporary folder of their own.
 */
#include "Fixture.h"
#include "pagegen/Preview.h"
#include "platform/SystemError.h"

#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace zelm;

namespace {
// lstat looks at a link itself, not at what it leads to. If the call fails, st stays zeroed and
// the result is 0, which none of the expected modes equals. The mask drops the file type and the
// sticky and set-id bits.
mode_t modeOf(const QString& path)
{
    struct stat st
    {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }
    void previewPage();
    void previewIsWrittenPrivately();
    void previewFolderIsClosedToGroupAndOthers_data();
    void previewFolderIsClosedToGroupAndOthers();
    void previewNeverUsesWhatLiesInItsPlace_data();
    void previewNeverUsesWhatLiesInItsPlace();

private:
    std::optional<QTemporaryDir> m_dir; // a new one for each test function
};

void TestPreview::previewPage()
{
    QCOMPARE(ComposePreviewPage("", "H\r\n", "<a href=\"#URL#\">#TITLE#</a> #KIND# #TITLE#"),
             QStringLiteral("<Title></Title>\r\nH\r\n<a href=\"") + kSampleUrl +
                 QStringLiteral("\">ぬほ部屋</a> リンク ぬほ部屋</body></html>"));
}

void TestPreview::previewIsWrittenPrivately()
{
    const QString folder = m_dir->filePath("cache/zelm/preview");
    const Result<QString> file = WritePreview(folder, QStringLiteral("<Title>日本</Title>"));
    QVERIFY2(file, qPrintable(ReasonText(file.failure())));
    QCOMPARE(*file, folder + "/Zelmora.html");
    QCOMPARE(test::readBytes(*file), QByteArray("<Title>\x93\xfa\x96\x7b</Title>\r\n"));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(*file), mode_t(0600));
    // A folder of the user's that others may read is closed up before writing.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
    // Qt gives owner, user, group and others one hex digit each, so the 0x7755 just set is mode
    // 0755 on disk.
    QVERIFY(WritePreview(folder, "again").ok());
    QCOMPARE(modeOf(folder), mode_t(0700));
}

void TestPreview::previewFolderIsClosedToGroupAndOthers_data()
{
    // The rows take the bits apart: 0770 opens nothing to others, 0740 lets the group only read,
    // 0701 lets others only pass. A check of one bit alone would miss some of them.
    QTest::addColumn<int>("mode");
    QTest::newRow("group and others") << 0755;
    QTest::newRow("group alone") << 0770;
    QTest::newRow("group may read") << 0740;
    QTest::newRow("others may pass") << 0701;
}

void TestPreview::previewFolderIsClosedToGroupAndOthers()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString folder = dir.filePath("preview");
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
    const Result<QString> file = WritePreview(folder, QStringLiteral("page"));
    QVERIFY2(file, qPrintable(ReasonText(file.failure())));
    QCOMPARE(modeOf(folder), mode_t(0700));
}

void TestPreview::previewNeverUsesWhatLiesInItsPlace_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("written");
    QTest::newRow("a file planted while the folder was open to all") << "file" << true;
    QTest::newRow("a FIFO") << "fifo" << true;
    QTest::newRow("a link to another file") << "link" << true;
    QTest::newRow("another user's file") << "foreign" << true;
    QTest::newRow("a link in place of the folder") << "folder link" << false;
}

void TestPreview::previewNeverUsesWhatLiesInItsPlace()
{
    QFETCH(QString, planted);
    QFETCH(bool, written);
    if (planted == "foreign" && ::geteuid() != 0)
        QSKIP("giving a file to another user takes root");
    QTemporaryDir dir;
    // The victim bears the page's own name, so a write that went through a linked folder would
    // land on it and change "keep".
    QVERIFY(test::writeBytes(dir.path(), "victim/Zelmora.html", "keep"));
    const QString folder = dir.filePath("preview");
    const QString page = folder + "/Zelmora.html";
    const QByteArray encoded = QFile::encodeName(page);
    if (planted == "folder link") {
        QVERIFY(QFile::link(dir.filePath("victim"), folder));
    } else {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    }
    if (planted == "file" || planted == "foreign") {
        QVERIFY(test::writeBytes(folder, "Zelmora.html", "planted"));
        QCOMPARE(::chmod(encoded.constData(), 0666), 0);
        if (planted == "foreign")
            QCOMPARE(::chown(encoded.constData(), 65534, 65534), 0);
    } else if (planted == "fifo") {
        QCOMPARE(::mkfifo(encoded.constData(), 0666), 0);
    } else if (planted == "link") {
        QVERIFY(QFile::link(dir.filePath("victim/Zelmora.html"), page));
    }

    const Result<QString> file = WritePreview(folder, "page");
    // Read before the two outcomes part, so the row that must be refused is held to it as well.
    QCOMPARE(test::readBytes(dir.filePath("victim/Zelmora.html")), QByteArray("keep"));
    if (!written) {
        QVERIFY(!file);
        QCOMPARE(file.error(), int(kLinkRefused));
        QCOMPARE(file.path(), folder + "/Zelmora.html");
        return;
    }
    QVERIFY2(file, qPrintable(ReasonText(file.failure())));
    // A new file of the user's own, readable by nobody else, in a folder closed to others.
    struct stat st
    {};
    QCOMPARE(::lstat(encoded.constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(st.st_uid, ::geteuid());
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(test::readBytes(page), QByteArray("page\r\n"));
    // Hidden entries are listed too, so a temporary file left behind under a dot name would show
    // up here.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Zelmora.html"});
}

QTEST_GUILESS_MAIN(TestPreview)
#include "tst_preview.moc"
