// The one queue under the checker, the icons and the archive: a host's pauses, alone and beside
// another host's.

#include "linkcheck/NetworkPool.h"
#include "linkcheck/RequestQueue.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>

using namespace zelm;

namespace {

// A host, and how long after the start its pause ends; 0 for none.
struct Pause
{
    QString host;
    int ms;
};

} // namespace

Q_DECLARE_METATYPE(QList<Pause>)

class TestRequestQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pausesHoldBackTheirHostAlone_data();
    void pausesHoldBackTheirHostAlone();
    void enoughManagersForEachHostsShare_data();
    void enoughManagersForEachHostsShare();
};

void TestRequestQueue::enoughManagersForEachHostsShare_data()
{
    QTest::addColumn<int>("perHost");
    QTest::addColumn<int>("managers"); // Qt opens six to a host on each
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("6") << 6 << 1;
    QTest::newRow("7") << 7 << 2;
    QTest::newRow("12") << 12 << 2;
    QTest::newRow("13") << 13 << 3;
    QTest::newRow("50") << 50 << 9;
}

void TestRequestQueue::enoughManagersForEachHostsShare()
{
    QFETCH(int, perHost);
    QFETCH(int, managers);
    QCOMPARE(ManagersFor(perHost), managers);
    const auto plain = [](QNetworkAccessManager&) {};
    QCOMPARE(NetworkPool(100, perHost, plain).size(), size_t(managers));
    // No more than the requests that run at once in all can use.
    QCOMPARE(NetworkPool(4, perHost, plain).size(), size_t(1));
}

void TestRequestQueue::pausesHoldBackTheirHostAlone_data()
{
    QTest::addColumn<QList<Pause>>("pauses");    // asked for in this order
    QTest::addColumn<QStringList>("requests");   // queued in this order, a host each
    QTest::addColumn<QStringList>("order");      // the order they start in
    QTest::addColumn<QList<int>>("notBeforeMs"); // each one's earliest start, in queue order

    QTest::newRow("a host paused twice, the later pause shorter")
        << QList<Pause>{{"a", 600}, {"a", 100}} << QStringList{"a"} << QStringList{"a"}
        << QList<int>{600};
    QTest::newRow("a host paused twice, the later pause longer")
        << QList<Pause>{{"a", 100}, {"a", 600}} << QStringList{"a"} << QStringList{"a"}
        << QList<int>{600};
    // b's shorter pause wakes the queue first; a, ahead of it, still waits.
    QTest::newRow("two hosts paused for different times, and one not")
        << QList<Pause>{{"a", 1500}, {"b", 150}} << QStringList{"a", "b", "c"}
        << QStringList{"c", "b", "a"} << QList<int>{1500, 150, 0};
}

void TestRequestQueue::pausesHoldBackTheirHostAlone()
{
    QFETCH(QList<Pause>, pauses);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, order);
    QFETCH(QList<int>, notBeforeMs);
    RequestQueue queue(8, 1);
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    for (const Pause& pause : pauses)
        queue.pause(pause.host, start + pause.ms);
    QStringList started;
    QList<qint64> at(requests.size(), -1);
    for (int i = 0; i < requests.size(); ++i) {
        queue.add(requests[i], [&, i] {
            started << requests[i];
            at[i] = QDateTime::currentMSecsSinceEpoch() - start;
            queue.release(requests[i]);
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), requests.size(), 10000);
    QCOMPARE(started, order);
    for (int i = 0; i < requests.size(); ++i)
        QVERIFY2(at[i] >= notBeforeMs[i],
                 qPrintable(requests[i] + QString(" started at %1 ms").arg(at[i])));
}

QTEST_GUILESS_MAIN(TestRequestQueue)
#include "tst_requestqueue.moc"
