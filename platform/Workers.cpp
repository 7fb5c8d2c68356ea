/*
 * Starts and joins threads, bounds how many things they hold at once, and asks the system about
 * load and use. An allowance's count changes only under its mutex, and each giveBack wakes one
 * waiting take.
 */
#include "platform/Workers.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zelm {

void Workers::start(std::function<void()> job)
{
    m_threads.emplace_back(std::move(job));
}

void Workers::startEach(int count, const std::function<void()>& job)
{
    for (int i = 0; i < count; ++i)
        start(job);
}

void Workers::join()
{
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
    // Emptied so that a later join, such as the destructor's, finds nothing to wait for.
    m_threads.clear();
}

bool Allowance::take(bool wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_inUse >= m_bound)
        m_bound = m_boundOf();
    while (m_inUse >= m_bound) {
        if (!wait)
            return false;
        // With bound 4 and 5 in use, one given back ends this wait, but 4 still reaches the bound,
        // so the loop waits again with fresh patience.
        const long before = m_inUse;
        if (!m_given.wait_for(lock, m_patience, [&] { return m_inUse < before; }))
            break;
    }
    ++m_inUse;
    return true;
}

void Allowance::giveBack()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        --m_inUse;
    }
    m_given.notify_one();
}

ThreadUse ThisThreadUse()
{
    rusage use{};
    if (::getrusage(RUSAGE_THREAD, &use) != 0)
        return {};
    // Seconds are widened before scaling: 1 s plus 200000 µs gives 1200000.
    return {qint64(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000000 + use.ru_utime.tv_usec +
                use.ru_stime.tv_usec,
            qint64(use.ru_nvcsw)};
}

std::optional<int> RunnableThreads()
{
    // "0.20 0.18 0.12 3/812 11206": the fourth field is runnable/existing.
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[128];
    // One byte is kept for the terminator sscanf needs.
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    text[got] = '\0';
    int runnable = 0;
    int existing = 0;
    if (std::sscanf(text, "%*s %*s %*s %d/%d", &runnable, &existing) != 2 || runnable < 0)
        return std::nullopt;
    return runnable;
}

bool UseOwnDescriptorTable()
{
    return ::unshare(CLONE_FILES) == 0;
}

int CoreCount()
{
    // hardware_concurrency may return 0 when the number is unknown.
    static const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    return cores;
}

} // namespace zelm
