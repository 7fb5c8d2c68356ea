#include "EntrySources.h"
#include "Fixture.h"
#include "listing/ShortcutStream.h"
#include "platform/CodePage.h"
#include "platform/SystemError.h"
#include "platform/Workers.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <QThread>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zelm;
using test::EntriesFor;
using test::FixedEntrySource;

namespace {

// How many files the watch saw closed, waiting until there are at least wanted or timeoutMs
// have passed.
int closesSeen(int watch, int wanted, int timeoutMs)
{
    // Counts closings of files that were open for reading. One read can bring several events, so
    // the result may exceed wanted; it falls short of it only when the time runs out.
    int seen = 0;
    const QDeadlineTimer deadline(timeoutMs);
    // The kernel writes the event structures straight into this buffer, and the alignment is what
    // allows reading them in place through the cast below.
    alignas(struct inotify_event) char buffer[64 * 1024];
    while (seen < wanted && !deadline.hasExpired()) {
        pollfd ready{watch, POLLIN, 0};
        // The time may run out between the loop's check and this call, so the wait is at least 1
        // ms. A timeout or an interrupted poll goes back to the loop condition, which decides
        // whether to go on.
        if (::poll(&ready, 1, int(std::max<qint64>(deadline.remainingTime(), 1))) <= 0)
            continue;
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        // A failed read gives -1, so this loop does not run and the wait starts again.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            seen += (event->mask & IN_CLOSE_NOWRITE) != 0;
            // Events vary in length: a fixed header is followed by len bytes holding the file name
            // with its padding. Stepping by the header alone would land inside a name.
            at += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
    return seen;
}

// What a sink saw of one shortcut, in a form QCOMPARE can print.
QString describe(const StreamedShortcut& s)
{
    // The failure is tested first, because a shortcut without an address was still read
    // successfully. That separates "failed", with its error number, from "no-url", with error 0.
    const char* outcome = !s.read ? "failed" : s.url() ? "found" : "no-url";
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(s.entry.path, QString::fromLatin1(s.entry.nativePath.toHex()), QLatin1String(outcome),
             s.url() ? *s.url() : QString())
        .arg(s.read.error());
}

// A lone byte E9 before a dot is not valid UTF-8, so a QString cannot hold this name without loss.
// The leading slash lets the text be appended to the root directory.
constexpr char kRawName[] = "/Sub/c\xE9.url";

// A file by its name's bytes, which need not be UTF-8.
bool writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    // The name goes to the system as bytes, without a detour through QString. O_EXCL makes the
    // call fail if the file is already there.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close() stands first so that the descriptor is closed even after a short write.
    return ::close(fd) == 0 && written;
}

// Runs the folder stream to its end and returns one line for each shortcut handed on. The
// listing's result is passed out only to callers that give a pointer for it.
QStringList streamFolder(const QString& folder, const EntryFilter& picked = {},
                         ListingResult* listing = nullptr)
{
    QStringList seen;
    const ListingResult result = StreamShortcuts(folder, picked, [&](const StreamedShortcut& s) {
        seen << describe(s);
        return true;
    });
    if (listing)
        *listing = result;
    return seen;
}

// The same for a source, giving lines of the same form, so the results of the two streams can be
// compared directly.
QStringList streamSource(const EntrySource& source)
{
    QStringList seen;
    StreamListedShortcuts(source, [&](const StreamedShortcut& s) {
        seen << describe(s);
        return true;
    });
    return seen;
}

} // namespace

class TestShortcutStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void folderStreamTellsEachShortcutInListOrder();
    void aPipeHoldingAShortcutIsNoFile();
    void bothStreamsReadAnEntryAlike();
    void orderHoldsPastManyBatches();
    void aDeepTreeComesInTheWalksOrder_data();
    void aDeepTreeComesInTheWalksOrder();
    void filterPicksByShownPath();
    void sinkStopsTheStream_data();
    void sinkStopsTheStream();
    void unlistableFolderFailsWithItsReason();
    void sourceIsAskedAnewForEachEntry();
    void sourceReadAheadKeepsOrderAndChanges();
    void sourceStreamStopsWithReadersAhead();
    void readersAreAddedOnlyForTheDisk_data();
    void readersAreAddedOnlyForTheDisk();
    void aShortcutDeeperThanOnePathIsRead();
    void theWindowsListReadsBelowItsRootToo();
    void oneMoreReaderOnlyWhereItHelps_data();
    void oneMoreReaderOnlyWhereItHelps();
    void theMachinesRunnableThreadsAreCounted();
    void aThreadCountsItsOwnWaitsOnly();

