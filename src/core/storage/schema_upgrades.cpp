// Brings a file of an older schema version to the current one. Step N holds
// what version N brought and runs when the file is older than N; all steps of
// one upgrade run in the caller's exclusive transaction, so a failure leaves
// the file as it was. Because a failed upgrade is repeated on every open, the
// steps that repair rows accept whatever older builds could have stored
// instead of stopping on it.

#include "core/storage/schema.h"

#include "core/storage/sql_query.h"
#include "shared/models/app_user.h"
#include "shared/models/json_read.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QJsonValue>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>
#include <utility>
#include <vector>

namespace schema {

namespace {

void addColumn(QSqlDatabase &db, const QString &table, const QString &definition)
{
    exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, definition));
}

void addColumns(QSqlDatabase &db, const QString &table, std::initializer_list<const char *> definitions)
{
    for (const char *definition : definitions)
        addColumn(db, table, QString::fromUtf8(definition));
}

// Columns added together are looked for by the first of them only.
void addColumnsUnless(QSqlDatabase &db, const QString &table, const QString &guard,
                      std::initializer_list<const char *> definitions)
{
    if (!columnExists(db, table, guard))
        addColumns(db, table, definitions);
}

// Columns added one by one are each checked against a single reading of the
// table's columns. Each pair is (column name, definition).
void addEachMissing(QSqlDatabase &db, const QString &table,
                    std::initializer_list<std::pair<const char *, const char *>> columns)
{
    const QStringList present = columnNames(db, table);
    for (const auto &[name, definition] : columns) {
        if (!present.contains(QString::fromUtf8(name)))
            addColumn(db, table, QString::fromUtf8(definition));
    }
}

void createUnless(QSqlDatabase &db, const QString &table, void (*create)(QSqlDatabase &))
{
    if (!tableExists(db, table))
        create(db);
}

