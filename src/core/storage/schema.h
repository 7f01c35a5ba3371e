#pragma once

#include <QSqlDatabase>
#include <QString>

// The local file's schema: one function per table, shared by the create of a
// new file and by the upgrade steps of older files. Every function creates
// its table unconditionally (plain CREATE TABLE / CREATE INDEX, never IF NOT
// EXISTS); a caller that may meet an existing table asks tableExists first.
// Every function throws std::runtime_error (with SQLite's message) when a
// statement fails, so the enclosing exclusive transaction rolls back.
namespace schema {

inline constexpr int kVersion = 72;

// Runs one statement; throws on failure.
void exec(QSqlDatabase &db, const QString &sql);
bool tableExists(QSqlDatabase &db, const QString &table);
bool columnExists(QSqlDatabase &db, const QString &table, const QString &column);
QStringList columnNames(QSqlDatabase &db, const QString &table);

// A new file: the 42 tables in their order, then the six indexes of the
// tables made by statements of the create itself.
void onCreate(QSqlDatabase &db);
// An older file (version 1 to 71): steps 2 to 72 as needed.
void onUpgrade(QSqlDatabase &db, int oldVersion);

// Partial indexes "idx_<table>_pending" of the rows with synced = 0, on the
// column by which the pending count and the retry queue reach each table's
// rows (biz_id, or item_id / customer_id of the parent row). They are made by
// every open, not by the create or the upgrade, and do not change the
// version. createPendingIndexes makes the missing ones of the tables that
// exist with those columns and skips the others.
QStringList pendingIndexNames();
bool pendingIndexesComplete(QSqlDatabase &db);
void createPendingIndexes(QSqlDatabase &db);

// Tables that the create makes with a statement of its own. These make the
// table alone; their indexes come from createOwnIndexes.
void createBusinessTable(QSqlDatabase &db);
void createUsersTable(QSqlDatabase &db);
void createSessionTable(QSqlDatabase &db);
void createInventoryTable(QSqlDatabase &db);
void createServicesTable(QSqlDatabase &db);
void createSalesTable(QSqlDatabase &db);
void createPosTransactionsTable(QSqlDatabase &db);
void createPosSettingsTable(QSqlDatabase &db);
void createDebtorsTable(QSqlDatabase &db);
void createSuppliersTable(QSqlDatabase &db);
void createIncomeTable(QSqlDatabase &db);
void createExpensesTable(QSqlDatabase &db);
void createNotificationsTable(QSqlDatabase &db);
// The income the home's figures count: all but what a sale or an agent
// transaction booked (most of the rows). idx_income_counted holds only those
// rows; SQLite reads a query through it when the query's WHERE carries this
// very term (with its literals, not bound values).
QString countedIncomeTerm();
void createCountedIncomeIndex(QSqlDatabase &db);
// idx_sales_biz, idx_inventory_biz, idx_income_biz, idx_expenses_biz,
// idx_pos_biz, idx_debtors_biz
void createOwnIndexes(QSqlDatabase &db);

// Create routines: each makes its table and that table's indexes.
void createLocationsTable(QSqlDatabase &db);
void createPositionsTable(QSqlDatabase &db);
void createBatchesTable(QSqlDatabase &db);
void createInventoryBatchEventsTable(QSqlDatabase &db);
void createDeviceUnitsTable(QSqlDatabase &db);
void createDeviceUnitEventsTable(QSqlDatabase &db);
void createDeviceReturnsTable(QSqlDatabase &db);
void createProductReturnsTable(QSqlDatabase &db);
void createInventoryCategoriesTable(QSqlDatabase &db);
void createInventoryUnitsTable(QSqlDatabase &db);
void createAuditLogTable(QSqlDatabase &db);
void createWaybillsTable(QSqlDatabase &db);
void createProformaTable(QSqlDatabase &db);
void createAppMetaTable(QSqlDatabase &db);
// Also creates customer_payments, customer_credits and invoices, in that order.
void createCustomersTable(QSqlDatabase &db);
void createCustomerPaymentsTable(QSqlDatabase &db);
void createCustomerCreditsTable(QSqlDatabase &db);
void createInvoicesTable(QSqlDatabase &db);
void createStudentsTable(QSqlDatabase &db);
void createEmployeesTable(QSqlDatabase &db);
void createPayslipsTable(QSqlDatabase &db);
void createProductionBatchesTable(QSqlDatabase &db);
void createRestaurantDayLinesTable(QSqlDatabase &db);
void createCombosTable(QSqlDatabase &db);
void createDishRecipesTable(QSqlDatabase &db);
void createPosDaySessionsTable(QSqlDatabase &db);
void createPosOptionsTable(QSqlDatabase &db);
void createExpenseHeadsTable(QSqlDatabase &db);
// The one-time acts asked of the service before they are stored here.
void createServiceIntentsTable(QSqlDatabase &db);
// The sales of each customer, for the customers' figures.
void createSalesByCustomerIndex(QSqlDatabase &db);

} // namespace schema
