// The simulated time of the command line's simulated pedal: it stands still
// while the program has work to do and jumps to the next due callback once
// the event loop is idle, so long pauses cost no real time, in order.

#include "sim/FastForwardClock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

class TestFastForwardClock : public QObject
{
    Q_OBJECT

private slots:
    void jumpsToEachCallbackInOrder();
    void waitsForPendingWork();
    void stopHoldsTime();
};

void TestFastForwardClock::jumpsToEachCallbackInOrder()
{
    FastForwardClock clock;
    QEventLoop loop;
    QList<std::pair<int, qint64>> ran;
    clock.callAfterMs(4000, [&] { ran.append({ 3, clock.nowUs() }); });
    clock.callAfterMs(100, [&] {
        ran.append({ 1, clock.nowUs() });
        // Asked from a callback: counted from that callback's time.
        clock.callAfterMs(150, [&] { ran.append({ 2, clock.nowUs() }); });
    });
    clock.callAfterMs(60000, [&] {
        ran.append({ 4, clock.nowUs() });
        loop.quit();
    });
    QElapsedTimer real;
    real.start();
    loop.exec();
    QVERIFY(real.elapsed() < 1000);
    QCOMPARE(ran, (QList<std::pair<int, qint64>> { { 1, 100000 }, { 2, 250000 }, { 3, 4000000 }, { 4, 60000000 } }));
    QCOMPARE(clock.nowUs(), 60000000);
}

// What is already posted to the event loop runs before time moves on.
void TestFastForwardClock::waitsForPendingWork()
{
    FastForwardClock clock;
    QEventLoop loop;
    qint64 seenByPosted = -1;
    qint64 seenByClock = -1;
    clock.callAfterUs(1, [&] {
        seenByClock = clock.nowUs();
        loop.quit();
    });
    QMetaObject::invokeMethod(
        &clock, [&] { seenByPosted = clock.nowUs(); }, Qt::QueuedConnection);
    loop.exec();
    QCOMPARE(seenByPosted, 0);
    QCOMPARE(seenByClock, 1);
}

void TestFastForwardClock::stopHoldsTime()
{
    FastForwardClock clock;
    bool ran = false;
    clock.callAfterMs(10, [&] { ran = true; });
    clock.stop();
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(!ran);
    QCOMPARE(clock.nowUs(), 0);
    // Moved on by hand, it still runs what falls due.
    clock.advanceUs(20000);
    QVERIFY(ran);
    QCOMPARE(clock.nowUs(), 20000);
}

QTEST_GUILESS_MAIN(TestFastForwardClock)
#include "tst_fastforwardclock.moc"
