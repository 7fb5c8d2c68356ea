/*
 * Checks how files are written and moved when the file system refuses some of the calls this
 * takes. A RefusingFileSystem sits behind WatchWriteCalls, answers each call with 0 or one errno
 * value and notes it, while the real work goes on in a temporary folder. The data tables name the
 * refused calls as text, kCalls turns that into WriteCall values, and the tests compare the errno
 * result, the calls noted and the files left. Its destructor takes the watcher away, so one
 * RefusingFileSystem must be gone before the next is made.
 */
#include "Fixture.h"
#include "platform/FileAccess.h"
#include "platform/SystemError.h"
#include "platform/Temporaries.h"
#include "platform/WriteCalls.h"

#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zelm;

namespace {

// The calls by name, as the tables give them.
const QHash<QString, WriteCall> kCalls = {
    {"OpenAnonymous", WriteCall::OpenAnonymous},
    {"LinkByDescriptor", WriteCall::LinkByDescriptor},
    {"LinkThroughProc", WriteCall::LinkThroughProc},
    {"RenameNoReplace", WriteCall::RenameNoReplace},
    {"Link", WriteCall::Link},
    {"Unlink", WriteCall::Unlink},
    {"Reserve", WriteCall::Reserve},
    {"Rename", WriteCall::Rename},
    {"SyncFile", WriteCall::SyncFile},
    {"SyncFolder", WriteCall::SyncFolder},
};

// The calls that put a name in place.
const QList<WriteCall> kPlacing = {WriteCall::LinkByDescriptor, WriteCall::LinkThroughProc,
                                   WriteCall::RenameNoReplace,  WriteCall::Link,
                                   WriteCall::Reserve,          WriteCall::Rename};

// Plays a file system that refuses some calls with one errno value, and notes every call
// asked for, in order, while it lives.
class RefusingFileSystem
{
public:
    // The lambda keeps this, so the object has to stay where it is until its destructor has run.
    // With nothing refused it only listens, and every call gets 0.
    RefusingFileSystem(const QStringList& refused, int error)
    {
        // Each name must be a key of kCalls: for another one value() gives the WriteCall numbered
        // 0, without any error.
        for (const QString& name : refused)
            m_refused.insert(kCalls.value(name));
        WatchWriteCalls([this, error](WriteCall call) {
            // Noted before the answer is chosen, so a refused call is in the list too: wasAsked()
            // says that a step was tried, not that it worked.
            asked << call;
            return m_refused.contains(call) ? error : 0;
        });
    }
    ~RefusingFileSystem() { WatchWriteCalls({}); }
    // A copy would not be the object the watcher points to, yet its end would take the watcher
    // away.
    RefusingFileSystem(const RefusingFileSystem&) = delete;
    RefusingFileSystem& operator=(const RefusingFileSystem&) = delete;

    bool wasAsked(const QString& name) const { return asked.contains(kCalls.value(name)); }

