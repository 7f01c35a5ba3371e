/*
 * Tests the staff side of the local store: accounts, PINs, roles, positions and the permission
 * lists copied onto accounts. A typical test seeds rows directly into the database, calls one
 * store method, waits for the background work, and then compares the rows, the PIN digits waiting
 * in the key store, the requests the fake service received and the audit log. The wait matters
 * because a store call returns before its push has been answered. Tests with a companion method
 * ending in _data run once for each row that method adds.
 */
#include "core/api/api_error.h"
#include "core/storage/pending_pin.h"
#include "core/storage/pin_hash.h"
#include "core/storage/sync_result.h"
#include "shared/models/app_user.h"
#include "shared/models/employee.h"
#include "shared/models/location.h"
#include "shared/utils/app_error.h"
#include "support/store_fixture.h"
#include "support/wait_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

// Prefix for the address of one account: the account id and a closing slash are appended, so u-1
// gives /api/staff/members/u-1/. The fake service matches requests by this path, so the slash has
// to be there both when scripting a reply and when looking a request up.
const QString kMembers = QStringLiteral("/api/staff/members/");
const QString kPositionsPath = QStringLiteral("/api/staff/positions/");
const QString kAddMember = QStringLiteral("/api/staff/members/add/");
const QString kEmployeesPath = QStringLiteral("/api/payroll/employees/");

// Expected request bodies are written as JSON text and parsed here, so a comparison ignores key
// order and spacing. Text that does not parse gives an empty object, which then fails against a
// body that has fields.
QJsonObject objectOf(const QByteArray &jsonText)
{
    return QJsonDocument::fromJson(jsonText).object();
}

// Taken from the shared role table, not listed here, so a change to the manager's defaults moves
// the expected values of these tests along with it.
QStringList managerDefaults()
{
    return defaultRolePermissions().value(UserRole::manager);
}

} // namespace

// Qt Test calls the private slots that take no arguments and return void, with init before and
// cleanup after each run, and for a data-driven test that means around each data row. Helpers may
// therefore sit among the slots as long as they take an argument or return a value.
class TestStoreStaff : public QObject
{
    Q_OBJECT

    std::unique_ptr<StoreFixture> f;

    // The business row is written straight to the database, so it leaves no request and no audit
    // entry behind. The owner is named by id here but gets no row in users; tests that need the
    // owner's account seed it themselves.
    void seedBusiness()
    {
        // A fixed local time keeps the row the same on every run. It fills both created_at and
        // updated_at.
        const QString now = DateTime::fromLocal(2025, 1, 2, 9, 0).toIso();
        f->sql().exec(QStringLiteral("INSERT INTO business (id, name, type, owner_user_id, created_at, updated_at) "
                                   "VALUES (?, 'Demo Shop', 'other', ?, ?, ?)"),
                    {f->bizId, f->ownerId, now, now});
    }

    // Tests fill this with designated initializers, which C++ requires in declaration order, so
    // moving a field breaks the callers. Fields left out keep the defaults below: a cashier
    // without location, position, permissions or PIN, already synced and known to the service.
    struct Seed
    {
        QString id;
        QString name;
        UserRole role = UserRole::cashier;
        std::optional<QString> locationId;
        std::optional<QString> positionId;
        QStringList permissions;
        // Goes into the row exactly as given, so a test chooses whether the stored form is a hash,
        // plain digits or nothing at all.
        QString pin;
        // 1 means the service has the account as stored here, 0 that a push is still due.
        int synced = 1;
        // Set to false for the owner, whom the fixture's service already knows with a PIN of its
        // own.
        bool onService = true;
        QString bizId; // the fixture's business when empty
    };

    // A stored account as the pull would leave it, known to the service
    // unless told otherwise.
    void seedUser(const Seed &s)
    {
        AppUser u;
        u.id = s.id;
        u.bizId = s.bizId.isEmpty() ? f->bizId : s.bizId;
        u.name = s.name;
        // Derives a distinct phone from the id: the last eight characters, padded on the left with
        // zeros, after 080. For u-1 this gives 08000000u-1, which is no real number but differs
        // between the ids used within a test.
        u.phone = QStringLiteral("080") + s.id.right(8).rightJustified(8, QLatin1Char('0'));
        u.pin = s.pin;
        u.role = s.role;
        u.locationId = s.locationId;
        u.positionId = s.positionId;
        u.permissions = s.permissions;
        u.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
        QJsonObject row = u.toJson();
        // The push state is set on the row itself, after the account has been turned into JSON, so
        // a test can start from a synced or a pending account.
        row.insert(QStringLiteral("synced"), s.synced);
        // Writing past saveUser is deliberate: that method would hash plain digits, mark the row
        // pending and put the digits in the key store, and the starting state would no longer be
        // the one the test asked for.
        f->sql().insertOrReplace(QStringLiteral("users"), row);
        // An account the fake service already holds is left as it is, so seeding does not
        // overwrite its PIN.
        if (s.onService && !f->fake.account(s.id)) {
            FakeService::Account a;
            a.id = s.id;
            a.name = s.name;
            a.phone = u.phone;
            // Differs from the PINs the tests set later, so finding 5678 on the service proves
            // that a push delivered it and that it was not there from the seeding.
            a.pin = QStringLiteral("0000");
            // The service spells roles its own way: stockController in the database is
            // stock_controller on the wire.
            a.role = UserRoleExt::serverText(s.role);
            f->fake.addAccount(a);
        }
    }

    // rowid follows the order of insertion, so the entries come back in the order they were
    // written.
    QList<QJsonObject> auditRows() { return f->sql().select(QStringLiteral("SELECT * FROM audit_log ORDER BY rowid")); }

    // The permissions column holds an encoded list. Decoding it from the raw row shows what was
    // written, without going through the account's own loading code.
    QStringList storedPermissions(const QString &userId)
    {
        return decodeStoredPermissionList(f->value(QStringLiteral("users"), userId, QStringLiteral("permissions"))
                                              .toString());
    }

    // Changes to an existing account travel as PATCH requests to its own address; new accounts are
    // posted to a different one and do not show up here.
    QList<FakeService::Request> patchesOf(const QString &userId)
    {
        return f->fake.requestsTo(kMembers + userId + QLatin1Char('/'), "PATCH");
    }

    // The digits kept for a push that has not succeeded yet, or no value when nothing waits. The
    // key is built by the same function the store's helpers share, so test and store look in the
    // same place.
    std::optional<QString> pending(const QString &userId) { return f->keys->value(pendingPinKey(userId)); }

private Q_SLOTS:
    // The account `id` as the service's staff list gives it.
    QJsonObject staffListed(const QString &id)
    {
        // Asks the service through the API client and not the local store, so the result shows
        // what a pull would receive. An id that is not listed gives an empty object, whose fields
        // then fail the caller's comparisons.
        QJsonObject found;
        for (const QJsonObject &member : waitTask(f->api->fetchStaffList())) {
            if (member.value("id").toString() == id)
                found = member;
        }
        return found;
    }

    // A new fixture for every run means that scripted failures, recorded requests, triggers and
    // stored digits cannot carry over from one test or data row to the next.
    void init()
    {
        f = std::make_unique<StoreFixture>();
        seedBusiness();
    }
    // Runs after a failed test as well, so the fixture is torn down before the next one is built.
    void cleanup() { f.reset(); }

    // --- reads ---

