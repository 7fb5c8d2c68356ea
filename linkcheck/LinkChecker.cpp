/*
 * Runs the checks of web addresses and holds the request helpers that need no checker. An address
 * given to check waits in the RequestQueue until send puts its request on the wire; answered hands
 * the outcome to JudgeAnswer, whose step either ends the check in finish or sends it through the
 * queue again. One Check object travels this whole path, and m_pending counts it from check to
 * finish. Each send occupies one place in the queue, which answered must give back with release.
 */
#include "linkcheck/LinkChecker.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace zelm {

// The state of one address across all its requests. The closures of the queue, the timers and the
// replies share it, so it lives until the last of them is gone. host follows chain.current, so its
// value can differ from one request to the next.
struct LinkChecker::Check
{
    explicit Check(const QUrl& url) : chain(url) {}
    Chain chain;
    std::function<void(const CheckResult&)> done;
    int headerStatus = 0; // a GET's status, taken as soon as the headers came
    QElapsedTimer timer;

    QString host() const { return chain.current.host().toLower(); }
};

namespace {

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A reply ended by abort() reports OperationCanceledError, so a request cut off by AbortAtDeadline
// counts as a timeout here.
NetworkFailure failureOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
        return NetworkFailure::None;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return NetworkFailure::Timeout;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownNetworkError:
        return NetworkFailure::Reset;
    case QNetworkReply::ConnectionRefusedError:
        return NetworkFailure::Refused;
    case QNetworkReply::HostNotFoundError:
        return NetworkFailure::HostNotFound;
    case QNetworkReply::SslHandshakeFailedError:
        return NetworkFailure::Tls;
    default:
        return NetworkFailure::Other;
    }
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

Result<QSet<int>> ParseAcceptedStatuses(const QString& text)
{
    QSet<int> statuses;
    // split keeps empty parts, and an empty part is no number: "403," is refused, while " 403,
    // 999" gives both. A repeated status is kept once.
    for (const QString& part : text.split(u',')) {
        bool number = false;
        const int status = part.trimmed().toInt(&number);
        if (!number || status < 100 || status > 999)
            return Fail(0, QStringLiteral("--accept takes status codes, such as 403,999"));
        statuses.insert(status);
    }
    return statuses;
}

Result<RequestHeader> ParseRequestHeader(const QString& text)
{
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    // The first colon divides, so "X-A: b:c" has the value "b:c". Without a colon the name stays
    // empty and fails the token match below. Trimming comes before the checks, so only a line
    // break inside the value is refused.
    const qsizetype colon = text.indexOf(u':');
    const QString name = colon < 0 ? QString() : text.left(colon).trimmed();
    const QString value = colon < 0 ? QString() : text.mid(colon + 1).trimmed();
    if (!token.match(name).hasMatch() || value.contains(u'\r') || value.contains(u'\n') ||
        value.contains(QChar(0)))
        return Fail(0, QStringLiteral("--header takes \"Name: value\", not \"%1\"").arg(text));
    return RequestHeader{name.toLatin1(), value.toUtf8()};
}

void UseSystemProxiesButForLoopback(QNetworkAccessManager& network)
{
    network.setProxyFactory(new LoopbackWithoutProxy); // the manager owns it
}

