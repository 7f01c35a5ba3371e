#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/menu_item_save.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/employee.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/production_batch.h"
#include "shared/models/student.h"
#include "core/storage/sale_recording.h"
#include "core/storage/stock_lines.h"
#include "shared/models/waybill.h"
#include "support/sale_rows.h"
#include "support/store_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <tuple>

// Two computers of one business on one service: what one of them does is
// not undone by the other acting on its older copy.

namespace {

const QString kJollof = QStringLiteral("item-jollof");
const QString kLocationsPath = QStringLiteral("/api/staff/locations/");

// Restores `db` from the fixture's service, as the owner's sign-in on a
// new computer does.
void restoreOwner(StoreFixture &f, AppDatabase &db)
{
    AppUser owner;
    owner.id = f.ownerId;
    owner.bizId = f.bizId;
    owner.name = QStringLiteral("Demo Owner");
    owner.phone = StoreFixture::ownerPhone;
    owner.pin = StoreFixture::ownerPin;
    owner.role = UserRole::owner;
    owner.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
    waitTask(db.restoreFromCloud(Business::fromJson(f.fake.business()), owner));
}

// A second computer of the fixture's business, restored from its service.
struct OtherComputer
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    explicit OtherComputer(StoreFixture &f)
    {
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("tovra.db")));
        db->setApiClient(f.api.get());
        restoreOwner(f, *db);
    }

    AppDatabaseTestAccess sql() { return AppDatabaseTestAccess(*db); }
};

qint64 stockOf(AppDatabase &db, const QString &itemId)
{
    return AppDatabaseTestAccess(db)
        .scalar(QStringLiteral("SELECT COALESCE(SUM(qty), 0) FROM inventory_batches WHERE item_id = ?"), {itemId})
        .toLongLong();
}

// This computer opens the day with 12 plates of Jollof; the other computer
// is restored while the line is open; then this one closes it, carrying 7
// over. Returns the line as the other computer still holds it (open).
DayLine dayClosedHereAfterTheOtherRestored(StoreFixture &f, std::unique_ptr<OtherComputer> &other)
{
    restoreOwner(f, *f.db);
    InventoryItem jollof;
    jollof.id = kJollof;
    jollof.bizId = f.bizId;
    jollof.name = QStringLiteral("Jollof Rice");
    jollof.unit = QStringLiteral("Plate");
    jollof.costPrice = 400;
    jollof.sellingPrice = 1000;
    jollof.createdAt = nowLocal();
    jollof.updatedAt = jollof.createdAt;
    f.db->upsertInventoryItem(jollof);
    DayLine line;
    line.id = QStringLiteral("line-1");
    line.bizId = f.bizId;
    line.itemId = kJollof;
    line.itemName = jollof.name;
    line.businessDate = nowLocal().startOfDay();
    line.openedQty = 12;
    line.openedAt = nowLocal();
    f.db->openDayItem(line, std::nullopt);
    f.waitForBackground();
    waitTask(background::sendPendingCalls(*f.db));

    other = std::make_unique<OtherComputer>(f);
    const QList<DayLine> stale = other->db->getOpenDayLines(f.bizId);
    Q_ASSERT(stale.size() == 1);

    f.db->closeDayLine(line, true, 7);
    f.waitForBackground();
    waitTask(background::sendPendingCalls(*f.db));
    return stale.first();
}

// What a till does to the shared stock in the stock tests below.
enum class StockAct {
    Sell,     // sells 15 Rice
    SellVoid, // sells 15 Rice and voids the sale (the 15 come back)
    Cook,     // cooks Bread from 15 Rice
};

const QString kRice = salerows::kRice;
const QString kBread = QStringLiteral("item-bread");
const QString kShop = salerows::kShop;
const QString kRiceBatch = QStringLiteral("b-rice");

InventoryItem stockItem(const QString &bizId, const QString &id, const QString &name)
{
    InventoryItem item;
    item.id = id;
    item.bizId = bizId;
    item.name = name;
    item.unit = QStringLiteral("Unit");
    item.costPrice = 100;
    item.sellingPrice = 300;
    item.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
    item.updatedAt = item.createdAt;
    return item;
}

// A batch of Rice at the shop, made on day `day` of January 2025.
InventoryBatch riceBatch(const QString &id, int qty, int day, double cost = 100)
{
    InventoryBatch batch;
    batch.id = id;
    batch.itemId = kRice;
    batch.locationId = kShop;
    batch.qty = qty;
    batch.costPrice = cost;
    batch.createdAt = DateTime::fromLocal(2025, 1, day, 9, 0);
    batch.updatedAt = batch.createdAt;
    return batch;
}

// The 5 Rice received later, first by its expiry.
InventoryBatch receivedRice()
{
    InventoryBatch batch = riceBatch(QStringLiteral("b-rice-new"), 5, 10);
    batch.expiryDate = DateTime::fromLocal(2025, 2, 1);
    return batch;
}

// A cash sale of `qty` Rice at the shop.
void sellRice(AppDatabase &db, const QString &bizId, int qty, const QString &saleId = generateId())
{
    SaleRecording recording;
    recording.sale = salerows::sale(bizId, saleId, {salerows::stockLine(kRice, qty, 300, 100)});
    recording.sale.locationId = kShop;
    recording.received = recording.sale.total;
    recording.stock = {{kRice, qty}};
    db.recordSale(recording);
}

void act(AppDatabase &db, const QString &bizId, StockAct what)
{
    if (what == StockAct::Cook) {
        db.produceBatch(*db.getInventoryItemById(kBread), kShop, {{*db.getInventoryItemById(kRice), 15.0}},
                        QStringLiteral("Morning bake"), QStringLiteral("staff-1"), 0, QStringLiteral("Bola"));
        return;
    }
    const QString saleId = generateId();
    sellRice(db, bizId, 15, saleId);
    if (what == StockAct::SellVoid)
        db.voidSale(saleId, QStringLiteral("staff-1"), QStringLiteral("Bola"));
}

// What takes Rice from the shop in the tests of a batch not yet at the
// service.
enum class RiceTake {
    Sale,
    Loss,
    Cook,     // Bread cooked from it
    Dispatch, // sent to another location
};

void takeRice(AppDatabase &db, const QString &bizId, RiceTake how, int qty)
{
    switch (how) {
    case RiceTake::Sale:
        sellRice(db, bizId, qty);
        return;
    case RiceTake::Loss: {
        int lost = 0;
        db.recordInventoryLoss(kRice, qty, QStringLiteral("staff-1"), QStringLiteral("Bola"), bizId, 100,
                               QStringLiteral("Rice"), QString(), QStringLiteral("Damaged"), &lost, kShop);
        QCOMPARE(lost, qty);
        return;
    }
    case RiceTake::Cook:
        db.produceBatch(*db.getInventoryItemById(kBread), kShop, {{*db.getInventoryItemById(kRice), double(qty)}},
                        QStringLiteral("Morning bake"), QStringLiteral("staff-1"), 0, QStringLiteral("Bola"));
        return;
    case RiceTake::Dispatch:
        db.dispatchWaybillFromWarehouse(bizId, kShop, {{kRice, QStringLiteral("Rice"), QStringLiteral("Unit"), qty}},
                                        QString(), QStringLiteral("staff-1"), QStringLiteral("Bola"),
                                        QStringLiteral("loc-branch"));
        return;
    }
}

// Everything a computer holds for the service goes: calls, pushes, retries.
void sendAll(StoreFixture &f, AppDatabase &db)
{
    QVERIFY(f.waitForBackground());
    waitTask(background::sendPendingCalls(db));
    waitTask(db.retryPendingSync(f.bizId));
    QVERIFY(f.waitForBackground());
}

qint64 itemQtyOf(AppDatabase &db, const QString &itemId)
{
    return AppDatabaseTestAccess(db)
        .scalar(QStringLiteral("SELECT qty FROM inventory WHERE id = ?"), {itemId})
        .toLongLong();
}

// The service's figures of an item: its own qty and the sum of its batches.
std::pair<qint64, qint64> serviceStock(StoreFixture &f, const QString &itemId)
{
    for (const QJsonObject &item : f.fake.collection(QStringLiteral("/api/inventory/"))) {
        if (item.value(QStringLiteral("id")).toString() != itemId)
            continue;
        qint64 batches = 0;
        for (const QJsonValue &batch : item.value(QStringLiteral("batches")).toArray())
            batches += batch.toObject().value(QStringLiteral("qty")).toInteger();
        return {item.value(QStringLiteral("qty")).toInteger(), batches};
    }
    return {-1, -1};
}

const QString kCombosPath = QStringLiteral("/api/restaurant/combos/");
const QString kSuppliersPath = QStringLiteral("/api/finance/suppliers/");
const QString kRecipesPath = QStringLiteral("/api/restaurant/dish-recipes/");

Combo riceAndWater(const QString &bizId)
{
    Combo c;
    c.id = QStringLiteral("combo-rw");
    c.bizId = bizId;
    c.name = QStringLiteral("Rice & Water");
    c.price = 2100;
    c.components = {ComboComponent{.itemId = QStringLiteral("rice"), .name = QStringLiteral("Jollof"), .qty = 1}};
    c.createdAt = DateTime::fromLocal(2025, 2, 3, 8, 30);
    return c;
}

Supplier dangoteDepot(const QString &bizId)
{
    Supplier s;
    s.id = QStringLiteral("sup-1");
    s.bizId = bizId;
    s.name = QStringLiteral("Dangote Depot");
    s.contact = QStringLiteral("Musa");
    s.phone = QStringLiteral("08035550000");
    s.createdAt = DateTime::fromLocal(2025, 2, 3, 8, 30);
    return s;
}

// A form's record on two computers: how a computer stores, reads and saves
// it, and its push map.
struct FormOnTwo
{
    QString path; // the service's list
    std::function<void(AppDatabase &)> seed;
    // Computer 2's change, then computer 1's, each on the copy its form
    // opened with; `check` finds both in a push map.
    std::function<void(AppDatabase &, bool here)> save;
    std::function<QJsonObject(AppDatabase &)> read;
    QJsonObject expected; // what the push map holds after both saves
};

FormOnTwo comboOnTwo()
{
    FormOnTwo form;
    form.path = kCombosPath;
    form.seed = [](AppDatabase &db) { db.upsertCombo(riceAndWater(db.getBusiness()->id)); };
    form.save = [](AppDatabase &db, bool here) {
        const Combo opened = db.getCombos(db.getBusiness()->id).value(0);
        Combo edited = opened;
        if (here)
            edited.name = QStringLiteral("Rice & Table Water");
        else
            edited.price = 2300;
        db.saveComboDetails(opened, edited);
    };
    form.read = [](AppDatabase &db) { return comboPushPayload(db.getCombos(db.getBusiness()->id).value(0)); };
    form.expected = {{"name", "Rice & Table Water"}, {"price", 2300}};
    return form;
}

FormOnTwo supplierOnTwo()
{
    FormOnTwo form;
    form.path = kSuppliersPath;
    form.seed = [](AppDatabase &db) { db.upsertSupplier(dangoteDepot(db.getBusiness()->id)); };
    form.save = [](AppDatabase &db, bool here) {
        const Supplier opened = db.getSuppliers(db.getBusiness()->id).value(0);
        Supplier edited = opened;
        if (here)
            edited.phone = QStringLiteral("08039990000");
        else
            edited.contact = QStringLiteral("Hauwa");
        db.saveSupplierDetails(opened, edited);
    };
    form.read = [](AppDatabase &db) { return supplierPushPayload(db.getSuppliers(db.getBusiness()->id).value(0)); };
    form.expected = {{"contact", "Hauwa"}, {"phone", "08039990000"}};
    return form;
}

void verifyHolds(const QJsonObject &map, const QJsonObject &expected, const char *where)
{
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(map.value(it.key()) == it.value(),
                 qPrintable(QStringLiteral("%1: %2 is %3").arg(QLatin1String(where), it.key(),
                                                               QString::fromUtf8(QJsonDocument(map).toJson()))));
}

// The lines of a recipe or a combo, by item id.
QStringList itemIdsOf(const QJsonValue &lines)
{
    QStringList ids;
    for (const QJsonValue &line : lines.toArray())
        ids << line.toObject().value(QStringLiteral("item_id")).toString();
    ids.sort();
    return ids;
}

DishRecipeLine lineOf(const char *itemId, const char *name, double qty)
{
    return DishRecipeLine{.itemId = QLatin1String(itemId), .name = QLatin1String(name), .qty = qty,
                          .unit = QStringLiteral("Kg")};
}

// --- a shop that makes Garri ---

const QString kCassava = QStringLiteral("item-cassava");
const QString kGarri = QStringLiteral("item-garri");
const QString kRunsPath = QStringLiteral("/api/production/batches/");

// 40 Kg of Cassava Flour and 30 packs of Garri, then a run that took 3 Kg
// and waits for its output, all sent; the other computer is restored
// with them. The run's id.
QString garriRunOnBoth(StoreFixture &f, std::unique_ptr<OtherComputer> &other)
{
    restoreOwner(f, *f.db);
    f.db->upsertInventoryItem(stockItem(f.bizId, kCassava, QStringLiteral("Cassava Flour")));
    f.db->upsertInventoryItem(stockItem(f.bizId, kGarri, QStringLiteral("Garri 1kg Pack")));
    InventoryBatch cassava = riceBatch(QStringLiteral("b-cassava"), 40, 3, 900);
    cassava.itemId = kCassava;
    InventoryBatch garri = riceBatch(QStringLiteral("b-garri"), 30, 3, 1150);
    garri.itemId = kGarri;
    f.db->addBatch(cassava);
    f.db->addBatch(garri);
    const ProductionBatch run =
        f.db->produceBatch(*f.db->getInventoryItemById(kGarri), kShop, {{*f.db->getInventoryItemById(kCassava), 3.0}},
                           QStringLiteral("Morning batch"), QStringLiteral("staff-1"), 0, QStringLiteral("Bola"));
    sendAll(f, *f.db);
    other = std::make_unique<OtherComputer>(f);
    return run.id;
}

AppDatabase::ProductionOutput garriPacks(int qty)
{
    AppDatabase::ProductionOutput output;
    output.qtyProduced = qty;
    output.locationId = kShop;
    output.manufactureDate = nowLocal();
    return output;
}

// The run's produced quantity as `db` holds it: null while it waits,
// invalid when the run is not there.
QVariant producedOn(AppDatabase &db, const QString &runId)
{
    return AppDatabaseTestAccess(db).scalar(QStringLiteral("SELECT qty_produced FROM production_batches WHERE id = ?"),
                                            {runId});
}