private:
    [[nodiscard]] bool makeMixedFolder() const;
    QString root() const { return m_dir->path(); }
    std::optional<QTemporaryDir> m_dir; // a new one for each test function
};

void TestShortcutStream::init()
{
    // emplace() destroys the previous directory, and its files with it, before it makes the next
    // one, so no test sees another's files.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

// Runs after each test function, also after a failed one. In tests that did not write the file the
// unlink fails, which does no harm and is ignored.
void TestShortcutStream::cleanup()
{
    // QTemporaryDir cannot remove a name that is not UTF-8.
    ::unlink((QFile::encodeName(root()) + kRawName).constData());
}

// A found address, a file without one, a name that is not UTF-8, and a FIFO that must not hang.
bool TestShortcutStream::makeMixedFolder() const
{
    // The order matters for "Sub": writeRaw() creates no folders, so the folder has to exist
    // before the file in it is written.
    return test::writeBytes(root(), "a.url", test::shortcut("http://a.example/")) &&
           test::writeBytes(root(), "b.url", "[InternetShortcut]\r\nIconIndex=0\r\n") &&
           QDir(root()).mkdir("Sub") &&
           writeRaw(QFile::encodeName(root()) + kRawName, test::shortcut("https://c.example/x")) &&
           ::mkfifo(QFile::encodeName(root() + "/d.url").constData(), 0600) == 0;
}

void TestShortcutStream::folderStreamTellsEachShortcutInListOrder()
{
    QVERIFY(test::writeBytes(root(), "a.url", test::shortcut("http://a.example/")));
    QVERIFY(test::writeBytes(root(), "b.url", "[InternetShortcut]\r\nIconIndex=0\r\n"));
    QVERIFY(test::writeBytes(root(), "Sub/c.url", test::shortcut("https://c.example/x")));
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
    // does so here. The test finishes only if the stream notices that this is not a regular file.
    QVERIFY(::mkfifo(QFile::encodeName(root() + "/d.url").constData(), 0600) == 0);
    ListingResult listing;
    const QStringList seen = streamFolder(root(), {}, &listing);
    QVERIFY(listing.ok());
    // The files of the folder itself come before those of its subfolder. The FIFO is handed on as
    // a failed entry in its place, and the stream continues after it with the listing still
    // successful.
    QCOMPARE(seen, (QStringList{
                       "a.url||found|http://a.example/|0",
                       "b.url||no-url||0",
                       QStringLiteral("d.url||failed||%1").arg(kNotRegularFile),
                       "Sub\\c.url||found|https://c.example/x|0",
                   }));
}

void TestShortcutStream::aPipeHoldingAShortcutIsNoFile()
{
    // With a writer at its other end, a pipe's first read gives a shortcut's bytes: only the
    // listing's word that it is no regular file keeps them from passing for its contents.
    const QByteArray path = QFile::encodeName(root() + "/p.url");
    QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    const int pipe = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(pipe >= 0);
    const QByteArray bytes = test::shortcut("http://pipe.example/");
    const bool written = ::write(pipe, bytes.constData(), size_t(bytes.size())) == bytes.size();
    const QStringList seen = streamFolder(root());
    ::close(pipe);
    QVERIFY(written);
    QCOMPARE(seen, QStringList{QStringLiteral("p.url||failed||%1").arg(kNotRegularFile)});
}

void TestShortcutStream::bothStreamsReadAnEntryAlike()
{
    QVERIFY(makeMixedFolder());
    ItemList list;
    QVERIFY(ListShortcuts(list, root(), RootLengthOf(root()), {}).ok());
    FixedEntrySource source;
    source.FavouritesFolder = root();
    source.Entries = list.entries;
    const QStringList fromFolder = streamFolder(root());
    QCOMPARE(fromFolder.size(), 4);
    // The name that is not UTF-8 travels by its bytes and is read by them.
    QVERIFY(
        fromFolder.contains(QStringLiteral("Sub\\c\uFFFD.url|%1|found|https://c.example/x|0")
                                .arg(QString::fromLatin1(QByteArray("Sub/c\xE9.url").toHex()))));
    QCOMPARE(streamSource(source), fromFolder);
}

void TestShortcutStream::orderHoldsPastManyBatches()
{
    QStringList expected;
    // The 700 files are spread over F0 to F17, 40 in each folder but the last, so the order has to
    // hold across folders as well as batches.
    for (int i = 0; i < 700; ++i) {
        const QString name = QStringLiteral("F%1/e%2.url").arg(i / 40).arg(i, 4, 10, QChar(u'0'));
        const QByteArray url = "http://e" + QByteArray::number(i) + ".example/";
        QVERIFY(test::writeBytes(root(), name, test::shortcut(url)));
    }
    ItemList list;
    QVERIFY(ListShortcuts(list, root(), RootLengthOf(root()), {}).ok());
    // The expected order comes from the plain listing. The test thus need not assume where "F10"
    // stands in relation to "F2".
    for (const ListedEntry& entry : list.entries)
        expected << entry.path;
    QStringList streamed;
    const ListingResult listing = StreamShortcuts(root(), {}, [&](const StreamedShortcut& s) {
        streamed << s.entry.path;
        return true;
    });
    QVERIFY(listing.ok());
    QCOMPARE(streamed, expected);
}

void TestShortcutStream::aDeepTreeComesInTheWalksOrder_data()
{
    QTest::addColumn<bool>("everyFolder");
    QTest::newRow("the page's shortcuts") << false;
    QTest::newRow("every shortcut") << true;
}

// Far more folders than are handed on ahead, some named in code page 932, with shortcuts beside
// subfolders too: the stream gives the entries the single-threaded walk lists, in its order.
void TestShortcutStream::aDeepTreeComesInTheWalksOrder()
{
    QFETCH(bool, everyFolder);
    test::RawNames tree(root());
    const QByteArray japanese[] = {"\x8e\xef\x96\xa1", "\x8e\x64\x8e\x96"}; // 趣味, 仕事
    int n = 0;
    for (int a = 0; a < 6; ++a) {
        // Top folders 0 and 3 get Japanese names and the others "Top" with their number, so both
        // kinds of name have to be put in order together.
        const QByteArray top =
            a % 3 == 0 ? japanese[a % 2] + QByteArray::number(a) : "Top" + QByteArray::number(a);
        QVERIFY(tree.write(top + "/beside.url", test::shortcut("http://beside.example/")));
        for (int b = 0; b < 10; ++b) {
            const QByteArray folder =
                top + "/" + (b % 4 == 1 ? japanese[b % 2] : "Sub") + QByteArray::number(b);
            // The n % 7 prefix makes the order by name differ from the order of creation: files 6,
            // 7 and 8 share a folder and are named s6-6, s0-7 and s1-8.
            for (int i = 0; i < 3; ++i, ++n)
                QVERIFY(tree.write(folder + "/s" + QByteArray::number(n % 7) + "-" +
                                       QByteArray::number(n) + ".url",
                                   test::shortcut("http://s" + QByteArray::number(n) + ".test/")));
        }
    }
    ItemList list;
    const int rootLength = RootLengthOf(root());
    QVERIFY((everyFolder ? ListEveryShortcut(list, root(), rootLength)
                         : ListShortcuts(list, root(), rootLength, {}))
                .ok());
    // 6 top folders with 10 subfolders of 3 files make 180. The 6 "beside.url" files lie next to
    // subfolders and are listed only when shortcuts from every folder are wanted, which makes 186.
    QCOMPARE(list.entries.size(), everyFolder ? 186 : 180);
    QStringList expected;
    // The name's bytes are added because two different names can be shown alike once they are
    // decoded; the hex form keeps them apart.
    for (const ListedEntry& entry : list.entries)
        expected << entry.path + u' ' + QString::fromLatin1(entry.nativePath.toHex());
    QStringList streamed;
    StreamOptions options;
    options.everyFolder = everyFolder;
    const ListingResult listing = StreamShortcuts(
        root(), {},
        [&](const StreamedShortcut& s) {
            streamed << s.entry.path + u' ' + QString::fromLatin1(s.entry.nativePath.toHex());
            // A shortcut without an address would end the stream here and leave the list short, so
            // the comparison below also shows that the files were read properly.
            return s.url() != nullptr;
        },
        options);
    QVERIFY(listing.ok());
    QCOMPARE(streamed, expected);
}

void TestShortcutStream::filterPicksByShownPath()
{
    QVERIFY(test::writeBytes(root(), "News/a.url", test::shortcut("http://a.example/")));
    QVERIFY(test::writeBytes(root(), "news/b.url", test::shortcut("http://b.example/")));
    QVERIFY(test::writeBytes(root(), "c.url", test::shortcut("http://c.example/")));
    QStringList asked;
    const QStringList seen = streamFolder(root(), [&](const QString& path) {
        // Notes what the filter is asked, to show that it gets the shown path with its backslash,
        // once for each shortcut, the rejected ones included.
        asked << path;
        return path.startsWith(QLatin1String("News\\"));
    });
    // The prefix is compared with its letter case, so "news\b.url" is left out although it differs
    // from the accepted folder in one letter.
    QCOMPARE(seen, QStringList{"News\\a.url||found|http://a.example/|0"});
    // Sorted first, because the order in which the filter is asked is not part of what this test
    // promises.
    asked.sort();
    QCOMPARE(asked, (QStringList{"News\\a.url", "c.url", "news\\b.url"}));
}

void TestShortcutStream::sinkStopsTheStream_data()
{
    QTest::addColumn<int>("shortcuts");
    QTest::addColumn<int>("stopAfter");
    QTest::newRow("within the first batch") << 300 << 3;
    // Here the sink's false arrives together with the natural end of the stream, and both have to
    // lead to one clean finish.
    QTest::newRow("at the last one") << 300 << 300;
    // More than the walker may list ahead: it must not wait for room forever.
    QTest::newRow("with the walker far ahead") << 9000 << 1;
}

void TestShortcutStream::sinkStopsTheStream()
{
    QFETCH(int, shortcuts);
    QFETCH(int, stopAfter);
    for (int i = 0; i < shortcuts; ++i)
        QVERIFY(test::writeBytes(root(), QStringLiteral("F%1/%2.url").arg(i / 100).arg(i),
                                 test::shortcut("http://x.example/")));
    int handed = 0;
    const ListingResult listing =
        StreamShortcuts(root(), {}, [&](const StreamedShortcut&) { return ++handed < stopAfter; });
    QCOMPARE(handed, stopAfter);
    // Stopping early is the caller's choice and is not reported as a failure of the listing.
    QVERIFY(listing.ok());
}

void TestShortcutStream::unlistableFolderFailsWithItsReason()
{
    ListingResult listing;
    const QStringList seen = streamFolder(root() + "/missing", {}, &listing);
    QVERIFY(seen.isEmpty());
    QVERIFY(!listing.ok());
    // The result keeps the system's error number and the path it belongs to, so a caller can say
    // which folder failed and why.
    QCOMPARE(listing.error(), ENOENT);
    QCOMPARE(listing.path(), root() + "/missing");
}

void TestShortcutStream::sourceIsAskedAnewForEachEntry()
{
    // Two folders holding the same names: the folder named at an entry's turn is read.
    QVERIFY(test::writeBytes(root(), "one/a.url", test::shortcut("http://one.example/a")));
    QVERIFY(test::writeBytes(root(), "one/b.url", test::shortcut("http://one.example/b")));
    QVERIFY(test::writeBytes(root(), "two/a.url", test::shortcut("http://two.example/a")));
    QVERIFY(test::writeBytes(root(), "two/b.url", test::shortcut("http://two.example/b")));
    FixedEntrySource source;
    source.FavouritesFolder = root() + "/one";
    source.Entries = EntriesFor({"a.url", "b.url", "gone.url"});
    QStringList urls;
    StreamListedShortcuts(source, [&](const StreamedShortcut& s) {
        urls << (s.url() ? *s.url() : QStringLiteral("(none)"));
        source.FavouritesFolder = root() + "/two";
        source.Entries.removeLast(); // the list shrinks: the third is no longer there
        return true;
    });
    QCOMPARE(urls, (QStringList{"http://one.example/a", "http://two.example/b"}));
}

void TestShortcutStream::sourceReadAheadKeepsOrderAndChanges()
{
    // More entries than are read ahead, so the readers go round their slots several times.
    FixedEntrySource source;
    source.FavouritesFolder = root();
    QStringList expected;
    for (int i = 0; i < 1000; ++i) {
        const QString name = QStringLiteral("e%1.url").arg(i, 4, 10, QChar(u'0'));
        QVERIFY(
            test::writeBytes(root(), name, test::shortcut("http://e/" + QByteArray::number(i))));
        source.Entries.append(ListedEntry{name, {}});
        expected << QStringLiteral("http://e/%1").arg(i);
    }
    QVERIFY(test::writeBytes(root(), "other.url", test::shortcut("http://other/")));
    // At the 10th entry the 500th is swapped for another file: read ahead, it is read again.
    expected[500] = QStringLiteral("http://other/");
    QStringList urls;
    StreamListedShortcuts(source, [&](const StreamedShortcut& s) {
        urls << (s.url() ? *s.url() : QStringLiteral("(none)"));
        if (urls.size() == 10)
            source.Entries[500] = ListedEntry{QStringLiteral("other.url"), {}};
        return true;
    });
    QCOMPARE(urls, expected);
}

void TestShortcutStream::sourceStreamStopsWithReadersAhead()
{
    // The readers have filled every run they may read ahead and wait for room when the sink
    // stops: the stream must end, having handed on just what the sink took.
    FixedEntrySource source;
    source.FavouritesFolder = root();
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("s%1.url").arg(i);
        QVERIFY(
            test::writeBytes(root(), name, test::shortcut("http://s/" + QByteArray::number(i))));
        source.Entries.append(ListedEntry{name, {}});
    }
    // Each file read is told by its closing; the readers stop once they have read the run the
    // caller holds and every run they may read beyond it.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([&] { ::close(watch); });
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(root()).constData(), IN_CLOSE_NOWRITE) >=
            0);
    const int allAhead = int((1 + kRunsReadAhead) * kReadRun);
    int read = 0;
    QStringList urls;
    StreamListedShortcuts(source, [&](const StreamedShortcut& s) {
        if (urls.isEmpty())
            read = closesSeen(watch, allAhead, 10000);
        urls << (s.url() ? *s.url() : QString());
        return urls.size() < 40;
    });
    QCOMPARE(read, allAhead);
    QStringList expected;
    for (int i = 0; i < 40; ++i)
        expected << QStringLiteral("http://s/%1").arg(i);
    QCOMPARE(urls, expected);
}

