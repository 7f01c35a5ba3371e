/*
 * A read looks in m_values, then in m_reading for a read under way, and only then asks the store,
 * registering itself before it suspends so that later readers find it. The counters are sampled
 * before the wait and compared after it, which decides whether the answer is kept. Waiting readers
 * take the value or the error from the shared object.
 */
#include "core/api/held_keys.h"

#include "core/api/secure_store.h"

#include <QCoro/QCoroSignal>

#include <QObject>

#include <exception>

// One read of the store that later readers of the same entry wait for.
class PendingKeyRead : public QObject
{
    Q_OBJECT
public:
    std::optional<QString> value;
    std::exception_ptr error;
    bool finished = false;
Q_SIGNALS:
    void done();
};

HeldKeys::HeldKeys(std::shared_ptr<SecureStore> store) : m_store(std::move(store)) {}

HeldKeys::~HeldKeys() = default;

QCoro::Task<std::optional<QString>> HeldKeys::read(QString key)
{
    if (const auto held = m_values.constFind(key); held != m_values.constEnd())
        co_return *held;

    if (const std::shared_ptr<PendingKeyRead> pending = m_reading.value(key)) {
        if (!pending->finished)
            co_await qCoro(pending.get(), &PendingKeyRead::done);
        if (pending->error)
            std::rethrow_exception(pending->error);
        // A write that ended during the wait has left a newer value in memory, and that one wins
        // over the shared answer.
        const auto held = m_values.constFind(key);
        co_return held != m_values.constEnd() ? *held : pending->value;
    }

    const auto pending = std::make_shared<PendingKeyRead>();
    m_reading.insert(key, pending);
    const quint64 changesBefore = m_changes;
    const quint64 writesBefore = m_writes.value(key);
    try {
        pending->value = co_await m_store->read(key);
    } catch (...) {
        pending->error = std::current_exception();
    }
    // Taken out before the waiters wake, so that a read made after a failure starts afresh.
    if (m_reading.value(key) == pending)
        m_reading.remove(key);
    if (!pending->error) {
        if (m_changes == changesBefore && m_writes.value(key) == writesBefore)
            m_values.insert(key, pending->value);
        else if (const auto held = m_values.constFind(key); held != m_values.constEnd())
            pending->value = *held;
    }
    pending->finished = true;
    Q_EMIT pending->done();
    if (pending->error)
        std::rethrow_exception(pending->error);
    co_return pending->value;
}

QCoro::Task<> HeldKeys::write(QString key, QString value)
{
    // Counted before the store is asked, so that a read already under way drops its answer even if
    // this write fails.
    ++m_writes[key];
    try {
        co_await m_store->write(key, value);
    } catch (...) {
        // What the store holds now is unknown: ask it next time.
        m_values.remove(key);
        throw;
    }
    m_values.insert(key, value);
}

void HeldKeys::forget()
{
    ++m_changes;
    m_values.clear();
}

#include "held_keys.moc"
