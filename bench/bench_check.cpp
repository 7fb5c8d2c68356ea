// The link checker's benchmark: links to local servers that answer after a pause, spread over
// four loopback hosts, against the total of the pauses divided by the checks at once. Run by
// bench/run.sh; talks only to servers it starts on 127.0.0.1 to 127.0.0.4.

#include "../tests/HttpTestServer.h"
#include "BenchUtil.h"
#include "linkcheck/LinkChecker.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace zelm;

namespace {

// links spread over hosts loopback hosts, each answering after pauseMs, checked jobs at once and
// perHost at once to a host, against the least that many at once can take.
void measure(int links, int pauseMs, int hosts, int jobs, int perHost)
{
    std::vector<std::unique_ptr<test::HttpTestServer>> servers;
    for (int host = 1; host <= hosts; ++host) {
        servers.push_back(std::make_unique<test::HttpTestServer>(
            [pauseMs](const QByteArray&, const QByteArray&, int) {
                return test::answerWith(200, QByteArray(), pauseMs);
            },
            QHostAddress(QStringLiteral("127.0.0.%1").arg(host))));
        if (!servers.back()->isListening())
            std::exit(1);
    }
    CheckOptions options;
    options.jobs = jobs;
    options.perHost = perHost;
    LinkChecker checker(options);
    int works = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < links; ++i) {
        const auto& server = servers[size_t(i % hosts)];
        checker.check(QUrl(server->base() + QStringLiteral("/page/%1").arg(i)),
                      [&](const CheckResult& r) { works += r.kind == CheckResult::Kind::Works; });
    }
    QEventLoop loop;
    QObject::connect(&checker, &LinkChecker::idle, &loop, &QEventLoop::quit);
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    const double ideal = double(links) * pauseMs / std::min(jobs, hosts * perHost);
    std::printf("%8d | %5d | %4d | %8d | %8d ms | %10.0f ms | %10.0f ms | %6.2f | %8.1f MiB%s\n",
                links, hosts, jobs, perHost, pauseMs, ms, ideal, ms / ideal, bench::peakMemoryMiB(),
                works == links ? "" : "  (some failed)");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("zelm-check's engine against the ideal: links x answer / what may run at once\n");
    std::printf("%8s | %5s | %4s | %8s | %11s | %13s | %13s | %6s | %12s\n", "links", "hosts",
                "jobs", "per-host", "answer", "wall", "ideal", "ratio", "peak memory");
    measure(2000, 100, 4, 16, 4); // the defaults
    measure(30000, 100, 4, 16, 4);
    // One host and as many at once as --per-host asks.
    for (const int perHost : {4, 8, 16, 50})
        measure(50 * perHost, 100, 1, perHost, perHost);
    return 0;
}
