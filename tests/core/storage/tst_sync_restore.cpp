#include "core/storage/pending_pin.h"
#include "core/storage/pin_hash.h"
#include "core/storage/remote_rows.h"
#include "core/storage/sale_recording.h"
#include "core/storage/sync_result.h"
#include "core/storage/sync_runs.h"
#include "core/storage/transaction.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/sale.h"
#include "shared/models/waybill.h"
#include "shared/utils/helpers.h"
#include "shared/utils/app_error.h"
#include "support/demo_records.h"
#include "support/stopped_restore.h"
#include "support/store_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <tuple>

using namespace std::chrono_literals;

namespace {

const QString kOldBiz = QStringLiteral("biz-old");

// The demo business and its owner as the sign-in screen hands them over.
struct Restore
{
    StoreFixture &f;
    Business business;
    AppUser user;

    explicit Restore(StoreFixture &fixture) : f(fixture)
    {
        business = Business::fromJson(f.fake.business());
        user = f.restoringOwner();
    }

    QCoro::Task<QStringList> start(bool discardPending = false)
    {
        return f.db->restoreFromCloud(business, user, discardPending);
    }
    // The kinds of records not fully restored.
    QStringList run(bool discardPending = false) { return waitTask(start(discardPending)); }
};

// The development service as scripts/run starts it, on a free port and a
// data file; stopped at the end.
struct DevService
{
    QProcess process;
    QUrl url;

    bool start(const QString &dataFile)
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tovra-dev-service");
        process.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataFile});
        if (!process.waitForStarted(10000))
            return false;
        const QByteArray marker = "listening on ";
        QByteArray seen;
        while (!seen.contains('\n') || !seen.contains(marker)) {
            if (!process.waitForReadyRead(10000))
                return false;
            seen += process.readAllStandardOutput();
        }
        const qsizetype at = seen.indexOf(marker) + marker.size();
        url = QUrl(QString::fromUtf8(seen.mid(at, seen.indexOf('\n', at) - at).trimmed()));
        return url.isValid() && url.port() > 0;
    }

    // Stopped the hard way, as a closed terminal or a crash stops it.
    ~DevService()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

// The message of the AppError the task ends with; empty when it ends well.
QString failureOf(QCoro::Task<QStringList> &&task)
{
    try {
        waitTask(std::move(task));
    } catch (const AppError &e) {
        return e.message();
    }
    return QString();
}

