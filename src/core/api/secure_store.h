#pragma once

#include <QCoro/QCoroTask>

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

// Raised when the platform's protected storage cannot be read or written.
class SecureStoreError : public std::runtime_error
{
public:
    explicit SecureStoreError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// What the user reads when the key store cannot be reached: the computer's
// fault, not the person's, and what to do about it.
QString keyStoreUnreachableText();

// The key store that holds tokens and the active user id: text values under
// text keys. A read of a key that holds nothing gives no value; a store that
// cannot be reached throws SecureStoreError. Implementations never fall back
// to keeping values in the clear.
class SecureStore
{
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The user's protected storage of the platform (the Windows credential store
// on the desktop), through qtkeychain.
class KeychainSecureStore : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Tovra"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

// A store held in memory, for tests: it can be told to fail like an
// unreachable platform store.
class MemorySecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Synchronous access for test set-up and checks.
    std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value) { m_values.insert(key, value); }
    const QHash<QString, QString> &values() const { return m_values; }
    void setFailReads(bool fail) { m_failReads = fail; }
    void setFailWrites(bool fail) { m_failWrites = fail; }
    // On: a read answers on a later turn of the event loop, as the
    // platform's store does, so that reads can overlap.
    void setAnswerLater(bool later) { m_answerLater = later; }
    // Reads asked so far, of every key or of one.
    int readCount() const { return m_reads; }
    int readCount(const QString &key) const { return m_readsOf.value(key); }

private:
    QHash<QString, QString> m_values;
    QHash<QString, int> m_readsOf;
    bool m_failReads = false;
    bool m_failWrites = false;
    bool m_answerLater = false;
    int m_reads = 0;
};
