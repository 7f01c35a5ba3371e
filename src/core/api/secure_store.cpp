/*
 * Keeps text values under text keys, either in the platform's key store through qtkeychain or in a
 * hash in memory. Each keychain operation follows one path: makeJob sets up a job, the method
 * starts it and suspends until the job has finished, then turns the job's error code into a result
 * or a SecureStoreError. The memory store gives the same kinds of answer from its hash, with
 * switches that make it fail or answer late.
 */
#include "core/api/secure_store.h"
#include "shared/utils/object_wait.h"

#include <QCoro/QCoroTimer>

#include <qt6keychain/keychain.h>

namespace {

// Deletion is left to the event loop, so a job is not destroyed inside its own finished signal if
// the waiting coroutine resumes there.
struct JobDeleter
{
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template<typename Job>
std::unique_ptr<Job, JobDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<Job, JobDeleter> job(new Job(service));
    // A qtkeychain job deletes itself after finishing by default. Here the unique_ptr owns it, and
    // error() and textData() are still read after the wait.
    job->setAutoDelete(false);
    // The platform's protected storage or nothing: a store that is not
    // available must fail, never keep tokens in a plain file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QString failure(const char *what, const QString &key, const QKeychain::Job &job)
{
    return QStringLiteral("The secure key store could not %1 \"%2\": %3")
        .arg(QLatin1String(what), key, job.errorString());
}

} // namespace

QString keyStoreUnreachableText()
{
    return QStringLiteral("This computer's key store could not be reached to keep your sign-in. Start or unlock "
                          "it (on Linux, your desktop's keyring), then try again.");
}

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    job->start();
    co_await nextSignal(job.get(), &QKeychain::Job::finished);
    // A missing entry is an ordinary answer, so it is told apart before the other errors are
    // thrown.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(failure("read", key, *job));
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    job->start();
    co_await nextSignal(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(failure("write", key, *job));
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    job->start();
    co_await nextSignal(job.get(), &QKeychain::Job::finished);
    // Removing a key that holds nothing counts as done, so a removal can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStoreError(failure("remove", key, *job));
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    // Counted before the wait and the failure check, so failed reads count too.
    ++m_reads;
    ++m_readsOf[key];
    // Even a zero delay suspends the coroutine. The failure switch and the value are looked at
    // after it, so a change made meanwhile decides the answer.
    if (m_answerLater)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (m_failReads)
        throw SecureStoreError(QStringLiteral("The secure key store is not available."));
    co_return value(key);
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    // The same switch makes remove() fail; the stored values are left as they were.
    if (m_failWrites)
        throw SecureStoreError(QStringLiteral("The secure key store is not available."));
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    if (m_failWrites)
        throw SecureStoreError(QStringLiteral("The secure key store is not available."));
    m_values.remove(key);
    co_return;
}

std::optional<QString> MemorySecureStore::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}
