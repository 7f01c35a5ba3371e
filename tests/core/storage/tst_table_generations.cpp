/*
 * Runs store operations and checks which tables the store then reports as changed, which is how a
 * list knows it must read again. Each test builds its own StoreFixture, fills it through seed()
 * and waits for background work before it takes changeCounter() as the baseline, because a write
 * landing later would be counted as the operation's. The data-driven test compares
 * tableGeneration() and tablesChangedSince() with that baseline for tables expected to move and to
 * stay. The other two cover marking a row synced and plain reads.
 */
#include "core/storage/transaction.h"
#include "shared/models/business.h"
#include "support/sale_rows.h"
#include "support/stock_rows.h"

#include <QTest>

#include <functional>

namespace {

using Operation = std::function<void(StoreFixture &)>;

// Gives the same content on each call with the same id, so the "business replaced whole" row saves
// what seed() already stored and still expects the table to move.
Business business(const QString &id)
{
    Business b;
    b.id = id;
    b.name = QStringLiteral("Ada Stores");
    b.type = QStringLiteral("pharmacy");
    b.ownerUserId = QStringLiteral("u-1");
    b.createdAt = at("2025-01-02T09:30:00.000");
    b.updatedAt = b.createdAt;
    return b;
}

// Stock the operations below work on: an item with one batch at the shop.
void seed(StoreFixture &f)
{
    // The batch and the active_location_id setting below both refer to this shop.
    stockrows::addLocation(f, salerows::kShop, true);
    f.db->upsertInventoryItem(stockrows::item(f.bizId, salerows::kRice, QStringLiteral("Rice"), 100));
    f.db->addBatch(stockrows::batch(QStringLiteral("b-1"), salerows::kRice, 10, salerows::kShop));
    f.db->upsertCustomer(salerows::customer(f.bizId, salerows::kCustomer));
    f.db->saveBusiness(business(f.bizId));
    // Stored so that the "device setting" row has a value to overwrite and the DELETE without
    // WHERE has a row to remove.
    f.db->setMeta(QStringLiteral("active_location_id"), salerows::kShop);
}

} // namespace

