// zelm-page --watch on a real folder, and the fingerprint it compares by where it cannot watch.
#include "Fixture.h"
#include "platform/TreeWatch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zelm;

namespace {

// The template's one row: each shortcut's title and address, so that a page tells what it
// listed.
constexpr char kTemplate[] =
    "<html><body>\r\n<!--start-->[#TITLE#|#URL#]<!--end-->\r\n</body></html>\r\n";
constexpr char kPageEnd[] = "</Body></Html>\r\n"; // as the page is ended, whatever the template

// zelm-page --watch as a user runs it; what it said on standard error, a line each.
class WatchRun
{
public:
    WatchRun(const QString& favourites, const QString& templ, const QString& output,
             const QStringList& wrapper = {})
    {
        QStringList arguments = wrapper;
        arguments << QStringLiteral(ZELM_PAGE_EXE) << "--watch"
                  << "--folder" << favourites << "--template" << templ << "--encoding"
                  << "utf-8"
                  << "-o" << output;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardError); // what waitForReadyRead waits for
        m_process.start(arguments.takeFirst(), arguments);
        m_process.waitForStarted(10000);
    }
    ~WatchRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    /** Waits until it has said wanted lines that hold what; how many it said. */
    int waitFor(const QString& what, int wanted, int timeoutMs = 20000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (count(what) < wanted && !deadline.hasExpired() &&
               m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        return count(what);
    }

    int count(const QString& what)
    {
        m_said += QString::fromUtf8(m_process.readAllStandardError());
        return int(m_said.split(u'\n').filter(what).size());
    }

    int builds() { return count(QStringLiteral("zelm-page: wrote ")); }
    int waitForBuilds(int wanted) { return waitFor(QStringLiteral("zelm-page: wrote "), wanted); }

    /** Sends the signal and waits for the end; the exit status, -1 for a crash. */
    int stop(int signal)
    {
        ::kill(pid_t(m_process.processId()), signal);
        if (!m_process.waitForFinished(10000))
            return -2;
        count(QString()); // what it said last
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    int waitForEnd()
    {
        if (!m_process.waitForFinished(20000))
            return -2;
        count(QString());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    const QString& said() const { return m_said; }

private:
    QProcess m_process;
    QString m_said;
};

} // namespace

class TestWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void eachChangeMakesANewPage();
    void aBurstMakesOneBuildAndNoPageIsTorn();
    void theRootGoneEndsIt();
    void withoutOutputItRefuses();
    void aLowWatchLimitIsToldOnce();
    void fingerprintChangesWithWhatTheTreeLists();
    void theWatchHearsShortcutsAndFolders_data();
    void theWatchHearsShortcutsAndFolders();
    void theWatchHearsTheRootGo();
    void aFolderLeftUnwatchedFailsTheWatch();

private:
    QString favourites() const { return m_dir->filePath("Favorites"); }
    QString templ() const { return m_dir->filePath("row.html"); }
    QString page() const { return favourites() + "/page.html"; }
    QByteArray pageText() const { return test::readBytes(page()); }
    std::optional<QTemporaryDir> m_dir;
};

void TestWatch::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    QVERIFY(test::writeBytes(m_dir->path(), "row.html", kTemplate));
    QVERIFY(test::writeBytes(favourites(), "News/Daily.url", test::shortcut("http://daily/")));
}