// Every table of the file, the outbox included.
QStringList allTables(StoreFixture &f)
{
    QStringList names;
    for (const QJsonObject &row : f.sql().select(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

// The connection's own row triggers, by name.
QStringList rowTriggers(StoreFixture &f)
{
    QStringList names;
    for (const QJsonObject &row :
         f.sql().select(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'trigger' ORDER BY name")))
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

// Inserts one row of another business that fills every column without a
// default: text columns hold "old-<table>", numbers 1.
void insertOldRow(StoreFixture &f, const QString &table)
{
    QJsonObject row;
    const auto columns = f.sql().select(
        QStringLiteral("SELECT name, type, \"notnull\" AS nn, dflt_value AS d, pk FROM pragma_table_info(?)"), {table});
    for (const QJsonObject &c : columns) {
        const QString name = c.value(QStringLiteral("name")).toString();
        const QString type = c.value(QStringLiteral("type")).toString();
        if (name == QLatin1String("biz_id"))
            row.insert(name, kOldBiz);
        else if (type == QLatin1String("TEXT"))
            row.insert(name, QStringLiteral("old-") + table);
        else if (c.value(QStringLiteral("pk")).toInteger() == 1 || c.value(QStringLiteral("nn")).toInteger() == 1)
            row.insert(name, 1);
    }
    f.sql().insert(table, row);
}

// How many rows of the table still hold the marker of insertOldRow.
int oldRows(StoreFixture &f, const QString &table)
{
    const auto columns = f.sql().select(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
    for (const QJsonObject &c : columns) {
        if (c.value(QStringLiteral("type")).toString() == QLatin1String("TEXT")
            && c.value(QStringLiteral("name")).toString() != QLatin1String("biz_id"))
            return f.sql()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                            .arg(table, c.value(QStringLiteral("name")).toString()),
                        {QStringLiteral("old-") + table})
                .toInt();
    }
    return -1;
}

// A sale row of `bizId` waiting (synced 0) or pushed (1).
void insertSale(StoreFixture &f, const QString &id, const QString &bizId, int synced)
{
    f.sql().insert(QStringLiteral("sales"), QJsonObject{
                                                {QStringLiteral("id"), id},
                                                {QStringLiteral("biz_id"), bizId},
                                                {QStringLiteral("ref"), QStringLiteral("QV1")},
                                                {QStringLiteral("staff_id"), QStringLiteral("u-1")},
                                                {QStringLiteral("synced"), synced},
                                                {QStringLiteral("created_at"), QStringLiteral("2025-03-05T09:07:00.000")},
                                            });
}

// A row of this business that fills every column without a default: the
// given id and push state, text columns "x", numbers 1.
void insertRowOf(StoreFixture &f, const QString &table, const QString &id, int synced)
{
    QJsonObject row;
    const auto columns = f.sql().select(
        QStringLiteral("SELECT name, type, \"notnull\" AS nn, pk FROM pragma_table_info(?)"), {table});
    for (const QJsonObject &c : columns) {
        const QString name = c.value(QStringLiteral("name")).toString();
        if (name == QLatin1String("id"))
            row.insert(name, id);
        else if (name == QLatin1String("biz_id"))
            row.insert(name, f.bizId);
        else if (name == QLatin1String("synced"))
            row.insert(name, synced);
        else if (c.value(QStringLiteral("type")).toString() == QLatin1String("TEXT"))
            row.insert(name, QStringLiteral("x"));
        else if (c.value(QStringLiteral("pk")).toInteger() == 1 || c.value(QStringLiteral("nn")).toInteger() == 1)
            row.insert(name, 1);
    }
    f.sql().insert(table, row);
}

int count(StoreFixture &f, const QString &table)
{
    return f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}


const QString kT = QStringLiteral("2025-03-05T09:07:00.000");
const QString kT2 = QStringLiteral("2025-03-06T10:00:00.000");

QJsonObject obj(std::initializer_list<QPair<QString, QJsonValue>> pairs)
{
    QJsonObject o;
    for (const auto &p : pairs)
        o.insert(p.first, p.second);
    return o;
}

// A business on the service with one record of every list the restore
// reads, each leaving out some keys to show what the restore makes of them.
void seedLists(StoreFixture &f)
{
    FakeService::Account cashier;
    cashier.id = QStringLiteral("u-cashier");
    cashier.name = QStringLiteral("Bisi");
    cashier.phone = QStringLiteral("08030000002");
    cashier.pin = QStringLiteral("5555");
    cashier.role = QStringLiteral("cashier");
    cashier.extra.insert(QStringLiteral("created_at"), kT);
    f.fake.addAccount(cashier);

    f.fake.setCollection("/api/staff/locations/",
                         {obj({{"id", "loc-1"}, {"name", "Main"}, {"type", "branch"}, {"is_default", true},
                               {"created_at", kT}, {"updated_at", kT}})});
    f.fake.setCollection("/api/staff/positions/",
                         {obj({{"id", "pos-1"}, {"name", "Supervisor"}, {"permissions", QJsonArray{"void_sale"}},
                               {"created_at", kT}, {"updated_at", kT}})});
    f.fake.setCollection(
        "/api/inventory/",
        {obj({{"id", "item-1"}, {"name", "Milo"}, {"category", "Drinks"}, {"description", "400g tin"},
              {"unit", "Tin"}, {"qty", 5}, {"cost_price", 900}, {"selling_price", 1200}, {"low_alert", 2},
              {"created_at", kT}, {"updated_at", kT},
              {"batches", QJsonArray{obj({{"id", "batch-1"}, {"location", "loc-1"}, {"qty", 5}, {"cost_price", 900},
                                          {"created_at", kT}, {"updated_at", kT},
                                          {"events", QJsonArray{obj({{"id", 17}, {"kind", "received"}, {"qty", 5},
                                                                     {"created_at", kT}})}}})}},
              {"units", QJsonArray{obj({{"id", "unit-1"}, {"serial_no", "SN1"}, {"cost_price", 150000},
                                        {"selling_price", 180000}, {"created_at", kT}, {"updated_at", kT},
                                        {"events", QJsonArray{obj({{"id", 42}, {"kind", "received"},
                                                                   {"created_at", kT}})}}})}}})});
    f.fake.setCollection("/api/inventory/returns/",
                         {obj({{"id", "ret-1"}, {"original_unit", "unit-1"}, {"original_sale", "sale-1"},
                               {"kind", "exchange"}, {"cost_reversed", 150000}, {"exchange_sale", "sale-2"},
                               {"created_at", kT}})});
    f.fake.setCollection("/api/sales/",
                         {obj({{"id", "sale-1"}, {"biz_id", "server-biz"}, {"ref", "QV1"}, {"items", QJsonArray{}},
                               {"total", 10000}, {"discount", 500}, {"vat_amount", 712.5}, {"type", "cash"},
                               {"location", "loc-1"}, {"created_at", kT}})});
    f.fake.setCollection("/api/finance/income/",
                         {obj({{"id", "inc-1"}, {"description", "Sale QV1"}, {"category", "Sales"}, {"amount", 10000},
                               {"date", kT}, {"location", "loc-1"}, {"created_at", kT}})});
    f.fake.setCollection("/api/finance/expenses/",
                         {obj({{"id", "exp-1"}, {"description", "Fuel"}, {"category", "Transport"}, {"amount", 2000},
                               {"date", kT}, {"location", "loc-1"}, {"voided", true}, {"created_at", kT}})});
    f.fake.setCollection("/api/credit/", {obj({{"id", "debt-1"}, {"name", "Bayo"}, {"total_owed", 500},
                                               {"created_at", kT}, {"updated_at", kT}})});
    f.fake.setCollection("/api/students/", {obj({{"id", "stu-1"}, {"name", "Ada"}, {"total_fee", 50000},
                                                 {"start_date", kT}, {"created_at", kT}, {"updated_at", kT}})});
    f.fake.setCollection("/api/inventory/services/",
                         {obj({{"id", "svc-1"}, {"name", "Repair"}, {"price", 5000}, {"created_at", kT}})});
    f.fake.setCollection("/api/restaurant/day-lines/",
                         {obj({{"id", "dl-1"}, {"item", "item-1"}, {"business_date", "2025-03-05"},
                               {"opened_at", kT}})});
    f.fake.setCollection("/api/inventory/categories/",
                         {obj({{"id", "cat-1"}, {"name", "Drinks"}, {"created_at", kT}})});
    f.fake.setCollection("/api/inventory/unit-types/",
                         {obj({{"id", "ut-1"}, {"name", "Tin"}, {"created_at", kT}})});
    f.fake.setCollection("/api/payroll/employees/",
                         {obj({{"id", "emp-1"}, {"name", "Chidi"}, {"date_joined", kT}, {"basic_salary", 50000},
                               {"commission_percent", 0}, {"tax_percent", 0}, {"created_at", kT},
                               {"updated_at", kT}})});
    auto slip = [](const char *id) {
        return obj({{"id", id}, {"employee", "emp-1"}, {"employee_name", "Chidi"}, {"period_start", kT},
                    {"period_end", kT2}, {"basic_salary", 50000}, {"commission_earned", 0}, {"gross_pay", 50000},
                    {"tax_amount", 0}, {"total_deductions", 0}, {"net_pay", 50000}, {"paid_at", kT2},
                    {"created_at", kT2}});
    };
    QJsonObject paid = slip("slip-paid");
    paid.insert("paid", true);
    QJsonObject unpaid = slip("slip-unpaid");
    unpaid.insert("paid", false);
    f.fake.setCollection("/api/payroll/payslips/", {paid, unpaid, slip("slip-unsaid")});
    f.fake.setCollection("/api/pos/", {obj({{"id", "ptx-1"}, {"ref", "QV2"}, {"type", "withdrawal"}, {"amount", 10000},
                                            {"commission", 100}, {"float_before", 50000}, {"float_after", 40000},
                                            {"location", "loc-1"}, {"created_at", kT}})});
    f.fake.setCollection("/api/audit/", {obj({{"id", "aud-1"}, {"action", "void_sale"}, {"entity_type", "sale"},
                                              {"created_at", kT}})});
    f.fake.setCollection("/api/proforma/", {obj({{"id", "pf-1"}, {"ref", "PF1"}, {"customer_name", "Bayo"},
                                                 {"items", QJsonArray{}}, {"discount", 0}, {"tax_rate", 0}, {"valid_until", kT2},
                                                 {"created_at", kT}})});
    f.fake.setCollection("/api/production/batches/",
                         {obj({{"id", "run-1"}, {"finished_item", "item-1"}, {"qty_produced", 10}, {"materials_cost", 4000},
                               {"other_cost", 0}, {"created_at", kT}}),
                          obj({{"id", "run-2"}, {"finished_item", "item-gone"}, {"materials_cost", 0},
                               {"other_cost", 0}, {"created_at", kT}})});
    f.fake.setCollection("/api/restaurant/combos/",
                         {obj({{"id", "combo-1"}, {"name", "Meal"}, {"price", 3000}, {"created_at", kT}})});
    f.fake.setCollection("/api/restaurant/dish-recipes/",
                         {obj({{"id", "dish-1"}, {"finished_item", "item-1"}, {"created_at", kT}})});
    f.fake.setCollection("/api/finance/suppliers/",
                         {obj({{"id", "sup-1"}, {"name", "Depot"}, {"items", "Milo, Peak"}, {"created_at", kT}})});
}

// Each list of the restore: the path it is read from and the tables it fills.
struct ListCase
{
    const char *path;
    QStringList tables;
    const char *kind; // how the restore names the list when it is not whole
};

const QList<ListCase> &listCases()
{
    static const QList<ListCase> cases{
        {"/api/staff/members/", {"users"}, "staff"},
        {"/api/business/settings/", {"pos_settings"}, "settings"},
        {"/api/staff/locations/", {"locations"}, "locations"},
        {"/api/staff/positions/", {"positions"}, "positions"},
        {"/api/inventory/",
         {"inventory", "inventory_batches", "inventory_batch_events", "device_units", "device_unit_events"}, "stock"},
        {"/api/inventory/returns/", {"device_returns"}, "device returns"},
        {"/api/sales/", {"sales"}, "sales"},
        {"/api/finance/income/", {"income"}, "income"},
        {"/api/finance/expenses/", {"expenses"}, "expenses"},
        {"/api/credit/", {"debtors"}, "debtors"},
        {"/api/students/", {"students"}, "students"},
        {"/api/inventory/services/", {"services"}, "services"},
        {"/api/restaurant/day-lines/", {"restaurant_day_lines"}, "day lines"},
        {"/api/inventory/categories/", {"inventory_categories"}, "categories"},
        {"/api/inventory/unit-types/", {"inventory_units"}, "unit types"},
        {"/api/payroll/employees/", {"employees"}, "employees"},
        {"/api/payroll/payslips/", {"payslips"}, "payslips"},
        {"/api/pos/", {"pos_transactions"}, "agent transactions"},
        {"/api/audit/", {"audit_log"}, "activity log"},
        {"/api/proforma/", {"proforma_invoices"}, "proforma invoices"},
        {"/api/production/batches/", {"production_batches"}, "production runs"},
        {"/api/restaurant/combos/", {"combos"}, "combos"},
        {"/api/restaurant/dish-recipes/", {"dish_recipes"}, "recipes"},
        {"/api/finance/suppliers/", {"suppliers"}, "suppliers"},
    };
    return cases;
}

// How each list of the restore becomes rows, by the path it is read from.
struct ListMapping
{
    const char *path;
    remote_rows::ListMapper map;
    bool namesFinishedItem = false;
};

const QList<ListMapping> &listMappings()
{
    static const QList<ListMapping> mappings{
        {"/api/staff/locations/", &remote_rows::oneRow<remote_rows::location>},
        {"/api/staff/positions/", &remote_rows::oneRow<remote_rows::position>},
        {"/api/inventory/", &remote_rows::inventoryItem},
        {"/api/inventory/returns/", &remote_rows::oneRow<remote_rows::deviceReturn>},
        {"/api/sales/", &remote_rows::oneRow<remote_rows::sale>},
        {"/api/finance/income/", &remote_rows::oneRow<remote_rows::income>},
        {"/api/finance/expenses/", &remote_rows::oneRow<remote_rows::expense>},
        {"/api/credit/", &remote_rows::oneRow<remote_rows::debtor>},
        {"/api/students/", &remote_rows::oneRow<remote_rows::student>},
        {"/api/inventory/services/", &remote_rows::oneRow<remote_rows::service>},
        {"/api/restaurant/day-lines/", &remote_rows::oneRow<remote_rows::dayLine>},
        {"/api/inventory/categories/", &remote_rows::oneRow<remote_rows::inventoryCategory>},
        {"/api/inventory/unit-types/", &remote_rows::oneRow<remote_rows::inventoryUnit>},
        {"/api/payroll/employees/", &remote_rows::oneRow<remote_rows::employee>},
        {"/api/payroll/payslips/", &remote_rows::oneRow<remote_rows::payslip>},
        {"/api/pos/", &remote_rows::oneRow<remote_rows::posTransaction>},
        {"/api/audit/", &remote_rows::oneRow<remote_rows::auditEntry>},
        {"/api/proforma/", &remote_rows::oneRow<remote_rows::proforma>},
        {"/api/production/batches/", &remote_rows::oneRow<remote_rows::productionBatch>, true},
        {"/api/restaurant/combos/", &remote_rows::oneRow<remote_rows::combo>},
        {"/api/restaurant/dish-recipes/", &remote_rows::oneRow<remote_rows::dishRecipe>},
        {"/api/finance/suppliers/", &remote_rows::oneRow<remote_rows::supplier>},
    };
    return mappings;
}

// Every row of the tables the lists fill (the accounts and the agent desk
// settings aside), table by table, each in id order.
QMap<QString, QList<QJsonObject>> listedRows(StoreFixture &f)
{
    QMap<QString, QList<QJsonObject>> rows;
    for (const ListCase &c : listCases()) {
        for (const QString &table : c.tables) {
            if (table != QLatin1String("users") && table != QLatin1String("pos_settings"))
                rows.insert(table, f.sql().select(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table)));
        }
    }
    return rows;
}
} // namespace

// The rows of `table` as text, one compact JSON object per row, sorted, for
// comparing two computers: those that meet `condition`, without the
// `ignored` columns, and with the `presence` columns reduced to whether
// they hold a value.
QStringList tableRows(StoreSql &sql, const QString &table, const QStringList &ignored,
                      const QStringList &presence = {}, const QString &condition = {})
{
    QStringList rows;
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
    for (QJsonObject row : sql.select(QStringLiteral("SELECT * FROM %1").arg(table) + where)) {
        for (const QString &column : ignored)
            row.remove(column);
        for (const QString &column : presence)
            row.insert(column, !row.value(column).isNull() && !row.value(column).isUndefined());
        rows << QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
    }
    rows.sort();
    return rows;
}

// The rows of one side missing on the other, a few of each, for a failure's message.
QString rowsApart(const QStringList &first, const QStringList &second)
{
    QString text;
    for (const auto &[side, mine, theirs] : {std::tuple{"first only: ", &first, &second},
                                             std::tuple{"second only: ", &second, &first}}) {
        int shown = 0;
        for (const QString &row : *mine) {
            if (!theirs->contains(row) && shown++ < 3)
                text += QLatin1String(side) + row + QLatin1Char('\n');
        }
    }
    return text;
}

class TestSyncRestore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A computer that held another business keeps only the four kept
    // tables' rows of it; every other table is emptied before the restore
    // writes the new business.
    void wipeEmptiesAllButTheKeptTables()
    {
        StoreFixture f;
        const QStringList kept{QStringLiteral("customer_credits"), QStringLiteral("customer_payments"),
                               QStringLiteral("positions"), QStringLiteral("restaurant_day_lines")};
        QStringList tables = allTables(f);
        tables.removeAll(QStringLiteral("pending_calls"));
        tables.removeAll(QStringLiteral("pending_form_keys"));
        tables.removeAll(QStringLiteral("student_fee_links"));
        tables.removeAll(QStringLiteral("student_days_marked"));
        QCOMPARE(tables.size(), 42);
        for (const QString &table : allTables(f))
            insertOldRow(f, table);
        for (const QString &table : allTables(f))
            QVERIFY2(oldRows(f, table) == 1, qPrintable(table));

        Restore(f).run(true);

        for (const QString &table : allTables(f)) {
            const int expected = kept.contains(table) ? 1 : 0;
            QVERIFY2(oldRows(f, table) == expected, qPrintable(table));
        }
        // The device settings went with app_meta: the next pull is a full one.
        QVERIFY(!f.db->getMeta(QStringLiteral("last_pull_at")));
        QCOMPARE(f.db->getBusiness()->id, f.bizId);
        QCOMPARE(f.db->getSessionUserId(), std::optional<QString>(f.ownerId));
    }

    // The tables a restore keeps (it cannot read them back whole) still
    // lose what would be pushed again: a restore the rows that wait (the
    // user was told they would be lost), a reset every row (the service's
    // copy is gone).
    void keptTablesLoseWhatCouldBePushedAgain_data()
    {
        QTest::addColumn<bool>("afterReset");
        QTest::newRow("restore, discarding what waits") << false;
        QTest::newRow("restore after a reset") << true;
    }

    void keptTablesLoseWhatCouldBePushedAgain()
    {
        QFETCH(bool, afterReset);
        StoreFixture f;
        // The service cannot take what waits before the wipe.
        ApiClient unreachable(QUrl(QStringLiteral("http://127.0.0.1:1")), f.keys, StoreFixture::shortTimeouts());
        f.db->setApiClient(&unreachable);
        const QStringList tables{QStringLiteral("restaurant_day_lines"), QStringLiteral("customer_credits"),
                                 QStringLiteral("customer_payments")};
        for (const QString &table : tables) {
            insertRowOf(f, table, QStringLiteral("waiting"), 0);
            insertRowOf(f, table, QStringLiteral("pushed"), 1);
        }
        insertRowOf(f, QStringLiteral("positions"), QStringLiteral("waiting"), 0);
        QVERIFY(f.db->getPendingSyncCount(f.bizId) > 0);

        const Restore r(f);
        waitTask(f.db->restoreFromCloud(r.business, r.user, true, afterReset));

        for (const QString &table : tables) {
            QVERIFY2(!f.value(table, QStringLiteral("waiting"), QStringLiteral("id")).isValid(), qPrintable(table));
            QVERIFY2(f.value(table, QStringLiteral("pushed"), QStringLiteral("id")).isValid() == !afterReset,
                     qPrintable(table));
        }
        QCOMPARE(f.value(QStringLiteral("positions"), QStringLiteral("waiting"), QStringLiteral("synced")).toInt(), 0);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        f.db->setApiClient(f.api.get());
    }

    // The calls the service refused for good outlive a restore of their
    // business: they hold nothing back, and "Why some items are stuck"
    // still lists them until they are dismissed (the restored records are
    // the service's, without those changes). Calls that wait, and refused
    // calls of another business, go; after a reset every call goes.
    void refusedCallsOfTheBusinessOutliveARestore_data()
    {
        QTest::addColumn<bool>("afterReset");
        QTest::newRow("restore, discarding what waits") << false;
        QTest::newRow("restore after a reset") << true;
    }

    void refusedCallsOfTheBusinessOutliveARestore()
    {
        QFETCH(bool, afterReset);
        StoreFixture f;
        // The call that waits cannot be sent before the wipe.
        ApiClient unreachable(QUrl(QStringLiteral("http://127.0.0.1:1")), f.keys, StoreFixture::shortTimeouts());
        f.db->setApiClient(&unreachable);
        const auto addCall = [&f](const QString &bizId, const QString &label, bool refused) {
            f.sql().insert(QStringLiteral("pending_calls"),
                           QJsonObject{{"biz_id", bizId},
                                       {"kind", "void_income"},
                                       {"method", "POST"},
                                       {"path", "/api/finance/income/" + label + "/void/"},
                                       {"label", label},
                                       {"created_at", kT},
                                       {"last_error", refused ? QJsonValue("400 {detail: Invalid}") : QJsonValue()},
                                       {"refused_at", refused ? QJsonValue(kT2) : QJsonValue()}});
        };
        addCall(f.bizId, QStringLiteral("refused here"), true);
        addCall(f.bizId, QStringLiteral("waiting here"), false);
        addCall(kOldBiz, QStringLiteral("refused elsewhere"), true);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 1);

        const Restore r(f);
        waitTask(f.db->restoreFromCloud(r.business, r.user, true, afterReset));

        const QStringList kept =
            afterReset ? QStringList{}
                       : QStringList{QStringLiteral("The service refused the refused here: Invalid. Nothing more is "
                                                    "sent for it; check it on this computer and do it again if it "
                                                    "is still needed.")};
        QCOMPARE(f.db->refusedCallLines(f.bizId), kept);
        QCOMPARE(count(f, QStringLiteral("pending_calls")), kept.size());
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        f.db->setApiClient(f.api.get());
        QCOMPARE(f.db->dismissRefusedCalls(f.bizId), kept.size());
    }

    // The wipe empties tables without their row triggers (SQLite then
    // truncates instead of deleting row by row); every trigger must be back
    // afterwards, or a row edited while its push is on its way would later
    // be marked pushed. A failed wipe keeps them too (below).
    void rowTriggersSurviveTheWipe()
    {
        StoreFixture f;
        const QStringList before = rowTriggers(f);
        QVERIFY(before.contains(QStringLiteral("tovra_track_sales_update")));

        Restore(f).run(true);
        QCOMPARE(rowTriggers(f), before);
    }

    void lastPullTimeIsGoneAfterARestore()
    {
        StoreFixture f;
        f.db->setMeta(QStringLiteral("last_pull_at"), QStringLiteral("2025-03-05T09:07:00.000"));
        f.db->setMeta(QStringLiteral("active_location_id"), QStringLiteral("loc-1"));
        Restore(f).run();
        QVERIFY(!f.db->getMeta(QStringLiteral("last_pull_at")));
        QVERIFY(!f.db->getMeta(QStringLiteral("active_location_id")));
    }

    // Rows of the restored business that the service has not received stop
    // the restore before anything is emptied, unless the caller discards
    // them; rows of another business never do.
    void pendingRowsStopTheWipe_data()
    {
        QTest::addColumn<QString>("rowBiz");
        QTest::addColumn<int>("synced");
        QTest::addColumn<int>("pendingRows");
        QTest::addColumn<bool>("discard");
        QTest::addColumn<bool>("serviceDown");
        QTest::addColumn<QString>("error");

        const QString one = QStringLiteral(
            "1 record has not reached the cloud yet. Connect to the internet and sync before restoring.");
        const QString two = QStringLiteral(
            "2 records have not reached the cloud yet. Connect to the internet and sync before restoring.");
        QTest::newRow("one waiting sale of this business") << QString() << 0 << 1 << false << true << one;
        QTest::newRow("two waiting sales of this business") << QString() << 0 << 2 << false << true << two;
        QTest::newRow("waiting sale, discarded by the caller") << QString() << 0 << 1 << true << true << QString();
        QTest::newRow("pushed sale of this business") << QString() << 1 << 1 << false << true << QString();
        QTest::newRow("waiting sale the service takes before the wipe") << QString() << 0 << 1 << false << false
                                                                        << QString();
        QTest::newRow("waiting sale of another business") << kOldBiz << 0 << 1 << false << true << QString();
    }

    void pendingRowsStopTheWipe()
    {
        QFETCH(QString, rowBiz);
        QFETCH(int, synced);
        QFETCH(int, pendingRows);
        QFETCH(bool, discard);
        QFETCH(bool, serviceDown);
        QFETCH(QString, error);

        StoreFixture f;
        // The one retry before the wipe cannot bring the sales up.
        if (serviceDown)
            f.fake.scriptReply(QStringLiteral("/api/sales/"), {.status = 503}, -1, "POST");
        for (int i = 0; i < pendingRows; ++i)
            insertSale(f, QStringLiteral("local-sale-%1").arg(i), rowBiz.isEmpty() ? f.bizId : rowBiz, synced);
        f.db->setMeta(QStringLiteral("active_location_id"), QStringLiteral("loc-1"));

        QCOMPARE(failureOf(Restore(f).start(discard)), error);
        if (!error.isEmpty()) {
            // Nothing was emptied, and the sync runs again.
            QCOMPARE(count(f, QStringLiteral("sales")), pendingRows);
            QCOMPARE(f.db->getMeta(QStringLiteral("active_location_id")), std::optional<QString>(QStringLiteral("loc-1")));
            QVERIFY(!f.db->getSessionUserId());
            QVERIFY(!syncPaused(*f.db));
        } else {
            // A sale the service took before the wipe comes back from it,
            // pushed; every other local sale is gone with the wipe.
            const bool taken = !serviceDown && synced == 0;
            QCOMPARE(count(f, QStringLiteral("sales")), taken ? pendingRows : 0);
            if (taken)
                QCOMPARE(f.sql().scalar(QStringLiteral("SELECT MIN(synced) FROM sales")).toInt(), 1);
            QCOMPARE(f.db->getSessionUserId(), std::optional<QString>(f.ownerId));
        }
    }

    // A row of a kept table that still waits for its push (a position
    // renamed here) is not overwritten by the service's older copy.
    void waitingRowOfAKeptTableIsNotOverwritten()
    {
        StoreFixture f;
        seedLists(f);
        f.sql().insert(QStringLiteral("positions"), QJsonObject{{"id", "pos-1"},
                                                                {"biz_id", f.bizId},
                                                                {"name", "Lead Cashier"},
                                                                {"permissions", "[]"},
                                                                {"synced", 0},
                                                                {"created_at", kT},
                                                                {"updated_at", kT2}});
        Restore(f).run();
        QCOMPARE(f.value(QStringLiteral("positions"), QStringLiteral("pos-1"), QStringLiteral("name")).toString(),
                 QStringLiteral("Lead Cashier"));
        QCOMPARE(f.value(QStringLiteral("positions"), QStringLiteral("pos-1"), QStringLiteral("synced")).toInt(), 0);
    }

    // The restore writes its lists on a connection of its own; what it
    // leaves in every table is what the store's own connection writes of
    // the same objects, object by object: a business with every list, an
    // object of two lists that the app's reader refuses (left out whole)
    // and a position renamed here that waits for its push (kept).
    void restoredTablesHoldWhatTheStoreConnectionWrites()
    {
        const auto seed = [](StoreFixture &f) {
            seedDemoRecords(f.fake, f.ownerId);
            f.fake.addToCollection(QStringLiteral("/api/sales/"),
                                   obj({{"id", "sale-bad"}, {"ref", "QV-9"}, {"items", QJsonArray{}},
                                        {"total", "abc"}, {"type", "cash"}, {"created_at", kT}}));
            f.fake.addToCollection(QStringLiteral("/api/inventory/"),
                                   obj({{"id", "item-bad"}, {"name", "Peak"}, {"batches", "none"},
                                        {"created_at", kT}, {"updated_at", kT}}));
            f.fake.addToCollection(QStringLiteral("/api/production/batches/"),
                                   obj({{"id", "run-named"}, {"finished_item", "demo-item-1"}, {"qty_produced", 4},
                                        {"materials_cost", 100}, {"other_cost", 0}, {"created_at", kT}}));
        };
        const QJsonObject waiting{{"id", "pos-waiting"}, {"biz_id", QString()},    {"name", "Lead Cashier"},
                                  {"permissions", "[]"}, {"synced", 0},           {"created_at", kT},
                                  {"updated_at", kT2}};
        // Both files hold the first business's rows.
        const auto insertWaiting = [&waiting](StoreFixture &into, const QString &bizId) {
            QJsonObject row = waiting;
            row.insert("biz_id", bizId);
            into.sql().insert(QStringLiteral("positions"), row);
        };

        StoreFixture f;
        seed(f);
        QJsonObject serviceCopy = waiting;
        serviceCopy.insert("name", "Cashier");
        serviceCopy.insert("permissions", QJsonArray{"void_sale"});
        f.fake.addToCollection(QStringLiteral("/api/staff/positions/"), serviceCopy);
        insertWaiting(f, f.bizId);
        QCOMPARE(Restore(f).run(), (QStringList{"sales", "stock"}));

        // The same objects, written object by object through the store's
        // own connection after a restore of nothing.
        StoreFixture g;
        QCOMPARE(Restore(g).run(), QStringList());
        insertWaiting(g, f.bizId);
        const remote_rows::Context context{
            .bizId = f.bizId, .fallbackStaffId = f.ownerId, .dedupBatchEvents = false, .readBack = true};
        QStringList leftOut;
        {
            Transaction tx(*g.db);
            AppDatabaseTestAccess sql(*g.db);
            remote_rows::ListWriter writer(sql, context);
            for (const ListMapping &list : listMappings()) {
                for (const QJsonObject &object : f.fake.collection(QString::fromLatin1(list.path))) {
                    try {
                        QList<remote_rows::Row> rows = list.map(object, context);
                        if (list.namesFinishedItem)
                            remote_rows::nameFinishedItem(sql, rows.first());
                        writer.writeObject(rows);
                    } catch (const std::exception &) {
                        leftOut << object.value("id").toString();
                    }
                }
            }
            tx.commit();
            QCOMPARE(writer.keptLocal(), 1);
        }
        QCOMPARE(leftOut, (QStringList{"item-bad", "sale-bad"}));

        const QMap<QString, QList<QJsonObject>> restored = listedRows(f);
        const QMap<QString, QList<QJsonObject>> expected = listedRows(g);
        QCOMPARE(restored.keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(restored.value(it.key()) == it.value(), qPrintable(it.key()));
        // The fixture reaches what it is meant to show.
        QVERIFY(count(f, QStringLiteral("sales")) > 1);
        QCOMPARE(f.value(QStringLiteral("positions"), QStringLiteral("pos-waiting"), QStringLiteral("name")).toString(),
                 QStringLiteral("Lead Cashier"));
        QCOMPARE(f.value(QStringLiteral("production_batches"), QStringLiteral("run-named"),
                         QStringLiteral("finished_item_name"))
                     .toString(),
                 f.value(QStringLiteral("inventory"), QStringLiteral("demo-item-1"), QStringLiteral("name")).toString());
        for (const char *table : {"sales", "inventory"})
            QCOMPARE(f.sql()
                         .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id IN ('sale-bad', 'item-bad')")
                                     .arg(QLatin1String(table)))
                         .toInt(),
                     0);
    }

    // The lists are written through another connection, whose writes the
    // store's change hooks never see: once the restore ends, every table
    // counts as changed for the shared lists, and the store's own
    // connection reads every row.
    void restoredRowsAreSeenByTheStoreAndItsLists()
    {
        StoreFixture f;
        seedDemoRecords(f.fake, f.ownerId);
        // Taken when the last list is asked for: after the wipe, before the
        // lists are all written.
        quint64 salesBefore = 0;
        quint64 itemsBefore = 0;
        const QString last = QStringLiteral("/api/finance/suppliers/");
        FakeService *service = &f.fake;
        AppDatabase *store = f.db.get();
        f.fake.setHandler("GET", last, [&, service, store](const FakeService::Request &) {
            salesBefore = store->tableGeneration(QStringLiteral("sales"));
            itemsBefore = store->tableGeneration(QStringLiteral("inventory"));
            QJsonArray results;
            for (const QJsonObject &object : service->collection(last))
                results.append(object);
            FakeService::Reply reply;
            reply.body = QJsonObject{{QStringLiteral("results"), results}, {QStringLiteral("next"), QJsonValue()}};
            return reply;
        });
        QCOMPARE(Restore(f).run(), QStringList());
        QVERIFY(salesBefore > 0);
        QVERIFY(f.db->tableGeneration(QStringLiteral("sales")) > salesBefore);
        QVERIFY(f.db->tableGeneration(QStringLiteral("inventory")) > itemsBefore);
        QCOMPARE(qsizetype(f.db->getSalesPage(f.bizId, 1000000).size()), f.fake.collection(QStringLiteral("/api/sales/")).size());
        QCOMPARE(qsizetype(f.db->getSuppliers(f.bizId).size()),
                 f.fake.collection(QStringLiteral("/api/finance/suppliers/")).size());
    }

    // A call kept in the outbox is sent once before the restore counts what
    // waits; once the service has it, nothing stops the restore.
    void waitingCallIsSentBeforeCounting()
    {
        StoreFixture f;
        Restore restore(f);
        f.db->saveBusiness(restore.business);
        const QString path = QStringLiteral("/api/staff/business/update/");
        f.fake.scriptReply(path, {.status = 503}, 1);
        waitTask(f.db->saveBusinessInfo(restore.business, QStringLiteral("3 Marina")));
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 1);

        restore.run();
        QCOMPARE(f.fake.requestsTo(path).size(), 2);
        QCOMPARE(count(f, QStringLiteral("pending_calls")), 0);
    }

    // A push on its way when the restore starts is waited for; its row has
    // then reached the service and does not stop the restore.
    void pushInFlightIsWaitedFor()
    {
        StoreFixture f;
        const QString path = QStringLiteral("/api/finance/suppliers/");
        f.fake.scriptReply(path, {.status = 201, .body = QJsonObject{}, .delay = 400ms}, 1, "POST");
        Supplier supplier;
        supplier.id = QStringLiteral("sup-1");
        supplier.bizId = f.bizId;
        supplier.name = QStringLiteral("Dangote Depot");
        supplier.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
        f.db->upsertSupplier(supplier);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 1);

        QCOMPARE(failureOf(Restore(f).start()), QString());
        QCOMPARE(f.fake.requestsTo(path, "POST").size(), 1);
        QCOMPARE(f.db->getSessionUserId(), std::optional<QString>(f.ownerId));
    }

    // One restore at a time; the retry run and the pull are held back while
    // it runs and run again afterwards.
    void secondRestoreFailsAtOnce()
    {
        StoreFixture f;
        Restore restore(f);
        f.fake.scriptReply(QStringLiteral("/api/business/settings/"),
                           {.status = 200, .body = QJsonObject{}, .delay = 500ms}, -1, "GET");
        auto first = restore.start();
        QVERIFY(QTest::qWaitFor([&] { return syncPaused(*f.db); }));

        auto second = restore.start();
        QVERIFY(second.isReady());
        QCOMPARE(failureOf(std::move(second)), QStringLiteral("A restore is already running."));
        QVERIFY(!SyncRunSlot(*f.db, SyncRun::Retry));
        QVERIFY(!SyncRunSlot(*f.db, SyncRun::Pull));

        QCOMPARE(failureOf(std::move(first)), QString());
        QVERIFY(!syncPaused(*f.db));
        QVERIFY(SyncRunSlot(*f.db, SyncRun::Pull));
        QCOMPARE(failureOf(restore.start()), QString());
    }

    // The caller may stop waiting (a time limit) and go away: the restore
    // runs on to its end with its own copies of what it was given.
    void restoreOutlivesItsCaller()
    {
        StoreFixture f;
        f.fake.scriptReply(QStringLiteral("/api/business/settings/"),
                           {.status = 200, .body = QJsonObject{}, .delay = 300ms}, -1, "GET");
        {
            Restore restore(f);
            auto task = restore.start();
            QVERIFY(QTest::qWaitFor([&] { return syncPaused(*f.db); }));
        } // the task and the records it was given are gone
        QVERIFY(QTest::qWaitFor([&] { return !syncPaused(*f.db); }, 10000));
        QCOMPARE(f.db->getSessionUserId(), std::optional<QString>(f.ownerId));
        QCOMPARE(f.db->getBusiness()->id, f.bizId);
    }

    // The restore writes without flushing each commit to the disk; the
    // connection's own level comes back when it ends, whole, with a list
    // refused, or stopped by records that have not reached the cloud.
    void flushLevelComesBackAfterTheRestore_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("whole") << "whole";
        QTest::newRow("a list refused") << "refused";
        QTest::newRow("stopped by a waiting record") << "stopped";
    }
    void flushLevelComesBackAfterTheRestore()
    {
        QFETCH(QString, ending);
        StoreFixture f;
        seedLists(f);
        const int level = f.sql().scalar(QStringLiteral("PRAGMA synchronous")).toInt();
        QCOMPARE(level, 2);
        // The log is copied into the file by the commits again, as before.
        const int checkpoints = f.sql().scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt();
        QVERIFY(checkpoints > 0);
        if (ending == QLatin1String("refused"))
            f.fake.scriptReply(QStringLiteral("/api/sales/"), {.status = 500}, -1, "GET");
        if (ending == QLatin1String("stopped")) {
            f.sql().exec(QStringLiteral("INSERT INTO income (id, biz_id, description, category, amount, date, synced, "
                                        "created_at) VALUES ('in-wait', ?, 'Tips', 'Other', 5, ?, 0, ?)"),
                         {f.bizId, kT, kT});
            f.fake.scriptReply(QStringLiteral("/api/finance/income/"), {.status = 503}, -1, "POST");
            QVERIFY(!failureOf(Restore(f).start()).isEmpty());
        } else {
            Restore(f).run();
        }
        QCOMPARE(f.sql().scalar(QStringLiteral("PRAGMA synchronous")).toInt(), level);
        QCOMPARE(f.sql().scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), checkpoints);
    }

    // The signed-in account is stored with its PIN hashed and as already
    // sent: it verifies, it is not pushed again, no digits wait anywhere.
    void restoredPinIsHashedAndNotPending()
    {
        StoreFixture f;
        Restore(f).run();
        const QString stored = f.value(QStringLiteral("users"), f.ownerId, QStringLiteral("pin")).toString();
        QVERIFY(isPinHash(stored));
        QVERIFY(!stored.contains(StoreFixture::ownerPin));
        QCOMPARE(f.value(QStringLiteral("users"), f.ownerId, QStringLiteral("synced")).toInt(), 1);
        QVERIFY(f.db->verifyUserPin(f.ownerId, StoreFixture::ownerPin));
        QVERIFY(!f.db->verifyUserPin(f.ownerId, QStringLiteral("9999")));
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        QVERIFY(!waitTask(pendingPin(*f.keys, f.ownerId)));
    }

    // A process that stops half way through a restore leaves the record
    // that it began; the next start runs it again to its end.
    void aRestoreStoppedHalfWayIsFinishedAtTheNextStart_data()
    {
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<bool>("afterServerReset");
        QTest::newRow("at the sales") << "/api/sales/" << false;
        QTest::newRow("at the first list") << "/api/staff/locations/" << false;
        QTest::newRow("at the income, the sales being written") << "/api/finance/income/" << false;
        QTest::newRow("at the last list, after a reset") << "/api/finance/suppliers/" << true;
    }
    void aRestoreStoppedHalfWayIsFinishedAtTheNextStart()
    {
        QFETCH(QString, stopAt);
        QFETCH(bool, afterServerReset);
        StoreFixture f;
        seedLists(f);
        Restore restore(f);
        QTemporaryDir stopped;
        const QString copy = stopped.filePath(QStringLiteral("tovra.db"));
        QVERIFY(restoreStoppedAt(f, restore.business, restore.user, stopAt, copy, afterServerReset));
        // The restore that ran to its end keeps no record of itself.
        QVERIFY(!f.db->unfinishedRestoreBizId());
        const auto count = [](AppDatabase &db, const char *table) {
            return AppDatabaseTestAccess(db).scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
        };
        const int salesWhole = count(*f.db, "sales");
        const int suppliersWhole = count(*f.db, "suppliers");
        QVERIFY(salesWhole > 0);

        // The next start finds the file as the process left it.
        AppDatabase next(copy);
        next.setApiClient(f.api.get());
        QCOMPARE(next.unfinishedRestoreBizId(), std::optional<QString>(f.bizId));
        QCOMPARE(next.getSessionUserId(), std::optional<QString>(f.ownerId));
        QCOMPARE(count(next, "suppliers"), 0);
        if (stopAt == QLatin1String("/api/sales/"))
            QCOMPARE(count(next, "sales"), 0);

        waitTask(next.finishUnfinishedRestore(false));
        QVERIFY(!next.unfinishedRestoreBizId());
        QCOMPARE(count(next, "sales"), salesWhole);
        QCOMPARE(count(next, "suppliers"), suppliersWhole);
        QCOMPARE(next.getSessionUserId(), std::optional<QString>(f.ownerId));
        QCOMPARE(next.getBusiness()->id, f.bizId);
        // The account's PIN is still its stored form, and nothing waits.
        QVERIFY(next.verifyUserPin(f.ownerId, StoreFixture::ownerPin));
        QCOMPARE(next.getPendingSyncCount(f.bizId), 0);
        QVERIFY(QTest::qWaitFor([] { return background::inFlight() == 0; }, 10000));
    }

    // A failure of the first part ends the restore with it and leaves the
    // computer as it was.
    void failedFirstPartLeavesTheFileAsItWas()
    {
        StoreFixture f;
        insertOldRow(f, QStringLiteral("sales"));
        f.db->setMeta(QStringLiteral("active_location_id"), QStringLiteral("loc-1"));
        const QStringList triggers = rowTriggers(f);
        Restore restore(f);
        restore.user.createdAt = DateTime(); // the users row refuses a missing time
        bool failed = false;
        try {
            restore.run();
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(oldRows(f, QStringLiteral("sales")), 1);
        QCOMPARE(f.db->getMeta(QStringLiteral("active_location_id")), std::optional<QString>(QStringLiteral("loc-1")));
        QVERIFY(!f.db->getBusiness());
        QVERIFY(!syncPaused(*f.db));
        QCOMPARE(rowTriggers(f), triggers);
        // Nothing was wiped, so the next start has nothing to finish.
        QVERIFY(!f.db->unfinishedRestoreBizId());
    }

    // A list that fails leaves nothing of it; the lists before and after it
    // are all stored.
    // A list that does not arrive leaves nothing of it; one object of a
    // list that cannot be stored (a value missing, a list that is none, a
    // value the app's reader refuses) is left out and the rest of its list
    // is stored. Either way the restore names the kind that is not whole.
    void failingListIsSkipped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("badObject"); // empty: the service refuses the list
        QTest::addColumn<QStringList>("emptyTables");
        QTest::addColumn<QString>("kind");

        for (const ListCase &c : listCases())
            QTest::newRow(c.path) << QString::fromLatin1(c.path) << QJsonObject{} << c.tables
                                  << QString::fromUtf8(c.kind);
        QTest::newRow("a sale the table refuses")
            << QStringLiteral("/api/sales/") << obj({{"id", "sale-bad"}, {"total", 5}, {"created_at", kT}})
            << QStringList{} << QStringLiteral("sales");
        QTest::newRow("a sale whose total is text")
            << QStringLiteral("/api/sales/")
            << obj({{"id", "sale-bad"}, {"ref", "QV-9"}, {"items", QJsonArray{}}, {"total", "abc"}, {"type", "cash"},
                    {"created_at", kT}})
            << QStringList{} << QStringLiteral("sales");
        QTest::newRow("a sale whose items are no list")
            << QStringLiteral("/api/sales/")
            << obj({{"id", "sale-bad"}, {"ref", "QV-9"}, {"items", "three"}, {"total", 5}, {"type", "cash"},
                    {"created_at", kT}})
            << QStringList{} << QStringLiteral("sales");
        QTest::newRow("an item whose batches are no list")
            << QStringLiteral("/api/inventory/")
            << obj({{"id", "item-bad"}, {"name", "Peak"}, {"batches", "none"}, {"created_at", kT}, {"updated_at", kT}})
            << QStringList{} << QStringLiteral("stock");
        QTest::newRow("a position with a permission that is no text")
            << QStringLiteral("/api/staff/positions/")
            << obj({{"id", "pos-bad"}, {"name", "Odd"}, {"permissions", QJsonArray{1}}, {"created_at", kT},
                    {"updated_at", kT}})
            << QStringList{} << QStringLiteral("positions");
    }

    void failingListIsSkipped()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, badObject);
        QFETCH(QStringList, emptyTables);
        QFETCH(QString, kind);

        StoreFixture f;
        seedLists(f);
        if (badObject.isEmpty())
            f.fake.scriptReply(path, {.status = 500, .body = QJsonObject{{"detail", "Server error"}}}, -1, "GET");
        else
            f.fake.addToCollection(path, badObject);
        QCOMPARE(Restore(f).run(), QStringList{kind});

        for (const ListCase &c : listCases()) {
            for (const QString &table : c.tables) {
                int expected = emptyTables.contains(table) ? 0 : 1;
                if (table == QLatin1String("users"))
                    expected = emptyTables.contains(table) ? 1 : 2; // the restored user is there either way
                if (table == QLatin1String("payslips") && !emptyTables.contains(table))
                    expected = 3;
                if (table == QLatin1String("production_batches") && !emptyTables.contains(table))
                    expected = 2;
                QVERIFY2(count(f, table) == expected,
                         qPrintable(QStringLiteral("%1: %2 rows").arg(table).arg(count(f, table))));
            }
        }
        if (!badObject.isEmpty()) {
            const QString badId = badObject.value("id").toString();
            for (const char *table : {"sales", "inventory", "positions"})
                QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ?").arg(table), {badId})
                             .toInt(),
                         0);
        }
    }

    // A waybill the store could not read back is left out and the restore
    // names the waybills as not whole; the rest of the list reads. Two
    // objects under one id leave the last readable one.
    void aBadWaybillIsLeftOut_data()
    {
        QTest::addColumn<QList<QJsonObject>>("listed");
        QTest::addColumn<QStringList>("notWhole");
        QTest::addColumn<QStringList>("kept"); // "id ref" of each waybill read here
        const QJsonObject good = obj({{"id", "w1"}, {"ref", "WB-1"}, {"to_location", "loc-1"},
                                      {"status", "in_transit"}, {"created_at", kT},
                                      {"items", QJsonArray{obj({{"item_id", "item-1"}, {"name", "Milo"},
                                                                {"qty", 2}, {"unit", "Tin"}})}}});
        const auto bad = [](const char *id, const QString &key, const QJsonValue &value) {
            QJsonObject waybill = obj({{"id", id}, {"ref", "WB-9"}, {"items", QJsonArray{}}, {"created_at", kT}});
            waybill.insert(key, value);
            return waybill;
        };
        const QStringList waybills{QStringLiteral("waybills")};
        QTest::newRow("lines that are no list")
            << QList<QJsonObject>{good, bad("bad1", "items", "two tins")} << waybills << QStringList{"w1 WB-1"};
        QTest::newRow("a line that is no map")
            << QList<QJsonObject>{good, bad("bad1", "items", QJsonArray{7})} << waybills << QStringList{"w1 WB-1"};
        QTest::newRow("a receipt time that is no time")
            << QList<QJsonObject>{good, bad("bad1", "received_at", "soon")} << waybills << QStringList{"w1 WB-1"};
        QTest::newRow("one id twice, the second unreadable")
            << QList<QJsonObject>{good, bad("w1", "items", "two tins")} << waybills << QStringList{"w1 WB-1"};
        QTest::newRow("one id twice, the first unreadable")
            << QList<QJsonObject>{bad("w1", "items", "two tins"), good} << waybills << QStringList{"w1 WB-1"};
        QJsonObject again = good;
        again.insert("ref", "WB-2");
        QTest::newRow("one id twice, both readable")
            << QList<QJsonObject>{good, again} << QStringList{} << QStringList{"w1 WB-2"};
    }
    void aBadWaybillIsLeftOut()
    {
        QFETCH(QList<QJsonObject>, listed);
        QFETCH(QStringList, notWhole);
        QFETCH(QStringList, kept);
        StoreFixture f;
        seedLists(f);
        f.fake.setCollection(QStringLiteral("/api/inventory/waybills/"), listed);
        QCOMPARE(Restore(f).run(), notWhole);
        QStringList read;
        for (const Waybill &waybill : f.db->getWaybills(f.bizId))
            read << waybill.id + QLatin1Char(' ') + waybill.ref;
        QCOMPARE(read, kept);
        QCOMPARE(count(f, QStringLiteral("sales")), 1);
    }

    // A large list is written part by part as its pages come; when a page
    // after the first part fails, nothing of the list stays and the lists
    // after it are still written.
    void listFailingAfterItsFirstPartLeavesNothing()
    {
        StoreFixture f;
        seedLists(f);
        const QString path = QStringLiteral("/api/sales/");
        QList<QJsonObject> sales;
        for (int i = 0; i < 2500; ++i)
            sales << obj({{"id", QStringLiteral("sale-%1").arg(i)}, {"ref", QStringLiteral("QV%1").arg(i)},
                          {"items", QJsonArray{}}, {"total", 100}, {"type", "cash"}, {"created_at", kT}});
        f.fake.setCollection(path, sales);
        FakeService *service = &f.fake;
        int asked = 0;
        f.fake.setHandler("GET", path, [&asked, service, path, sales](const FakeService::Request &request) {
            ++asked;
            const int page = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
            FakeService::Reply reply;
            if (page == 3) {
                reply.status = 503;
                reply.body = QJsonObject{{"detail", "Server busy"}};
                return reply;
            }
            QJsonArray results;
            for (const QJsonObject &sale : sales.mid((page - 1) * 1000, 1000))
                results.append(sale);
            const QString next = service->baseUrl().toString() + path + QStringLiteral("?page=%1").arg(page + 1);
            reply.body = QJsonObject{{"count", sales.size()}, {"next", next}, {"results", results}};
            return reply;
        });
        QCOMPARE(Restore(f).run(), QStringList{QStringLiteral("sales")});
        QVERIFY(asked >= 3);
        QCOMPARE(count(f, QStringLiteral("sales")), 0);
        QCOMPARE(count(f, QStringLiteral("income")), 1);
        QCOMPARE(count(f, QStringLiteral("suppliers")), 1);
        QVERIFY(!f.db->unfinishedRestoreBizId());
    }

    // The development service's demo business comes onto a new computer
    // whole: the restore brings the staff, stock and money, the first pull
    // the customers and what they owe. A new user has something on every
    // screen.
    void demoBusinessArrivesWhole()
    {
        StoreFixture f;
        seedDemoRecords(f.fake, f.ownerId);
        QCOMPARE(Restore(f).run(), QStringList());
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);

        const auto rows = [&](const QString &statement) { return f.sql().scalar(statement).toInt(); };
        // What the demo service holds, counted from its own collections, so
        // a demo that gains records needs no edit here.
        const auto served = [&](const char *path, const std::function<bool(const QJsonObject &)> &keep = {}) {
            const QList<QJsonObject> objects = f.fake.collection(QLatin1String(path));
            return int(std::count_if(objects.begin(), objects.end(),
                                     [&keep](const QJsonObject &o) { return !keep || keep(o); }));
        };
        // The entries of every item's `key` list (its batches, its units).
        const auto servedInItems = [&](const char *key, const std::function<bool(const QJsonObject &)> &keep = {}) {
            int count = 0;
            for (const QJsonObject &item : f.fake.collection(QStringLiteral("/api/inventory/"))) {
                for (const QJsonValue &entry : item.value(QLatin1String(key)).toArray())
                    count += !keep || keep(entry.toObject()) ? 1 : 0;
            }
            return count;
        };
        const auto status = [](const char *wanted) {
            return [wanted](const QJsonObject &o) {
                return o.value(QLatin1String("status")).toString(QStringLiteral("in_stock")) == QLatin1String(wanted);
            };
        };
        const auto commission = [](const QJsonObject &o) {
            return o.value(QLatin1String("category")).toString() == QLatin1String("POS Commission");
        };
        QVERIFY(servedInItems("batches") > 0);
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM users")), int(f.fake.accounts().size()));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM locations")), served("/api/staff/locations/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM positions")), served("/api/staff/positions/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM services")), served("/api/inventory/services/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM inventory")), served("/api/inventory/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM inventory_batches")), servedInItems("batches"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM production_batches")), served("/api/production/batches/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM device_units WHERE status = 'in_stock'")),
                 servedInItems("units", status("in_stock")));
        // Each item holds what its batches hold.
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM inventory i WHERE is_serialized = 0 AND qty != "
                                     "(SELECT SUM(qty) FROM inventory_batches b WHERE b.item_id = i.id)")),
                 0);
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM sales")), served("/api/sales/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM income WHERE category != 'POS Commission'")),
                 served("/api/finance/income/", std::not_fn(commission)));
        // The agent desk: its transactions, each with its commission income, and its settings.
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM pos_transactions")), served("/api/pos/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM income WHERE category = 'POS Commission'")),
                 served("/api/pos/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM income WHERE category = 'POS Commission'")),
                 served("/api/finance/income/", commission));
        QCOMPARE(f.db->getPOSSettings(f.bizId).accounts, (QStringList{"Cash Float", "Moniepoint", "Opay"}));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM expenses")), served("/api/finance/expenses/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM suppliers")), served("/api/finance/suppliers/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM device_returns")), served("/api/inventory/returns/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM device_units WHERE status = 'sold'")),
                 servedInItems("units", status("sold")));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM customers")), served("/api/messaging/customers/"));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE status = 'unpaid'")),
                 served("/api/messaging/invoices/", status("unpaid")));
        // What each customer owes.
        for (const QJsonObject &customer : f.fake.collection(QStringLiteral("/api/messaging/customers/"))) {
            const QString id = customer.value(QLatin1String("id")).toString();
            QCOMPARE(f.sql().scalar(QStringLiteral("SELECT total_owed FROM customers WHERE id = ?"), {id}).toDouble(),
                     customer.value(QLatin1String("total_owed")).toDouble());
        }
        // Nothing of it goes back to the service.
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
    }

    // Made early in the morning (or late at night), the demo holds no sale,
    // desk transaction or money of a time still to come: today's have all
    // happened, in their order, and the desk's float was counted before the
    // first of them (counted after, today's transactions would move a float
    // counted anew again).
    void demoRecordsHaveAllHappened_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::newRow("just after midnight") << 0 << 2;
        QTest::newRow("seven in the morning") << 7 << 5;
        QTest::newRow("after the count, before the first") << 8 << 10;
        QTest::newRow("between two transactions") << 9 << 30;
        QTest::newRow("late at night") << 23 << 50;
    }
    void demoRecordsHaveAllHappened()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        const DateTime now = DateTime::fromLocal(2025, 3, 5, hour, minute);
        FakeService service;
        setClockForTesting([now] { return now; });
        seedDemoRecords(service, QStringLiteral("owner-1"));
        setClockForTesting(nullptr);
        const QJsonObject state = service.saveState();
        const QJsonObject collections = state.value(QStringLiteral("collections")).toObject();
        QList<DateTime> today;
        for (const char *path : {"/api/sales/", "/api/pos/", "/api/finance/income/", "/api/finance/expenses/"}) {
            const QJsonArray objects = collections.value(QLatin1String(path)).toArray();
            QVERIFY2(!objects.isEmpty(), path);
            for (const QJsonValue &object : objects) {
                for (const char *key : {"created_at", "date"}) {
                    const QString text = object.toObject().value(QLatin1String(key)).toString();
                    if (text.isEmpty())
                        continue;
                    const std::optional<DateTime> at = DateTime::parse(text);
                    QVERIFY2(at && *at <= now, qPrintable(QLatin1String(path) + u' ' + text));
                    if (QLatin1String(path) == QLatin1String("/api/pos/") && at->date() == now.date())
                        today << *at;
                }
            }
        }
        QVERIFY(!today.isEmpty());
        QVERIFY(std::is_sorted(today.begin(), today.end()));
        QVERIFY(std::adjacent_find(today.begin(), today.end()) == today.end());
        const std::optional<DateTime> counted = DateTime::parse(
            state.value(QStringLiteral("settings")).toObject().value(QStringLiteral("float_counted_at")).toString());
        QVERIFY(counted && counted->date() == now.date());
        QVERIFY(*counted < *std::min_element(today.begin(), today.end()));
    }

    // A sale recorded here goes to the demo service and comes back as the
    // service keeps it: the pulls after it read every list, and a second
    // computer's restore holds what this one holds.
    void recordedSaleComesBackWhole()
    {
        StoreFixture f;
        seedDemoRecords(f.fake, f.ownerId);
        Restore(f).run();
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);

        const QString item = QStringLiteral("demo-item-1");
        Sale sale;
        sale.id = generateId();
        sale.bizId = f.bizId;
        sale.ref = QStringLiteral("QV-HERE");
        SaleItem line;
        line.id = item;
        line.name = QStringLiteral("Indomie Chicken 70g");
        line.qty = 2;
        line.price = 250;
        line.total = 500;
        line.costPrice = 180;
        sale.items = {line};
        sale.total = 500;
        sale.type = PaymentMode::cash;
        sale.payments = {{PaymentMode::cash, 500}};
        sale.locationId = QStringLiteral("demo-location-1");
        sale.staffId = f.ownerId;
        sale.staffName = QStringLiteral("Demo Owner");
        sale.createdAt = nowLocal();
        SaleRecording recording;
        recording.sale = sale;
        recording.received = 500;
        recording.incomeDescription = QStringLiteral("Sale QV-HERE");
        recording.stock = {{item, 2}};
        f.db->recordSale(recording);
        QVERIFY(f.waitForBackground());
        QCOMPARE(waitTask(f.db->retryPendingSync(f.bizId)).errors, QStringList());
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);

        // Twice: the first pull reads everything since the restore's, the
        // second only what changed.
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);

        QTemporaryDir otherDir;
        AppDatabase other(otherDir.filePath(QStringLiteral("tovra.db")));
        other.setApiClient(f.api.get());
        const Restore owner(f);
        waitTask(other.restoreFromCloud(owner.business, owner.user));
        QVERIFY(waitTask(other.pullRecentChanges(f.bizId)).complete);
        AppDatabaseTestAccess otherSql(other);
        for (const char *table : {"users", "locations", "inventory", "inventory_batches", "device_units",
                                  "inventory_categories", "inventory_units", "sales", "income", "expenses",
                                  "customers", "invoices"}) {
            const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table));
            QVERIFY2(f.sql().scalar(count).toInt() > 0, table);
            QVERIFY2(otherSql.scalar(count).toInt() == f.sql().scalar(count).toInt(), table);
        }
        // The service took the sold quantity from the item's batches (the
        // warehouse keeps its 280).
        const QString stock = QStringLiteral("SELECT SUM(qty) FROM inventory_batches WHERE item_id = ?");
        QCOMPARE(f.sql().scalar(stock, {item}).toInt(), 478);
        QCOMPARE(otherSql.scalar(stock, {item}).toInt(), 478);
        for (const auto &[table, id] : {std::pair{"sales", sale.id}, std::pair{"income", deriveRelatedId(sale.id)}})
            QVERIFY2(otherSql.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ?").arg(QLatin1String(table)),
                                     {id})
                             .toInt()
                         == 1,
                     table);
    }

    // A move and a loss go to the demo service as calls; it applies them to
    // its own stock, so the pulls after them and a second computer's
    // restore hold the same quantities at each location as this one.
    void stockMovesComeBackWhole()
    {
        StoreFixture f;
        seedDemoRecords(f.fake, f.ownerId);
        Restore(f).run();
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);

        const QString item = QStringLiteral("demo-item-1");
        const QString shop = QStringLiteral("demo-location-1");
        const QString store = QStringLiteral("demo-location-2");
        const QString atLocation =
            QStringLiteral("SELECT COALESCE(SUM(qty), 0) FROM inventory_batches WHERE item_id = ? AND location_id = ?");
        const int before = f.sql().scalar(atLocation, {item, shop}).toInt();
        QVERIFY(before > 10);
        const QList<InventoryBatch> batches = f.db->getBatchesForItem(item);
        QVERIFY(!batches.isEmpty());
        f.db->transferBatch(batches.first().id, store, 5, QStringLiteral("to the back"));
        f.db->recordInventoryLoss(item, 3, f.ownerId, QStringLiteral("Demo Owner"), f.bizId, 180,
                                  QStringLiteral("Indomie Chicken 70g"), QStringLiteral("torn"), QStringLiteral("damaged"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(waitTask(f.db->retryPendingSync(f.bizId)).errors, QStringList());
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);

        QTemporaryDir otherDir;
        AppDatabase other(otherDir.filePath(QStringLiteral("tovra.db")));
        other.setApiClient(f.api.get());
        const Restore owner(f);
        waitTask(other.restoreFromCloud(owner.business, owner.user));
        AppDatabaseTestAccess otherSql(other);
        for (const auto &[location, expected] : {std::pair{shop, before - 5 - 3}, std::pair{store, 5}}) {
            QCOMPARE(f.sql().scalar(atLocation, {item, location}).toInt(), expected);
            QCOMPARE(otherSql.scalar(atLocation, {item, location}).toInt(), expected);
        }
    }

    // The shop demo's road on this computer (a sale on credit, a debt
    // paid, a phone refunded, goods brought back to the shelf, a move to
    // the other branch, a loss) goes to the development service as pushes
    // and calls; the service books each call into the lists it serves. So
    // the pull here changes nothing the road wrote, and a second computer
    // restored and pulled afterwards holds every list the restore and the
    // pull read as this one does, table by table. What legitimately
    // differs: `synced`, the salted PIN hashes, and (against this computer
    // before its pull) the times and ids the service stamps itself when it
    // books a call that carries none (a customer's and an invoice's change
    // times, the start of a debt, a payment's time, a device return's id
    // and time). This computer also keeps its own unit history
    // (`device_unit_events`), which the calls do not carry: the second
    // computer's is a part of it.
    void demoRoadComesBackEqual()
    {
        StoreFixture f;
        seedDemoRecords(f.fake, f.ownerId);
        QCOMPARE(Restore(f).run(), QStringList());
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);

        const QString shop = QStringLiteral("demo-location-1");
        const QString milk = QStringLiteral("demo-item-2");
        const QString noodles = QStringLiteral("demo-item-1");
        const QString ngozi = QStringLiteral("demo-customer-4");
        const QString bisi = QStringLiteral("demo-customer-6");
        const QString phoneUnit = QStringLiteral("demo-device-unit-r-1");

        // Four tins of milk to Ngozi on credit.
        Sale sale;
        sale.id = generateId();
        sale.bizId = f.bizId;
        sale.ref = QStringLiteral("QV-ROAD");
        SaleItem line;
        line.id = milk;
        line.name = QStringLiteral("Peak Milk Tin 160g");
        line.qty = 4;
        line.price = 800;
        line.total = 3200;
        line.costPrice = 650;
        sale.items = {line};
        sale.total = 3200;
        sale.type = PaymentMode::credit;
        sale.payments = {{PaymentMode::credit, 3200}};
        sale.customerId = ngozi;
        sale.customerName = QStringLiteral("Ngozi Eze");
        sale.locationId = shop;
        sale.staffId = f.ownerId;
        sale.staffName = QStringLiteral("Demo Owner");
        sale.createdAt = nowLocal();
        SaleRecording recording;
        recording.sale = sale;
        recording.stock = {{milk, 4}};
        recording.owed = 3200;
        f.db->recordSale(recording);
        // Bisi pays 5,000 of her older invoice.
        CustomerPayment payment;
        payment.id = generateId();
        payment.customerId = bisi;
        payment.invoiceId = QStringLiteral("demo-invoice-2");
        payment.amount = 5000;
        payment.mode = PaymentMode::cash;
        payment.staffId = f.ownerId;
        payment.staffName = QStringLiteral("Demo Owner");
        payment.createdAt = nowLocal();
        QVERIFY(f.db->recordCustomerPayment(payment, payment.invoiceId));
        // Aisha's phone comes back and is refunded.
        AppDatabase::DeviceReturnRequest refund;
        refund.kind = QStringLiteral("refund");
        refund.itemId = QStringLiteral("demo-item-9");
        refund.saleId = QStringLiteral("demo-sale-r-1");
        refund.unitId = phoneUnit;
        refund.reason = QStringLiteral("Screen flickers");
        refund.staffId = f.ownerId;
        refund.staffName = QStringLiteral("Demo Owner");
        refund.refundAmount = 215000;
        f.db->processReturn(refund);
        // One of Ngozi's tins comes back to the shelf; it comes off her debt.
        AppDatabase::ProductReturnRequest back;
        back.bizId = f.bizId;
        back.itemId = milk;
        back.itemName = line.name;
        back.saleId = sale.id;
        back.lineIndex = 0;
        back.qty = 1;
        back.reason = QStringLiteral("Dented");
        back.restocked = true;
        back.staffId = f.ownerId;
        back.staffName = QStringLiteral("Demo Owner");
        back.refundAmount = 800;
        f.db->recordProductReturn(back);
        // Five packs of noodles to the Lekki branch, three lost.
        QList<InventoryBatch> batches = f.db->getBatchesForItem(noodles, shop);
        QVERIFY(!batches.isEmpty());
        QVERIFY(f.db->transferBatch(batches.first().id, QStringLiteral("demo-location-2"), 5, QStringLiteral("Lekki shelf")));
        f.db->recordInventoryLoss(noodles, 3, f.ownerId, QStringLiteral("Demo Owner"), f.bizId, 180,
                                  QStringLiteral("Indomie Chicken 70g"), QStringLiteral("torn"), QStringLiteral("Damaged"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(waitTask(f.db->retryPendingSync(f.bizId)).errors, QStringList());
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);

        // What the road wrote here, then what the pulls make of it.
        AppDatabaseTestAccess here = f.sql();
        const auto owes = [](StoreSql &sql, const QString &customer) {
            return sql.scalar(QStringLiteral("SELECT total_owed FROM customers WHERE id = ?"), {customer}).toDouble();
        };
        QCOMPARE(owes(here, ngozi), 2400.0);
        QCOMPARE(owes(here, bisi), 7500.0);
        struct Compared
        {
            const char *table;
            QStringList stamped;  // set by the service when it books a call
            QStringList presence; // the service's own time, compared as set or not
            QString condition;    // the rows any read shows
            QStringList apart;    // stays apart: a list the pull never reads again
        };
        const QList<Compared> compared{
            {"users", {}, {}},
            {"business", {}, {}},
            {"pos_settings", {}, {}},
            {"locations", {}, {}},
            {"positions", {}, {}},
            {"inventory", {}, {}},
            // A move's target batch here gives way to the service's own
            // (its id and time, and the source's batch number); emptied
            // batches are in no read. What a batch received is this
            // computer's own, for the batch's first push.
            {"inventory_batches", {QStringLiteral("id"), QStringLiteral("created_at"), QStringLiteral("batch_no")}, {},
             QStringLiteral("qty > 0"), {QStringLiteral("received_qty")}},
            {"inventory_batch_events", {}, {}},
            {"device_units", {}, {}},
            // The call carries no id or time: the service gives its own.
            {"device_returns", {}, {}, {}, {QStringLiteral("id"), QStringLiteral("created_at")}},
            {"sales", {}, {}},
            // Pushed without a creation time: the service's first store.
            {"income", {QStringLiteral("created_at")}, {}},
            {"expenses", {QStringLiteral("created_at")}, {}},
            {"debtors", {}, {}},
            {"students", {}, {}},
            {"services", {}, {}},
            {"restaurant_day_lines", {}, {}},
            {"inventory_categories", {}, {}},
            {"inventory_units", {}, {}},
            {"employees", {}, {}},
            {"payslips", {}, {}},
            {"pos_transactions", {}, {}},
            {"audit_log", {}, {}},
            {"proforma_invoices", {}, {}},
            {"production_batches", {}, {}},
            {"combos", {}, {}},
            {"dish_recipes", {}, {}},
            {"suppliers", {}, {}},
            {"customers", {}, {QStringLiteral("debt_since")}},
            // The invoice a credit opens here is never marked pushed (the
            // credit call carries it), so the pull leaves it as it is: its
            // times stay this computer's, the service's are its own.
            {"invoices", {}, {}, {}, {QStringLiteral("created_at"), QStringLiteral("updated_at")}},
            {"customer_payments", {QStringLiteral("created_at")}, {}},
        };
        const auto snapshot = [&compared](StoreSql &sql, bool withStamps) {
            QHash<QString, QStringList> tables;
            for (const Compared &c : compared) {
                // Never alike: the push marks and the salted PIN hashes.
                QStringList ignored = QStringList{QStringLiteral("synced"), QStringLiteral("pin")} + c.apart;
                if (!withStamps)
                    ignored += c.stamped + QStringList{QStringLiteral("updated_at")};
                tables.insert(QLatin1String(c.table),
                              tableRows(sql, QLatin1String(c.table), ignored,
                                        withStamps ? QStringList() : c.presence, c.condition));
            }
            return tables;
        };
        const QHash<QString, QStringList> beforePull = snapshot(here, false);

        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        // The refunded phone stays returned; the debts stay as the road left them.
        QCOMPARE(here.scalar(QStringLiteral("SELECT status FROM device_units WHERE id = ?"), {phoneUnit}).toString(),
                 QStringLiteral("returned"));
        QCOMPARE(owes(here, ngozi), 2400.0);
        QCOMPARE(owes(here, bisi), 7500.0);
        // Today's moves are in the movement log, each once, with the staff
        // member who made them.
        const QList<StockMovement> today = f.db->getStockMovements(f.bizId, std::nullopt, 300);
        QStringList kinds;
        for (const StockMovement &m : today) {
            if (m.createdAt.date() == nowLocal().date())
                kinds << m.kind + QLatin1Char(' ') + m.itemName + QLatin1Char(' ') + QString::number(m.qty) + QLatin1Char(' ')
                        + m.staffName.value_or(QString());
        }
        kinds.sort();
        QCOMPARE(kinds, (QStringList{QStringLiteral("damaged Indomie Chicken 70g 3 Demo Owner"),
                                     QStringLiteral("received Peak Milk Tin 160g 1 Demo Owner"),
                                     QStringLiteral("sold Peak Milk Tin 160g 4 Demo Owner"),
                                     QStringLiteral("transferred Indomie Chicken 70g 5 Demo Owner")}));
        const QHash<QString, QStringList> afterPull = snapshot(here, false);
        for (const Compared &c : compared) {
            const QString table = QLatin1String(c.table);
            if (table == QLatin1String("inventory_batch_events"))
                continue; // only the service writes the movement log
            QVERIFY2(beforePull.value(table) == afterPull.value(table),
                     qPrintable(table + QLatin1String(" changed by the pull:\n")
                                + rowsApart(beforePull.value(table), afterPull.value(table))));
        }

        QTemporaryDir otherDir;
        AppDatabase other(otherDir.filePath(QStringLiteral("tovra.db")));
        other.setApiClient(f.api.get());
        const Restore owner(f);
        QCOMPARE(waitTask(other.restoreFromCloud(owner.business, owner.user)), QStringList());
        QVERIFY(waitTask(other.pullRecentChanges(f.bizId)).complete);
        AppDatabaseTestAccess there(other);
        const QHash<QString, QStringList> first = snapshot(here, true);
        const QHash<QString, QStringList> second = snapshot(there, true);
        for (const Compared &c : compared) {
            const QString table = QLatin1String(c.table);
            QVERIFY2(first.value(table) == second.value(table),
                     qPrintable(table + QLatin1String(" differs:\n") + rowsApart(first.value(table), second.value(table))));
        }
        // The second computer's unit history is a part of this one's.
        const QStringList ownUnitEvents = tableRows(here, QStringLiteral("device_unit_events"), {});
        for (const QString &row : tableRows(there, QStringLiteral("device_unit_events"), {}))
            QVERIFY2(ownUnitEvents.contains(row), qPrintable(row));
    }

    // The development service keeps what it holds in its data file: started
    // again, it has the same business, the records pushed to it, the PINs
    // and the tokens it issued, so the application carries on signed in.
    void devServiceKeepsItsDataAcrossRestarts()
    {
        QTemporaryDir dir;
        const QString dataFile = dir.filePath(QStringLiteral("dev-service/data.json"));
        const QString owner = QStringLiteral("08012345678");
        const QString cashier = QStringLiteral("08023456789");
        auto keys = std::make_shared<MemorySecureStore>();
        QString bizId;
        const QJsonObject expense{{QStringLiteral("id"), QStringLiteral("e-kept")},
                                  {QStringLiteral("description"), QStringLiteral("Diesel")},
                                  {QStringLiteral("category"), QStringLiteral("Utilities")},
                                  {QStringLiteral("amount"), 4500}};
        {
            DevService service;
            QVERIFY(service.start(dataFile));
            ApiClient client(service.url, keys, StoreFixture::shortTimeouts());
            const QJsonObject reply = waitTask(client.loginPin(owner, QStringLiteral("1234")));
            bizId = reply.value(QStringLiteral("business")).toObject().value(QStringLiteral("id")).toString();
            QVERIFY(!bizId.isEmpty());
            waitTask(client.pushExpense(expense));
        }
        QVERIFY(QFile::exists(dataFile));

        DevService again;
        QVERIFY(again.start(dataFile));
        // The tokens of the first run still open the service.
        ApiClient client(again.url, keys, StoreFixture::shortTimeouts());
        const QList<QJsonObject> expenses = waitTask(client.fetchExpenses());
        const auto kept = std::find_if(expenses.begin(), expenses.end(), [](const QJsonObject &o) {
            return o.value(QStringLiteral("id")).toString() == QStringLiteral("e-kept");
        });
        QVERIFY(kept != expenses.end());
        QCOMPARE(kept->value(QStringLiteral("description")).toString(), QStringLiteral("Diesel"));
        QVERIFY(kept->value(QStringLiteral("created_at")).isString());
        // The demo records are there once, not seeded a second time.
        QCOMPARE(expenses.size(), 11);
        const QJsonObject reply = waitTask(client.loginPin(cashier, QStringLiteral("5678")));
        QCOMPARE(reply.value(QStringLiteral("business")).toObject().value(QStringLiteral("id")).toString(), bizId);
    }

    // What the restore makes of the service's objects, key by key.
    void restoredFields_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected"); // "$owner": the restored user's id, "$biz": the business
        auto add = [](const char *name, const QString &table, const QString &id, const QString &column,
                      const QString &expected) { QTest::newRow(name) << table << id << column << expected; };

        add("sale without staff takes the restored user", "sales", "sale-1", "staff_id", "$owner");
        add("sale keeps its discount", "sales", "sale-1", "discount", "500");
        add("sale keeps its VAT", "sales", "sale-1", "vat_amount", "712.5");
        add("sale takes the restored business", "sales", "sale-1", "biz_id", "$biz");
        add("sale is stored as sent", "sales", "sale-1", "synced", "1");
        add("sale keeps its location", "sales", "sale-1", "location_id", "loc-1");
        add("agent transaction without staff takes the restored user", "pos_transactions", "ptx-1", "staff_id", "$owner");
        add("agent transaction keeps its location", "pos_transactions", "ptx-1", "location_id", "loc-1");
        add("income keeps its location", "income", "inc-1", "location_id", "loc-1");
        add("expense keeps its location", "expenses", "exp-1", "location_id", "loc-1");
        add("expense keeps its void", "expenses", "exp-1", "voided", "1");
        add("location without is_active is inactive", "locations", "loc-1", "is_active", "0");
        add("location is_default true", "locations", "loc-1", "is_default", "1");
        add("combo without active is active", "combos", "combo-1", "active", "1");
        add("item keeps its description", "inventory", "item-1", "description", "400g tin");
        add("item cost is already booked", "inventory", "item-1", "cogs_expensed", "1");
        add("batch event id as its decimal text", "inventory_batch_events", "17", "batch_id", "batch-1");
        add("unit event id as its decimal text", "device_unit_events", "42", "unit_id", "unit-1");
        add("unit without status is in stock", "device_units", "unit-1", "status", "in_stock");
        add("return keeps its reversed cost", "device_returns", "ret-1", "cost_reversed", "150000");
        add("return keeps its exchange sale", "device_returns", "ret-1", "exchange_sale_id", "sale-2");
        add("paid payslip is paid", "payslips", "slip-paid", "paid", "1");
        add("unpaid payslip stays unpaid", "payslips", "slip-unpaid", "paid", "0");
        add("payslip that does not say is not paid", "payslips", "slip-unsaid", "paid", "0");
        add("run of a restored item takes its name", "production_batches", "run-1", "finished_item_name", "Milo");
        add("run of an unknown item has no name", "production_batches", "run-2", "finished_item_name", "");
        add("recipe without updated_at takes created_at", "dish_recipes", "dish-1", "updated_at", kT);
        add("audit entry without actor", "audit_log", "aud-1", "actor_name", "Unknown");
        add("supplier goods as sent", "suppliers", "sup-1", "items", "Milo, Peak");
        add("day line item from \"item\"", "restaurant_day_lines", "dl-1", "item_id", "item-1");
        add("new staff account has no PIN", "users", "u-cashier", "pin", "");
        add("new staff account is stored as sent", "users", "u-cashier", "synced", "1");
        add("restored user keeps its push state", "users", "$owner", "synced", "1");
    }

    void restoredFields()
    {
        QFETCH(QString, table);
        QFETCH(QString, id);
        QFETCH(QString, column);
        QFETCH(QString, expected);

        StoreFixture f;
        seedLists(f);
        Restore(f).run();

        auto resolve = [&f](QString text) {
            return text == QLatin1String("$owner") ? f.ownerId : text == QLatin1String("$biz") ? f.bizId : text;
        };
        const QVariant stored = f.value(table, resolve(id), column);
        QVERIFY2(stored.isValid(), "no such row");
        QCOMPARE(stored.toString(), resolve(expected));
    }

    // The restored account still signs in after the staff list has been
    // merged over it, and nothing of the restore waits to be pushed.
    void restoredBusinessHasNothingToPush()
    {
        StoreFixture f;
        seedLists(f);
        Restore(f).run();
        QVERIFY(f.db->verifyUserPin(f.ownerId, StoreFixture::ownerPin));
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        QCOMPARE(f.db->getSessionUserId(), std::optional<QString>(f.ownerId));
    }

    // Business settings: the agent desk row with its defaults, and the two
    // business columns.
    void settingsStep_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<double>("commission");
        QTest::addColumn<double>("withdrawal");
        QTest::addColumn<double>("airtime");
        QTest::addColumn<double>("bills");
        QTest::addColumn<double>("atm");
        QTest::addColumn<double>("floatAmount");
        QTest::addColumn<QString>("accounts");
        QTest::addColumn<QString>("stockFieldConfig");
        QTest::addColumn<int>("allowOverride");
        QTest::addColumn<QString>("countedAt"); // when the float was counted; "" for no time

        QTest::newRow("nothing sent") << QJsonObject{} << 1.5 << 100.0 << 50.0 << 150.0 << 100.0 << 0.0
                                      << QStringLiteral("[\"Cash Float\"]") << QStringLiteral("{}") << 0 << "";
        QTest::newRow("everything sent")
            << QJsonObject{{"pos_commission", 2.0}, {"flat_withdrawal", 120}, {"flat_airtime", 60}, {"flat_bills", 170},
                           {"flat_atm", 80}, {"current_float", 25000}, {"float_counted_at", "2025-03-05T08:00:00.000"},
                           {"accounts", QJsonArray{"Opay", "Moniepoint"}},
                           {"stock_field_config", QJsonObject{{"expiry", true}, {"wholesale", false}}},
                           {"allow_price_override", true}}
            << 2.0 << 120.0 << 60.0 << 170.0 << 80.0 << 25000.0 << QStringLiteral("[\"Opay\",\"Moniepoint\"]")
            << QStringLiteral("{\"expiry\":true,\"wholesale\":false}") << 1 << "2025-03-05T08:00:00.000";
        QTest::newRow("override as the number 1 is off")
            << QJsonObject{{"allow_price_override", 1}} << 1.5 << 100.0 << 50.0 << 150.0 << 100.0 << 0.0
            << QStringLiteral("[\"Cash Float\"]") << QStringLiteral("{}") << 0 << "";
    }

    void settingsStep()
    {
        QFETCH(QJsonObject, reply);
        StoreFixture f;
        f.fake.scriptReply(QStringLiteral("/api/business/settings/"), {.status = 200, .body = reply}, -1, "GET");
        Restore(f).run();

        const auto row = f.sql().selectOne(QStringLiteral("SELECT * FROM pos_settings"));
        QVERIFY(row);
        QCOMPARE(row->value("id").toInt(), 1);
        QCOMPARE(row->value("biz_id").toString(), f.bizId);
        QTEST(row->value("commission_rate").toDouble(), "commission");
        QTEST(row->value("flat_withdrawal").toDouble(), "withdrawal");
        QTEST(row->value("flat_airtime").toDouble(), "airtime");
        QTEST(row->value("flat_bills").toDouble(), "bills");
        QTEST(row->value("flat_atm").toDouble(), "atm");
        QTEST(row->value("current_float").toDouble(), "floatAmount");
        QTEST(row->value("accounts").toString(), "accounts");
        QTEST(row->value("float_counted_at").toString(), "countedAt");
        QTEST(f.sql().scalar(QStringLiteral("SELECT stock_field_config FROM business")).toString(), "stockFieldConfig");
        QTEST(f.sql().scalar(QStringLiteral("SELECT allow_price_override FROM business")).toInt(), "allowOverride");
    }

    // An unreadable configuration fails the business update only: the agent
    // desk row stays, and the later lists still arrive.
    void unreadableConfigKeepsTheSettingsRow()
    {
        StoreFixture f;
        f.fake.scriptReply(QStringLiteral("/api/business/settings/"),
                           {.status = 200, .body = QJsonObject{{"stock_field_config", 5}, {"flat_atm", 90}}}, -1, "GET");
        Restore(f).run();
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT flat_atm FROM pos_settings")).toDouble(), 90.0);
        QCOMPARE(f.db->getBusiness()->id, f.bizId);
    }
};

QTEST_GUILESS_MAIN(TestSyncRestore)
#include "tst_sync_restore.moc"