void TestShortcutStream::readersAreAddedOnlyForTheDisk_data()
{
    // Each row gives the time that passed, the processor time used in it and the number of waits,
    // followed by the expected verdict.
    QTest::addColumn<qint64>("wallUs");
    QTest::addColumn<qint64>("cpuUs");
    QTest::addColumn<qint64>("waits");
    QTest::addColumn<bool>("waited");
    // A batch of 128 shortcuts each time.
    QTest::newRow("a warm cache: busy all the time")
        << qint64(900) << qint64(880) << qint64(0) << false;
    QTest::newRow("a cold cache: a wait for each file")
        << qint64(12000) << qint64(1000) << qint64(128) << true;
    // 32 waits for 128 files is exactly one in four and still counts. The next row has the same
    // times with 31 waits and does not, which fixes the edge.
    QTest::newRow("NFS: a wait for one file in four")
        << qint64(8000) << qint64(1500) << qint64(32) << true;
    QTest::newRow("a few waits in a long batch")
        << qint64(8000) << qint64(1500) << qint64(31) << false;
    // The thread was off the processor for 8000 of 9000 microseconds but did not wait once, so the
    // time was lost to other threads and more readers would not help.
    QTest::newRow("put aside for other threads, never waiting")
        << qint64(9000) << qint64(1000) << qint64(0) << false;
    // Half the files needed a wait, but 1200 of 2000 microseconds were spent working. Enough waits
    // alone are therefore not sufficient.
    QTest::newRow("many short waits, mostly busy")
        << qint64(2000) << qint64(1200) << qint64(64) << false;
}

