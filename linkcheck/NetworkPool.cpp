/*
 * Spreads GET and HEAD requests over several network managers. Each goes through send, which picks
 * a manager by the host's running counts, starts the request there and has it counted until its
 * reply finishes. pick must run before counted, since it sizes the host's row of counts.
 */
#include "linkcheck/NetworkPool.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace zelm {

int ManagersFor(int perHost)
{
    // Rounds up: 16 gives 21 / 6 = 3 managers, 6 gives 11 / 6 = 1, and 0 still gives one.
    return std::max(1, (perHost + NetworkPool::kConnectionsPerManager - 1) /
                           NetworkPool::kConnectionsPerManager);
}

NetworkPool::NetworkPool(int atOnce, int perHost,
                         const std::function<void(QNetworkAccessManager&)>& setUp)
{
    // The smaller limit decides: 4 at once with 16 per host takes one manager.
    const int count = ManagersFor(std::min(atOnce, perHost));
    for (int i = 0; i < count; ++i) {
        m_managers.push_back(std::make_unique<QNetworkAccessManager>());
        setUp(*m_managers.back());
    }
}

NetworkPool::~NetworkPool() = default;

size_t NetworkPool::pick(const QString& host)
{
    // One manager leaves no choice, so no counts are kept.
    if (m_managers.size() == 1)
        return 0;
    std::vector<int>& running = m_running[host];
    running.resize(m_managers.size());
    // The first of equals wins: counts 2, 1, 1 give index 1.
    return size_t(std::min_element(running.begin(), running.end()) - running.begin());
}

QNetworkReply* NetworkPool::counted(QNetworkReply* reply, const QString& host, size_t manager)
{
    if (m_managers.size() == 1)
        return reply;
    ++m_running[host][manager];
    // Counted off when it ends, when its connection is free for the next.
    QObject::connect(reply, &QNetworkReply::finished, m_managers[manager].get(),
                     [this, host, manager] {
                         const auto it = m_running.find(host);
                         if (it == m_running.end())
                             return;
                         --(*it)[manager];
                         if (std::all_of(it->begin(), it->end(), [](int n) { return n <= 0; }))
                             m_running.erase(it); // held only for hosts with requests running
                     });
    return reply;
}

QNetworkReply* NetworkPool::send(const QNetworkRequest& request, bool head)
{
    // The finished handler keeps this host, so a redirect elsewhere still lowers the count that
    // was raised.
    const QString host = request.url().host();
    const size_t manager = pick(host);
    QNetworkAccessManager& network = *m_managers[manager];
    return counted(head ? network.head(request) : network.get(request), host, manager);
}

QNetworkReply* NetworkPool::get(const QNetworkRequest& request)
{
    return send(request, false);
}

QNetworkReply* NetworkPool::head(const QNetworkRequest& request)
{
    return send(request, true);
}

} // namespace zelm
