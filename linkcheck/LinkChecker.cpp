/*
 * Checks web addresses over HTTP and offers the bounded GET that other fetchers share. In
 * LinkChecker an address goes from check into the queue, send issues one request for it, and
 * answered passes the outcome to JudgeAnswer, whose step ends the check, sends the next request or
 * waits. The Check object carries the redirect chain through these rounds, and m_pending counts it
 * until finish. GetBounded works without the queue: sendBounded calls itself for each redirect
 * under one shared deadline and size limit.
 */
#include "linkcheck/LinkChecker.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <algorithm>

namespace zelm {

// One address on its way through its requests. The chain and the timer last for the whole check;
// send resets the fields about the last request each time.
struct LinkChecker::Check
{
    explicit Check(const QUrl& url) : chain(url) {}
    Chain chain;
    std::function<void(const CheckResult&)> done;
    int headerStatus = 0; // a GET's status, taken as soon as the headers came
    bool reached = false; // the last request reached a server
    bool issuerUnknown = false;
    bool ownHeaders = false; // the last request carried the user's headers
    QElapsedTimer timer;

    // The key under which the queue counts the request. It follows chain.current, so it changes
    // when a redirect leads to another host.
    QString host() const { return chain.current.host().toLower(); }
};

namespace {

// Milliseconds since the epoch, the scale on which JudgeAnswer and the queue's pause are given
// their times.
qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Asked only when no status came. A cancelled request counts as a timeout because the deadline and
// Qt's transfer timeout both end a request that way; a GET aborted after its headers has a status
// and does not get here.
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
        if (IsLoopbackHost(query.peerHostName()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

} // namespace

Result<QSet<int>> ParseAcceptedStatuses(const QString& text)
{
    QSet<int> statuses;
    // Empty parts are kept and fail as numbers, so "403," and an empty text are refused, while
    // "403, 999" passes thanks to the trimming. Repeats fall together in the set.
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
    // The first colon splits, so "X-Time: 12:30" gives the value "12:30". Without a colon the name
    // stays empty, which the token pattern refuses.
    const qsizetype colon = text.indexOf(u':');
    const QString name = colon < 0 ? QString() : text.left(colon).trimmed();
    const QString value = colon < 0 ? QString() : text.mid(colon + 1).trimmed();
    // A line break inside the value would start another header line in the request. Breaks at its
    // ends are already trimmed away.
    if (!token.match(name).hasMatch() || value.contains(u'\r') || value.contains(u'\n') ||
        value.contains(QChar(0)))
        return Fail(0, QStringLiteral("--header takes \"Name: value\", not \"%1\"").arg(text));
    return RequestHeader{name.toLatin1(), value.toUtf8()};
}

// Names other than "localhost" are not looked up: QHostAddress only parses, and a text that is no
// address yields a null one, which is not loopback.
bool IsLoopbackHost(const QString& host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

// Scheme and port play no part in the comparison.
bool SameHost(const QUrl& a, const QUrl& b)
{
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0;
}

// setRawHeader replaces a header of the same name, so this must run after the defaults are set for
// the user's value to win. Of two entries with one name, the later stays.
void AddOwnHeaders(QNetworkRequest& request, const QList<RequestHeader>& headers)
{
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
}

// Errors about the certificate itself, such as an expired date or a wrong host name, fall to the
// default and give false.
bool IsIssuerError(const QSslError& error)
{
    switch (error.error()) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
        return true;
    default:
        return false;
    }
}

bool HasTrustStore()
{
    return !QSslConfiguration::systemCaCertificates().isEmpty();
}

void SetUpForChecks(QNetworkAccessManager& network)
{
    // A redirect has to arrive as an answer of its own, with its Location, so that its target can
    // be judged before anything is sent there.
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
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

namespace {

// One GetBounded on its way through its redirects.
struct BoundedRun
{
    NetworkPool& network;
    BoundedGet get;
    QPointer<QObject> context;
    std::function<void(const BoundedAnswer&)> done;
    QDeadlineTimer deadline;
    int redirects = 0;
};

void sendBounded(const std::shared_ptr<BoundedRun>& run, const QUrl& url)
{
    // Each hop starts from a fresh copy of the first request, so headers added for one hop do not
    // carry over. The user's headers are decided anew by comparing the hop's host with the first
    // one.
    QNetworkRequest request = run->get.request;
    request.setUrl(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (SameHost(url, run->get.request.url()))
        AddOwnHeaders(request, run->get.ownHeaders);
    QNetworkReply* reply = run->network.get(request);
    // A hop gets the time that is left: of 15000 ms, a first hop of 4000 leaves 11000 for the
    // next. With nothing left, the timer fires at the next turn of the event loop.
    AbortAtDeadline(reply, int(std::max<qint64>(0, run->deadline.remainingTime())));
    auto body = std::make_shared<QByteArray>();
    const qint64 limit = run->get.limit;
    // Both connections hang on the context object: once it is destroyed, neither runs and done is
    // not called.
    QObject::connect(reply, &QNetworkReply::readyRead, run->context, [reply, body, limit] {
        // Reads one byte past the limit at most, to tell "exactly full" from "too much": with
        // limit 100 and 60 bytes held, up to 41 more are taken, and a size of 101 means over.
        body->append(reply->read(limit + 1 - body->size()));
        if (body->size() > limit) {
            // Abort from the event loop: inside readyRead it would be told twice.
            QTimer::singleShot(0, reply, [reply] {
                if (reply->isRunning())
                    reply->abort();
            });
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, run->context, [run, reply, body] {
        reply->deleteLater();
        const qint64 limit = run->get.limit;
        // Takes what arrived since the last readyRead, under the same bound.
        body->append(reply->read(limit + 1 - body->size()));
        BoundedAnswer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.failed = reply->error() != QNetworkReply::NoError;
        answer.url = reply->url();
        // Needed before timedOut: the cut-off for size also ends in OperationCanceledError and
        // must not be reported as a timeout.
        answer.over = body->size() > limit;
        // Cancelled by the deadline, or by Qt's own silence timer, which may come first.
        answer.timedOut = reply->error() == QNetworkReply::TimeoutError ||
                          (reply->error() == QNetworkReply::OperationCanceledError && !answer.over);
        answer.failure = answer.timedOut ? QStringLiteral("no whole answer within %1 s")
                                               .arg(double(run->get.timeoutMs) / 1000)
                                         : reply->errorString();
        answer.body = std::move(*body);
        // When the redirects are used up or the target is refused, the redirect answer itself goes
        // to done, with its 3xx status. With maxRedirects 20, the 21st redirect is handed over
        // this way.
        if (!answer.failed && IsRedirectStatus(answer.status) &&
            run->redirects < run->get.maxRedirects) {
            if (const std::optional<QUrl> next =
                    WebRedirectTarget(answer.url, reply->rawHeader("Location"))) {
                ++run->redirects;
                sendBounded(run, *next);
                return;
            }
        }
        run->done(answer);
    });
}

} // namespace

void GetBounded(NetworkPool& network, BoundedGet get, QObject* context,
                std::function<void(const BoundedAnswer&)> done)
{
    // Taken before get is moved into the run, and counted from here for the whole chain.
    const QDeadlineTimer deadline(get.timeoutMs);
    auto run = std::make_shared<BoundedRun>(
        BoundedRun{network, std::move(get), context, std::move(done), deadline, 0});
    sendBounded(run, run->get.request.url());
}

// As m_options is declared first, the pool and the queue can read their limits from it after the
// parameter has been moved from.
LinkChecker::LinkChecker(CheckOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_network(m_options.jobs, m_options.perHost, SetUpForChecks),
      m_queue(m_options.jobs, m_options.perHost)
{}

LinkChecker::~LinkChecker() = default;

void LinkChecker::check(const QUrl& url, std::function<void(const CheckResult&)> done)
{
    auto item = std::make_shared<Check>(url);
    item->done = std::move(done);
    // The clock starts on queueing, so the reported time includes waiting for a slot, redirects
    // and pauses.
    item->timer.start();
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
    m_queue.add(host, [this, item] { send(item); });
}

// Reads the host afresh, so that after a redirect the request waits under its new host.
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
    // The user's headers are for the shortcut's own host, as curl keeps credentials: a redirect
    // elsewhere goes without them.
    item->ownHeaders =
        !m_options.headers.isEmpty() && SameHost(item->chain.current, item->chain.original);
    if (item->ownHeaders)
        AddOwnHeaders(request, m_options.headers);
    // The same Check is sent again after a redirect, a retry or a change from HEAD to GET. A
    // headerStatus left from the request before would be taken by answered for the new one.
    item->headerStatus = 0;
    item->reached = false;
    item->issuerUnknown = false;
    const bool useGet = item->chain.useGet;
    QNetworkReply* reply = useGet ? m_network.get(request) : m_network.head(request);
    AbortAtDeadline(reply, m_options.timeoutMs);
    // A server that took the request, or sent its certificate, was there, however it went on.
    connect(reply, &QNetworkReply::requestSent, this, [item] { item->reached = true; });
    // This only takes note. The errors are not ignored, so the handshake still fails and the reply
    // finishes with its error.
    connect(reply, &QNetworkReply::sslErrors, this, [item](const QList<QSslError>& errors) {
        item->reached = true;
        item->issuerUnknown = std::any_of(errors.begin(), errors.end(), IsIssuerError);
    });
    if (useGet) {
        // Only the start of the body is wanted: once the headers are there, the rest is not.
        // The abort waits for the event loop, so that it never meets the reply's own error.
        connect(reply, &QNetworkReply::metaDataChanged, this, [item, reply] {
            // The status is kept here so that answered can judge the GET by it, although the abort
            // below makes the reply end in an error. Without a status yet, the request runs on.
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
    // Must come before JudgeAnswer, which may move the chain to another host: the slot was taken
    // under the host just asked.
    m_queue.release(item->host());
    Answer answer;
    answer.status = item->headerStatus != 0
                        ? item->headerStatus
                        : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status outweighs an error: a GET answered 200 and then aborted has the failure None.
    answer.failure = answer.status == 0 ? failureOf(reply->error()) : NetworkFailure::None;
    answer.location = reply->rawHeader("Location");
    answer.retryAfter = reply->rawHeader("Retry-After");
    answer.reached = item->reached;
    answer.issuerUnknown = item->issuerUnknown;
    answer.ownHeaders = item->ownHeaders;

    // Kept from before the judgement, so that a pause falls on the host that gave the answer.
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
        // The pause is set before the request is queued again, so that it is already in force when
        // the queue sees the request. The queue takes a point in time, hence now() plus the pause.
        if (step.holdHost) {
            // The host asked for a pause: nothing goes to it until then, and this request waits
            // first in line, so that it goes before the others of its host once the pause ends.
            m_queue.pause(host, now() + step.pauseMs);
            queueFirst(item);
            return;
        }
        // Only this request waits, outside the queue and without a slot, and schedule lets others
        // use the free place meanwhile. It still counts in m_pending, so idle does not come early.
        QTimer::singleShot(int(step.pauseMs), this, [this, item] { queueFirst(item); });
        m_queue.schedule();
        return;
    }
}

// The slot was already released in answered. The count drops before done runs, so that done may
// queue another address; m_pending is then above zero and idle waits for that one too.
void LinkChecker::finish(const std::shared_ptr<Check>& item, CheckResult result)
{
    result.ms = item->timer.elapsed();
    --m_pending;
    item->done(result);
    m_queue.schedule();
    if (m_pending == 0)
        Q_EMIT idle();
}

} // namespace zelm
