/*
 * Exercises the inventory side of the store: saving, listing, finding and archiving items, the
 * audit entries those changes write, and the categories and units kept beside them. A test builds
 * its own StoreFixture, which holds the store, direct SQL access and a fake service that records
 * requests and can be told to fail. A store call writes the local row first and the push to the
 * service follows in the background, so waitForBackground has to come before a check that a row is
 * synced or a request was sent. The clock override outlives a fixture, so it is cleared after each
 * test.
 */
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/inventory_item.h"
#include "support/store_fixture.h"

#include <QJsonArray>
#include <QTest>

#include <algorithm>

namespace {

// Passed together with the fixture's ownerId as the person making a change; an edit is audited
// only when both id and name are given.
const QString kAda = QStringLiteral("Ada");

// Fills an item with values that later expectations spell out: cost 800, selling price 1000, alert
// level 5 and 12 of unit Bag all reappear in the audit texts, so changing one here breaks those
// strings. The business is a parameter so that a test can also plant an item that its own business
// must not see. The flags are not set and keep the model's defaults.
InventoryItem sampleItem(const QString &bizId, const QString &id = QStringLiteral("item-1"),
                         const QString &name = QStringLiteral("Rice"))
{
    InventoryItem i;
    i.id = id;
    i.bizId = bizId;
    i.name = name;
    i.category = QStringLiteral("Grains");
    i.brand = QStringLiteral("Mama Gold");
    i.type = QStringLiteral("Food");
    i.size = QStringLiteral("50kg");
    i.color = QStringLiteral("White");
    i.barcode = QStringLiteral("2000000000015");
    i.description = QStringLiteral("Long grain");
    i.piecesPerCarton = 1;
    i.unit = QStringLiteral("Bag");
    i.qty = 12;
    i.costPrice = 800;
    i.sellingPrice = 1000;
    i.wholesalePrice = 950;
    i.lowAlert = 5;
    // Fixed times rather than the current clock, so that comparisons of whole items and of
    // updated_at do not depend on when the test runs.
    i.createdAt = DateTime::fromLocal(2025, 2, 1, 8, 0);
    i.updatedAt = i.createdAt;
    return i;
}

// Item fields an edit may touch, as (field, new value) pairs.
using Edits = QList<std::pair<QString, QVariant>>;

// Takes the item by value, so the caller keeps the unedited one. Pairs are applied in list order,
// and a field named twice ends with the later value. An unknown field aborts the run, because a
// misspelt name in a data row would otherwise look like an edit that changed nothing.
InventoryItem applyEdits(InventoryItem item, const Edits &edits)
{
    for (const auto &[field, value] : edits) {
        if (field == QLatin1String("name"))
            item.name = value.toString();
        else if (field == QLatin1String("category"))
            item.category = value.toString();
        else if (field == QLatin1String("unit"))
            item.unit = value.toString();
        else if (field == QLatin1String("cost"))
            item.costPrice = value.toDouble();
        else if (field == QLatin1String("selling"))
            item.sellingPrice = value.toDouble();
        else if (field == QLatin1String("lowAlert"))
            item.lowAlert = value.toInt();
        else if (field == QLatin1String("brand"))
            item.brand = value.toString();
        else if (field == QLatin1String("wholesale"))
            item.wholesalePrice = value.toDouble();
        else if (field == QLatin1String("qty"))
            item.qty = value.toInt();
        else if (field == QLatin1String("description"))
            item.description = value.toString();
        else if (field == QLatin1String("serialized"))
            item.isSerialized = value.toBool();
        else
            qFatal("unknown field %s", qPrintable(field));
    }
    return item;
}

// Counts the whole table, with archived rows and other businesses included. The table name is
// pasted into the statement because SQL cannot bind an identifier, so pass a fixed name only.
int count(StoreFixture &f, const QString &table)
{
    return f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// Makes the next insert into audit_log fail, as a full disk or a broken
// file would, to show that the change it belongs to is not kept either.
void refuseAuditEntries(StoreFixture &f)
{
    // RAISE(ABORT) undoes only the failing insert and leaves an open transaction open. The item
    // row therefore goes back to its old state only if the store rolls back its own transaction,
    // which is what the callers check. The trigger stays for the life of the fixture's database,
    // so add it after the setup.
    f.sql().exec(QStringLiteral("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_log "
                              "BEGIN SELECT RAISE(ABORT, 'audit refused'); END"));
}

} // namespace

// Lets the list of pairs travel through QVariant for addColumn and QFETCH. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Edits)

class TestStoreInventory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this after each test function and each data row, also when a check failed and
    // returned early, so a frozen clock cannot leak into the next test.
    void cleanup() { setClockForTesting(nullptr); }

