#include "cli/LinkChecker.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace zelm {

struct LinkChecker::Check
{
    QUrl original;
    QUrl current;
    QString host;
    std::function<void(const CheckResult&)> done;
    QSet<QUrl> seen; // the addresses of this chain of redirects
    int redirects = 0;
    bool useGet = false;
    bool retried = false;
    int headerStatus = 0; // a GET's status, taken as soon as the headers came
    QElapsedTimer timer;
};

namespace {

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Retry-After in seconds or as an HTTP date; nothing when absent or unreadable.
std::optional<qint64> retryAfterMs(const QNetworkReply* reply)
{
    const QByteArray value = reply->rawHeader("Retry-After").trimmed();
    if (value.isEmpty())
        return std::nullopt;
    bool number = false;
    const qint64 seconds = value.toLongLong(&number);
    if (number)
        return std::max<qint64>(0, seconds) * 1000;
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date);
    if (!at.isValid())
        return std::nullopt;
    return std::max<qint64>(0, at.toMSecsSinceEpoch() - now());
}

// The system's proxies for the web, none for this machine's own addresses.
class LoopbackWithoutProxy final : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        const QString host = query.peerHostName();
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
            QHostAddress(host).isLoopback())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

} // namespace

LinkChecker::LinkChecker(CheckOptions options, QObject* parent)
    : QObject(parent), m_options(options)
{
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network.setProxyFactory(new LoopbackWithoutProxy); // the manager owns it
}

LinkChecker::~LinkChecker() = default;

void LinkChecker::check(const QUrl& url, std::function<void(const CheckResult&)> done)
{
    auto item = std::make_shared<Check>();
    item->original = url;
    item->current = url;
    item->host = url.host().toLower();
    item->done = std::move(done);
    item->seen.insert(url);
    item->timer.start();
    m_waiting.push_back(std::move(item));
    ++m_pending;
    QTimer::singleShot(0, this, &LinkChecker::schedule);
}

bool LinkChecker::hostFree(const QString& host) const
{
    return m_perHost.value(host) < m_options.perHost && m_hostResumes.value(host) <= now();
}

void LinkChecker::schedule()
{
    qint64 wake = -1; // when a host held back by its Retry-After is free again
    for (auto it = m_waiting.begin(); it != m_waiting.end() && m_running < m_options.jobs;) {
        const std::shared_ptr<Check> item = *it;
        if (hostFree(item->host)) {
            it = m_waiting.erase(it);
            send(item);
            continue;
        }
        const qint64 resumes = m_hostResumes.value(item->host);
        if (resumes > now())
            wake = wake < 0 ? resumes : std::min(wake, resumes);
        ++it;
    }
    if (wake >= 0)
        QTimer::singleShot(int(std::max<qint64>(1, wake - now())), this, &LinkChecker::schedule);
}

void LinkChecker::send(const std::shared_ptr<Check>& item)
{
    ++m_running;
    ++m_perHost[item->host];
    QNetworkRequest request(item->current); // redirects are followed by hand: see the manager
    request.setTransferTimeout(m_options.timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("zelm-check/" ZELM_VERSION));
    item->headerStatus = 0;
    QNetworkReply* reply = item->useGet ? m_network.get(request) : m_network.head(request);
    if (item->useGet) {
        // Only the start of the body is wanted: once the headers are there, the rest is not.
        connect(reply, &QNetworkReply::metaDataChanged, this, [item, reply] {
            item->headerStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (item->headerStatus != 0)
                reply->abort();
        });
    }
    connect(reply, &QNetworkReply::finished, this, [this, item, reply] {
        reply->deleteLater();
        answered(item, reply);
    });
}

void LinkChecker::retryLater(const std::shared_ptr<Check>& item, int pauseMs)
{
    item->retried = true;
    QTimer::singleShot(pauseMs, this, [this, item] {
        m_waiting.push_front(item);
        schedule();
    });
}

void LinkChecker::answered(const std::shared_ptr<Check>& item, QNetworkReply* reply)
{
    --m_running;
    --m_perHost[item->host];
    const int status = item->headerStatus != 0
                           ? item->headerStatus
                           : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    CheckResult result;
    result.status = status;
    result.finalUrl = item->current;

    if (status == 0) {
        const QNetworkReply::NetworkError error = reply->error();
        const bool reset = error == QNetworkReply::RemoteHostClosedError ||
                           error == QNetworkReply::ProtocolFailure ||
                           error == QNetworkReply::UnknownNetworkError;
        if (reset && !item->useGet) {
            item->useGet = true; // a server that cannot answer HEAD may answer GET
            send(item);
            return;
        }
        const bool timedOut =
            error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError;
        if ((timedOut || reset) && !item->retried) {
            retryLater(item, m_options.retryPauseMs);
            schedule();
            return;
        }
        result.kind = CheckResult::Kind::Broken;
        if (timedOut)
            result.reason = QStringLiteral("timeout");
        else if (error == QNetworkReply::ConnectionRefusedError)
            result.reason = QStringLiteral("refused");
        else if (error == QNetworkReply::HostNotFoundError)
            result.reason = QStringLiteral("dns");
        else if (error == QNetworkReply::SslHandshakeFailedError)
            result.reason = QStringLiteral("tls");
        else
            result.reason = QStringLiteral("error");
        finish(item, result);
        return;
    }

    if (isRedirect(status)) {
        const QUrl next = item->current.resolved(
            QUrl::fromEncoded(reply->rawHeader("Location").trimmed(), QUrl::TolerantMode));
        if (next.isValid() && !next.isEmpty()) {
            if (item->seen.contains(next) || ++item->redirects > m_options.maxRedirects) {
                result.kind = CheckResult::Kind::Broken;
                result.reason = QStringLiteral("redirects");
                finish(item, result);
                return;
            }
            item->seen.insert(next);
            item->current = next;
            item->host = next.host().toLower();
            m_waiting.push_front(item);
            schedule();
            return;
        }
    }
    if (!item->useGet && (status == 405 || status == 501)) {
        item->useGet = true;
        m_waiting.push_front(item);
        schedule();
        return;
    }
    if ((status == 429 || status >= 500) && !item->retried) {
        int pause = m_options.retryPauseMs;
        if (const std::optional<qint64> after = retryAfterMs(reply)) {
            pause = int(std::clamp<qint64>(*after, pause, m_options.maxRetryAfterMs));
            // The host asked for a pause: nothing more goes to it until then.
            m_hostResumes[item->host] = std::max(m_hostResumes.value(item->host), now() + pause);
        }
        retryLater(item, pause);
        schedule();
        return;
    }
    if (status >= 400) {
        result.kind = CheckResult::Kind::Broken;
        result.reason = QString::number(status);
    } else {
        result.kind =
            item->current == item->original ? CheckResult::Kind::Works : CheckResult::Kind::Moved;
    }
    finish(item, result);
}

void LinkChecker::finish(const std::shared_ptr<Check>& item, CheckResult result)
{
    result.ms = item->timer.elapsed();
    --m_pending;
    item->done(result);
    schedule();
    if (m_pending == 0)
        Q_EMIT idle();
}

} // namespace zelm
