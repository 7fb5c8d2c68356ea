#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <unordered_set>

namespace zelm {

class FolderHandle;

/**
 * Watches every folder of a tree for the changes that alter what it lists: a shortcut (a name
 * ending in .url, in either case) added, written, renamed or removed, a folder added, renamed
 * or removed. Other files, such as a page written into the tree, are no change.
 */
class TreeWatch
{
public:
    TreeWatch() = default;
    ~TreeWatch();
    TreeWatch(const TreeWatch&) = delete;
    TreeWatch& operator=(const TreeWatch&) = delete;

    /**
     * Watches root and every folder below it, links to folders followed, anew: what was
     * watched before is let go. Fails with ENOSPC where the system's limit on watches is too
     * low for the tree and EMFILE where this user may make no more watchers; the watch is then
     * empty.
     */
    Result<> watch(const QByteArray& root);
    /** The folders watched. */
    int folders() const { return int(m_watches.size()); }
    /** The descriptor to wait on: readable when changes wait. */
    int fd() const { return m_fd; }

    struct Changes
    {
        bool shortcuts = false; // the tree lists something else now
        bool folders = false;   // folders came or went: watch() again before relying on it
        bool rootGone = false;  // the root itself was removed or moved away
    };
    /** Reads the changes that wait, without waiting for more. */
    Changes take();

private:
    Result<> add(const FolderHandle* parent, const QByteArray& name, const QByteArray& shownPath);
    void close();

    int m_fd = -1;
    int m_rootWatch = -1;
    std::unordered_set<int> m_watches;
};

/**
 * A value that changes when what the tree lists changes: the names of its folders and
 * shortcuts, and each shortcut's size and time of change. Where the tree cannot be watched, it is
 * compared now and then. Fails with the folder that could not be read.
 */
Result<quint64> TreeFingerprint(const QByteArray& root);

/** What FollowTree reports, each once: how the tree is followed, or why not as well as asked. */
using FollowReport = std::function<void(const QString& message)>;

/**
 * Calls build each time the tree under root has changed and stayed unchanged for half a second
 * (or has changed for ten seconds on end), until SIGTERM or SIGINT comes, which end it with 0.
 * Where the system's watch limit is too low for the tree, it says so once and looks for changes
 * once a minute instead. Ends with 2 and the message when the root goes away.
 */
int FollowTree(const QByteArray& root, const std::function<void()>& build,
               const FollowReport& report);

} // namespace zelm
