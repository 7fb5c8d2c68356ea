#pragma once

#include "linkcheck/CheckJudge.h"
#include "linkcheck/NetworkPool.h"
#include "linkcheck/RequestQueue.h"
#include "platform/Result.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

class QNetworkReply;
class QSslError;

namespace zelm {

/** The user agent and Accept a browser sends, so that sites answer as they answer people. */
inline constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";

/**
 * Sets a manager up for checks: redirects left to the caller, the system's proxies for the web
 * and none for this machine's own addresses.
 */
void SetUpForChecks(QNetworkAccessManager& network);

/** Aborts the reply once timeoutMs have passed, however steadily its answer comes. */
void AbortAtDeadline(QNetworkReply* reply, int timeoutMs);

/** An extra request header: its name and its value. */
using RequestHeader = std::pair<QByteArray, QByteArray>;

/** What a bounded GET brought back. */
struct BoundedAnswer
{
    int status = 0;        // the HTTP status, 0 when none came
    bool failed = false;   // the request ended in an error of its own (after any status)
    QString failure;       // its words
    QUrl url;              // where the redirects ended
    QByteArray body;       // at most limit + 1 bytes of it
    bool over = false;     // more came than limit: the request was cut off there
    bool timedOut = false; // the whole answer did not come within the time
};

/** A GET to send by GetBounded. */
struct BoundedGet
{
    QNetworkRequest request;
    QList<RequestHeader> ownHeaders; // the user's, sent only while on the request's own host
    qint64 limit = 0;
    int timeoutMs = 0; // for the whole of it, redirects included
    int maxRedirects = 20;
};

/**
 * Sends a GET and reads at most limit + 1 bytes of its answer, cutting the request off once
 * more comes, and the whole of it within timeoutMs. Redirects are followed by hand, only to http
 * and https, the user's headers dropped once one leads to another host. done hears what came,
 * on the event loop of context's thread.
 */
void GetBounded(NetworkPool& network, BoundedGet get, QObject* context,
                std::function<void(const BoundedAnswer&)> done);

/**
 * The statuses of --accept: a comma list of numbers from 100 to 999; why not, in words, for
 * anything else.
 */
Result<QSet<int>> ParseAcceptedStatuses(const QString& text);

/**
 * A header of --header, "Name: value": a name of the letters, digits and marks HTTP allows,
 * a value without a line break; why not, in words, for anything else.
 */
Result<RequestHeader> ParseRequestHeader(const QString& text);

/** True for "localhost" and this machine's loopback addresses. */
bool IsLoopbackHost(const QString& host);

/** True when the two addresses name one host, whatever its letters' case. */
bool SameHost(const QUrl& a, const QUrl& b);

/** Sets the user's --header on a request; only one to the host of the shortcut checked. */
void AddOwnHeaders(QNetworkRequest& request, const QList<RequestHeader>& headers);

/** True for a certificate error about its issuer, which this machine's trust store may cause. */
bool IsIssuerError(const QSslError& error);

/** True when this machine has certificates to check a site's against. */
bool HasTrustStore();

struct CheckOptions
{
    int jobs = 16;         // checks at once
    int perHost = 4;       // requests at once to one host
    int timeoutMs = 15000; // for each request, its whole answer
    JudgeLimits limits;
    QString userAgent = QString::fromLatin1(kBrowserUserAgent);
    QList<RequestHeader> headers; // sent after the others, to the shortcut's own host alone
};

/**
 * Checks web addresses, many at once and politely, by the rule of JudgeAnswer: HEAD first, GET
 * (reading only the start of the body) when HEAD is answered worse; redirects followed by hand,
 * only to http and https; Retry-After honoured for the whole host. Runs on the event loop of
 * the thread it lives in.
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
    void send(const std::shared_ptr<Check>& check);
    void answered(const std::shared_ptr<Check>& check, QNetworkReply* reply);
    void finish(const std::shared_ptr<Check>& check, CheckResult result);
    void queueFirst(const std::shared_ptr<Check>& check);

    CheckOptions m_options;
    NetworkPool m_network;
    RequestQueue m_queue;
    int m_pending = 0;
};

} // namespace zelm
