// Tables of the money side: services, sales, proformas, customers with their
// credit, payments and invoices, debtors, suppliers, income, expenses with
// their heads, and the agent desk.

#include "core/storage/schema.h"

namespace schema {

// --- Tables made by the create itself (their indexes: createOwnIndexes) ---

void createServicesTable(QSqlDatabase &db)
{
    // A plain CREATE TABLE without IF NOT EXISTS: SQLite refuses it when the table is already
    // there, so this create and those below must run on a file that still lacks their table.
    // synced starts at 0, which puts a new service into the partial pending index until the flag
    // changes.
    exec(db, QStringLiteral("CREATE TABLE services ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "name TEXT NOT NULL, "
                            "emoji TEXT NOT NULL DEFAULT '\U0001F527', "
                            "category TEXT NOT NULL DEFAULT '', "
                            "price REAL NOT NULL DEFAULT 0, "
                            "cost_price REAL NOT NULL DEFAULT 0, "
                            "color TEXT NOT NULL DEFAULT '#1E1B4B', "
                            "active INTEGER NOT NULL DEFAULT 1, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)"));
}

// The table has to exist before createSalesByCustomerIndex runs, since that index names seven of
// its columns. Renaming one of them here breaks the index statement.
void createSalesTable(QSqlDatabase &db)
{
    // A sale's lines and its payments are each held as one text value that starts as an empty JSON
    // array, so a reader can parse them without a NULL check. The customer and location columns
    // accept NULL, for a sale with neither; staff_id does not. ref carries no UNIQUE, so the
    // database accepts the same ref twice.
    exec(db, QStringLiteral("CREATE TABLE sales ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "ref TEXT NOT NULL, "
                            "items TEXT NOT NULL DEFAULT '[]', "
                            "total REAL NOT NULL DEFAULT 0, "
                            "discount REAL NOT NULL DEFAULT 0, "
                            "vat_amount REAL NOT NULL DEFAULT 0, "
                            "type TEXT NOT NULL DEFAULT 'cash', "
                            "payments TEXT NOT NULL DEFAULT '[]', "
                            "customer_id TEXT, "
                            "customer_name TEXT, "
                            "location_id TEXT, "
                            "location_name TEXT, "
                            "staff_id TEXT NOT NULL, "
                            "staff_name TEXT, "
                            "voided INTEGER NOT NULL DEFAULT 0, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)"));
}

void createPosTransactionsTable(QSqlDatabase &db)
{
    // type, amount and commission have no default, so an insert that leaves one out fails instead
    // of recording a silent zero. The two float columns do fall back to 0, which cannot be told
    // apart from a float that really was 0.
    exec(db, QStringLiteral("CREATE TABLE pos_transactions ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "location_id TEXT, "
                            "ref TEXT NOT NULL, "
                            "type TEXT NOT NULL, "
                            "amount REAL NOT NULL, "
                            "commission REAL NOT NULL, "
                            "float_before REAL NOT NULL DEFAULT 0, "
                            "float_after REAL NOT NULL DEFAULT 0, "
                            "staff_id TEXT NOT NULL, "
                            "staff_name TEXT, "
                            "sub_type TEXT, "
                            "account_name TEXT, "
                            "commission_via TEXT, "
                            "voided INTEGER NOT NULL DEFAULT 0, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)"));
}

// Holds at most one row per business: UNIQUE on biz_id makes a second plain insert fail, so a save
// has to update the row or use an upsert. The same constraint gives SQLite an index on biz_id, and
// a lookup by business needs no other.
void createPosSettingsTable(QSqlDatabase &db)
{
    // Apart from float_counted_at, which starts as NULL, the settings have defaults, so inserting
    // just a biz_id gives a complete row. The backslashes belong to the C++ literal; SQLite sees
    // '["Cash Float"]', a JSON array with one name.
    exec(db, QStringLiteral("CREATE TABLE pos_settings ("
                            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "biz_id TEXT NOT NULL UNIQUE, "
                            "commission_rate REAL NOT NULL DEFAULT 1.5, "
                            "flat_withdrawal REAL NOT NULL DEFAULT 100, "
                            "flat_airtime REAL NOT NULL DEFAULT 50, "
                            "flat_bills REAL NOT NULL DEFAULT 150, "
                            "flat_atm REAL NOT NULL DEFAULT 100, "
                            "current_float REAL NOT NULL DEFAULT 0, "
                            "accounts TEXT NOT NULL DEFAULT '[\"Cash Float\"]', "
                            "float_counted_at TEXT)"));
}

void createDebtorsTable(QSqlDatabase &db)
{
    // total_owed is stored beside the payments text and no constraint or trigger here ties the
    // two, so code that changes one must keep the other in step. updated_at has no default and
    // does not move by itself; each write has to set it.
    exec(db, QStringLiteral("CREATE TABLE debtors ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "name TEXT NOT NULL, "
                            "phone TEXT, "
                            "total_owed REAL NOT NULL DEFAULT 0, "
                            "note TEXT, "
                            "payments TEXT NOT NULL DEFAULT '[]', "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL, "
                            "updated_at TEXT NOT NULL)"));
}

void createSuppliersTable(QSqlDatabase &db)
{
    // items accepts NULL and has no default here, unlike items in sales, which starts as '[]'. A
    // reader has to cope with NULL as well as text.
    exec(db, QStringLiteral("CREATE TABLE suppliers ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "name TEXT NOT NULL, "
                            "contact TEXT, "
                            "phone TEXT, "
                            "items TEXT, "
                            "note TEXT, "
                            "last_order TEXT, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)"));
}

// Run it after createSalesTable. biz_id and customer_id lead, so one customer's sales, or all
// sales of a business grouped by customer, lie together in the index. A query that also reads a
// column outside the seven, such as discount, has to fetch the table row again and loses the
// benefit.
void createSalesByCustomerIndex(QSqlDatabase &db)
{
    // Holds every column the customers' figures read (when each last bought,
    // the top spenders), so they never visit the sales' wide rows.
    exec(db, QStringLiteral("CREATE INDEX idx_sales_customer ON sales (biz_id, customer_id, voided, location_id, "
                            "created_at, total, customer_name)"));
}

// Income and expenses share one layout.
static void createMoneyTable(QSqlDatabase &db, const QString &table)
{
    // A table name cannot be bound as a statement parameter, so it is put into the text through
    // %1. The name is not quoted or checked; the two callers below pass fixed literals. category
    // is NOT NULL, which countedIncomeTerm relies on: NOT IN gives NULL for a NULL category, and a
    // WHERE would drop that row.
    exec(db, QStringLiteral("CREATE TABLE %1 ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "location_id TEXT, "
                            "description TEXT NOT NULL, "
                            "category TEXT NOT NULL DEFAULT 'Other', "
                            "amount REAL NOT NULL, "
                            "date TEXT NOT NULL, "
                            "voided INTEGER NOT NULL DEFAULT 0, "
                            "voided_at TEXT, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)")
                 .arg(table));
}

// The one place that says which income is counted. A row with category 'Other' passes, one with
// 'Sales' does not; the comparison is case-sensitive, so 'sales' would pass.
QString countedIncomeTerm()
{
    // SQLite uses a partial index only when the query's WHERE implies the index's own, so a query
    // should take its condition from here instead of spelling it another way. After a change of
    // this text, a file that already has idx_income_counted keeps the old condition until the
    // index is dropped and made again.
    return QStringLiteral("category NOT IN ('Sales', 'POS Commission')");
}

// Needs the income table first. The index leaves out the rows that fail the term, and within one
// business and one voided value it runs by date downwards. date is TEXT, so that means newest
// first for a format that sorts as text, such as 2024-01-31.
void createCountedIncomeIndex(QSqlDatabase &db)
{
    // voided among the keys: with it the planner takes this index over
    // idx_income_biz for a read of the counted income, whichever of the two
    // the file made first (their costs tie otherwise).
    exec(db, QStringLiteral("CREATE INDEX idx_income_counted ON income(biz_id, voided, date DESC) WHERE ")
                 + countedIncomeTerm());
}

// Makes the bare table; createCountedIncomeIndex is a separate step that must follow.
void createIncomeTable(QSqlDatabase &db)
{
    // A column added to the shared layout reaches both tables, so one meant for income alone
    // cannot go into createMoneyTable as it stands.
    createMoneyTable(db, QStringLiteral("income"));
}

void createExpensesTable(QSqlDatabase &db)
{
    // The category is kept as plain text: the layout has no column for the id of a row in
    // expense_heads, so renaming a head leaves earlier expenses as they were.
    createMoneyTable(db, QStringLiteral("expenses"));
}

// --- Create routines: each table with its indexes ---

void createProformaTable(QSqlDatabase &db)
{
    // converted and converted_sale_id are separate columns with no constraint between them, so a
    // conversion has to write both. tax_rate keeps a rate, whereas sales keeps the tax as an
    // amount in vat_amount; a conversion has to work the amount out.
    exec(db, QStringLiteral("CREATE TABLE proforma_invoices ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "ref TEXT NOT NULL, "
                            "customer_name TEXT NOT NULL, "
                            "customer_phone TEXT, "
                            "items TEXT NOT NULL DEFAULT '[]', "
                            "discount REAL NOT NULL DEFAULT 0, "
                            "tax_rate REAL NOT NULL DEFAULT 0, "
                            "valid_until TEXT NOT NULL, "
                            "converted INTEGER NOT NULL DEFAULT 0, "
                            "converted_sale_id TEXT, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)"));
    // Gives one business's proformas newest first without a sort step.
    exec(db, QStringLiteral("CREATE INDEX idx_proforma_biz ON proforma_invoices (biz_id, created_at DESC)"));
}

// Makes four tables, not one: the payments, credits and invoices come with the customers. After
// this call the three routines must not be run again on the same file, as their creates would meet
// existing tables. Each can still be called alone for a file that has customers but lacks that
// table.
void createCustomersTable(QSqlDatabase &db)
{
    // marketing_consent starts at 0, so a customer counts as not having agreed until a write says
    // otherwise. total_owed is a stored figure, not one SQLite derives from the credits and
    // payments.
    exec(db, QStringLiteral("CREATE TABLE customers ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "name TEXT NOT NULL, "
                            "phone TEXT, "
                            "email TEXT, "
                            "note TEXT, "
                            "customer_type TEXT NOT NULL DEFAULT 'retail', "
                            "marketing_consent INTEGER NOT NULL DEFAULT 0, "
                            "total_owed REAL NOT NULL DEFAULT 0, "
                            "debt_since TEXT, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL, "
                            "updated_at TEXT NOT NULL)"));
    // Serves one business's customers in name order. It is not UNIQUE, so two customers may share
    // a name.
    exec(db, QStringLiteral("CREATE INDEX idx_customers_biz ON customers (biz_id, name)"));
    // No foreign keys are declared, so the order of these three calls is free.
    createCustomerPaymentsTable(db);
    createCustomerCreditsTable(db);
    createInvoicesTable(db);
}

void createCustomerPaymentsTable(QSqlDatabase &db)
{
    // There is no biz_id; a payment reaches its business through customer_id, which is why its
    // pending index is built on that column. invoice_id may be NULL, for a payment not tied to an
    // invoice.
    exec(db, QStringLiteral("CREATE TABLE customer_payments ("
                            "id TEXT PRIMARY KEY, "
                            "customer_id TEXT NOT NULL, "
                            "invoice_id TEXT, "
                            "amount REAL NOT NULL DEFAULT 0, "
                            "mode TEXT NOT NULL DEFAULT 'cash', "
                            "note TEXT, "
                            "staff_id TEXT, "
                            "staff_name TEXT, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)"));
    // Covers all payments of a customer, whereas the pending index on the same column holds just
    // the unsynced ones and cannot answer a query for the full history.
    exec(db, QStringLiteral("CREATE INDEX idx_customer_payments_customer ON customer_payments (customer_id)"));
    exec(db, QStringLiteral("CREATE INDEX idx_customer_payments_invoice ON customer_payments (invoice_id)"));
}

void createCustomerCreditsTable(QSqlDatabase &db)
{
    // Like a payment, a credit has no biz_id and is reached through its customer. sale_id and
    // sale_ref may be NULL, so a credit can stand without a sale.
    exec(db, QStringLiteral("CREATE TABLE customer_credits ("
                            "id TEXT PRIMARY KEY, "
                            "customer_id TEXT NOT NULL, "
                            "amount REAL NOT NULL DEFAULT 0, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL, "
                            "sale_id TEXT, "
                            "sale_ref TEXT)"));
    exec(db, QStringLiteral("CREATE INDEX idx_customer_credits_customer ON customer_credits (customer_id)"));
}

void createInvoicesTable(QSqlDatabase &db)
{
    // status is stored next to total and amount_paid, and the database does not derive it. The
    // defaults agree with each other, 0 paid and 'unpaid'; a write that raises amount_paid has to
    // set status as well.
    exec(db, QStringLiteral("CREATE TABLE invoices ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "customer_id TEXT NOT NULL, "
                            "customer_name TEXT NOT NULL DEFAULT '', "
                            "sale_id TEXT, "
                            "ref TEXT NOT NULL DEFAULT '', "
                            "total REAL NOT NULL DEFAULT 0, "
                            "amount_paid REAL NOT NULL DEFAULT 0, "
                            "status TEXT NOT NULL DEFAULT 'unpaid', "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL, "
                            "updated_at TEXT NOT NULL)"));
    exec(db, QStringLiteral("CREATE INDEX idx_invoices_biz ON invoices (biz_id, created_at DESC)"));
    // Finds the invoice of a given sale. Without UNIQUE, the database itself does not stop a
    // second invoice for the same sale.
    exec(db, QStringLiteral("CREATE INDEX idx_invoices_sale ON invoices (sale_id)"));
}

void createPosDaySessionsTable(QSqlDatabase &db)
{
    // The opening columns are required and the closing ones accept NULL, so a row can be inserted
    // when the day opens and completed by an update when it closes. The closing amounts have no
    // default on purpose of meaning: NULL is not yet counted, 0 is a count that came to nothing.
    exec(db, QStringLiteral("CREATE TABLE pos_day_sessions ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "opened_at TEXT NOT NULL, "
                            "opened_by_id TEXT NOT NULL, "
                            "opened_by_name TEXT NOT NULL, "
                            "opening_balance REAL NOT NULL DEFAULT 0, "
                            "closed_at TEXT, "
                            "closed_by_id TEXT, "
                            "closed_by_name TEXT, "
                            "closing_expected REAL, "
                            "closing_counted REAL, "
                            "variance REAL, "
                            "note TEXT)"));
    // Puts a business's latest session first, so reading it takes one index step instead of a
    // sort.
    exec(db, QStringLiteral("CREATE INDEX idx_pos_day_biz ON pos_day_sessions (biz_id, opened_at DESC)"));
}

void createPosOptionsTable(QSqlDatabase &db)
{
    // Several lists share this table, told apart by kind. Nothing stops the same name appearing
    // twice within a kind, and no column records an order, so a reader that needs one must sort.
    exec(db, QStringLiteral("CREATE TABLE pos_options ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "kind TEXT NOT NULL, "
                            "name TEXT NOT NULL)"));
}

void createExpenseHeadsTable(QSqlDatabase &db)
{
    // created_at has no default and must be supplied, while a head saved without an icon gets the
    // one given here.
    exec(db, QStringLiteral("CREATE TABLE expense_heads ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "name TEXT NOT NULL, "
                            "icon TEXT NOT NULL DEFAULT '\U0001F4DD', "
                            "created_at TEXT NOT NULL)"));
}

} // namespace schema
