#include "store_side.h"

#include "bare_store.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <stdexcept>

SignedInService::SignedInService()
{
    // The service has to be listening before the client is given baseUrl(), and the owner has to
    // be seeded before tokens can be issued for it.
    if (!fake.start())
        throw std::runtime_error("the fake service could not listen on 127.0.0.1");
    ownerId = fake.seedDemoBusiness(QStringLiteral("08030000001"), QStringLiteral("1234"));
    bizId = fake.business().value(QStringLiteral("id")).toString();
    const FakeService::Tokens tokens = fake.issueTokens(ownerId);
    keys->setValue(QStringLiteral("tovra_active_user_id"), ownerId);
    keys->setValue(ApiClient::tokenKeyFor(ownerId), tokens.access);
    keys->setValue(ApiClient::refreshKeyFor(ownerId), tokens.refresh);
    client = std::make_unique<ApiClient>(fake.baseUrl(), keys);
}

QSqlDatabase connectionOf(const QString &filePath)
{
    const QString wanted = QFileInfo(filePath).absoluteFilePath();
    for (const QString &name : QSqlDatabase::connectionNames()) {
        // The false keeps Qt from opening a closed connection merely because it was looked up.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && QFileInfo(db.databaseName()).absoluteFilePath() == wanted)
            return db;
    }
    throw std::runtime_error("the store's connection is not open");
}

QString ourPragma(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA ") + name) || !query.next())
        return {};
    return query.value(0).toString();
}

void setOurPragma(const QSqlDatabase &db, const QString &assignment)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA ") + assignment))
        throw std::runtime_error("PRAGMA " + assignment.toStdString() + " failed on the store's connection");
}

QStringList copyPragmas(const QSqlDatabase &ours, bare::Store &theirs)
{
    static const QStringList names{
        QStringLiteral("journal_mode"), QStringLiteral("synchronous"),   QStringLiteral("busy_timeout"),
        QStringLiteral("cache_size"),   QStringLiteral("temp_store"),    QStringLiteral("mmap_size"),
        QStringLiteral("foreign_keys"), QStringLiteral("locking_mode"),  QStringLiteral("wal_autocheckpoint"),
        QStringLiteral("cache_spill"),  QStringLiteral("automatic_index")};
    QStringList applied;
    for (const QString &name : names) {
        const QString value = ourPragma(ours, name);
        if (value.isEmpty())
            continue;
        theirs.exec(("PRAGMA " + name + " = " + value).toStdString());
        applied << name + QLatin1Char('=') + value;
    }
    return applied;
}

void setSynchronous(const QSqlDatabase &ours, bare::Store &theirs, const QString &mode)
{
    setOurPragma(ours, QStringLiteral("synchronous = ") + mode);
    theirs.exec("PRAGMA synchronous = " + mode.toStdString());
    // SQLite reads the mode back as a number (NORMAL gives 1), so both sides compare equal however
    // the mode was spelled.
    const QString a = ourPragma(ours, QStringLiteral("synchronous"));
    const QString b = QString::fromStdString(theirs.pragma("synchronous"));
    if (a != b)
        throw std::runtime_error("the two connections disagree on synchronous");
}


namespace {

QThread *serviceThread = nullptr;

} // namespace

void onService(FakeService *fake, const std::function<void()> &work)
{
    if (!serviceThread) {
        serviceThread = new QThread;
        serviceThread->setObjectName(QStringLiteral("fake service"));
        serviceThread->start();
        // Qt lets an object be pushed only from the thread it lives in, so the first call must
        // come from the service's own thread. Later calls skip the move, which is why only one
        // service can be in use at a time.
        fake->moveToThread(serviceThread);
    }
    // The caller blocks until the work has run, so the work may capture its locals by reference.
    // Calling this from the service thread itself would deadlock.
    QMetaObject::invokeMethod(fake, work, Qt::BlockingQueuedConnection);
}

void serviceBack(FakeService *fake)
{
    if (!serviceThread)
        return;
    QThread *main = QThread::currentThread();
    // The move back must run on the service thread, and before quit(): without its event loop the
    // blocking call would never return.
    QMetaObject::invokeMethod(fake, [fake, main] { fake->moveToThread(main); }, Qt::BlockingQueuedConnection);
    serviceThread->quit();
    serviceThread->wait();
    delete serviceThread;
    serviceThread = nullptr;
}
