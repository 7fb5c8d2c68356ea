#include "listing/ShortcutStream.h"

#include "platform/FileAccess.h"
#include "platform/FolderBudget.h"
#include "platform/Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace zelm {
namespace {

constexpr size_t kBatchLength = 128; // shortcuts handed on together
// Batches listed ahead of the builder at most: four for each reader keep them busy; more only
// held memory (64 ran no faster at a million shortcuts, and held 2 MiB more).
constexpr size_t kBatchesAhead = 16;
// Threads reading shortcuts: the disk serves several readers at once, and three or four keep
// the walk from waiting on the reads; one core is left to the walker and one to the builder.
int readerCount()
{
    static const int readers = std::clamp(CoreCount() - 2, 2, 4);
    return readers;
}

// The most readers that have a core each, the walker's, its files' and the builder's aside:
// more than readerCount() only where the readers, not the disk, hold the walk up.
int readersForCores()
{
    static const int readers = std::clamp(CoreCount() - 3, readerCount(), kMostReaders);
    return readers;
}

// Listed shortcuts on their way, handed on together: where to read each until it is read, then
// what it gave.
using Batch = std::vector<StreamedShortcut>;
using BatchWork = OrderedWork<Batch>;

// The shortcuts on their way: the walking thread lists them in batches, the reading threads
// read whole batches, and the building thread takes them in list order once read. Batches keep
// the threads from waiting on each other for every single file, and each change wakes only the
// thread that can go on: one reader for a listed batch, the builder when the batch it waits
// for is read, the walker when there is room again.
class Pipeline
{
public:
    /** From the walker: false once the builder has given up. */
    bool listed(Batch batch)
    {
        // No room while most batches ahead are still to read: the readers are what holds the
        // walk up, not the builder.
        if (m_batches.ahead() >= kBatchesAhead && m_batches.toDo() * 2 >= kBatchesAhead)
            ++m_readersBehind;
        return m_batches.put(std::move(batch));
    }

    void listingEnded() { m_batches.close(); }

    /**
     * For a reader: the next batch to read, or nothing once there is none to come. The batches
     * the builder is done with are let go here, on the reader's thread, not on the builder's.
     */
    BatchWork::JobPtr toRead()
    {
        m_spent.popAll();
        return m_batches.work();
    }

    void wasRead(const BatchWork::JobPtr& batch) { m_batches.done(batch); }

    /** For the builder: the next batch in list order once it is read; nothing at the end. */
    BatchWork::JobPtr next() { return m_batches.next(); }

    /** From a reader: a batch whose reads waited on the disk. */
    void waitedOnTheDisk() { ++m_waited; }
    /** For the builder: how many batches waited on the disk since it last asked. */
    int takeWaited() { return m_waited.exchange(0); }
    /** For the builder: how often the walk waited on the readers since it last asked. */
    int takeReadersBehind() { return m_readersBehind.exchange(0); }

    /** From the builder: a batch it has handed on whole, for a reader to let go. */
    void spent(BatchWork::JobPtr batch) { m_spent.push(std::move(batch)); }

    /** The builder gives up: nothing more is listed or read, and the walk ends. */
    void stop() { m_batches.stop(); }
    bool stopped() const { return m_batches.stopped(); }

private:
    BatchWork m_batches{kBatchesAhead};
    BoundedQueue<BatchWork::JobPtr> m_spent; // let go by the next reader to take a batch
    std::atomic<int> m_waited{0};
    std::atomic<int> m_readersBehind{0};
};

// The lister's target on the walking thread: the picked shortcuts, with their open folders.
class ListingTarget final : public ListTarget
{
public:
    // holdFolders: each shortcut carries its open folder, for the readers to read it by or for
    // the caller to keep; keepFolders: the folders stay open to the stream's end.
    ListingTarget(Pipeline& pipeline, const EntryFilter& picked, bool holdFolders, bool keepFolders)
        : m_pipeline(pipeline), m_picked(picked), m_holdFolders(holdFolders),
          m_keepFolders(keepFolders)
    {}
    ListingTarget(const ListingTarget&) = delete;
    ListingTarget& operator=(const ListingTarget&) = delete;

