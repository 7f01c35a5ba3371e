#include "shared/utils/object_wait.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>

namespace {

// A coroutine that starts at once and runs to its end on its own.
struct Detached
{
    struct promise_type
    {
        Detached get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
};

class Source : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ping();
};

struct Record
{
    QList<bool> answers;
    bool ended = false;
};

// Waits for two pings, one after the other, noting each answer; stops at
// the first false.
Detached waitForTwoPings(Source *source, std::chrono::milliseconds limit, std::shared_ptr<Record> record)
{
    for (int i = 0; i < 2; ++i) {
        const bool answer = co_await nextSignal(source, &Source::ping, limit);
        record->answers << answer;
        if (!answer)
            break;
    }
    record->ended = true;
}

// Lets everything posted so far run.
void drainPosted()
{
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    QTRY_VERIFY(reached);
}

} // namespace

class TestObjectWait : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answersOncePerTurn_data()
    {
        QTest::addColumn<int>("pings");
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QList<bool>>("answers");

        QTest::newRow("one ping") << 1 << false << -1 << QList<bool>{true};
        QTest::newRow("two pings in one turn") << 2 << false << -1 << QList<bool>{true};
        QTest::newRow("three pings in one turn, within a limit") << 3 << false << 600000 << QList<bool>{true};
        QTest::newRow("destroyed unanswered") << 0 << true << -1 << QList<bool>{false};
        QTest::newRow("pinged, then destroyed in the same turn") << 1 << true << 600000 << QList<bool>{false};
        QTest::newRow("limit passes") << 0 << false << 0 << QList<bool>{false};
    }

    // However often the signal comes in one turn of the event loop, the
    // waiter resumes once, from the loop; the next wait hears only later
    // signals. A destroyed object or a passed limit ends the wait with false.
    void answersOncePerTurn()
    {
        QFETCH(int, pings);
        QFETCH(bool, destroy);
        QFETCH(int, limitMs);
        QFETCH(QList<bool>, answers);

        QPointer<Source> source = new Source;
        auto record = std::make_shared<Record>();
        waitForTwoPings(source.data(), std::chrono::milliseconds(limitMs), record);
        QVERIFY(record->answers.isEmpty()); // never within the signal

        for (int i = 0; i < pings; ++i)
            Q_EMIT source->ping();
        if (destroy)
            delete source.data();
        QVERIFY(record->answers.isEmpty());
        QTRY_VERIFY(!record->answers.isEmpty());
        drainPosted();
        QCOMPARE(record->answers, answers);

        if (!record->ended) {
            // The second wait still hears the next signal.
            QVERIFY(source);
            Q_EMIT source->ping();
            QTRY_VERIFY(record->ended);
            QCOMPARE(record->answers, answers + QList<bool>{true});
        }
        delete source.data();
        drainPosted();
        QVERIFY(record->ended);
    }
};

QTEST_GUILESS_MAIN(TestObjectWait)
#include "tst_object_wait.moc"