void TestShortcutStream::readersAreAddedOnlyForTheDisk()
{
    QFETCH(qint64, wallUs);
    QFETCH(qint64, cpuUs);
    QFETCH(qint64, waits);
    QFETCH(bool, waited);
    QCOMPARE(WaitedOnTheDisk({wallUs, cpuUs, waits, 128}), waited);
}

// Eighteen folders of 240-byte names below root, one of them in code page 932 bytes (表計算),
// made by handles, as no path could make them, and deep.url at the bottom: the path below the
// root is over 4,300 bytes, more than one call opens. The path's bytes, "/" between folders.
QByteArray makeDeepShortcut(const QString& root)
{
    int folder = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QByteArray relative;
    for (int level = 0; level < 18 && folder >= 0; ++level) {
        const QByteArray name = level == 9 ? QByteArray("\x95\x5c\x8c\x76\x8e\x5a")
                                           : QByteArray(240, char('a' + level));
        const bool made = ::mkdirat(folder, name.constData(), 0700) == 0;
        const int next =
            made ? ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(folder);
        folder = next;
        relative += name + '/';
    }
    if (folder < 0)
        return {};
    const QByteArray bytes = test::shortcut("http://deep.example/");
    const int file = ::openat(folder, "deep.url", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ::close(folder);
    const bool written =
        file >= 0 && ::write(file, bytes.constData(), size_t(bytes.size())) == bytes.size();
    if (file >= 0)
        ::close(file);
    return written ? relative + "deep.url" : QByteArray();
}

void removeDeepShortcut(const QString& root)
{
    QProcess::execute(QStringLiteral("rm"),
                      {QStringLiteral("-rf"), root + '/' + QString(240, u'a')});
}

void TestShortcutStream::aShortcutDeeperThanOnePathIsRead()
{
    const QByteArray relative = makeDeepShortcut(root());
    QVERIFY(relative.size() > 4096);
    const auto removeTree = qScopeGuard([&] { removeDeepShortcut(root()); });
    QStringList urls;
    const ListingResult listing = StreamShortcuts(root(), {}, [&](const StreamedShortcut& s) {
        urls << (s.url() ? *s.url() : QStringLiteral("error %1").arg(s.read.error()));
        return true;
    });
    QVERIFY(listing.ok());
    QCOMPARE(urls, QStringList{"http://deep.example/"});
}

void TestShortcutStream::theWindowsListReadsBelowItsRootToo()
{
    // The window's 作成 reads its list through the root held open, as the tools read: a path
    // too long to open whole is read all the same.
    const QByteArray relative = makeDeepShortcut(root());
    QVERIFY(relative.size() > 4096);
    const auto removeTree = qScopeGuard([&] { removeDeepShortcut(root()); });
    QVERIFY(test::writeBytes(root(), "a.url", test::shortcut("http://a.example/")));
    QStringList parts;
    for (const QByteArray& part : relative.split('/'))
        parts << NameText(part);
    FixedEntrySource source;
    source.FavouritesFolder = root();
    source.Entries = {{QStringLiteral("a.url"), {}}, {parts.join(u'\\'), relative}};
    QStringList urls;
    StreamListedShortcuts(source, [&](const StreamedShortcut& s) {
        urls << (s.url() ? *s.url() : QStringLiteral("error %1").arg(s.read.error()));
        return true;
    });
    QCOMPARE(urls, (QStringList{"http://a.example/", "http://deep.example/"}));
}

void TestShortcutStream::oneMoreReaderOnlyWhereItHelps_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<int>("waited");   // batches that waited on the disk
    QTest::addColumn<int>("behind");   // times the walk waited for the readers
    QTest::addColumn<int>("runnable"); // -1: the kernel does not say
    QTest::addColumn<bool>("added");
    // Four readers' worth of cores, on a machine of 15.
    QTest::newRow("a slow disk") << 3 << 2 << 0 << 4 << true;
    QTest::newRow("one batch waited") << 3 << 1 << 0 << 4 << false;
    QTest::newRow("a slow disk, past the cores' share") << 6 << 2 << 0 << 4 << true;
    QTest::newRow("a slow disk, at the most readers") << 8 << 9 << 0 << 4 << false;
    QTest::newRow("the walk waits, a core is free") << 3 << 0 << 2 << 4 << true;
    QTest::newRow("the walk waited once") << 3 << 0 << 1 << 4 << false;
    QTest::newRow("the walk waits, the cores' share is there") << 4 << 0 << 5 << 4 << false;
    QTest::newRow("a busy processor: every core taken") << 3 << 0 << 5 << 15 << false;
    QTest::newRow("a busy processor: more ready than cores") << 3 << 0 << 5 << 40 << false;
    QTest::newRow("the kernel does not say: the cores decide") << 3 << 0 << 2 << -1 << true;
}