    void usersAreListedByStoredRoleThenName()
    {
        // Within each role the later name is seeded first, Bola before Ade and Zainab before
        // Chidi, so a list that merely followed insertion order would fail.
        seedUser({.id = QStringLiteral("u-cash-b"), .name = QStringLiteral("Bola"), .role = UserRole::cashier});
        seedUser({.id = QStringLiteral("u-cash-a"), .name = QStringLiteral("Ade"), .role = UserRole::cashier});
        seedUser({.id = QStringLiteral("u-mgr"), .name = QStringLiteral("Musa"), .role = UserRole::manager});
        seedUser({.id = QStringLiteral("u-own"), .name = QStringLiteral("Ada"), .role = UserRole::owner});
        seedUser({.id = QStringLiteral("u-stock-z"), .name = QStringLiteral("Zainab"),
                  .role = UserRole::stockController});
        seedUser({.id = QStringLiteral("u-stock-c"), .name = QStringLiteral("Chidi"),
                  .role = UserRole::stockController});
        // An owner of another business, who must not appear in the list at all.
        seedUser({.id = QStringLiteral("u-other"), .name = QStringLiteral("Other"), .role = UserRole::owner,
                  .bizId = QStringLiteral("biz-elsewhere")});

        QStringList ids;
        for (const AppUser &u : f->db->getUsers())
            ids << u.id;
        // The roles run in descending order of their stored text: stockController, owner, manager,
        // cashier. This is plain text order and not rank, which is why the owner comes second.
        // Names ascend within a role, so Chidi precedes Zainab and Ade precedes Bola.
        QCOMPARE(ids, QStringList({"u-stock-c", "u-stock-z", "u-own", "u-mgr", "u-cash-a", "u-cash-b"}));
    }

    void userByIdIsFoundOrNone()
    {
        // Location and permissions are set to something other than the defaults, so the
        // comparisons below show that they survive the trip through the row.
        seedUser({.id = QStringLiteral("u-1"), .name = QStringLiteral("Bola"), .role = UserRole::manager,
                  .locationId = QStringLiteral("loc-1"), .permissions = {PermissionKey::voidSale}});
        const auto u = f->db->getUserById(QStringLiteral("u-1"));
        QVERIFY(u);
        QCOMPARE(u->name, QStringLiteral("Bola"));
        QCOMPARE(u->role, UserRole::manager);
        QCOMPARE(u->locationId, std::optional<QString>(QStringLiteral("loc-1")));
        QCOMPARE(u->permissions, QStringList{PermissionKey::voidSale});
        // An unknown id gives an empty optional and does not throw.
        QVERIFY(!f->db->getUserById(QStringLiteral("nobody")));
    }

    // --- saving an account and its PIN ---

    void savedAccountKeepsAHashAndTheDigitsOnlyInTheKeyStore()
    {
        // The account starts as synced, so the 0 checked further down can only come from the save.
        seedUser({.id = QStringLiteral("u-1"), .name = QStringLiteral("Old name"), .synced = 1});
        // Clears the record of earlier requests, so the later check for an empty list concerns the
        // save alone.
        f->fake.clearRequests();

        AppUser u = *f->db->getUserById(QStringLiteral("u-1"));
        u.name = QStringLiteral("Bola");
        u.pin = QStringLiteral("4821");
        f->db->saveUser(u);
        QVERIFY(f->waitForBackground());

        // Reads the raw column, because the point is what the database file holds: a hash that
        // verifies against 4821 without containing those digits.
        const QString stored = f->value(QStringLiteral("users"), u.id, QStringLiteral("pin")).toString();
        QVERIFY(isPinHash(stored));
        QVERIFY(!stored.contains(QStringLiteral("4821")));
        QVERIFY(verifyPin(QStringLiteral("4821"), stored));
        QCOMPARE(f->db->getUserById(u.id)->name, QStringLiteral("Bola"));
        // Pending again for the retry queue, which sends the waiting digits.
        QCOMPARE(f->value(QStringLiteral("users"), u.id, QStringLiteral("synced")).toInt(), 0);
        // A hash cannot be turned back into digits, and the service expects digits. The key store
        // is the one place from which a later push can still take them.
        QCOMPARE(pending(u.id), std::optional<QString>(QStringLiteral("4821")));
        // Nothing is sent and nothing audited by the save itself.
        QVERIFY(f->fake.requests().isEmpty());
        QVERIFY(auditRows().isEmpty());
    }

    void savingAStoredRecordAgainKeepsItsHash()
    {
        // This account is new to the database, so the save inserts it; the digits become a hash in
        // the row and wait in the key store.
        AppUser u;
        u.id = QStringLiteral("u-1");
        u.bizId = f->bizId;
        u.name = QStringLiteral("Bola");
        u.phone = QStringLiteral("08011112222");
        u.pin = QStringLiteral("4821");
        u.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
        f->db->saveUser(u);
        QVERIFY(f->waitForBackground());
        const QString firstHash = f->value(QStringLiteral("users"), u.id, QStringLiteral("pin")).toString();
        // The account has since reached the service.
        waitTask(forgetPendingPin(*f->keys, u.id, QStringLiteral("4821")));
        // The forgetting worked because the digits passed in match the waiting ones. From here on,
        // any waiting value would have to come from one of the later saves.
        QVERIFY(!pending(u.id));

        AppUser again = *f->db->getUserById(u.id);
        // A loaded account carries the hash in its pin field. Saving it again must recognise the
        // hash as such: hashing it a second time would lock the person out, and treating it as new
        // digits would send the hash to the service as a PIN.
        QCOMPARE(again.pin, firstHash);
        again.name = QStringLiteral("Bola A.");
        f->db->saveUser(again);
        QVERIFY(f->waitForBackground());
        QCOMPARE(f->value(QStringLiteral("users"), u.id, QStringLiteral("pin")).toString(), firstHash);
        // Verifying the original digits confirms that the kept hash is still usable and not just
        // equal text.
        QVERIFY(f->db->verifyUserPin(u.id, QStringLiteral("4821")));
        QVERIFY(!pending(u.id));

        // An account that reached this computer without a PIN keeps none.
        again.pin.clear();
        // An empty PIN is stored as empty, not as the hash of an empty string. It also replaces
        // the earlier hash, and no digits are queued for sending.
        f->db->saveUser(again);
        QVERIFY(f->waitForBackground());
        QCOMPARE(f->value(QStringLiteral("users"), u.id, QStringLiteral("pin")).toString(), QString());
        QVERIFY(!pending(u.id));
    }

    void verifyUserPin_data()
    {
        // The kind is turned into a stored value in the test itself, since a hash is made afresh
        // there.
        QTest::addColumn<QString>("storedKind"); // "hash", "plain" or "empty"
        QTest::addColumn<int>("synced");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("hashedAfter");
        QTest::addColumn<bool>("digitsPending");

        // A stored hash stays as it is whether the PIN matches or not, and verifying it queues
        // nothing.
        QTest::newRow("hash, right PIN") << "hash" << 1 << "4821" << true << true << false;
        QTest::newRow("hash, wrong PIN") << "hash" << 1 << "4822" << false << true << false;
        // Plain digits are accepted once and replaced by their hash. The account is already synced
        // here, so the service has the PIN and nothing needs to wait.
        QTest::newRow("plain, right PIN: replaced by its hash") << "plain" << 1 << "4821" << true << true << false;
        // With synced at 0 the account still has to be sent, digits included. Once the plain text
        // is replaced by a hash they would be lost to that push, so they move to the key store.
        QTest::newRow("plain, right PIN, account not yet sent: digits wait")
            << "plain" << 0 << "4821" << true << true << true;
        QTest::newRow("plain, wrong PIN: left as it was") << "plain" << 1 << "1111" << false << false << false;
        // An empty stored PIN matches nothing, not even an empty entry. Comparing the two as plain
        // text would let someone in without typing a PIN.
        QTest::newRow("no PIN on this computer") << "empty" << 1 << "" << false << false << false;
        QTest::newRow("no PIN on this computer, digits typed") << "empty" << 1 << "4821" << false << false
                                                               << false;
    }

