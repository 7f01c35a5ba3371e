#pragma once

#include <QCoro/QCoroTask>

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class SecureStore;
class PendingKeyRead;

// Entries of the secure key store held in memory: each is read from the
// store once, and a write goes to the store first and then to memory.
// Reads of one entry that overlap share the store's one read. A read that
// fails is not remembered, so the next read asks the store again (a locked
// store may open later); a write that fails forgets the entry for the same
// reason.
class HeldKeys
{
public:
    explicit HeldKeys(std::shared_ptr<SecureStore> store);
    ~HeldKeys();
    HeldKeys(const HeldKeys &) = delete;
    HeldKeys &operator=(const HeldKeys &) = delete;

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    // Drops everything held; the next reads ask the store again.
    void forget();

private:
    std::shared_ptr<SecureStore> m_store;
    QHash<QString, std::optional<QString>> m_values;
    QHash<QString, std::shared_ptr<PendingKeyRead>> m_reading;
    // Count forgets, and writes per entry: a read that a forget or a write
    // of its own entry overtook does not keep its answer, which may be out
    // of date (a write of another entry leaves it good).
    quint64 m_changes = 0;
    QHash<QString, quint64> m_writes;
};