    QList<WriteCall> asked;

private:
    QSet<WriteCall> m_refused;
};

// Searches from the back, since a write may try several ways to place a name and the last one
// asked for decides. For OpenAnonymous, SyncFile, LinkByDescriptor, LinkThroughProc, SyncFolder it
// gives 3; without a placing call, -1.
qsizetype lastPlacing(const QList<WriteCall>& asked)
{
    for (qsizetype i = asked.size(); i-- > 0;) {
        if (kPlacing.contains(asked[i]))
            return i;
    }
    return -1;
}

// Gives the permission bits without the file type. A failed stat() gives 0, which is neither 0600
// nor 0700, so a missing file fails the comparisons made with it.
unsigned modeOf(const QString& path)
{
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Moves name of the folder at fromFolder below the folder toRoot, both opened by path first.
Result<> moveInto(const QString& fromFolder, const QByteArray& name, const QByteArray& toRoot,
                  const QByteArray& relative)
{
    const Result<FolderHandle> from = OpenFolder(QFile::encodeName(fromFolder), false);
    const Result<FolderHandle> to = OpenFolder(toRoot, false);
    // Both folders have been tried by now; if both failed, the failure of from is passed on.
    if (!from || !to)
        return from ? to.failure() : from.failure();
    return MoveFileIntoAt(*from, name, *to, relative);
}

} // namespace

// Qt Test runs these slots one after another; one that ends in _data fills the table for its
// namesake, which then runs once for each row. Each test has its own QTemporaryDir, so no files
// pass between them.
class TestSafeWrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newFilesOnEveryFileSystem_data();
    void newFilesOnEveryFileSystem();
    void replacedFilesOnEveryFileSystem_data();
    void replacedFilesOnEveryFileSystem();
    void movesOnEveryFileSystem_data();
    void movesOnEveryFileSystem();
    void aStepRefusedHalfWayLeavesNothing_data();
    void aStepRefusedHalfWayLeavesNothing();
    void bytesReachTheDiskBeforeTheirName_data();
    void bytesReachTheDiskBeforeTheirName();
    void aFileWithoutANameIsLinkedThroughProc();
    void anOwnerOnlyFileWithoutANameIsTheOwnersAlone();
    void aPrivateFolderIsNeverOpenToOthers();
    void theSweepLeavesAnotherUsersFileAlone();
    void onARealFuseMount();
};

// The rows go down the ways to place a new file: link one without a name, by descriptor or through
// /proc; else give a temporary its name by RenameNoReplace, then Link, then Reserve. Refusing one
// way must lead to the next, whether the errno value is EOPNOTSUPP, EINVAL, ENOSYS, EPERM or
// ENOENT.
void TestSafeWrite::newFilesOnEveryFileSystem_data()
{
    QTest::addColumn<QStringList>("refused"); // the calls this file system refuses
    QTest::addColumn<int>("error");           // with this errno value
    QTest::addColumn<QString>("way");         // a call the write must then have taken
    QTest::newRow("every call there") << QStringList{} << 0 << "OpenAnonymous";
    QTest::newRow("no O_TMPFILE (NFS)")
        << QStringList{"OpenAnonymous"} << EOPNOTSUPP << "RenameNoReplace";
    QTest::newRow("no O_TMPFILE, no RENAME_NOREPLACE (FUSE)")
        << QStringList{"OpenAnonymous", "RenameNoReplace"} << EINVAL << "Link";
    QTest::newRow("RENAME_NOREPLACE unknown to the kernel")
        << QStringList{"OpenAnonymous", "RenameNoReplace"} << ENOSYS << "Link";
    QTest::newRow("no hard links either (FAT behind FUSE)")
        << QStringList{"OpenAnonymous", "RenameNoReplace", "Link"} << EPERM << "Reserve";
    QTest::newRow("no link by descriptor (Linux before 6.10)")
        << QStringList{"LinkByDescriptor"} << ENOENT << "LinkThroughProc";
    // OpenAnonymous works here, so the bytes are already in a file that can then get no name; they
    // have to be copied to a temporary.
    QTest::newRow("no link by descriptor, no /proc")
        << QStringList{"LinkByDescriptor", "LinkThroughProc"} << ENOENT << "RenameNoReplace";
    QTest::newRow("no right to link through /proc either")
        << QStringList{"LinkByDescriptor", "LinkThroughProc"} << EPERM << "RenameNoReplace";
    QTest::newRow("no link by descriptor, no /proc, no RENAME_NOREPLACE")
        << QStringList{"LinkByDescriptor", "LinkThroughProc", "RenameNoReplace"} << EOPNOTSUPP
        << "Link";
}

void TestSafeWrite::newFilesOnEveryFileSystem()
{
    QFETCH(QStringList, refused);
    QFETCH(int, error);
    QFETCH(QString, way);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("new.url"));
    SafeWriteOptions options;
    options.replace = Replace::Never;
    {
        RefusingFileSystem fs(refused, error);
        const Result<> written = WriteFileSafely(path, "first", options);
        QVERIFY2(written, qPrintable(ReasonText(written.failure())));
        // Success alone would not show which way was taken, as another could leave the same file.
        QVERIFY(fs.wasAsked(way));
        // Still exclusive: a second new file of that name is refused, the first one kept.
        const Result<> again = WriteFileSafely(path, "second", options);
        // EEXIST, not the errno value of the refused call: every way must tell a name already
        // there from a call that is not supported.
        QCOMPARE(again.error(), EEXIST);
    }
    QCOMPARE(test::entriesOf(dir.path()), QStringList{"new.url"});
    QCOMPARE(test::readBytes(dir.filePath("new.url")), QByteArray("first"));
}

