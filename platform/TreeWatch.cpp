#include "platform/TreeWatch.h"

#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace zelm {
namespace {

constexpr uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

bool isShortcutName(const char* name)
{
    const size_t length = std::strlen(name);
    return length >= 4 && strncasecmp(name + length - 4, ".url", 4) == 0;
}

// The magic link of an open folder: a watch is then added by the folder's handle, whatever
// bytes or length its path has.
QByteArray handlePath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// FNV-1a, 64 bits: a fingerprint needs no more than a change of value.
quint64 mixed(quint64 hash, QByteArrayView bytes)
{
    for (const char c : bytes) {
        hash ^= uchar(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

quint64 mixed(quint64 hash, qint64 number)
{
    return mixed(hash, QByteArrayView(reinterpret_cast<const char*>(&number), sizeof number));
}

constexpr quint64 kFnvStart = 0xcbf29ce484222325ULL;

struct Fingerprint
{
    quint64 sum = 0; // of every entry's hash: the order folders list in does not count
    std::vector<FolderId> ancestors;
};

Result<> fingerprintFolder(Fingerprint& print, const FolderHandle& parent, const QByteArray& name,
                           quint64 pathHash, bool isRoot)
{
    FolderHandle folder;
    Result<FolderContents> contents = isRoot
                                          ? ReadFolder(name, &folder, FileOrder::Listed)
                                          : ReadFolderAt(parent, name, &folder, FileOrder::Listed);
    if (!contents)
        return Failure{contents.error(), {}, QFile::decodeName(name)};
    for (const FolderId& ancestor : print.ancestors) {
        if (ancestor == contents->id)
            return {}; // a link back up: the lister does not walk it either
    }
    for (const FileList::File file : contents->files) {
        const QByteArray bytes = file.name.toByteArray();
        if (!isShortcutName(bytes.constData()))
            continue; // as the watch, which other files do not wake
        quint64 hash = mixed(pathHash, file.name);
        struct stat st
        {};
        if (::fstatat(folder.fd(), bytes.constData(), &st, 0) == 0) {
            hash = mixed(hash, qint64(st.st_size));
            hash = mixed(hash, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
            hash = mixed(hash, qint64(st.st_ino));
        } else {
            hash = mixed(hash, qint64(errno));
        }
        print.sum += hash;
    }
    print.ancestors.push_back(contents->id);
    for (const FolderEntry& sub : contents->subfolders) {
        const quint64 subHash = mixed(mixed(pathHash, QByteArrayView("/")), sub.name);
        print.sum += subHash;
        if (const Result<> done = fingerprintFolder(print, folder, sub.name, subHash, false); !done)
            print.sum += mixed(subHash, qint64(done.error())); // unreadable: the same each time
    }
    print.ancestors.pop_back();
    return {};
}

using Clock = std::chrono::steady_clock;
constexpr auto kSettled = std::chrono::milliseconds(500);
constexpr auto kLongestBurst = std::chrono::seconds(10);
constexpr auto kLookAgain = std::chrono::minutes(1);

// Blocks SIGTERM and SIGINT for a descriptor that tells of them, in this thread and the ones
// it starts, so that a build in progress finishes before the end.
class StopSignals
{
public:
    StopSignals()
    {
        sigemptyset(&m_signals);
        sigaddset(&m_signals, SIGTERM);
        sigaddset(&m_signals, SIGINT);
        if (::pthread_sigmask(SIG_BLOCK, &m_signals, &m_before) == 0)
            m_fd = ::signalfd(-1, &m_signals, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~StopSignals()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    int fd() const { return m_fd; }

    /** Takes the signal that came, so that it is not delivered once unblocked. */
    void take() const
    {
        signalfd_siginfo info{};
        while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info)) {
        }
    }

private:
    sigset_t m_signals{};
    sigset_t m_before{};
    int m_fd = -1;
};

QString limitText(int error, const QString& root)
{
    const char* limit =
        error == EMFILE ? "fs.inotify.max_user_instances" : "fs.inotify.max_user_watches";
    return QStringLiteral("cannot watch every folder of %1: the system's limit (%2) is too low "
                          "for it; looking for changes once a minute instead")
        .arg(root, QLatin1String(limit));
}

// How the tree is followed now: by its watch, or by its fingerprint once a minute.
class Follower
{
public:
    Follower(const QByteArray& root, const FollowReport& report)
        : m_root(root), m_shown(QFile::decodeName(root)), m_report(report)
    {}

    bool watching() const { return m_watching; }
    int fd() const { return m_watch.fd(); }

    /** Watches the tree anew; false when the root is gone. */
    bool rewatch()
    {
        if (!m_watching)
            return true;
        const Result<> watched = m_watch.watch(m_root);
        if (watched) {
            if (!m_toldHow) {
                m_report(QStringLiteral("watching %1 folders of %2 for changes")
                             .arg(m_watch.folders())
                             .arg(m_shown));
                m_toldHow = true;
            }
            return true;
        }
        if (watched.error() == ENOENT || watched.error() == ENOTDIR)
            return false;
        m_watching = false;
        m_report(watched.error() == ENOSPC || watched.error() == EMFILE
                     ? limitText(watched.error(), m_shown)
                     : QStringLiteral("cannot watch %1: %2; looking for changes once a minute "
                                      "instead")
                           .arg(watched.path().isEmpty() ? m_shown : watched.path(),
                                ReasonText(watched.failure())));
        m_print = fingerprint();
        return m_print.has_value();
    }

    /** For a tree looked at now and then: whether it changed since the last look. */
    std::optional<bool> lookedChanged()
    {
        const std::optional<quint64> now = fingerprint();
        if (!now)
            return std::nullopt;
        const bool changed = now != m_print;
        m_print = now;
        return changed;
    }

    TreeWatch::Changes take() { return m_watch.take(); }

    void gone() const { m_report(QStringLiteral("the folder %1 is gone").arg(m_shown)); }

private:
    // Nothing once the root is gone; a tree that cannot be read has a fingerprint of its
    // reason, so that it is no change while the reason stays.
    std::optional<quint64> fingerprint() const
    {
        if (::access(m_root.constData(), F_OK) != 0 && errno == ENOENT)
            return std::nullopt;
        const Result<quint64> print = TreeFingerprint(m_root);
        return print ? *print : mixed(kFnvStart, qint64(print.error()));
    }

    QByteArray m_root;
    QString m_shown;
    const FollowReport& m_report;
    TreeWatch m_watch;
    bool m_watching = true;
    bool m_toldHow = false;
    std::optional<quint64> m_print;
};

} // namespace

TreeWatch::~TreeWatch()
{
    close();
}

void TreeWatch::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_rootWatch = -1;
    m_watches.clear();
}

Result<> TreeWatch::watch(const QByteArray& root)
{
    close();
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return Fail(errno);
    Result<> added = add(nullptr, root, root);
    if (!added)
        close();
    return added;
}

// Watches the folder name in parent (none: name is a path), then its subfolders. A folder
// watched already, reached again by a link, is not walked twice.
Result<> TreeWatch::add(const FolderHandle* parent, const QByteArray& name,
                        const QByteArray& shownPath)
{
    FolderHandle folder;
    Result<FolderContents> contents = parent
                                          ? ReadFolderAt(*parent, name, &folder, FileOrder::Listed)
                                          : ReadFolder(name, &folder, FileOrder::Listed);
    if (!contents) {
        // A subfolder that is gone or that no one may list holds nothing the page lists; any
        // other failure (no descriptor left, say) would leave it unwatched, unsaid.
        const int error = contents.error();
        if (parent && (error == ENOENT || error == ENOTDIR || error == EACCES))
            return {};
        return Failure{error, {}, QFile::decodeName(shownPath)};
    }
    const int wd = ::inotify_add_watch(m_fd, handlePath(folder.fd()).constData(), kWatched);
    if (wd < 0)
        return Failure{errno, {}, QFile::decodeName(shownPath)};
    if (!m_watches.insert(wd).second)
        return {}; // inotify gives a folder it watches already its old number
    if (!parent)
        m_rootWatch = wd;
    for (const FolderEntry& sub : contents->subfolders) {
        if (Result<> added = add(&folder, sub.name, shownPath + '/' + sub.name); !added)
            return added;
    }
    return {};
}

TreeWatch::Changes TreeWatch::take()
{
    Changes changes;
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= got;) {
            struct inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(struct inotify_event);
            at += ssize_t(sizeof(struct inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                changes.shortcuts = changes.folders = true;
            } else if (event.wd == m_rootWatch &&
                       (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                changes.rootGone = true;
            } else if (event.mask & IN_ISDIR) {
                if (event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
                    changes.shortcuts = changes.folders = true;
            } else if (event.len > 0 && isShortcutName(name)) {
                changes.shortcuts = true;
            }
        }
    }
    return changes;
}

Result<quint64> TreeFingerprint(const QByteArray& root)
{
    Fingerprint print;
    const FolderHandle none;
    if (Result<> done = fingerprintFolder(print, none, root, kFnvStart, true); !done)
        return done.failure();
    return print.sum;
}

int FollowTree(const QByteArray& root, const std::function<void()>& build,
               const FollowReport& report)
{
    const StopSignals stop;
    if (stop.fd() < 0) {
        report(QStringLiteral("cannot wait for SIGTERM: %1").arg(ReasonText(errno)));
        return 2;
    }
    Follower follower(root, report);
    if (!follower.rewatch()) {
        follower.gone();
        return 2;
    }
    build();
    std::optional<Clock::time_point> firstChange, lastChange;
    bool rewatch = false;
    auto nextLook = Clock::now() + kLookAgain;
    // poll's wait until then, a millisecond past it so that the time has come on waking.
    const auto waitUntil = [](Clock::time_point then) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(then - Clock::now());
        return int(std::max<qint64>(0, left.count() + 1));
    };
    for (;;) {
        int timeout = -1;
        if (lastChange)
            timeout = waitUntil(std::min(*lastChange + kSettled, *firstChange + kLongestBurst));
        else if (!follower.watching())
            timeout = waitUntil(nextLook);
        pollfd waits[2] = {{stop.fd(), POLLIN, 0},
                           {follower.watching() ? follower.fd() : -1, POLLIN, 0}};
        if (::poll(waits, 2, timeout) < 0 && errno != EINTR) {
            report(QStringLiteral("cannot wait for changes: %1").arg(ReasonText(errno)));
            return 2;
        }
        if (waits[0].revents & POLLIN) {
            stop.take();
            return 0;
        }
        if (waits[1].revents & POLLIN) {
            const TreeWatch::Changes changes = follower.take();
            if (changes.rootGone) {
                follower.gone();
                return 2;
            }
            if (changes.shortcuts) {
                lastChange = Clock::now();
                if (!firstChange)
                    firstChange = lastChange;
            }
            rewatch = rewatch || changes.folders;
        }
        const auto then = Clock::now();
        if (lastChange &&
            (then >= *lastChange + kSettled || then >= *firstChange + kLongestBurst)) {
            if (rewatch && !follower.rewatch()) {
                follower.gone();
                return 2;
            }
            rewatch = false;
            firstChange.reset();
            lastChange.reset();
            build();
        } else if (!follower.watching() && then >= nextLook) {
            const std::optional<bool> changed = follower.lookedChanged();
            if (!changed) {
                follower.gone();
                return 2;
            }
            if (*changed)
                build();
            nextLook = Clock::now() + kLookAgain;
        }
    }
}

} // namespace zelm
