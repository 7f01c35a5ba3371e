/*
 * Checks the rules behind a stock detail screen and a stock count as plain function calls, with
 * items, users, locations and figures built in memory. The helpers in the unnamed namespace build
 * small records, and each test changes only the fields its rule depends on. Tests with a matching
 * _data function run once per row of that table, while the others walk through one scenario from
 * top to bottom. No test reads what another left behind, so they can run alone or in any order.
 * Many expectations pin exact wording, colours and list order, so a change to a text in the rules
 * has to be matched here.
 */
#include "features/inventory/stock_count_rules.h"
#include "features/inventory/stock_detail_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/location.h"
#include "shared/models/waybill.h"
#include "support/record_rows.h"

#include <QTest>

namespace {

// Fields not set here keep the defaults of InventoryItem. The unit "Pack" shows up in the expected
// texts of detailTexts, so changing it here breaks those comparisons.
InventoryItem detailItem(const QString &id, const QString &name)
{
    InventoryItem item;
    item.id = id;
    item.name = name;
    item.unit = QStringLiteral("Pack");
    return item;
}

// Role and permissions are separate arguments because the access rules weigh both. The fixed name
// is what transferDestinationsAndWaybill expects to find as the staff name on the waybill.
AppUser userWith(UserRole role, const QStringList &permissions)
{
    AppUser u;
    u.id = QStringLiteral("u-9");
    u.name = QStringLiteral("Tope");
    u.role = role;
    u.permissions = permissions;
    return u;
}

// The id doubles as the name. The type defaults to a branch, so only the tests that need a
// warehouse have to say so.
Location branchAt(const QString &id, const QString &type = Location::typeBranch)
{
    Location l;
    l.id = id;
    l.name = id;
    l.type = type;
    return l;
}

} // namespace

using stockdetail::UnitAction;

class TestStockDetailRules : public QObject
{
    Q_OBJECT
private slots:
    // A loss is cut to the quantity shown; nothing typed or 0 writes nothing.
    void lossQuantity_data()
    {
        // The columns must exist before the first row, and every row must stream its values in
        // this order and with these exact types. QFETCH later finds them by the same names.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("written");
        QTest::newRow("within") << "3" << 10 << 3;
        // The smaller of the two figures wins: 25 typed with 10 shown gives 10.
        QTest::newRow("above the shown quantity") << "25" << 10 << 10;
        QTest::newRow("empty") << "" << 10 << 0;
        QTest::newRow("zero") << "0" << 10 << 0;
        // Text that is not wholly a number counts as nothing, so "4a" gives 0 and not 4.
        QTest::newRow("letters") << "4a" << 10 << 0;
        // With 0 shown, the cut brings a valid 2 down to 0.
        QTest::newRow("nothing shown") << "2" << 0 << 0;
    }
    void lossQuantity()
    {
        QFETCH(QString, typed);
        QFETCH(int, shown);
        QFETCH(int, written);
        QCOMPARE(stockdetail::lossQuantity(typed, shown), written);
    }