// A result of 0 is a write that succeeds. The second row refuses two calls a replacing write can
// do without; EIO in the third is a true failure, passed on as it came.
void TestSafeWrite::replacedFilesOnEveryFileSystem_data()
{
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("expected"); // the file afterwards
    QTest::addColumn<int>("result");          // the write's errno value
    QTest::newRow("every call there") << QStringList{} << 0 << QByteArray("new") << 0;
    QTest::newRow("no RENAME_NOREPLACE, no O_TMPFILE: a plain rename replaces")
        << QStringList{"RenameNoReplace", "OpenAnonymous"} << EINVAL << QByteArray("new") << 0;
    QTest::newRow("the rename fails: the old file stays")
        << QStringList{"Rename"} << EIO << QByteArray("old") << EIO;
}

void TestSafeWrite::replacedFilesOnEveryFileSystem()
{
    QFETCH(QStringList, refused);
    QFETCH(int, error);
    QFETCH(QByteArray, expected);
    QFETCH(int, result);
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "page.html", "old"));
    {
        RefusingFileSystem fs(refused, error);
        const Result<> written =
            WriteFileSafely(QFile::encodeName(dir.filePath("page.html")), "new");
        QCOMPARE(written.error(), result);
        // The failing row has to get here too: that puts its failure at the very step that would
        // have replaced the old file.
        QVERIFY(fs.wasAsked("Rename"));
    }
    // After EIO as well, no temporary may stay beside page.html.
    QCOMPARE(test::entriesOf(dir.path()), QStringList{"page.html"});
    QCOMPARE(test::readBytes(dir.filePath("page.html")), expected);
}

// A move tries RenameNoReplace, then a hard link with the old name taken away after it, then
// Reserve followed by Rename. The last column names the first way not refused.
void TestSafeWrite::movesOnEveryFileSystem_data()
{
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("way");
    QTest::newRow("every call there") << QStringList{} << 0 << "RenameNoReplace";
    QTest::newRow("no RENAME_NOREPLACE (NFS, FUSE)")
        << QStringList{"RenameNoReplace"} << EINVAL << "Link";
    QTest::newRow("no hard links either")
        << QStringList{"RenameNoReplace", "Link"} << EPERM << "Reserve";
}

void TestSafeWrite::movesOnEveryFileSystem()
{
    QFETCH(QStringList, refused);
    QFETCH(int, error);
    QFETCH(QString, way);
    QTemporaryDir dir;
    const QString from = dir.filePath("Favorites");
    const QString to = dir.filePath("Dead");
    // Gone.url has a free place to go; Again.url meets a file with other bytes, so a replaced one
    // would show.
    QVERIFY(test::writeBytes(from, "News/Gone.url", "gone"));
    QVERIFY(test::writeBytes(from, "News/Again.url", "again"));
    QVERIFY(test::writeBytes(to, "News/Again.url", "theirs"));
    const QByteArray root = QFile::encodeName(to);
    RefusingFileSystem fs(refused, error);
    const Result<> moved = moveInto(from + "/News", "Gone.url", root, "News/Gone.url");
    QVERIFY2(moved, qPrintable(ReasonText(moved.failure())));
    QVERIFY(fs.wasAsked(way));
    // A file there is never replaced, and the one to move stays where it was.
    const Result<> clash = moveInto(from + "/News", "Again.url", root, "News/Again.url");
    QCOMPARE(clash.error(), EEXIST);
    QCOMPARE(test::filesUnder(from), QStringList{"News/Again.url"});
    QCOMPARE(test::filesUnder(to), (QStringList{"News/Again.url", "News/Gone.url"}));
    QCOMPARE(test::readBytes(to + "/News/Gone.url"), QByteArray("gone"));
    QCOMPARE(test::readBytes(to + "/News/Again.url"), QByteArray("theirs"));
    QCOMPARE(test::readBytes(from + "/News/Again.url"), QByteArray("again"));
}

