#pragma once

// A store on a real SQLite file in a temporary directory, wired to a real
// HTTP fake of the service on 127.0.0.1, with the demo owner signed in.
// Header-only: only tests that link the storage layer include it.

#include "core/api/api_client.h"
#include "core/api/secure_store.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "shared/models/app_user.h"
#include "support/api_test_fixture.h"
#include "support/app_database_test_access.h"
#include "support/fake_service.h"
#include "support/wait_task.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct StoreFixture : ApiTestFixture
{
    static inline const QString ownerPhone = QStringLiteral("08030000001");
    static inline const QString ownerPin = QStringLiteral("1234");

    // A short limit to connect, so a test of an unreachable service does
    // not wait long. The fake service answers on the test's own thread, so
    // a loaded machine can keep a due answer waiting for seconds: the limits
    // for an answer leave room for that, and for an answer a test holds
    // back while it works (a restore or a pull kept going).
    static ApiTimeouts shortTimeouts()
    {
        ApiTimeouts timeouts;
        timeouts.connect = std::chrono::milliseconds(3000);
        timeouts.receive = std::chrono::milliseconds(15000);
        timeouts.onlineProbe = std::chrono::milliseconds(5000);
        return timeouts;
    }

    QTemporaryDir dir;
    // The store tests' names for the client fixture's parts.
    FakeService &fake = service;
    std::shared_ptr<MemorySecureStore> &keys = store;
    std::unique_ptr<ApiClient> &api = client;
    std::unique_ptr<AppDatabase> db;
    QString ownerId;
    QString bizId;

    StoreFixture() : ApiTestFixture(shortTimeouts())
    {
        ownerId = signInOwner(ownerPhone, ownerPin);
        bizId = fake.business().value(QStringLiteral("id")).toString();
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("tovra.db")));
        db->setApiClient(api.get());
    }

    // The store's file as a power cut leaves it (the database and its log),
    // opened again in `disk` as the next start opens it.
    std::unique_ptr<AppDatabase> reopenedAfterAKill(const QTemporaryDir &disk) const
    {
        for (const char *part : {"", "-wal"}) {
            const QString name = QStringLiteral("tovra.db") + QLatin1String(part);
            if (QFile::exists(dir.filePath(name)))
                QFile::copy(dir.filePath(name), disk.filePath(name));
        }
        auto reopened = std::make_unique<AppDatabase>(disk.filePath(QStringLiteral("tovra.db")));
        reopened->setApiClient(api.get());
        return reopened;
    }

    ~StoreFixture()
    {
        // Pushes still running hold a pointer to the store.
        waitForBackground();
    }

    // Waits until every background push and call has finished.
    bool waitForBackground(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([] { return background::inFlight() == 0; }, timeoutMs);
    }

    // The signed-in owner as a restore signs them in here (the PIN as typed).
    AppUser restoringOwner() const
    {
        AppUser user;
        user.id = ownerId;
        user.bizId = bizId;
        user.name = QStringLiteral("Demo Owner");
        user.phone = ownerPhone;
        user.pin = ownerPin;
        user.role = UserRole::owner;
        user.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
        return user;
    }

    // The store's own SQL, to set rows up and read them back.
    AppDatabaseTestAccess sql() { return AppDatabaseTestAccess(*db); }

    // The one value of a column of a row.
    QVariant value(const QString &table, const QString &id, const QString &column)
    {
        return sql().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, table), {id});
    }
};