// An index a file may have already (one relabelled by an older build).
void createIndexUnless(QSqlDatabase &db, const QString &index, void (*create)(QSqlDatabase &))
{
    if (!sql::selectOne(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"), {index}))
        create(db);
}

QString nowText()
{
    return nowLocal().toIso();
}

// The float of an old settings row as a number. SQLite keeps text that does
// not look like a number as text even in a REAL column, so an old row may
// hold anything here; what is not a number opens the day at 0.
double floatOf(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default: {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? parsed : 0;
    }
    }
}

// --- Row repairs ---

void step5Repairs(QSqlDatabase &db)
{
    sql::exec(db,
              QStringLiteral("UPDATE expenses SET voided = 1, voided_at = ? "
                             "WHERE description = 'Opening stock (backfill)' AND voided = 0"),
              {nowText()});
    // An item whose stock was already booked as an expense: its business has
    // a live expense described "Initial stock — <name>" or "Restock — <name>".
    // The live (business, description) pairs are gathered once into a lookup
    // that every item probes twice, instead of every item scanning all the
    // expenses of its business (minutes on a file with thousands of each).
    // The comparisons are those of "e.biz_id = i.biz_id AND e.description =
    // '<prefix>' || i.name", so exactly the same items are marked.
    sql::exec(db, QStringLiteral("UPDATE inventory SET cogs_expensed = 1 "
                                 "WHERE (biz_id, 'Initial stock \u2014 ' || name) IN "
                                 "(SELECT biz_id, description FROM expenses WHERE voided = 0) "
                                 "OR (biz_id, 'Restock \u2014 ' || name) IN "
                                 "(SELECT biz_id, description FROM expenses WHERE voided = 0)"));
    sql::exec(db, QStringLiteral("UPDATE pos_settings SET current_float = 0 "
                                 "WHERE current_float = 50000 AND NOT EXISTS ("
                                 "SELECT 1 FROM pos_transactions p WHERE p.biz_id = pos_settings.biz_id)"));
}

void step6Repair(QSqlDatabase &db)
{
    sql::exec(db,
              QStringLiteral("UPDATE expenses SET voided = 1, voided_at = ? "
                             "WHERE voided = 0 AND category = 'Restocking' "
                             "AND (description LIKE 'Initial stock \u2014 %' OR description LIKE 'Restock \u2014 %')"),
              {nowText()});
}

// Every business with agent settings gets an open agent day, unless it has
// one already, so that the desk keeps working once days became required.
void step10OpenDays(QSqlDatabase &db)
{
    struct Row
    {
        QString bizId;
        double currentFloat;
    };
    std::vector<Row> rows;
    QSqlQuery query = sql::exec(db, QStringLiteral("SELECT biz_id, current_float FROM pos_settings"));
    while (query.next()) {
        const QVariant biz = query.value(0);
        if (biz.isNull() || !biz.isValid())
            continue;
        rows.push_back({biz.toString(), floatOf(query.value(1))});
    }
    query.finish();

    for (const Row &row : rows) {
        const bool hasOpenDay =
            sql::selectOne(db,
                           QStringLiteral("SELECT id FROM pos_day_sessions WHERE biz_id = ? AND closed_at IS NULL"),
                           {row.bizId})
                .has_value();
        if (hasOpenDay)
            continue;
        sql::exec(db,
                  QStringLiteral("INSERT INTO pos_day_sessions "
                                 "(id, biz_id, opened_at, opened_by_id, opened_by_name, opening_balance) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {generateId(), row.bizId, nowText(), QStringLiteral(""), QStringLiteral("System (upgrade)"),
                   row.currentFloat});
    }
}

// Production runs could be recorded only once their output was known; the
// rebuild lets qty_produced be null for runs awaiting their output.
// Returns whether the table was rebuilt.
bool step33RebuildProduction(QSqlDatabase &db)
{
    bool notNull = false;
    QSqlQuery info = sql::exec(db, QStringLiteral("PRAGMA table_info(production_batches)"));
    while (info.next()) {
        if (info.value(QStringLiteral("name")).toString() == QLatin1String("qty_produced")) {
            notNull = info.value(QStringLiteral("notnull")).toInt() == 1;
            break;
        }
    }
    info.finish();
    if (!notNull)
        return false;

    exec(db, QStringLiteral("ALTER TABLE production_batches RENAME TO production_batches_old"));
    // The renamed table keeps its index under the old name, which the new
    // table's index needs.
    exec(db, QStringLiteral("DROP INDEX IF EXISTS idx_production_batches_biz"));
    createProductionBatchesTable(db);
    exec(db, QStringLiteral("INSERT INTO production_batches (id, biz_id, finished_item_id, finished_item_name, "
                            "qty_produced, materials, materials_cost, other_cost, note, staff_id, staff_name, "
                            "voided, synced, created_at) "
                            "SELECT id, biz_id, finished_item_id, finished_item_name, qty_produced, materials, "
                            "materials_cost, other_cost, note, staff_id, staff_name, voided, synced, created_at "
                            "FROM production_batches_old"));
    exec(db, QStringLiteral("DROP TABLE production_batches_old"));
    return true;
}

// Runs without a number get one made from their id. A run stored without an
// id has nothing to make it from and keeps the empty number.
void step34NumberRuns(QSqlDatabase &db)
{
    exec(db, QStringLiteral("UPDATE production_batches "
                            "SET batch_no = 'PB' || upper(substr(replace(id, '-', ''), 1, 10)) "
                            "WHERE batch_no = '' AND id IS NOT NULL"));
}

// Agent settings become one row per business. The old table held its rows to
// nothing: it could have a row without a business, which no read ever reaches
// and which the new table cannot take; several rows of one business, of
// which reads always gave the first, so the first is kept; and empty values,
// which take the defaults the desk shows for a business without settings.
void step39RebuildPosSettings(QSqlDatabase &db)
{
    exec(db, QStringLiteral("CREATE TABLE pos_settings_v39 ("
                            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "biz_id TEXT NOT NULL UNIQUE, "
                            "commission_rate REAL NOT NULL DEFAULT 1.5, "
                            "flat_withdrawal REAL NOT NULL DEFAULT 100, "
                            "flat_airtime REAL NOT NULL DEFAULT 50, "
                            "flat_bills REAL NOT NULL DEFAULT 150, "
                            "current_float REAL NOT NULL DEFAULT 0, "
                            "accounts TEXT NOT NULL DEFAULT '[\"Cash Float\"]')"));
    exec(db, QStringLiteral("INSERT INTO pos_settings_v39 (biz_id, commission_rate, flat_withdrawal, flat_airtime, "
                            "flat_bills, current_float, accounts) "
                            "SELECT biz_id, coalesce(commission_rate, 1.5), coalesce(flat_withdrawal, 100), "
                            "coalesce(flat_airtime, 50), coalesce(flat_bills, 150), coalesce(current_float, 0), "
                            "coalesce(accounts, '[\"Cash Float\"]') FROM pos_settings "
                            "WHERE rowid IN (SELECT min(rowid) FROM pos_settings WHERE biz_id IS NOT NULL "
                            "GROUP BY biz_id) "
                            "ORDER BY rowid"));
    exec(db, QStringLiteral("DROP TABLE pos_settings"));
    exec(db, QStringLiteral("ALTER TABLE pos_settings_v39 RENAME TO pos_settings"));
}

// The stored keys of one permission list, every element kept as text so that
// legacy keys reach the translation. A value that is not a JSON list (damaged
// text, a bare key, a number) yields no keys: the row ends with no
// permissions, which an owner does not need and others can be given again,
// instead of a list that no sign-in could read and an upgrade that fails on
// every open.
QStringList rawPermissionKeys(const QVariant &value)
{
    QJsonValue raw(QJsonValue::Null);
    if (!value.isNull() && value.isValid()) {
        switch (value.typeId()) {
        case QMetaType::QString:
            raw = value.toString();
            break;
        case QMetaType::QByteArray:
            raw = QString::fromUtf8(value.toByteArray());
            break;
        default:
            return {};
        }
    }
    try {
        return decodeStoredPermissionList(raw);
    } catch (const ReadError &) {
        return {};
    }
}

void step59MigratePermissions(QSqlDatabase &db, const QString &table)
{
    std::vector<std::pair<QVariant, QStringList>> rows;
    QSqlQuery query = sql::exec(db, QStringLiteral("SELECT id, permissions FROM %1").arg(table));
    while (query.next())
        rows.emplace_back(query.value(0), rawPermissionKeys(query.value(1)));
    query.finish();

    for (const auto &[id, keys] : rows) {
        const QString text = permissionSetToJsonText(migrateLegacyPermissionKeys(keys));
        sql::exec(db, QStringLiteral("UPDATE %1 SET permissions = ? WHERE id = ?").arg(table), {text, id});
    }
}

} // namespace

