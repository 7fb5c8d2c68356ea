#include "cli/PageStream.h"

#include "pagegen/FavouriteEntry.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zelm {
namespace {

constexpr size_t kQueueLength = 4096;      // shortcuts read ahead of the builder at most
constexpr qsizetype kFlushBytes = 1 << 18; // the page goes out in pieces of about this size

struct ReadShortcut
{
    QString item;
    QByteArray bytes;
    int error = 0;
};

// The shortcuts the walking thread has read, in list order, for the building thread. They pass
// in batches, so that the two threads seldom wait on each other's lock.
class ShortcutQueue
{
public:
    using Batch = std::vector<ReadShortcut>;

    void push(Batch batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [&] { return m_queued < kQueueLength || m_stopped; });
        if (m_stopped)
            return;
        m_queued += batch.size();
        m_batches.push_back(std::move(batch));
        m_ready.notify_one();
    }

    /** The next batch, or an empty one once the walk has ended and all are taken. */
    Batch pop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_batches.empty() || m_finished; });
        if (m_batches.empty())
            return {};
        Batch batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_queued -= batch.size();
        m_room.notify_one();
        return batch;
    }

    void finish()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        m_ready.notify_all();
    }

    /** The builder gives up: the walker reads no more. */
    void stop()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_room.notify_all();
    }

    bool stopped()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopped;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<Batch> m_batches;
    size_t m_queued = 0;
    bool m_finished = false;
    bool m_stopped = false;
};

// The lister's target on the walking thread: each selected shortcut is read while its folder
// is open, and queued in batches.
class ReadingTarget final : public ListTarget
{
public:
    ReadingTarget(ShortcutQueue& queue, const std::optional<QString>& select)
        : m_queue(queue), m_select(select)
    {}
    ~ReadingTarget() override { send(); }
    ReadingTarget(const ReadingTarget&) = delete;
    ReadingTarget& operator=(const ReadingTarget&) = delete;

    void Clear() override {}
    void SetVisible(bool) override {}
    void AddItem(const QString& item, const QByteArray&) override
    {
        // Only reached for a target used without folder handles; nothing to read it by.
        add({item, {}, ENOENT});
    }
    void AddFile(const QString& item, const QByteArray&, const FolderHandle& folder,
                 const QByteArray& name) override
    {
        if (m_select && !IsSelectedBy(item, *m_select))
            return;
        ReadResult read = ReadRegularFileAt(folder, name, kShortcutReadLimit);
        add({item, std::move(read.bytes), read.error});
    }

    /** Hands the batch over, as the walk ends. */
    void send()
    {
        if (!m_batch.empty())
            m_queue.push(std::exchange(m_batch, {}));
    }

private:
    void add(ReadShortcut shortcut)
    {
        m_batch.push_back(std::move(shortcut));
        if (m_batch.size() >= kBatch) {
            if (m_queue.stopped())
                m_batch.clear();
            send();
        }
    }

    static constexpr size_t kBatch = 128;
    ShortcutQueue& m_queue;
    const std::optional<QString>& m_select;
    ShortcutQueue::Batch m_batch;
};

} // namespace

ListingResult StreamLinkPage(const PageRequest& request,
                             const std::function<bool(QByteArrayView)>& out,
                             const EntryFailed& entryFailed)
{
    const QString title = request.title ? *request.title : request.parts.title;
    const QString head = ReplaceColorTags(request.parts.body, request.colors);
    const EntryPattern pattern(ReplaceColorTags(request.parts.main, request.colors));

    ShortcutQueue queue;
    ListingResult listing;
    std::thread walker([&] {
        ReadingTarget target(queue, request.select);
        listing = ListShortcuts(target, request.favouritesFolder,
                                RootLengthOf(request.favouritesFolder), {});
        target.send();
        queue.finish();
    });

    QByteArray bytes = EncodeAnsi(PageHead(title, head));
    QString line;
    FavouriteEntry entry;
    bool writing = true;
    for (ShortcutQueue::Batch batch = queue.pop(); !batch.empty(); batch = queue.pop()) {
        for (const ReadShortcut& shortcut : batch) {
            if (!writing)
                break;
            SplitEntryPath(shortcut.item, entry);
            int failure = shortcut.error;
            const UrlOutcome outcome =
                failure != 0 ? UrlOutcome::Failed : UrlOfShortcut(shortcut.bytes, entry, &failure);
            if (outcome == UrlOutcome::Failed && entryFailed)
                entryFailed(shortcut.item, failure);
            if (outcome != UrlOutcome::Found)
                continue;
            line.clear();
            AppendEntryLine(line, pattern, entry);
            AppendAnsi(bytes, line);
            if (bytes.size() >= kFlushBytes) {
                writing = out(bytes);
                bytes.clear();
                if (!writing)
                    queue.stop();
            }
        }
    }
    walker.join();
    if (writing && listing.ok) {
        bytes += LinkPageBytes(kPageEnd);
        out(bytes);
    }
    return listing;
}

} // namespace zelm
