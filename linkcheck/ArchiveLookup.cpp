/*
 * Asks a web archive service for a snapshot of an address and passes on the copy's address only if
 * it is fit to be written into a shortcut. lookUp queues each request under the service's host,
 * start sends it as a bounded GET, SnapshotIn judges the JSON answer, and finish frees the slot,
 * tells the caller and lets the queue go on. The lookups share m_pending, which reaches zero when
 * idle is due, and m_outOfReach, which spares later lookups a request once the service could not
 * be reached. Each start must therefore lead to exactly one finish.
 */
#include "linkcheck/ArchiveLookup.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <utility>

namespace zelm {
namespace {

// Matters because a shortcut is a text file of lines, where a line break inside an address would
// start a new line.
bool holdsControl(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// A snapshot's status as the service writes it, a text ("200") or a number.
bool servesThePage(const QJsonValue& status)
{
    // A snapshot without a status is taken as good. Text that is no number converts to 0 and is
    // refused, "301" passes and "404" does not.
    if (status.isUndefined() || status.isNull())
        return true;
    const int code = status.isDouble() ? status.toInt() : status.toString().toInt();
    return code >= 200 && code < 400;
}

// Address ranges of this machine and of private networks, where no copy from outside may lead.
const std::array<std::pair<const char*, int>, 11> kPrivateRanges{{
    {"0.0.0.0", 8},
    {"10.0.0.0", 8},
    {"100.64.0.0", 10},
    {"127.0.0.0", 8},
    {"169.254.0.0", 16},
    {"172.16.0.0", 12},
    {"192.168.0.0", 16},
    {"::", 128},
    {"::1", 128},
    {"fc00::", 7},
    {"fe80::", 10},
}};

bool isPrivateHost(const QString& host)
{
    if (IsLoopbackHost(host) || host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
        return true;
    // QHostAddress reads only literal addresses, so any other host name gives a null address and
    // counts as not private, without a DNS query.
    QHostAddress address(host);
    if (address.isNull())
        return false;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    return std::any_of(kPrivateRanges.begin(), kPrivateRanges.end(), [&](const auto& range) {
        return address.isInSubnet(QHostAddress(QLatin1String(range.first)), range.second);
    });
}

// The service's own host, or one below it, as web.archive.org lies below archive.org.
bool onTheServicesDomain(const QString& host, const QString& serviceHost)
{
    // The dot in front keeps out hosts that merely end in the same letters: notarchive.org is not
    // below archive.org.
    return host.compare(serviceHost, Qt::CaseInsensitive) == 0 ||
           host.endsWith(u'.' + serviceHost, Qt::CaseInsensitive);
}

// Whether a copy the service names can be written into a shortcut: a web address without
// credentials, of valid UTF-8, on the service's domain and no private network unless it is on one.
bool trustedCopy(const QString& text, const QUrl& service)
{
    // The raw text is checked before QUrl sees it, because tolerant parsing may repair what should
    // be refused. Percent codes must decode to UTF-8: "%E3%81%82" passes, "%FF" does not.
    if (text.isEmpty() || holdsControl(text) ||
        !QByteArray::fromPercentEncoding(text.toUtf8()).isValidUtf8())
        return false;
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || !IsWebScheme(url) || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString serviceHost = service.host();
    if (isPrivateHost(url.host()) && !isPrivateHost(serviceHost))
        return false;
    return onTheServicesDomain(url.host(), serviceHost);
}

} // namespace

Result<QUrl> ParseArchiveService(const QString& text)
{
    // Strict parsing refuses a mistyped address instead of mending it. A fragment is refused
    // because it is never sent to a server, while a query is allowed and kept by ArchiveQuery.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !IsWebScheme(url) || url.host().isEmpty() || url.hasFragment())
        return Fail(0, QStringLiteral("--archive-url takes an https address, such as "
                                      "https://archive.org/wayback/available; got \"%1\"")
                           .arg(text));
    // Whoever is on the way could answer for a plain http service, and the answer rewrites
    // shortcuts; only this machine's own test services may do without TLS.
    if (url.scheme() != u"https" && !IsLoopbackHost(url.host()))
        return Fail(0, QStringLiteral("--archive-url must be https, since its answers rewrite "
                                      "shortcuts; got \"%1\"")
                           .arg(text));
    return url;
}

QUrl ArchiveQuery(const QUrl& service, const QString& address)
{
    QUrl query = service;
    // The service's own query stays in front. With "k=1" there, the address "a?b&c" gives
    // "k=1&url=a%3Fb%26c"; unencoded, its "&" would split it into two parameters.
    const QString own = service.query(QUrl::FullyEncoded);
    const QString asked =
        QStringLiteral("url=") + QString::fromLatin1(QUrl::toPercentEncoding(address));
    query.setQuery(own.isEmpty() ? asked : own + u'&' + asked, QUrl::StrictMode);
    return query;
}

// Tells three cases apart: a failure when the answer lacks the expected form, an empty optional
// when there is no usable copy, and otherwise the copy's address.
Result<std::optional<QString>> SnapshotIn(QByteArrayView answer, const QUrl& service)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Fail(0, QStringLiteral("the archive's answer is no JSON object"));
    const QJsonValue snapshots = document.object().value(QLatin1String("archived_snapshots"));
    if (!snapshots.isObject())
        return Fail(0, QStringLiteral("the archive's answer names no archived_snapshots"));
    // A missing "closest" becomes an empty object, whose "available" is not true, so it means no
    // snapshot rather than a failure. The text "true" does not count either.
    const QJsonObject closest = snapshots.toObject().value(QLatin1String("closest")).toObject();
    if (closest.value(QLatin1String("available")) != QJsonValue(true) ||
        !servesThePage(closest.value(QLatin1String("status"))))
        return std::optional<QString>();
    const QString text = closest.value(QLatin1String("url")).toString();
    if (!trustedCopy(text, service))
        return std::optional<QString>();
    // Parsed in the same mode as in trustedCopy, so that the address returned is the one that was
    // judged.
    return std::optional<QString>(QUrl(text, QUrl::TolerantMode).toString(QUrl::FullyEncoded));
}

struct ArchiveLookup::Lookup
{
    QString address;
    std::function<void(const ArchiveAnswer&)> done;
};

// The parameters are moved from, so the later initialisers read m_service and m_options instead.
// Members are initialised in the order the class declares them, so these two must stay declared
// before the members that use them.
ArchiveLookup::ArchiveLookup(QUrl service, CheckOptions options, QObject* parent)
    : QObject(parent), m_service(std::move(service)), m_host(m_service.host().toLower()),
      m_options(std::move(options)), m_network(m_options.jobs, m_options.perHost, SetUpForChecks),
      m_queue(m_options.jobs, m_options.perHost)
{}

ArchiveLookup::~ArchiveLookup() = default;

void ArchiveLookup::lookUp(const QString& address, std::function<void(const ArchiveAnswer&)> done)
{
    // Counted before the queue gets it, so that the count is right even if the lookup starts
    // within add.
    ++m_pending;
    auto lookup = std::make_shared<Lookup>(Lookup{address, std::move(done)});
    m_queue.add(m_host, [this, lookup] { start(lookup); });
}

void ArchiveLookup::start(const std::shared_ptr<Lookup>& lookup)
{
    // The answer waits for the event loop because finish calls schedule, which may start the next
    // lookup; answering directly could nest one call for each waiting lookup.
    if (!m_outOfReach.isEmpty()) {
        QTimer::singleShot(0, this, [this, lookup] { finish(lookup, {false, {}, m_outOfReach}); });
        return;
    }
    // No --header: those are for the user's own sites.
    BoundedGet bounded;
    bounded.request.setUrl(ArchiveQuery(m_service, lookup->address));
    bounded.request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
    bounded.request.setTransferTimeout(m_options.timeoutMs);
    bounded.limit = kArchiveAnswerLimit;
    bounded.timeoutMs = m_options.timeoutMs;
    bounded.maxRedirects = m_options.limits.maxRedirects;
    // The order of the cases matters. A failure without any HTTP status means the service was not
    // reached, and its reason is kept for the lookups after it. A status such as 503 fails this
    // lookup alone, and the next one still asks.
    GetBounded(m_network, std::move(bounded), this, [this, lookup](const BoundedAnswer& got) {
        ArchiveAnswer answer;
        if (got.over)
            answer.failure =
                QStringLiteral("its answer is over %1 KiB").arg(kArchiveAnswerLimit / 1024);
        else if (got.failed && got.status == 0)
            answer.failure = m_outOfReach = got.failure;
        else if (got.timedOut)
            answer.failure = got.failure;
        else if (!IsWebScheme(got.url) || got.status < 200 || got.status >= 300)
            answer.failure = QStringLiteral("it answered %1").arg(got.status);
        else if (const Result<std::optional<QString>> snapshot = SnapshotIn(got.body, m_service);
                 !snapshot)
            answer.failure = snapshot.reason();
        else
            answer = {true, *snapshot, {}};
        finish(lookup, answer);
    });
}

void ArchiveLookup::finish(const std::shared_ptr<Lookup>& lookup, const ArchiveAnswer& answer)
{
    // The slot is freed and the count lowered before the caller is told, as done may call lookUp
    // again. If the last lookup's done adds another, m_pending goes from 1 to 0 and back to 1, and
    // idle waits for that one.
    m_queue.release(m_host);
    --m_pending;
    lookup->done(answer);
    m_queue.schedule();
    if (m_pending == 0)
        Q_EMIT idle();
}

} // namespace zelm