// Each row refuses the earlier ways and the second half of the one left. In the first, Link has
// given the new name when Unlink fails; in the second, Reserve has put a placeholder there when
// Rename fails. Both have to be taken back.
void TestSafeWrite::aStepRefusedHalfWayLeavesNothing_data()
{
    QTest::addColumn<QStringList>("refused"); // with EPERM: "not supported" where it may be
    QTest::addColumn<QString>("lastAsked");
    QTest::newRow("the old name cannot go after the hard link")
        << QStringList{"OpenAnonymous", "RenameNoReplace", "Unlink"} << "Unlink";
    QTest::newRow("the rename fails after the placeholder")
        << QStringList{"OpenAnonymous", "RenameNoReplace", "Link", "Rename"} << "Rename";
}

void TestSafeWrite::aStepRefusedHalfWayLeavesNothing()
{
    QFETCH(QStringList, refused);
    QFETCH(QString, lastAsked);
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "Favorites/Gone.url", "gone"));
    QVERIFY(QDir(dir.path()).mkdir("Dead"));
    SafeWriteOptions never;
    never.replace = Replace::Never;
    RefusingFileSystem fs(refused, EPERM);
    // A new file: refused with the cause, and neither it nor its temporary is left.
    const Result<> written =
        WriteFileSafely(QFile::encodeName(dir.filePath("new.url")), "new", never);
    // The same EPERM sent the earlier ways on to the next; at a step with no other way left it
    // becomes the result.
    QCOMPARE(written.error(), EPERM);
    // Shows that the write came as far as the step under test, since a failure before it could
    // also give EPERM.
    QVERIFY(fs.asked.contains(kCalls.value(lastAsked)));
    // A move: refused, the file where it was, nothing where it was to go.
    const Result<> moved = moveInto(dir.filePath("Favorites"), "Gone.url",
                                    QFile::encodeName(dir.filePath("Dead")), "Gone.url");
    QCOMPARE(moved.error(), EPERM);
    QCOMPARE(test::entriesOf(dir.path()), (QStringList{"Dead", "Favorites"}));
    QCOMPARE(test::filesUnder(dir.filePath("Favorites")), QStringList{"Gone.url"});
    QCOMPARE(test::readBytes(dir.filePath("Favorites/Gone.url")), QByteArray("gone"));
    QCOMPARE(test::entriesOf(dir.filePath("Dead")), QStringList{});
}

// The third row refuses both ways to link, so the bytes go through a second file, which needs a
// flush of its own.
void TestSafeWrite::bytesReachTheDiskBeforeTheirName_data()
{
    QTest::addColumn<int>("replace");
    QTest::addColumn<QStringList>("refused");
    QTest::newRow("a new file without a name") << int(Replace::Never) << QStringList{};
    QTest::newRow("a new file by a temporary")
        << int(Replace::Never) << QStringList{"OpenAnonymous"};
    QTest::newRow("a new file copied from one that cannot be linked in")
        << int(Replace::Never) << QStringList{"LinkByDescriptor", "LinkThroughProc"};
    QTest::newRow("a file replaced") << int(Replace::FollowLink) << QStringList{};
}