    void verifyUserPin()
    {
        QFETCH(QString, storedKind);
        QFETCH(int, synced);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(bool, hashedAfter);
        QFETCH(bool, digitsPending);

        const QString stored = storedKind == QLatin1String("hash")    ? hashPin(QStringLiteral("4821"))
                               : storedKind == QLatin1String("plain") ? QStringLiteral("4821")
                                                                      : QString();
        seedUser({.id = QStringLiteral("u-1"), .name = QStringLiteral("Bola"), .pin = stored, .synced = synced});

        QCOMPARE(f->db->verifyUserPin(QStringLiteral("u-1"), typed), accepted);
        // The check itself answers at once, but the key store is read below, so background work
        // has to finish first.
        QVERIFY(f->waitForBackground());

        const QString after = f->value(QStringLiteral("users"), QStringLiteral("u-1"), QStringLiteral("pin")).toString();
        QCOMPARE(isPinHash(after), hashedAfter);
        // The one case in which the column may change is a plain PIN that was accepted. In the
        // others, a wrong entry included, the stored text has to stay exactly the same.
        if (storedKind != QLatin1String("plain") || !accepted)
            QCOMPARE(after, stored);
        QCOMPARE(pending(QStringLiteral("u-1")).has_value(), digitsPending);
        // Upgrading a PIN to a hash is a local matter: it must not mark a synced account as
        // pending, nor a pending one as sent.
        QCOMPARE(f->value(QStringLiteral("users"), QStringLiteral("u-1"), QStringLiteral("synced")).toInt(), synced);
        // The upgraded hash goes on working, and the plain digits are gone.
        if (accepted) {
            // A second check with the same digits now runs against the hash written by the first.
            // Typing the hash text itself must fail, or whoever reads the column could sign in
            // with it.
            QVERIFY(f->db->verifyUserPin(QStringLiteral("u-1"), typed));
            QVERIFY(!f->db->verifyUserPin(QStringLiteral("u-1"), after));
        }
        // An unknown account is refused whatever was typed, the empty entry included.
        QVERIFY(!f->db->verifyUserPin(QStringLiteral("nobody"), typed));
    }

    // --- PIN changes ---

    void resetPin_data()
    {
        // Both starting states are crossed with both service states, because a reset must leave
        // the synced flag alone in all four combinations.
        QTest::addColumn<int>("syncedBefore");
        QTest::addColumn<bool>("serviceUp");

        QTest::newRow("synced account, service up") << 1 << true;
        QTest::newRow("pending account, service up") << 0 << true;
        QTest::newRow("synced account, service down") << 1 << false;
        QTest::newRow("pending account, service down") << 0 << false;
    }

    void resetPin()
    {
        QFETCH(int, syncedBefore);
        QFETCH(bool, serviceUp);
        const QString id = QStringLiteral("u-1");
        seedUser({.id = id, .name = QStringLiteral("Bola"), .locationId = QStringLiteral("loc-1"),
                  .pin = hashPin(QStringLiteral("1111")), .synced = syncedBefore});
        // The failure covers PATCH requests to this one account. The count of -1 keeps it in force
        // for the whole test, unlike the count of 1 used where a retry has to succeed.
        if (!serviceUp)
            f->fake.scriptReply(kMembers + id + QLatin1Char('/'), {.status = 503}, -1, "PATCH");

        f->db->resetUserPin(id, QStringLiteral("5678"), f->ownerId, QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());

        // The new PIN applies on this computer in every row, also when the service could not be
        // reached, and the old one stops working at the same time.
        const QString stored = f->value(QStringLiteral("users"), id, QStringLiteral("pin")).toString();
        QVERIFY(isPinHash(stored));
        QVERIFY(verifyPin(QStringLiteral("5678"), stored));
        QVERIFY(!verifyPin(QStringLiteral("1111"), stored));
        // The reset marks nothing, whatever the service said.
        QCOMPARE(f->value(QStringLiteral("users"), id, QStringLiteral("synced")).toInt(), syncedBefore);

        // One request with the PIN as its sole field. Sending other account fields along would
        // overwrite them on the service from a reset that did not touch them.
        const auto sent = patchesOf(id);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject(), objectOf(R"({"pin": "5678"})"));
        if (serviceUp)
            QCOMPARE(f->fake.account(id)->pin, QStringLiteral("5678"));
        // The digits wait only until the service has them.
        QCOMPARE(pending(id), serviceUp ? std::nullopt : std::optional<QString>(QStringLiteral("5678")));

