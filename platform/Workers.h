#pragma once

// The threads the libraries run work on beside the caller's own: started one by one, joined
// together when the group goes, so that none outlives what it works on.

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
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
 * Items handed from threads that make them to threads that use them, first in first out, at
 * most capacity waiting at once. With OrderedWork, made of two of them, and Allowance, it is
 * where the libraries' threads wait on each other, and nowhere else. The makers close it when they
 * are done, and the users take what is left; a user that gives up stops it, which drops what waits
 * and ends every wait, so that the makers stop making too.
 */
template <typename T> class BoundedQueue
{
public:
    static constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();

    explicit BoundedQueue(size_t capacity = kUnbounded) : m_capacity(capacity) {}
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    /** Waits for room, then adds item; false, item dropped, once the queue is stopped. */
    bool push(T item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_items.size() >= m_capacity) {
            ++m_pushers;
            m_room.wait(lock, [&] { return m_items.size() < m_capacity || m_stopped; });
            --m_pushers;
        }
        if (m_stopped)
            return false;
        m_items.push_back(std::move(item));
        const bool wake = m_poppers > 0;
        lock.unlock();
        if (wake)
            m_ready.notify_one();
        return true;
    }

    /** Waits for an item; nothing once the queue is closed and empty, or stopped. */
    std::optional<T> pop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_items.empty() && !m_closed && !m_stopped) {
            ++m_poppers;
            m_ready.wait(lock, [&] { return !m_items.empty() || m_closed || m_stopped; });
            --m_poppers;
        }
        return takeFirst(lock);
    }

    /**
     * For the one user of a queue whose items are made ready after they are put, as work other
     * threads do: waits until the first item is ready, then takes it; nothing at the end. A
     * push never wakes it, since no item is ready when put: the thread that makes one ready
     * says so with madeReady.
     */
    template <typename Ready> std::optional<T> popReady(const Ready& ready)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto canGoOn = [&] {
            return m_stopped || (m_items.empty() ? m_closed : ready(m_items.front()));
        };
        if (!canGoOn()) {
            m_readyWaiting = true;
            m_frontReady.wait(lock, canGoOn);
            m_readyWaiting = false;
        }
        return takeFirst(lock);
    }

    /** From the thread that made item ready: wakes popReady where item is the first. */
    void madeReady(const T& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool wake = m_readyWaiting && !m_items.empty() && m_items.front() == item;
        lock.unlock();
        if (wake)
            m_frontReady.notify_one();
    }

    /** Every item waiting now, without waiting for more: to be let go out of the lock. */
    std::deque<T> popAll()
    {
        std::deque<T> items;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            items.swap(m_items);
        }
        m_room.notify_all();
        return items;
    }

    /** From the makers: nothing more comes; the users take what waits, then find the end. */
    void close()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
        m_frontReady.notify_all();
    }

    /** From a user giving up: what waits is dropped, and every push and pop ends at once. */
    void stop()
    {
        std::deque<T> dropped;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
            dropped.swap(m_items);
        }
        m_room.notify_all();
        m_ready.notify_all();
        m_frontReady.notify_all();
    }

    /** Whether a user stopped it; asked without the lock, as a walk asks it at every folder. */
    bool stopped() const { return m_stopped.load(std::memory_order_relaxed); }

    size_t size() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.size();
    }

private:
    // The first item, nothing where there is none or the queue stopped; wakes a maker waiting
    // for room.
    std::optional<T> takeFirst(std::unique_lock<std::mutex>& lock)
    {
        if (m_items.empty() || m_stopped)
            return std::nullopt;
        std::optional<T> item(std::move(m_items.front()));
        m_items.pop_front();
        const bool wake = m_pushers > 0;
        lock.unlock();
        if (wake)
            m_room.notify_one();
        return item;
    }

    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;      // users wait for an item
    std::condition_variable m_room;       // makers wait for room
    std::condition_variable m_frontReady; // popReady waits for the first item to be ready
    std::deque<T> m_items;
    int m_pushers = 0; // waiting for room: woken only when there are some
    int m_poppers = 0; // waiting for an item
    bool m_readyWaiting = false;
    bool m_closed = false;
    std::atomic<bool> m_stopped{false}; // set under the lock, read without it by stopped()
};

/**
 * Work done on several threads and used in the order it was put: the maker puts items, workers
 * take each to work on, and the one user takes them back in put order, each once its work is
 * done. At most `ahead` items are put and not yet taken back, so the maker waits for the user.
 */
template <typename T> class OrderedWork
{
public:
    struct Job
    {
        explicit Job(T value) : item(std::move(value)) {}
        T item;
        std::atomic<bool> done{false};
    };
    using JobPtr = std::shared_ptr<Job>;

    explicit OrderedWork(size_t ahead) : m_inOrder(ahead) {}

    /** From the maker: waits for room; false once the user stopped. */
    bool put(T item)
    {
        JobPtr job = std::make_shared<Job>(std::move(item));
        return m_inOrder.push(job) && m_toDo.push(std::move(job));
    }
    /** From the maker: nothing more comes. */
    void close()
    {
        m_toDo.close();
        m_inOrder.close();
    }
    /** For a worker: the next job to work on; nothing once none is to come. */
    JobPtr work() { return m_toDo.pop().value_or(nullptr); }
    /** From a worker: the job's work is done, for the user to take. */
    void done(const JobPtr& job)
    {
        job->done = true;
        m_inOrder.madeReady(job);
    }
    /** For the user: the next job in put order once it is done; nothing at the end. */
    JobPtr next()
    {
        return m_inOrder.popReady([](const JobPtr& job) { return job->done.load(); })
            .value_or(nullptr);
    }
    /** From the user giving up: nothing more is put or worked on. */
    void stop()
    {
        m_inOrder.stop();
        m_toDo.stop();
    }
    bool stopped() const { return m_inOrder.stopped(); }
    /** Jobs put and not taken back, and of those the ones no worker has taken yet. */
    size_t ahead() const { return m_inOrder.size(); }
    size_t toDo() const { return m_toDo.size(); }

private:
    BoundedQueue<JobPtr> m_inOrder;
    BoundedQueue<JobPtr> m_toDo; // as many as m_inOrder at most
};

/**
 * A count of things in use at once under a bound, shared by threads: what takes one past the
 * bound waits for one to be given back, but never for good, since another shape of work may
 * hold them all: after patience passes with none given back, it takes one all the same.
 */
class Allowance
{
public:
    using Bound = long (*)();
    /** bound is asked again only when reached, so that it may rise while the program runs. */
    Allowance(Bound bound, std::chrono::milliseconds patience)
        : m_boundOf(bound), m_patience(patience)
    {}
    Allowance(const Allowance&) = delete;
    Allowance& operator=(const Allowance&) = delete;

    /** Takes one; where the bound is reached, false at once unless waiting is wanted. */
    bool take(bool wait);
    void giveBack();

private:
    const Bound m_boundOf;
    const std::chrono::milliseconds m_patience;
    std::mutex m_mutex;
    std::condition_variable m_given;
    long m_inUse = 0;
    long m_bound = 0; // m_boundOf() when last asked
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