QString runNumber(AppDatabase &db, const QString &runId)
{
    return AppDatabaseTestAccess(db)
        .scalar(QStringLiteral("SELECT batch_no FROM production_batches WHERE id = ?"), {runId})
        .toString();
}

// The sentence an act was refused with (empty: it went through).
QString refusalOfAct(const std::function<void()> &act)
{
    try {
        act();
    } catch (const AppError &error) {
        return error.message();
    }
    return QString();
}

// Pulls enough times for the lists read whole every few pulls (the runs).
void pullWhole(StoreFixture &f, AppDatabase &db)
{
    for (int pull = 0; pull < 3; ++pull)
        QVERIFY(waitTask(db.pullRecentChanges(f.bizId)).complete);
}

const QString kStudentsPath = QStringLiteral("/api/students/");
const QString kChioma = QStringLiteral("st-chioma");

// Chioma, owing 150,000 and nothing paid yet.
Student chiomaEze(const QString &bizId)
{
    Student s;
    s.id = kChioma;
    s.bizId = bizId;
    s.name = QStringLiteral("Chioma Eze");
    s.program = QStringLiteral("Hair Styling");
    s.totalFee = 150000;
    s.startDate = DateTime::fromLocal(2025, 1, 6, 9, 0);
    s.createdAt = s.startDate;
    s.updatedAt = s.startDate;
    return s;
}

// This computer restored, with Chioma recorded and sent.
void chiomaAtTheService(StoreFixture &f)
{
    restoreOwner(f, *f.db);
    f.db->upsertStudent(chiomaEze(f.bizId));
    QVERIFY(f.waitForBackground());
}

// A fee taken from Chioma, as the fee sheet books it.
IncomeRecord chiomaFee(const QString &bizId, double amount)
{
    IncomeRecord fee;
    fee.id = generateId();
    fee.bizId = bizId;
    fee.description = QStringLiteral("Training fee — Chioma Eze");
    fee.category = IncomeRecord::categoryTrainingFees;
    fee.amount = amount;
    fee.date = nowLocal();
    fee.createdAt = fee.date;
    return fee;
}

// What one computer does to Chioma: "fee 20000" records a fee, "day -1"
// marks her present a day from today, "total 200000" saves her total fee
// in the student form.
void actOnChioma(AppDatabase &db, const QString &bizId, const QString &what)
{
    const QStringList words = what.split(u' ');
    const double figure = words.value(1).toDouble();
    if (words.first() == QLatin1String("fee")) {
        QVERIFY(db.recordStudentFee(kChioma, chiomaFee(bizId, figure)));
    } else if (words.first() == QLatin1String("day")) {
        QVERIFY(db.markStudentPresent(kChioma, nowLocal().addDays(int(figure))));
    } else {
        const Student opened = db.getStudents(bizId).value(0);
        Student edited = opened;
        edited.totalFee = figure;
        db.saveStudentDetails(opened, edited);
    }
}

// The fee income booked for Chioma on `db`.
double chiomaFeeIncome(AppDatabase &db, const QString &bizId)
{
    double total = 0;
    for (const IncomeRecord &income : db.getIncome(bizId)) {
        if (income.category == IncomeRecord::categoryTrainingFees && !income.voided)
            total += income.amount;
    }
    return total;
}

// Peak Milk at Apapa Warehouse, sent on to Lekki and the Main Shop.
const QString kMilk = QStringLiteral("item-milk");
const QString kApapa = QStringLiteral("loc-apapa");
const QString kLekki = QStringLiteral("loc-lekki");
const QString kMainShop = QStringLiteral("loc-main-shop");
const QString kDispatchPath = QStringLiteral("/api/inventory/waybills/dispatch/");
const QString kWaybillsPath = QStringLiteral("/api/inventory/waybills/");

// This computer's business with the three places and `qty` Peak Milk at
// the warehouse, all at the service.
void seedWarehouseMilk(StoreFixture &f, int qty)
{
    restoreOwner(f, *f.db);
    const std::tuple<QString, QString, QString> places[] = {
        {kApapa, QStringLiteral("Apapa Warehouse"), Location::typeWarehouse},
        {kLekki, QStringLiteral("Lekki Branch"), Location::typeBranch},
        {kMainShop, QStringLiteral("Main Shop"), Location::typeBranch}};
    for (const auto &[id, name, type] : places) {
        Location place;
        place.id = id;
        place.bizId = f.bizId;
        place.name = name;
        place.type = type;
        place.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
        place.updatedAt = place.createdAt;
        f.db->upsertLocation(place);
    }
    f.db->upsertInventoryItem(stockItem(f.bizId, kMilk, QStringLiteral("Peak Milk")));
    InventoryBatch milk;
    milk.id = QStringLiteral("b-milk");
    milk.itemId = kMilk;
    milk.locationId = kApapa;
    milk.qty = qty;
    milk.costPrice = 100;
    milk.createdAt = DateTime::fromLocal(2025, 1, 3, 9, 0);
    milk.updatedAt = milk.createdAt;
    f.db->addBatch(milk);
    sendAll(f, *f.db);
}

QList<WarehouseDispatchLine> milkLines(int qty)
{
    return {{kMilk, QStringLiteral("Peak Milk"), QStringLiteral("Tin"), qty}};
}

qint64 milkAt(AppDatabase &db, const QString &locationId)
{
    return db.availableQtyAtLocation(kMilk, locationId);
}

// The service's waybill with `id`, as it lists it.
QJsonObject serviceWaybill(StoreFixture &f, const QString &id)
{
    for (const QJsonObject &waybill : f.fake.collection(kWaybillsPath)) {
        if (waybill.value(QStringLiteral("id")).toString() == id)
            return waybill;
    }
    return {};
}

std::optional<Waybill> waybillOn(AppDatabase &db, const QString &bizId, const QString &id)
{
    for (const Waybill &waybill : db.getWaybills(bizId)) {
        if (waybill.id == id)
            return waybill;
    }
    return std::nullopt;
}

// The sentence `act` was refused with; empty when it went through.
QString refusalOf(const std::function<void()> &act)
{
    try {
        act();
    } catch (const AppError &error) {
        return error.message();
    }
    return QString();
}

// A receipt as the warehouse screens book it: asked of the service first.
void receiveAsked(AppDatabase &db, const Waybill &waybill, const QString &staffName)
{
    const QString key = generateId();
    const std::optional<QString> staff = QStringLiteral("staff-") + staffName;
    const bool there = waitTask(db.receiveAtService(waybill, staff, staffName, key));
    db.receiveWaybillAtBranch(waybill, staff, staffName, there, key);
}

// What an offline act of this computer that the service refuses does with
// Peak Milk (another computer's act on the same stock reached it first).
enum class MilkAct {
    Move,     // moves 15 of the 25 to Lekki; the other computer moved 20
    Dispatch, // dispatches 60 of the 78 to the Main Shop; the other computer dispatched 60 to Lekki, received there
    Receipt,  // receives a shipment of 60 at Lekki that the other computer received first
};

// Every figure of one item the store's file holds at each commit that
// changed it: the sum of its batches and the item's own quantity. Temporary
// triggers read them on the store's connection as each statement changes
// the item or a batch of it, and the figures last read are taken when the
// transaction commits, so no state a screen could read is passed over.
class FiguresOnEachCommit
{
public:
    FiguresOnEachCommit(AppDatabase &db, const QString &itemId) : m_sql(db)
    {
        const QVariant handle = m_sql.db().driver()->handle();
        m_handle = *static_cast<sqlite3 *const *>(handle.constData());
        sqlite3_create_function(m_handle, "figures_seen", 2, SQLITE_UTF8, this, &FiguresOnEachCommit::seen, nullptr,
                                nullptr);
        const QString read = QStringLiteral("SELECT figures_seen((SELECT COALESCE(SUM(qty), 0) FROM "
                                            "inventory_batches WHERE item_id = '%1'), (SELECT qty FROM inventory "
                                            "WHERE id = '%1'));")
                                 .arg(itemId);
        for (const char *table : {"inventory_batches", "inventory"}) {
            const QString itemColumn = qstrcmp(table, "inventory") == 0 ? QStringLiteral("id") : QStringLiteral("item_id");
            for (const char *change : {"INSERT", "UPDATE", "DELETE"}) {
                const QString row = qstrcmp(change, "DELETE") == 0 ? QStringLiteral("OLD") : QStringLiteral("NEW");
                const QString name = QStringLiteral("figures_%1_%2").arg(QLatin1String(table), QLatin1String(change));
                m_sql.exec(QStringLiteral("CREATE TEMP TRIGGER %1 AFTER %2 ON %3 WHEN %4.%5 = '%6' BEGIN %7 END")
                               .arg(name, QLatin1String(change), QLatin1String(table), row, itemColumn, itemId, read));
                m_triggers << name;
            }
        }
        sqlite3_commit_hook(m_handle, &FiguresOnEachCommit::committed, this);
        sqlite3_rollback_hook(m_handle, &FiguresOnEachCommit::rolledBack, this);
    }
    ~FiguresOnEachCommit()
    {
        sqlite3_commit_hook(m_handle, nullptr, nullptr);
        sqlite3_rollback_hook(m_handle, nullptr, nullptr);
        for (const QString &name : std::as_const(m_triggers))
            m_sql.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
    }
    FiguresOnEachCommit(const FiguresOnEachCommit &) = delete;
    FiguresOnEachCommit &operator=(const FiguresOnEachCommit &) = delete;

    // The batches' sum and the item's quantity after each commit, in order.
    QList<std::pair<qint64, qint64>> figures;

    qint64 highest() const
    {
        qint64 most = 0;
        for (const auto &[batches, item] : figures)
            most = std::max({most, batches, item});
        return most;
    }

private:
    static void seen(sqlite3_context *context, int, sqlite3_value **values)
    {
        auto *self = static_cast<FiguresOnEachCommit *>(sqlite3_user_data(context));
        self->m_pending = std::pair{sqlite3_value_int64(values[0]), sqlite3_value_int64(values[1])};
        sqlite3_result_null(context);
    }
    static int committed(void *self)
    {
        auto *figures = static_cast<FiguresOnEachCommit *>(self);
        if (figures->m_pending)
            figures->figures << *figures->m_pending;
        figures->m_pending.reset();
        return 0;
    }
    static void rolledBack(void *self) { static_cast<FiguresOnEachCommit *>(self)->m_pending.reset(); }

    AppDatabaseTestAccess m_sql;
    sqlite3 *m_handle = nullptr;
    QStringList m_triggers;
    std::optional<std::pair<qint64, qint64>> m_pending;
};

// `act` made on this computer with the service down, and the other
// computer's act on the same stock taken by the service; this computer's
// call still waits. The service's Peak Milk comes to 25 (a move) or 78.
void milkActRefusedLater(StoreFixture &f, OtherComputer &other, MilkAct act)
{
    if (act == MilkAct::Move) {
        f.fake.scriptReply(QStringLiteral("/api/inventory/batches/b-milk/transfer/"), {503}, -1, "POST");
        QVERIFY(f.db->transferBatch(QStringLiteral("b-milk"), kLekki, 15, QString()));
        QVERIFY(other.db->transferBatch(QStringLiteral("b-milk"), kLekki, 20, QString()));
        sendAll(f, *f.db);
        f.fake.clearScripts();
        sendAll(f, *other.db);
        return;
    }
    if (act == MilkAct::Dispatch) {
        f.fake.scriptReply(kDispatchPath, {503}, -1, "POST");
        f.db->dispatchWaybillFromWarehouse(f.bizId, kApapa, milkLines(60), QString(), QStringLiteral("staff-1"),
                                           QStringLiteral("Bola"), kMainShop);
        const Waybill toLekki = other.db->dispatchWaybillFromWarehouse(
            f.bizId, kApapa, milkLines(60), QString(), QStringLiteral("staff-2"), QStringLiteral("Ada"), kLekki);
        sendAll(f, *f.db);
        f.fake.clearScripts();
        sendAll(f, *other.db);
        receiveAsked(*other.db, toLekki, QStringLiteral("Chidi"));
        sendAll(f, *other.db);
        return;
    }
    const std::optional<Waybill> shipment = waybillOn(*other.db, f.bizId, f.db->getWaybills(f.bizId).value(0).id);
    QVERIFY(shipment.has_value());
    f.fake.scriptReply(QStringLiteral("/api/inventory/waybills/%1/receive/").arg(shipment->id), {503}, -1, "POST");
    receiveAsked(*f.db, *shipment, QStringLiteral("Bola"));
    sendAll(f, *f.db);
    f.fake.clearScripts();
    receiveAsked(*other.db, *shipment, QStringLiteral("Chidi"));
    sendAll(f, *other.db);
}

} // namespace

Q_DECLARE_METATYPE(FormOnTwo)
Q_DECLARE_METATYPE(StockAct)
Q_DECLARE_METATYPE(RiceTake)
Q_DECLARE_METATYPE(MilkAct)

