#include "linkcheck/CheckJudge.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <array>
#include <utility>

namespace zelm {
namespace {

constexpr std::array<std::pair<CheckResult::Kind, const char*>, 4> kKindNames{{
    {CheckResult::Kind::Works, "works"},
    {CheckResult::Kind::Moved, "moved"},
    {CheckResult::Kind::Broken, "broken"},
    {CheckResult::Kind::Unverified, "unverified"},
}};

// Answers that say the site is there but keeps the page from programs: a login, a robot wall,
// a rate limit, a legal block, and the 999 that some networks send to anything not a browser.
constexpr std::array<int, 6> kUnverifiedStatuses{401, 403, 407, 429, 451, 999};

// The reasons of the failures that come before any HTTP status.
constexpr std::array<std::pair<NetworkFailure, const char*>, 6> kFailureReasons{{
    {NetworkFailure::Timeout, "timeout"},
    {NetworkFailure::Reset, "error"},
    {NetworkFailure::Refused, "refused"},
    {NetworkFailure::HostNotFound, "dns"},
    {NetworkFailure::Tls, "tls"},
    {NetworkFailure::Other, "error"},
}};

// Answers about the request rather than the page: headers too large, and what a server may say
// to a header of the user's own.
constexpr int kHeadersTooLarge = 431;
constexpr std::array<int, 5> kOwnHeaderStatuses{400, 406, 412, 413, 417};

template <typename Table> bool holds(const Table& table, int status)
{
    return std::find(table.begin(), table.end(), status) != table.end();
}

bool isUnverified(int status, bool ownHeaders)
{
    return holds(kUnverifiedStatuses, status) || status == kHeadersTooLarge ||
           (ownHeaders && holds(kOwnHeaderStatuses, status));
}

// Statuses for which a HEAD tells nothing a GET would not: the page is gone, or the host asked
// for a pause that the retry waits out first.
bool headIsEnough(int status)
{
    return status < 400 || status == 404 || status == 410 || status == 429;
}

// An HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT", or the older forms RFC 2822 covers.
QDateTime httpDate(const QString& text)
{
    QDateTime at = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (at.isValid()) {
        at.setTimeSpec(Qt::UTC);
        return at;
    }
    return QDateTime::fromString(text, Qt::RFC2822Date);
}

Step finish(const Chain& chain, CheckResult::Kind kind, int status, QString reason = {})
{
    Step step;
    step.result.kind = kind;
    step.result.status = status;
    step.result.reason = std::move(reason);
    step.result.finalUrl = chain.current;
    step.result.permanent = chain.permanent;
    step.result.answered = chain.answered;
    step.result.reached = chain.reached;
    return step;
}

Step sendNow()
{
    Step step;
    step.action = Step::Action::SendNow;
    return step;
}

Step retryLater(Chain& chain, qint64 pauseMs, bool holdHost)
{
    chain.retried = true;
    Step step;
    step.action = Step::Action::RetryLater;
    step.pauseMs = pauseMs;
    step.holdHost = holdHost;
    return step;
}

// The one retry, after the host's Retry-After when it gave one, else after the usual pause.
Step retryAsAsked(Chain& chain, const Answer& answer, const JudgeLimits& limits, qint64 nowMs)
{
    const std::optional<qint64> after =
        RetryAfterMs(answer.retryAfter, nowMs, limits.maxRetryAfterMs);
    return retryLater(chain, std::max<qint64>(limits.retryPauseMs, after.value_or(0)),
                      after.has_value());
}

Step followRedirect(Chain& chain, const Answer& answer, const JudgeLimits& limits)
{
    const std::optional<QUrl> next = WebRedirectTarget(chain.current, answer.location);
    if (!next || chain.seen.contains(*next) || chain.redirects >= limits.maxRedirects)
        return finish(chain, CheckResult::Kind::Broken, answer.status, QStringLiteral("redirects"));
    ++chain.redirects;
    chain.permanent = chain.permanent && (answer.status == 301 || answer.status == 308);
    chain.seen.insert(*next);
    chain.current = *next;
    return sendNow();
}

} // namespace

QString KindName(CheckResult::Kind kind)
{
    for (const auto& [k, name] : kKindNames) {
        if (k == kind)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<CheckResult::Kind> KindNamed(QStringView name)
{
    for (const auto& [kind, text] : kKindNames) {
        if (name == QLatin1String(text))
            return kind;
    }
    return std::nullopt;
}

bool IsRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<QUrl> WebRedirectTarget(const QUrl& from, QByteArrayView location)
{
    const QByteArray trimmed = location.trimmed().toByteArray();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl next = from.resolved(QUrl::fromEncoded(trimmed, QUrl::TolerantMode));
    if (!next.isValid() || !IsWebScheme(next) || next.host().isEmpty())
        return std::nullopt;
    return next;
}

bool IsWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == u"http" || scheme == u"https";
}

std::optional<qint64> RetryAfterMs(QByteArrayView value, qint64 nowMs, qint64 limitMs)
{
    const QByteArray text = value.trimmed().toByteArray();
    if (text.isEmpty())
        return std::nullopt;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Digits one by one, so that no count of seconds can overflow.
        qint64 ms = 0;
        for (const char c : text) {
            ms = ms * 10 + (c - '0') * 1000;
            if (ms >= limitMs)
                return limitMs;
        }
        return ms;
    }
    const QDateTime at = httpDate(QString::fromLatin1(text));
    if (!at.isValid())
        return std::nullopt;
    const qint64 atMs = at.toMSecsSinceEpoch();
    if (atMs <= nowMs)
        return 0;
    return atMs - nowMs >= limitMs ? limitMs : atMs - nowMs;
}

bool EveryHttpsFailedOnItsIssuer(const QList<std::pair<QUrl, CheckResult>>& results)
{
    bool any = false;
    for (const auto& [url, result] : results) {
        if (url.scheme() != u"https")
            continue;
        if (!result.issuerUnknown)
            return false;
        any = true;
    }
    return any;
}

Step JudgeAnswer(Chain& chain, const Answer& answer, const JudgeLimits& limits, qint64 nowMs)
{
    const int status = answer.status;
    chain.reached = chain.reached || answer.reached || status != 0;
    if (status == 0) {
        const NetworkFailure failure =
            answer.failure == NetworkFailure::None ? NetworkFailure::Other : answer.failure;
        if (failure == NetworkFailure::Tls && !limits.trustStore)
            return finish(chain, CheckResult::Kind::Unverified, 0,
                          QStringLiteral("tls: this machine has no trust store"));
        if (failure == NetworkFailure::Reset && !chain.useGet) {
            chain.useGet = true; // a server that cannot answer HEAD may answer GET
            return sendNow();
        }
        if ((failure == NetworkFailure::Timeout || failure == NetworkFailure::Reset) &&
            !chain.retried)
            return retryLater(chain, limits.retryPauseMs, false);
        QString reason;
        for (const auto& [f, name] : kFailureReasons) {
            if (f == failure)
                reason = QString::fromLatin1(name);
        }
        Step broken = finish(chain, CheckResult::Kind::Broken, 0, reason);
        broken.result.issuerUnknown = failure == NetworkFailure::Tls && answer.issuerUnknown;
        return broken;
    }

    chain.answered = true;
    if (limits.accepted.contains(status))
        return finish(chain,
                      chain.current == chain.original ? CheckResult::Kind::Works
                                                      : CheckResult::Kind::Moved,
                      status);
    if (IsRedirectStatus(status))
        return followRedirect(chain, answer, limits);
    if (status == 429 && !chain.retried)
        return retryAsAsked(chain, answer, limits, nowMs);
    if (!chain.useGet && !headIsEnough(status)) {
        chain.useGet = true;
        return sendNow();
    }
    if (status >= 500 && status < 600 && !chain.retried)
        return retryAsAsked(chain, answer, limits, nowMs);
    if (status >= 400) {
        const CheckResult::Kind kind = isUnverified(status, answer.ownHeaders)
                                           ? CheckResult::Kind::Unverified
                                           : CheckResult::Kind::Broken;
        return finish(chain, kind, status, QString::number(status));
    }
    return finish(chain,
                  chain.current == chain.original ? CheckResult::Kind::Works
                                                  : CheckResult::Kind::Moved,
                  status);
}

} // namespace zelm