    // Items are saved as Rice, Beans, Oil and must come back as Beans, Rice: sorted by name,
    // without the archived Oil.
    void listLeavesOutArchivedAndOtherBusinessesByName()
    {
        StoreFixture f;
        f.db->upsertInventoryItem(sampleItem(f.bizId, QStringLiteral("i-rice"), QStringLiteral("Rice")));
        f.db->upsertInventoryItem(sampleItem(f.bizId, QStringLiteral("i-beans"), QStringLiteral("Beans")));
        f.db->upsertInventoryItem(sampleItem(f.bizId, QStringLiteral("i-oil"), QStringLiteral("Oil")));
        // Apple would sort first, so a lost business filter shows at once in the list.
        f.db->upsertInventoryItem(sampleItem(QStringLiteral("biz-2"), QStringLiteral("i-other"), QStringLiteral("Apple")));
        f.db->archiveInventoryItem(QStringLiteral("i-oil"), f.ownerId, kAda);
        QVERIFY(f.waitForBackground());

        QStringList names;
        for (const InventoryItem &i : f.db->getInventory(f.bizId))
            names << i.name;
        QCOMPARE(names, QStringList({QStringLiteral("Beans"), QStringLiteral("Rice")}));

        // Archiving hides an item from the list but does not delete it: a lookup by id still
        // returns it.
        const auto archived = f.db->getInventoryItemById(QStringLiteral("i-oil"));
        QVERIFY(archived.has_value());
        QCOMPARE(archived->name, QStringLiteral("Oil"));
        QVERIFY(!f.db->getInventoryItemById(QStringLiteral("missing")).has_value());
    }

    // The item read back by id is the item of the list, field for field,
    // with empty texts, a fractional price and flags set.
    void itemByIdReadsAsTheList()
    {
        StoreFixture f;
        InventoryItem item = sampleItem(f.bizId);
        item.brand.clear();
        item.barcode.clear();
        item.costPrice = 812.5;
        item.isRawMaterial = true;
        f.db->upsertInventoryItem(item);
        // A second item makes the lookup by id choose. In the list, Beans sorts ahead of Rice,
        // which is why the item is searched for by id below and not taken from the front.
        f.db->upsertInventoryItem(sampleItem(f.bizId, QStringLiteral("item-2"), QStringLiteral("Beans")));

        const auto byId = f.db->getInventoryItemById(item.id);
        QVERIFY(byId);
        const QList<InventoryItem> list = f.db->getInventory(f.bizId);
        const auto listed = std::find_if(list.cbegin(), list.cend(), [&](const InventoryItem &i) { return i.id == item.id; });
        QVERIFY(listed != list.cend());
        QCOMPARE(byId->toJson(), listed->toJson());
        // Two reads could agree and both be wrong, so the price and the flag are also compared
        // with what was saved. A price read as a whole number would lose the .5 here.
        QCOMPARE(byId->costPrice, 812.5);
        QVERIFY(byId->isRawMaterial);
        QVERIFY(!f.db->getInventoryItemById(QStringLiteral("no-such-item")));
    }

    // The stored names are "rice", "Flour", "  Beans ", the archived "Oil" and, in another
    // business, "Apple". "  Rice  " must find "rice" and "BEANS" must find "  Beans ", so outer
    // spaces and case are ignored on both the query and the stored name. Beyond that the whole
    // name has to match: "Ric" finds nothing.
    void findByName_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("found"); // item id, empty for none
        QTest::addColumn<QString>("material"); // the raw material found, empty for none

