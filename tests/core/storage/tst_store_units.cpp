/*
 * Checks how the store moves single serial-numbered units through their life: added, sold, written
 * off, damaged, restocked, moved, edited and searched. A test builds its own StoreFixture, seeds
 * the phone item, adds units through the store, and then reads back the unit rows, item quantity,
 * event history, expenses and the requests that reached the fake service. Local rows change before
 * the store call returns, while the push to the service runs in the background, so tests call
 * waitForBackground() before they look at requests or sync flags. Two data-driven pairs share
 * run() and spell out which status changes are refused and which go through. The testing clock is
 * the one piece of state that outlives a fixture, and cleanup() resets it.
 */
#include "shared/models/device_unit.h"
#include "support/stock_rows.h"

#include "core/storage/background.h"
#include "shared/utils/app_error.h"

#include <QTest>

using namespace stockrows;

namespace {

const QString kItem = QStringLiteral("item-phone");
const QString kUnits = QStringLiteral("device_units");
// Held as optionals so they can go straight into the store calls and also be compared with an
// event's staffId and staffName, since QCOMPARE wants the same type on both sides.
const std::optional<QString> kStaff = QStringLiteral("staff-1");
const std::optional<QString> kStaffName = QStringLiteral("Bola");

// Builds a unit in memory; nothing is stored until a test passes it to the store. Without a cost
// the unit has no price of its own, which makes the loss tests fall back on the item's cost. No
// location is set, so a test that cares about placement adds a location or fills in locationId
// itself.
DeviceUnit unit(const QString &id, const QString &serial, DeviceUnitStatus status = DeviceUnitStatus::inStock,
                std::optional<double> cost = std::nullopt, const char *received = "2025-01-05T10:00:00.000")
{
    DeviceUnit u;
    u.id = id;
    u.itemId = kItem;
    u.serialNo = serial;
    u.modelNo = QStringLiteral("A15");
    u.specs = {{QStringLiteral("RAM"), QStringLiteral("8GB")}};
    u.costPrice = cost;
    u.sellingPrice = 200000;
    u.status = status;
    // Passing nullptr leaves receivedAt empty, which lets a test see the store fill it from the
    // clock.
    if (received)
        u.receivedAt = at(received);
    u.createdAt = at("2025-01-05T10:00:00.000");
    u.updatedAt = u.createdAt;
    return u;
}

// Call this before adding units: they all point at this item, and itemQty() reads the quantity
// from it. itemCost is what a loss is booked at when the unit has no cost.
void seedPhone(StoreFixture &f, double itemCost = 150000)
{
    f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Galaxy A15"), itemCost));
}

// Reads the raw column rather than the model, so tests compare the stored text, such as
// "written_off", and not the enum.
QString status(StoreFixture &f, const QString &unitId)
{
    return f.value(kUnits, unitId, QStringLiteral("status")).toString();
}

// getUnitEvents() returns the newest event first, so prepending turns the list round: sold,
// received becomes received, sold. Events stamped with the same time have no dependable order, so
// a test with a fixed clock must sort the result.
QStringList eventKinds(StoreFixture &f, const QString &unitId)
{
    QStringList kinds;
    for (const DeviceUnitEvent &e : f.db->getUnitEvents(unitId))
        kinds.prepend(e.kind); // oldest first
    return kinds;
}

// Lets a data row name a store call, so that one test body can drive them all through run().
enum class Op { sell, writeOff, damage, restock, transfer };

// Makes the store call for op with fixed arguments and lets whatever it throws pass to the caller.
// Sales use "sale-9" and moves go to "loc-b" with a null note, so tests that check the destination
// must expect "loc-b".
void run(StoreFixture &f, Op op, const QString &unitId)
{
    switch (op) {
    case Op::sell:
        f.db->sellDeviceUnit(unitId, kItem, QStringLiteral("sale-9"), kStaff, kStaffName);
        break;
    case Op::writeOff:
        f.db->writeOffUnit(unitId, kItem, kStaff, kStaffName);
        break;
    case Op::damage:
        f.db->markUnitDamaged(unitId, kItem, kStaff, kStaffName);
        break;
    case Op::restock:
        f.db->restockUnit(unitId, kItem, kStaff, kStaffName);
        break;
    case Op::transfer:
        f.db->transferUnit(unitId, QStringLiteral("loc-b"), QString(), kStaff, kStaffName);
        break;
    }
}

} // namespace

