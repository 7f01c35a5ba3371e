#pragma once

// What every store benchmark needs on the store's side: the fake service
// with the owner signed in, and the store's own connection (found by its
// file) to read and set its pragmas.

#include "core/api/api_client.h"
#include "core/api/secure_store.h"
#include "support/fake_service.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace bare {
class Store;
}

// The fake service on 127.0.0.1 with the demo owner signed in: a client of
// it with the owner's tokens already in its key store, so no request is made
// before the ones the store operations start.
struct SignedInService
{
    FakeService fake;
    std::shared_ptr<MemorySecureStore> keys = std::make_shared<MemorySecureStore>();
    std::unique_ptr<ApiClient> client;
    QString ownerId;
    QString bizId;

    SignedInService();
};

// The store's own connection, found by its file in Qt's registry of
// connections (the benchmark's one way to set a pragma on it).
QSqlDatabase connectionOf(const QString &filePath);
QString ourPragma(const QSqlDatabase &db, const QString &name);
void setOurPragma(const QSqlDatabase &db, const QString &assignment);
// Gives the bare connection every connection-level setting the store's
// connection has; returns them as "name=value" for the report.
QStringList copyPragmas(const QSqlDatabase &ours, bare::Store &theirs);
// The same synchronous mode on both connections.
void setSynchronous(const QSqlDatabase &ours, bare::Store &theirs, const QString &mode);

// The fake service on a thread of its own from the first call on, so its
// HTTP and JSON work is not the interface thread's: `work` runs there (every
// use of the service's state goes through here) and this returns when it
// has run. serviceBack brings the service back to this thread (it is
// destroyed here).
void onService(FakeService *fake, const std::function<void()> &work);
void serviceBack(FakeService *fake);