    void detailTexts()
    {
        InventoryItem item = detailItem(QStringLiteral("i"), QStringLiteral("Soap"));
        item.category = QStringLiteral("Toiletries");
        item.brand = QStringLiteral("Dettol");
        item.color = QStringLiteral("Green");
        // The carton line below splits the stock by this size: 30 / 12 is 2 full cartons, and 30 -
        // 24 leaves 6 pieces.
        item.piecesPerCarton = 12;
        item.qty = 30;
        QCOMPARE(stockdetail::detailLine(item), QStringLiteral("Toiletries · Dettol · Green · per Pack"));
        QCOMPARE(stockdetail::profitTitle(item), QStringLiteral("Profit per Pack"));
        // A unit kept in its plural short form reads as one after "per".
        item.unit = QStringLiteral("pcs");
        QCOMPARE(stockdetail::detailLine(item), QStringLiteral("Toiletries · Dettol · Green · per pc"));
        QCOMPARE(stockdetail::profitTitle(item), QStringLiteral("Profit per pc"));
        // The singular form is not special to "pcs": a full word loses its plural ending too.
        item.unit = QStringLiteral("Litres");
        QCOMPARE(stockdetail::profitTitle(item), QStringLiteral("Profit per Litre"));
        item.unit = QStringLiteral("Pack");
        QCOMPARE(stockdetail::cartonLine(item),
                 QStringLiteral("Comes in cartons of 12 — 2 cartons + 6 pieces in stock"));
        // A carton of one piece says nothing useful, so the line is empty and not "cartons of 1".
        item.piecesPerCarton = 1;
        QCOMPARE(stockdetail::cartonLine(item), QString());
        // The unit takes its plural from the quantity of 3. The amount is printed as passed, with
        // a thousands separator, and is not multiplied by the quantity.
        QCOMPARE(stockdetail::lossToast(3, QStringLiteral("Pack"), QStringLiteral("Expired"), 1500),
                 QStringLiteral("3 Packs recorded as Expired (₦1,500 loss)"));
        QCOMPARE(stockdetail::stockColour(0, 5), QRgb(0xFFEF4444));
        // The alert level itself already counts as low: 5 with an alert level of 5 gets the
        // warning colour, and 6 is the first figure above it.
        QCOMPARE(stockdetail::stockColour(5, 5), QRgb(0xFFF59E0B));
        QCOMPARE(stockdetail::stockColour(6, 5), QRgb(0xFF10B981));
        QCOMPARE(stockdetail::stockColour(-2, 5), QRgb(0xFF10B981));
    }

    // Dated batches first, earliest first; undated after; other items left out.
    void batchOrder()
    {
        // A null expiry leaves expiryDate unset, which is how an undated batch is made.
        auto b = [](const char *id, const char *item, const char *expiry) {
            InventoryBatch batch;
            batch.id = QString::fromLatin1(id);
            batch.itemId = QString::fromLatin1(item);
            batch.qty = 1;
            if (expiry)
                batch.expiryDate = at(expiry);
            return batch;
        };
        // The input is out of order on purpose. The batch of item "j" has the earliest date, so it
        // would come out first if the filter by item were lost.
        const QList<InventoryBatch> all{b("none", "i", nullptr), b("late", "i", "2026-03-01T00:00:00.000"),
                                        b("other", "j", "2025-01-01T00:00:00.000"),
                                        b("early", "i", "2025-12-01T00:00:00.000")};
        QStringList ids;
        for (const InventoryBatch &batch : stockdetail::batchesOf(all, QStringLiteral("i")))
            ids << batch.id;
        QCOMPARE(ids, (QStringList{QStringLiteral("early"), QStringLiteral("late"), QStringLiteral("none")}));
        // Blank text and "0" differ here: blank keeps the 7 held, while "0" is a real figure that
        // empties the batch.
        QCOMPARE(stockdetail::editedBatchQty(QString(), 7), 7);
        QCOMPARE(stockdetail::editedBatchQty(QStringLiteral("0"), 7), 0);
    }

    // A batch's save over a quantity that moved since the form opened asks,
    // naming the three figures; it asks nothing when nothing moved, the
    // quantity was left alone, or the figure typed is the one held now.
    void batchQtyQuestion_data()
    {
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("now");
        QTest::addColumn<int>("typed");
        QTest::addColumn<bool>("asks");
        // A question needs three different figures at once: 60 when opened, 56 now, 50 typed.
        QTest::newRow("4 sold meanwhile, 50 typed") << 60 << 56 << 50 << true;
        QTest::newRow("emptied meanwhile, 50 typed") << 60 << 0 << 50 << true;
        QTest::newRow("nothing moved") << 60 << 60 << 50 << false;
        // The typed 60 differs from the 56 held now, yet it equals the opening figure. That means
        // the user did not touch the field, so no question is raised.
        QTest::newRow("quantity left alone") << 60 << 56 << 60 << false;
        QTest::newRow("typed what it holds now") << 60 << 56 << 56 << false;
    }
    void batchQtyQuestion()
    {
        QFETCH(int, opened);
        QFETCH(int, now);
        QFETCH(int, typed);
        QFETCH(bool, asks);
        const std::optional<stockdetail::BatchQtyQuestion> question = stockdetail::batchQtyQuestion(opened, now, typed);
        QCOMPARE(question.has_value(), asks);
        // Rows that expect no question end here, since reading an empty optional below would be
        // undefined. A mismatch has already left the function, because a failed QCOMPARE returns.
        if (!question)
            return;
        QCOMPARE(question->title, QStringLiteral("Quantity changed meanwhile"));
        // Each arg call fills every place of the lowest marker left, so the one call with the
        // current figure fills both uses of %2. The first row reads "held 60", "holds 56 now",
        // "Save 50 over it, or keep 56?".
        QCOMPARE(question->message, QStringLiteral("This batch held %1 when you opened it and holds %2 now: stock was "
                                                   "sold or moved since. Save %3 over it, or keep %2?")
                                        .arg(opened)
                                        .arg(now)
                                        .arg(typed));
        QCOMPARE(question->keepTyped, QStringLiteral("Save %1").arg(typed));
        QCOMPARE(question->keepCurrent, QStringLiteral("Keep %1").arg(now));
    }

