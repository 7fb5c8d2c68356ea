#pragma once

// The threads the libraries run work on beside the caller's own: started one by one, joined
// together when the group goes, so that none outlives what it works on.

#include <QtGlobal>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace zelm {

/** A group of threads, each running one job to its end; joined when the group goes. */
class Workers
{
public:
    Workers() = default;
    ~Workers() { join(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    /** Starts a thread that runs job. */
    void start(std::function<void()> job);
    /** Starts count threads that each run job. */
    void startEach(int count, const std::function<void()>& job);
    /** Waits until every job has ended. */
    void join();
    int count() const { return int(m_threads.size()); }

private:
    std::vector<std::thread> m_threads;
};

/**
 * Gives the calling thread a descriptor table of its own, a copy of the process's as it is now:
 * what it opens and closes then waits on no other thread's opening, as every open and close in
 * one table does. A descriptor another thread opens later is not in it, and one closed here is
 * closed here alone; so the thread must use only what it opens itself or had before. False
 * where the system refuses, the thread keeping the shared table.
 */
bool UseOwnDescriptorTable();

/** The machine's cores, at least one. */
int CoreCount();

/**
 * The threads the machine runs or has ready to run at this moment, the caller's own among them,
 * as the kernel counts them for its load; nothing where it does not say.
 */
std::optional<int> RunnableThreads();

/** What the calling thread has used so far: processor time, and how often it waited of itself
 * (for the disk, say), not counting the times it was put aside for another thread. */
struct ThreadUse
{
    qint64 cpuMicroseconds = 0;
    qint64 waits = 0;
};
ThreadUse ThisThreadUse();

} // namespace zelm