class TestTwoComputers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The day closed on one computer: the other, reading its day lines from
    // the service before it closes, finds the line closed and is refused;
    // the stock the first carried over stays, at the service and there.
    void aDayClosedElsewhereIsNotClosedAgain()
    {
        StoreFixture f;
        std::unique_ptr<OtherComputer> other;
        const DayLine stale = dayClosedHereAfterTheOtherRestored(f, other);
        const qint64 stockThere = stockOf(*other->db, kJollof);
        const QString closePath = QStringLiteral("/api/restaurant/day-lines/%1/close/").arg(stale.id);
        QCOMPARE(f.fake.requestsTo(closePath, "POST").size(), 1);

        QVERIFY(waitTask(other->db->readFromServiceNow(
            f.bizId, {AppDatabase::FreshList::DayLines, AppDatabase::FreshList::Employees})));
        QVERIFY(other->db->getOpenDayLines(f.bizId).isEmpty());
        QCOMPARE(other->sql().scalar(QStringLiteral("SELECT closed_qty FROM restaurant_day_lines WHERE id = ?"),
                                     {stale.id}).toInt(),
                 7);
        // What the close worked out from the stock there is held here too.
        for (const char *column : {"expected_qty", "sold_qty", "wastage_qty"}) {
            const QString read = QStringLiteral("SELECT %1 FROM restaurant_day_lines WHERE id = ?").arg(QLatin1String(column));
            const QVariant here = f.sql().scalar(read, {stale.id});
            QVERIFY2(!here.isNull(), column);
            QCOMPARE(other->sql().scalar(read, {stale.id}), here);
        }
        QVERIFY_THROWS_EXCEPTION(AppError, other->db->closeDayLine(stale, false, 0));
        f.waitForBackground();
        waitTask(background::sendPendingCalls(*other->db));
        QCOMPARE(stockOf(*other->db, kJollof), stockThere);
        QCOMPARE(stockOf(*f.db, kJollof), 7);
        QCOMPARE(f.fake.requestsTo(closePath, "POST").size(), 1);
        QCOMPARE(other->db->getPendingSyncCount(f.bizId), 0);

        // Out of the service's reach, the computer acts on its own copy.
        f.fake.scriptReply(ApiClient::dayLinesPath(), FakeService::Reply{.dropConnection = true}, -1);
        QVERIFY(!waitTask(other->db->readFromServiceNow(f.bizId, {AppDatabase::FreshList::DayLines})));
    }

    // Closed on a copy the service has moved past (no fresh read: the
    // computer was offline), the close reaches the service, which refuses
    // a second close of the line: the call no longer waits, the user reads
    // why on the sync card, and the service's copy comes back.
    void aSecondCloseRefusedByTheServiceIsTakenBack()
    {
        StoreFixture f;
        std::unique_ptr<OtherComputer> other;
        const DayLine stale = dayClosedHereAfterTheOtherRestored(f, other);

        other->db->closeDayLine(stale, false, 0);
        f.waitForBackground();
        waitTask(background::sendPendingCalls(*other->db));
        const QStringList refused = other->db->refusedCallLines(f.bizId);
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().startsWith(QStringLiteral("The service refused the day line close: ")),
                 qPrintable(refused.first()));
        QVERIFY(refused.first().contains(QStringLiteral("This day line is already closed.")));
        const QJsonObject atService = f.fake.collection(ApiClient::dayLinesPath()).first();
        QCOMPARE(atService.value(QStringLiteral("closed_qty")).toInt(), 7);
        QCOMPARE(atService.value(QStringLiteral("carried_over")).toBool(), true);
        // The line waits for nothing: the service's copy may come back.
        QCOMPARE(other->sql().scalar(QStringLiteral("SELECT synced FROM restaurant_day_lines WHERE id = ?"), {stale.id})
                     .toInt(),
                 1);
        QCOMPARE(other->sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls WHERE refused_at IS NULL"))
                     .toInt(),
                 0);

        QVERIFY(waitTask(other->db->readFromServiceNow(f.bizId, {AppDatabase::FreshList::DayLines})));
        QCOMPARE(other->sql().scalar(QStringLiteral("SELECT closed_qty FROM restaurant_day_lines WHERE id = ?"),
                                     {stale.id}).toInt(),
                 7);
        QCOMPARE(other->sql().scalar(QStringLiteral("SELECT carried_over FROM restaurant_day_lines WHERE id = ?"),
                                     {stale.id}).toInt(),
                 1);
    }

    // An employee changed here whose push reaches the service while the
    // employees are being read again (the list was read before it) keeps
    // the change: the list is older.
    void aChangeSentWhileTheListComesIsKept()
    {
        StoreFixture f;
        restoreOwner(f, *f.db);
        Employee emeka;
        emeka.id = QStringLiteral("emp-1");
        emeka.bizId = f.bizId;
        emeka.name = QStringLiteral("Emeka");
        emeka.basicSalary = 40000;
        emeka.dateJoined = DateTime::fromLocal(2025, 1, 6, 9, 0);
        emeka.createdAt = emeka.dateJoined;
        emeka.updatedAt = emeka.dateJoined;
        f.db->upsertEmployee(emeka);
        QVERIFY(f.waitForBackground());

        f.fake.holdAnswers(ApiClient::employeesPath());
        auto reading = f.db->readFromServiceNow(f.bizId, {AppDatabase::FreshList::Employees});
        QTRY_COMPARE(f.fake.heldAnswers(), 1);
        emeka.basicSalary = 47000;
        f.db->upsertEmployee(emeka);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("employees"), emeka.id, QStringLiteral("synced")).toInt(), 1);
        f.fake.releaseAnswers();
        QVERIFY(waitTask(std::move(reading)));
        QCOMPARE(f.value(QStringLiteral("employees"), emeka.id, QStringLiteral("basic_salary")).toDouble(), 47000.0);
    }

    // A record pushed again keeps at the service what the push leaves out
    // (a flag it never sends, what the service set itself), and a field
    // sent empty is emptied there.
    void theServiceKeepsWhatAPushLeavesOut_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("first");
        QTest::addColumn<QString>("action"); // a call the service carries out between the pushes
        QTest::addColumn<QJsonObject>("second");
        QTest::addColumn<QJsonObject>("kept");

        QTest::newRow("a location's default flag")
            << kLocationsPath
            << QJsonObject{{"id", "loc-1"}, {"name", "Main Shop"}, {"type", "branch"}, {"is_default", true}}
            << QString() << QJsonObject{{"id", "loc-1"}, {"name", "Main Shop"}, {"address", "5 Broad St"}}
            << QJsonObject{{"is_default", true}, {"address", "5 Broad St"}};
        // Sent again as it was (a retry whose answer was lost): a voided
        // expense takes no change of its figures.
        QTest::newRow("an expense voided at the service")
            << QStringLiteral("/api/finance/expenses/")
            << QJsonObject{{"id", "x-1"}, {"description", "Fuel"}, {"amount", 2000}} << QStringLiteral("void")
            << QJsonObject{{"id", "x-1"}, {"description", "Fuel"}, {"amount", 2000}}
            << QJsonObject{{"voided", true}, {"amount", 2000}};
        QTest::newRow("a customer's cleared phone")
            << QStringLiteral("/api/messaging/customers/")
            << QJsonObject{{"id", "c-1"}, {"name", "Ngozi"}, {"phone", "0803"}, {"note", "Fridays"}} << QString()
            << QJsonObject{{"id", "c-1"}, {"name", "Ngozi"}, {"phone", QJsonValue()}}
            << QJsonObject{{"phone", QJsonValue()}, {"note", "Fridays"}};
    }
    void theServiceKeepsWhatAPushLeavesOut()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, first);
        QFETCH(QString, action);
        QFETCH(QJsonObject, second);
        QFETCH(QJsonObject, kept);
        StoreFixture f;
        f.fake.setAuthRequired(false);
        QNetworkAccessManager network;
        const auto post = [&](const QString &to, const QJsonObject &body) {
            QNetworkRequest request(f.fake.baseUrl().resolved(QUrl(to)));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            reply->deleteLater();
        };
        post(path, first);
        if (!action.isEmpty())
            post(path + first.value(QStringLiteral("id")).toString() + u'/' + action + u'/', {});
        post(path, second);
        const QList<QJsonObject> stored = f.fake.collection(path);
        QCOMPARE(stored.size(), 1);
        for (auto it = kept.begin(); it != kept.end(); ++it)
            QCOMPARE(stored.first().value(it.key()), *it);
    }

    // A one-time act asked again with its first Idempotency-Key (its
    // program ended before the answer was stored) gets the first answer and
    // changes nothing, even asked for another sale or figure and after the
    // service restarted; the same act with a new key is refused as the act
    // stands.
    void aRepeatedKeyGetsTheFirstAnswer_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QJsonObject>("seeded");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("first");
        QTest::addColumn<QJsonObject>("second");
        QTest::addColumn<QStringList>("field"); // in the first kept object, then down by key or index
        QTest::addColumn<QJsonValue>("kept");

        QTest::newRow("a phone's sale")
            << QStringLiteral("/api/inventory/")
            << QJsonObject{{"id", "item-phone"}, {"name", "Tecno Spark"},
                           {"units", QJsonArray{QJsonObject{{"id", "u-809"}, {"status", "in_stock"}}}}}
            << QByteArray("POST") << QStringLiteral("/api/inventory/units/u-809/sell/")
            << QJsonObject{{"sale_id", "sale-1"}} << QJsonObject{{"sale_id", "sale-2"}}
            << QStringList{"units", "0", "sale"} << QJsonValue("sale-1");
        QTest::newRow("a proforma's conversion")
            << QStringLiteral("/api/proforma/") << QJsonObject{{"id", "pf-1"}, {"converted", false}}
            << QByteArray("PATCH") << QStringLiteral("/api/proforma/pf-1/")
            << QJsonObject{{"converted", true}, {"converted_sale_id", "sale-1"}}
            << QJsonObject{{"converted", true}, {"converted_sale_id", "sale-2"}}
            << QStringList{"converted_sale_id"} << QJsonValue("sale-1");
        QTest::newRow("a run's output")
            << kRunsPath << QJsonObject{{"id", "run-1"}, {"qty_produced", QJsonValue()}} << QByteArray("POST")
            << kRunsPath + QStringLiteral("run-1/complete/") << QJsonObject{{"qty_produced", 4}, {"other_cost", 0}}
            << QJsonObject{{"qty_produced", 9}, {"other_cost", 0}} << QStringList{"qty_produced"} << QJsonValue(4);
    }
    void aRepeatedKeyGetsTheFirstAnswer()
    {
        QFETCH(QString, collection);
        QFETCH(QJsonObject, seeded);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, first);
        QFETCH(QJsonObject, second);
        QFETCH(QStringList, field);
        QFETCH(QJsonValue, kept);
        auto service = std::make_unique<FakeService>();
        QVERIFY(service->start());
        service->setAuthRequired(false);
        service->addToCollection(collection, seeded);
        QNetworkAccessManager network;
        const auto ask = [&](const QJsonObject &body, const QByteArray &key) {
            QNetworkRequest request(service->baseUrl().resolved(QUrl(path)));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            request.setRawHeader("Idempotency-Key", key);
            QNetworkReply *reply = network.sendCustomRequest(request, method, QJsonDocument(body).toJson());
            [&] { QTRY_VERIFY(reply->isFinished()); }();
            reply->deleteLater();
            return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
        };
        const auto held = [&] {
            QJsonValue value = service->collection(collection).value(0);
            for (const QString &step : field)
                value = value.isArray() ? value.toArray().at(step.toInt()) : value.toObject().value(step);
            return value;
        };

        const auto answered = ask(first, "key-1");
        QCOMPARE(answered.first / 100, 2);
        QCOMPARE(held(), kept);
        QCOMPARE(ask(second, "key-1"), answered);
        QCOMPARE(held(), kept);
        QCOMPARE(ask(second, "key-2").first, 400);
        QCOMPARE(held(), kept);

        // The service restarted on what it kept.
        const QJsonObject state = service->saveState();
        service = std::make_unique<FakeService>();
        QVERIFY(service->start());
        QVERIFY(service->loadState(state));
        service->setAuthRequired(false);
        QCOMPARE(ask(second, "key-1"), answered);
        QCOMPARE(held(), kept);
    }

    // A location edited on one computer (its push leaves the default flag
    // out) keeps its default badge on the other after the pull.
    void theDefaultLocationStaysDefault()
    {
        StoreFixture f;
        f.fake.addToCollection(kLocationsPath, QJsonObject{{"id", "loc-main"},
                                                           {"name", "Main Shop"},
                                                           {"type", "branch"},
                                                           {"is_default", true},
                                                           {"is_active", true},
                                                           {"created_at", "2025-01-02T09:00:00.000"},
                                                          {"updated_at", "2025-01-02T09:00:00.000"}});
        restoreOwner(f, *f.db);
        OtherComputer other(f);
        QVERIFY(f.db->getLocationById(QStringLiteral("loc-main")));
        QVERIFY(f.db->getLocationById(QStringLiteral("loc-main"))->isDefault);

        Location edited = *other.db->getLocationById(QStringLiteral("loc-main"));
        edited.address = QStringLiteral("5 Broad Street");
        other.db->upsertLocation(edited);
        f.waitForBackground();
        QVERIFY(!f.fake.requestsTo(kLocationsPath, "POST").last().jsonObject().contains(QStringLiteral("is_default")));

        for (AppDatabase *db : {f.db.get(), other.db.get()}) {
            QVERIFY(waitTask(db->pullRecentChanges(f.bizId)).complete);
            const Location pulled = *db->getLocationById(QStringLiteral("loc-main"));
            QCOMPARE(pulled.address, std::optional<QString>(QStringLiteral("5 Broad Street")));
            QVERIFY(pulled.isDefault);
        }

        // A service copy that never carried the flag leaves the local one.
        f.fake.setCollection(kLocationsPath, {QJsonObject{{"id", "loc-main"},
                                                          {"name", "Main Shop"},
                                                          {"type", "branch"},
                                                          {"address", "7 Marina"},
                                                          {"is_active", true},
                                                          {"created_at", "2025-01-02T09:00:00.000"},
                                                          {"updated_at", "2025-01-02T09:00:00.000"}}});
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QCOMPARE(f.db->getLocationById(QStringLiteral("loc-main"))->address,
                 std::optional<QString>(QStringLiteral("7 Marina")));
        QVERIFY(f.db->getLocationById(QStringLiteral("loc-main"))->isDefault);
    }

    // Two tills work from one batch of 25 Rice, each before it has pulled
    // what the other did. What each took reaches the service as "take 15",
    // and neither sends its own count of the batch or the item after it:
    // the service and both files end with what the service's rules give
    // (a second 15 finds only 10), never with one till's count.
    void twoTillsOnOneBatch_data()
    {
        QTest::addColumn<StockAct>("here");
        QTest::addColumn<StockAct>("there");
        QTest::addColumn<qint64>("left"); // Rice, everywhere

        QTest::newRow("each sells 15") << StockAct::Sell << StockAct::Sell << qint64(0);
        QTest::newRow("each cooks with 15") << StockAct::Cook << StockAct::Cook << qint64(0);
        QTest::newRow("a sale voided here, 15 sold there") << StockAct::SellVoid << StockAct::Sell << qint64(10);
    }
    void twoTillsOnOneBatch()
    {
        QFETCH(StockAct, here);
        QFETCH(StockAct, there);
        QFETCH(qint64, left);
        StoreFixture f;
        restoreOwner(f, *f.db);
        f.db->upsertInventoryItem(stockItem(f.bizId, kRice, QStringLiteral("Rice")));
        f.db->upsertInventoryItem(stockItem(f.bizId, kBread, QStringLiteral("Bread")));
        f.db->addBatch(riceBatch(kRiceBatch, 25, 3));
        sendAll(f, *f.db);
        OtherComputer other(f);
        QCOMPARE(stockOf(*other.db, kRice), 25);
        QCOMPARE(other.sql().scalar(QStringLiteral("SELECT synced FROM inventory_batches WHERE id = ?"), {kRiceBatch})
                     .toInt(),
                 1);

        act(*f.db, f.bizId, here);
        act(*other.db, f.bizId, there);
        sendAll(f, *f.db);
        sendAll(f, *other.db);
        for (AppDatabase *db : {f.db.get(), other.db.get()})
            QVERIFY(waitTask(db->pullRecentChanges(f.bizId)).complete);
        // A second round changes nothing: no count waits to be sent.
        sendAll(f, *f.db);
        sendAll(f, *other.db);

        QCOMPARE(serviceStock(f, kRice), std::make_pair(left, left));
        for (AppDatabase *db : {f.db.get(), other.db.get()}) {
            QVERIFY(waitTask(db->pullRecentChanges(f.bizId)).complete);
            QCOMPARE(stockOf(*db, kRice), left);
            QCOMPARE(itemQtyOf(*db, kRice), left);
            QCOMPARE(db->getPendingSyncCount(f.bizId), 0);
        }
    }

    // Stock received here reaches the service with its batch's first push,
    // holding what it received; whatever takes from it (a sale, a loss, a
    // cook, a dispatch) is "take so many", sent only once the service holds
    // the batch. The service, which takes first expiry first, then takes
    // from the new batch what this computer took from it, once, whether the
    // push was on its way or waited for the service to come back, and
    // however many batches one take touched.
    void stockTakenBeforeItsBatchArrivesIsTakenOnce_data()
    {
        QTest::addColumn<bool>("onItsWay"); // else: the service was down
        QTest::addColumn<RiceTake>("take");
        QTest::addColumn<int>("qty");
        QTest::addColumn<qint64>("left");
        for (const bool onItsWay : {true, false}) {
            const char *road = onItsWay ? "while its push goes" : "while the service is down";
            const auto row = [&](const char *what) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(what), QLatin1String(road))));
            };
            *row("4 sold from the new batch") << onItsWay << RiceTake::Sale << 4 << qint64(11);
            *row("7 sold: 5 from it, 2 from the old") << onItsWay << RiceTake::Sale << 7 << qint64(8);
            *row("4 lost from it") << onItsWay << RiceTake::Loss << 4 << qint64(11);
            *row("7 cooked") << onItsWay << RiceTake::Cook << 7 << qint64(8);
            *row("7 dispatched") << onItsWay << RiceTake::Dispatch << 7 << qint64(8);
        }
    }
    void stockTakenBeforeItsBatchArrivesIsTakenOnce()
    {
        QFETCH(bool, onItsWay);
        QFETCH(RiceTake, take);
        QFETCH(int, qty);
        QFETCH(qint64, left);
        StoreFixture f;
        restoreOwner(f, *f.db);
        f.db->upsertInventoryItem(stockItem(f.bizId, kRice, QStringLiteral("Rice")));
        f.db->upsertInventoryItem(stockItem(f.bizId, kBread, QStringLiteral("Bread")));
        f.db->addBatch(riceBatch(kRiceBatch, 10, 3));
        sendAll(f, *f.db);
        QCOMPARE(serviceStock(f, kRice).second, qint64(10));

        // The new batch goes first, by its expiry.
        const QString batchesPath = QStringLiteral("/api/inventory/%1/batches/").arg(kRice);
        if (onItsWay)
            f.fake.holdAnswers(batchesPath, "POST");
        else
            f.fake.scriptReply(batchesPath, {503}, -1, "POST");
        f.db->addBatch(receivedRice());
        if (onItsWay)
            QTRY_COMPARE(f.fake.heldAnswers(), 1);
        else
            QVERIFY(f.waitForBackground());

        takeRice(*f.db, f.bizId, take, qty);
        QCOMPARE(stockOf(*f.db, kRice), left);
        // The take waits for the batch: nothing of it reached the service.
        waitTask(background::drainPendingCalls(*f.db));
        QCOMPARE(serviceStock(f, kRice).second, onItsWay ? qint64(15) : qint64(10));

        if (onItsWay) {
            // The push's answer comes: the take follows it by itself.
            f.fake.releaseAnswers();
            QVERIFY(f.waitForBackground());
            QCOMPARE(serviceStock(f, kRice), std::make_pair(left, left));
        }
        f.fake.clearScripts();
        sendAll(f, *f.db);
        QCOMPARE(serviceStock(f, kRice), std::make_pair(left, left));
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QCOMPARE(stockOf(*f.db, kRice), left);
        QCOMPARE(itemQtyOf(*f.db, kRice), left);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
    }

    // The first push of 20 received here reached the service, but its
    // answer was lost: the service holds the batch while this computer
    // still waits to send it. Six sales of 4 follow (the last one from the
    // older batch of 10, as the new one is empty here), then the retry and
    // a pull. The push goes again holding what was received, and the
    // service, which already has it, does not apply it again; the sales are
    // taken once the service holds the batch (or has reported it), first
    // expiry first there as here. The service and the file end with 6,
    // nothing waits.
    void aBatchTakenButUnansweredIsTakenOnce_data()
    {
        QTest::addColumn<bool>("pulledSince");
        QTest::newRow("its events pulled before the sales") << true;
        QTest::newRow("no pull since") << false;
    }
    void aBatchTakenButUnansweredIsTakenOnce()
    {
        QFETCH(bool, pulledSince);
        StoreFixture f;
        restoreOwner(f, *f.db);
        f.db->upsertInventoryItem(stockItem(f.bizId, kRice, QStringLiteral("Rice")));
        f.db->addBatch(riceBatch(kRiceBatch, 10, 3));
        sendAll(f, *f.db);

        // Stored by the service, its answer lost on the way back.
        const QString batchesPath = QStringLiteral("/api/inventory/%1/batches/").arg(kRice);
        f.fake.dropAnswers(batchesPath, "POST");
        InventoryBatch received = receivedRice();
        received.qty = 20;
        f.db->addBatch(received);
        QVERIFY(f.waitForBackground());
        QCOMPARE(serviceStock(f, kRice).second, qint64(30));
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT synced FROM inventory_batches WHERE id = ?"), {received.id})
                     .toInt(),
                 0);
        f.fake.clearScripts();
        if (pulledSince) {
            QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
            QVERIFY(f.sql()
                        .scalar(QStringLiteral("SELECT 1 FROM inventory_batch_events WHERE batch_id = ?"), {received.id})
                        .isValid());
        }

        for (int sale = 0; sale < 6; ++sale)
            sellRice(*f.db, f.bizId, 4);
        QVERIFY(f.waitForBackground());
        QCOMPARE(stockOf(*f.db, kRice), qint64(6));

        sendAll(f, *f.db);
        QCOMPARE(f.fake.requestsTo(batchesPath, "POST").size(), 3); // the old batch, then the new one twice
        QCOMPARE(serviceStock(f, kRice), std::make_pair(qint64(6), qint64(6)));
        QCOMPARE(stockOf(*f.db, kRice), qint64(6));
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QCOMPARE(stockOf(*f.db, kRice), qint64(6));
        QCOMPARE(itemQtyOf(*f.db, kRice), qint64(6));
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
    }

    // A sale that empties the cheaper of two batches moves the item's
    // weighted cost, the one figure of the item this computer works out and
    // sends. It goes alone: a selling price the other computer set seconds
    // before, not yet pulled here, stays at the service and reaches both.
    void aCostMovedBySaleLeavesAPriceSetElsewhere()
    {
        StoreFixture f;
        restoreOwner(f, *f.db);
        f.db->upsertInventoryItem(stockItem(f.bizId, kRice, QStringLiteral("Rice")));
        for (const auto &[id, cost, day] : {std::tuple{QStringLiteral("b-cheap"), 100.0, 3},
                                            std::tuple{QStringLiteral("b-dear"), 200.0, 4}})
            f.db->addBatch(riceBatch(id, 15, day, cost));
        sendAll(f, *f.db);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        OtherComputer other(f);

        const InventoryItem opened = *other.db->getInventoryItemById(kRice);
        InventoryItem edited = opened;
        edited.sellingPrice = 450;
        other.db->saveItemDetails(opened, edited, QStringLiteral("staff-1"), QStringLiteral("Bola"));
        sendAll(f, *other.db);

        act(*f.db, f.bizId, StockAct::Sell); // the 15 at ₦100: ₦200 is left
        sendAll(f, *f.db);

        QJsonObject atService;
        for (const QJsonObject &item : f.fake.collection(QStringLiteral("/api/inventory/"))) {
            if (item.value(QStringLiteral("id")).toString() == kRice)
                atService = item;
        }
        QCOMPARE(atService.value(QStringLiteral("selling_price")).toDouble(), 450.0);
        QCOMPARE(atService.value(QStringLiteral("cost_price")).toDouble(), 200.0);
        for (AppDatabase *db : {f.db.get(), other.db.get()}) {
            QVERIFY(waitTask(db->pullRecentChanges(f.bizId)).complete);
            QCOMPARE(db->getInventoryItemById(kRice)->sellingPrice, 450.0);
            QCOMPARE(db->getPendingSyncCount(f.bizId), 0);
        }
    }

    // Computer 2 saves one field of a record; computer 1, not pulled since,
    // saves another from its older copy seconds later: the service and,
    // after their pulls, both computers hold both changes.
    void twoSavesSecondsApartBothStay_data()
    {
        QTest::addColumn<FormOnTwo>("form");
        QTest::newRow("combo: price there, name here") << comboOnTwo();
        QTest::newRow("supplier: contact there, phone here") << supplierOnTwo();
    }
    void twoSavesSecondsApartBothStay()
    {
        QFETCH(FormOnTwo, form);
        StoreFixture f;
        restoreOwner(f, *f.db);
        form.seed(*f.db);
        QVERIFY(f.waitForBackground());
        OtherComputer other(f);

        form.save(*other.db, false);
        QVERIFY(f.waitForBackground());
        form.save(*f.db, true);
        QVERIFY(f.waitForBackground());

        const QList<QJsonObject> atService = f.fake.collection(form.path);
        QCOMPARE(atService.size(), 1);
        verifyHolds(atService.first(), form.expected, "service");
        for (AppDatabase *db : {f.db.get(), other.db.get()}) {
            QVERIFY(waitTask(db->pullRecentChanges(f.bizId)).complete);
            verifyHolds(form.read(*db), form.expected, db == f.db.get() ? "computer 1" : "computer 2");
            QCOMPARE(db->getPendingSyncCount(f.bizId), 0);
        }
    }

    // A form's save whose push failed is sent again by the retry queue with
    // the fields the form changed, those of every save that waits merged,
    // and no others: a price set on another computer meanwhile stays. A
    // combo made here and never sent goes whole; so does one written since
    // by something other than a form (pushed whole, or left to the retry).
    void aRetriedFormSaveSendsTheChangedFields_data()
    {
        QTest::addColumn<bool>("seenByService");
        QTest::addColumn<bool>("secondSave");
        QTest::addColumn<QString>("writtenSince");
        QTest::addColumn<QStringList>("sentKeys");
        const QStringList whole = comboPushPayload(Combo()).keys();
        QTest::newRow("one save") << true << false << QString() << QStringList{"id", "name"};
        QTest::newRow("two saves merged") << true << true << QString() << QStringList{"active", "id", "name"};
        QTest::newRow("pushed whole since") << true << false << "push" << whole;
        QTest::newRow("written since for the retry") << true << false << "retry" << whole;
        QTest::newRow("never sent") << false << false << QString() << whole;
    }
    void aRetriedFormSaveSendsTheChangedFields()
    {
        QFETCH(bool, seenByService);
        QFETCH(bool, secondSave);
        QFETCH(QString, writtenSince);
        QFETCH(QStringList, sentKeys);
        StoreFixture f;
        restoreOwner(f, *f.db);
        const Combo seeded = riceAndWater(f.bizId);
        if (!seenByService)
            f.fake.scriptReply(kCombosPath, FakeService::Reply{.status = 503}, 1, "POST");
        f.db->upsertCombo(seeded);
        QVERIFY(f.waitForBackground());
        if (!seenByService) // as another computer's save would set it
            f.fake.addToCollection(kCombosPath, comboPushPayload(seeded));

        f.fake.scriptReply(kCombosPath, FakeService::Reply{.status = 503}, 3, "POST");
        Combo opened = f.db->getCombos(f.bizId).value(0);
        Combo edited = opened;
        edited.name = QStringLiteral("Rice & Table Water");
        f.db->saveComboDetails(opened, edited);
        QVERIFY(f.waitForBackground());
        if (secondSave) {
            opened = f.db->getCombos(f.bizId).value(0);
            edited = opened;
            edited.active = false;
            f.db->saveComboDetails(opened, edited);
            QVERIFY(f.waitForBackground());
        }
        if (writtenSince == QLatin1String("push"))
            f.db->upsertCombo(f.db->getCombos(f.bizId).value(0));
        else if (writtenSince == QLatin1String("retry"))
            f.sql().exec(QStringLiteral("UPDATE combos SET created_at = ?, synced = 0 WHERE id = ?"),
                         {QStringLiteral("2025-02-04T08:30:00.000"), seeded.id});
        QVERIFY(f.waitForBackground());
        f.fake.clearScripts();
        QCOMPARE(f.value(QStringLiteral("combos"), seeded.id, QStringLiteral("synced")).toInt(), 0);

        // Another computer's price reaches the service meanwhile.
        QJsonObject atService = f.fake.collection(kCombosPath).value(0);
        atService.insert(QStringLiteral("price"), 2300);
        f.fake.addToCollection(kCombosPath, atService);
        f.fake.clearRequests();

        const SyncResult result = waitTask(f.db->retryPendingSync(f.bizId));
        QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(u'\n')));
        const QList<FakeService::Request> pushes = f.fake.requestsTo(kCombosPath, "POST");
        QCOMPARE(pushes.size(), 1);
        QStringList keys = pushes.first().jsonObject().keys();
        keys.sort();
        QStringList expectedKeys = sentKeys;
        expectedKeys.sort();
        QCOMPARE(keys, expectedKeys);
        const QJsonObject kept = f.fake.collection(kCombosPath).value(0);
        QCOMPARE(kept.value(QStringLiteral("name")).toString(), edited.name);
        QCOMPARE(kept.value(QStringLiteral("active")).toBool(), !secondSave);
        QCOMPARE(kept.value(QStringLiteral("price")).toDouble(), sentKeys.contains(QStringLiteral("price")) ? 2100.0
                                                                                                            : 2300.0);
        QCOMPARE(f.value(QStringLiteral("combos"), seeded.id, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_form_keys")).toInt(), 0);
    }

    // Computer 2 adds an ingredient to a recipe (or a component to a
    // combo); computer 1, whose form opened before, adds another and saves:
    // it reads the list from the service first, and saves what it added
    // over it. Both stay, at the service and on both computers.
    void ingredientsAddedOnBothStay_data()
    {
        QTest::addColumn<bool>("recipe");
        QTest::newRow("dish recipe") << true;
        QTest::newRow("combo") << false;
    }
    void ingredientsAddedOnBothStay()
    {
        QFETCH(bool, recipe);
        StoreFixture f;
        restoreOwner(f, *f.db);
        InventoryItem dish;
        dish.id = QStringLiteral("item-pepper-chicken");
        dish.bizId = f.bizId;
        dish.name = QStringLiteral("Pepper Chicken");
        dish.unit = QStringLiteral("Plate");
        dish.sellingPrice = 3500;
        dish.createdAt = DateTime::fromLocal(2025, 2, 3, 8, 30);
        dish.updatedAt = dish.createdAt;
        DishRecipe seeded;
        seeded.id = QStringLiteral("recipe-1");
        seeded.bizId = f.bizId;
        seeded.finishedItemId = dish.id;
        seeded.finishedItemName = dish.name;
        seeded.lines = {lineOf("pepper", "Pepper", 0.2)};
        seeded.createdAt = dish.createdAt;
        seeded.updatedAt = dish.createdAt;
        Combo combo = riceAndWater(f.bizId);
        if (recipe) {
            menustore::saveMenuItem(*f.db, std::nullopt, dish, std::nullopt, seeded, std::nullopt, std::nullopt);
        } else {
            f.db->upsertCombo(combo);
        }
        QVERIFY(f.waitForBackground());
        OtherComputer other(f);

        // The form on computer 1 opens now.
        const DishRecipe openedHere = f.db->getDishRecipeForItem(dish.id).value_or(DishRecipe());
        const Combo comboHere = f.db->getCombos(f.bizId).value(0);

        const auto add = [&](AppDatabase &db, const DishRecipe &openedRecipe, const Combo &openedCombo,
                             const DishRecipeLine &line) {
            if (recipe) {
                DishRecipe edited = openedRecipe;
                edited.lines << line;
                const InventoryItem item = *db.getInventoryItemById(dish.id);
                menustore::saveMenuItem(db, item, item, openedRecipe, edited, std::nullopt, std::nullopt);
            } else {
                Combo edited = openedCombo;
                edited.components << line;
                db.saveComboDetails(openedCombo, edited);
            }
        };
        add(*other.db, other.db->getDishRecipeForItem(dish.id).value_or(DishRecipe()),
            other.db->getCombos(f.bizId).value(0), lineOf("onions", "Onions", 0.5));
        QVERIFY(f.waitForBackground());

        // Computer 1 reads the list first, as its form's save does.
        const auto list = recipe ? AppDatabase::FreshList::DishRecipes : AppDatabase::FreshList::Combos;
        QVERIFY(waitTask(f.db->readFromServiceNow(f.bizId, {list})));
        add(*f.db, openedHere, comboHere, lineOf("chicken", "Raw Chicken", 1));
        QVERIFY(f.waitForBackground());

        const QString path = recipe ? kRecipesPath : kCombosPath;
        const char *key = recipe ? "lines" : "components";
        QStringList expected{QStringLiteral("chicken"), QStringLiteral("onions"),
                             recipe ? QStringLiteral("pepper") : QStringLiteral("rice")};
        expected.sort();
        QCOMPARE(f.fake.collection(path).size(), 1);
        QCOMPARE(itemIdsOf(f.fake.collection(path).first().value(QLatin1String(key))), expected);
        for (AppDatabase *db : {f.db.get(), other.db.get()}) {
            QVERIFY(waitTask(db->pullRecentChanges(f.bizId)).complete);
            const QJsonValue lines = recipe ? db->getDishRecipeForItem(dish.id)->toJson().value(QLatin1String(key))
                                            : db->getCombos(f.bizId).value(0).toJson().value(QLatin1String(key));
            QCOMPARE(itemIdsOf(lines), expected);
        }
    }

    // A module switched on or off on one computer reaches the other's
    // business at its next pull.
    void aModuleSwitchedReachesTheOther_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("warehouse switched on") << QStringLiteral("warehouse") << true;
        QTest::newRow("point of sale switched off") << QStringLiteral("pos") << false;
    }
    void aModuleSwitchedReachesTheOther()
    {
        QFETCH(QString, module);
        QFETCH(bool, enabled);
        StoreFixture f;
        restoreOwner(f, *f.db);
        OtherComputer other(f);
        QCOMPARE(other.db->getBusiness()->modules.contains(module), !enabled);

        if (enabled)
            waitTask(f.api->enableModule(module));
        else
            waitTask(f.api->disableModule(module));
        f.db->saveModule(*f.db->getBusiness(), module, enabled);

        const AppDatabase::PullResult pulled = waitTask(other.db->pullRecentChanges(f.bizId));
        QVERIFY(pulled.complete);
        QVERIFY(pulled.changedTables.contains(QStringLiteral("business")));
        QCOMPARE(other.db->getBusiness()->modules.contains(module), enabled);
        QCOMPARE(other.db->getBusiness()->modules, f.db->getBusiness()->modules);
    }

    // Two agent desks record before either pulls. A transaction sends no
    // setting, so the commission rate changed on one computer is not put
    // back by the other's transaction; once both have pushed and pulled,
    // both work out the same float: the day's opening moved by every
    // transaction of both, a void on one included.
    void twoDesksAgreeOnTheFloat()
    {
        StoreFixture f;
        restoreOwner(f, *f.db);
        f.db->startPosDay(f.bizId, f.ownerId, QStringLiteral("Ada"), 100000);
        f.waitForBackground();
        waitTask(background::sendPendingCalls(*f.db));
        OtherComputer other(f);
        QCOMPARE(other.db->getPOSSettings(f.bizId).floatNow, 100000.0);

        // The second computer raises the transfer rate; the first has not
        // pulled it when it records.
        const POSSettings opened = other.db->getPOSSettings(f.bizId);
        POSSettings edited = opened;
        edited.commissionRate = 2.5;
        other.db->savePOSSettingsDetails(opened, edited);
        f.waitForBackground();
        waitTask(background::sendPendingCalls(*other.db));

        const auto record = [&f](AppDatabase &db, const QString &type, double amount, double commission,
                                 std::optional<QString> via = std::nullopt) {
            POSTransaction t;
            t.id = generateId();
            t.bizId = f.bizId;
            t.ref = QStringLiteral("QV") + t.id.left(8);
            t.type = type;
            t.amount = amount;
            t.commission = commission;
            t.commissionVia = via;
            t.staffId = f.ownerId;
            t.createdAt = nowLocal();
            return db.recordPOSTransaction(t, QStringLiteral("POS commission"));
        };
        record(*f.db, POSTransaction::typeWithdrawal, 30000, 100);
        const POSTransaction airtime = record(*other.db, POSTransaction::typeAirtime, 2000, 50);
        record(*f.db, POSTransaction::typeTransfer, 10000, 150, QStringLiteral("cash"));
        record(*other.db, POSTransaction::typeBills, 5000, 150);
        QCOMPARE(f.db->getPOSSettings(f.bizId).floatNow, 100000.0 - 30000 - 10000 + 150);
        QCOMPARE(other.db->getPOSSettings(f.bizId).floatNow, 100000.0 + 2050 + 5150);
        other.db->voidPOSTransaction(airtime.id, f.ownerId, QStringLiteral("Ada"));
        f.waitForBackground();
        waitTask(background::sendPendingCalls(*f.db));
        waitTask(background::sendPendingCalls(*other.db));

        waitTask(f.db->pullRecentChanges(f.bizId));
        waitTask(other.db->pullRecentChanges(f.bizId));
        const double expected = 100000.0 - 30000 - 10000 + 150 + 5150;
        for (AppDatabase *db : {f.db.get(), other.db.get()}) {
            const POSSettings settings = db->getPOSSettings(f.bizId);
            QCOMPARE(settings.floatNow, expected);
            QCOMPARE(settings.commissionRate, 2.5);
            QCOMPARE(db->getPOSTransactions(f.bizId).size(), 4);
        }
        const QJsonObject atService = f.fake.saveState().value(QStringLiteral("settings")).toObject();
        QCOMPARE(atService.value(QStringLiteral("pos_commission")).toDouble(), 2.5);
        QCOMPARE(atService.value(QStringLiteral("current_float")).toDouble(), 100000.0);
        // Only the day's opening and the rate were ever sent as settings.
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/business/settings/"), "POST").size(), 2);

        // A day closed on one computer: its count is where both start again.
        const auto day = f.db->getOpenDaySession(f.bizId);
        QVERIFY(day);
        const auto closed = f.db->closePosDay(day->id, f.ownerId, QStringLiteral("Ada"), std::nullopt, expected - 500);
        QCOMPARE(closed->closingExpected, std::optional<double>(expected));
        f.waitForBackground();
        waitTask(background::sendPendingCalls(*f.db));
        waitTask(other.db->pullRecentChanges(f.bizId));
        QCOMPARE(other.db->getPOSSettings(f.bizId).floatNow, expected - 500);
        QCOMPARE(other.db->getPOSSettings(f.bizId).commissionRate, 2.5);
    }
    // A run's output recorded here stays recorded: the service keeps what
    // the completion sends, and a copy of the run without it (a service
    // that dropped it) never empties the figure here. The run is not
    // offered for its output again and can be voided.
    void anOutputRecordedStaysRecorded_data()
    {
        QTest::addColumn<bool>("serviceDropsIt");
        QTest::newRow("the service keeps it") << false;
        QTest::newRow("the service's copy has none") << true;
    }
    void anOutputRecordedStaysRecorded()
    {
        QFETCH(bool, serviceDropsIt);
        StoreFixture f;
        std::unique_ptr<OtherComputer> other;
        const QString run = garriRunOnBoth(f, other);

        waitTask(f.db->recordProductionOutput(run, garriPacks(4)));
        sendAll(f, *f.db);
        QCOMPARE(f.fake.requestsTo(kRunsPath + run + QStringLiteral("/complete/"), "POST").size(), 1);
        QList<QJsonObject> runs = f.fake.collection(kRunsPath);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().value(QStringLiteral("qty_produced")).toInt(), 4);
        if (serviceDropsIt) {
            runs.first().insert(QStringLiteral("qty_produced"), QJsonValue());
            f.fake.setCollection(kRunsPath, runs);
        }

        pullWhole(f, *f.db);
        QCOMPARE(producedOn(*f.db, run), QVariant(4));
        QVERIFY(f.db->getPendingProductionBatches(f.bizId).isEmpty());
        QCOMPARE(stockOf(*f.db, kGarri), 34);
        QCOMPARE(refusalOfAct([&] { waitTask(f.db->recordProductionOutput(run, garriPacks(4))); }),
                 QStringLiteral("This run has already been completed."));
        QCOMPARE(stockOf(*f.db, kGarri), 34);
        if (!serviceDropsIt) {
            pullWhole(f, *other->db);
            QCOMPARE(producedOn(*other->db, run), QVariant(4));
            QVERIFY(other->db->getPendingProductionBatches(f.bizId).isEmpty());
            QCOMPARE(stockOf(*other->db, kGarri), 34);
            QCOMPARE(serviceStock(f, kGarri), std::make_pair(qint64(34), qint64(34)));
        }

        f.db->voidProductionBatch(run, f.ownerId, QStringLiteral("Ada"));
        QCOMPARE(stockOf(*f.db, kGarri), 30);
        QCOMPARE(stockOf(*f.db, kCassava), 40);
        sendAll(f, *f.db);
    }

    // One run's output recorded on both computers is added once. Online,
    // the second is asked of the service first and refused; offline, it is
    // stored, and the service's refusal takes its packs back out of stock
    // and names it on the sync card. Garri: 30 + 5 everywhere.
    void anOutputRecordedOnBothIsAddedOnce_data()
    {
        QTest::addColumn<bool>("secondOffline");
        QTest::newRow("online: the second is refused") << false;
        QTest::newRow("offline: the second is taken back") << true;
    }
    void anOutputRecordedOnBothIsAddedOnce()
    {
        QFETCH(bool, secondOffline);
        StoreFixture f;
        std::unique_ptr<OtherComputer> other;
        const QString run = garriRunOnBoth(f, other);
        const QString completePath = kRunsPath + run + QStringLiteral("/complete/");

        waitTask(f.db->recordProductionOutput(run, garriPacks(5)));
        sendAll(f, *f.db);
        QCOMPARE(serviceStock(f, kGarri).second, qint64(35));

        if (secondOffline) {
            f.fake.scriptReply(completePath, {503}, 1, "POST");
            waitTask(other->db->recordProductionOutput(run, garriPacks(5)));
            QCOMPARE(stockOf(*other->db, kGarri), 35);
            sendAll(f, *other->db);
            QCOMPARE(other->db->refusedCallLines(f.bizId),
                     QStringList{QStringLiteral("Run %1 (Garri 1kg Pack): its output was already recorded on another "
                                                "computer, so the 5 recorded here were taken back out of stock.")
                                     .arg(runNumber(*f.db, run))});
        } else {
            QCOMPARE(refusalOfAct([&] { waitTask(other->db->recordProductionOutput(run, garriPacks(5))); }),
                     QStringLiteral("This run's output was already recorded on another computer, so nothing was "
                                    "added here."));
            QVERIFY(other->db->refusedCallLines(f.bizId).isEmpty());
        }
        // Either way, the refusal brings the service's run and stock at
        // once: completed with the first computer's output, no pull needed.
        QCOMPARE(stockOf(*other->db, kGarri), 35);
        QCOMPARE(producedOn(*other->db, run), QVariant(5));
        QVERIFY(other->db->getPendingProductionBatches(f.bizId).isEmpty());
        QCOMPARE(f.fake.requestsTo(completePath, "POST").size(), secondOffline ? 3 : 2);

        sendAll(f, *other->db);
        for (AppDatabase *db : {f.db.get(), other->db.get()})
            pullWhole(f, *db);
        QCOMPARE(serviceStock(f, kGarri), std::make_pair(qint64(35), qint64(35)));
        for (AppDatabase *db : {f.db.get(), other->db.get()}) {
            QCOMPARE(stockOf(*db, kGarri), 35);
            QCOMPARE(producedOn(*db, run), QVariant(5));
            QVERIFY(db->getPendingProductionBatches(f.bizId).isEmpty());
            QCOMPARE(db->getPendingSyncCount(f.bizId), 0);
        }
    }


    // A run's output recorded offline on one computer (4 packs at a cost per
    // unit that leaves an other cost of -0.04) and online on the other (5
    // packs, other cost 500): the service refuses the offline one when it
    // is sent, and right after that sync run, with no pull, that computer
    // holds the run as the service does (5 packs, other cost 500, no longer
    // waiting for its output) and Garri's stock as the service's: its own 4
    // taken back, the other's 5 in.
    void aRefusedOutputTakesTheServicesRunAtOnce()
    {
        StoreFixture f;
        std::unique_ptr<OtherComputer> other;
        const QString run = garriRunOnBoth(f, other);
        AppDatabase::ProductionOutput there = garriPacks(5);
        there.otherCost = 500;
        waitTask(f.db->recordProductionOutput(run, there));
        sendAll(f, *f.db);

        f.fake.scriptReply(kRunsPath + run + QStringLiteral("/complete/"), {503}, 1, "POST");
        AppDatabase::ProductionOutput here = garriPacks(4);
        here.costPerUnit = 674.99; // 4 x 674.99 - 2,700 of materials
        waitTask(other->db->recordProductionOutput(run, here));
        QCOMPARE(stockOf(*other->db, kGarri), 34);
        f.fake.clearRequests();
        sendAll(f, *other->db);

        QCOMPARE(other->db->refusedCallLines(f.bizId).size(), 1);
        QVERIFY(f.fake.requestsTo(kRunsPath, "GET").isEmpty()); // no pull read the runs
        QCOMPARE(producedOn(*other->db, run), QVariant(5));
        QCOMPARE(other->sql().scalar(QStringLiteral("SELECT other_cost FROM production_batches WHERE id = ?"), {run})
                     .toDouble(),
                 500.0);
        QVERIFY(other->db->getPendingProductionBatches(f.bizId).isEmpty());
        QCOMPARE(serviceStock(f, kGarri), std::make_pair(qint64(35), qint64(35)));
        QCOMPARE(stockOf(*other->db, kGarri), 35);
        QCOMPARE(itemQtyOf(*other->db, kGarri), 35);
        QCOMPARE(other->db->getPendingSyncCount(f.bizId), 0);
    }

    // Computer 2 adds to Chioma (a fee, a day present, a new total fee);
    // seconds later computer 1, not pulled since, adds its own, sent at once
    // or by the retry queue after a failed push. The service keeps both, and
    // after their pulls both computers show them, with what Chioma has paid
    // equal to the fee income booked for her.
    void additionsToAStudentOnBothStay_data()
    {
        QTest::addColumn<QString>("there");
        QTest::addColumn<QString>("here");
        QTest::addColumn<bool>("retried");
        QTest::addColumn<QList<double>>("payments");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("totalFee");
        QTest::newRow("fee there, fee here") << "fee 20000" << "fee 15000" << false << QList<double>{20000, 15000}
                                             << 0 << 150000.0;
        QTest::newRow("fee there, fee here retried") << "fee 20000" << "fee 15000" << true
                                                     << QList<double>{20000, 15000} << 0 << 150000.0;
        QTest::newRow("fee there, day here") << "fee 20000" << "day 0" << false << QList<double>{20000} << 1
                                             << 150000.0;
        QTest::newRow("day there, day here retried") << "day -1" << "day 0" << true << QList<double>{} << 2
                                                     << 150000.0;
        QTest::newRow("total fee there, fee here") << "total 200000" << "fee 15000" << false << QList<double>{15000}
                                                   << 0 << 200000.0;
        QTest::newRow("fee there, total fee here") << "fee 20000" << "total 200000" << false
                                                   << QList<double>{20000} << 0 << 200000.0;
    }
    void additionsToAStudentOnBothStay()
    {
        QFETCH(QString, there);
        QFETCH(QString, here);
        QFETCH(bool, retried);
        QFETCH(QList<double>, payments);
        QFETCH(int, days);
        QFETCH(double, totalFee);
        StoreFixture f;
        chiomaAtTheService(f);
        OtherComputer other(f);

        actOnChioma(*other.db, f.bizId, there);
        QVERIFY(f.waitForBackground());
        if (retried)
            f.fake.scriptReply(kStudentsPath + kChioma + u'/', FakeService::Reply{.status = 503}, 1, "GET");
        actOnChioma(*f.db, f.bizId, here);
        QVERIFY(f.waitForBackground());
        if (retried) {
            QCOMPARE(f.value(QStringLiteral("students"), kChioma, QStringLiteral("synced")).toInt(), 0);
            const SyncResult result = waitTask(f.db->retryPendingSync(f.bizId));
            QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(u'\n')));
        }

        const QList<QJsonObject> atService = f.fake.collection(kStudentsPath);
        QCOMPARE(atService.size(), 1);
        QList<double> paid;
        for (const QJsonValue &payment : atService.first().value(QStringLiteral("payments")).toArray())
            paid << payment.toObject().value(QStringLiteral("amount")).toDouble();
        QCOMPARE(paid, payments);
        QCOMPARE(atService.first().value(QStringLiteral("attendance_dates")).toArray().size(), days);
        QCOMPARE(atService.first().value(QStringLiteral("total_fee")).toDouble(), totalFee);
        const double paidInAll = std::accumulate(payments.cbegin(), payments.cend(), 0.0);
        for (AppDatabase *db : {f.db.get(), other.db.get()}) {
            QVERIFY(waitTask(db->pullRecentChanges(f.bizId)).complete);
            const Student chioma = db->getStudents(f.bizId).value(0);
            QCOMPARE(chioma.totalPaid(), paidInAll);
            QCOMPARE(chioma.totalPaid(), chiomaFeeIncome(*db, f.bizId));
            QCOMPARE(chioma.attendanceDates.size(), days);
            QCOMPARE(chioma.totalFee, totalFee);
            QCOMPARE(db->getPendingSyncCount(f.bizId), 0);
        }
    }

    // Two runs' outputs recorded one on each computer, neither having the
    // other's: once both have sent and pulled, Garri's cost is the same on
    // both and the weighted cost of the batches both hold, not the figure
    // of the computer that pushed last.
    void twoOutputsLeaveOneCostOnBoth()
    {
        StoreFixture f;
        std::unique_ptr<OtherComputer> other;
        const QString first = garriRunOnBoth(f, other);
        const QString second =
            f.db->produceBatch(*f.db->getInventoryItemById(kGarri), kShop,
                               {{*f.db->getInventoryItemById(kCassava), 3.0}}, QStringLiteral("Afternoon batch"),
                               QStringLiteral("staff-1"), 0, QStringLiteral("Bola"))
                .id;
        sendAll(f, *f.db);
        pullWhole(f, *other->db);
        QCOMPARE(other->db->getPendingProductionBatches(f.bizId).size(), 2);

        AppDatabase::ProductionOutput here = garriPacks(4);
        here.otherCost = 2000; // (2,700 + 2,000) / 4 = 1,175 a pack
        AppDatabase::ProductionOutput there = garriPacks(5);
        there.otherCost = 5300; // (2,700 + 5,300) / 5 = 1,600 a pack
        waitTask(f.db->recordProductionOutput(first, here));
        waitTask(other->db->recordProductionOutput(second, there));
        for (int round = 0; round < 2; ++round) {
            for (AppDatabase *db : {f.db.get(), other->db.get()})
                sendAll(f, *db);
            for (AppDatabase *db : {f.db.get(), other->db.get()})
                pullWhole(f, *db);
        }

        const double average = (30 * 1150.0 + 4 * 1175.0 + 5 * 1600.0) / 39;
        for (AppDatabase *db : {f.db.get(), other->db.get()}) {
            QCOMPARE(stockOf(*db, kGarri), 39);
            QVERIFY2(qAbs(db->getInventoryItemById(kGarri)->costPrice - average) < 0.01,
                     qPrintable(QString::number(db->getInventoryItemById(kGarri)->costPrice)));
        }
    }

    // A waiting run deleted on one computer while the other records its
    // output (2 packs; the run took 3 Kg of Cassava): whichever reaches
    // the service first holds, everywhere. The second is refused with a
    // sentence at once, or, sent later, undone here and named on the card.
    void aRunDeletedWhileTheOtherRecordsIt_data()
    {
        QTest::addColumn<bool>("deletedFirst"); // here, before the output there; else the other way
        QTest::addColumn<bool>("secondOffline");
        QTest::addColumn<QString>("refusal");   // the second act's sentence at once
        QTest::addColumn<QString>("cardLine");  // its line on the second computer's card (%1: the run)
        QTest::addColumn<bool>("runKept");
        QTest::addColumn<qint64>("garri");
        QTest::addColumn<qint64>("cassava"); // -1: not compared

        QTest::newRow("deleted, then the output recorded")
            << true << false << QStringLiteral("This run was deleted on another computer, so nothing was added here.")
            << QString() << false << qint64(30) << qint64(40);
        QTest::newRow("deleted, then the output recorded offline")
            << true << true << QString()
            << QStringLiteral("Run %1 (Garri 1kg Pack) was deleted on another computer, so the 2 recorded here were "
                              "taken back out of stock and the run removed.")
            << false << qint64(30) << qint64(40);
        QTest::newRow("the output recorded, then deleted")
            << false << false
            << QStringLiteral("This run's output was already recorded on another computer, so it was not deleted.")
            << QString() << true << qint64(32) << qint64(37);
        // The materials its delete put back stay (the line says so).
        QTest::newRow("the output recorded, then deleted offline")
            << false << true << QString()
            << QStringLiteral("Run %1 (Garri 1kg Pack): its output was already recorded on another computer, so it "
                              "was not deleted. Its materials, put back here when it was deleted, are still in "
                              "stock: count them again.")
            << true << qint64(32) << qint64(-1);
    }
    void aRunDeletedWhileTheOtherRecordsIt()
    {
        QFETCH(bool, deletedFirst);
        QFETCH(bool, secondOffline);
        QFETCH(QString, refusal);
        QFETCH(QString, cardLine);
        QFETCH(bool, runKept);
        QFETCH(qint64, garri);
        QFETCH(qint64, cassava);
        StoreFixture f;
        std::unique_ptr<OtherComputer> other;
        const QString run = garriRunOnBoth(f, other);
        const QString number = runNumber(*f.db, run);
        const std::function<void()> removeHere = [&] { waitTask(f.db->deleteProductionRun(run)); };
        const std::function<void()> recordThere = [&] {
            waitTask(other->db->recordProductionOutput(run, garriPacks(2)));
        };

        AppDatabase &second = deletedFirst ? *other->db : *f.db;
        (deletedFirst ? removeHere : recordThere)();
        sendAll(f, deletedFirst ? *f.db : *other->db);
        if (secondOffline) {
            if (deletedFirst)
                f.fake.scriptReply(kRunsPath + run + QStringLiteral("/complete/"), {503}, 1, "POST");
            else
                f.fake.scriptReply(kRunsPath + run + u'/', {503}, 1, "DELETE");
        }
        QCOMPARE(refusalOfAct(deletedFirst ? recordThere : removeHere), refusal);
        sendAll(f, second);
        QCOMPARE(second.refusedCallLines(f.bizId),
                 cardLine.isEmpty() ? QStringList() : QStringList{cardLine.arg(number)});

        for (AppDatabase *db : {f.db.get(), other->db.get()})
            sendAll(f, *db);
        for (AppDatabase *db : {f.db.get(), other->db.get()})
            pullWhole(f, *db);
        QCOMPARE(serviceStock(f, kGarri), std::make_pair(garri, garri));
        QCOMPARE(f.fake.collection(kRunsPath).size(), runKept ? 1 : 0);
        for (AppDatabase *db : {f.db.get(), other->db.get()}) {
            QCOMPARE(stockOf(*db, kGarri), garri);
            if (cassava >= 0)
                QCOMPARE(stockOf(*db, kCassava), cassava);
            QCOMPARE(producedOn(*db, run), runKept ? QVariant(2) : QVariant());
            QVERIFY(db->getPendingProductionBatches(f.bizId).isEmpty());
        }
        if (cassava >= 0)
            QCOMPARE(serviceStock(f, kCassava), std::make_pair(cassava, cassava));
    }

    // Both computers add to Chioma's same list in the same instant: each
    // push reads her before either writes (the service answers both reads
    // together), so the later list drops the earlier one's entry at the
    // service. The pulls find what each computer took that her list lacks
    // and send it again: then the service and both computers hold both
    // entries in her list, and nothing waits.
    void entriesTakenOnBothInOneInstantAllStay_data()
    {
        QTest::addColumn<QString>("here");
        QTest::addColumn<QString>("there");
        QTest::addColumn<QList<double>>("payments"); // in any order
        QTest::addColumn<int>("days");
        QTest::newRow("a fee on each") << "fee 20000" << "fee 15000" << QList<double>{15000, 20000} << 0;
        QTest::newRow("a day on each") << "day -1" << "day 0" << QList<double>{} << 2;
    }
    void entriesTakenOnBothInOneInstantAllStay()
    {
        QFETCH(QString, here);
        QFETCH(QString, there);
        QFETCH(QList<double>, payments);
        QFETCH(int, days);
        StoreFixture f;
        chiomaAtTheService(f);
        OtherComputer other(f);

        f.fake.holdAnswers(kStudentsPath + kChioma + u'/');
        actOnChioma(*f.db, f.bizId, here);
        actOnChioma(*other.db, f.bizId, there);
        QTRY_COMPARE(f.fake.heldAnswers(), 2);
        f.fake.releaseAnswers();
        QVERIFY(f.waitForBackground());
        const auto entriesAtService = [&f] {
            const QJsonObject chioma = f.fake.collection(kStudentsPath).value(0);
            return chioma.value(QStringLiteral("payments")).toArray().size()
                + chioma.value(QStringLiteral("attendance_dates")).toArray().size();
        };
        QCOMPARE(entriesAtService(), 1);

        for (int round = 0; round < 2; ++round) {
            for (AppDatabase *db : {f.db.get(), other.db.get()}) {
                QVERIFY(waitTask(db->pullRecentChanges(f.bizId)).complete);
                QVERIFY(f.waitForBackground());
            }
        }
        const QJsonObject atService = f.fake.collection(kStudentsPath).value(0);
        QList<double> paid;
        for (const QJsonValue &payment : atService.value(QStringLiteral("payments")).toArray())
            paid << payment.toObject().value(QStringLiteral("amount")).toDouble();
        std::sort(paid.begin(), paid.end());
        QCOMPARE(paid, payments);
        QCOMPARE(atService.value(QStringLiteral("attendance_dates")).toArray().size(), days);
        const double paidInAll = std::accumulate(payments.cbegin(), payments.cend(), 0.0);
        for (AppDatabase *db : {f.db.get(), other.db.get()}) {
            // The student's own lists, not only the fees booked here.
            const auto stored = [db](const char *column) {
                return QJsonDocument::fromJson(AppDatabaseTestAccess(*db)
                                                   .scalar(QStringLiteral("SELECT %1 FROM students WHERE id = ?")
                                                               .arg(QLatin1String(column)),
                                                           {kChioma})
                                                   .toString()
                                                   .toUtf8())
                    .array()
                    .size();
            };
            QCOMPARE(stored("payments"), payments.size());
            QCOMPARE(stored("attendance_dates"), days);
            QCOMPARE(db->getStudents(f.bizId).value(0).totalPaid(), paidInAll);
            QCOMPARE(db->getPendingSyncCount(f.bizId), 0);
        }
    }

    // Computer 2 removes Chioma; computer 1, not pulled since, takes a fee
    // from her. Online it reads her from the service first and finds her
    // gone (the fee sheet then refuses the fee). A fee recorded without
    // that read (offline) is not added to a student made again at the
    // service: Chioma goes here too, and the fee is named on the Cloud Sync
    // card with what to do with the money, which stays in income. A
    // student made here and never sent is not taken for one removed.
    void aFeeForAStudentRemovedElsewhere_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read from the service first") << "read";
        QTest::newRow("fee pushed at once") << "pushed";
        QTest::newRow("fee sent by the retry queue") << "retried";
        QTest::newRow("student made here, never sent") << "new here";
    }
    void aFeeForAStudentRemovedElsewhere()
    {
        QFETCH(QString, how);
        StoreFixture f;
        restoreOwner(f, *f.db);
        if (how == QLatin1String("new here"))
            f.fake.scriptReply(kStudentsPath, FakeService::Reply{.status = 503}, 1, "POST");
        f.db->upsertStudent(chiomaEze(f.bizId));
        QVERIFY(f.waitForBackground());
        OtherComputer other(f);
        if (how != QLatin1String("new here")) {
            other.db->deleteStudent(kChioma);
            QVERIFY(f.waitForBackground());
            waitTask(background::sendPendingCalls(*other.db));
            QVERIFY(f.fake.collection(kStudentsPath).isEmpty());
        }

        if (how == QLatin1String("read")) {
            QCOMPARE(waitTask(f.db->readStudentFromServiceNow(f.bizId, kChioma)),
                     AppDatabase::StudentAtService::Removed);
            return;
        }
        if (how == QLatin1String("retried"))
            f.fake.scriptReply(kStudentsPath + kChioma + u'/', FakeService::Reply{.status = 503}, 1, "GET");
        QVERIFY(f.db->recordStudentFee(kChioma, chiomaFee(f.bizId, 20000)));
        QVERIFY(f.waitForBackground());
        if (how == QLatin1String("retried")) {
            QCOMPARE(f.db->getStudents(f.bizId).size(), 1);
            waitTask(f.db->retryPendingSync(f.bizId));
        }
        if (how == QLatin1String("new here")) {
            QVERIFY(waitTask(f.db->retryPendingSync(f.bizId)).errors.isEmpty());
            QCOMPARE(f.fake.collection(kStudentsPath).value(0).value(QStringLiteral("payments")).toArray().size(), 1);
            QCOMPARE(f.db->getStudents(f.bizId).value(0).totalPaid(), 20000.0);
            QVERIFY(f.db->refusedCallLines(f.bizId).isEmpty());
            return;
        }

        QVERIFY(f.fake.collection(kStudentsPath).isEmpty());
        QVERIFY(f.db->getStudents(f.bizId).isEmpty());
        QCOMPARE(chiomaFeeIncome(*f.db, f.bizId), 20000.0);
        QCOMPARE(f.db->refusedCallLines(f.bizId),
                 QStringList{QStringLiteral(
                     "Fee of ₦20,000 from Chioma Eze — not recorded: Chioma Eze was removed on another computer, "
                     "so the fee was not added to any student. The ₦20,000 was taken here and stays in income: hand "
                     "it back and void its income \"Training fee — Chioma Eze\"; or, if Chioma Eze still learns "
                     "with you, add them again, record the fee on them and void this income.")});
        // Nothing brings her back: neither a retry nor a pull.
        QVERIFY(waitTask(f.db->retryPendingSync(f.bizId)).errors.isEmpty());
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QVERIFY(f.fake.collection(kStudentsPath).isEmpty());
        QVERIFY(f.db->getStudents(f.bizId).isEmpty());
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
    }

    // A fee the service holds without its id (the same amount at the same
    // time) is the fee booked here: the pulls do not send it again.
    void aFeeHeldWithoutItsIdIsNotSentAgain()
    {
        StoreFixture f;
        chiomaAtTheService(f);
        QVERIFY(f.db->recordStudentFee(kChioma, chiomaFee(f.bizId, 20000)));
        QVERIFY(f.waitForBackground());
        QJsonObject atService = f.fake.collection(kStudentsPath).value(0);
        QJsonObject payment = atService.value(QStringLiteral("payments")).toArray().first().toObject();
        payment.remove(QStringLiteral("id"));
        atService.insert(QStringLiteral("payments"), QJsonArray{payment});
        f.fake.addToCollection(kStudentsPath, atService);
        f.fake.clearRequests();

        for (int pull = 0; pull < 2; ++pull) {
            QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
            QVERIFY(f.waitForBackground());
        }
        QVERIFY(f.fake.requestsTo(kStudentsPath, "POST").isEmpty());
        QCOMPARE(f.fake.collection(kStudentsPath).value(0).value("payments").toArray().size(), 1);
        QCOMPARE(f.db->getStudents(f.bizId).value(0).totalPaid(), 20000.0);
    }

    // What a student has paid is the fee income booked for them. A list
    // that lacks a fee booked here (another computer's, sent over it by a
    // build that sent students whole) does not take the fee off: the pull
    // that brings it sends the fee back to the service, so it is on her
    // list again here and there. A fee whose income was voided no longer
    // counts.
    void aStudentsPaidIsTheFeeIncomeBooked()
    {
        StoreFixture f;
        restoreOwner(f, *f.db);
        f.db->upsertStudent(chiomaEze(f.bizId));
        const IncomeRecord first = chiomaFee(f.bizId, 20000);
        QVERIFY(f.db->recordStudentFee(kChioma, first));
        QVERIFY(f.waitForBackground());

        QJsonObject atService = f.fake.collection(kStudentsPath).value(0);
        QCOMPARE(atService.value(QStringLiteral("payments")).toArray().size(), 1);
        atService.insert(QStringLiteral("payments"), QJsonArray());
        f.fake.addToCollection(kStudentsPath, atService);
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.collection(kStudentsPath).value(0).value("payments").toArray().size(), 1);
        QCOMPARE(QJsonDocument::fromJson(
                     f.value(QStringLiteral("students"), kChioma, QStringLiteral("payments")).toString().toUtf8())
                     .array()
                     .size(),
                 1);
        QCOMPARE(f.db->getStudents(f.bizId).value(0).totalPaid(), 20000.0);

        const IncomeRecord second = chiomaFee(f.bizId, 15000);
        QVERIFY(f.db->recordStudentFee(kChioma, second));
        QVERIFY(f.waitForBackground());
        QStringList ids;
        for (const QJsonValue &payment : f.fake.collection(kStudentsPath).value(0).value("payments").toArray())
            ids << payment.toObject().value(QStringLiteral("id")).toString();
        QCOMPARE(ids, (QStringList{first.id, second.id}));
        QCOMPARE(f.db->getStudents(f.bizId).value(0).totalPaid(), 35000.0);

        f.db->voidIncome(first.id, f.ownerId, QStringLiteral("Demo Owner"));
        QCOMPARE(f.db->getStudents(f.bizId).value(0).totalPaid(), 15000.0);
        QCOMPARE(f.db->getStudents(f.bizId).value(0).totalPaid(), chiomaFeeIncome(*f.db, f.bizId));
    }
    // Both computers send 60 of the warehouse's 78 Peak Milk while the
    // service is down. The service takes the first dispatch and refuses the
    // second whole: the second computer puts its 60 back, its waybill is
    // cancelled here and at the service and named on its card, and it can
    // no longer be received. The first waybill reaches the branch's
    // computer, which receives it (asked first); a second receipt is
    // refused. 78 tins everywhere, none made from nothing.
    void twoOfflineDispatchesOfOneStockSendItOnce()
    {
        StoreFixture f;
        seedWarehouseMilk(f, 78);
        OtherComputer other(f);
        QCOMPARE(milkAt(*other.db, kApapa), 78);

        f.fake.scriptReply(kDispatchPath, {503}, -1, "POST");
        const Waybill toLekki = f.db->dispatchWaybillFromWarehouse(f.bizId, kApapa, milkLines(60), QString(),
                                                                   QStringLiteral("staff-1"), QStringLiteral("Bola"),
                                                                   kLekki);
        const Waybill toMain = other.db->dispatchWaybillFromWarehouse(f.bizId, kApapa, milkLines(60), QString(),
                                                                      QStringLiteral("staff-2"), QStringLiteral("Ada"),
                                                                      kMainShop);
        sendAll(f, *f.db);
        sendAll(f, *other.db);
        QCOMPARE(serviceStock(f, kMilk).second, qint64(78));
        f.fake.clearScripts();
        sendAll(f, *f.db);
        sendAll(f, *other.db);

        // The second is undone on its computer, before any pull, which shows
        // what the service holds at once: not its own older copy of the
        // warehouse with the 60 put back.
        QCOMPARE(serviceStock(f, kMilk), std::make_pair(qint64(18), qint64(18)));
        QCOMPARE(milkAt(*other.db, kApapa), 18);
        QCOMPARE(itemQtyOf(*other.db, kMilk), 18);
        QCOMPARE(waybillOn(*other.db, f.bizId, toMain.id)->status, Waybill::statusCancelled);
        QCOMPARE(serviceWaybill(f, toMain.id).value(QStringLiteral("status")).toString(), Waybill::statusCancelled);
        const QStringList named = other.db->refusedTransferLines(f.bizId);
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.first(),
                 QStringLiteral("Dispatch undone: the service refused waybill %1 (60 Peak Milk from Apapa Warehouse to "
                                "Main Shop), probably because Apapa Warehouse no longer held that stock (dispatched or "
                                "sold on another computer meanwhile). Nothing was dispatched and the waybill is "
                                "cancelled: check what Apapa Warehouse holds now and dispatch again if it is still "
                                "needed.")
                     .arg(toMain.ref));
        QCOMPARE(refusalOf([&] { receiveAsked(*other.db, toMain, QStringLiteral("Ada")); }),
                 QStringLiteral("This shipment was cancelled, so it cannot be received. Nothing was added to the "
                                "stock here."));
        QCOMPARE(milkAt(*other.db, kMainShop), 0);

        // The first waybill reaches the branch's computer, with the movement
        // that names where the tins went.
        pullWhole(f, *other.db);
        QCOMPARE(milkAt(*other.db, kApapa), 18);
        const std::optional<Waybill> arrived = waybillOn(*other.db, f.bizId, toLekki.id);
        QVERIFY(arrived.has_value());
        QCOMPARE(arrived->status, Waybill::statusInTransit);
        QCOMPARE(arrived->toLocationId, std::optional<QString>(kLekki));
        QCOMPARE(arrived->items.value(0).qty, 60);
        const QList<StockMovement> moves = other.db->getStockMovements(f.bizId, kApapa, 8);
        QVERIFY(std::any_of(moves.cbegin(), moves.cend(), [](const StockMovement &m) {
            return m.kind == QLatin1String("transferred") && m.qty == 60
                && m.toLocationId == std::optional<QString>(kLekki);
        }));

        receiveAsked(*other.db, *arrived, QStringLiteral("Chidi"));
        QCOMPARE(milkAt(*other.db, kLekki), 60);
        const QJsonObject received = serviceWaybill(f, toLekki.id);
        QCOMPARE(received.value(QStringLiteral("status")).toString(), Waybill::statusReceived);
        QCOMPARE(received.value(QStringLiteral("received_by_staff_name")).toString(), QStringLiteral("Chidi"));

        // The dispatching computer, before it pulls, is refused a second receipt.
        QCOMPARE(refusalOf([&] { receiveAsked(*f.db, toLekki, QStringLiteral("Bola")); }),
                 QStringLiteral("This shipment was already received on another computer, so nothing was added to "
                                "the stock here."));
        sendAll(f, *f.db);
        sendAll(f, *other.db);
        for (AppDatabase *db : {f.db.get(), other.db.get()}) {
            pullWhole(f, *db);
            QCOMPARE(milkAt(*db, kApapa), 18);
            QCOMPARE(milkAt(*db, kLekki), 60);
            QCOMPARE(milkAt(*db, kMainShop), 0);
            QCOMPARE(stockOf(*db, kMilk), 78);
            QCOMPARE(waybillOn(*db, f.bizId, toLekki.id)->status, Waybill::statusReceived);
            QCOMPARE(waybillOn(*db, f.bizId, toMain.id)->status, Waybill::statusCancelled);
            QCOMPARE(db->getPendingSyncCount(f.bizId), 0);
        }
        QCOMPARE(serviceStock(f, kMilk), std::make_pair(qint64(78), qint64(78)));
        // A computer restored now reads both waybills as they ended.
        OtherComputer third(f);
        QCOMPARE(waybillOn(*third.db, f.bizId, toLekki.id)->status, Waybill::statusReceived);
        QCOMPARE(waybillOn(*third.db, f.bizId, toMain.id)->status, Waybill::statusCancelled);
        QCOMPARE(stockOf(*third.db, kMilk), 78);
    }

    // Both computers book the receipt of one shipment while the service is
    // down: the service takes the first to reach it and refuses the other,
    // whose computer takes the stock it added back out and names it.
    void aShipmentReceivedOnBothOfflineIsBookedOnce()
    {
        StoreFixture f;
        seedWarehouseMilk(f, 78);
        const Waybill sent = f.db->dispatchWaybillFromWarehouse(f.bizId, kApapa, milkLines(60), QString(),
                                                                QStringLiteral("staff-1"), QStringLiteral("Bola"),
                                                                kLekki);
        sendAll(f, *f.db);
        OtherComputer other(f);
        const std::optional<Waybill> there = waybillOn(*other.db, f.bizId, sent.id);
        QVERIFY(there.has_value());

        const QString receipt = QStringLiteral("/api/inventory/waybills/%1/receive/").arg(sent.id);
        f.fake.scriptReply(receipt, {503}, -1, "POST");
        receiveAsked(*f.db, sent, QStringLiteral("Bola"));
        receiveAsked(*other.db, *there, QStringLiteral("Chidi"));
        QCOMPARE(milkAt(*f.db, kLekki), 60);
        f.fake.clearScripts();
        sendAll(f, *other.db);
        sendAll(f, *f.db);

        // Its own receipt undone, this computer shows at once what the
        // service holds: the other computer's receipt of the 60.
        QCOMPARE(milkAt(*f.db, kLekki), 60);
        QCOMPARE(stockOf(*f.db, kMilk), 78);
        QCOMPARE(AppDatabaseTestAccess(*f.db)
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM inventory_batches WHERE location_id = ?"), {kLekki})
                     .toInt(),
                 1);
        QCOMPARE(f.db->refusedTransferLines(f.bizId),
                 QStringList{QStringLiteral("Receipt undone: waybill %1 was already received on another computer, so "
                                            "the stock this computer added for it at Lekki Branch was taken back "
                                            "out. Check what Lekki Branch holds.")
                                 .arg(sent.ref)});
        for (AppDatabase *db : {f.db.get(), other.db.get()}) {
            pullWhole(f, *db);
            QCOMPARE(milkAt(*db, kLekki), 60);
            QCOMPARE(stockOf(*db, kMilk), 78);
            QCOMPARE(waybillOn(*db, f.bizId, sent.id)->receivedByStaffName, std::optional<QString>(QStringLiteral("Chidi")));
        }
        QCOMPARE(serviceStock(f, kMilk), std::make_pair(qint64(78), qint64(78)));
    }

    // Online, a dispatch is asked of the service first: beyond what the
    // warehouse holds there it is refused with its sentence and nothing
    // leaves here.
    void anOnlineDispatchBeyondTheWarehouseIsRefused()
    {
        StoreFixture f;
        seedWarehouseMilk(f, 78);
        OtherComputer other(f);

        const Waybill first = f.db->prepareDispatch(f.bizId, kApapa, milkLines(60), QString(), QStringLiteral("staff-1"),
                                                    QStringLiteral("Bola"), kLekki);
        QVERIFY(waitTask(f.db->dispatchAtService(first, QStringLiteral("key-1"))));
        f.db->recordDispatch(first, true, QStringLiteral("key-1"));
        sendAll(f, *f.db);
        QCOMPARE(f.fake.requestsTo(kDispatchPath, "POST").size(), 1);

        const Waybill second = other.db->prepareDispatch(f.bizId, kApapa, milkLines(60), QString(),
                                                         QStringLiteral("staff-2"), QStringLiteral("Ada"), kMainShop);
        QCOMPARE(refusalOf([&] { waitTask(other.db->dispatchAtService(second, QStringLiteral("key-2"))); }),
                 QStringLiteral("The service refused to dispatch 60 Peak Milk from Apapa Warehouse to Main Shop: "
                                "Apapa Warehouse holds only 18 now, probably dispatched or sold on another "
                                "computer. Nothing was dispatched; sync, then try again."));
        QCOMPARE(milkAt(*other.db, kApapa), 78);
        QVERIFY(other.db->getWaybills(f.bizId).isEmpty());
        QCOMPARE(other.db->getPendingSyncCount(f.bizId), 0);
        QCOMPARE(serviceStock(f, kMilk), std::make_pair(qint64(18), qint64(18)));
        QCOMPARE(milkAt(*f.db, kApapa), 18);
    }

    // A batch moved online is one batch at the destination, the same on
    // both computers and at the service: no row of this computer's own
    // left behind (emptied by the pull).
    void aTransferMadeOnlineLeavesOneBatchThere()
    {
        StoreFixture f;
        seedWarehouseMilk(f, 78);
        const QString key = QStringLiteral("key-move");
        QVERIFY(waitTask(f.db->transferBatchAtService(QStringLiteral("b-milk"), kLekki, 30, QString(), key)));
        QVERIFY(f.db->transferBatch(QStringLiteral("b-milk"), kLekki, 30, QString(), true, key));
        sendAll(f, *f.db);
        OtherComputer other(f);
        pullWhole(f, *f.db);
        const auto idsAt = [&](AppDatabase &db) {
            QStringList ids;
            for (const QJsonObject &row :
                 AppDatabaseTestAccess(db).select(QStringLiteral("SELECT id, qty FROM inventory_batches WHERE "
                                                                 "item_id = ? AND location_id = ? ORDER BY id"),
                                                  {kMilk, kLekki}))
                ids << row.value(QStringLiteral("id")).toString() + u':'
                        + QString::number(row.value(QStringLiteral("qty")).toInteger());
            return ids;
        };
        QCOMPARE(idsAt(*f.db), QStringList{key + QStringLiteral(":30")});
        QCOMPARE(idsAt(*other.db), idsAt(*f.db));
    }

    // Both computers move stock out of one batch of 25 while the service is
    // down: the other computer's 20 reach it first, and this computer, having
    // pulled that move, has its own 15 refused. The undo shows the service's
    // figures at once (5 left at the source, the other's 20 at Lekki), never
    // this computer's older copy of the source with its 15 put back, also
    // when a pull that read the service before the refusal is going.
    void aRefusedMoveShowsTheServicesStockAtOnce_data()
    {
        QTest::addColumn<bool>("pullGoing");
        QTest::newRow("no pull going") << false;
        QTest::newRow("a pull read before the refusal") << true;
    }
    void aRefusedMoveShowsTheServicesStockAtOnce()
    {
        QFETCH(bool, pullGoing);
        StoreFixture f;
        seedWarehouseMilk(f, 25);
        OtherComputer other(f);
        f.fake.scriptReply(QStringLiteral("/api/inventory/batches/b-milk/transfer/"), {503}, -1, "POST");
        QVERIFY(f.db->transferBatch(QStringLiteral("b-milk"), kLekki, 15, QString()));
        QVERIFY(other.db->transferBatch(QStringLiteral("b-milk"), kLekki, 20, QString()));
        sendAll(f, *f.db);
        sendAll(f, *other.db);
        f.fake.clearScripts();
        sendAll(f, *other.db);
        QCOMPARE(serviceStock(f, kMilk), std::make_pair(qint64(25), qint64(25)));
        pullWhole(f, *f.db);
        QCOMPARE(milkAt(*f.db, kApapa), 10);
        QCOMPARE(milkAt(*f.db, kLekki), 35);

        std::optional<QCoro::Task<AppDatabase::PullResult>> pull;
        if (pullGoing) {
            f.fake.holdAnswers(QStringLiteral("/api/inventory/"));
            pull.emplace(f.db->pullRecentChanges(f.bizId));
            QTRY_COMPARE(f.fake.heldAnswers(), 1);
            f.fake.stopHolding();
        }
        QCoro::Task<int> sending = background::sendPendingCalls(*f.db);
        if (pull) {
            // Refused and undone while the pull's list is on its way.
            QTRY_COMPARE(
                f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls WHERE refused_at IS NOT NULL")).toInt(),
                1);
            f.fake.releaseAnswers();
            QVERIFY(waitTask(std::move(*pull)).complete);
        }
        waitTask(std::move(sending));

        QCOMPARE(f.db->refusedTransferLines(f.bizId).size(), 1);
        QCOMPARE(milkAt(*f.db, kApapa), 5);
        QCOMPARE(milkAt(*f.db, kLekki), 20);
        QCOMPARE(stockOf(*f.db, kMilk), 25);
        QCOMPARE(itemQtyOf(*f.db, kMilk), 25);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
    }

    // Another computer's act on the same stock reached the service first, so
    // this computer's move, dispatch or receipt, made offline, is refused
    // when it is sent, while a pull that read the service before the
    // refusal is on its way. Across the refusal the file never holds more
    // of the item than the service has: the undo writes the service's
    // figures at once, which that pull leaves as they are, never this
    // computer's older copy with the stock put back (which a pull landing
    // next would add the other computer's stock to). When the service's
    // figures cannot be read, nothing is put back; the pull brings them.
    void aRefusalNeverShowsMoreStockThanTheServiceHas_data()
    {
        QTest::addColumn<MilkAct>("act");
        QTest::addColumn<bool>("serviceRead");
        QTest::newRow("a move") << MilkAct::Move << true;
        QTest::newRow("a dispatch") << MilkAct::Dispatch << true;
        QTest::newRow("a receipt") << MilkAct::Receipt << true;
        QTest::newRow("a move, the item not read") << MilkAct::Move << false;
        QTest::newRow("a dispatch, the item not read") << MilkAct::Dispatch << false;
        QTest::newRow("a receipt, the item not read") << MilkAct::Receipt << false;
    }
    void aRefusalNeverShowsMoreStockThanTheServiceHas()
    {
        QFETCH(MilkAct, act);
        QFETCH(bool, serviceRead);
        StoreFixture f;
        seedWarehouseMilk(f, act == MilkAct::Move ? 25 : 78);
        if (act == MilkAct::Receipt) {
            f.db->dispatchWaybillFromWarehouse(f.bizId, kApapa, milkLines(60), QString(), QStringLiteral("staff-1"),
                                               QStringLiteral("Bola"), kLekki);
            sendAll(f, *f.db);
        }
        OtherComputer other(f);
        milkActRefusedLater(f, other, act);
        const qint64 atService = serviceStock(f, kMilk).second;
        QCOMPARE(atService, act == MilkAct::Move ? qint64(25) : qint64(78));
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls")).toInt(), 1);
        if (!serviceRead)
            f.fake.scriptReply(QStringLiteral("/api/inventory/%1/").arg(kMilk), {503}, -1, "GET");

        FiguresOnEachCommit seen(*f.db, kMilk);
        f.fake.holdAnswers(QStringLiteral("/api/inventory/"));
        QCoro::Task<AppDatabase::PullResult> pull = f.db->pullRecentChanges(f.bizId);
        QTRY_COMPARE(f.fake.heldAnswers(), 1);
        f.fake.stopHolding();
        QCoro::Task<int> sending = background::sendPendingCalls(*f.db);
        QTRY_COMPARE(
            f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls WHERE refused_at IS NOT NULL")).toInt(), 1);
        f.fake.releaseAnswers();
        QVERIFY(waitTask(std::move(pull)).complete);
        waitTask(std::move(sending));
        QVERIFY(f.waitForBackground());

        QVERIFY(!seen.figures.isEmpty());
        QVERIFY2(seen.highest() <= atService,
                 qPrintable(QStringLiteral("%1 held where the service has %2").arg(seen.highest()).arg(atService)));
        // Read, the service's figures are what the refusal's commit leaves.
        if (serviceRead)
            QCOMPARE(seen.figures.first(), std::make_pair(atService, atService));
        QCOMPARE(f.db->refusedTransferLines(f.bizId).size(), 1);
        QCOMPARE(stockOf(*f.db, kMilk), atService);
        QCOMPARE(itemQtyOf(*f.db, kMilk), atService);
        f.fake.clearScripts();
        pullWhole(f, *f.db);
        QCOMPARE(stockOf(*f.db, kMilk), atService);
        QCOMPARE(itemQtyOf(*f.db, kMilk), atService);
        QCOMPARE(serviceStock(f, kMilk), std::make_pair(atService, atService));
    }

    // A batch this computer made with the service down (a shipment received
    // at the branch, stock moved to another place) keeps its stock through a
    // pull that read the stock list before its call reached the service:
    // the call goes while the list is on its way, and that list, which does
    // not name the batch yet, leaves it as it is here.
    void aBatchMadeOfflineKeepsItsStockThroughAnOlderList_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::newRow("a shipment received") << true;
        QTest::newRow("stock moved") << false;
    }
    void aBatchMadeOfflineKeepsItsStockThroughAnOlderList()
    {
        QFETCH(bool, receipt);
        StoreFixture f;
        seedWarehouseMilk(f, 78);
        if (receipt) {
            f.fake.scriptReply(kDispatchPath, {503}, -1, "POST");
            const Waybill sent = f.db->dispatchWaybillFromWarehouse(f.bizId, kApapa, milkLines(20), QString(),
                                                                    QStringLiteral("staff-1"), QStringLiteral("Bola"),
                                                                    kMainShop);
            f.fake.scriptReply(QStringLiteral("/api/inventory/waybills/%1/receive/").arg(sent.id), {503}, -1, "POST");
            receiveAsked(*f.db, sent, QStringLiteral("Bola"));
        } else {
            f.fake.scriptReply(QStringLiteral("/api/inventory/batches/b-milk/transfer/"), {503}, -1, "POST");
            QVERIFY(f.db->transferBatch(QStringLiteral("b-milk"), kMainShop, 20, QString()));
        }
        sendAll(f, *f.db);
        QCOMPARE(milkAt(*f.db, kMainShop), 20);
        QVERIFY(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls")).toInt() > 0);

        f.fake.clearScripts();
        f.fake.holdAnswers(QStringLiteral("/api/inventory/"));
        QCoro::Task<AppDatabase::PullResult> pull = f.db->pullRecentChanges(f.bizId);
        QTRY_COMPARE(f.fake.heldAnswers(), 1);
        f.fake.stopHolding();
        waitTask(background::sendPendingCalls(*f.db));
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls")).toInt(), 0);
        QCOMPARE(serviceStock(f, kMilk), std::make_pair(qint64(78), qint64(78)));
        f.fake.releaseAnswers();
        QVERIFY(waitTask(std::move(pull)).complete);

        QCOMPARE(milkAt(*f.db, kMainShop), 20);
        QCOMPARE(milkAt(*f.db, kApapa), 58);
        QCOMPARE(stockOf(*f.db, kMilk), 78);
        QCOMPARE(itemQtyOf(*f.db, kMilk), 78);
        pullWhole(f, *f.db);
        QCOMPARE(milkAt(*f.db, kMainShop), 20);
        QCOMPARE(stockOf(*f.db, kMilk), 78);
    }

    // A move asked of the service first and stored here while a pull's
    // stock list, read before the move, is on its way: that pull leaves the
    // moved stock as the move left it, with no moment showing the source's
    // older figure beside the new batch.
    void aMoveAskedFirstStandsOverAnOlderList()
    {
        StoreFixture f;
        seedWarehouseMilk(f, 78);
        f.fake.holdAnswers(QStringLiteral("/api/inventory/"));
        QCoro::Task<AppDatabase::PullResult> pull = f.db->pullRecentChanges(f.bizId);
        QTRY_COMPARE(f.fake.heldAnswers(), 1);
        f.fake.stopHolding();
        const QString key = QStringLiteral("key-move");
        QVERIFY(waitTask(f.db->transferBatchAtService(QStringLiteral("b-milk"), kLekki, 30, QString(), key)));
        QVERIFY(f.db->transferBatch(QStringLiteral("b-milk"), kLekki, 30, QString(), true, key));
        f.fake.releaseAnswers();
        QVERIFY(waitTask(std::move(pull)).complete);

        QCOMPARE(milkAt(*f.db, kApapa), 48);
        QCOMPARE(milkAt(*f.db, kLekki), 30);
        QCOMPARE(stockOf(*f.db, kMilk), 78);
        QCOMPARE(itemQtyOf(*f.db, kMilk), 78);
        pullWhole(f, *f.db);
        QCOMPARE(milkAt(*f.db, kApapa), 48);
        QCOMPARE(stockOf(*f.db, kMilk), 78);
    }
};

QTEST_GUILESS_MAIN(TestTwoComputers)
#include "tst_two_computers.moc"
