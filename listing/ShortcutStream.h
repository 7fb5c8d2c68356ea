#pragma once

#include "listing/FileLister.h"
#include "shortcut/ShortcutFile.h"

#include <QString>

#include <functional>
#include <optional>

namespace zelm {

/** A shortcut as the stream hands it on: where it is listed, and what reading it gave. */
struct StreamedShortcut
{
    ListedEntry entry;
    ShortcutUrl read = Fail(0); // as UrlOfShortcut gives it, or AddressOfShortcut when asked
    qint64 modified = 0;        // seconds since 1970, when the stream was asked for times
    SharedFolder folder = {};   // the open folder it lies in, when the stream was asked to keep it
    QByteArray name = {};       // its name in that folder
    KnownAs known = KnownAs::Unknown; // what the listing said the file is

    /** The address as the file holds it, or nullptr for a shortcut without one. */
    const QString* url() const { return FoundUrl(read); }
};

/** Takes each shortcut in list order; false stops the stream, and nothing more is read. */
using ShortcutSink = std::function<bool(const StreamedShortcut&)>;

/**
 * A list of entries that may change while the stream runs, as the window's list does while
 * the Create command lets events run: each entry and the folder are asked for when the entry's
 * turn comes.
 */
class EntrySource
{
public:
    virtual ~EntrySource() = default;
    virtual QString favouritesFolder() const = 0;
    virtual int entryCount() const = 0;
    /** The entry at index i, or nothing when the list no longer holds it. */
    virtual std::optional<ListedEntry> entryAt(int i) const = 0;
    /**
     * A count that moves on whenever the folder or an entry may have changed, so that entries
     * need not be asked for again while it stands still; nothing from a source that cannot tell.
     */
    virtual std::optional<quint64> changes() const { return std::nullopt; }
};

/** The readers of a list take runs of kReadRun entries, at most kRunsReadAhead of them beyond
 * the run the caller takes from. */
inline constexpr qsizetype kReadRun = 32;
inline constexpr qsizetype kRunsReadAhead = 8;

/**
 * Hands on the source's entries in order, on this thread, each as read under the folder the
 * source names at its turn. Two to four threads (by the machine's cores) read ahead by up to
 * kReadRun * kRunsReadAhead entries, under the folder and entries the run began with; an entry
 * whose folder or name differs at its turn is read again there. A file rewritten in place while
 * its entry waits is handed on as it was read ahead.
 */
void StreamListedShortcuts(const EntrySource& source, const ShortcutSink& sink);

/** Which listed entries are read and handed on, by their shown path; empty: all. */
using EntryFilter = std::function<bool(const QString& entryPath)>;

/** What the folder stream lists and tells beyond the page's needs. */
struct StreamOptions
{
    bool everyFolder = false;   // every shortcut (ListEveryShortcut), not the page's list
    bool modifiedTimes = false; // each shortcut's time of its last change
    bool anyScheme = false;     // the address whatever its scheme (AddressOfShortcut)
    bool keepFolders = false;   // each shortcut's open folder, to rewrite or move it by later
};

/** How a reader fared with one batch of shortcuts. */
struct BatchReading
{
    qint64 wallMicroseconds = 0;
    qint64 cpuMicroseconds = 0;
    qint64 waits = 0; // the times the reader waited of itself
    qsizetype files = 0;
};

/**
 * Whether a batch's reads waited on the disk (a cold cache, a slow disk, NFS): it waited for at
 * least one file in four and spent most of its time waiting. A reader put aside for other
 * threads does not wait of itself, so a busy processor is no reason for more readers.
 */
bool WaitedOnTheDisk(const BatchReading& reading);

/** What the stream saw since it last looked, to decide on one more reader by. */
struct ReaderSigns
{
    int readers = 0;             // running now
    int waitedBatches = 0;       // batches whose reads waited on the disk (WaitedOnTheDisk)
    int readersBehind = 0;       // times the walk waited for the readers
    int readersForCores = 0;     // the readers the cores hold, a core each
    std::optional<int> runnable; // the machine's threads running or ready (RunnableThreads)
    int cores = 1;
};

/**
 * One more reader: when two batches waited on the disk, which serves many at once (up to
 * kMostReaders); or when the readers kept the walk waiting twice and a core is free for one
 * more, idle now and not only on paper (where the kernel does not say, the cores alone
 * decide). A busy processor, whose threads are only put aside, is never a reason: more readers
 * would only take turns on it.
 */
bool OneMoreReader(const ReaderSigns& signs);

/** The most readers the folder stream runs: it adds them while the reads wait on the disk,
 * which serves many at once, or, a core each, while the readers keep the walk waiting. */
inline constexpr int kMostReaders = 8;

/**
 * Lists the shortcuts under the folder (ListShortcuts) and hands on those the filter picks, in
 * list order. One thread walks the folder and others read each shortcut relative to its open
 * folder, so memory stays bounded however many there are: two to four readers by the cores,
 * and more, up to kMostReaders, while their reads wait on the disk or, where a core is free,
 * while they keep the walk waiting. The listing's result is returned; on a failed listing the
 * shortcuts handed on so far are not all there are.
 */
ListingResult StreamShortcuts(const QString& favouritesFolder, const EntryFilter& picked,
                              const ShortcutSink& sink, StreamOptions options = {});

} // namespace zelm