void onUpgrade(QSqlDatabase &db, int oldVersion)
{
    const auto runs = [oldVersion](int step) { return oldVersion < step; };

    if (runs(2)) {
        createBatchesTable(db);
        addColumns(db, QStringLiteral("expenses"), {"voided INTEGER NOT NULL DEFAULT 0", "voided_at TEXT"});
        addColumns(db, QStringLiteral("income"), {"voided INTEGER NOT NULL DEFAULT 0", "voided_at TEXT"});
        addColumns(db, QStringLiteral("users"), {"is_active INTEGER NOT NULL DEFAULT 1"});
    }
    if (runs(3))
        addColumns(db, QStringLiteral("pos_transactions"), {"sub_type TEXT", "account_name TEXT"});
    if (runs(4))
        addColumnsUnless(db, QStringLiteral("pos_settings"), QStringLiteral("accounts"),
                         {"accounts TEXT NOT NULL DEFAULT '[\"Cash Float\"]'"});
    if (runs(5)) {
        addColumnsUnless(db, QStringLiteral("inventory"), QStringLiteral("cogs_expensed"),
                         {"cogs_expensed INTEGER NOT NULL DEFAULT 0"});
        step5Repairs(db);
    }
    if (runs(6)) {
        step6Repair(db);
        createUnless(db, QStringLiteral("expense_heads"), createExpenseHeadsTable);
    }
    if (runs(7)) {
        static const char *const tables[] = {
            "expenses",        "income",           "sales",       "inventory",         "inventory_batches",
            "pos_transactions", "debtors",         "users",       "audit_log",         "proforma_invoices",
            "students",        "services",         "employees",   "payslips",          "device_units",
            "locations",       "customers",        "customer_payments", "customer_credits", "production_batches",
            "suppliers",       "inventory_categories", "inventory_units", "waybills",  "combos",
            "dish_recipes"};
        for (const char *name : tables) {
            const QString table = QString::fromUtf8(name);
            if (tableExists(db, table))
                addColumnsUnless(db, table, QStringLiteral("synced"), {"synced INTEGER NOT NULL DEFAULT 0"});
        }
    }
    if (runs(8))
        createUnless(db, QStringLiteral("inventory_categories"), createInventoryCategoriesTable);
    if (runs(9)) {
        addColumnsUnless(db, QStringLiteral("inventory"), QStringLiteral("archived"),
                         {"archived INTEGER NOT NULL DEFAULT 0", "archived_at TEXT"});
        createUnless(db, QStringLiteral("audit_log"), createAuditLogTable);
    }
    if (runs(10)) {
        addColumnsUnless(db, QStringLiteral("pos_transactions"), QStringLiteral("voided"),
                         {"voided INTEGER NOT NULL DEFAULT 0"});
        createUnless(db, QStringLiteral("pos_day_sessions"), createPosDaySessionsTable);
        step10OpenDays(db);
    }
    if (runs(11)) {
        addColumnsUnless(db, QStringLiteral("pos_transactions"), QStringLiteral("commission_via"),
                         {"commission_via TEXT"});
        createUnless(db, QStringLiteral("pos_options"), createPosOptionsTable);
    }
    if (runs(12))
        addColumnsUnless(db, QStringLiteral("audit_log"), QStringLiteral("synced"),
                         {"synced INTEGER NOT NULL DEFAULT 0"});
    if (runs(13))
        createUnless(db, QStringLiteral("proforma_invoices"), createProformaTable);
    if (runs(14))
        createUnless(db, QStringLiteral("app_meta"), createAppMetaTable);
    if (runs(15))
        createUnless(db, QStringLiteral("customers"), createCustomersTable);
    if (runs(16))
        addColumnsUnless(db, QStringLiteral("services"), QStringLiteral("category"),
                         {"category TEXT NOT NULL DEFAULT ''"});
    if (runs(17))
        createUnless(db, QStringLiteral("students"), createStudentsTable);
    if (runs(18))
        addColumnsUnless(db, QStringLiteral("services"), QStringLiteral("synced"),
                         {"synced INTEGER NOT NULL DEFAULT 0"});
    if (runs(19))
        addColumnsUnless(db, QStringLiteral("users"), QStringLiteral("base_salary"),
                         {"base_salary REAL NOT NULL DEFAULT 0", "commission_percent REAL NOT NULL DEFAULT 0",
                          "last_paid_at TEXT"});
    if (runs(20)) {
        createUnless(db, QStringLiteral("employees"), createEmployeesTable);
        createUnless(db, QStringLiteral("payslips"), createPayslipsTable);
    }
    if (runs(21))
        addColumnsUnless(db, QStringLiteral("inventory"), QStringLiteral("brand"),
                         {"brand TEXT NOT NULL DEFAULT ''", "type TEXT NOT NULL DEFAULT ''"});
    if (runs(22))
        addColumnsUnless(db, QStringLiteral("inventory"), QStringLiteral("size"),
                         {"size TEXT NOT NULL DEFAULT ''", "color TEXT NOT NULL DEFAULT ''"});
    if (runs(23))
        addColumnsUnless(db, QStringLiteral("inventory"), QStringLiteral("barcode"),
                         {"barcode TEXT NOT NULL DEFAULT ''", "pieces_per_carton INTEGER NOT NULL DEFAULT 1"});
    if (runs(24)) {
        addColumnsUnless(db, QStringLiteral("inventory"), QStringLiteral("is_serialized"),
                         {"is_serialized INTEGER NOT NULL DEFAULT 0"});
        createUnless(db, QStringLiteral("device_units"), createDeviceUnitsTable);
        createUnless(db, QStringLiteral("device_unit_events"), createDeviceUnitEventsTable);
        createUnless(db, QStringLiteral("device_returns"), createDeviceReturnsTable);
    }
    if (runs(25))
        addColumnsUnless(db, QStringLiteral("inventory"), QStringLiteral("capture_serial_at_sale"),
                         {"capture_serial_at_sale INTEGER NOT NULL DEFAULT 0",
                          "require_serial_at_sale INTEGER NOT NULL DEFAULT 0"});
    if (runs(26)) {
        addColumnsUnless(db, QStringLiteral("inventory"), QStringLiteral("wholesale_price"),
                         {"wholesale_price REAL NOT NULL DEFAULT 0"});
        addColumnsUnless(db, QStringLiteral("customers"), QStringLiteral("customer_type"),
                         {"customer_type TEXT NOT NULL DEFAULT 'retail'"});
    }
    if (runs(27)) {
        addColumnsUnless(db, QStringLiteral("customers"), QStringLiteral("total_owed"),
                         {"total_owed REAL NOT NULL DEFAULT 0", "debt_since TEXT"});
        addColumnsUnless(db, QStringLiteral("sales"), QStringLiteral("customer_id"),
                         {"customer_id TEXT", "payments TEXT NOT NULL DEFAULT '[]'"});
        createUnless(db, QStringLiteral("customer_payments"), createCustomerPaymentsTable);
    }
    if (runs(28)) {
        createUnless(db, QStringLiteral("locations"), createLocationsTable);
        addColumnsUnless(db, QStringLiteral("inventory_batches"), QStringLiteral("location_id"), {"location_id TEXT"});
        addColumnsUnless(db, QStringLiteral("device_units"), QStringLiteral("location_id"), {"location_id TEXT"});
        addColumnsUnless(db, QStringLiteral("users"), QStringLiteral("location_id"), {"location_id TEXT"});
        addColumnsUnless(db, QStringLiteral("sales"), QStringLiteral("location_id"),
                         {"location_id TEXT", "location_name TEXT"});
        addColumnsUnless(db, QStringLiteral("device_unit_events"), QStringLiteral("from_location_id"),
                         {"from_location_id TEXT", "to_location_id TEXT"});
        createUnless(db, QStringLiteral("inventory_batch_events"), createInventoryBatchEventsTable);
    }
    if (runs(29))
        addColumnsUnless(db, QStringLiteral("sales"), QStringLiteral("discount"),
                         {"discount REAL NOT NULL DEFAULT 0"});
    if (runs(30)) {
        addColumnsUnless(db, QStringLiteral("inventory"), QStringLiteral("is_raw_material"),
                         {"is_raw_material INTEGER NOT NULL DEFAULT 0"});
        createUnless(db, QStringLiteral("production_batches"), createProductionBatchesTable);
    }
    if (runs(31)) {
        exec(db, QStringLiteral("DROP TABLE IF EXISTS bill_of_materials"));
        addColumnsUnless(db, QStringLiteral("production_batches"), QStringLiteral("materials"),
                         {"materials TEXT NOT NULL DEFAULT '[]'"});
    }
    if (runs(32))
        addColumnsUnless(db, QStringLiteral("suppliers"), QStringLiteral("synced"),
                         {"synced INTEGER NOT NULL DEFAULT 0"});
    bool productionRebuilt = false;
    if (runs(33))
        productionRebuilt = step33RebuildProduction(db);
    if (runs(34)) {
        // Runs copied by the rebuild above lack a number just as much as
        // runs of a table that gains the column here, so both are numbered.
        const bool missing = !columnExists(db, QStringLiteral("production_batches"), QStringLiteral("batch_no"));
        if (missing)
            addColumn(db, QStringLiteral("production_batches"), QStringLiteral("batch_no TEXT NOT NULL DEFAULT ''"));
        if (missing || productionRebuilt)
            step34NumberRuns(db);
    }
    if (runs(35))
        addColumnsUnless(db, QStringLiteral("inventory"), QStringLiteral("description"),
                         {"description TEXT NOT NULL DEFAULT ''"});
    if (runs(36)) {
        addColumnsUnless(db, QStringLiteral("business"), QStringLiteral("vat_enabled"),
                         {"vat_enabled INTEGER NOT NULL DEFAULT 0", "vat_rate REAL NOT NULL DEFAULT 7.5"});
        addColumnsUnless(db, QStringLiteral("sales"), QStringLiteral("vat_amount"),
                         {"vat_amount REAL NOT NULL DEFAULT 0"});
    }
    if (runs(37))
        addColumnsUnless(db, QStringLiteral("customers"), QStringLiteral("marketing_consent"),
                         {"marketing_consent INTEGER NOT NULL DEFAULT 0"});
    if (runs(38))
        createUnless(db, QStringLiteral("customer_credits"), createCustomerCreditsTable);
    if (runs(39))
        step39RebuildPosSettings(db);
    if (runs(40))
        createUnless(db, QStringLiteral("product_returns"), createProductReturnsTable);
    if (runs(41))
        addColumnsUnless(db, QStringLiteral("business"), QStringLiteral("stock_field_config"),
                         {"stock_field_config TEXT NOT NULL DEFAULT ''"});
    if (runs(42))
        addColumnsUnless(db, QStringLiteral("locations"), QStringLiteral("type"),
                         {"type TEXT NOT NULL DEFAULT 'branch'"});
    if (runs(43))
        addColumnsUnless(db, QStringLiteral("inventory_categories"), QStringLiteral("synced"),
                         {"synced INTEGER NOT NULL DEFAULT 0"});
    if (runs(44)) // rows generated before payslips could be pending were all paid
        addColumnsUnless(db, QStringLiteral("payslips"), QStringLiteral("paid"), {"paid INTEGER NOT NULL DEFAULT 1"});
    if (runs(45))
        addColumnsUnless(db, QStringLiteral("pos_settings"), QStringLiteral("flat_atm"),
                         {"flat_atm REAL NOT NULL DEFAULT 100"});
    if (runs(46))
        addColumnsUnless(db, QStringLiteral("business"), QStringLiteral("allow_price_override"),
                         {"allow_price_override INTEGER NOT NULL DEFAULT 0"});
    if (runs(47)) {
        addEachMissing(db, QStringLiteral("users"),
                       {{"position_id", "position_id TEXT"}, {"permissions", "permissions TEXT NOT NULL DEFAULT '[]'"}});
        createUnless(db, QStringLiteral("positions"), createPositionsTable);
    }
    if (runs(48)) {
        addColumnsUnless(db, QStringLiteral("device_returns"), QStringLiteral("cost_reversed"),
                         {"cost_reversed REAL NOT NULL DEFAULT 0"});
        addColumnsUnless(db, QStringLiteral("product_returns"), QStringLiteral("cost_reversed"),
                         {"cost_reversed REAL NOT NULL DEFAULT 0"});
    }
    if (runs(49)) {
        addEachMissing(db, QStringLiteral("product_returns"),
                       {{"original_sale_id", "original_sale_id TEXT"},
                        {"original_sale_item_index", "original_sale_item_index INTEGER"},
                        {"kind", "kind TEXT NOT NULL DEFAULT 'return'"},
                        {"exchange_sale_id", "exchange_sale_id TEXT"}});
        addColumnsUnless(db, QStringLiteral("device_returns"), QStringLiteral("exchange_sale_id"),
                         {"exchange_sale_id TEXT"});
    }
    if (runs(50)) {
        for (const char *table : {"income", "expenses", "pos_transactions"})
            addColumnsUnless(db, QString::fromUtf8(table), QStringLiteral("location_id"), {"location_id TEXT"});
    }
    if (runs(51))
        addColumnsUnless(db, QStringLiteral("audit_log"), QStringLiteral("location_id"), {"location_id TEXT"});
    if (runs(52))
        createUnless(db, QStringLiteral("waybills"), createWaybillsTable);
    if (runs(53)) // waybills recorded before statuses existed had all arrived
        addEachMissing(db, QStringLiteral("waybills"),
                       {{"from_supplier_name", "from_supplier_name TEXT NOT NULL DEFAULT ''"},
                        {"status", "status TEXT NOT NULL DEFAULT 'received'"},
                        {"received_by_staff_id", "received_by_staff_id TEXT"},
                        {"received_by_staff_name", "received_by_staff_name TEXT"},
                        {"received_at", "received_at TEXT"}});
    if (runs(54))
        addEachMissing(db, QStringLiteral("employees"),
                       {{"address", "address TEXT NOT NULL DEFAULT ''"},
                        {"emergency_contact_name", "emergency_contact_name TEXT NOT NULL DEFAULT ''"},
                        {"emergency_contact_phone", "emergency_contact_phone TEXT NOT NULL DEFAULT ''"},
                        {"id_number", "id_number TEXT NOT NULL DEFAULT ''"},
                        {"employment_type", "employment_type TEXT NOT NULL DEFAULT 'full_time'"},
                        {"photo_url", "photo_url TEXT NOT NULL DEFAULT ''"}});
    if (runs(55))
        createUnless(db, QStringLiteral("invoices"), createInvoicesTable);
    if (runs(56))
        createUnless(db, QStringLiteral("inventory_units"), createInventoryUnitsTable);
    if (runs(57))
        addColumnsUnless(db, QStringLiteral("locations"), QStringLiteral("phone"), {"phone TEXT"});
    if (runs(58))
        addColumnsUnless(db, QStringLiteral("customer_payments"), QStringLiteral("invoice_id"), {"invoice_id TEXT"});
    if (runs(59)) {
        // synced is left alone: the translated keys are not a change to push.
        step59MigratePermissions(db, QStringLiteral("positions"));
        step59MigratePermissions(db, QStringLiteral("users"));
    }
    if (runs(60))
        addColumnsUnless(db, QStringLiteral("services"), QStringLiteral("cost_price"),
                         {"cost_price REAL NOT NULL DEFAULT 0"});
    if (runs(61))
        createUnless(db, QStringLiteral("restaurant_day_lines"), createRestaurantDayLinesTable);
    if (runs(62))
        addColumnsUnless(db, QStringLiteral("inventory_batches"), QStringLiteral("batch_no"), {"batch_no TEXT"});
    if (runs(63)) {
        createUnless(db, QStringLiteral("combos"), createCombosTable);
        createUnless(db, QStringLiteral("dish_recipes"), createDishRecipesTable);
    }
    if (runs(64)) // the supplier a batch came from, sent again with the batch when its first push failed
        addColumnsUnless(db, QStringLiteral("inventory_batches"), QStringLiteral("supplier_name"),
                         {"supplier_name TEXT"});
    if (runs(65)) // the sales by customer, for the customers' figures
        createIndexUnless(db, QStringLiteral("idx_sales_customer"), createSalesByCustomerIndex);
    if (runs(66)) // the income the home's figures count
        createIndexUnless(db, QStringLiteral("idx_income_counted"), createCountedIncomeIndex);
    if (runs(67)) // the batch a run's output made, which its void takes back first
        addColumnsUnless(db, QStringLiteral("production_batches"), QStringLiteral("output_batch_id"),
                         {"output_batch_id TEXT"});
    if (runs(68)) // the sale a credit moved, sent again with the credit when its first push failed
        addEachMissing(db, QStringLiteral("customer_credits"),
                       {{"sale_id", "sale_id TEXT"}, {"sale_ref", "sale_ref TEXT"}});
    if (runs(69)) {
        // When the agent desk's float was last counted: the float on hand is
        // that count and the transactions since. A float kept before already
        // holds every transaction recorded so far, so it counts as of now.
        addColumnsUnless(db, QStringLiteral("pos_settings"), QStringLiteral("float_counted_at"),
                         {"float_counted_at TEXT"});
        sql::exec(db, QStringLiteral("UPDATE pos_settings SET float_counted_at = ? WHERE float_counted_at IS NULL"),
                  {nowLocal().toIso()});
    }
    if (runs(70)) {
        // Builds before 70 marked the batches a deduction lowered, to send
        // their new quantity after it. Those the service has reported (they
        // carry its events) need no such push: what was taken reached it as
        // the deduction, and this computer's figure after it would undo what
        // another computer took meanwhile. Their figures come with the next
        // pull. From 70 on a deduction leaves a batch marked as it was.
        sql::exec(db, QStringLiteral("UPDATE inventory_batches SET synced = 1 WHERE synced = 0 AND EXISTS "
                                     "(SELECT 1 FROM inventory_batch_events e "
                                     "WHERE e.batch_id = inventory_batches.id)"));
    }
    if (runs(71)) // what a batch made here held before its first take, which its first push sends
        addColumnsUnless(db, QStringLiteral("inventory_batches"), QStringLiteral("received_qty"),
                         {"received_qty INTEGER"});
    if (runs(72)) // a one-time act asked of the service, kept until what it records here is stored
        createUnless(db, QStringLiteral("service_intents"), createServiceIntentsTable);
}

} // namespace schema
