#include "pagegen/PageStream.h"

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

constexpr size_t kBatchLength = 128;       // shortcuts handed on together
constexpr size_t kBatchesAhead = 64;       // batches listed ahead of the builder at most
constexpr int kReaders = 2;                // threads reading shortcuts
constexpr qsizetype kFlushBytes = 1 << 18; // the page goes out in pieces of about this size

struct Shortcut
{
    QString item;
    SharedFolder folder;
    QByteArray name;
    QByteArray bytes;
    int error = 0;
};

struct Batch
{
    std::vector<Shortcut> shortcuts;
    bool read = false;
};

// The shortcuts on their way: the walking thread lists them in batches, the reading threads
// read whole batches, and the building thread takes them in list order once read. Batches keep
// the threads from waiting on each other's lock for every single file.
class Pipeline
{
public:
    /** From the walker: false once the builder has given up. */
    bool listed(std::shared_ptr<Batch> batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_inOrder.size() < kBatchesAhead || m_stopped; });
        if (m_stopped)
            return false;
        m_inOrder.push_back(batch);
        m_toRead.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }

    void listingEnded()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_listingEnded = true;
        m_changed.notify_all();
    }

    /** For a reader: the next batch to read, or nothing once there is none to come. */
    std::shared_ptr<Batch> toRead()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_toRead.empty() || m_listingEnded || m_stopped; });
        if (m_toRead.empty() || m_stopped)
            return nullptr;
        std::shared_ptr<Batch> batch = std::move(m_toRead.front());
        m_toRead.pop_front();
        return batch;
    }

    void wasRead(Batch& batch)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        batch.read = true;
        m_changed.notify_all();
    }

    /** For the builder: the next batch in list order once it is read; nothing at the end. */
    std::shared_ptr<Batch> next()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] {
            return (!m_inOrder.empty() && m_inOrder.front()->read) ||
                   (m_inOrder.empty() && m_listingEnded);
        });
        if (m_inOrder.empty())
            return nullptr;
        std::shared_ptr<Batch> batch = std::move(m_inOrder.front());
        m_inOrder.pop_front();
        m_changed.notify_all();
        return batch;
    }

    /** The builder gives up: nothing more is listed or read. */
    void stop()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Batch>> m_inOrder;
    std::deque<std::shared_ptr<Batch>> m_toRead;
    bool m_listingEnded = false;
    bool m_stopped = false;
};

// The lister's target on the walking thread: the selected shortcuts, with their open folders.
class ListingTarget final : public ListTarget
{
public:
    ListingTarget(Pipeline& pipeline, const std::optional<QString>& select)
        : m_pipeline(pipeline), m_select(select)
    {}
    ListingTarget(const ListingTarget&) = delete;
    ListingTarget& operator=(const ListingTarget&) = delete;

    void Clear() override {}
    void SetVisible(bool) override {}
    void AddItem(const QString& item, const QByteArray&) override
    {
        // Only reached for a target used without folder handles; nothing to read it by.
        add({item, {}, {}, {}, ENOENT});
    }
    void AddFile(const QString& item, const QByteArray&, const SharedFolder& folder,
                 const QByteArray& name) override
    {
        if (!m_select || IsSelectedBy(item, *m_select))
            add({item, folder, name, {}, 0});
    }

    /** Hands the last batch on, as the walk ends. */
    void send()
    {
        if (m_batch && !m_batch->shortcuts.empty() && !m_pipeline.listed(m_batch))
            m_stopped = true;
        m_batch.reset();
    }

private:
    void add(Shortcut shortcut)
    {
        if (m_stopped)
            return;
        if (!m_batch)
            m_batch = std::make_shared<Batch>();
        m_batch->shortcuts.push_back(std::move(shortcut));
        if (m_batch->shortcuts.size() >= kBatchLength)
            send();
    }

    Pipeline& m_pipeline;
    const std::optional<QString>& m_select;
    std::shared_ptr<Batch> m_batch;
    bool m_stopped = false;
};

void readBatches(Pipeline& pipeline)
{
    while (std::shared_ptr<Batch> batch = pipeline.toRead()) {
        for (Shortcut& shortcut : batch->shortcuts) {
            if (!shortcut.folder)
                continue;
            ReadResult read =
                ReadRegularFileAt(*shortcut.folder, shortcut.name, kShortcutReadLimit);
            shortcut.bytes = std::move(read.bytes);
            shortcut.error = read.error;
            shortcut.folder.reset(); // its folder may close once no shortcut needs it
        }
        pipeline.wasRead(*batch);
    }
}

} // namespace

ListingResult StreamLinkPage(const PageRequest& request,
                             const std::function<bool(QByteArrayView)>& out,
                             const EntryFailed& entryFailed)
{
    const QString title = request.title ? *request.title : request.parts.title;
    const QString head = ReplaceColorTags(request.parts.body, request.colors);
    const EntryPattern pattern(ReplaceColorTags(request.parts.main, request.colors));

    Pipeline pipeline;
    ListingResult listing;
    std::thread walker([&] {
        ListingTarget target(pipeline, request.select);
        listing = ListShortcuts(target, request.favouritesFolder,
                                RootLengthOf(request.favouritesFolder), {});
        target.send();
        pipeline.listingEnded();
    });
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&] { readBatches(pipeline); });

    QByteArray bytes = EncodeAnsi(PageHead(title, head));
    QString line;
    FavouriteEntry entry;
    bool writing = true;
    while (std::shared_ptr<Batch> batch = pipeline.next()) {
        for (const Shortcut& shortcut : batch->shortcuts) {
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
                    break;
            }
        }
        if (!writing) {
            pipeline.stop();
            break;
        }
    }
    walker.join();
    for (std::thread& reader : readers)
        reader.join();
    if (writing && listing.ok) {
        bytes += LinkPageBytes(kPageEnd);
        out(bytes);
    }
    return listing;
}

} // namespace zelm
