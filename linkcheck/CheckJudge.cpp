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

// What each HTTP status says of a link that was neither accepted nor redirected, a row a status
// or a range of them; the last two rows take what the others do not name.
enum class StatusVerdict
{
    Broken,
    // The site is there but keeps the page from programs: a login, a robot wall, a rate limit,
    // a legal block, headers too large, and the 999 some networks send to anything not a browser.
    Unverified,
    // About a header of the user's own rather than the page: broken only without one.
    UnverifiedWithOwnHeaders,
};

struct StatusRule
{
    int from, to;
    StatusVerdict verdict;
    bool headSays;  // a HEAD tells what a GET would; else the GET is asked before judging
    bool retryOnce; // asked again once, after the pause the host asks for or the usual one
};

constexpr std::array<StatusRule, 16> kStatusRules{{
    {400, 400, StatusVerdict::UnverifiedWithOwnHeaders, false, false},
    {401, 401, StatusVerdict::Unverified, false, false},
    {403, 403, StatusVerdict::Unverified, false, false},
    {404, 404, StatusVerdict::Broken, true, false}, // gone: a GET would say the same
    {406, 406, StatusVerdict::UnverifiedWithOwnHeaders, false, false},
    {407, 407, StatusVerdict::Unverified, false, false},
    {410, 410, StatusVerdict::Broken, true, false},
    {412, 413, StatusVerdict::UnverifiedWithOwnHeaders, false, false},
    {417, 417, StatusVerdict::UnverifiedWithOwnHeaders, false, false},
    {429, 429, StatusVerdict::Unverified, true, true}, // the pause first, then a GET if need be
    {431, 431, StatusVerdict::Unverified, false, false},
    {451, 451, StatusVerdict::Unverified, false, false},
    {500, 599, StatusVerdict::Broken, false, true},
    {999, 999, StatusVerdict::Unverified, false, false},
    // Below 400 what is not accepted or a redirect counts as found, by a HEAD as by a GET.
    {0, 399, StatusVerdict::Broken, true, false},
    {400, 998, StatusVerdict::Broken, false, false}, // any other error, after a GET
}};

// The first row that holds the status: the single statuses come before the ranges.
const StatusRule& ruleFor(int status)
{
    for (const StatusRule& rule : kStatusRules) {
        if (status >= rule.from && status <= rule.to)
            return rule;
    }
    return kStatusRules.back();
}

// The reasons of the failures that come before any HTTP status.
constexpr std::array<std::pair<NetworkFailure, const char*>, 6> kFailureReasons{{
    {NetworkFailure::Timeout, "timeout"},
    {NetworkFailure::Reset, "error"},
    {NetworkFailure::Refused, "refused"},
    {NetworkFailure::HostNotFound, "dns"},
    {NetworkFailure::Tls, "tls"},
    {NetworkFailure::Other, "error"},
}};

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
    const StatusRule& rule = ruleFor(status);
    // A pause the host asked for is waited out before anything else is asked.
    if (rule.retryOnce && rule.headSays && !chain.retried)
        return retryAsAsked(chain, answer, limits, nowMs);
    if (!chain.useGet && !rule.headSays) {
        chain.useGet = true;
        return sendNow();
    }
    if (rule.retryOnce && !chain.retried)
        return retryAsAsked(chain, answer, limits, nowMs);
    if (status >= 400) {
        const bool unverified =
            rule.verdict == StatusVerdict::Unverified ||
            (rule.verdict == StatusVerdict::UnverifiedWithOwnHeaders && answer.ownHeaders);
        return finish(chain, unverified ? CheckResult::Kind::Unverified : CheckResult::Kind::Broken,
                      status, QString::number(status));
    }
    return finish(chain,
                  chain.current == chain.original ? CheckResult::Kind::Works
                                                  : CheckResult::Kind::Moved,
                  status);
}

} // namespace zelm