void TestWatch::eachChangeMakesANewPage()
{
    // The page is written into the tree itself: writing it must be no change.
    WatchRun run(favourites(), templ(), page());
    QCOMPARE(run.waitForBuilds(1), 1);
    QVERIFY(run.said().contains("zelm-page: watching 2 folders of " + favourites()));
    QVERIFY(pageText().contains("[Daily|http://daily/]"));

    QVERIFY(test::writeBytes(favourites(), "News/Added.url", test::shortcut("http://added/")));
    QCOMPARE(run.waitForBuilds(2), 2);
    QVERIFY(pageText().contains("[Added|http://added/]"));

    // Written in place, as an editor saves.
    QFile edited(favourites() + "/News/Added.url");
    QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(edited.write(test::shortcut("http://edited/")) > 0);
    edited.close();
    QCOMPARE(run.waitForBuilds(3), 3);
    QVERIFY(pageText().contains("[Added|http://edited/]"));

    QVERIFY(QFile::remove(favourites() + "/News/Added.url"));
    QCOMPARE(run.waitForBuilds(4), 4);
    QVERIFY(!pageText().contains("Added"));

    QVERIFY(QDir(favourites()).rename("News", "ニュース"));
    QCOMPARE(run.waitForBuilds(5), 5);
    QVERIFY(pageText().contains("[Daily|http://daily/]"));

    // A folder made now is watched: a shortcut in it is a change.
    QVERIFY(QDir(favourites()).mkdir("New"));
    QCOMPARE(run.waitForBuilds(6), 6);
    QVERIFY(test::writeBytes(favourites(), "New/Fresh.url", test::shortcut("http://fresh/")));
    QCOMPARE(run.waitForBuilds(7), 7);
    QVERIFY(pageText().contains("[Fresh|http://fresh/]"));

    // A file that is no shortcut changes nothing: the next build is the next shortcut's.
    QVERIFY(test::writeBytes(favourites(), "New/notes.txt", "x"));
    QVERIFY(test::writeBytes(favourites(), "New/Last.url", test::shortcut("http://last/")));
    QCOMPARE(run.waitForBuilds(8), 8);
    QVERIFY(pageText().contains("[Last|http://last/]"));

    QCOMPARE(run.stop(SIGTERM), 0);
    QCOMPARE(run.builds(), 8);
    // Nothing but the page and the shortcuts is left behind.
    QCOMPARE(QDir(favourites()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.html"});
}

void TestWatch::aBurstMakesOneBuildAndNoPageIsTorn()
{
    WatchRun run(favourites(), templ(), page());
    QCOMPARE(run.waitForBuilds(1), 1);
    const QByteArray first = pageText();
    QVERIFY(first.endsWith(kPageEnd));

    // A reader that reads the page over and over while it is rebuilt: each read is a whole page.
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (reading) {
            const QByteArray text = test::readBytes(page());
            if (!text.startsWith(first.left(40)) || !text.endsWith(kPageEnd))
                ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        QVERIFY(test::writeBytes(
            favourites(), QStringLiteral("Burst/Site %1.url").arg(i, 4, 10, QLatin1Char('0')),
            test::shortcut("http://burst/" + QByteArray::number(i))));
    }
    QCOMPARE(run.waitForBuilds(2), 2);
    // The one build after the burst saw all of it.
    QCOMPARE(pageText().count("http://burst/"), 1000);
    // And no second build followed: the next is the next change's.
    QVERIFY(test::writeBytes(favourites(), "After.url", test::shortcut("http://after/")));
    QCOMPARE(run.waitForBuilds(3), 3);
    QVERIFY(pageText().contains("[After|http://after/]"));
    reading = false;
    reader.join();
    QCOMPARE(run.stop(SIGINT), 0);
    QCOMPARE(run.builds(), 3);
    QVERIFY(reads > 0);
    QCOMPARE(torn.load(), 0);
}

void TestWatch::theRootGoneEndsIt()
{
    const QString output = m_dir->filePath("page.html");
    WatchRun run(favourites(), templ(), output);
    QCOMPARE(run.waitForBuilds(1), 1);
    QVERIFY(QDir(favourites()).removeRecursively());
    QCOMPARE(run.waitForEnd(), 2);
    QVERIFY2(run.said().contains("zelm-page: the folder " + favourites() + " is gone"),
             qPrintable(run.said()));
}

void TestWatch::withoutOutputItRefuses()
{
    const test::ToolRun run =
        test::runTool(QStringLiteral(ZELM_PAGE_EXE),
                      {"--watch", "--folder", favourites(), "--template", templ()});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err,
             QByteArray("zelm-page: --watch writes the page again and again: it needs -o OUT\n"));
}

void TestWatch::aLowWatchLimitIsToldOnce()
{
    // A user namespace has a watch limit of its own, which its owner may set: three watches
    // for a tree of five folders.
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        QSKIP("unshare is not installed");
    QProcess probe;
    probe.start(unshare, {"-r", "sh", "-c", "echo 3 > /proc/sys/user/max_inotify_watches"});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        QSKIP("this system gives no user namespace with a watch limit of its own");
    for (const char* folder : {"A", "B", "C"})
        QVERIFY(QDir(favourites()).mkpath(QLatin1String(folder)));
    const QString output = m_dir->filePath("page.html");
    WatchRun run(favourites(), templ(), output,
                 {unshare, "-r", "sh", "-c",
                  "echo 3 > /proc/sys/user/max_inotify_watches && exec \"$0\" \"$@\""});
    QCOMPARE(run.waitForBuilds(1), 1);
    // Changes now wait for the next look, a minute on: the page stays as it is meanwhile.
    QVERIFY(test::writeBytes(favourites(), "A/Later.url", test::shortcut("http://later/")));
    QCOMPARE(run.stop(SIGTERM), 0);
    QCOMPARE(run.count("fs.inotify.max_user_watches"), 1);
    QVERIFY2(run.said().contains("zelm-page: cannot watch every folder of " + favourites() +
                                 ": the system's limit (fs.inotify.max_user_watches) is too low "
                                 "for it; looking for changes once a minute instead"),
             qPrintable(run.said()));
    QCOMPARE(run.builds(), 1);
}

void TestWatch::fingerprintChangesWithWhatTheTreeLists()
{
    // The look a minute makes where the tree cannot be watched: each change the page would
    // show moves the fingerprint, a file that is no shortcut does not.
    const QByteArray root = QFile::encodeName(favourites());
    const auto print = [&] {
        const Result<quint64> value = TreeFingerprint(root);
        return value ? *value : 0;
    };
    const quint64 start = print();
    QVERIFY(start != 0);
    QCOMPARE(print(), start);
    QVERIFY(test::writeBytes(favourites(), "News/notes.txt", "x"));
    QCOMPARE(print(), start);
    const quint64 withNotes = start;

    QVERIFY(test::writeBytes(favourites(), "News/Added.url", test::shortcut("http://a/")));
    const quint64 added = print();
    QVERIFY(added != withNotes);
    QVERIFY(test::writeBytes(favourites(), "News/Added.url", test::shortcut("http://longer/")));
    const quint64 edited = print();
    QVERIFY(edited != added);
    QVERIFY(QDir(favourites()).mkdir("Empty"));
    const quint64 withFolder = print();
    QVERIFY(withFolder != edited);
    QVERIFY(QDir(favourites()).rename("News", "Other"));
    const quint64 renamed = print();
    QVERIFY(renamed != withFolder);
    QVERIFY(QFile::remove(favourites() + "/Other/Added.url"));
    QVERIFY(print() != renamed);
    QVERIFY(!TreeFingerprint(QFile::encodeName(m_dir->filePath("missing"))));
}

void TestWatch::theWatchHearsShortcutsAndFolders_data()
{
    // Each change against the tree of init(): Favorites/News/Daily.url.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("shortcuts");
    QTest::addColumn<bool>("folders");
    QTest::newRow("a shortcut added") << "write News/New.url" << true << false;
    QTest::newRow("a shortcut in capitals") << "write News/NEW.URL" << true << false;
    QTest::newRow("a shortcut edited") << "write News/Daily.url" << true << false;
    QTest::newRow("a shortcut removed") << "remove News/Daily.url" << true << false;
    QTest::newRow("a shortcut renamed") << "rename News/Daily.url News/Other.url" << true << false;
    QTest::newRow("a folder added") << "mkdir Sub" << true << true;
    QTest::newRow("a folder renamed") << "rename News Old" << true << true;
    QTest::newRow("a file that is no shortcut") << "write News/notes.txt" << false << false;
    QTest::newRow("a page written in the tree, as -o writes it")
        << "write .page.tmp; rename .page.tmp page.html" << false << false;
    QTest::newRow("a name that only starts like one") << "write News/a.url.txt" << false << false;
}

void TestWatch::theWatchHearsShortcutsAndFolders()
{
    QFETCH(QString, change);
    QFETCH(bool, shortcuts);
    QFETCH(bool, folders);
    TreeWatch watch;
    QVERIFY(watch.watch(QFile::encodeName(favourites())));
    QCOMPARE(watch.folders(), 2);
    for (const QString& step : change.split(QStringLiteral("; "))) {
        const QStringList words = step.split(u' ');
        const QString path = favourites() + '/' + words[1];
        if (words[0] == "write")
            QVERIFY(test::writeBytes(favourites(), words[1], test::shortcut("http://x/")));
        else if (words[0] == "remove")
            QVERIFY(QFile::remove(path));
        else if (words[0] == "mkdir")
            QVERIFY(QDir().mkdir(path));
        else if (words[0] == "rename")
            QVERIFY(QDir().rename(path, favourites() + '/' + words[2]));
    }
    // The kernel queued the events as each call returned.
    const TreeWatch::Changes changes = watch.take();
    QCOMPARE(changes.shortcuts, shortcuts);
    QCOMPARE(changes.folders, folders);
    QVERIFY(!changes.rootGone);
}

void TestWatch::theWatchHearsTheRootGo()
{
    TreeWatch watch;
    QVERIFY(watch.watch(QFile::encodeName(favourites())));
    QVERIFY(QDir(favourites()).removeRecursively());
    QVERIFY(watch.take().rootGone);
    QCOMPARE(watch.watch(QFile::encodeName(favourites())).error(), ENOENT);
}

void TestWatch::aFolderLeftUnwatchedFailsTheWatch()
{
    // Forty folders deep, with a dozen descriptors to spare: the walk runs out of them on the
    // way down. Folders left unwatched then would miss their changes without a word; the
    // watch fails instead, and its follower looks once a minute.
    QString deep = favourites();
    for (int level = 0; level < 40; ++level)
        deep += QStringLiteral("/d%1").arg(level);
    QVERIFY(QDir().mkpath(deep));
    const pid_t child = ::fork();
    if (child == 0) {
        const int open = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size());
        const rlimit few{rlim_t(open + 12), rlim_t(open + 12)};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
            ::_exit(3);
        TreeWatch watch;
        const Result<> watched = watch.watch(QFile::encodeName(favourites()));
        ::_exit(!watched && watched.error() == EMFILE ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(TestWatch)
#include "tst_watch.moc"