    // The unit actions by status, warehouse module and the user's rights.
    void unitActions_data()
    {
        QTest::addColumn<DeviceUnitStatus>("status");
        QTest::addColumn<bool>("warehouse");
        QTest::addColumn<bool>("adjust");
        QTest::addColumn<bool>("returns");
        QTest::addColumn<QStringList>("actions");
        const QStringList none;
        // The expected names are in display order, and the comparison further down is sensitive to
        // it. The next row differs only in the warehouse flag, which shows that the flag adds the
        // transfer and nothing else.
        QTest::newRow("in stock, warehouse") << DeviceUnitStatus::inStock << true << true << false
                                             << QStringList{"unitTransfer", "unitMarkDamaged", "unitWriteOff"};
        QTest::newRow("in stock") << DeviceUnitStatus::inStock << false << true << false
                                  << QStringList{"unitMarkDamaged", "unitWriteOff"};
        // The warehouse flag alone does not offer a transfer: without the adjust right an item in
        // stock gets no action at all, even when the user may process returns.
        QTest::newRow("in stock, no adjust_stock") << DeviceUnitStatus::inStock << true << false << true << none;
        // A sold unit depends on the returns right alone. The row after it grants adjust instead
        // and expects nothing.
        QTest::newRow("sold, process_returns") << DeviceUnitStatus::sold << true << false << true
                                               << QStringList{"unitProcessReturn"};
        QTest::newRow("sold") << DeviceUnitStatus::sold << true << true << false << none;
        // Putting a returned unit back or writing it off hangs on the adjust right, not on the
        // right to process returns.
        QTest::newRow("returned") << DeviceUnitStatus::returned << false << true << false
                                  << QStringList{"unitPutBack", "unitWriteOff"};
        QTest::newRow("in repair, no adjust_stock") << DeviceUnitStatus::inRepair << false << false << true << none;
        // From here to the last row all three flags are true, so the empty result can only come
        // from the status.
        QTest::newRow("reserved") << DeviceUnitStatus::reserved << true << true << true << none;
        QTest::newRow("damaged") << DeviceUnitStatus::damaged << true << true << true << none;
        QTest::newRow("written off") << DeviceUnitStatus::writtenOff << true << true << true << none;
        QTest::newRow("swapped out") << DeviceUnitStatus::swappedOut << true << true << true << none;
    }
    void unitActions()
    {
        QFETCH(DeviceUnitStatus, status);
        QFETCH(bool, warehouse);
        QFETCH(bool, adjust);
        QFETCH(bool, returns);
        QFETCH(QStringList, actions);
        QStringList got;
        // Actions are compared through their names, so a failure shows readable text and an extra,
        // missing or reordered action fails the row.
        for (const UnitAction action : stockdetail::unitActions(status, warehouse, adjust, returns))
            got << stockdetail::unitActionName(action);
        QCOMPARE(got, actions);
    }