    void Clear() override {}
    void SetVisible(bool) override {}
    bool KeepsFolders() const override { return m_keepFolders; }
    bool Stopped() const override { return m_pipeline.stopped(); }
    void AddItem(const ListedEntry& entry) override
    {
        // Only reached for a target used without folder handles; nothing to read it by.
        add({entry, Fail(ENOENT)});
    }
    void AddFile(ListedEntry entry, const SharedFolder& folder, const QByteArray& name,
                 KnownAs known) override
    {
        if (!m_picked || m_picked(entry.path))
            add({std::move(entry), Fail(0), 0, m_holdFolders ? folder : SharedFolder(), name,
                 known});
    }

    /** Hands the last batch on, as the walk ends. */
    void send()
    {
        if (!m_batch.empty() && !m_pipeline.listed(std::move(m_batch)))
            m_stopped = true;
        m_batch = Batch();
    }

private:
    void add(StreamedShortcut shortcut)
    {
        if (m_stopped)
            return;
        if (m_batch.empty()) {
            m_batch.reserve(kBatchLength);
            m_folders = 0;
        }
        if (m_batch.empty() || m_batch.back().folder != shortcut.folder)
            ++m_folders;
        m_batch.push_back(std::move(shortcut));
        if (m_batch.size() >= kBatchLength || m_folders >= m_foldersPerBatch)
            send();
    }

    Pipeline& m_pipeline;
    const EntryFilter& m_picked;
    Batch m_batch;
    size_t m_folders = 0; // in the batch: each holds its folder open until it is read
    // A wide tree has a folder a shortcut: so many batches on their way must hold no more folders
    // than may be open, the walk's own and those waiting to be listed aside.
    const size_t m_foldersPerBatch =
        size_t(std::clamp<long>(FolderRoom() / long(kBatchesAhead + 8), 1, long(kBatchLength)));
    bool m_holdFolders;
    bool m_keepFolders;
    bool m_stopped = false;
};

// The longest path below the root one call opens; PATH_MAX is 4096 with its NUL.
constexpr qsizetype kLongestPath = 4000;

// Where a reader finds a shortcut below root: the folder to open it in, and its name there. A
// path too long for one call is reached a stretch at a time, through folders it opens itself.
struct Reached
{
    const FolderHandle* base = nullptr; // the root, or the folder the walk left open
    std::optional<FolderHandle> held;   // a folder on the way below base, opened by this reader
    QByteArray name;