// Lets QTest carry the std::function column through QVariant to QFETCH. The macro specializes a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class TestTableGenerations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each store operation moves exactly the tables it wrote (a list reading
    // any of them must read again); the tables it did not write stay.
    void operationMovesTheTablesItWrote_data()
    {
        QTest::addColumn<Operation>("operation");
        // An entry "*" stands for the whole store, as tablesChangedSince() reports it.
        QTest::addColumn<QStringList>("moved");
        QTest::addColumn<QStringList>("still");

        // The line sells 1 Rice, yet addSale() is expected to write the sale alone: the stock
        // tables are in the list that stays.
        QTest::newRow("sale row") << Operation([](StoreFixture &f) {
            f.db->addSale(salerows::sale(f.bizId, QStringLiteral("s-1"),
                                          {salerows::stockLine(salerows::kRice, 1, 200, 100)}));
        }) << QStringList{QStringLiteral("sales")}
           << QStringList{QStringLiteral("inventory"), QStringLiteral("inventory_batches"), QStringLiteral("customers")};

        // Takes 3 from b-1, which holds 10. The item's own row is expected to move along with its
        // batch.
        QTest::newRow("first expiry first deduction") << Operation([](StoreFixture &f) {
            f.db->deductFefo(salerows::kRice, 3, QStringLiteral("sold"), QString());
        }) << QStringList{QStringLiteral("inventory_batches"), QStringLiteral("inventory")}
           << QStringList{QStringLiteral("sales"), QStringLiteral("customers")};

        QTest::newRow("customer credit") << Operation([](StoreFixture &f) {
            f.db->addCustomerCredit(salerows::kCustomer, std::nullopt, 500);
        }) << QStringList{QStringLiteral("customers")}
           << QStringList{QStringLiteral("inventory"), QStringLiteral("sales")};

        // The old row goes with a delete of the whole table.
        QTest::newRow("business replaced whole") << Operation([](StoreFixture &f) {
            f.db->saveBusiness(business(f.bizId));
        }) << QStringList{QStringLiteral("business")} << QStringList{QStringLiteral("inventory")};

        QTest::newRow("session cleared") << Operation([](StoreFixture &f) { f.db->clearSession(); })
                                         << QStringList{QStringLiteral("session")}
                                         << QStringList{QStringLiteral("users")};

        QTest::newRow("device setting") << Operation([](StoreFixture &f) {
            f.db->setMeta(QStringLiteral("active_location_id"), QString());
        }) << QStringList{QStringLiteral("app_meta")} << QStringList{QStringLiteral("locations")};

        // A DELETE without WHERE empties the table without telling the
        // update hook: every table counts as changed.
        QTest::newRow("whole table emptied without WHERE") << Operation([](StoreFixture &f) {
            f.sql().exec(QStringLiteral("DELETE FROM app_meta"));
        }) << QStringList{QStringLiteral("*"), QStringLiteral("app_meta"), QStringLiteral("inventory")}
           << QStringList();
    }

    void operationMovesTheTablesItWrote()
    {
        QFETCH(Operation, operation);
        QFETCH(QStringList, moved);
        QFETCH(QStringList, still);

        // A fresh store for each data row, so no row sees the changes of the one before.
        StoreFixture f;
        seed(f);
        // The session row must exist for the clear to delete something.
        f.db->setSession(f.ownerId);
        QVERIFY(f.waitForBackground());
        const quint64 before = f.db->changeCounter();
        QHash<QString, quint64> generations;
        // Only the tables that must stay need their own earlier generation; the moved ones are
        // compared with the counter.
        for (const QString &table : still)
            generations.insert(table, f.db->tableGeneration(table));

        operation(f);

        const QStringList changed = f.db->tablesChangedSince(before);
        for (const QString &table : moved) {
            // Either sign is enough: a generation above the baseline, or the table's name in the
            // list of changes.
            QVERIFY2(f.db->tableGeneration(table) > before || changed.contains(table),
                     qPrintable(table + " not moved; moved: " + changed.join(',')));
            // For the whole store the entry itself must be listed; a higher generation alone does
            // not pass.
            if (table == QLatin1String("*"))
                QVERIFY(changed.contains(table));
        }
        // An operation with a known set of tables must not fall back to "everything changed",
        // which would make unrelated lists read again.
        if (!moved.contains(QStringLiteral("*")))
            QVERIFY(!changed.contains(QStringLiteral("*")));
        for (const QString &table : still)
            QVERIFY2(f.db->tableGeneration(table) == generations.value(table), qPrintable(table + " moved"));
        QVERIFY(f.db->changeCounter() > before);
        // Lets work the operation started in the background finish before the fixture goes away.
        QVERIFY(f.waitForBackground());
    }

    // A push that reaches the service marks its row synced: the row's
    // content, as the records show it, did not change.
    void markingSyncedMovesNothing()
    {
        StoreFixture f;
        seed(f);
        QVERIFY(f.waitForBackground());
        // Gives markSynced() a real change to make, from 0 to 1. The baseline is read after this
        // statement, so the statement itself is not counted.
        f.sql().exec(QStringLiteral("UPDATE inventory SET synced = 0"));
        const quint64 before = f.db->changeCounter();
        f.db->markSynced(QStringLiteral("inventory"), salerows::kRice);
        // Shows that the row was written, so its table's absence from the list below does not come
        // from a call that did nothing.
        QCOMPARE(f.value(QStringLiteral("inventory"), salerows::kRice, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(f.db->tablesChangedSince(before), QStringList{QStringLiteral("app_meta")});
    }

    // Reads move nothing, and neither does a write that changes no row.
    void readsMoveNothing()
    {
        StoreFixture f;
        seed(f);
        QVERIFY(f.waitForBackground());
        const quint64 before = f.db->changeCounter();
        f.db->getInventory(f.bizId);
        f.db->getAllBatches(f.bizId);
        f.db->getCustomers(f.bizId);
        f.db->getSalesPage(f.bizId, 50000);
        // The WHERE matches no row, and that is what keeps the counter still: SQLite's update hook
        // is called per changed row, and setting a column to its own value would count as a
        // change.
        f.sql().exec(QStringLiteral("UPDATE customers SET name = name WHERE id = ?"), {QStringLiteral("nobody")});
        QCOMPARE(f.db->changeCounter(), before);
        QVERIFY(f.db->tablesChangedSince(before).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTableGenerations)
#include "tst_table_generations.moc"
