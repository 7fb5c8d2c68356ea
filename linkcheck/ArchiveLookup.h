#pragma once

#include "linkcheck/LinkChecker.h"
#include "linkcheck/RequestQueue.h"
#include "platform/Result.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace zelm {

/** The Web archive asked for the copy of a dead link unless another is named. */
inline constexpr char kDefaultArchiveService[] = "https://archive.org/wayback/available";

/** The most of an archive's answer that is read; a longer one is no answer of the service. */
inline constexpr qint64 kArchiveAnswerLimit = 64 * 1024;

/**
 * The service of --archive-url: an https address with a host, or http on this machine's own
 * loopback (a test's); why not, in words.
 */
Result<QUrl> ParseArchiveService(const QString& text);

/**
 * The address that asks the availability service for the copy of address closest to now: the
 * service's own query, then url= with the address percent-encoded whole, so that its own "&"
 * and "#" stay in it.
 */
QUrl ArchiveQuery(const QUrl& service, const QString& address);

/**
 * The copy an availability answer names ({"archived_snapshots": {"closest": {"available": true,
 * "url": …, "status": "200"}}}), fully percent-encoded; nothing when it names none, or one with a
 * status other than 2xx or 3xx. Nothing, too, for a copy the service cannot answer for: one that
 * is no http or https address with a host, holds a user or password, a control character or
 * percent-encoded bytes that are no UTF-8, lies outside the service's host and the hosts below
 * it, or on a private, loopback or link-local address while the service is not. Fails, in words,
 * for an answer that is no such JSON object.
 */
Result<std::optional<QString>> SnapshotIn(QByteArrayView answer, const QUrl& service);

/** What asking the archive for one address gave. */
struct ArchiveAnswer
{
    bool reached = false;            // the service answered in its own form
    std::optional<QString> snapshot; // the copy, when reached and there is one
    QString failure;                 // why not reached, in words
};

/**
 * Asks an availability service for the copies of dead links, at most perHost requests at once
 * (every request goes to the one host), each bounded by the timeout as a whole and its answer by
 * kArchiveAnswerLimit; redirects only to http and https. Sends the user agent but none of the
 * extra headers, which are meant for the user's own sites. Once a request gets no HTTP answer at
 * all, the service is taken to be out of reach: what still waits is answered with that failure
 * at once rather than each after its own timeout. Runs on the event loop of the thread it lives
 * in.
 */
class ArchiveLookup : public QObject
{
    Q_OBJECT

public:
    ArchiveLookup(QUrl service, CheckOptions options, QObject* parent = nullptr);
    ~ArchiveLookup() override;

    /** Queues an address; done is called once with what the archive said. */
    void lookUp(const QString& address, std::function<void(const ArchiveAnswer&)> done);
    int pending() const { return m_pending; }

Q_SIGNALS:
    void idle();

private:
    struct Lookup;
    void start(const std::shared_ptr<Lookup>& lookup);
    void finish(const std::shared_ptr<Lookup>& lookup, const ArchiveAnswer& answer);

    QUrl m_service;
    QString m_host; // the service's, as the queue counts it
    CheckOptions m_options;
    NetworkPool m_network;
    RequestQueue m_queue;
    QString m_outOfReach; // why the service could not be reached, once it could not
    int m_pending = 0;
};

} // namespace zelm
