#include "platform/FolderBudget.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zelm {
namespace {

class Budget
{
public:
    static Budget& instance()
    {
        static Budget* const budget = new Budget; // outlives every handle
        return *budget;
    }

    static long bound()
    {
        const long soft = OpenFileLimits().soft;
        return soft - std::clamp(soft / 2, 32L, 256L);
    }

    std::shared_ptr<FolderHandle> take(bool keeping)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Asked again only when reached, as a tool may raise its bound (AllowManyOpenFiles)
        // after it started: not a system call for every folder.
        if (m_open >= m_bound)
            m_bound = bound();
        while (m_open >= m_bound) {
            if (keeping)
                return nullptr;
            const long before = m_open;
            if (!m_closed.wait_for(lock, std::chrono::seconds(1), [&] { return m_open < before; }))
                break;
        }
        ++m_open;
        return std::shared_ptr<FolderHandle>(new FolderHandle, [](FolderHandle* handle) {
            delete handle;
            instance().closed();
        });
    }

private:
    void closed()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            --m_open;
        }
        m_closed.notify_one();
    }

    std::mutex m_mutex;
    std::condition_variable m_closed;
    long m_open = 0;
    long m_bound = 0; // bound() when last asked
};

} // namespace

std::shared_ptr<FolderHandle> TakeFolderRoom(bool keeping)
{
    return Budget::instance().take(keeping);
}

long FolderRoom()
{
    return Budget::bound();
}

Failure TooManyFolders(const QString& path)
{
    Failure failure = FailAt(EMFILE, path);
    failure.reason = QStringLiteral("more folders than this system lets one program open (%1)")
                         .arg(OpenFileLimits().hard);
    return failure;
}

Failure FolderOpenFailure(int error, const QString& path)
{
    return error == EMFILE ? TooManyFolders(path) : FailAt(error, path);
}

} // namespace zelm
