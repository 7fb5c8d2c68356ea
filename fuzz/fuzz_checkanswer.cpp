// libFuzzer target: any bytes as a server's answers to zelm-check. The input is a run of
// answer heads, each a status line and header lines, ended by an empty line; a head without a
// status line stands for a failure before any answer. Each chain of requests must end within
// its redirects, switches to GET and the one retry, go only to the web, and pause within the
// limits.

#include "Check.h"
#include "linkcheck/CheckJudge.h"

#include <QList>

#include <cstdint>
#include <cstdlib>

using namespace zelm;
using zelm::fuzz::check;

namespace {

// One answer head: "HTTP/1.1 301 Moved" and "Name: value" lines.
Answer answerOf(QByteArrayView head)
{
    Answer answer;
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    if (status.size() >= 2 && status.at(0).startsWith("HTTP/")) {
        answer.status = status.at(1).toInt();
        if (answer.status < 100 || answer.status > 999)
            answer.status = 0;
    }
    if (answer.status == 0)
        answer.failure = NetworkFailure(lines.value(0).size() % 7);
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "location")
            answer.location = line.mid(colon + 1);
        else if (name == "retry-after")
            answer.retryAfter = line.mid(colon + 1);
    }
    return answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const JudgeLimits limits;
    const qint64 now = 1'800'000'000'000;
    const QUrl start(QStringLiteral("http://fuzz.test/start"));
    Chain chain(start);
    int steps = 0;
    for (qsizetype at = 0; at < input.size();) {
        qsizetype end = input.indexOf("\n\n", at);
        if (end < 0)
            end = input.size();
        const Answer answer = answerOf(input.sliced(at, end - at));
        at = end + 2;

        const bool retriedBefore = chain.retried;
        const Step step = JudgeAnswer(chain, answer, limits, now);
        ++steps;
        // Every redirect, one switch to GET and one retry, and the answer that ends it.
        check(steps <= limits.maxRedirects + 3);
        check(chain.redirects <= limits.maxRedirects);
        check(IsWebScheme(chain.current) && !chain.current.host().isEmpty());
        switch (step.action) {
        case Step::Action::RetryLater:
            check(!retriedBefore && chain.retried);
            check(step.pauseMs >= limits.retryPauseMs && step.pauseMs <= limits.maxRetryAfterMs);
            break;
        case Step::Action::SendNow:
            break;
        case Step::Action::Finish: {
            const CheckResult& result = step.result;
            check(result.finalUrl == chain.current);
            switch (result.kind) {
            case CheckResult::Kind::Works:
                check(result.finalUrl == start && result.status > 0 && result.status < 400);
                break;
            case CheckResult::Kind::Moved:
                check(result.finalUrl != start && result.status > 0 && result.status < 400);
                break;
            case CheckResult::Kind::Broken:
            case CheckResult::Kind::Unverified:
                check(!result.reason.isEmpty());
                break;
            }
            chain = Chain(start);
            steps = 0;
            break;
        }
        }
    }
    return 0;
}