    void unitLooksAndRights()
    {
        const QList<QPair<DeviceUnitStatus, QString>> labels{
            {DeviceUnitStatus::inStock, "In Stock"},   {DeviceUnitStatus::reserved, "Reserved"},
            {DeviceUnitStatus::sold, "Sold"},          {DeviceUnitStatus::returned, "Returned"},
            {DeviceUnitStatus::inRepair, "In Repair"}, {DeviceUnitStatus::swappedOut, "Swapped Out"},
            {DeviceUnitStatus::damaged, "Damaged"},    {DeviceUnitStatus::writtenOff, "Written Off"}};
        // The first wrong label ends the whole test, so the statuses after it and the access
        // checks below are not reached.
        for (const auto &[status, label] : labels)
            QCOMPARE(stockdetail::unitStatusLook(status).label, label);
        QCOMPARE(stockdetail::unitStatusLook(DeviceUnitStatus::sold).colour, QRgb(0xFF0369A1));
        QCOMPARE(stockdetail::unitStatusLook(DeviceUnitStatus::writtenOff).colour, QRgb(0xFF94A3B8));

        // Without a signed-in user every right is off; there is no default set of rights.
        const stockdetail::Access nobody = stockdetail::Access::of(std::nullopt);
        QVERIFY(!nobody.mayAdjust && !nobody.mayEdit && !nobody.mayRemove);
        // The permission list is empty, so the owner's rights come from the role alone.
        const stockdetail::Access owner = stockdetail::Access::of(userWith(UserRole::owner, {}));
        QVERIFY(owner.mayAdjust && owner.mayEdit && owner.mayRemove);
        // One permission opens one right: adjust_stock lets a cashier adjust but neither edit nor
        // remove.
        const stockdetail::Access counter =
            stockdetail::Access::of(userWith(UserRole::cashier, {PermissionKey::adjustStock}));
        QVERIFY(counter.mayAdjust && !counter.mayEdit && !counter.mayRemove);
    }

    // The edit form: prices kept while their text is unchanged, blanks and
    // zeros as the form reads them, stock and flags never touched.
    void editedItem()
    {
        InventoryItem stored = detailItem(QStringLiteral("i"), QStringLiteral("Laptop"));
        stored.unit = QString();
        // The fractions matter. The form shows 1250.40 as "1,250", so reading that text back on
        // save would lose the 0.40.
        stored.costPrice = 1250.40;
        stored.sellingPrice = 1999.60;
        stored.lowAlert = 4;
        stored.qty = 10;
        stored.isSerialized = true;
        stored.piecesPerCarton = 1;
        const stockdetail::EditItemForm opened = stockdetail::editFormOf(stored);
        QCOMPARE(opened.cost, QStringLiteral("1,250"));
        // An empty unit and a carton size of 1 are both translated for the form: the unit shows as
        // "Piece", and the size shows as blank.
        QCOMPARE(opened.unit, QStringLiteral("Piece"));
        QCOMPARE(opened.piecesPerCarton, QString());
        QVERIFY(!stockdetail::editFoldOpen(stored));

        InventoryItem shown = stored;
        shown.qty = 3; // the figure of one location
        // Passing the opened form as the typed one too stands for a save without edits. Prices are
        // kept because their text is equal in both, while the unit does change from empty to the
        // "Piece" the form showed.
        const InventoryItem untouched = stockdetail::editedItem(stored, opened, opened, at("2025-06-01T10:00:00.000"));
        QCOMPARE(untouched.costPrice, 1250.40);
        QCOMPARE(untouched.sellingPrice, 1999.60);
        QCOMPARE(untouched.unit, QStringLiteral("Piece"));
        QCOMPARE(untouched.piecesPerCarton, 1);
        // The quantity comes from the stored item, since the form carries no stock figure into the
        // save.
        QCOMPARE(untouched.qty, 10);
        QVERIFY(untouched.isSerialized);

        stockdetail::EditItemForm typed = opened;
        typed.cost.clear();           // blank keeps the price
        typed.sell = QStringLiteral("2100");
        // Zero is a valid alert level and is stored as 0. The cleared form further down shows the
        // other case, where blank keeps the stored 4.
        typed.lowAlert = QStringLiteral("0");
        // A carton size of 0 makes no sense, so it is saved as 1, the same value a blank field
        // stands for.
        typed.piecesPerCarton = QStringLiteral("0");
        typed.wholesale = QString();
        typed.name = QStringLiteral("  Laptop Pro ");
        const InventoryItem edited = stockdetail::editedItem(stored, opened, typed, at("2025-06-01T10:00:00.000"));
        QCOMPARE(edited.name, QStringLiteral("Laptop Pro"));
        QCOMPARE(edited.costPrice, 1250.40);
        QCOMPARE(edited.sellingPrice, 2100.0);
        QCOMPARE(edited.lowAlert, 0);
        QCOMPARE(edited.piecesPerCarton, 1);
        QCOMPARE(edited.wholesalePrice, 0.0);

        stockdetail::EditItemForm cleared = opened;
        cleared.lowAlert.clear();
        QCOMPARE(stockdetail::editedItem(stored, opened, cleared, at("2025-06-01T10:00:00.000")).lowAlert, 4);
        InventoryItem sized = stored;
        // A size is enough to open the fold, so a detail already filled in is not hidden from the
        // user.
        sized.size = QStringLiteral("XL");
        QVERIFY(stockdetail::editFoldOpen(sized));

        // A unit's own price: unchanged text keeps it, blank removes it.
        QCOMPARE(stockdetail::typedPrice(QStringLiteral("1250"), QStringLiteral("1250"), 1250.4), std::optional<double>(1250.4));
        // Blank means something else here than in the item form: the unit loses its own price,
        // while a blank item price keeps the stored one.
        QCOMPARE(stockdetail::typedPrice(QString(), QStringLiteral("1250"), 1250.4), std::optional<double>());
        QCOMPARE(stockdetail::typedPrice(QStringLiteral("900"), QStringLiteral("1250"), 1250.4), std::optional<double>(900));
    }

