/*
 * Names temporary files so that a later run can tell whose they were, and removes them when a run
 * ends early. The name carries boot, process and a random part, which RemoveStaleTemporaries reads
 * back to find leftovers. For files still being written, PendingTemporary records folder and name
 * in a fixed table, g_slots, which the exit and signal handlers empty using atomics alone.
 * DiscardTemporariesAtExit must have been called for those handlers to run.
 */
#include "platform/Temporaries.h"

#include <QList>
#include <QRandomGenerator>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelm {
namespace {

constexpr char kPrefix[] = ".zelm-";
constexpr char kSuffix[] = ".tmp";

// The boot this run belongs to: the first part of the kernel's boot id, "0" when unknown.
const QByteArray& bootTag()
{
    static const QByteArray tag = [] {
        char id[64] = {};
        const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
        ssize_t got = -1;
        if (fd >= 0) {
            got = ::read(fd, id, sizeof id - 1);
            ::close(fd);
        }
        // The boot id's first group is eight hex digits; stopping before its "-" keeps the tag a
        // single part when isStale splits the name.
        QByteArray text = got > 0 ? QByteArray(id, got).left(8) : QByteArray();
        for (const char c : text) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return QByteArray("0");
        }
        return text.isEmpty() ? QByteArray("0") : text;
    }();
    return tag;
}

// Whether a temporary's name says it was left by a run that is gone.
bool isStale(const char* name)
{
    const QByteArray text(name);
    if (!text.startsWith(kPrefix) || !text.endsWith(kSuffix))
        return false;
    // Each sizeof counts a closing NUL, hence the -1 and +2. ".zelm-1a2b3c4d-4711-k9x.tmp" has 27
    // characters; from 6 on, 27 - 7 - 5 + 2 = 17 remain: "1a2b3c4d-4711-k9x".
    const QList<QByteArray> parts =
        text.mid(qsizetype(sizeof kPrefix) - 1,
                 text.size() - qsizetype(sizeof kPrefix) - qsizetype(sizeof kSuffix) + 2)
            .split('-');
    if (parts.size() != 3)
        return false; // an older name, which tells no run: left alone
    bool ok = false;
    const qint64 pid = parts.at(1).toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    // Process numbers start over at each boot, so the number is compared only within the same one.
    if (parts.at(0) != bootTag())
        return true; // a run of an earlier boot
    // Signal 0 only asks whether the process exists. ESRCH alone means it is gone; EPERM means it
    // runs under another user, so its file stays.
    return pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// The temporaries being written, for the exit and the signal handlers, which may take no lock.
struct Slot
{
    std::atomic<int> folder{-1}; // -1 free, -2 being filled
    char name[96] = {};
};
std::array<Slot, 64> g_slots;

void removePending()
{
    for (Slot& slot : g_slots) {
        // The exchange hands each entry to one caller, so a signal during exit does not unlink it
        // twice. A slot at -2 is skipped, as its name may be half written.
        const int folder = slot.folder.exchange(-1);
        if (folder >= 0)
            ::unlinkat(folder, slot.name, 0);
    }
}

extern "C" void onFatalSignal(int signal)
{
    removePending();
    // With the default action restored, raising the signal again ends the process by that signal,
    // which its parent can then see.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

QByteArray TemporaryName()
{
    // Base 36 uses only digits and letters, so the random part adds no "-" and the name splits
    // into three.
    return kPrefix + bootTag() + '-' + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36) + kSuffix;
}

void RemoveStaleTemporaries(int folderFd)
{
    // A descriptor of its own, because closedir closes the one it was given and the caller's
    // folderFd must stay open.
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kPrefix, sizeof kPrefix - 1) != 0 ||
            !isStale(entry->d_name))
            continue;
        struct stat st
        {};
        // Only regular files of this user are removed; a link with such a name is not followed and
        // fails S_ISREG.
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// folderFd is stored, not duplicated, so it must stay open until release. A name of 96 bytes or
// more, or a full table, leaves the file unrecorded.
PendingTemporary::PendingTemporary(int folderFd, const QByteArray& name)
{
    if (name.size() >= qsizetype(sizeof g_slots[0].name))
        return;
    for (size_t i = 0; i < g_slots.size(); ++i) {
        int expected = -1;
        if (!g_slots[i].folder.compare_exchange_strong(expected, -2))
            continue;
        std::memcpy(g_slots[i].name, name.constData(), size_t(name.size()) + 1);
        // Stored last: a handler that sees a folder of 0 or more then finds the whole name in
        // place.
        g_slots[i].folder.store(folderFd);
        m_slot = int(i);
        return;
    }
}

void PendingTemporary::release()
{
    // Frees the slot without touching the file; a second call does nothing.
    if (m_slot >= 0)
        g_slots[size_t(m_slot)].folder.store(-1);
    m_slot = -1;
}

void DiscardTemporariesAtExit()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    std::atexit(removePending);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, onFatalSignal);
}

} // namespace zelm
