// The link checker's benchmark: links to local servers that answer after a pause, spread over
// four loopback hosts, against the total of the pauses divided by the checks at once. Run by
// bench/run.sh; talks only to servers it starts on 127.0.0.1 to 127.0.0.4.

#include "../tests/HttpTestServer.h"
#include "BenchUtil.h"
#include "linkcheck/LinkChecker.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <vector>

using namespace zelm;

namespace {

void measure(int links, int pauseMs)
{
    std::vector<std::unique_ptr<test::HttpTestServer>> servers;
    for (int host = 1; host <= 4; ++host) {
        servers.push_back(std::make_unique<test::HttpTestServer>(
            [pauseMs](const QByteArray&, const QByteArray&, int) {
                return test::answerWith(200, QByteArray(), pauseMs);
            },
            QHostAddress(QStringLiteral("127.0.0.%1").arg(host))));
        if (!servers.back()->isListening())
            std::exit(1);
    }
    CheckOptions options; // 16 at once, 4 to a host
    LinkChecker checker(options);
    int works = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < links; ++i) {
        const auto& server = servers[size_t(i % 4)];
        checker.check(QUrl(server->base() + QStringLiteral("/page/%1").arg(i)),
                      [&](const CheckResult& r) { works += r.kind == CheckResult::Kind::Works; });
    }
    QEventLoop loop;
    QObject::connect(&checker, &LinkChecker::idle, &loop, &QEventLoop::quit);
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    const double ideal = double(links) * pauseMs / options.jobs;
    std::printf("%8d | %8d ms | %10.0f ms | %10.0f ms | %6.2f | %8.1f MiB%s\n", links, pauseMs, ms,
                ideal, ms / ideal, bench::peakMemoryMiB(), works == links ? "" : "  (some failed)");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("zelm-check's engine, 16 checks at once over 4 hosts\n");
    std::printf("%8s | %11s | %13s | %13s | %6s | %12s\n", "links", "answer", "wall",
                "links*answer/16", "ratio", "peak memory");
    measure(2000, 100);
    measure(30000, 100);
    return 0;
}