    // Prepared units: a blank serial is refused; prefilled prices stay
    // exact until changed; a retry stores only what is not stored yet.
    void preparedUnits()
    {
        InventoryItem item = detailItem(QStringLiteral("i"), QStringLiteral("Laptop"));
        item.costPrice = 1250.40;
        const DateTime now = at("2025-06-01T10:00:00.000");
        stockdetail::AddUnitsList list;
        // Spaces alone count as a blank serial. The size of 2 checked later also proves that the
        // refused entry left nothing in the list.
        QVERIFY(!list.add({QStringLiteral("   "), {}, QStringLiteral("New"), {}, QStringLiteral("1250"), {}}, item,
                          std::nullopt, now));
        // The cost text matches the prefilled form of the item's 1250.40, so the unit takes the
        // exact price and not 1250. The blank selling price leaves the unit without one of its
        // own.
        QVERIFY(list.add({QStringLiteral(" SN-1 "), QStringLiteral("M1"), QStringLiteral("Refurbished"), {},
                          QStringLiteral("1250"), QString()},
                         item, QStringLiteral("loc-a"), now));
        // The same serial is accepted a second time, and the two units are told apart by their
        // ids. The changed cost text is read as a new price of 900.
        QVERIFY(list.add({QStringLiteral("SN-1"), {}, QStringLiteral("Used"), {}, QStringLiteral("900"),
                          QStringLiteral("1500")},
                         item, std::nullopt, now));
        const QList<DeviceUnit> &units = list.units();
        QCOMPARE(units.size(), 2);
        QVERIFY(units.at(0).id != units.at(1).id);
        QCOMPARE(units.at(0).serialNo, QStringLiteral("SN-1"));
        // The label picked in the form is stored in lower case.
        QCOMPARE(units.at(0).condition, QStringLiteral("refurbished"));
        QCOMPARE(units.at(0).costPrice, std::optional<double>(1250.40));
        QCOMPARE(units.at(0).sellingPrice, std::optional<double>());
        QCOMPARE(units.at(1).costPrice, std::optional<double>(900));
        QCOMPARE(units.at(1).sellingPrice, std::optional<double>(1500));
        QCOMPARE(units.at(0).locationId, std::optional<QString>(QStringLiteral("loc-a")));
        // Marking goes by unit id, not by serial, which matters here because both units carry
        // SN-1. After it only the second unit is pending, so a retry cannot write the first one
        // twice.
        list.markStored(units.at(0).id);
        QCOMPARE(list.pending().size(), 1);
        QCOMPARE(list.pending().first().id, units.at(1).id);
    }

