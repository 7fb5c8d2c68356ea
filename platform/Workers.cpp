#include "platform/Workers.h"

#include <algorithm>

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

int CoreCount()
{
    static const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    return cores;
}

} // namespace zelm