    const FolderHandle& folder() const { return held ? *held : *base; }
};

Result<Reached> reach(const FolderHandle& root, const QByteArray& relative)
{
    Reached reached{&root, std::nullopt, {}};
    qsizetype from = 0;
    while (relative.size() - from >= kLongestPath) {
        const qsizetype slash = relative.lastIndexOf('/', from + kLongestPath - 1);
        if (slash <= from)
            return Fail(ENAMETOOLONG);
        Result<FolderHandle> next =
            OpenFolderAt(reached.folder(), relative.mid(from, slash - from));
        if (!next)
            return Fail(next.error());
        reached.held = std::move(*next);
        from = slash + 1;
    }
    reached.name = relative.mid(from);
    return reached;
}

// A reader: each shortcut of a batch read in the folder the walk left open for it where the
// batch holds it (as for a run that moves or fixes shortcuts, which acts through that folder
// too), else by its path below root.
void readBatches(Pipeline& pipeline, StreamOptions options, const FolderHandle* root)
{
    // With the root to read by, no reader touches a descriptor another thread opened; so each
    // opens and closes in a table of its own, which the others' opening never holds up.
    if (root && !options.keepFolders)
        (void)UseOwnDescriptorTable();
    const auto read = options.anyScheme ? ReadShortcutAddressAt : ReadShortcutUrlAt;
    const auto addressOf = options.anyScheme ? AddressOfShortcut : UrlOfShortcut; // the same rule
    while (const BatchWork::JobPtr batch = pipeline.toRead()) {
        const ThreadUse before = ThisThreadUse();
        const auto started = std::chrono::steady_clock::now();
        for (StreamedShortcut& shortcut : batch->item) {
            Result<Reached> reached = Fail(ENOENT);
            if (shortcut.folder)
                reached = Reached{shortcut.folder.get(), std::nullopt, shortcut.name};
            else if (root)
                reached = reach(*root, EntryNameBytes(shortcut.entry));
            else
                continue;
            if (!reached) {
                shortcut.read = Fail(reached.error());
                continue;
            }
            if (options.modifiedTimes) {
                // The time from the open that read the file: never one of another file, nor 0.
                const Result<TimedFile> file = ReadTimedFileAt(reached->folder(), reached->name,
                                                               kShortcutReadLimit, shortcut.known);
                if (file) {
                    shortcut.read = addressOf(file->bytes);
                    shortcut.modified = file->modified;
                } else {
                    shortcut.read = file.failure();
                }
            } else {
                shortcut.read = read(reached->folder(), reached->name, shortcut.known);
            }
            if (!options.keepFolders)
                shortcut.folder.reset(); // its folder may close once no shortcut needs it
        }
        const ThreadUse after = ThisThreadUse();
        const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
        if (WaitedOnTheDisk({wall.count(), after.cpuMicroseconds - before.cpuMicroseconds,
                             after.waits - before.waits, qsizetype(batch->item.size())}))
            pipeline.waitedOnTheDisk();
        pipeline.wasRead(batch);
    }
}

// The shortcuts of a list read a little ahead, in list order, on threads of their own, each
// below the folder the list began with, held open; the caller takes them one by one, in
// order. Readers take and hand back runs of entries, so that they meet once a run.
class ReadAhead
{
public:
    ReadAhead(QString folder, ListedEntries entries)
        : m_folder(std::move(folder)), m_entries(std::move(entries)),
          m_root(OpenFolder(RootFolderBytes(m_folder), false))
    {
        if (m_entries.size() <= 1)
            return;
        for (qsizetype i = 0; i < kRunsAhead; ++i)
            putNextRun();
        m_readers.startEach(readerCount(), [this] { read(); });
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead()
    {
        m_runs.stop();
        m_readers.join();
    }

    /** Entry i's reading, once a reader has it; read here when no reader runs. Entries are
     * taken in their order. */
    ShortcutUrl take(qsizetype i)
    {
        if (m_readers.count() == 0)
            return readAt(i);
        const qsizetype run = i / kRun;
        if (run != m_heldRun) {
            Q_ASSERT(run == m_heldRun + 1);
            m_held = std::move(m_runs.next()->item.reads);
            m_heldRun = run;
            putNextRun();
        }
        return std::move(m_held.at(size_t(i - run * kRun)));
    }

private:
    static constexpr qsizetype kRun = kReadRun;
    static constexpr qsizetype kRunsAhead = kRunsReadAhead;

    struct Run
    {
        qsizetype first = 0; // its first entry
        std::vector<ShortcutUrl> reads;
    };

    // Hands the next run to the readers, unless every run is handed: only the caller's thread
    // puts, never more than there is room for, so it never waits here.
    void putNextRun()
    {
        if (m_nextRun * kRun < m_entries.size())
            m_runs.put({m_nextRun++ * kRun, {}});
    }

    // Through the root held open, as the folder stream's readers go, so that neither a path's
    // length nor the folders on its way being renamed meanwhile can send it elsewhere; by the
    // whole path only where the root could not be opened, which then fails with its reason.
    ShortcutUrl readAt(qsizetype i) const
    {
        const ListedEntry& entry = m_entries.at(i);
        if (entry.path.isEmpty())
            return Fail(ENOENT);
        if (!m_root)
            return ReadEntryUrl(m_folder, entry.path, entry.nativePath);
        const Result<Reached> reached = reach(*m_root, EntryNameBytes(entry));
        if (!reached)
            return Fail(reached.error());
        return ReadShortcutUrlAt(reached->folder(), reached->name, KnownAs::Unknown);
    }

    void read()
    {
        // Only the root, opened before, is shared: each reader opens and closes in a table of
        // its own, as the folder stream's do.
        if (m_root)
            (void)UseOwnDescriptorTable();
        while (const OrderedWork<Run>::JobPtr run = m_runs.work()) {
            Run& mine = run->item;
            const qsizetype end = std::min(mine.first + kRun, m_entries.size());
            mine.reads.reserve(size_t(end - mine.first));
            for (qsizetype i = mine.first; i < end; ++i)
                mine.reads.push_back(readAt(i));
            m_runs.done(run);
        }
    }

    const QString m_folder;
    const ListedEntries m_entries;
    const Result<FolderHandle> m_root;
    OrderedWork<Run> m_runs{size_t(kRunsAhead)};
    Workers m_readers;
    // The caller's side: only the caller's thread touches these.
    qsizetype m_nextRun = 0;
    qsizetype m_heldRun = -1;
    std::vector<ShortcutUrl> m_held;
};

} // namespace

bool OneMoreReader(const ReaderSigns& signs)
{
    if (signs.readers < kMostReaders && signs.waitedBatches >= 2)
        return true;
    // The running threads count this one, the builder: a core is free when fewer run than
    // there are cores.
    return signs.readers < signs.readersForCores && signs.readersBehind >= 2 &&
           (!signs.runnable || *signs.runnable < signs.cores);
}

bool WaitedOnTheDisk(const BatchReading& reading)
{
    return reading.files > 0 && reading.waits * 4 >= reading.files &&
           reading.wallMicroseconds > 2 * reading.cpuMicroseconds;
}

void StreamListedShortcuts(const EntrySource& source, const ShortcutSink& sink)
{
    // The count is taken once: entries added during the run belong to the next one.
    const int count = source.entryCount();
    ListedEntries planned;
    planned.reserve(count);
    for (int i = 0; i < count; ++i)
        planned.append(source.entryAt(i).value_or(ListedEntry{}));
    const QString plannedFolder = source.favouritesFolder();
    const std::optional<quint64> plannedChanges = source.changes();
    ReadAhead ahead(plannedFolder, planned);
    for (int i = 0; i < count; ++i) {
        ShortcutUrl early = ahead.take(i);
        if (plannedChanges && source.changes() == plannedChanges) {
            if (!planned.at(i).path.isEmpty() && !sink({planned.at(i), std::move(early)}))
                return;
            continue;
        }
        const std::optional<ListedEntry> listed = source.entryAt(i);
        if (!listed)
            continue;
        // Read ahead under the folder and entry the run began with; at its turn the entry is
        // whatever the source says then, and read again when that differs.
        const QString folder = source.favouritesFolder();
        const StreamedShortcut shortcut{
            *listed, *listed == planned.at(i) && folder == plannedFolder
                         ? std::move(early)
                         : ReadEntryUrl(folder, listed->path, listed->nativePath)};
        if (!sink(shortcut))
            return;
    }
}

ListingResult StreamShortcuts(const QString& favouritesFolder, const EntryFilter& picked,
                              const ShortcutSink& sink, StreamOptions options)
{
    // Each shortcut's folder is open until it is read: the bound the system allows, not the
    // smaller one a session starts with.
    AllowManyOpenFiles();
    Pipeline pipeline;
    ListingResult listing;
    // The readers read each shortcut by its path below the root, held open here; where the
    // caller keeps the folders, or the root does not open, by the folder the walk opened for it.
    const Result<FolderHandle> root = OpenFolder(RootFolderBytes(favouritesFolder), false);
    const FolderHandle* readRoot = root ? &*root : nullptr;
    Workers workers;
    workers.start([&] {
        ListingTarget target(pipeline, picked, options.keepFolders || !readRoot,
                             options.keepFolders);
        const int rootLength = RootLengthOf(favouritesFolder);
        // The walk hands each folder's files to a thread of their own, so that it only walks.
        const ListingThreads threads = ListingThreads::FilesApart;
        listing = options.everyFolder
                      ? ListEveryShortcut(target, favouritesFolder, rootLength, threads)
                      : ListShortcuts(target, favouritesFolder, rootLength, {}, threads);
        target.send();
        pipeline.listingEnded();
    });
    const auto reader = [&] { readBatches(pipeline, options, readRoot); };
    int readers = readerCount();
    workers.startEach(readers, reader);

    bool wanted = true;
    while (wanted) {
        BatchWork::JobPtr batch = pipeline.next();
        if (!batch)
            break;
        for (const StreamedShortcut& shortcut : batch->item) {
            wanted = sink(shortcut);
            if (!wanted)
                break;
        }
        pipeline.spent(std::move(batch));
        ReaderSigns signs{readers,           pipeline.takeWaited(), pipeline.takeReadersBehind(),
                          readersForCores(), std::nullopt,          CoreCount()};
        if (signs.readersBehind >= 2 && readers < signs.readersForCores)
            signs.runnable = RunnableThreads(); // asked only when it could decide
        if (OneMoreReader(signs)) {
            workers.start(reader);
            ++readers;
        }
    }
    if (!wanted)
        pipeline.stop();
    workers.join();
    return listing;
}

} // namespace zelm
