// Tables of the payroll, the students, production runs, the restaurant, the
// audit log and the in-app notifications.

#include "core/storage/schema.h"

namespace schema {

// Made by the create itself; it has no index.
void createNotificationsTable(QSqlDatabase &db)
{
    // The adjacent literals join into one statement, so each piece needs its trailing comma and
    // space. A row starts unread, and with no synced column it has no part in the pending indexes.
    exec(db, QStringLiteral("CREATE TABLE notifications ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "title TEXT NOT NULL, "
                            "body TEXT NOT NULL, "
                            "read INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)"));
}

// An employee is a record apart from the sign-in accounts: linked_user_id is null for someone
// without one. Unknown phone, link and last payment are null, while the other optional texts
// default to '', so a test for a missing value differs by column.
void createEmployeesTable(QSqlDatabase &db)
{
    exec(db, QStringLiteral("CREATE TABLE employees ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "name TEXT NOT NULL, "
                            "phone TEXT, "
                            "position TEXT NOT NULL DEFAULT '', "
                            "is_active INTEGER NOT NULL DEFAULT 1, "
                            "date_joined TEXT NOT NULL, "
                            "linked_user_id TEXT, "
                            "pay_frequency TEXT NOT NULL DEFAULT 'monthly', "
                            "basic_salary REAL NOT NULL DEFAULT 0, "
                            "allowances TEXT NOT NULL DEFAULT '[]', "
                            "deductions TEXT NOT NULL DEFAULT '[]', "
                            "commission_percent REAL NOT NULL DEFAULT 0, "
                            "tax_enabled INTEGER NOT NULL DEFAULT 0, "
                            "tax_percent REAL NOT NULL DEFAULT 0, "
                            "last_paid_at TEXT, "
                            "address TEXT NOT NULL DEFAULT '', "
                            "emergency_contact_name TEXT NOT NULL DEFAULT '', "
                            "emergency_contact_phone TEXT NOT NULL DEFAULT '', "
                            "id_number TEXT NOT NULL DEFAULT '', "
                            "employment_type TEXT NOT NULL DEFAULT 'full_time', "
                            "photo_url TEXT NOT NULL DEFAULT '', "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL, "
                            "updated_at TEXT NOT NULL)"));
    // Lists a business's staff in name order without a sort. The order is by bytes, so 'Zed' comes
    // before 'ada'; a query that asks for another collation has to sort for itself.
    exec(db, QStringLiteral("CREATE INDEX idx_employees_biz ON employees (biz_id, name)"));
}

// employee_name and position are stored on the slip itself, so a later rename or change of post in
// employees leaves old slips as they were. The amounts are plain columns too: SQLite derives none
// of them, and whoever changes one must write the others that depend on it. An upgrade step that
// makes the table through this routine gets paid at once, so a later step adding that column must
// ask columnExists first or fail on a duplicate column. Since paid_at is NOT NULL even for a slip
// with paid = 0, only paid tells whether it was paid.
void createPayslipsTable(QSqlDatabase &db)
{
    // paid defaults to 1 so that rows older than the column read as paid;
    // generation writes 0 explicitly.
    exec(db, QStringLiteral("CREATE TABLE payslips ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "employee_id TEXT NOT NULL, "
                            "employee_name TEXT NOT NULL, "
                            "position TEXT NOT NULL DEFAULT '', "
                            "period_start TEXT NOT NULL, "
                            "period_end TEXT NOT NULL, "
                            "basic_salary REAL NOT NULL DEFAULT 0, "
                            "allowances TEXT NOT NULL DEFAULT '[]', "
                            "commission_earned REAL NOT NULL DEFAULT 0, "
                            "gross_pay REAL NOT NULL DEFAULT 0, "
                            "deductions TEXT NOT NULL DEFAULT '[]', "
                            "tax_amount REAL NOT NULL DEFAULT 0, "
                            "total_deductions REAL NOT NULL DEFAULT 0, "
                            "net_pay REAL NOT NULL DEFAULT 0, "
                            "paid_at TEXT NOT NULL, "
                            "paid INTEGER NOT NULL DEFAULT 1, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)"));
    // Serves both all slips of a business and those of one employee, provided the query names
    // biz_id, the leading column.
    exec(db, QStringLiteral("CREATE INDEX idx_payslips_biz ON payslips (biz_id, employee_id)"));
}

// Payments and attendance are lists held as text inside the student's row, so adding one entry
// rewrites the whole list. Both share the row's single synced flag. No column holds the amount
// paid so far; it has to come from payments, to be set against total_fee.
void createStudentsTable(QSqlDatabase &db)
{
    exec(db, QStringLiteral("CREATE TABLE students ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "name TEXT NOT NULL, "
                            "phone TEXT, "
                            "program TEXT NOT NULL DEFAULT '', "
                            "status TEXT NOT NULL DEFAULT 'active', "
                            "total_fee REAL NOT NULL DEFAULT 0, "
                            "note TEXT, "
                            "payments TEXT NOT NULL DEFAULT '[]', "
                            "attendance_dates TEXT NOT NULL DEFAULT '[]', "
                            "start_date TEXT NOT NULL, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL, "
                            "updated_at TEXT NOT NULL)"));
    exec(db, QStringLiteral("CREATE INDEX idx_students_biz ON students (biz_id, name)"));
}

// qty_produced has no default for a reason: with DEFAULT 0, a run inserted without it would read
// as finished with nothing made instead of waiting. A test for waiting runs must therefore be IS
// NULL, as = 0 never matches them.
void createProductionBatchesTable(QSqlDatabase &db)
{
    // qty_produced stays null while a run awaits its output; output_batch_id
    // is the batch of finished goods the output made (none while the run
    // waits, nor for a run that came from the service), which a void takes
    // back first.
    exec(db, QStringLiteral("CREATE TABLE production_batches ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "batch_no TEXT NOT NULL DEFAULT '', "
                            "finished_item_id TEXT NOT NULL, "
                            "finished_item_name TEXT NOT NULL DEFAULT '', "
                            "qty_produced INTEGER, "
                            "output_batch_id TEXT, "
                            "materials TEXT NOT NULL DEFAULT '[]', "
                            "materials_cost REAL NOT NULL DEFAULT 0, "
                            "other_cost REAL NOT NULL DEFAULT 0, "
                            "note TEXT, "
                            "staff_id TEXT, "
                            "staff_name TEXT, "
                            "voided INTEGER NOT NULL DEFAULT 0, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)"));
    // created_at is text and compared as text, so newest first holds only while all rows write the
    // time in one sortable format.
    exec(db, QStringLiteral(
                 "CREATE INDEX idx_production_batches_biz ON production_batches (biz_id, created_at DESC)"));
}

// One line holds an item's figures for a day. The quantities other than opened_qty are nullable
// without a default, so a figure not yet entered stays distinct from a counted 0; sums over them
// skip the nulls. business_date is kept apart from opened_at, so a line opened at 00:30 can still
// belong to the day before.
void createRestaurantDayLinesTable(QSqlDatabase &db)
{
    exec(db, QStringLiteral("CREATE TABLE restaurant_day_lines ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "item_id TEXT NOT NULL, "
                            "item_name TEXT NOT NULL DEFAULT '', "
                            "business_date TEXT NOT NULL, "
                            "opened_qty INTEGER NOT NULL DEFAULT 0, "
                            "expected_qty INTEGER, "
                            "closed_qty INTEGER, "
                            "sold_qty INTEGER, "
                            "wastage_qty INTEGER, "
                            "reason TEXT NOT NULL DEFAULT '', "
                            "note TEXT NOT NULL DEFAULT '', "
                            "carried_over INTEGER NOT NULL DEFAULT 0, "
                            "status TEXT NOT NULL DEFAULT 'open', "
                            "staff_id TEXT, "
                            "staff_name TEXT, "
                            "opened_at TEXT NOT NULL, "
                            "closed_at TEXT, "
                            "synced INTEGER NOT NULL DEFAULT 0)"));
    // Ordered by business_date, not opened_at, so the lines of one day sit together whatever hour
    // they were opened.
    exec(db, QStringLiteral("CREATE INDEX idx_restaurant_day_lines_biz ON restaurant_day_lines "
                            "(biz_id, business_date DESC)"));
}

// The components are a text list in the row, so SQL cannot find the combos that use an item
// through an index; the list has to be read and parsed. The active flag lets a combo be withdrawn
// while its row stays for whatever refers to its id.
void createCombosTable(QSqlDatabase &db)
{
    exec(db, QStringLiteral("CREATE TABLE combos ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "name TEXT NOT NULL, "
                            "price REAL NOT NULL DEFAULT 0, "
                            "active INTEGER NOT NULL DEFAULT 1, "
                            "components TEXT NOT NULL DEFAULT '[]', "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)"));
    exec(db, QStringLiteral("CREATE INDEX idx_combos_biz ON combos (biz_id)"));
}

// The recipe's lines are one text value, replaced as a whole on an edit. finished_item_name is a
// copy beside the id and does not follow a rename in inventory unless it is written again.
void createDishRecipesTable(QSqlDatabase &db)
{
    exec(db, QStringLiteral("CREATE TABLE dish_recipes ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "finished_item_id TEXT NOT NULL, "
                            "finished_item_name TEXT NOT NULL DEFAULT '', "
                            "lines TEXT NOT NULL DEFAULT '[]', "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL, "
                            "updated_at TEXT NOT NULL)"));
    exec(db, QStringLiteral("CREATE INDEX idx_dish_recipes_biz ON dish_recipes (biz_id)"));
    // Finds a recipe from the dish's item id without scanning the table. It is not UNIQUE, so the
    // schema itself does not promise a single recipe per item.
    exec(db, QStringLiteral("CREATE INDEX idx_dish_recipes_item ON dish_recipes (finished_item_id)"));
}

// The actor's name is stored with the id, so an entry still reads correctly after the user is
// renamed or removed. What was acted on is kept by type and name, without an id, so an entry
// cannot be joined back to its record.
void createAuditLogTable(QSqlDatabase &db)
{
    exec(db, QStringLiteral("CREATE TABLE audit_log ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT NOT NULL, "
                            "location_id TEXT, "
                            "actor_id TEXT NOT NULL, "
                            "actor_name TEXT NOT NULL, "
                            "action TEXT NOT NULL, "
                            "entity_type TEXT NOT NULL, "
                            "entity_name TEXT, "
                            "detail TEXT, "
                            "synced INTEGER NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL)"));
    // Reads one business's trail newest first and can stop after a page of entries without sorting
    // the rest.
    exec(db, QStringLiteral("CREATE INDEX idx_audit_log_biz ON audit_log (biz_id, created_at DESC)"));
}

// The row's presence is the state: there is no status or synced column, so a row found at a later
// start means an act asked, or about to be asked, whose outcome is not stored here yet. Deleting
// it in a separate transaction from the act's own would break this, since a stop between the two
// could lose the act or leave it to be settled twice. Unlike the other tables here, biz_id may be
// null, so a query filtered by business misses such rows.
void createServiceIntentsTable(QSqlDatabase &db)
{
    // One row per act asked of the service first (a phone's sale, a
    // proforma's conversion, a run's output), written and committed before
    // the ask: `record` (JSON) holds what the act records here and the
    // request's key, `target_id` the record it is about. The row goes in the
    // transaction that stores the act, or when the act is given up.
    exec(db, QStringLiteral("CREATE TABLE service_intents ("
                            "id TEXT PRIMARY KEY, "
                            "biz_id TEXT, "
                            "kind TEXT NOT NULL, "
                            "target_id TEXT NOT NULL, "
                            "record TEXT NOT NULL, "
                            "created_at TEXT NOT NULL)"));
}

} // namespace schema
