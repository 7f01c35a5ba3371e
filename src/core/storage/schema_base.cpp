/*
 * Builds a new local file table by table and asks SQLite's own catalogue which tables and columns
 * an existing file has. Every statement goes through exec, whose exception ends the run at the
 * first failure and leaves the rollback to the caller's transaction. Indexes without a table
 * routine of their own come last, because CREATE INDEX needs its table.
 */
#include "core/storage/schema.h"

#include "core/storage/sql_query.h"

#include <QSqlQuery>
#include <QStringList>

namespace schema {

void exec(QSqlDatabase &db, const QString &sql)
{
    sql::exec(db, sql);
}

// Only tables count, not an index or view of that name. The = compares case, so pass the name
// spelled as in its CREATE TABLE.
bool tableExists(QSqlDatabase &db, const QString &table)
{
    return sql::selectOne(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"), {table})
        .has_value();
}

// Gives the columns in declared order, and an empty list for a table that does not exist, so
// columnExists is then false rather than an error.
QStringList columnNames(QSqlDatabase &db, const QString &table)
{
    // The table-valued form of "PRAGMA table_info" takes the name as a bound
    // value instead of spliced text.
    QSqlQuery query =
        sql::exec(db, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

bool columnExists(QSqlDatabase &db, const QString &table, const QString &column)
{
    return columnNames(db, table).contains(column);
}

void onCreate(QSqlDatabase &db)
{
    createBusinessTable(db);
    createUsersTable(db);
    createSessionTable(db);
    createInventoryTable(db);
    createLocationsTable(db);
    createPositionsTable(db);
    createBatchesTable(db);
    createInventoryBatchEventsTable(db);
    createDeviceUnitsTable(db);
    createDeviceUnitEventsTable(db);
    createDeviceReturnsTable(db);
    createProductReturnsTable(db);
    createInventoryCategoriesTable(db);
    createInventoryUnitsTable(db);
    createAuditLogTable(db);
    createWaybillsTable(db);
    createProformaTable(db);
    createAppMetaTable(db);
    // Calling the routines of those three here as well would fail with "table already exists".
    createCustomersTable(db); // with customer_payments, customer_credits, invoices
    createStudentsTable(db);
    createEmployeesTable(db);
    createPayslipsTable(db);
    createProductionBatchesTable(db);
    createRestaurantDayLinesTable(db);
    createCombosTable(db);
    createDishRecipesTable(db);
    createServicesTable(db);
    createSalesTable(db);
    createPosTransactionsTable(db);
    createPosDaySessionsTable(db);
    createPosOptionsTable(db);
    createPosSettingsTable(db);
    createDebtorsTable(db);
    createSuppliersTable(db);
    createIncomeTable(db);
    createExpensesTable(db);
    createNotificationsTable(db);
    createExpenseHeadsTable(db);
    createServiceIntentsTable(db);
    // Needs sales, as the next call needs income; keep both below those tables.
    createSalesByCustomerIndex(db);
    createCountedIncomeIndex(db);
    createOwnIndexes(db);
}

// With biz_id first and the time descending, one business's rows are read newest first without a
// sort.
void createOwnIndexes(QSqlDatabase &db)
{
    exec(db, QStringLiteral("CREATE INDEX idx_sales_biz ON sales(biz_id, created_at DESC)"));
    exec(db, QStringLiteral("CREATE INDEX idx_inventory_biz ON inventory(biz_id)"));
    exec(db, QStringLiteral("CREATE INDEX idx_income_biz ON income(biz_id, date DESC)"));
    exec(db, QStringLiteral("CREATE INDEX idx_expenses_biz ON expenses(biz_id, date DESC)"));
    exec(db, QStringLiteral("CREATE INDEX idx_pos_biz ON pos_transactions(biz_id, created_at DESC)"));
    exec(db, QStringLiteral("CREATE INDEX idx_debtors_biz ON debtors(biz_id)"));
}

} // namespace schema