void TestSafeWrite::bytesReachTheDiskBeforeTheirName()
{
    QFETCH(int, replace);
    QFETCH(QStringList, refused);
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), "page.html", "old"));
    RefusingFileSystem fs(refused, ENOENT);
    SafeWriteOptions options;
    options.replace = Replace(replace);
    const QString name = replace == int(Replace::Never) ? "new.html" : "page.html";
    QVERIFY(WriteFileSafely(QFile::encodeName(dir.filePath(name)), "new", options));
    QCOMPARE(test::readBytes(dir.filePath(name)), QByteArray("new"));
    // The file's bytes are flushed before the name that shows them is put in place, and the
    // folder, which holds that name, after.
    const qsizetype placed = lastPlacing(fs.asked);
    QVERIFY(placed >= 0);
    // A file without a name that could not be linked in is copied to a temporary: the copy is
    // flushed too, after the last try to link, before it is placed.
    const qsizetype lastLinkTry =
        std::max(fs.asked.lastIndexOf(WriteCall::LinkByDescriptor, placed - 1),
                 fs.asked.lastIndexOf(WriteCall::LinkThroughProc, placed - 1));
    // Where no link was tried before placed, lastLinkTry is -1 and any SyncFile before placed will
    // do. With both links refused, the flush of the nameless file lies before them and no longer
    // counts: there must be another after.
    QVERIFY(fs.asked.lastIndexOf(WriteCall::SyncFile, placed) > lastLinkTry);
    // An earlier flush of the folder would not cover the new name, so the one flush there is has
    // to be the last call.
    QCOMPARE(fs.asked.last(), WriteCall::SyncFolder);
    QCOMPARE(fs.asked.count(WriteCall::SyncFolder), 1);
}

void TestSafeWrite::aFileWithoutANameIsLinkedThroughProc()
{
    // An ordinary user before Linux 6.10 may not link by the descriptor.
    QTemporaryDir dir;
    // One object serves both files, so the list of calls runs on from the first to the second. The
    // first must still ask for LinkByDescriptor although earlier tests refused it: what a write
    // learns may not carry over from one RefusingFileSystem to the next.
    RefusingFileSystem fs({"LinkByDescriptor"}, ENOENT);
    SafeWriteOptions options;
    options.replace = Replace::Never;
    QVERIFY(WriteFileSafely(QFile::encodeName(dir.filePath("a.url")), "a", options));
    QVERIFY(WriteFileSafely(QFile::encodeName(dir.filePath("b.url")), "b", options));
    // Asked once: the second file goes through /proc at once.
    QCOMPARE(fs.asked,
             (QList<WriteCall>{WriteCall::OpenAnonymous, WriteCall::SyncFile,
                               WriteCall::LinkByDescriptor, WriteCall::LinkThroughProc,
                               WriteCall::SyncFolder, WriteCall::OpenAnonymous, WriteCall::SyncFile,
                               WriteCall::LinkThroughProc, WriteCall::SyncFolder}));
    QCOMPARE(test::entriesOf(dir.path()), (QStringList{"a.url", "b.url"}));
    QCOMPARE(test::readBytes(dir.filePath("b.url")), QByteArray("b"));
}

void TestSafeWrite::anOwnerOnlyFileWithoutANameIsTheOwnersAlone()
{
    QTemporaryDir dir;
    // Without a mask the mode seen is the one asked for. Under a mask of 077 a file made with 0666
    // would end up 0600 as well and hide the difference.
    const mode_t mask = ::umask(0);
    // A failed QVERIFY returns at once, and the mask belongs to the whole process, so a guard puts
    // it back.
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    RefusingFileSystem fs({}, 0);
    SafeWriteOptions options;
    options.replace = Replace::Never;
    options.ownerOnly = true;
    QVERIFY(WriteFileSafely(QFile::encodeName(dir.filePath("icon.png")), "png", options));
    QCOMPARE(fs.asked.first(), WriteCall::OpenAnonymous);
    QVERIFY(!fs.wasAsked("RenameNoReplace")); // it had no name of its own on the way
    QCOMPARE(modeOf(dir.filePath("icon.png")), 0600u);
}