        QTest::newRow("spaces and case") << QStringLiteral("  Rice  ") << QStringLiteral("i-rice") << QString();
        QTest::newRow("stored name padded") << QStringLiteral("BEANS") << QStringLiteral("i-beans") << QString();
        QTest::newRow("archived only") << QStringLiteral("Oil") << QString() << QString();
        QTest::newRow("other business only") << QStringLiteral("Apple") << QString() << QString();
        QTest::newRow("only spaces") << QStringLiteral("   ") << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("part of a name") << QStringLiteral("Ric") << QString() << QString();
        // A raw material is found by both lookups, while the sellable rows above are found by
        // findItemByName alone.
        QTest::newRow("a raw material") << QStringLiteral("flour") << QStringLiteral("i-flour")
                                        << QStringLiteral("i-flour");
    }

    // Runs once per data row, each time with a new fixture, and puts the same query to both
    // lookups.
    void findByName()
    {
        QFETCH(QString, query);
        QFETCH(QString, found);
        QFETCH(QString, material);
        StoreFixture f;
        f.db->upsertInventoryItem(sampleItem(f.bizId, QStringLiteral("i-rice"), QStringLiteral("rice")));
        InventoryItem flour = sampleItem(f.bizId, QStringLiteral("i-flour"), QStringLiteral("Flour"));
        flour.isRawMaterial = true;
        f.db->upsertInventoryItem(flour);
        f.db->upsertInventoryItem(sampleItem(f.bizId, QStringLiteral("i-beans"), QStringLiteral("  Beans ")));
        f.db->upsertInventoryItem(sampleItem(f.bizId, QStringLiteral("i-oil"), QStringLiteral("Oil")));
        f.db->upsertInventoryItem(sampleItem(QStringLiteral("biz-2"), QStringLiteral("i-other"), QStringLiteral("Apple")));
        f.db->archiveInventoryItem(QStringLiteral("i-oil"), f.ownerId, kAda);
        QVERIFY(f.waitForBackground());

        // No match is turned into an empty id, so one comparison covers both outcomes and a
        // failure prints the id that was found.
        const auto item = f.db->findItemByName(f.bizId, query);
        QCOMPARE(item ? item->id : QString(), found);
        // Among raw materials only: a sellable item of the name is not one.
        const auto raw = f.db->findRawMaterialByName(f.bizId, query);
        QCOMPARE(raw ? raw->id : QString(), material);
    }

    // The first save of an id has no earlier row to compare with, so it writes no audit entry even
    // though an actor is given. Once the push has succeeded the row is marked synced.
    void newItemIsStoredPushedAndMarkedSynced()
    {
        StoreFixture f;
        InventoryItem item = sampleItem(f.bizId);
        item.isSerialized = true;
        item.requireSerialAtSale = true;
        item.costPrice = 812.5;
        f.db->upsertInventoryItem(item, f.ownerId, kAda); // first save: nothing to audit
        QVERIFY(f.waitForBackground());

        // Compares the row read back with the item in memory, so a field that the insert or the
        // read drops is noticed if toJson carries it.
        const auto stored = f.db->getInventoryItemById(item.id);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->toJson(), item.toJson());
        QCOMPARE(f.value(QStringLiteral("inventory"), item.id, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(count(f, QStringLiteral("audit_log")), 0);

        const auto sent = f.fake.requestsTo(QStringLiteral("/api/inventory/"), "POST");
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().jsonObject();
        // The exact set of keys is compared, so an extra key fails as well as a missing one. The
        // expected list has no business id and no timestamps. It is written by meaning and not by
        // alphabet, hence the sorting.
        QStringList keys = body.keys();
        QStringList expected{"id", "name", "category", "brand", "type", "size", "color", "barcode", "description",
                             "pieces_per_carton", "unit", "qty", "cost_price", "selling_price", "wholesale_price",
                             "low_alert", "is_serialized", "capture_serial_at_sale", "require_serial_at_sale",
                             "is_raw_material"};
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        // Compared as QJsonValue, so the flags must be sent as JSON true or false; 1 or 0 would
        // fail.
        QCOMPARE(body.value("is_serialized"), QJsonValue(true));
        QCOMPARE(body.value("capture_serial_at_sale"), QJsonValue(false));
        QCOMPARE(body.value("require_serial_at_sale"), QJsonValue(true));
        QCOMPARE(body.value("is_raw_material"), QJsonValue(false));
        QCOMPARE(body.value("cost_price").toDouble(), 812.5);
        QCOMPARE(body.value("qty").toInt(), 12);
        QCOMPARE(body.value("description").toString(), QStringLiteral("Long grain"));
        QCOMPARE(body.value("wholesale_price").toDouble(), 950.0);
    }

    // Six fields are audited: name, category, unit, cost, selling price and low stock alert. The
    // detail lists the changed ones in that order, whatever the order of the edits, joined by ";
    // ". An edit of only brand, wholesale price, quantity, description or the serial flag is saved
    // and pushed without an entry.
    void editAudit_data()
    {
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<bool>("withActorId");
        QTest::addColumn<bool>("withActorName");
        QTest::addColumn<QString>("detail"); // empty: no audit entry

        QTest::newRow("name then selling price")
            << Edits{{"selling", 1200.0}, {"name", QStringLiteral("Ofada Rice")}} << true << true
            << QStringLiteral("Name: \"Rice\" → \"Ofada Rice\"; Selling price: ₦1,000 → ₦1,200");
        // The edits are given in reverse to show that the order of the text comes from the store.
        // Amounts are shown without decimals and with thousands separators: 1249.5 appears as
        // ₦1,250.
        QTest::newRow("all six in order")
            << Edits{{"lowAlert", 10}, {"selling", 1500.0}, {"cost", 1249.5}, {"unit", QStringLiteral("Kg")},
                     {"category", QStringLiteral("Food")}, {"name", QStringLiteral("Ofada")}}
            << true << true
            << QStringLiteral("Name: \"Rice\" → \"Ofada\"; Category: Grains → Food; Unit: Bag → Kg; "
                              "Cost: ₦800 → ₦1,250; Selling price: ₦1,000 → ₦1,500; Low stock alert: 5 → 10");
        QTest::newRow("category only") << Edits{{"category", QStringLiteral("Food")}} << true << true
                                       << QStringLiteral("Category: Grains → Food");
        QTest::newRow("cost only") << Edits{{"cost", 2500000.0}} << true << true
                                   << QStringLiteral("Cost: ₦800 → ₦2,500,000");
        // Zero is a new value like any other and is written out, not taken for "unset".
        QTest::newRow("low alert only") << Edits{{"lowAlert", 0}} << true << true
                                        << QStringLiteral("Low stock alert: 5 → 0");
        QTest::newRow("brand only") << Edits{{"brand", QStringLiteral("Caprice")}} << true << true << QString();
        QTest::newRow("wholesale only") << Edits{{"wholesale", 990.0}} << true << true << QString();
        QTest::newRow("quantity, description and flag")
            << Edits{{"qty", 3}, {"description", QStringLiteral("Short grain")}, {"serialized", true}} << true << true
            << QString();
        // With either half of the actor missing the edit is still kept and pushed, but no entry is
        // written.
        QTest::newRow("no actor id") << Edits{{"name", QStringLiteral("Ofada Rice")}} << false << true << QString();
        QTest::newRow("no actor name") << Edits{{"name", QStringLiteral("Ofada Rice")}} << true << false << QString();
        // Saving an unchanged item still sends it again, as editAudit expects two POSTs for this
        // row too; only the audit entry is left out.
        QTest::newRow("nothing changed") << Edits{} << true << true << QString();
    }

    // Saves the sample item without an actor, then saves the edited one. Storage, push and synced
    // flag are checked before the audit part, so they are covered for the rows that expect no
    // entry as well.
    void editAudit()
    {
        QFETCH(Edits, edits);
        QFETCH(bool, withActorId);
        QFETCH(bool, withActorName);
        QFETCH(QString, detail);
        StoreFixture f;
        const InventoryItem before = sampleItem(f.bizId);
        f.db->upsertInventoryItem(before);
        QVERIFY(f.waitForBackground());

        const InventoryItem after = applyEdits(before, edits);
        // Id and name are made optional separately, so that a row can leave out just one of them.
        f.db->upsertInventoryItem(after, withActorId ? std::optional<QString>(f.ownerId) : std::nullopt,
                                  withActorName ? std::optional<QString>(kAda) : std::nullopt);
        QVERIFY(f.waitForBackground());

        QCOMPARE(f.db->getInventoryItemById(before.id)->toJson(), after.toJson());
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/inventory/"), "POST").size(), 2);
        QCOMPARE(f.value(QStringLiteral("inventory"), before.id, QStringLiteral("synced")).toInt(), 1);

        const auto entries = f.db->getAuditLog(f.bizId);
        // An empty detail stands for "no entry expected"; the return ends this data row only.
        if (detail.isEmpty()) {
            QCOMPARE(entries.size(), 0);
            return;
        }
        QCOMPARE(entries.size(), 1);
        const AuditLogEntry &e = entries.first();
        QCOMPARE(e.detail, detail);
        QCOMPARE(e.action, QStringLiteral("inventory_edit"));
        QCOMPARE(e.entityType, QStringLiteral("inventory"));
        // After a rename the entry carries the new name; the old one survives only in the detail
        // text.
        QCOMPARE(e.entityName, std::optional<QString>(after.name));
        QCOMPARE(e.actorId, f.ownerId);
        QCOMPARE(e.actorName, kAda);
        QVERIFY(!e.locationId.has_value());
    }

    // A save from a copy taken before the row was archived must update the item's own fields
    // without bringing it back into the list or clearing the booked cost flag.
    void editKeepsArchiveStateAndBookedCost()
    {
        StoreFixture f;
        const InventoryItem item = sampleItem(f.bizId);
        f.db->upsertInventoryItem(item);
        QVERIFY(f.waitForBackground());
        // Written straight into the row, so the archive time is known without touching the clock
        // and no archive request or audit entry gets in the way.
        const QString archivedAt = QStringLiteral("2025-03-01T10:00:00.000");
        f.sql().exec(QStringLiteral("UPDATE inventory SET archived = 1, archived_at = ?, cogs_expensed = 1 WHERE id = ?"),
                   {archivedAt, item.id});

        // A screen still holding the item saves it again, e.g. a barcode print.
        const InventoryItem edited = item.copyWith({.barcode = QStringLiteral("2000000000022")});
        f.db->upsertInventoryItem(edited);
        // This has to be read before the wait. The first save left the flag at 1, the second puts
        // it back to 0, and the push that finishes during the wait sets it to 1 again.
        QCOMPARE(f.value(QStringLiteral("inventory"), item.id, QStringLiteral("synced")).toInt(), 0);
        QVERIFY(f.waitForBackground());

        // Read as a raw row, because the list leaves out archived items and the columns checked
        // here need no counterpart in the model.
        const auto row = f.sql().selectOne(QStringLiteral("SELECT * FROM inventory WHERE id = ?"), {item.id});
        QVERIFY(row.has_value());
        QCOMPARE(row->value("barcode").toString(), QStringLiteral("2000000000022"));
        QCOMPARE(row->value("updated_at").toString(), edited.updatedAt.toIso());
        QCOMPARE(row->value("archived").toInt(), 1);
        QCOMPARE(row->value("archived_at").toString(), archivedAt);
        QCOMPARE(row->value("cogs_expensed").toInt(), 1);
        QCOMPARE(row->value("synced").toInt(), 1);
        QVERIFY(f.db->getInventory(f.bizId).isEmpty());
        // Still one row: the second save changed the existing one and did not add another.
        QCOMPARE(count(f, QStringLiteral("inventory")), 1);
    }

    // A push answered with status 500 must not undo the local save. The item stays unsynced and is
    // counted as pending.
    void failedPushLeavesTheItemPending()
    {
        StoreFixture f;
        f.fake.scriptReply(QStringLiteral("/api/inventory/"), {.status = 500}, 1, "POST");
        f.db->upsertInventoryItem(sampleItem(f.bizId));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("inventory"), QStringLiteral("item-1"), QStringLiteral("synced")).toInt(), 0);
        // The count also shows that the row was kept, which a 0 read from the flag does not prove
        // by itself.
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 1);
    }

    // The item and its audit entry belong to one transaction: when the entry is refused, the
    // caller gets the exception, the old name stays and no request goes out.
    void editWhoseAuditFailsKeepsTheOldItemAndSendsNothing()
    {
        StoreFixture f;
        const InventoryItem item = sampleItem(f.bizId);
        f.db->upsertInventoryItem(item);
        QVERIFY(f.waitForBackground());
        // Drops the POST of the first save from the record, so that the final count of 0 speaks
        // for the failed edit alone.
        f.fake.clearRequests();
        refuseAuditEntries(f);

        InventoryItem renamed = item;
        renamed.name = QStringLiteral("Ofada Rice");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db->upsertInventoryItem(renamed, f.ownerId, kAda));
        // Waiting matters even though nothing should be sent: a push started by mistake might
        // otherwise arrive after the check.
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.db->getInventoryItemById(item.id)->name, QStringLiteral("Rice"));
        // The flag is still 1, so the reset to 0 that goes with a save was rolled back along with
        // the name.
        QCOMPARE(f.value(QStringLiteral("inventory"), item.id, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(f.fake.requests().size(), 0);
    }

    // A save made inside a caller's transaction shares its fate, and its push may not go out ahead
    // of the commit.
    void upsertInsideARolledBackTransactionIsNeitherKeptNorSent()
    {
        StoreFixture f;
        {
            // Never committed, so leaving the inner block rolls it back. The block has to end
            // before the checks, or they would run with the transaction still open.
            Transaction outer(*f.db);
            f.db->upsertInventoryItem(sampleItem(f.bizId));
        }
        QVERIFY(f.waitForBackground());
        QCOMPARE(count(f, QStringLiteral("inventory")), 0);
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/inventory/")).size(), 0);
    }

    // Covers the three effects of archiving: the row is marked, an audit entry is written and the
    // service is called at the item's own archive address.
    void archiveMarksTheRowAuditsAndTellsTheService()
    {
        StoreFixture f;
        const InventoryItem item = sampleItem(f.bizId);
        f.db->upsertInventoryItem(item);
        QVERIFY(f.waitForBackground());
        // The last arguments are 0 seconds, 0 milliseconds and 123 microseconds, stored as
        // .000123; a time cut to milliseconds would fail the check below.
        const DateTime now = DateTime::fromLocal(2025, 3, 5, 9, 7, 0, 0, 123);
        setClockForTesting([now] { return now; });

        f.db->archiveInventoryItem(item.id, f.ownerId, kAda);
        QVERIFY(f.waitForBackground());

        const auto row = f.sql().selectOne(QStringLiteral("SELECT * FROM inventory WHERE id = ?"), {item.id});
        QCOMPARE(row->value("archived").toInt(), 1);
        QCOMPARE(row->value("archived_at").toString(), QStringLiteral("2025-03-05T09:07:00.000123"));
        // Archiving leaves updated_at alone; the moment is recorded in archived_at only.
        QCOMPARE(row->value("updated_at").toString(), item.updatedAt.toIso());
        QCOMPARE(row->value("synced").toInt(), 1);

        const auto calls = f.fake.requestsTo(QStringLiteral("/api/inventory/item-1/archive/"), "POST");
        QCOMPARE(calls.size(), 1);

        const auto entries = f.db->getAuditLog(f.bizId);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().action, QStringLiteral("inventory_archive"));
        // Built from the item's quantity and unit, 12 and Bag in the sample.
        QCOMPARE(entries.first().detail, QStringLiteral("12 Bag(s) in stock at time of removal"));
        QCOMPARE(entries.first().entityType, QStringLiteral("inventory"));
        QCOMPARE(entries.first().entityName, std::optional<QString>(QStringLiteral("Rice")));
        QCOMPARE(entries.first().actorId, f.ownerId);
        QVERIFY(!entries.first().locationId.has_value());
    }

    // An unknown id is not an error: the call returns without throwing, creates no row, writes no
    // audit entry and sends nothing.
    void archiveOfAnUnknownItemDoesNothing()
    {
        StoreFixture f;
        f.fake.clearRequests();
        f.db->archiveInventoryItem(QStringLiteral("missing"), f.ownerId, kAda);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requests().size(), 0);
        QCOMPARE(count(f, QStringLiteral("audit_log")), 0);
        QCOMPARE(count(f, QStringLiteral("inventory")), 0);
    }

    // The counterpart of the refused edit: if the audit entry cannot be written, the item must not
    // be left archived, so the list still holds it and the service hears nothing.
    void archiveWhoseAuditFailsKeepsTheItemListed()
    {
        StoreFixture f;
        f.db->upsertInventoryItem(sampleItem(f.bizId));
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();
        refuseAuditEntries(f);

        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 f.db->archiveInventoryItem(QStringLiteral("item-1"), f.ownerId, kAda));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.db->getInventory(f.bizId).size(), 1);
        QCOMPARE(f.fake.requests().size(), 0);
    }

    // Categories and units have separate tables, methods and addresses but must behave alike, so
    // one test body runs for both.
    void categoriesAndUnits_data()
    {
        QTest::addColumn<bool>("units");
        QTest::addColumn<QString>("path");
        QTest::newRow("categories") << false << QStringLiteral("/api/inventory/categories/");
        QTest::newRow("units") << true << QStringLiteral("/api/inventory/unit-types/");
    }

    void categoriesAndUnits()
    {
        QFETCH(bool, units);
        QFETCH(QString, path);
        StoreFixture f;
        const QString table = units ? QStringLiteral("inventory_units") : QStringLiteral("inventory_categories");
        const DateTime t = DateTime::fromLocal(2025, 1, 5, 12, 0);
        // Picks the store call by the row's flag; names below does the same for reading, so the
        // steps that follow need no branch of their own.
        auto add = [&](const QString &id, const QString &bizId, const QString &name) {
            if (units)
                f.db->addInventoryUnit({.id = id, .bizId = bizId, .name = name, .createdAt = t});
            else
                f.db->addInventoryCategory({.id = id, .bizId = bizId, .name = name, .createdAt = t});
        };
        auto names = [&] {
            QStringList out;
            if (units) {
                for (const auto &u : f.db->getInventoryUnits(f.bizId))
                    out << u.name;
            } else {
                for (const auto &c : f.db->getInventoryCategories(f.bizId))
                    out << c.name;
            }
            return out;
        };

        // Four adds leave two rows for this business: c3 belongs to another one, and the second c1
        // replaces the first. Bakery, added after Drinks, must be listed ahead of it.
        add(QStringLiteral("c1"), f.bizId, QStringLiteral("Drinks"));
        add(QStringLiteral("c2"), f.bizId, QStringLiteral("Bakery"));
        add(QStringLiteral("c3"), QStringLiteral("biz-2"), QStringLiteral("Apparel"));
        add(QStringLiteral("c1"), f.bizId, QStringLiteral("Soft drinks")); // same id: replaced
        QVERIFY(f.waitForBackground());
        QCOMPARE(names(), QStringList({QStringLiteral("Bakery"), QStringLiteral("Soft drinks")}));
        QCOMPARE(f.value(table, QStringLiteral("c1"), QStringLiteral("synced")).toInt(), 1);

        const auto pushes = f.fake.requestsTo(path, "POST");
        // Each add is pushed, the replacement and the other business's row included. The last
        // request is the renamed c1, and its body holds the id and name only.
        QCOMPARE(pushes.size(), 4);
        QCOMPARE(pushes.last().jsonObject(),
                 QJsonObject({{"id", QStringLiteral("c1")}, {"name", QStringLiteral("Soft drinks")}}));

        // An item names its category and unit as text: deleting either
        // leaves the item as it was.
        InventoryItem item = sampleItem(f.bizId);
        // Both fields get the name of c1, so the same item serves whether the row deletes a
        // category or a unit.
        item.category = QStringLiteral("Soft drinks");
        item.unit = QStringLiteral("Soft drinks");
        f.db->upsertInventoryItem(item);
        // The service's failure does not keep the row here.
        f.fake.scriptReply(path + QStringLiteral("c1/"), {.status = 500}, 1, "DELETE");
        if (units)
            f.db->deleteInventoryUnit(QStringLiteral("c1"));
        else
            f.db->deleteInventoryCategory(QStringLiteral("c1"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(names(), QStringList({QStringLiteral("Bakery")}));
        // The DELETE was sent once and failed, yet the row is gone locally.
        QCOMPARE(f.fake.requestsTo(path + QStringLiteral("c1/"), "DELETE").size(), 1);
        QCOMPARE(f.db->getInventoryItemById(item.id)->category, QStringLiteral("Soft drinks"));
        QCOMPARE(f.db->getInventoryItemById(item.id)->unit, QStringLiteral("Soft drinks"));
    }
};

// Supplies main with a QCoreApplication, enough for an event loop without a display. The moc
// include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStoreInventory)
#include "tst_store_inventory.moc"
