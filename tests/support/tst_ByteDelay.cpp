/*
 * Tests TByteDelay, whose ExecDelay pauses for Duration while still handling events. A Receiver
 * counts the custom ping events posted to it, and it can be told to sleep or to throw inside its
 * handler. Each test posts pings before or during the pause and then checks how many were handled,
 * how long the pause took, and that an exception thrown by a handler does not leave ExecDelay.
 */
#include "support/ByteDelay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QtTest>

#include <stdexcept>
#include <thread>

namespace {

// User + 1 keeps the ping apart from the event types Qt defines itself.
const QEvent::Type kPing = QEvent::Type(QEvent::User + 1);

// Counts the ping events it gets; can be told to throw or to take its time.
class Receiver : public QObject
{
public:
    int pings = 0;
    bool throwOnPing = false;
    int busyMs = 0;

protected:
    bool event(QEvent* e) override
    {
        // Every other event goes to QObject::event, so the object still handles the events Qt
        // sends it.
        if (e->type() != kPing)
            return QObject::event(e);
        ++pings;
        if (busyMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
        if (throwOnPing)
            throw std::runtime_error("handler failed");
        return true;
    }
};

} // namespace

class TestByteDelay : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void noPauseHandlesNothing_data();
    void noPauseHandlesNothing();
    void pauseHandlesEvents();
    void longHandlerLengthensPause();
    void handlerExceptionDoesNotEscape();
};

void TestByteDelay::defaults()
{
    TByteDelay d;
    QCOMPARE(d.Duration(), 1000);
    // setProperty returns true only for a writable property, so Duration can also be set by name.
    QVERIFY(d.setProperty("Duration", 100));
    QCOMPARE(d.Duration(), 100);
}

void TestByteDelay::noPauseHandlesNothing_data()
{
    QTest::addColumn<int>("duration");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
}

void TestByteDelay::noPauseHandlesNothing()
{
    QFETCH(int, duration);
    Receiver r;
    QCoreApplication::postEvent(&r, new QEvent(kPing));
    TByteDelay d;
    d.setDuration(duration);
    // With no pause nothing is processed: the ping stays posted until sendPostedEvents delivers it
    // below.
    d.ExecDelay();
    QCOMPARE(r.pings, 0);
    QCoreApplication::sendPostedEvents(&r);
    QCOMPARE(r.pings, 1);
}

// Pending events are handled, and so are events that arrive during the
// pause (a timer firing halfway), until the time is up.
void TestByteDelay::pauseHandlesEvents()
{
    Receiver r;
    QCoreApplication::postEvent(&r, new QEvent(kPing));
    // The second ping is posted 40 ms in, within the 100 ms pause, so it must be handled too,
    // giving 2.
    QTimer::singleShot(40, &r, [&r] { QCoreApplication::postEvent(&r, new QEvent(kPing)); });
    TByteDelay d;
    d.setDuration(100);
    QElapsedTimer t;
    t.start();
    d.ExecDelay();
    const qint64 took = t.elapsed();
    QCOMPARE(r.pings, 2);
    QVERIFY2(took >= 100, qPrintable(QStringLiteral("returned after %1 ms").arg(took)));
    QVERIFY2(took < 5000, qPrintable(QStringLiteral("returned after %1 ms").arg(took)));
}

void TestByteDelay::longHandlerLengthensPause()
{
    Receiver r;
    r.busyMs = 150;
    QTimer::singleShot(20, &r, [&r] { QCoreApplication::postEvent(&r, new QEvent(kPing)); });
    TByteDelay d;
    d.setDuration(100);
    QElapsedTimer t;
    t.start();
    d.ExecDelay();
    QCOMPARE(r.pings, 1);
    // The ping arrives at about 20 ms and its handler sleeps 150 ms, so the pause cannot return
    // before about 20 + 150 = 170 ms, although Duration is 100.
    QVERIFY2(t.elapsed() >= 170, qPrintable(QStringLiteral("returned after %1 ms").arg(t.elapsed())));
}

void TestByteDelay::handlerExceptionDoesNotEscape()
{
    Receiver r;
    r.throwOnPing = true;
    QCoreApplication::postEvent(&r, new QEvent(kPing));
    TByteDelay d;
    d.setDuration(100);
    try {
        d.ExecDelay();
    } catch (...) {
        QFAIL("an exception left the pause");
    }
    // The throwing handler still ran once before the exception was stopped.
    QCOMPARE(r.pings, 1);

    // The event loop still works afterwards.
    r.throwOnPing = false;
    QCoreApplication::postEvent(&r, new QEvent(kPing));
    d.ExecDelay();
    QCOMPARE(r.pings, 2);
}

QTEST_MAIN(TestByteDelay)
#include "tst_ByteDelay.moc"
