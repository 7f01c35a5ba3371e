#include "core/storage/device_settings.h"
#include "core/storage/sync_result.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "support/account_rows.h"
#include "support/store_fixture.h"

#include <QTest>

#include <chrono>
#include <functional>

// Work of the store that waits on the service when Tovra closes: the store
// goes first, then its client, whose requests still waiting end as
// cancelled. What resumes then must end without touching the store.
namespace {

using namespace std::chrono_literals;

// A piece of the store's work waiting on the service, and what the data
// file must still hold after it was cut short.
struct ClosingCase
{
    std::function<void(StoreFixture &)> prepare;
    std::function<QCoro::Task<>(StoreFixture &)> run;
    // True once the service holds the request the work waits on.
    std::function<bool(StoreFixture &)> waiting;
    QString leftStatement; // one value read from the file afterwards
    QVariant left;
};

// Set by a local of the awaiting coroutine as its frame goes.
struct ClosingFrameMark
{
    bool *ended;
    ~ClosingFrameMark() { *ended = true; }
};

QCoro::Task<> awaitClosing(QCoro::Task<> work, bool *frameEnded)
{
    ClosingFrameMark mark{frameEnded};
    try {
        co_await std::move(work);
    } catch (const std::exception &) {
        // How it ended does not matter here, only that it did.
    }
}

QCoro::Task<> retryRun(StoreFixture &f)
{
    co_await f.db->retryPendingSync(f.bizId);
}

// Answers the requests of `method` to `path` only after the test is over.
void answerLate(StoreFixture &f, const QString &path, const QByteArray &method)
{
    f.fake.scriptReply(path, {.delay = 600s}, 1, method);
}

bool asked(StoreFixture &f, const QString &path, int times = 1)
{
    return f.fake.requestsTo(path).size() >= times;
}

const QString kSupplierDelete = QStringLiteral("/api/finance/suppliers/sup-1/");
const QString kExpenses = QStringLiteral("/api/finance/expenses/");

} // namespace

Q_DECLARE_METATYPE(ClosingCase)

class TestStoreClosing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workWaitingOnTheServiceEndsWhenTheStoreCloses_data()
    {
        QTest::addColumn<ClosingCase>("step");

        // A call kept in the outbox (its first sending failed), sent again
        // by the retry queue.
        QTest::newRow("a call of the outbox") << ClosingCase{
            [](StoreFixture &f) {
                f.fake.scriptReply(kSupplierDelete, {.status = 503}, 1, "DELETE");
                f.db->deleteSupplier(QStringLiteral("sup-1"));
                QVERIFY(f.waitForBackground());
                answerLate(f, kSupplierDelete, "DELETE");
            },
            retryRun, [](StoreFixture &f) { return asked(f, kSupplierDelete, 2); },
            QStringLiteral("SELECT attempts FROM pending_calls"), 1};

        // A row waiting for its push, pushed by the retry queue.
        QTest::newRow("a row's push") << ClosingCase{
            [](StoreFixture &f) {
                ExpenseRecord e;
                e.id = QStringLiteral("e-1");
                e.bizId = f.bizId;
                e.description = QStringLiteral("Fuel");
                e.category = QStringLiteral("Transport");
                e.amount = 2000;
                e.date = e.createdAt = DateTime::fromLocal(2025, 3, 5, 9, 7);
                f.sql().insertOrReplace(QStringLiteral("expenses"), e.toJson());
                answerLate(f, kExpenses, "POST");
            },
            retryRun, [](StoreFixture &f) { return asked(f, kExpenses); },
            QStringLiteral("SELECT synced FROM expenses WHERE id = 'e-1'"), 0};

        // The pull, whose lists are read on the client's own thread.
        QTest::newRow("a pull") << ClosingCase{
            [](StoreFixture &f) { f.fake.holdAnswers(QStringLiteral("/api/sales/")); },
            [](StoreFixture &f) -> QCoro::Task<> { co_await f.db->pullRecentChanges(f.bizId); },
            [](StoreFixture &f) { return f.fake.heldAnswers() == 1; },
            QStringLiteral("SELECT COUNT(*) FROM app_meta WHERE key = '%1'").arg(DeviceSettings::lastPullAt), 0};

        // A restore between its wipe and its lists: it stays on record, so
        // the next start runs it again.
        QTest::newRow("a restore") << ClosingCase{
            [](StoreFixture &f) { f.fake.holdAnswers(QStringLiteral("/api/staff/members/")); },
            [](StoreFixture &f) -> QCoro::Task<> {
                AppUser owner = accounts::user(f.ownerId, UserRole::owner);
                owner.bizId = f.bizId;
                owner.phone = StoreFixture::ownerPhone;
                owner.pin = StoreFixture::ownerPin;
                co_await f.db->restoreFromCloud(Business::fromJson(f.fake.business()), owner);
            },
            [](StoreFixture &f) { return f.fake.heldAnswers() == 1; },
            QStringLiteral("SELECT COUNT(*) FROM app_meta WHERE key = '%1'").arg(DeviceSettings::restoreBegun), 1};
    }

    void workWaitingOnTheServiceEndsWhenTheStoreCloses()
    {
        QFETCH(ClosingCase, step);
        StoreFixture f;
        step.prepare(f);
        if (QTest::currentTestFailed())
            return;
        bool frameEnded = false;
        awaitClosing(step.run(f), &frameEnded);
        QTRY_VERIFY(step.waiting(f));

        f.db.reset();
        f.api.reset();
        QTRY_VERIFY(frameEnded);
        QVERIFY(f.waitForBackground());

        AppDatabase reopened(f.dir.filePath(QStringLiteral("tovra.db")));
        QCOMPARE(AppDatabaseTestAccess(reopened).scalar(step.leftStatement).toInt(), step.left.toInt());
        f.fake.releaseAnswers();
    }
};

QTEST_GUILESS_MAIN(TestStoreClosing)
#include "tst_store_closing.moc"