void TestSafeWrite::aPrivateFolderIsNeverOpenToOthers()
{
    QTemporaryDir dir;
    const mode_t mask = ::umask(0); // a folder made 0755 first would show it now
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    const Result<FolderHandle> parent = OpenFolder(QFile::encodeName(dir.path()), false);
    QVERIFY(parent);
    // A change of mode after the folder was made would be an IN_ATTRIB of it.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    // The watch is on the parent and starts before the folder is made, so its creation and a later
    // change of mode are both reported under its name.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(),
                                IN_CREATE | IN_ATTRIB) >= 0);
    QVERIFY(OpenPrivateFolder(*parent, "icons"));
    QCOMPARE(modeOf(dir.filePath("icons")), 0700u);
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    QStringList seen;
    for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        seen << QStringLiteral("%1 %2").arg(event->mask & IN_ATTRIB ? "attrib" : "create",
                                            QString::fromUtf8(event->name));
        // Events differ in length: a fixed head, then len bytes of name with padding. For "icons"
        // that is 16 and 16, so at goes from 0 to 32.
        at += ssize_t(sizeof(inotify_event) + event->len);
    }
    // A folder made open and closed afterwards would add "attrib icons", though its mode at the
    // end would be the same.
    QCOMPARE(seen, QStringList{"create icons"});
    // One there already, open to others, is closed to them.
    QVERIFY(::mkdir(QFile::encodeName(dir.filePath("open")).constData(), 0755) == 0);
    QVERIFY(OpenPrivateFolder(*parent, "open"));
    QCOMPARE(modeOf(dir.filePath("open")), 0700u);
}

void TestSafeWrite::theSweepLeavesAnotherUsersFileAlone()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to give a file to another user; runs in CI's root pass");
    // The child ends at once and waitpid() collects it, which leaves the number of a process that
    // has ended, for the names below.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // Taken from a name made now, so that the files below look like temporaries of the current
    // boot and only their process is gone.
    const QByteArray boot = TemporaryName().split('-').at(1);
    const QByteArray dead = ".zelm-" + boot + '-' + QByteArray::number(qint64(gone));
    QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.path(), QString::fromLatin1(dead + "-mine.tmp"), "x"));
    QVERIFY(test::writeBytes(dir.path(), QString::fromLatin1(dead + "-theirs.tmp"), "x"));
    const QByteArray theirs =
        QFile::encodeName(dir.filePath(QString::fromLatin1(dead))) + "-theirs.tmp";
    QVERIFY(::chown(theirs.constData(), 65534, 65534) == 0); // nobody's
    // An ordinary write into the folder is what sets off the sweep.
    QVERIFY(WriteFileSafely(QFile::encodeName(dir.filePath("page.html")), "new"));
    // The file of the user running the test is gone; the other stays, although root would have had
    // the right to remove it.
    QCOMPARE(test::entriesOf(dir.path()),
             (QStringList{QString::fromLatin1(dead + "-theirs.tmp"), "page.html"}));
}

void TestSafeWrite::onARealFuseMount()
{
    QTemporaryDir dir;
    const QString at = dir.filePath("mount");
    // Declared after dir and so destroyed before it, while the folder around the mount point still
    // exists.
    test::FuseMount mount(dir.filePath("disk"), at);
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    SafeWriteOptions never;
    never.replace = Replace::Never;
    const QByteArray path = QFile::encodeName(at + "/new.url");
    // No watcher is set here: the refusals, if any, come from the mounted file system itself.
    const Result<> written = WriteFileSafely(path, "first", never);
    QVERIFY2(written, qPrintable(ReasonText(written.failure())));
    QCOMPARE(WriteFileSafely(path, "second", never).error(), EEXIST);
    QVERIFY(WriteFileSafely(QFile::encodeName(at + "/page.html"), "old"));
    QVERIFY(WriteFileSafely(QFile::encodeName(at + "/page.html"), "new"));
    QVERIFY(test::writeBytes(at, "Favorites/Gone.url", "gone"));
    // Dead does not exist yet, so the move has to make the folder on its way.
    const Result<> moved =
        moveInto(at + "/Favorites", "Gone.url", QFile::encodeName(at), "Dead/Gone.url");
    QVERIFY2(moved, qPrintable(ReasonText(moved.failure())));
    QCOMPARE(test::filesUnder(at), (QStringList{"Dead/Gone.url", "new.url", "page.html"}));
    QCOMPARE(test::readBytes(at + "/new.url"), QByteArray("first"));
    QCOMPARE(test::readBytes(at + "/page.html"), QByteArray("new"));
}

QTEST_GUILESS_MAIN(TestSafeWrite)
#include "tst_safewrite.moc"
