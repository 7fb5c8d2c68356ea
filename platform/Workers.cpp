/*
 * Collects threads in a vector that join() waits for and empties, and asks the system for a
 * thread's use and the core count.
 */
#include "platform/Workers.h"

#include <algorithm>
#include <sys/resource.h>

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
    m_threads.clear();
}

ThreadUse ThisThreadUse()
{
    rusage use{};
    // A failed call counts as no use: both numbers are 0.
    if (::getrusage(RUSAGE_THREAD, &use) != 0)
        return {};
    return {qint64(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000000 + use.ru_utime.tv_usec +
                use.ru_stime.tv_usec,
            qint64(use.ru_nvcsw)};
}

int CoreCount()
{
    // hardware_concurrency() may answer 0 when it cannot tell; asked once, then kept.
    static const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    return cores;
}

} // namespace zelm