void AbortAtDeadline(QNetworkReply* reply, int timeoutMs)
{
    // The transfer timeout counts only silence; a host that sends a byte a second would hold
    // the request for hours without this.
    QTimer::singleShot(timeoutMs, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
}

void GetBounded(QNetworkAccessManager& network, const QNetworkRequest& request, qint64 limit,
                int timeoutMs, QObject* context, std::function<void(const BoundedAnswer&)> done)
{
    QNetworkReply* reply = network.get(request);
    AbortAtDeadline(reply, timeoutMs);
    auto body = std::make_shared<QByteArray>();
    QObject::connect(reply, &QNetworkReply::readyRead, context, [reply, body, limit] {
        // Reading one byte past the limit tells a full body from one that is too long: with a
        // limit of 10, 10 bytes are accepted and an 11th sets over. The finished handler reads on
        // with the same remainder, so the total never passes limit + 1.
        body->append(reply->read(limit + 1 - body->size()));
        if (body->size() > limit) {
            // Abort from the event loop: inside readyRead it would be told twice.
            QTimer::singleShot(0, reply, [reply] {
                if (reply->isRunning())
                    reply->abort();
            });
        }
    });
    QObject::connect(
        reply, &QNetworkReply::finished, context, [reply, body, limit, done = std::move(done)] {
            reply->deleteLater();
            body->append(reply->read(limit + 1 - body->size()));
            BoundedAnswer answer;
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.failed = reply->error() != QNetworkReply::NoError;
            answer.failure = reply->errorString();
            answer.url = reply->url();
            // This must be worked out before the body is moved away in the next statement. A
            // request cut off at the limit can have failed set as well, so over is what tells that
            // case from a network error.
            answer.over = body->size() > limit;
            answer.body = std::move(*body);
            done(answer);
        });
}

LinkChecker::LinkChecker(CheckOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_queue(m_options.jobs, m_options.perHost)
{
    // Each redirect comes back as an answer of its own, so JudgeAnswer sees it and the next
    // request is queued under its own host's limit.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    UseSystemProxiesButForLoopback(m_network);
}

LinkChecker::~LinkChecker() = default;

void LinkChecker::check(const QUrl& url, std::function<void(const CheckResult&)> done)
{
    auto item = std::make_shared<Check>(url);
    item->done = std::move(done);
    item->timer.start();
    // Counted at once, not when the request starts, so idle cannot come while an address still
    // waits in the queue.
    ++m_pending;
    if (!IsWebScheme(url)) {
        // Nothing but the web is ever opened, whatever the caller hands in.
        QTimer::singleShot(0, this, [this, item] {
            CheckResult result;
            result.kind = CheckResult::Kind::Broken;
            result.reason = QStringLiteral("error");
            result.finalUrl = item->chain.current;
            finish(item, result);
        });
        return;
    }
    const QString host = item->host();
    // add only starts requests from the event loop, so done never runs inside check, just as in
    // the branch above.
    m_queue.add(host, [this, item] { send(item); });
}

void LinkChecker::queueFirst(const std::shared_ptr<Check>& item)
{
    m_queue.addFirst(item->host(), [this, item] { send(item); });
}

void LinkChecker::send(const std::shared_ptr<Check>& item)
{
    QNetworkRequest request(item->chain.current); // redirects are followed by hand
    request.setTransferTimeout(m_options.timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
    request.setRawHeader("Accept",
                         "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setRawHeader("Accept-Language", "ja,en;q=0.8");
    // setRawHeader replaces a header of the same name, so these override the defaults set above.
    for (const auto& [name, value] : m_options.headers)
        request.setRawHeader(name, value);
    // The same Check is sent again after a redirect or a retry; a status left from the previous
    // GET would be taken for this answer's.
    item->headerStatus = 0;
    const bool useGet = item->chain.useGet;
    QNetworkReply* reply = useGet ? m_network.get(request) : m_network.head(request);
    AbortAtDeadline(reply, m_options.timeoutMs);
    if (useGet) {
        // Only the start of the body is wanted: once the headers are there, the rest is not.
        // The abort waits for the event loop, so that it never meets the reply's own error.
        connect(reply, &QNetworkReply::metaDataChanged, this, [item, reply] {
            item->headerStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (item->headerStatus == 0)
                return;
            QTimer::singleShot(0, reply, [reply] {
                if (!reply->isFinished())
                    reply->abort();
            });
        });
    }
    connect(reply, &QNetworkReply::finished, this, [this, item, reply] {
        reply->deleteLater();
        answered(item, reply);
    });
}

void LinkChecker::answered(const std::shared_ptr<Check>& item, QNetworkReply* reply)
{
    // Released before JudgeAnswer gets the chain, because the place was taken under the host this
    // request went to, and chain.current may name another afterwards.
    m_queue.release(item->host());
    Answer answer;
    answer.status = item->headerStatus != 0
                        ? item->headerStatus
                        : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status outranks the reply's error. A GET answered with 200 is aborted after its headers
    // and ends as cancelled, yet it must count as 200 and not as a timeout.
    answer.failure = answer.status == 0 ? failureOf(reply->error()) : NetworkFailure::None;
    answer.location = reply->rawHeader("Location");
    answer.retryAfter = reply->rawHeader("Retry-After");

    const QString host = item->host();
    const Step step = JudgeAnswer(item->chain, answer, m_options.limits, now());
    switch (step.action) {
    case Step::Action::Finish:
        finish(item, step.result);
        return;
    case Step::Action::SendNow:
        queueFirst(item);
        return;
    case Step::Action::RetryLater:
        if (step.holdHost) {
            // The host asked for a pause: nothing goes to it until then, and this request waits
            // first in line, so that it goes before the others of its host once the pause ends.
            m_queue.pause(host, now() + step.pauseMs);
            queueFirst(item);
            return;
        }
        // The item is in no queue while this timer runs, though m_pending still counts it. Nothing
        // else here would fill the place just released, hence the schedule below; the other
        // branches get theirs from queueFirst or finish.
        QTimer::singleShot(int(step.pauseMs), this, [this, item] { queueFirst(item); });
        m_queue.schedule();
        return;
    }
}

void LinkChecker::finish(const std::shared_ptr<Check>& item, CheckResult result)
{
    // Measured from check, so it includes the time spent queued, paused and retrying.
    result.ms = item->timer.elapsed();
    // Lowered before done runs, so that done may call check again: the count is then above zero
    // and idle is held back.
    --m_pending;
    item->done(result);
    m_queue.schedule();
    if (m_pending == 0)
        Q_EMIT idle();
}

} // namespace zelm