        // One entry whether or not the push succeeded, as it records the local change. The actor
        // is the owner, while the entity and the location are those of the account that was reset.
        const auto audit = auditRows();
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit[0].value(QStringLiteral("action")).toString(), QStringLiteral("staff_pin_reset"));
        QCOMPARE(audit[0].value(QStringLiteral("detail")).toString(), QStringLiteral("PIN reset by Ada"));
        QCOMPARE(audit[0].value(QStringLiteral("actor_id")).toString(), f->ownerId);
        QCOMPARE(audit[0].value(QStringLiteral("entity_type")).toString(), QStringLiteral("staff"));
        QCOMPARE(audit[0].value(QStringLiteral("entity_name")).toString(), QStringLiteral("Bola"));
        QCOMPARE(audit[0].value(QStringLiteral("location_id")).toString(), QStringLiteral("loc-1"));
        QCOMPARE(audit[0].value(QStringLiteral("biz_id")).toString(), f->bizId);
        // The audit log travels to the service too, so its requests are searched as raw bytes for
        // the new digits.
        for (const FakeService::Request &r : f->fake.requestsTo(QStringLiteral("/api/audit/")))
            QVERIFY(!r.body.contains("5678"));
    }

    void digitsStopTravellingOnceTheServiceHasThem()
    {
        const QString id = QStringLiteral("u-1");
        // Seeded with plain digits, so the reset also has to replace an old-style stored PIN.
        seedUser({.id = id, .name = QStringLiteral("Bola"), .pin = QStringLiteral("1111")});
        f->db->resetUserPin(id, QStringLiteral("5678"), f->ownerId, QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());
        QVERIFY(!pending(id));

        // An unrelated change made after the PIN has arrived. Its request must carry the role and
        // nothing else, which shows that later pushes do not pick the digits up again.
        f->db->updateUserRole(id, UserRole::manager, f->ownerId, QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());
        const auto sent = patchesOf(id);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().jsonObject(), objectOf(R"({"role": "manager"})"));
        const QJsonObject row = *f->sql().selectOne(QStringLiteral("SELECT * FROM users WHERE id = ?"), {id});
        // Walks through every column instead of naming a few, so a column added later is covered
        // as well. The key in the failure message tells which column held the digits.
        for (auto it = row.begin(); it != row.end(); ++it)
            QVERIFY2(!it->toVariant().toString().contains(QStringLiteral("5678")), qPrintable(it.key()));
    }

    void newerPinWaitingIsNotForgottenByAnOlderPush()
    {
        // Puts 2222 in the key store as if a second PIN had been chosen while the push of 1111 was
        // still under way.
        f->keys->setValue(pendingPinKey(QStringLiteral("u-1")), QStringLiteral("2222"));
        // The push of 1111 reports success and asks for 1111 to be forgotten. The waiting value is
        // 2222, so it stays; removing it would lose a PIN the service has not received. The
        // matching call below does clear it.
        waitTask(forgetPendingPin(*f->keys, QStringLiteral("u-1"), QStringLiteral("1111")));
        QCOMPARE(pending(QStringLiteral("u-1")), std::optional<QString>(QStringLiteral("2222")));
        waitTask(forgetPendingPin(*f->keys, QStringLiteral("u-1"), QStringLiteral("2222")));
        QVERIFY(!pending(QStringLiteral("u-1")));
    }

    void pinStillReachesTheServiceWhenTheKeyStoreIsDown()
    {
        const QString id = QStringLiteral("u-1");
        seedUser({.id = id, .name = QStringLiteral("Bola"), .pin = QStringLiteral("1111")});
        // Writes to the key store now fail, so the digits cannot be parked there. The push has to
        // deliver them all the same, and the failure must not surface as an error from the reset.
        f->keys->setFailWrites(true);
        f->db->resetUserPin(id, QStringLiteral("5678"), f->ownerId, QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());
        QCOMPARE(f->fake.account(id)->pin, QStringLiteral("5678"));
        QVERIFY(!pending(id));
    }

    void changeOwnPin()
    {
        // The service changes the PIN of the signed-in account: the owner.
        seedUser({.id = f->ownerId, .name = QStringLiteral("Ada"), .role = UserRole::owner,
                  .pin = hashPin(StoreFixture::ownerPin), .synced = 1, .onService = false});
        f->db->changeMyPin(f->ownerId, QStringLiteral("2468"), QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());

        // The new PIN works locally, and the row stays synced because this route, like a reset,
        // leaves the push state alone.
        QVERIFY(f->db->verifyUserPin(f->ownerId, QStringLiteral("2468")));
        QCOMPARE(f->value(QStringLiteral("users"), f->ownerId, QStringLiteral("synced")).toInt(), 1);
        // The request names no account, just the PIN. The service applies it to whoever is signed
        // in, which is why this test has to use the owner and not a seeded member.
        const auto sent = f->fake.requestsTo(QStringLiteral("/api/staff/pin/change/"), "POST");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject(), objectOf(R"({"pin": "2468"})"));
        // The owner was seeded with onService false, so this is the fixture's own account and its
        // PIN can have changed through the request alone.
        QCOMPARE(f->fake.account(f->ownerId)->pin, QStringLiteral("2468"));
        QVERIFY(!pending(f->ownerId));

        const auto audit = auditRows();
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit[0].value(QStringLiteral("action")).toString(), QStringLiteral("staff_pin_change"));
        QCOMPARE(audit[0].value(QStringLiteral("detail")).toString(), QStringLiteral("Changed their own PIN"));
        QCOMPARE(audit[0].value(QStringLiteral("actor_id")).toString(), f->ownerId);
        QCOMPARE(audit[0].value(QStringLiteral("actor_name")).toString(), QStringLiteral("Ada"));
        QCOMPARE(audit[0].value(QStringLiteral("entity_name")).toString(), QStringLiteral("Ada"));
        // The owner has no location, and the audit entry stores null for that, not an empty text.
        QVERIFY(audit[0].value(QStringLiteral("location_id")).isNull());
    }

    void failedOwnPinChangeKeepsTheDigitsWaiting()
    {
        seedUser({.id = f->ownerId, .name = QStringLiteral("Ada"), .role = UserRole::owner,
                  .pin = hashPin(StoreFixture::ownerPin), .onService = false});
        // No method is given here, so the scripted failure is tied to the path alone.
        f->fake.scriptReply(QStringLiteral("/api/staff/pin/change/"), {.status = 500}, -1);
        f->db->changeMyPin(f->ownerId, QStringLiteral("2468"), QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());
        // The two sides now differ on purpose: 2468 is valid on this computer, the service still
        // has the old PIN, and the waiting digits are what can bring them together again.
        QVERIFY(f->db->verifyUserPin(f->ownerId, QStringLiteral("2468")));
        QCOMPARE(pending(f->ownerId), std::optional<QString>(QStringLiteral("2468")));
        QCOMPARE(f->fake.account(f->ownerId)->pin, StoreFixture::ownerPin);
    }

    // --- account changes by another user ---

    void accountChange_data()
    {
        // An operation is written as kind:value and carried out by runOperation. Nothing after the
        // colon means clear, so location: removes the location while location:loc-2 sets it.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("serviceUp");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("detail");
        // A location change is audited under the new location, loc-2 or null when cleared. The
        // other changes are audited under loc-1, where the account is.
        QTest::addColumn<QString>("auditLocation"); // empty: null
        QTest::addColumn<QByteArray>("body");

        // Plain character pointers keep the table short; they are turned into Qt strings when the
        // rows are added.
        struct Case
        {
            const char *name;
            const char *operation;
            const char *action;
            const char *detail;
            const char *auditLocation;
            const char *body;
        };
        // A cleared field is sent as an explicit null, since leaving it out of a PATCH would read
        // as no change. The role rows show the two spellings side by side: stockController in the
        // audit text and stock_controller in the body.
        const Case cases[] = {
            {"location set", "location:loc-2", "staff_location_change", "Location assignment updated", "loc-2",
             R"({"location": "loc-2"})"},
            {"location cleared", "location:", "staff_location_change", "Location assignment updated", "",
             R"({"location": null})"},
            {"position set", "position:pos-1", "staff_position_change", "Position assignment updated", "loc-1",
             R"({"position": "pos-1"})"},
            {"position cleared", "position:", "staff_position_change", "Position assignment updated", "loc-1",
             R"({"position": null})"},
            {"deactivated", "active:0", "staff_status_change", "Deactivated", "loc-1", R"({"is_active": false})"},
            {"reactivated", "active:1", "staff_status_change", "Reactivated", "loc-1", R"({"is_active": true})"},
            {"role to stock controller", "role:stockController", "staff_role_change",
             "Role: cashier → stockController", "loc-1", R"({"role": "stock_controller"})"},
            {"role to manager", "role:manager", "staff_role_change", "Role: cashier → manager", "loc-1",
             R"({"role": "manager"})"},
        };
        for (const Case &c : cases) {
            // Each case runs once with the service answering and once with it failing, so the
            // eight cases make sixteen rows.
            for (const bool up : {true, false}) {
                // The detail goes through fromUtf8 because of the arrow in the role texts, which
                // Latin-1 does not have. The other columns are plain ASCII.
                QTest::addRow("%s, service %s", c.name, up ? "up" : "down")
                    << QString::fromLatin1(c.operation) << up << QString::fromLatin1(c.action)
                    << QString::fromUtf8(c.detail) << QString::fromLatin1(c.auditLocation) << QByteArray(c.body);
            }
        }
    }

    void accountChange()
    {
        QFETCH(QString, operation);
        QFETCH(bool, serviceUp);
        QFETCH(QString, action);
        QFETCH(QString, detail);
        QFETCH(QString, auditLocation);
        QFETCH(QByteArray, body);

        const QString id = QStringLiteral("u-1");
        seedUser({.id = id, .name = QStringLiteral("Bola"), .role = UserRole::cashier,
                  .locationId = QStringLiteral("loc-1"), .pin = hashPin(QStringLiteral("1111")), .synced = 1});
        // Just PATCH is made to fail. The pull later in the test still gets its staff list, which
        // then holds the old values.
        if (!serviceUp)
            f->fake.scriptReply(kMembers + id + QLatin1Char('/'), {.status = 500}, -1, "PATCH");

        // The owner acts on another person's account, so the audit entry must name Ada as the
        // actor and Bola as the entity.
        runOperation(id, operation);
        // Written and waiting before the service has answered.
        QCOMPARE(f->value(QStringLiteral("users"), id, QStringLiteral("synced")).toInt(), 0);
        QVERIFY(f->waitForBackground());

        // The flag follows the outcome: it returns to 1 when the service took the change and stays
        // at 0 for the retry queue otherwise.
        QCOMPARE(f->value(QStringLiteral("users"), id, QStringLiteral("synced")).toInt(), serviceUp ? 1 : 0);
        const auto sent = patchesOf(id);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject(), objectOf(body));
        // These changes must not carry the PIN, not even in its hashed form.
        QVERIFY(!sent.first().jsonObject().contains(QStringLiteral("pin")));

        const auto audit = auditRows();
        QCOMPARE(audit.size(), 1);
        const QJsonObject &e = audit.first();
        QCOMPARE(e.value(QStringLiteral("action")).toString(), action);
        QCOMPARE(e.value(QStringLiteral("detail")).toString(), detail);
        QCOMPARE(e.value(QStringLiteral("actor_id")).toString(), f->ownerId);
        QCOMPARE(e.value(QStringLiteral("actor_name")).toString(), QStringLiteral("Ada"));
        QCOMPARE(e.value(QStringLiteral("biz_id")).toString(), f->bizId);
        QCOMPARE(e.value(QStringLiteral("entity_type")).toString(), QStringLiteral("staff"));
        QCOMPARE(e.value(QStringLiteral("entity_name")).toString(), QStringLiteral("Bola"));
        if (auditLocation.isEmpty())
            QVERIFY(e.value(QStringLiteral("location_id")).isNull());
        else
            QCOMPARE(e.value(QStringLiteral("location_id")).toString(), auditLocation);

        const QString kind = operation.section(QLatin1Char(':'), 0, 0);
        // Takes everything after the first colon, so an operation without a value gives an empty
        // text, read below as a cleared field.
        const QString value = operation.section(QLatin1Char(':'), 1);
        // The change holds here, and again once a pull merged the service's
        // list of the staff (which holds it too, or waits for it).
        for (const bool pulled : {false, true}) {
            // With the service down, the pulled list still holds the old value. The row is pending
            // at that point, so the merge must leave it alone; overwriting it would silently undo
            // the change before it was ever sent.
            if (pulled)
                QVERIFY(waitTask(f->db->pullRecentChanges(f->bizId)).complete);
            const AppUser after = *f->db->getUserById(id);
            if (kind == QLatin1String("location"))
                QCOMPARE(after.locationId, value.isEmpty() ? std::nullopt : std::optional<QString>(value));
            else if (kind == QLatin1String("position"))
                QCOMPARE(after.positionId, value.isEmpty() ? std::nullopt : std::optional<QString>(value));
            else if (kind == QLatin1String("active"))
                QCOMPARE(after.isActive, value == QLatin1String("1"));
            else
                QCOMPARE(UserRoleExt::storedText(after.role), value);
        }
    }

    void unknownAccountChangesNothingButTheServiceIsStillTold()
    {
        // No account with this id exists here or on the service, so any row or audit entry found
        // later would have been made up by the store.
        const QString ghost = QStringLiteral("ghost");
        for (const char *op : {"location:loc-1", "position:pos-1", "active:0", "role:manager"})
            runOperation(ghost, QString::fromLatin1(op));
        f->db->resetUserPin(ghost, QStringLiteral("5678"), f->ownerId, QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());

        // The table has to stay completely empty: an update must not create a row for an id it
        // does not find.
        QCOMPARE(f->sql().scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 0);
        QVERIFY(auditRows().isEmpty());
        // The account's changes go one after another; the PIN travels
        // through the outbox on its own.
        QList<QJsonObject> changes;
        QList<QJsonObject> pins;
        // Splits the requests by whether they contain a PIN. Their order relative to each other is
        // not fixed, so the four changes are checked in the order of the calls and the PIN
        // separately.
        for (const auto &request : patchesOf(ghost))
            (request.jsonObject().contains(QStringLiteral("pin")) ? pins : changes) << request.jsonObject();
        QCOMPARE(changes.size(), 4);
        QCOMPARE(changes.at(0), objectOf(R"({"location": "loc-1"})"));
        QCOMPARE(changes.at(1), objectOf(R"({"position": "pos-1"})"));
        QCOMPARE(changes.at(2), objectOf(R"({"is_active": false})"));
        QCOMPARE(changes.at(3), objectOf(R"({"role": "manager"})"));
        QCOMPARE(pins, QList<QJsonObject>{objectOf(R"({"pin": "5678"})")});
    }

    void failedAuditWriteLeavesNoHalfChange()
    {
        const QString id = QStringLiteral("u-1");
        // A manager with the default permissions, because a change to cashier would also rewrite
        // that list. The comparison of the whole row would show it if just the permissions had
        // been left changed.
        seedUser({.id = id, .name = QStringLiteral("Bola"), .role = UserRole::manager,
                  .permissions = managerDefaults(), .pin = hashPin(QStringLiteral("1111")), .synced = 1});
        // The trigger makes each insert into the audit log fail the way a full disk would, while
        // updates to users still work. The store can pass only if it undoes the account change
        // together with the failed entry.
        f->sql().exec(QStringLiteral("CREATE TRIGGER audit_full BEFORE INSERT ON audit_log "
                                   "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        const QJsonObject before = *f->sql().selectOne(QStringLiteral("SELECT * FROM users WHERE id = ?"), {id});

        // The error has to reach the caller. The same holds for the two calls that follow, so the
        // person at the screen learns that nothing was saved.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 f->db->setUserActive(id, false, f->ownerId, QStringLiteral("Ada")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 f->db->updateUserRole(id, UserRole::cashier, f->ownerId, QStringLiteral("Ada")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f->db->resetUserPin(id, QStringLiteral("5678"), f->ownerId,
                                                                         QStringLiteral("Ada")));
        QVERIFY(f->waitForBackground());

        QCOMPARE(*f->sql().selectOne(QStringLiteral("SELECT * FROM users WHERE id = ?"), {id}), before);
        // Pushing and keeping the digits must wait until the local write has succeeded; otherwise
        // the service would hold a change that this computer rolled back.
        QVERIFY(patchesOf(id).isEmpty());
        QVERIFY(!pending(id));
    }

    // --- adding a member of staff ---

    AppUser newAccount(UserRole role = UserRole::cashier)
    {
        // The account as a form would hand it over, with plain digits and a location but no
        // position. Its permissions are those of the role, since no position replaces them.
        AppUser u;
        u.id = QStringLiteral("u-new");
        u.bizId = f->bizId;
        u.name = QStringLiteral("Kemi Ade");
        u.phone = QStringLiteral("08051112222");
        u.pin = QStringLiteral("4821");
        u.role = role;
        u.locationId = QStringLiteral("loc-2");
        u.permissions = AppUser::permissionsFor(role, std::nullopt);
        u.createdAt = DateTime::fromLocal(2025, 3, 1, 10, 0);
        return u;
    }

    // The payroll record of the same person. The link to a login is optional, because someone can
    // be on the payroll without an account.
    Employee newEmployee(const std::optional<QString> &linked)
    {
        Employee e;
        e.id = QStringLiteral("e-new");
        e.bizId = f->bizId;
        e.name = QStringLiteral("Kemi Ade");
        e.linkedUserId = linked;
        e.basicSalary = 85000;
        e.dateJoined = e.createdAt = e.updatedAt = DateTime::fromLocal(2025, 3, 1, 10, 0);
        return e;
    }

    void addStaffMember_data()
    {
        QTest::addColumn<bool>("withAccount");
        QTest::addColumn<bool>("withEmployee");
        // The role travels through the table as an int, which Qt Test can store without the enum
        // being registered as a metatype, and is cast back in the test.
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("sentRole");

        QTest::newRow("login only") << true << false << int(UserRole::cashier) << "cashier";
        // No account is created here, so the role and the empty service name for it are not looked
        // at.
        QTest::newRow("payroll only") << false << true << int(UserRole::cashier) << "";
        QTest::newRow("both, stock controller") << true << true << int(UserRole::stockController) << "stock_controller";
    }

    void addStaffMember()
    {
        QFETCH(bool, withAccount);
        QFETCH(bool, withEmployee);
        QFETCH(int, role);
        QFETCH(QString, sentRole);
        f->fake.clearRequests();

        const AppUser account = newAccount(UserRole(role));
        // Either part may be absent. The employee is linked to the account when both are given,
        // and otherwise has no link.
        f->db->addStaffMember(withAccount ? std::optional<AppUser>(account) : std::nullopt,
                              withEmployee ? std::optional<Employee>(newEmployee(withAccount ? std::optional<QString>(account.id)
                                                                                           : std::nullopt))
                                           : std::nullopt);
        QVERIFY(f->waitForBackground());

        // Login and payroll record go to separate addresses, one request for each part that was
        // given and none for the other.
        const auto added = f->fake.requestsTo(kAddMember, "POST");
        QCOMPARE(added.size(), withAccount ? 1 : 0);
        QCOMPARE(f->fake.requestsTo(kEmployeesPath, "POST").size(), withEmployee ? 1 : 0);
        if (withAccount) {
            // The whole account with the digits, under the service's names.
            const QJsonObject expected{{"id", "u-new"}, {"name", "Kemi Ade"}, {"phone", "08051112222"},
                                       {"pin", "4821"}, {"role", sentRole}, {"location", "loc-2"},
                                       {"position", QJsonValue::Null}};
            QCOMPARE(added.first().jsonObject(), expected);
            QCOMPARE(f->value(QStringLiteral("users"), account.id, QStringLiteral("synced")).toInt(), 1);
            // The file never holds the digits; the key store no longer does.
            const QJsonObject row = *f->sql().selectOne(QStringLiteral("SELECT * FROM users WHERE id = ?"), {account.id});
            for (auto it = row.begin(); it != row.end(); ++it)
                QVERIFY2(!it->toVariant().toString().contains(QStringLiteral("4821")), qPrintable(it.key()));
            QVERIFY(verifyPin(QStringLiteral("4821"), row.value(QStringLiteral("pin")).toString()));
            QVERIFY(!pending(account.id));
            // The service lists the new account with its location, stamped
            // once: a pull keeps the account where it was added.
            const QJsonObject listed = staffListed(account.id);
            QCOMPARE(listed.value("location").toString(), QStringLiteral("loc-2"));
            QVERIFY(listed.value("created_at").isString());
            // Asks for the list a second time. A service that stamped the time on each reading
            // would give a different value and make the account look changed at every pull.
            QCOMPARE(staffListed(account.id).value("created_at"), listed.value("created_at"));
            // The pull merges the service's copy over a synced row, so the location would be lost
            // here if the service had not kept it.
            QVERIFY(waitTask(f->db->pullRecentChanges(f->bizId)).complete);
            QCOMPARE(f->db->getUserById(account.id)->locationId, std::optional<QString>(QStringLiteral("loc-2")));
        } else {
            QVERIFY(!f->db->getUserById(account.id));
        }
        const QList<QJsonObject> employees = f->sql().select(QStringLiteral("SELECT * FROM employees"));
        QCOMPARE(employees.size(), withEmployee ? 1 : 0);
        if (withEmployee) {
            // A null link reads as an empty string, which is what a payroll record without an
            // account is compared with.
            QCOMPARE(employees.first().value(QStringLiteral("linked_user_id")).toString(),
                     withAccount ? account.id : QString());
        }
        // Adding staff is not audited.
        QVERIFY(auditRows().isEmpty());
    }

    // One phone number, one account of the business: a member whose number
    // another account holds, in any of its written forms, is refused with a
    // sentence naming that account, and nothing is written or sent. The
    // service refuses such an account as well.
    void aPhoneAnotherAccountHoldsIsRefused_data()
    {
        // Three written forms of one number: without the leading 0, or without +234 and the
        // spaces, each comes down to 8051112222. Comparing the texts as typed would catch the
        // first row and miss the other two.
        QTest::addColumn<QString>("typed");
        QTest::newRow("080...") << QStringLiteral("08051112222");
        QTest::newRow("+234 80...") << QStringLiteral("+234 805 111 2222");
        QTest::newRow("bare ten digits") << QStringLiteral("8051112222");
    }
    void aPhoneAnotherAccountHoldsIsRefused()
    {
        QFETCH(QString, typed);
        seedUser({.id = QStringLiteral("u-bola"), .name = QStringLiteral("Bola Ade")});
        // The phone seedUser derives from an id is not a real number, so the row gets one here.
        // The account is then given to the fake service with the same number, so that both sides
        // know the clash.
        f->sql().exec(QStringLiteral("UPDATE users SET phone = '08051112222' WHERE id = 'u-bola'"));
        f->fake.addAccount({.id = QStringLiteral("u-bola"), .name = QStringLiteral("Bola Ade"),
                            .phone = QStringLiteral("08051112222"), .pin = QStringLiteral("0000"),
                            .role = QStringLiteral("cashier")});
        f->fake.clearRequests();
        AppUser account = newAccount();
        account.phone = typed;

        // Stays empty if nothing is thrown, and the comparison with the sentence then fails, so an
        // accepted account cannot pass unnoticed.
        QString refusal;
        try {
            // An employee is handed over as well, to show that the refusal covers the whole
            // addition and not just the login.
            f->db->addStaffMember(account, newEmployee(account.id));
        } catch (const AppError &error) {
            refusal = error.message();
        }
        QCOMPARE(refusal, QStringLiteral("This phone number already belongs to Bola Ade's account. Use another number."));
        QVERIFY(f->waitForBackground());
        QVERIFY(!f->db->getUserById(account.id));
        QVERIFY(f->sql().select(QStringLiteral("SELECT id FROM employees")).isEmpty());
        QVERIFY(f->fake.requestsTo(kAddMember, "POST").isEmpty());

        // The same rule on the service's side. Calling the API client directly skips the store's
        // own check, as a second computer that has not yet pulled Bola's account would. The new id
        // leaves the phone as the one thing that clashes.
        std::optional<int> status;
        try {
            waitTask(f->api->pushStaff(QJsonObject{{"id", "u-other"}, {"name", "Kemi Ade"}, {"phone", typed},
                                                   {"pin", "4821"}, {"role", "cashier"}}));
        } catch (const ApiError &error) {
            status = error.status();
        }
        QCOMPARE(status, std::optional<int>(400));
        QVERIFY(!f->fake.account(QStringLiteral("u-other")));
    }

    void failedEmployeeWriteLeavesNoAccountAndARetryAddsOne()
    {
        f->fake.clearRequests();
        // Lets the account be written but not the employee. The two have to succeed or fail
        // together, so the account must be gone again after the error.
        f->sql().exec(QStringLiteral("CREATE TRIGGER employees_full BEFORE INSERT ON employees "
                                   "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        const AppUser account = newAccount();
        const Employee employee = newEmployee(account.id);

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f->db->addStaffMember(account, employee));
        QVERIFY(f->waitForBackground());
        QVERIFY(f->sql().select(QStringLiteral("SELECT id FROM users WHERE id = ?"), {account.id}).isEmpty());
        QVERIFY(f->fake.requestsTo(kAddMember, "POST").isEmpty());
        // Digits left behind here would belong to an account that does not exist.
        QVERIFY(!pending(account.id));

        // The same member again, once the file takes it: one account, once.
        f->sql().exec(QStringLiteral("DROP TRIGGER employees_full"));
        // Reuses the same account and employee objects, ids included. Had the first attempt left
        // anything behind, the phone check could refuse this one or a second row could appear.
        f->db->addStaffMember(account, employee);
        QVERIFY(f->waitForBackground());
        // Counts by phone and not by id, so a second account under another id would be noticed
        // too.
        QCOMPARE(f->sql().select(QStringLiteral("SELECT id FROM users WHERE phone = ?"), {account.phone}).size(), 1);
        QCOMPARE(f->sql().select(QStringLiteral("SELECT id FROM employees")).size(), 1);
        QCOMPARE(f->fake.requestsTo(kAddMember, "POST").size(), 1);
        QCOMPARE(f->fake.account(account.id)->pin, QStringLiteral("4821"));
    }

    void failedPushLeavesTheDigitsForTheRetryQueue()
    {
        // Fails once and then lets requests through, so the first push is refused and the retry
        // succeeds.
        f->fake.scriptReply(kAddMember, {.status = 503}, 1, "POST");
        const AppUser account = newAccount();
        f->db->addStaffMember(account, std::nullopt);
        QVERIFY(f->waitForBackground());
        // The account is kept locally although the service refused it; the flag and the waiting
        // digits are what the retry works from.
        QCOMPARE(f->value(QStringLiteral("users"), account.id, QStringLiteral("synced")).toInt(), 0);
        QCOMPARE(pending(account.id), std::optional<QString>(QStringLiteral("4821")));

        // The row holds just the hash by now, so the retry has to fetch 4821 from the key store.
        // Sending without it, or with the hash, would give the service an account nobody can sign
        // in to.
        const SyncResult result = waitTask(f->db->retryPendingSync(f->bizId));
        QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(QLatin1Char('\n'))));
        QVERIFY(f->waitForBackground());
        const auto added = f->fake.requestsTo(kAddMember, "POST");
        // The refused request counts as well, so two in total means that the retry sent the
        // account exactly once.
        QCOMPARE(added.size(), 2);
        QCOMPARE(added.last().jsonObject().value(QStringLiteral("pin")).toString(), QStringLiteral("4821"));
        QCOMPARE(f->value(QStringLiteral("users"), account.id, QStringLiteral("synced")).toInt(), 1);
        QVERIFY(!pending(account.id));
    }

    // --- roles and positions rewrite the permission copies ---

    void roleChange_data()
    {
        QTest::addColumn<int>("fromRole");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<int>("toRole");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("detail"); // empty: no audit entry

        // Not the defaults of either role, so the result shows whether the list came from the
        // position or from the role.
        const QStringList positionSet{PermissionKey::voidSale, PermissionKey::viewReports};
        // A position outranks the role: its list stays when the role changes. Without a position
        // the list is replaced by the new role's defaults, as the next rows show.
        QTest::newRow("manager with a position to cashier keeps the position's set")
            << int(UserRole::manager) << true << int(UserRole::cashier) << positionSet
            << QStringLiteral("Role: manager → cashier");
        QTest::newRow("manager without a position to cashier loses the defaults")
            << int(UserRole::manager) << false << int(UserRole::cashier) << QStringList()
            << QStringLiteral("Role: manager → cashier");
        QTest::newRow("cashier without a position to manager gets the 17 defaults")
            << int(UserRole::cashier) << false << int(UserRole::manager) << managerDefaults()
            << QStringLiteral("Role: cashier → manager");
        QTest::newRow("stock controller to owner")
            << int(UserRole::stockController) << false << int(UserRole::owner) << QStringList()
            << QStringLiteral("Role: stockController → owner");
        // Choosing the same role again still rewrites the row and sends a request, but there is no
        // change to report in the audit log.
        QTest::newRow("same role: written and sent, not audited")
            << int(UserRole::manager) << false << int(UserRole::manager) << managerDefaults() << QString();
    }

    void roleChange()
    {
        QFETCH(int, fromRole);
        QFETCH(bool, hasPosition);
        QFETCH(int, toRole);
        QFETCH(QStringList, permissions);
        QFETCH(QString, detail);

        const QString id = QStringLiteral("u-1");
        const auto from = UserRole(fromRole);
        // Has to match the list in roleChange_data, as the first row expects exactly these
        // permissions to be kept.
        const QStringList positionSet{PermissionKey::voidSale, PermissionKey::viewReports};
        seedUser({.id = id, .name = QStringLiteral("Bola"), .role = from,
                  .positionId = hasPosition ? std::optional<QString>(QStringLiteral("pos-1")) : std::nullopt,
                  .permissions = hasPosition ? positionSet : AppUser::permissionsFor(from, std::nullopt),
                  .synced = 1});

        f->db->updateUserRole(id, UserRole(toRole), f->ownerId, QStringLiteral("Ada"));
        // Pending as soon as the call returns, also when the new role equals the old one; after
        // the push the flag is back at 1.
        QCOMPARE(f->value(QStringLiteral("users"), id, QStringLiteral("synced")).toInt(), 0);
        QVERIFY(f->waitForBackground());

        QCOMPARE(f->value(QStringLiteral("users"), id, QStringLiteral("role")).toString(),
                 UserRoleExt::storedText(UserRole(toRole)));
        // The copy on the account is checked, not a value worked out from the role, because the
        // copy is what a role change has to keep up to date.
        QCOMPARE(storedPermissions(id), permissions);
        QCOMPARE(f->value(QStringLiteral("users"), id, QStringLiteral("synced")).toInt(), 1);
        const auto sent = patchesOf(id);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject(),
                 QJsonObject({{QStringLiteral("role"), UserRoleExt::serverText(UserRole(toRole))}}));
        const auto audit = auditRows();
        QCOMPARE(audit.size(), detail.isEmpty() ? 0 : 1);
        if (!detail.isEmpty())
            QCOMPARE(audit.first().value(QStringLiteral("detail")).toString(), detail);
    }

    void positionAssignment_data()
    {
        QTest::addColumn<int>("role");
        // Tells no position apart from a position without permissions. Both have an empty set in
        // the table, but the first falls back to the role's defaults and the second does not.
        QTest::addColumn<bool>("setGiven");
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QStringList>("permissions");

        QTest::newRow("manager, no position: the 17 defaults")
            << int(UserRole::manager) << false << QStringList() << managerDefaults();
        QTest::newRow("owner, no position: empty") << int(UserRole::owner) << false << QStringList() << QStringList();
        // Lists compare in order, so the copy must keep the order in which the position gives its
        // permissions.
        QTest::newRow("cashier with a position: exactly its set")
            << int(UserRole::cashier) << true << QStringList{PermissionKey::viewReports, PermissionKey::voidSale}
            << QStringList{PermissionKey::viewReports, PermissionKey::voidSale};
        QTest::newRow("manager with an empty position: empty, not the defaults")
            << int(UserRole::manager) << true << QStringList() << QStringList();
    }

    void positionAssignment()
    {
        QFETCH(int, role);
        QFETCH(bool, setGiven);
        QFETCH(QStringList, set);
        QFETCH(QStringList, permissions);

        const QString id = QStringLiteral("u-1");
        // Starts with an old position and a permission that no expected result consists of alone,
        // so a list that was left untouched would be noticed.
        seedUser({.id = id, .name = QStringLiteral("Bola"), .role = UserRole(role),
                  .positionId = QStringLiteral("pos-old"), .permissions = {PermissionKey::manageStaff}});
        // Position and set are given or left out together: no value for both means that the
        // position is taken away.
        const auto positionId = setGiven ? std::optional<QString>(QStringLiteral("pos-1")) : std::nullopt;
        f->db->updateUserPosition(id, positionId, setGiven ? std::optional<QStringList>(set) : std::nullopt,
                                  f->ownerId, QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());

        QCOMPARE(storedPermissions(id), permissions);
        QCOMPARE(f->db->getUserById(id)->positionId, positionId);
        QCOMPARE(patchesOf(id).first().jsonObject(),
                 QJsonObject({{QStringLiteral("position"), setGiven ? QJsonValue(QStringLiteral("pos-1"))
                                                                    : QJsonValue(QJsonValue::Null)}}));
    }

    void savingAPositionRewritesEveryHolder_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("serviceUp");

        QTest::newRow("new position") << true << true;
        QTest::newRow("changed position") << false << true;
        QTest::newRow("new position, service down") << true << false;
        QTest::newRow("changed position, service down") << false << false;
    }

    void savingAPositionRewritesEveryHolder()
    {
        QFETCH(bool, isNew);
        QFETCH(bool, serviceUp);

        const QString pos = QStringLiteral("pos-1");
        // Three holders with different roles and push states, and a fourth account on another
        // position that must come through unchanged.
        seedUser({.id = QStringLiteral("u-mgr"), .name = QStringLiteral("Musa"), .role = UserRole::manager,
                  .positionId = pos, .permissions = managerDefaults(), .synced = 1});
        seedUser({.id = QStringLiteral("u-cash"), .name = QStringLiteral("Bola"), .role = UserRole::cashier,
                  .positionId = pos, .synced = 0});
        seedUser({.id = QStringLiteral("u-stock"), .name = QStringLiteral("Chidi"),
                  .role = UserRole::stockController, .positionId = pos, .synced = 1});
        seedUser({.id = QStringLiteral("u-else"), .name = QStringLiteral("Zainab"), .role = UserRole::manager,
                  .positionId = QStringLiteral("pos-2"), .permissions = {PermissionKey::adjustStock}, .synced = 1});

        const DateTime t = DateTime::fromLocal(2025, 3, 1, 10, 0);
        const Position p{.id = pos, .bizId = f->bizId, .name = QStringLiteral("Supervisor"),
                         .permissions = {PermissionKey::voidSale, PermissionKey::viewReports},
                         .createdAt = t, .updatedAt = t};
        // A changed position is sent as a PATCH to its own address, so the service has to know it
        // beforehand. A new one is posted to the collection.
        if (!isNew)
            f->fake.addToCollection(kPositionsPath, QJsonObject{{QStringLiteral("id"), pos}});
        if (!serviceUp)
            f->fake.scriptReply(isNew ? kPositionsPath : kPositionsPath + pos + QLatin1Char('/'), {.status = 500},
                                -1);

        // The first argument is the position as it was. Without one the save counts as a creation,
        // which decides both the request and the wording of the audit entry.
        f->db->upsertPosition(isNew ? std::nullopt : std::optional<Position>(p), p, f->ownerId, QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());

        // Every holder gets the position's list, whatever the role and also when the service is
        // down, because permissions are read from these copies.
        for (const char *holder : {"u-mgr", "u-cash", "u-stock"})
            QCOMPARE(storedPermissions(QString::fromLatin1(holder)), p.permissions);
        QCOMPARE(storedPermissions(QStringLiteral("u-else")), QStringList{PermissionKey::adjustStock});
        // Holders keep their own push state; the save is audited as the actor's.
        QCOMPARE(f->value(QStringLiteral("users"), QStringLiteral("u-mgr"), QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(f->value(QStringLiteral("users"), QStringLiteral("u-cash"), QStringLiteral("synced")).toInt(), 0);
        const auto audit = auditRows();
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.first().value(QStringLiteral("action")).toString(), QStringLiteral("position_save"));
        QCOMPARE(audit.first().value(QStringLiteral("entity_name")).toString(), QStringLiteral("Supervisor"));
        QCOMPARE(audit.first().value(QStringLiteral("actor_name")).toString(), QStringLiteral("Ada"));
        // The number in the text is the length of the position's list, here voidSale and
        // viewReports.
        QCOMPARE(audit.first().value(QStringLiteral("detail")).toString(),
                 isNew ? QStringLiteral("Position created with 2 permissions")
                       : QStringLiteral("Position saved with 2 permissions"));

        const auto stored = f->db->getPositions(f->bizId);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().permissions, p.permissions);
        // The position has a push state of its own, separate from that of its holders: 1 once the
        // service took it, 0 when it refused.
        QCOMPARE(f->value(QStringLiteral("positions"), pos, QStringLiteral("synced")).toInt(), serviceUp ? 1 : 0);

        const auto sent = isNew ? f->fake.requestsTo(kPositionsPath, "POST")
                                : f->fake.requestsTo(kPositionsPath + pos + QLatin1Char('/'), "PATCH");
        QCOMPARE(sent.size(), 1);
        // The body is the same for both kinds of request and does not mention the holders; their
        // copies are rewritten locally.
        QCOMPARE(sent.first().jsonObject(),
                 objectOf(R"({"id": "pos-1", "name": "Supervisor", "permissions": ["void_sale", "view_reports"]})"));
    }

    void positionsAreListedByNameForTheirBusiness()
    {
        // An empty business in the list means the fixture's own. Auditor sorts before the other
        // two names, so it would come first if the business were not taken into account, and
        // Supervisor is stored before Cashier+ to rule out insertion order.
        const DateTime t = DateTime::fromLocal(2025, 3, 1, 10, 0);
        for (const auto &[id, biz, name] : {std::tuple{"p1", "", "Supervisor"}, std::tuple{"p2", "", "Cashier+"},
                                            std::tuple{"p3", "biz-elsewhere", "Auditor"}}) {
            Position p{.id = QString::fromLatin1(id),
                       .bizId = *biz ? QString::fromLatin1(biz) : f->bizId,
                       .name = QString::fromLatin1(name),
                       .permissions = {},
                       .createdAt = t,
                       .updatedAt = t};
            f->sql().insertOrReplace(QStringLiteral("positions"), p.toJson());
        }
        const auto list = f->db->getPositions(f->bizId);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).name, QStringLiteral("Cashier+"));
        QCOMPARE(list.at(1).name, QStringLiteral("Supervisor"));
    }

    void deletingAPositionFallsBackToRoleDefaults()
    {
        const QString pos = QStringLiteral("pos-1");
        const DateTime t = DateTime::fromLocal(2025, 3, 1, 10, 0);
        f->sql().insertOrReplace(QStringLiteral("positions"),
                               Position{.id = pos, .bizId = f->bizId, .name = QStringLiteral("Supervisor"),
                                        .permissions = {PermissionKey::voidSale}, .createdAt = t, .updatedAt = t}
                                   .toJson());
        // The manager and the cashier hold the same position but must end differently: one gets
        // the manager's defaults back, the other an empty list.
        seedUser({.id = QStringLiteral("u-mgr"), .name = QStringLiteral("Musa"), .role = UserRole::manager,
                  .positionId = pos, .permissions = {PermissionKey::voidSale}, .synced = 1});
        seedUser({.id = QStringLiteral("u-cash"), .name = QStringLiteral("Bola"), .role = UserRole::cashier,
                  .positionId = pos, .permissions = {PermissionKey::voidSale}, .synced = 0});
        seedUser({.id = QStringLiteral("u-else"), .name = QStringLiteral("Zainab"), .role = UserRole::cashier,
                  .positionId = QStringLiteral("pos-2"), .permissions = {PermissionKey::adjustStock}});
        // The service refuses the deletion for the whole test, to show that the local result does
        // not depend on its answer.
        f->fake.scriptReply(kPositionsPath + pos + QLatin1Char('/'), {.status = 500}, -1, "DELETE");

        f->db->deletePosition(pos, f->ownerId, QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());

        QCOMPARE(storedPermissions(QStringLiteral("u-mgr")), managerDefaults());
        QCOMPARE(storedPermissions(QStringLiteral("u-cash")), QStringList());
        // The reference has to go along with the permissions, or the accounts would point to a
        // position that no longer exists.
        QVERIFY(!f->db->getUserById(QStringLiteral("u-mgr"))->positionId);
        QVERIFY(!f->db->getUserById(QStringLiteral("u-cash"))->positionId);
        QCOMPARE(storedPermissions(QStringLiteral("u-else")), QStringList{PermissionKey::adjustStock});
        // Final locally even though the service refused.
        QVERIFY(f->db->getPositions(f->bizId).isEmpty());
        // The request was made once and refused; the position is not brought back because of it.
        QCOMPARE(f->fake.requestsTo(kPositionsPath + pos + QLatin1Char('/'), "DELETE").size(), 1);
        // Deleting a position does not touch the holders' own push state: the synced one stays
        // synced and the pending one stays pending.
        QCOMPARE(f->value(QStringLiteral("users"), QStringLiteral("u-mgr"), QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(f->value(QStringLiteral("users"), QStringLiteral("u-cash"), QStringLiteral("synced")).toInt(), 0);
        const auto audit = auditRows();
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.first().value(QStringLiteral("action")).toString(), QStringLiteral("position_delete"));
        // The name has to be read before the row is deleted, since the call passes just the id.
        QCOMPARE(audit.first().value(QStringLiteral("entity_name")).toString(), QStringLiteral("Supervisor"));
        QCOMPARE(audit.first().value(QStringLiteral("actor_id")).toString(), f->ownerId);
    }

    void deletingAnUnknownPositionStillTellsTheService()
    {
        seedUser({.id = QStringLiteral("u-cash"), .name = QStringLiteral("Bola"), .role = UserRole::cashier,
                  .positionId = QStringLiteral("pos-2"), .permissions = {PermissionKey::adjustStock}});
        // The service may know a position that this computer does not, so the request goes out
        // even though there is nothing to delete here. Without a local row there is also no name
        // to record, and no audit entry is written.
        f->db->deletePosition(QStringLiteral("never-here"), f->ownerId, QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());
        QCOMPARE(f->fake.requestsTo(kPositionsPath + QStringLiteral("never-here/"), "DELETE").size(), 1);
        QCOMPARE(storedPermissions(QStringLiteral("u-cash")), QStringList{PermissionKey::adjustStock});
        QVERIFY(auditRows().isEmpty());
    }

private:
    // Carries out one operation written as kind:value, with the owner as actor. It sits outside
    // the slots, so Qt Test does not treat it as a test.
    void runOperation(const QString &id, const QString &operation)
    {
        const QString kind = operation.section(QLatin1Char(':'), 0, 0);
        const QString value = operation.section(QLatin1Char(':'), 1);
        // An empty value becomes no value, which the store reads as clearing the field.
        const auto opt = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        const QString actor = QStringLiteral("Ada");
        if (kind == QLatin1String("location"))
            f->db->updateUserLocation(id, opt, f->ownerId, actor);
        else if (kind == QLatin1String("position"))
            f->db->updateUserPosition(id, opt, opt ? std::optional<QStringList>(QStringList{PermissionKey::voidSale})
                                                   : std::nullopt,
                                      f->ownerId, actor);
        else if (kind == QLatin1String("active"))
            f->db->setUserActive(id, value == QLatin1String("1"), f->ownerId, actor);
        else if (kind == QLatin1String("role"))
            f->db->updateUserRole(id, UserRoleExt::fromString(value), f->ownerId, actor);
        else
            QFAIL("unknown operation");
    }
};

// Supplies a main with an event loop but no GUI, so the tests run without a display. The moc file
// included after it is needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestStoreStaff)
#include "tst_store_staff.moc"