    void transferQuantity_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("moved"); // -1: refused
        QTest::newRow("whole batch") << "8" << 8;
        QTest::newRow("part") << "3" << 3;
        // Unlike a loss, a transfer above the quantity held is refused and not cut down: 9 out of
        // 8 gives no value.
        QTest::newRow("above") << "9" << -1;
        QTest::newRow("zero") << "0" << -1;
        QTest::newRow("negative") << "-2" << -1;
        // A fraction is refused as a whole, not shortened to 2.
        QTest::newRow("decimal") << "2.5" << -1;
        QTest::newRow("letters") << "two" << -1;
    }
    void transferQuantity()
    {
        QFETCH(QString, typed);
        QFETCH(int, moved);
        const std::optional<int> got = stockdetail::transferQuantity(typed, 8);
        // The optional is folded to -1 so that one int column covers both outcomes. No accepted
        // quantity can clash with it, because zero and negative figures are refused.
        QCOMPARE(got.value_or(-1), moved);
    }

    void transferDestinationsAndWaybill()
    {
        // Two reasons to leave a place out are covered: "a" is the source and "w" is a warehouse.
        // That leaves "b"; with no source given, both branches remain.
        const QList<Location> active{branchAt(QStringLiteral("a")), branchAt(QStringLiteral("b")),
                                     branchAt(QStringLiteral("w"), Location::typeWarehouse)};
        QStringList ids;
        for (const Location &l : stockdetail::transferDestinations(active, QStringLiteral("a")))
            ids << l.id;
        QCOMPARE(ids, QStringList{QStringLiteral("b")});
        QCOMPARE(stockdetail::transferDestinations(active, std::nullopt).size(), 2);
        // Without an id there is nothing to look up, so the caller's fallback text is returned.
        QCOMPARE(stockdetail::locationName(active, std::nullopt, QStringLiteral("Current location")),
                 QStringLiteral("Current location"));

        // A fixed instant makes the reference predictable: the last eight digits of 1718000123456
        // are 00123456, leading zeros kept.
        const DateTime when = DateTime::fromMSecsSinceEpoch(1718000123456);
        const Waybill w = stockdetail::transferWaybill(QStringLiteral("biz"), when, QStringLiteral("a"), QStringLiteral("b"),
                                                       QStringLiteral("SN-1"), 1, QStringLiteral("Unit"),
                                                       QStringLiteral("  urgent "), userWith(UserRole::owner, {}));
        QCOMPARE(w.ref, QStringLiteral("WB-00123456"));
        QCOMPARE(w.status, Waybill::statusInTransit);
        QCOMPARE(w.items.size(), 1);
        QCOMPARE(w.items.first().name, QStringLiteral("SN-1"));
        // The line is identified by its name, here the serial, and carries no item id.
        QVERIFY(!w.items.first().itemId);
        QCOMPARE(w.note, QStringLiteral("urgent"));
        QCOMPARE(w.staffName, std::optional<QString>(QStringLiteral("Tope")));
    }

    // The count: what a typed figure says, the tally and the accuracy.
    void countRules()
    {
        QCOMPARE(stockcount::verdict(5, QStringLiteral("5")).text, QStringLiteral("Matches"));
        QCOMPARE(stockcount::verdict(5, QStringLiteral("2")).text, QStringLiteral("3 missing"));
        QCOMPARE(stockcount::verdict(5, QStringLiteral("7")).text, QStringLiteral("+2 extra"));
        // An empty field gives no verdict, as it means not counted yet and not zero.
        QCOMPARE(stockcount::verdict(5, QString()).text, QString());

        InventoryItem serial = detailItem(QStringLiteral("s"), QStringLiteral("Phone"));
        serial.isSerialized = true;
        InventoryItem raw = detailItem(QStringLiteral("r"), QStringLiteral("Flour"));
        raw.isRawMaterial = true;
        // Serialized items and raw materials drop out. The order is case-sensitive, so "apple"
        // follows "Rice" because lower-case letters sort after capitals.
        const QList<RecordRef<InventoryItem>> items = stockcount::countable(
            {detailItem(QStringLiteral("c"), QStringLiteral("apple")), serial, raw,
             detailItem(QStringLiteral("a"), QStringLiteral("Rice")), detailItem(QStringLiteral("b"), QStringLiteral("Beans"))});
        QStringList names;
        for (const RecordRef<InventoryItem> &i : items)
            names << i->name;
        QCOMPARE(names, (QStringList{QStringLiteral("Beans"), QStringLiteral("Rice"), QStringLiteral("apple")}));
        // The search, unlike the sorting, ignores case: "RI" finds "Rice".
        QCOMPARE(stockcount::shown(items, QStringLiteral("RI")).size(), 1);

        // The figure for "s" must have no effect, because that item is not in the countable list.
        // The "0" for "c" is a real count and not a blank.
        const QHash<QString, QString> typed{{QStringLiteral("a"), QStringLiteral("4")},
                                            {QStringLiteral("b"), QStringLiteral("2")},
                                            {QStringLiteral("c"), QStringLiteral("0")},
                                            {QStringLiteral("s"), QStringLiteral("9")}};
        const QHash<QString, int> figures{{QStringLiteral("a"), 4}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 1}};
        // Counts of 4 and 2 equal the figures for "a" and "b"; 0 against 1 for "c" is the single
        // correction. Matched and corrected add up to the total of 3.
        const stockcount::Tally t = stockcount::tally(items, typed, figures);
        QCOMPARE(t.total(), 3);
        QCOMPARE(t.matched, 2);
        QCOMPARE(t.corrections.size(), 1);
        QCOMPARE(stockcount::confirmText(t),
                 QStringLiteral("3 items counted — 2 matched, 1 will be corrected to match what you counted."));
        // 2 of 3 is 66.7 percent, rounded to 67. The word "item" follows the total, so the next
        // line has the singular even with 0 matched.
        QCOMPARE(stockcount::resultText(2, 3), QStringLiteral("2 of 3 items matched — 67% accurate this count."));
        QCOMPARE(stockcount::resultText(0, 1), QStringLiteral("0 of 1 item matched — 0% accurate this count."));
        QCOMPARE(stockcount::resultText(1, 1), QStringLiteral("1 of 1 item matched — 100% accurate this count."));
        QCOMPARE(stockcount::accuracy(1, 8), 13); // 12.5 rounds up
        // A count with no items gives 0 instead of dividing by zero.
        QCOMPARE(stockcount::accuracy(0, 0), 0);
    }

    void countDefaultLocation()
    {
        const QList<Location> all{branchAt(QStringLiteral("a")), branchAt(QStringLiteral("w"), Location::typeWarehouse)};
        const QList<Location> one = stockcount::branches(all);
        // With the warehouse filtered out one branch is left, and it is chosen without any
        // preference.
        QCOMPARE(stockcount::defaultLocation(one, std::nullopt), std::optional<QString>(QStringLiteral("a")));
        // A preferred id counts only if it is in the list, so an empty list gives none.
        QCOMPARE(stockcount::defaultLocation({}, QStringLiteral("a")), std::optional<QString>());
        const QList<Location> two{branchAt(QStringLiteral("a")), branchAt(QStringLiteral("b"))};
        QCOMPARE(stockcount::defaultLocation(two, QStringLiteral("b")), std::optional<QString>(QStringLiteral("b")));
        // With several branches and a preference that is not among them, nothing is chosen; the
        // rule does not fall back to the first one.
        QCOMPARE(stockcount::defaultLocation(two, QStringLiteral("w")), std::optional<QString>());
    }
};

// This main creates a QCoreApplication, so the tests run without a display. The moc file has to be
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestStockDetailRules)
#include "tst_stock_detail_rules.moc"
