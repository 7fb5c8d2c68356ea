/*
 * Asks a web archive's availability service, one request for each address, whether it holds a
 * copy, and hands the answer to a callback. lookUp queues the address, and the queue calls start
 * when a slot is free; start sends the query, SnapshotIn reads the body, and finish frees the slot
 * and calls back. All lookups share one host key in the queue and one m_outOfReach text: once a
 * request gets no HTTP status, later starts answer with that text and send nothing. Every started
 * lookup must end in finish exactly once, or its slot and the pending count are never given back.
 */
#include "linkcheck/ArchiveLookup.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace zelm {
namespace {

bool holdsControl(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// A snapshot's status as the service writes it, a text ("200") or a number.
bool servesThePage(const QJsonValue& status)
{
    // An answer that gives no status still counts, so a copy is refused only for a status that is
    // there and bad.
    if (status.isUndefined() || status.isNull())
        return true;
    // Text that is no number turns into 0 and fails the range: "200" and 302 pass, "404" and "-"
    // do not.
    const int code = status.isDouble() ? status.toInt() : status.toString().toInt();
    return code >= 200 && code < 400;
}

} // namespace

Result<QUrl> ParseArchiveService(const QString& text)
{
    // Strict parsing refuses a malformed address where tolerant parsing would repair it. A
    // fragment is refused because it is never sent to a server.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !IsWebScheme(url) || url.host().isEmpty() || url.hasFragment())
        return Fail(0, QStringLiteral("--archive-url takes an http or https address, such as "
                                      "https://archive.org/wayback/available; got \"%1\"")
                           .arg(text));
    return url;
}

QUrl ArchiveQuery(const QUrl& service, const QString& address)
{
    QUrl query = service;
    const QString own = service.query(QUrl::FullyEncoded);
    const QString asked =
        QStringLiteral("url=") + QString::fromLatin1(QUrl::toPercentEncoding(address));
    // A service with the query "k=1" asked for an address holding "&" gets "k=1&url=…%26…", so
    // that "&" cannot start a parameter of its own. The text is encoded already, and strict mode
    // takes it without correcting it.
    query.setQuery(own.isEmpty() ? asked : own + u'&' + asked, QUrl::StrictMode);
    return query;
}

Result<std::optional<QString>> SnapshotIn(QByteArrayView answer)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Fail(0, QStringLiteral("the archive's answer is no JSON object"));
    const QJsonValue snapshots = document.object().value(QLatin1String("archived_snapshots"));
    if (!snapshots.isObject())
        return Fail(0, QStringLiteral("the archive's answer names no archived_snapshots"));
    // A missing "closest" becomes an empty object, fails the test below and gives "no copy", not a
    // failure. Only the JSON value true passes, not the text "true".
    const QJsonObject closest = snapshots.toObject().value(QLatin1String("closest")).toObject();
    if (closest.value(QLatin1String("available")) != QJsonValue(true) ||
        !servesThePage(closest.value(QLatin1String("status"))))
        return std::optional<QString>();
    // Control characters are looked for in the raw text, before the tolerant parsing below can
    // alter it.
    const QString text = closest.value(QLatin1String("url")).toString();
    if (text.isEmpty() || holdsControl(text))
        return std::optional<QString>();
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || !IsWebScheme(url) || url.host().isEmpty())
        return std::optional<QString>();
    return std::optional<QString>(url.toString(QUrl::FullyEncoded));
}

struct ArchiveLookup::Lookup
{
    QString address;
    std::function<void(const ArchiveAnswer&)> done;
};

// Members are initialised in the order the class declares them: m_host reads m_service, not the
// moved-from parameter, and m_queue reads m_options. Reordering the declarations would break this.
ArchiveLookup::ArchiveLookup(QUrl service, CheckOptions options, QObject* parent)
    : QObject(parent), m_service(std::move(service)), m_host(m_service.host().toLower()),
      m_options(std::move(options)), m_queue(m_options.jobs, m_options.perHost)
{
    // This policy refuses a redirect from https to http.
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    UseSystemProxiesButForLoopback(m_network);
}

ArchiveLookup::~ArchiveLookup() = default;

void ArchiveLookup::lookUp(const QString& address, std::function<void(const ArchiveAnswer&)> done)
{
    // Counted when queued and not when sent, so idle() also waits for lookups that have no slot
    // yet.
    ++m_pending;
    auto lookup = std::make_shared<Lookup>(Lookup{address, std::move(done)});
    m_queue.add(m_host, [this, lookup] { start(lookup); });
}

void ArchiveLookup::start(const std::shared_ptr<Lookup>& lookup)
{
    if (!m_outOfReach.isEmpty()) {
        // Finished from the event loop, so the callback never runs inside start, and a long queue
        // of waiting lookups does not nest one finish in another. With this as context, the call
        // is dropped if the object is gone.
        QTimer::singleShot(0, this, [this, lookup] { finish(lookup, {false, {}, m_outOfReach}); });
        return;
    }
    QNetworkRequest request(ArchiveQuery(m_service, lookup->address));
    request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
    request.setMaximumRedirectsAllowed(m_options.limits.maxRedirects);
    request.setTransferTimeout(m_options.timeoutMs);
    // The order of the tests matters. An oversized body is never parsed, and only a failure with
    // status 0 marks the service out of reach; a 404 or 503 fails this one lookup and leaves the
    // others to be sent.
    GetBounded(
        m_network, request, kArchiveAnswerLimit, m_options.timeoutMs, this,
        [this, lookup](const BoundedAnswer& got) {
            ArchiveAnswer answer;
            if (got.over)
                answer.failure =
                    QStringLiteral("its answer is over %1 KiB").arg(kArchiveAnswerLimit / 1024);
            else if (got.failed && got.status == 0)
                answer.failure = m_outOfReach = got.failure;
            else if (!IsWebScheme(got.url) || got.status < 200 || got.status >= 300)
                answer.failure = QStringLiteral("it answered %1").arg(got.status);
            else if (const Result<std::optional<QString>> snapshot = SnapshotIn(got.body);
                     !snapshot)
                answer.failure = snapshot.reason();
            else
                answer = {true, *snapshot, {}};
            finish(lookup, answer);
        });
}

void ArchiveLookup::finish(const std::shared_ptr<Lookup>& lookup, const ArchiveAnswer& answer)
{
    // The slot and the count are given back before the callback, which may call lookUp again. If
    // the last lookup's callback does, m_pending goes from 1 to 0 and back to 1, and idle() waits
    // for the new one.
    m_queue.release(m_host);
    --m_pending;
    lookup->done(answer);
    m_queue.schedule();
    if (m_pending == 0)
        Q_EMIT idle();
}

} // namespace zelm