void TestShortcutStream::oneMoreReaderOnlyWhereItHelps()
{
    QFETCH(int, readers);
    QFETCH(int, waited);
    QFETCH(int, behind);
    QFETCH(int, runnable);
    QFETCH(bool, added);
    const ReaderSigns signs{
        readers, waited, behind, 4, runnable < 0 ? std::nullopt : std::optional<int>(runnable), 15};
    QCOMPARE(OneMoreReader(signs), added);
}

void TestShortcutStream::theMachinesRunnableThreadsAreCounted()
{
    // This thread runs while it asks.
    const std::optional<int> runnable = RunnableThreads();
    if (!runnable)
        QSKIP("this kernel has no /proc/loadavg");
    QVERIFY2(*runnable >= 1, qPrintable(QString::number(*runnable)));
}

void TestShortcutStream::aThreadCountsItsOwnWaitsOnly()
{
    // A reader's waits say the disk held it up only when they are its own: a thread put aside
    // for busier ones, or another thread's sleeps, must not count.
    const ThreadUse beforeSleeps = ThisThreadUse();
    for (int i = 0; i < 5; ++i)
        QThread::usleep(1000);
    QVERIFY(ThisThreadUse().waits - beforeSleeps.waits >= 5);

    std::atomic<bool> done{false};
    Workers others;
    others.startEach(CoreCount() + 2, [&] {
        while (!done.load(std::memory_order_relaxed)) {
        }
    });
    others.startEach(1, [&] {
        while (!done.load(std::memory_order_relaxed))
            QThread::usleep(200);
    });
    ThreadUse busy;
    std::thread counted([&] {
        const ThreadUse before = ThisThreadUse();
        volatile quint64 sum = 0;
        while (ThisThreadUse().cpuMicroseconds - before.cpuMicroseconds < 30000)
            for (int i = 0; i < 100000; ++i)
                sum = sum + quint64(i);
        const ThreadUse after = ThisThreadUse();
        busy = {after.cpuMicroseconds - before.cpuMicroseconds, after.waits - before.waits};
    });
    counted.join();
    done = true;
    others.join();
    QVERIFY(busy.cpuMicroseconds >= 30000);
    QCOMPARE(busy.waits, qint64(0));
}

// These tests need no window, so they run with a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestShortcutStream)
#include "tst_shortcutstream.moc"
