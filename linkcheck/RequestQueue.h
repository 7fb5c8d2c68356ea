#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

namespace zelm {

/**
 * Requests waiting their turn, for the checker, the icon fetcher and the archive alike: at most
 * atOnce running, at most perHost of them to one host, and none to a host while a pause it asked
 * for lasts. A request runs from its start until release. Runs on the event loop of the thread
 * it lives in.
 */
class RequestQueue : public QObject
{
public:
    using Start = std::function<void()>;

    RequestQueue(int atOnce, int perHost, QObject* parent = nullptr);

    /** Queues a request to host behind the others; its start runs once its turn comes. */
    void add(const QString& host, Start start);
    /** Queues a request to host before the others, and lets what may run start now. */
    void addFirst(const QString& host, Start start);
    /** A running request to host has ended; what may run then starts at the next schedule. */
    void release(const QString& host);
    /** Nothing more goes to host until untilMs (milliseconds since 1970). */
    void pause(const QString& host, qint64 untilMs);
    /** Starts what may run now, and wakes again when a paused host is free. */
    void schedule();

private:
    struct Waiting
    {
        QString host;
        Start start;
    };
    bool hostFree(const QString& host, qint64 now) const;

    const int m_atOnce;
    const int m_perHost;
    std::deque<Waiting> m_waiting;
    QHash<QString, int> m_running;    // requests running to each host
    QHash<QString, qint64> m_resumes; // a host's pause ends then
    int m_runningCount = 0;
};

} // namespace zelm
