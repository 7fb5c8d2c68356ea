#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QNetworkReply;
class QNetworkRequest;

namespace zelm {

/**
 * Network managers enough to hold perHost connections to one host at once: Qt opens at most
 * six to a host on one manager and queues the rest inside, so --per-host 16 would otherwise run
 * six. A request goes to the manager with the fewest running to its host. Each manager has its
 * own connections and sessions; all are set up alike. Runs on the thread it lives in.
 */
class NetworkPool
{
public:
    /** The connections Qt opens to one host on one manager. */
    static constexpr int kConnectionsPerManager = 6;

    /**
     * Managers for perHost requests at once to one host, of atOnce in all, each set up by
     * setUp: each manager has a thread of its own once used, so no more than atOnce needs.
     */
    NetworkPool(int atOnce, int perHost, const std::function<void(QNetworkAccessManager&)>& setUp);
    ~NetworkPool();
    NetworkPool(const NetworkPool&) = delete;
    NetworkPool& operator=(const NetworkPool&) = delete;

    /** How many managers it holds. */
    size_t size() const { return m_managers.size(); }

    QNetworkReply* get(const QNetworkRequest& request);
    QNetworkReply* head(const QNetworkRequest& request);

private:
    size_t pick(const QString& host);
    QNetworkReply* send(const QNetworkRequest& request, bool head);
    QNetworkReply* counted(QNetworkReply* reply, const QString& host, size_t manager);

    std::vector<std::unique_ptr<QNetworkAccessManager>> m_managers;
    QHash<QString, std::vector<int>> m_running; // each host's requests running on each manager
};

/** How many managers perHost connections to one host take: one for six or fewer. */
int ManagersFor(int perHost);

} // namespace zelm
