#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QNetworkReply;

namespace zelm {

/** What became of one address. */
struct CheckResult
{
    enum class Kind
    {
        Works,
        Moved,  // works, at another address
        Broken, // see reason
    };
    Kind kind = Kind::Works;
    int status = 0; // the last HTTP status, 0 when none came
    QString reason; // for a broken link: the status number, or timeout, refused, dns, tls,
                    // redirects, error
    QUrl finalUrl;  // where the redirects ended
    qint64 ms = 0;  // time taken, retries and pauses included
};

struct CheckOptions
{
    int jobs = 16;         // checks at once
    int perHost = 4;       // requests at once to one host
    int timeoutMs = 15000; // for each request
    int maxRedirects = 10;
    int retryPauseMs = 1000;     // before the one retry
    int maxRetryAfterMs = 60000; // the longest Retry-After honoured
};

/**
 * Checks web addresses, many at once and politely: HEAD first, GET (reading only the start of
 * the body) when HEAD is refused or fails oddly; redirects followed by hand so that loops are
 * found; one retry after a pause for timeouts, 429, 5xx and resets, with Retry-After honoured
 * for the host. Runs on the event loop of the thread it lives in.
 */
class LinkChecker : public QObject
{
    Q_OBJECT

public:
    explicit LinkChecker(CheckOptions options, QObject* parent = nullptr);
    ~LinkChecker() override;

    /** Queues an address; done is called once with its result. */
    void check(const QUrl& url, std::function<void(const CheckResult&)> done);
    /** Addresses queued or running. */
    int pending() const { return m_pending; }

Q_SIGNALS:
    /** Every queued address has its result. */
    void idle();

private:
    struct Check;
    void schedule();
    void send(const std::shared_ptr<Check>& check);
    void answered(const std::shared_ptr<Check>& check, QNetworkReply* reply);
    void finish(const std::shared_ptr<Check>& check, CheckResult result);
    void retryLater(const std::shared_ptr<Check>& check, int pauseMs);
    bool hostFree(const QString& host) const;

    CheckOptions m_options;
    QNetworkAccessManager m_network;
    std::deque<std::shared_ptr<Check>> m_waiting;
    QHash<QString, int> m_perHost;        // requests running to each host
    QHash<QString, qint64> m_hostResumes; // a host's Retry-After ends then (ms since epoch)
    int m_running = 0;
    int m_pending = 0;
};

} // namespace zelm