// Needed for Op to be a QTest column, because QTest keeps its data by meta-type. It has to stand
// at global scope, outside the anonymous namespace, since the macro specialises a Qt template.
Q_DECLARE_METATYPE(Op)

class TestStoreUnits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this after each test function and each data row, also when a check has failed and
    // returned early, so a clock fixed by one test can't leak into the next.
    void cleanup() { setClockForTesting(nullptr); }

    // Follows the quantity through a sale and a restock: u1 and u2 in stock with u3 already sold
    // gives 2, selling u1 gives 1, and restocking u3 gives 2 again.
    void sellAndRestockCountUnitsInStock()
    {
        StoreFixture f;
        seedPhone(f);
        f.db->addDeviceUnit(unit(QStringLiteral("u1"), QStringLiteral("SN-1")), kStaff, kStaffName);
        f.db->addDeviceUnit(unit(QStringLiteral("u2"), QStringLiteral("SN-2")), kStaff, kStaffName);
        DeviceUnit sold = unit(QStringLiteral("u3"), QStringLiteral("SN-3"), DeviceUnitStatus::sold);
        sold.saleId = QStringLiteral("sale-1");
        sold.soldAt = at("2025-01-06T12:00:00.000");
        f.db->addDeviceUnit(sold, kStaff, kStaffName);
        QCOMPARE(itemQty(f, kItem), 2);

        // The quantity and the row are compared right after the call without waiting, which pins
        // down that a sale is written locally at once and does not depend on the service.
        f.db->sellDeviceUnit(QStringLiteral("u1"), kItem, QStringLiteral("sale-2"), kStaff, kStaffName);
        QCOMPARE(itemQty(f, kItem), 1);
        QCOMPARE(status(f, QStringLiteral("u1")), QStringLiteral("sold"));
        QCOMPARE(f.value(kUnits, QStringLiteral("u1"), QStringLiteral("sale_id")).toString(), QStringLiteral("sale-2"));

        f.db->restockUnit(QStringLiteral("u3"), kItem, kStaff, kStaffName);
        QVERIFY(f.waitForBackground());
        QCOMPARE(itemQty(f, kItem), 2);
        // Restocking drops the link to the sale but keeps soldAt, so the time of the earlier sale
        // stays on the unit.
        const auto restocked = f.db->getDeviceUnitById(QStringLiteral("u3"));
        QCOMPARE(restocked->status, DeviceUnitStatus::inStock);
        QVERIFY(!restocked->saleId);
        QCOMPARE(restocked->soldAt, std::optional<DateTime>(at("2025-01-06T12:00:00.000")));

        // u3 was added as already sold, yet its history opens with "received": addDeviceUnit()
        // logs the arrival whatever status the unit comes with.
        QCOMPARE(eventKinds(f, QStringLiteral("u1")), QStringList({"received", "sold"}));
        QCOMPARE(eventKinds(f, QStringLiteral("u3")), QStringList({"received", "restocked"}));
        // The newest event comes first, so this is the sale and not the arrival.
        const auto events = f.db->getUnitEvents(QStringLiteral("u1"));
        QCOMPARE(events.first().staffId, kStaff);
        QCOMPARE(events.first().staffName, kStaffName);
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/inventory/units/u1/sell/")),
                 (QList<QJsonObject>{QJsonObject{{"sale_id", "sale-2"}}}));
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/inventory/units/u3/restock/"), "POST").size(), 1);
    }

    // A write-off must hold locally even when the service answers 503. The call is then kept in
    // pending_calls and sent again later with the same body.
    void aStatusChangeTheServiceMissedWaitsInTheOutbox()
    {
        StoreFixture f;
        seedPhone(f);
        f.db->addDeviceUnit(unit(QStringLiteral("u1"), QStringLiteral("SN-1")), kStaff, kStaffName);
        // Lets the push of the new unit finish before the failure is scripted, so that what lands
        // in the outbox afterwards comes from the write-off.
        QVERIFY(f.waitForBackground());
        const QString path = QStringLiteral("/api/inventory/units/u1/write-off/");
        f.fake.scriptReply(path, {.status = 503, .body = QJsonObject{{"detail", "down"}}});

        f.db->writeOffUnit(QStringLiteral("u1"), kItem, kStaff, kStaffName);
        QVERIFY(f.waitForBackground());
        QCOMPARE(status(f, QStringLiteral("u1")), QStringLiteral("written_off"));
        QCOMPARE(f.fake.requestsTo(path, "POST").size(), 1);
        // The one kept row carries the path and business needed to repeat the call. attempts is
        // already 1 because the failed first send counts.
        auto kept = f.sql().select(QStringLiteral("SELECT * FROM pending_calls"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().value("path").toString(), path);
        QCOMPARE(kept.first().value("biz_id").toString(), f.bizId);
        QCOMPARE(kept.first().value("attempts").toInt(), 1);
        // Taken while the call is still waiting. The later check is relative, waiting - 1, so it
        // does not matter what else the count includes.
        const int waiting = f.db->getPendingSyncCount(f.bizId); // the call among them

        // The scripted 503 has been used up by the first send, so this one succeeds: it returns 1
        // for the one call delivered and the row is gone. The service has then seen the same body
        // twice, once per attempt.
        QCOMPARE(waitTask(background::sendPendingCalls(*f.db)), 1);
        QVERIFY(f.sql().select(QStringLiteral("SELECT * FROM pending_calls")).isEmpty());
        QCOMPARE(bodiesTo(f, path), (QList<QJsonObject>{QJsonObject{{"note", ""}}, QJsonObject{{"note", ""}}}));
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), waiting - 1);
    }

    // One row per refused change, with the exact text shown to the user. The wording depends on
    // the pair: when the unit already has the status asked for, the message says "already", as in
    // selling a sold unit, while writing off that same unit says just "it is sold".
    void senselessStatusChangesAreRefused_data()
    {
        QTest::addColumn<DeviceUnitStatus>("from");
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("message");

        QTest::newRow("sell a sold unit") << DeviceUnitStatus::sold << Op::sell
                                          << QStringLiteral("Serial SN-1 can't be sold: it is already sold.");
        QTest::newRow("sell a written-off unit") << DeviceUnitStatus::writtenOff << Op::sell
                                                 << QStringLiteral("Serial SN-1 can't be sold: it is written off.");
        QTest::newRow("sell a damaged unit") << DeviceUnitStatus::damaged << Op::sell
                                             << QStringLiteral("Serial SN-1 can't be sold: it is damaged.");
        QTest::newRow("sell a unit in repair") << DeviceUnitStatus::inRepair << Op::sell
                                               << QStringLiteral("Serial SN-1 can't be sold: it is in repair.");
        QTest::newRow("write off a sold unit") << DeviceUnitStatus::sold << Op::writeOff
                                               << QStringLiteral("Serial SN-1 can't be written off: it is sold.");
        QTest::newRow("damage a sold unit") << DeviceUnitStatus::sold << Op::damage
                                            << QStringLiteral("Serial SN-1 can't be marked damaged: it is sold.");
        QTest::newRow("write off twice") << DeviceUnitStatus::writtenOff << Op::writeOff
                                         << QStringLiteral("Serial SN-1 can't be written off: it is already written off.");
        QTest::newRow("damage twice") << DeviceUnitStatus::damaged << Op::damage
                                      << QStringLiteral("Serial SN-1 can't be marked damaged: it is already damaged.");
        QTest::newRow("damage a written-off unit") << DeviceUnitStatus::writtenOff << Op::damage
                                                   << QStringLiteral("Serial SN-1 can't be marked damaged: it is written off.");
        // Losses only of the business's own stock.
        QTest::newRow("write off a returned unit") << DeviceUnitStatus::returned << Op::writeOff
                                                   << QStringLiteral("Serial SN-1 can't be written off: it is returned.");
        QTest::newRow("write off a swapped-out unit")
            << DeviceUnitStatus::swappedOut << Op::writeOff
            << QStringLiteral("Serial SN-1 can't be written off: it is swapped out.");
        QTest::newRow("write off a unit in repair") << DeviceUnitStatus::inRepair << Op::writeOff
                                                    << QStringLiteral("Serial SN-1 can't be written off: it is in repair.");
        QTest::newRow("damage a returned unit") << DeviceUnitStatus::returned << Op::damage
                                                << QStringLiteral("Serial SN-1 can't be marked damaged: it is returned.");
        QTest::newRow("damage a swapped-out unit")
            << DeviceUnitStatus::swappedOut << Op::damage
            << QStringLiteral("Serial SN-1 can't be marked damaged: it is swapped out.");
        QTest::newRow("damage a unit in repair") << DeviceUnitStatus::inRepair << Op::damage
                                                 << QStringLiteral("Serial SN-1 can't be marked damaged: it is in repair.");
        // Back in stock only what can go back on the shelf.
        QTest::newRow("restock a unit in stock") << DeviceUnitStatus::inStock << Op::restock
                                                 << QStringLiteral("Serial SN-1 can't be restocked: it is already in stock.");
        QTest::newRow("restock a written-off unit") << DeviceUnitStatus::writtenOff << Op::restock
                                                    << QStringLiteral("Serial SN-1 can't be restocked: it is written off.");
        QTest::newRow("restock a damaged unit") << DeviceUnitStatus::damaged << Op::restock
                                                << QStringLiteral("Serial SN-1 can't be restocked: it is damaged.");
        QTest::newRow("restock a unit in repair") << DeviceUnitStatus::inRepair << Op::restock
                                                  << QStringLiteral("Serial SN-1 can't be restocked: it is in repair.");
        QTest::newRow("move a sold unit") << DeviceUnitStatus::sold << Op::transfer
                                          << QStringLiteral("Serial SN-1 can't be moved: it is sold.");
        QTest::newRow("move a written-off unit") << DeviceUnitStatus::writtenOff << Op::transfer
                                                 << QStringLiteral("Serial SN-1 can't be moved: it is written off.");
    }

    // A refusal must leave no trace: status, location, quantity, events, expenses and requests are
    // all as they were before the call.
    void senselessStatusChangesAreRefused()
    {
        QFETCH(DeviceUnitStatus, from);
        QFETCH(Op, op);
        QFETCH(QString, message);
        StoreFixture f;
        seedPhone(f);
        // The unit gets a cost, so a loss booked before the refusal would show up as an expense in
        // the count below.
        f.db->addDeviceUnit(unit(QStringLiteral("u1"), QStringLiteral("SN-1"), from, 90000), kStaff, kStaffName);
        QVERIFY(f.waitForBackground());
        // Adding the unit sends a request of its own. Clearing the list after the wait means that
        // anything found at the end was caused by the refused call.
        f.fake.clearRequests();
        // Adding the unit has already written an event, so the comparison is with the state before
        // the call and not with zero.
        const int eventsBefore = count(f, QStringLiteral("device_unit_events"));
        const QVariant placedBefore = f.value(kUnits, QStringLiteral("u1"), QStringLiteral("location_id"));
        const int qtyBefore = itemQty(f, kItem);

        // Expects an AppError. QFAIL records the failure and returns from the test, so a call that
        // is wrongly accepted never reaches the checks below.
        try {
            run(f, op, QStringLiteral("u1"));
            QFAIL("the change was not refused");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), message);
        }
        // Gives a wrongly queued push time to arrive; without the wait the empty request list
        // would prove nothing.
        QVERIFY(f.waitForBackground());
        QCOMPARE(status(f, QStringLiteral("u1")), DeviceUnitStatusExt::value(from));
        QCOMPARE(f.value(kUnits, QStringLiteral("u1"), QStringLiteral("location_id")), placedBefore);
        QCOMPARE(itemQty(f, kItem), qtyBefore);
        QCOMPARE(count(f, QStringLiteral("device_unit_events")), eventsBefore);
        QCOMPARE(count(f, QStringLiteral("expenses")), 0);
        QVERIFY(f.fake.requests().isEmpty());
    }

    // The counterpart of the refused rows: changes that must be accepted, with the stored status
    // text each should end in.
    void sensibleStatusChangesGoThrough_data()
    {
        QTest::addColumn<DeviceUnitStatus>("from");
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("to");
        QTest::newRow("sell a reserved unit") << DeviceUnitStatus::reserved << Op::sell << QStringLiteral("sold");
        QTest::newRow("write off a reserved unit") << DeviceUnitStatus::reserved << Op::writeOff
                                                   << QStringLiteral("written_off");
        QTest::newRow("damage a reserved unit") << DeviceUnitStatus::reserved << Op::damage << QStringLiteral("damaged");
        QTest::newRow("restock a sold unit") << DeviceUnitStatus::sold << Op::restock << QStringLiteral("in_stock");
        QTest::newRow("restock a returned unit") << DeviceUnitStatus::returned << Op::restock << QStringLiteral("in_stock");
        QTest::newRow("restock a swapped-out unit") << DeviceUnitStatus::swappedOut << Op::restock
                                                    << QStringLiteral("in_stock");
        QTest::newRow("restock a reserved unit") << DeviceUnitStatus::reserved << Op::restock << QStringLiteral("in_stock");
        // A move changes the place and leaves the status alone, so the expected value is the
        // starting one. Sold and written-off units are missing here because their moves are
        // refused.
        for (const DeviceUnitStatus from : {DeviceUnitStatus::inStock, DeviceUnitStatus::reserved, DeviceUnitStatus::returned,
                                            DeviceUnitStatus::inRepair, DeviceUnitStatus::swappedOut,
                                            DeviceUnitStatus::damaged}) {
            const QString value = DeviceUnitStatusExt::value(from);
            QTest::addRow("move a unit %s", qPrintable(value)) << from << Op::transfer << value;
        }
    }

    void sensibleStatusChangesGoThrough()
    {
        QFETCH(DeviceUnitStatus, from);
        QFETCH(Op, op);
        QFETCH(QString, to);
        StoreFixture f;
        seedPhone(f);
        f.db->addDeviceUnit(unit(QStringLiteral("u1"), QStringLiteral("SN-1"), from), kStaff, kStaffName);
        run(f, op, QStringLiteral("u1"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(status(f, QStringLiteral("u1")), to);
        // Only in_stock counts towards the quantity. Restocking a sold unit gives 1, while moving
        // a reserved or damaged one leaves 0 although the unit is still held.
        QCOMPARE(itemQty(f, kItem), to == QStringLiteral("in_stock") ? 1 : 0);
        if (op == Op::transfer)
            QCOMPARE(f.value(kUnits, QStringLiteral("u1"), QStringLiteral("location_id")).toString(),
                     QStringLiteral("loc-b"));
    }

    // The calls differ for an unknown id: selling and writing off throw, while restocking and
    // moving return quietly. In neither case may an event be written for a unit that does not
    // exist.
    void aMissingUnitIsRefusedOrIgnored()
    {
        StoreFixture f;
        seedPhone(f);
        QVERIFY_THROWS_EXCEPTION(AppError, run(f, Op::sell, QStringLiteral("nope")));
        QVERIFY_THROWS_EXCEPTION(AppError, run(f, Op::writeOff, QStringLiteral("nope")));
        f.db->restockUnit(QStringLiteral("nope"), kItem, kStaff, kStaffName);
        f.db->transferUnit(QStringLiteral("nope"), QStringLiteral("loc-b"), QString(), kStaff, kStaffName);
        QVERIFY(f.waitForBackground());
        QCOMPARE(count(f, QStringLiteral("device_unit_events")), 0);
    }

    void lossesBookTheUnitsCost_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<double>("unitCost"); // below 0: none
        QTest::addColumn<double>("itemCost");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("description"); // empty: nothing booked

        // The unit has no cost, so the item's 150000 is booked.
        QTest::newRow("item's cost when the unit has none")
            << Op::writeOff << -1.0 << 150000.0 << QStringLiteral("SN-1") << QStringLiteral("Written off: SN-1");
        // Both costs are present and the unit's own 90000 wins over the item's 150000.
        QTest::newRow("unit's own cost, damaged") << Op::damage << 90000.0 << 150000.0 << QStringLiteral("SN-1")
                                                  << QStringLiteral("Damaged: SN-1");
        // With an empty serial the description falls back to the item's name. The item's cost is 0
        // here, so the 80000 can only be the unit's.
        QTest::newRow("no serial names the item") << Op::writeOff << 80000.0 << 0.0 << QString()
                                                  << QStringLiteral("Written off: Galaxy A15");
        // Neither the unit nor the item has a cost to book, so no expense and no audit entry may
        // appear, though the unit still leaves stock.
        QTest::newRow("nothing to book") << Op::writeOff << -1.0 << 0.0 << QStringLiteral("SN-1") << QString();
    }

    // Takes a unit out of stock and follows the loss into the expenses and the audit log. In the
    // first row -1 becomes nullopt, so the amount is 150000 and the audit detail reads "Written
    // off: SN-1 (cost 150000.00)".
    void lossesBookTheUnitsCost()
    {
        QFETCH(Op, op);
        QFETCH(double, unitCost);
        QFETCH(double, itemCost);
        QFETCH(QString, serial);
        QFETCH(QString, description);
        StoreFixture f;
        seedPhone(f, itemCost);
        // Must exist before the unit is added, because the unit is given no location and the
        // expense is later expected at "loc-main".
        addLocation(f, QStringLiteral("loc-main"), true);
        f.db->addDeviceUnit(unit(QStringLiteral("u1"), serial, DeviceUnitStatus::inStock,
                                 unitCost < 0 ? std::nullopt : std::optional<double>(unitCost)),
                            kStaff, kStaffName);
        run(f, op, QStringLiteral("u1"));
        QVERIFY(f.waitForBackground());

        QCOMPARE(itemQty(f, kItem), 0);
        QCOMPARE(eventKinds(f, QStringLiteral("u1")).last(),
                 op == Op::writeOff ? QStringLiteral("written_off") : QStringLiteral("marked_damaged"));
        const auto expenses = f.db->getExpenses(f.bizId);
        QCOMPARE(expenses.size(), description.isEmpty() ? 0 : 1);
        // The audit entry goes with the expense: either both are there or neither is.
        QCOMPARE(count(f, QStringLiteral("audit_log"), QStringLiteral("action = 'inventory_loss'")),
                 description.isEmpty() ? 0 : 1);
        const QString path = op == Op::writeOff ? QStringLiteral("/api/inventory/units/u1/write-off/")
                                                : QStringLiteral("/api/inventory/units/u1/mark-damaged/");
        // The service is told of the status change even when there is no cost to book.
        QCOMPARE(f.fake.requestsTo(path, "POST").size(), 1);
        // Without an expense the list is empty, and the first() calls below need at least one
        // element.
        if (description.isEmpty())
            return;
        // Works out the expected amount by the rule under test: the unit's cost if it has one,
        // otherwise the item's.
        const double cost = unitCost < 0 ? itemCost : unitCost;
        QCOMPARE(expenses.first().description, description);
        QCOMPARE(expenses.first().category, QStringLiteral("Inventory Loss"));
        QCOMPARE(expenses.first().amount, cost);
        QCOMPARE(expenses.first().locationId, std::optional<QString>(QStringLiteral("loc-main")));
        QCOMPARE(lastAuditDetail(f, QStringLiteral("inventory_loss")),
                 description + QStringLiteral(" (cost %1)").arg(cost, 0, 'f', 2));
        const auto entry = f.db->getAuditLog(f.bizId).first();
        QCOMPARE(entry.entityType, QStringLiteral("device_unit"));
        QCOMPARE(entry.entityName, std::optional<QString>(QStringLiteral("Galaxy A15")));
    }

    // A damaged unit may still be written off, but its cost was booked when it was marked damaged.
    // The second step changes the status and adds an event without adding a second expense.
    void aDamagedUnitWrittenOffIsBookedOnce()
    {
        StoreFixture f;
        seedPhone(f);
        f.db->addDeviceUnit(unit(QStringLiteral("u1"), QStringLiteral("SN-1")), kStaff, kStaffName);
        f.db->markUnitDamaged(QStringLiteral("u1"), kItem, kStaff, kStaffName);
        f.db->writeOffUnit(QStringLiteral("u1"), kItem, kStaff, kStaffName);
        QVERIFY(f.waitForBackground());
        QCOMPARE(status(f, QStringLiteral("u1")), QStringLiteral("written_off"));
        QCOMPARE(f.db->getExpenses(f.bizId).size(), 1);
        QCOMPARE(eventKinds(f, QStringLiteral("u1")), QStringList({"received", "marked_damaged", "written_off"}));
    }

    // A unit that arrives without place or time gets both from the store, and is flagged as synced
    // once the service has taken it. An edit then takes the same route again.
    void receivedUnitsArePlacedStampedAndPushed()
    {
        const DateTime now = at("2025-03-01T09:30:00.000");
        // Freezes the store's time so the stamped receivedAt can be compared exactly.
        fixClock(now);
        StoreFixture f;
        seedPhone(f);
        addLocation(f, QStringLiteral("loc-main"), true);
        f.db->addDeviceUnit(unit(QStringLiteral("u1"), QStringLiteral("SN-1"), DeviceUnitStatus::inStock, 95000, nullptr),
                            kStaff, kStaffName);
        QVERIFY(f.waitForBackground());

        const auto stored = f.db->getDeviceUnitById(QStringLiteral("u1"));
        QCOMPARE(stored->locationId, std::optional<QString>(QStringLiteral("loc-main")));
        QCOMPARE(stored->receivedAt, std::optional<DateTime>(now));
        QCOMPARE(stored->specs, (DeviceSpecs{{QStringLiteral("RAM"), QStringLiteral("8GB")}}));
        QCOMPARE(f.value(kUnits, QStringLiteral("u1"), QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(itemQty(f, kItem), 1);
        const auto sent = bodiesTo(f, QStringLiteral("/api/inventory/%1/units/").arg(kItem));
        QCOMPARE(sent.size(), 1);
        // Compares the whole object, so an extra or missing key fails too. unit() sets no
        // condition, so "new" is a default, and "location" is the place the store filled in.
        QCOMPARE(sent.first(), (QJsonObject{{"id", "u1"},
                                            {"location", "loc-main"},
                                            {"serial_no", "SN-1"},
                                            {"model_no", "A15"},
                                            {"specs", QJsonObject{{"RAM", "8GB"}}},
                                            {"condition", "new"},
                                            {"cost_price", 95000.0},
                                            {"selling_price", 200000.0}}));

        // Starts from the stored copy, so the place and time the store filled in are kept and just
        // the serial changes.
        DeviceUnit edited = *stored;
        edited.serialNo = QStringLiteral("SN-1B");
        f.db->updateDeviceUnit(edited, kStaff, kStaffName);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(kUnits, QStringLiteral("u1"), QStringLiteral("serial_no")).toString(), QStringLiteral("SN-1B"));
        QCOMPARE(f.value(kUnits, QStringLiteral("u1"), QStringLiteral("synced")).toInt(), 1);
        QStringList kinds = eventKinds(f, QStringLiteral("u1")); // same clock: any order
        kinds.sort();
        QCOMPARE(kinds, QStringList({"edited", "received"}));
        // An edit is sent to the same path as a new unit, hence two bodies: one for the add and
        // one for the edit.
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/inventory/%1/units/").arg(kItem)).size(), 2);
    }

    // addSoldDeviceUnit() records a unit first seen at the sale. The unit passed in says inStock,
    // and the call overrides that with sold, the sale id and the current time. The quantity stays
    // at 1, which is u1 alone.
    void unitCapturedAtTheTillIsSoldNotStock()
    {
        const DateTime now = at("2025-03-01T09:30:00.000");
        fixClock(now);
        StoreFixture f;
        seedPhone(f);
        f.db->addDeviceUnit(unit(QStringLiteral("u1"), QStringLiteral("SN-1")), kStaff, kStaffName);
        f.db->addSoldDeviceUnit(unit(QStringLiteral("u2"), QStringLiteral("SN-2"), DeviceUnitStatus::inStock, 1000, nullptr),
                                QStringLiteral("sale-7"), kStaff, kStaffName);
        QVERIFY(f.waitForBackground());

        const auto stored = f.db->getDeviceUnitById(QStringLiteral("u2"));
        QCOMPARE(stored->status, DeviceUnitStatus::sold);
        QCOMPARE(stored->saleId, std::optional<QString>(QStringLiteral("sale-7")));
        QCOMPARE(stored->soldAt, std::optional<DateTime>(now));
        QCOMPARE(stored->receivedAt, std::optional<DateTime>(now));
        QCOMPARE(itemQty(f, kItem), 1);
        QCOMPARE(f.value(kUnits, QStringLiteral("u2"), QStringLiteral("synced")).toInt(), 1);
        // Unlike a sold unit added through addDeviceUnit(), this one gets no "received" event,
        // although receivedAt is stamped.
        QCOMPARE(eventKinds(f, QStringLiteral("u2")), QStringList({"sold"}));
        const auto sent = bodiesTo(f, QStringLiteral("/api/inventory/%1/units/sold/").arg(kItem));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("sale_id").toString(), QStringLiteral("sale-7"));
        // No location was set up in this test, so the key is left out of the body.
        QVERIFY(!sent.first().contains("location"));
    }

    // Moves the unit twice to the same place. The second move changes nothing about where it is
    // but is still accepted and logged.
    void transferWritesFromAndTo()
    {
        StoreFixture f;
        seedPhone(f);
        DeviceUnit placed = unit(QStringLiteral("u1"), QStringLiteral("SN-1"));
        placed.locationId = QStringLiteral("loc-a");
        f.db->addDeviceUnit(placed, kStaff, kStaffName);
        f.db->transferUnit(QStringLiteral("u1"), QStringLiteral("loc-b"), QStringLiteral("to Ikeja"), kStaff, kStaffName);
        f.db->transferUnit(QStringLiteral("u1"), QStringLiteral("loc-b"), QString(), kStaff, kStaffName);
        QVERIFY(f.waitForBackground());

        QCOMPARE(f.value(kUnits, QStringLiteral("u1"), QStringLiteral("location_id")).toString(), QStringLiteral("loc-b"));
        const auto events = f.db->getUnitEvents(QStringLiteral("u1"));
        // Newest first: 0 is the repeated move, 1 the move from loc-a to loc-b, and 2 the arrival.
        QCOMPARE(events.size(), 3);
        QCOMPARE(events.at(1).fromLocationId, std::optional<QString>(QStringLiteral("loc-a")));
        QCOMPARE(events.at(1).toLocationId, std::optional<QString>(QStringLiteral("loc-b")));
        QCOMPARE(events.at(1).note, QStringLiteral("to Ikeja"));
        // The unit was already at loc-b when the second move ran, so both ends of that event are
        // the same.
        QCOMPARE(events.at(0).fromLocationId, events.at(0).toLocationId);
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/inventory/units/u1/transfer/")).first(),
                 (QJsonObject{{"to_location_id", "loc-b"}, {"note", "to Ikeja"}}));
    }

    // Units of an item come oldest arrival first, with those lacking an arrival time at the end.
    // They are added out of order here, so insertion order can't pass for the right one.
    void readsOrderAndSearch()
    {
        StoreFixture f;
        seedPhone(f);
        f.db->upsertInventoryItem(item(QStringLiteral("biz-other"), QStringLiteral("item-x"), QStringLiteral("X")));
        f.db->addSoldDeviceUnit(unit(QStringLiteral("u-late"), QStringLiteral("AB12"), DeviceUnitStatus::sold, {},
                                     "2025-02-01T10:00:00.000"),
                                QStringLiteral("s"), kStaff, kStaffName);
        f.db->addDeviceUnit(unit(QStringLiteral("u-early"), QStringLiteral("xab"), DeviceUnitStatus::inStock, {},
                                 "2025-01-01T10:00:00.000"),
                            kStaff, kStaffName);
        f.db->addDeviceUnit(unit(QStringLiteral("u-none"), QStringLiteral("ZZ9")), kStaff, kStaffName);
        // The missing time has to be written by SQL, because addDeviceUnit() fills an empty
        // receivedAt from the clock.
        f.sql().exec(QStringLiteral("UPDATE device_units SET received_at = NULL WHERE id = 'u-none'"));
        // The serial would match the search below, but its item belongs to another business, so it
        // must not be found.
        DeviceUnit foreign = unit(QStringLiteral("u-x"), QStringLiteral("AB99"));
        foreign.itemId = QStringLiteral("item-x");
        f.db->addDeviceUnit(foreign, kStaff, kStaffName);
        QVERIFY(f.waitForBackground());

        QStringList ids;
        for (const DeviceUnit &u : f.db->getUnitsForItem(kItem))
            ids << u.id;
        QCOMPARE(ids, QStringList({"u-early", "u-late", "u-none"}));
        ids.clear();
        for (const DeviceUnit &u : f.db->getUnitsForItem(kItem, DeviceUnitStatus::inStock))
            ids << u.id;
        QCOMPARE(ids, QStringList({"u-early", "u-none"}));
        ids.clear();
        // The search ignores case and matches anywhere in the serial: "ab" finds both "AB12" and
        // "xab". The ids are sorted before comparing because the order of hits is not checked
        // here.
        for (const DeviceUnit &u : f.db->searchUnitsBySerial(f.bizId, QStringLiteral("ab")))
            ids << u.id;
        ids.sort();
        QCOMPARE(ids, QStringList({"u-early", "u-late"}));

        // Inserts the rows directly in one transaction, going round addDeviceUnit() and the events
        // and pushes that come with it.
        Transaction tx(*f.db);
        for (int i = 0; i < 30; ++i)
            f.sql().insert(kUnits, unit(QStringLiteral("bulk-%1").arg(i), QStringLiteral("AB-%1").arg(i)).toJson());
        tx.commit();
        // 32 serials of this business now match, the 30 new ones and the two from before, but a
        // search returns at most 25.
        QCOMPARE(f.db->searchUnitsBySerial(f.bizId, QStringLiteral("ab")).size(), 25);
    }
};

// Runs the tests with a QCoreApplication, which gives background work an event loop without
// needing a display. The .moc include after it is required because a class with Q_OBJECT is
// defined in a source file.
QTEST_GUILESS_MAIN(TestStoreUnits)
#include "tst_store_units.moc"
