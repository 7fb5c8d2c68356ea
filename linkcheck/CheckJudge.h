#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace zelm {

/** What became of one address. */
struct CheckResult
{
    enum class Kind
    {
        Works,
        Moved,      // works, at another address
        Broken,     // see reason
        Unverified, // the site answered but would not show the page to a program
    };
    Kind kind = Kind::Works;
    int status = 0; // the last HTTP status, 0 when none came
    QString reason; // broken or unverified: the status number, or timeout, refused, dns, tls,
                    // redirects, error
    QUrl finalUrl;  // where the redirects ended
    bool permanent = true;      // every redirect on the way was 301 or 308
    bool answered = false;      // some HTTP answer came on the way, whatever it said
    bool reached = false;       // some server sent something: an answer, a certificate, or it took
                                // the request, so the network was there
    bool issuerUnknown = false; // broken for tls: its certificate's issuer is not trusted here
    qint64 ms = 0;              // time taken, retries and pauses included
};

/** The words a verdict is written as, in the report, the JSON and the cache. */
QString KindName(CheckResult::Kind kind);
std::optional<CheckResult::Kind> KindNamed(QStringView name);

/** How a request ended before any HTTP status came. */
enum class NetworkFailure
{
    None,
    Timeout,
    Reset, // the peer closed or spoke no HTTP
    Refused,
    HostNotFound,
    Tls,
    Other,
};

/** What one request brought back: a status with the headers that matter, or a failure. */
struct Answer
{
    int status = 0;
    NetworkFailure failure = NetworkFailure::None;
    QByteArray location;        // the raw Location header
    QByteArray retryAfter;      // the raw Retry-After header
    bool reached = false;       // a server took the request or sent its certificate
    bool issuerUnknown = false; // the TLS failure was its certificate's issuer
    bool ownHeaders = false;    // the request carried the user's own --header
};

/** The limits a chain of requests keeps to. */
struct JudgeLimits
{
    int maxRedirects = 20;       // as browsers follow
    int retryPauseMs = 1000;     // before the one retry
    int maxRetryAfterMs = 60000; // the longest Retry-After honoured
    QSet<int> accepted;          // statuses that count as working, whatever they say (--accept)
    bool trustStore = true;      // this machine has certificates to check a site's against
};

/** One address on its way through redirects and retries. */
struct Chain
{
    explicit Chain(const QUrl& url) : original(url), current(url) { seen.insert(url); }
    QUrl original;
    QUrl current;
    QSet<QUrl> seen; // the addresses of this chain of redirects
    int redirects = 0;
    bool useGet = false; // HEAD until the server shows it answers HEAD worse than GET
    bool retried = false;
    bool permanent = true;
    bool answered = false;
    bool reached = false;
};

/** What the checker does next with a chain. */
struct Step
{
    enum class Action
    {
        Finish,     // result holds the verdict
        SendNow,    // ask again at once: the chain's address or method changed
        RetryLater, // ask again after pauseMs
    };
    Action action = Action::Finish;
    CheckResult result;
    qint64 pauseMs = 0;
    bool holdHost = false; // the host asked for the pause: nothing else goes to it meanwhile
};

/** True for the statuses that send the client on: 301, 302, 303, 307 and 308. */
bool IsRedirectStatus(int status);

/**
 * Where a Location header leads from the address it answered: resolved against it, and only an
 * http or https address with a host, so that a file:, data: or ftp: address is never opened.
 */
std::optional<QUrl> WebRedirectTarget(const QUrl& from, QByteArrayView location);

/** True for the schemes the checker asks: http and https. */
bool IsWebScheme(const QUrl& url);

/**
 * Retry-After as a pause from nowMs, from delay seconds or an HTTP date, at most limitMs;
 * nothing when absent or unreadable. Any number of seconds is safe.
 */
std::optional<qint64> RetryAfterMs(QByteArrayView value, qint64 nowMs, qint64 limitMs);

/**
 * True when every https address of a run is broken on its certificate's issuer, and there is one:
 * then this machine's trust store, not the sites, is the likely cause.
 */
bool EveryHttpsFailedOnItsIssuer(const QList<std::pair<QUrl, CheckResult>>& results);

/**
 * The rule of the checker: what an answer to the chain's last request means. Redirects go only
 * to http and https, at most limits.maxRedirects; timeouts, resets, 429 and 5xx are asked once
 * more after a pause; a HEAD that a server answers worse than a GET would be is asked again as
 * GET; the verdict comes from the last status. What this machine or the user's own headers
 * may have caused is unverified, never broken: a TLS failure without a trust store, 431, and
 * 400, 406, 412, 413 and 417 to a request that carried --header. The chain is advanced in place.
 */
Step JudgeAnswer(Chain& chain, const Answer& answer, const JudgeLimits& limits, qint64 nowMs);

} // namespace zelm
