/*
 * Checks the thread helpers of Workers.h by letting real threads block on them and release one
 * another. The queue tests cover order, the bound, and the two ways to end: close() lets the items
 * left be drained, while stop() drops them. The OrderedWork tests hand jobs out through work(),
 * finish them with done() and expect next() to give them back in the order put. The Allowance
 * tests count takes against a bound of two. Results cross threads in atomics, and a short wait
 * comes before each check that something is still blocked.
 */
#include "platform/Workers.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <numeric>

using namespace zelm;
using namespace std::chrono_literals;

namespace {

// Pops until the queue gives no item, so it returns only once the queue has been closed or
// stopped. A caller on the only thread must close the queue first, or the last pop waits for ever.
std::vector<int> drained(BoundedQueue<int>& queue)
{
    std::vector<int> items;
    while (std::optional<int> item = queue.pop())
        items.push_back(*item);
    return items;
}

// The bound handed to Allowance: two takes go through, and a third is refused or has to wait.
long twoInUse()
{
    return 2;
}

} // namespace

class TestWorkers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void itemsComeInTheOrderPutThenTheEnd();
    void aFullQueueHoldsThePushUntilAPop();
    void anEmptyQueueHoldsThePopUntilAPush();
    void stopDropsWhatWaitsAndEndsEveryWait();
    void closeEndsEveryWaitingUser();
    void manyUsersTakeEachItemOnce();
    void twoItemsWakeTwoWaitingUsers();
    void workComesBackInTheOrderPut();
    void aJobDoneOutOfTurnWaitsForTheOneBefore();
    void stoppedWorkEndsTheMakersWait();
    void allowanceRefusesPastItsBoundUnlessWaiting();
    void allowanceWaitsForOneGivenBack();
    void allowanceTakesPastItsBoundWhenNoneComesBack();
};

void TestWorkers::itemsComeInTheOrderPutThenTheEnd()
{
    BoundedQueue<int> queue;
    for (int i : {3, 1, 2})
        QVERIFY(queue.push(i));
    queue.close();
    QCOMPARE(drained(queue), (std::vector<int>{3, 1, 2}));
    QVERIFY(!queue.pop());
}

void TestWorkers::aFullQueueHoldsThePushUntilAPop()
{
    BoundedQueue<int> queue(2);
    QVERIFY(queue.push(1));
    QVERIFY(queue.push(2));
    std::atomic<bool> pushed{false};
    // Declared after the queue and the flag, which its thread uses by reference, so it is
    // destroyed before them.
    Workers maker;
    maker.start([&] {
        queue.push(3);
        pushed = true;
    });
    QTest::qWait(100);
    QVERIFY(!pushed);
    QCOMPARE(queue.size(), size_t(2));
    // Taking 1 out leaves room for the waiting 3, so the queue then holds 2 and 3.
    QCOMPARE(queue.pop(), std::optional<int>(1));
    QTRY_VERIFY(pushed);
    maker.join();
    queue.close();
    QCOMPARE(drained(queue), (std::vector<int>{2, 3}));
}

void TestWorkers::anEmptyQueueHoldsThePopUntilAPush()
{
    BoundedQueue<int> queue;
    std::atomic<int> got{0};
    Workers user;
    // The three outcomes stay apart: 0 is still waiting, -1 is a pop that ended without an item, 7
    // is the item pushed.
    user.start([&] { got = queue.pop().value_or(-1); });
    QTest::qWait(100);
    QCOMPARE(got.load(), 0);
    QVERIFY(queue.push(7));
    QTRY_COMPARE(got.load(), 7);
}

void TestWorkers::stopDropsWhatWaitsAndEndsEveryWait()
{
    BoundedQueue<int> full(1);
    QVERIFY(full.push(1));
    // -1 stands until the call returns; after that 0 means refused and 1 accepted.
    std::atomic<int> pushResult{-1};
    BoundedQueue<int> empty;
    std::atomic<int> popResult{-1};
    Workers threads;
    threads.start([&] { pushResult = full.push(2) ? 1 : 0; });
    threads.start([&] { popResult = empty.pop() ? 1 : 0; });
    QTest::qWait(50);
    full.stop();
    empty.stop();
    // Joining comes before the results are read. A wait that stop() did not end would hang here
    // and never reach the comparisons.
    threads.join();
    QCOMPARE(pushResult.load(), 0);
    QCOMPARE(popResult.load(), 0);
    QVERIFY(full.stopped());
    QCOMPARE(full.size(), size_t(0));
    QVERIFY(!full.pop());
    QVERIFY(!full.push(3));
}

void TestWorkers::closeEndsEveryWaitingUser()
{
    BoundedQueue<int> queue;
    std::atomic<int> ended{0};
    Workers users;
    users.startEach(3, [&] {
        if (!queue.pop())
            ++ended;
    });
    QTest::qWait(50);
    queue.close();
    users.join();
    QCOMPARE(ended.load(), 3);
    // A closed queue does not count as a stopped one, though both end the waits.
    QVERIFY(!queue.stopped());
}

void TestWorkers::manyUsersTakeEachItemOnce()
{
    // A small queue, more users than makers: each item is taken, and by one user alone.
    constexpr int kItems = 20000;
    BoundedQueue<int> queue(3);
    std::vector<std::vector<int>> taken(4);
    Workers users;
    // Each user fills a vector of its own, so the results need no lock; the outer vector has its
    // four places from the start, so the references stay valid.
    for (std::vector<int>& mine : taken)
        users.start([&queue, &mine] { mine = drained(queue); });
    Workers makers;
    makers.startEach(2, [&queue] {
        for (int i = 0; i < kItems / 2; ++i)
            queue.push(1);
    });
    // The order matters: the makers finish their pushes, the close then tells the users that no
    // more will come, and only then can drained() return and the users be joined.
    makers.join();
    queue.close();
    users.join();
    long total = 0;
    for (const std::vector<int>& mine : taken)
        total += std::accumulate(mine.begin(), mine.end(), 0L);
    // Each item is a 1, so the sum is the number taken: 2 makers x 10000 = 20000. A lost item
    // lowers it, one taken twice raises it.
    QCOMPARE(total, long(kItems));
}

