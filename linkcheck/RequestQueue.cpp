/*
 * Holds back requests until the total limit, their host's limit and its pause allow them to start.
 * schedule does the choosing, in queue order but passing over hosts that are not free. The caller
 * must pair each start with one release and then see that schedule runs, since release starts
 * nothing itself.
 */
#include "linkcheck/RequestQueue.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>

namespace zelm {

RequestQueue::RequestQueue(int atOnce, int perHost, QObject* parent)
    : QObject(parent), m_atOnce(std::max(1, atOnce)), m_perHost(std::max(1, perHost))
{}

void RequestQueue::add(const QString& host, Start start)
{
    m_waiting.push_back({host, std::move(start)});
    QTimer::singleShot(0, this, &RequestQueue::schedule);
}

void RequestQueue::addFirst(const QString& host, Start start)
{
    m_waiting.push_front({host, std::move(start)});
    schedule();
}

void RequestQueue::release(const QString& host)
{
    --m_runningCount;
    if (--m_running[host] <= 0)
        m_running.remove(host);
}

void RequestQueue::pause(const QString& host, qint64 untilMs)
{
    // A pause is only ever lengthened: after 5000, a call with 3000 leaves 5000.
    m_resumes[host] = std::max(m_resumes.value(host), untilMs);
}

bool RequestQueue::hostFree(const QString& host, qint64 now) const
{
    return m_running.value(host) < m_perHost && m_resumes.value(host) <= now;
}

void RequestQueue::schedule()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 wake = -1; // when a host held back by its pause is free again
    // By index: a start may queue more (a retry), which moves what an iterator would point at.
    for (size_t i = 0; i < m_waiting.size() && m_runningCount < m_atOnce;) {
        const QString& host = m_waiting[i].host;
        if (!hostFree(host, now)) {
            const qint64 resumes = m_resumes.value(host);
            // A host merely at its limit sets no wake; it waits for a schedule after release.
            if (resumes > now)
                wake = wake < 0 ? resumes : std::min(wake, resumes);
            ++i;
            continue;
        }
        Waiting next = std::move(m_waiting[i]);
        m_waiting.erase(m_waiting.begin() + qsizetype(i));
        // Counted before the start runs, so that a schedule called from within it sees this place
        // as taken.
        ++m_runningCount;
        ++m_running[next.host];
        next.start();
    }
    if (wake >= 0)
        QTimer::singleShot(int(std::max<qint64>(1, wake - now)), this, &RequestQueue::schedule);
}

} // namespace zelm