void TestWorkers::twoItemsWakeTwoWaitingUsers()
{
    // Each user takes one item and goes: the second item must wake the second user, not wait
    // for the first to come back.
    BoundedQueue<int> queue;
    std::atomic<int> got[2] = {{0}, {0}};
    Workers users;
    for (std::atomic<int>& mine : got)
        users.start([&queue, &mine] { mine = queue.pop().value_or(-1); });
    QTest::qWait(100);
    QVERIFY(queue.push(1));
    QVERIFY(queue.push(2));
    // Either user may get either item, so only the sum is fixed: 1 + 2 = 3. With one user still
    // waiting it is 1 or 2.
    QTRY_COMPARE(got[0] + got[1], 3);
    queue.stop();
}

void TestWorkers::workComesBackInTheOrderPut()
{
    constexpr int kItems = 3000;
    OrderedWork<int> work(4);
    Workers workers;
    workers.startEach(3, [&work] {
        while (const OrderedWork<int>::JobPtr job = work.work()) {
            if (job->item % 7 == 0) // some take longer, so that later ones are done first
                std::this_thread::sleep_for(50us);
            // Changed in place before done(), because from then on next() may hand the same job to
            // the collecting thread.
            job->item *= 2;
            work.done(job);
        }
    });
    Workers maker;
    maker.start([&work] {
        for (int i = 0; i < kItems; ++i)
            work.put(i);
        work.close();
    });
    std::vector<int> got;
    while (const OrderedWork<int>::JobPtr job = work.next())
        got.push_back(job->item);
    // Item i must come back doubled at place i: item 7 sleeps on its worker, yet 14 must still
    // stand between 12 and 16.
    std::vector<int> expected(kItems);
    for (int i = 0; i < kItems; ++i)
        expected[size_t(i)] = 2 * i;
    QCOMPARE(got, expected);
}

void TestWorkers::aJobDoneOutOfTurnWaitsForTheOneBefore()
{
    OrderedWork<char> work(2);
    QVERIFY(work.put('a'));
    QVERIFY(work.put('b'));
    // Both jobs are taken before either is done, so the test itself decides which finishes first.
    const OrderedWork<char>::JobPtr a = work.work();
    const OrderedWork<char>::JobPtr b = work.work();
    QCOMPARE(a->item, 'a');
    QCOMPARE(b->item, 'b');
    std::atomic<char> first{0};
    Workers user;
    user.start([&] { first = work.next()->item; });
    work.done(b);
    QTest::qWait(100);
    // b is done but a is not, so next() must still be waiting and the zero untouched.
    QCOMPARE(first.load(), char(0));
    work.done(a);
    QTRY_COMPARE(first.load(), 'a');
    user.join();
    QCOMPARE(work.next(), b);
    work.close();
    QVERIFY(!work.next());
}

void TestWorkers::stoppedWorkEndsTheMakersWait()
{
    OrderedWork<int> work(1);
    QVERIFY(work.put(1));
    std::atomic<int> putResult{-1};
    Workers maker;
    maker.start([&] { putResult = work.put(2) ? 1 : 0; });
    QTest::qWait(50);
    QCOMPARE(putResult.load(), -1);
    work.stop();
    maker.join();
    QCOMPARE(putResult.load(), 0);
    QVERIFY(work.stopped());
    // Item 1 was put but never taken, and after the stop neither side is given it.
    QVERIFY(!work.work());
    QVERIFY(!work.next());
}

void TestWorkers::allowanceRefusesPastItsBoundUnlessWaiting()
{
    Allowance allowance(twoInUse, 10s);
    QVERIFY(allowance.take(false));
    QVERIFY(allowance.take(false));
    QVERIFY(!allowance.take(false));
    allowance.giveBack();
    QVERIFY(allowance.take(false));
}

void TestWorkers::allowanceWaitsForOneGivenBack()
{
    Allowance allowance(twoInUse, 10s);
    QVERIFY(allowance.take(true));
    QVERIFY(allowance.take(true));
    std::atomic<bool> took{false};
    Workers waiter;
    waiter.start([&] { took = allowance.take(true); });
    QTest::qWait(100);
    QVERIFY(!took);
    allowance.giveBack();
    // QTRY_VERIFY gives up after 5 seconds by default, sooner than the 10 second limit of the
    // allowance, so success here comes from the place given back and not from the limit running
    // out.
    QTRY_VERIFY(took);
}

void TestWorkers::allowanceTakesPastItsBoundWhenNoneComesBack()
{
    Allowance allowance(twoInUse, 50ms);
    QVERIFY(allowance.take(true));
    QVERIFY(allowance.take(true));
    const auto started = std::chrono::steady_clock::now();
    // Both places are out and none comes back: the take still succeeds, but only after the 50 ms
    // have passed.
    QVERIFY(allowance.take(true));
    QVERIFY(std::chrono::steady_clock::now() - started >= 50ms);
}

// Runs the tests on a QCoreApplication, which gives qWait its event loop and needs no display.
QTEST_GUILESS_MAIN(TestWorkers)
#include "tst_workers.moc"
