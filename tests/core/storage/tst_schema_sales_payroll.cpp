// The layout of the money-side, payroll, student, production, restaurant and
// log tables in a new file: every column with its type, NOT NULL, default
// and primary key, and every index with its columns.

#include "core/storage/app_database.h"
#include "support/app_database_test_access.h"
#include "core/storage/sql_query.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

namespace {

// One expected column, written "name|TYPE|flags|default": flags is empty,
// "NN" (NOT NULL) or "PK"; the default is the SQL literal as declared.
struct ExpectedTable
{
    // Columns stand in the order the table declares them, and the comparison is ordered, so a
    // column moved within CREATE TABLE fails as surely as a missing one.
    QStringList columns;
    // "index_name: col1, col2 DESC"
    QStringList indexes;
};

// The table is built on the first call and shared afterwards. tableLayout_data takes its row names
// from it and tableLayout looks the same names up again, so a table added here is tested without
// further code.
const std::map<QString, ExpectedTable> &expected()
{
    // Each entry is a table name, then its columns, then its indexes; an empty last list states
    // that the table has no ordinary index. A default is written as SQL source: "emoji" ends in a
    // quoted literal, "category" in two quote characters for an empty text, and "id" in nothing
    // because no default is declared.
    static const std::map<QString, ExpectedTable> tables = {
        {"services",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "name|TEXT|NN|", "emoji|TEXT|NN|'\U0001F527'", "category|TEXT|NN|''",
           "price|REAL|NN|0", "cost_price|REAL|NN|0", "color|TEXT|NN|'#1E1B4B'", "active|INTEGER|NN|1",
           "synced|INTEGER|NN|0", "created_at|TEXT|NN|"},
          {}}},
        {"sales",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "ref|TEXT|NN|", "items|TEXT|NN|'[]'", "total|REAL|NN|0",
           "discount|REAL|NN|0", "vat_amount|REAL|NN|0", "type|TEXT|NN|'cash'", "payments|TEXT|NN|'[]'",
           "customer_id|TEXT||", "customer_name|TEXT||", "location_id|TEXT||", "location_name|TEXT||",
           "staff_id|TEXT|NN|", "staff_name|TEXT||", "voided|INTEGER|NN|0", "synced|INTEGER|NN|0",
           "created_at|TEXT|NN|"},
          {"idx_sales_biz: biz_id, created_at DESC",
           "idx_sales_customer: biz_id, customer_id, voided, location_id, created_at, total, customer_name"}}},
        {"proforma_invoices",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "ref|TEXT|NN|", "customer_name|TEXT|NN|", "customer_phone|TEXT||",
           "items|TEXT|NN|'[]'", "discount|REAL|NN|0", "tax_rate|REAL|NN|0", "valid_until|TEXT|NN|",
           "converted|INTEGER|NN|0", "converted_sale_id|TEXT||", "synced|INTEGER|NN|0", "created_at|TEXT|NN|"},
          {"idx_proforma_biz: biz_id, created_at DESC"}}},
        {"customers",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "name|TEXT|NN|", "phone|TEXT||", "email|TEXT||", "note|TEXT||",
           "customer_type|TEXT|NN|'retail'", "marketing_consent|INTEGER|NN|0", "total_owed|REAL|NN|0",
           "debt_since|TEXT||", "synced|INTEGER|NN|0", "created_at|TEXT|NN|", "updated_at|TEXT|NN|"},
          {"idx_customers_biz: biz_id, name"}}},
        {"customer_payments",
         {{"id|TEXT|PK|", "customer_id|TEXT|NN|", "invoice_id|TEXT||", "amount|REAL|NN|0", "mode|TEXT|NN|'cash'",
           "note|TEXT||", "staff_id|TEXT||", "staff_name|TEXT||", "synced|INTEGER|NN|0", "created_at|TEXT|NN|"},
          {"idx_customer_payments_customer: customer_id", "idx_customer_payments_invoice: invoice_id"}}},
        {"customer_credits",
         {{"id|TEXT|PK|", "customer_id|TEXT|NN|", "amount|REAL|NN|0", "synced|INTEGER|NN|0", "created_at|TEXT|NN|",
           "sale_id|TEXT||", "sale_ref|TEXT||"},
          {"idx_customer_credits_customer: customer_id"}}},
        {"invoices",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "customer_id|TEXT|NN|", "customer_name|TEXT|NN|''", "sale_id|TEXT||",
           "ref|TEXT|NN|''", "total|REAL|NN|0", "amount_paid|REAL|NN|0", "status|TEXT|NN|'unpaid'",
           "synced|INTEGER|NN|0", "created_at|TEXT|NN|", "updated_at|TEXT|NN|"},
          {"idx_invoices_biz: biz_id, created_at DESC", "idx_invoices_sale: sale_id"}}},
        {"debtors",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "name|TEXT|NN|", "phone|TEXT||", "total_owed|REAL|NN|0", "note|TEXT||",
           "payments|TEXT|NN|'[]'", "synced|INTEGER|NN|0", "created_at|TEXT|NN|", "updated_at|TEXT|NN|"},
          {"idx_debtors_biz: biz_id"}}},
        {"suppliers",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "name|TEXT|NN|", "contact|TEXT||", "phone|TEXT||", "items|TEXT||",
           "note|TEXT||", "last_order|TEXT||", "synced|INTEGER|NN|0", "created_at|TEXT|NN|"},
          {}}},
        {"income",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "location_id|TEXT||", "description|TEXT|NN|",
           "category|TEXT|NN|'Other'", "amount|REAL|NN|", "date|TEXT|NN|", "voided|INTEGER|NN|0",
           "voided_at|TEXT||", "synced|INTEGER|NN|0", "created_at|TEXT|NN|"},
          {"idx_income_biz: biz_id, date DESC"}}},
        {"expenses",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "location_id|TEXT||", "description|TEXT|NN|",
           "category|TEXT|NN|'Other'", "amount|REAL|NN|", "date|TEXT|NN|", "voided|INTEGER|NN|0",
           "voided_at|TEXT||", "synced|INTEGER|NN|0", "created_at|TEXT|NN|"},
          {"idx_expenses_biz: biz_id, date DESC"}}},
        {"expense_heads",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "name|TEXT|NN|", "icon|TEXT|NN|'\U0001F4DD'", "created_at|TEXT|NN|"},
          {}}},
        {"pos_transactions",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "location_id|TEXT||", "ref|TEXT|NN|", "type|TEXT|NN|",
           "amount|REAL|NN|", "commission|REAL|NN|", "float_before|REAL|NN|0", "float_after|REAL|NN|0",
           "staff_id|TEXT|NN|", "staff_name|TEXT||", "sub_type|TEXT||", "account_name|TEXT||",
           "commission_via|TEXT||", "voided|INTEGER|NN|0", "synced|INTEGER|NN|0", "created_at|TEXT|NN|"},
          {"idx_pos_biz: biz_id, created_at DESC"}}},
        {"pos_settings",
         {{"id|INTEGER|PK|", "biz_id|TEXT|NN|", "commission_rate|REAL|NN|1.5", "flat_withdrawal|REAL|NN|100",
           "flat_airtime|REAL|NN|50", "flat_bills|REAL|NN|150", "flat_atm|REAL|NN|100", "current_float|REAL|NN|0",
           "accounts|TEXT|NN|'[\"Cash Float\"]'", "float_counted_at|TEXT||"},
          {}}},
        {"pos_day_sessions",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "opened_at|TEXT|NN|", "opened_by_id|TEXT|NN|",
           "opened_by_name|TEXT|NN|", "opening_balance|REAL|NN|0", "closed_at|TEXT||", "closed_by_id|TEXT||",
           "closed_by_name|TEXT||", "closing_expected|REAL||", "closing_counted|REAL||", "variance|REAL||",
           "note|TEXT||"},
          {"idx_pos_day_biz: biz_id, opened_at DESC"}}},
        {"pos_options", {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "kind|TEXT|NN|", "name|TEXT|NN|"}, {}}},
        {"employees",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "name|TEXT|NN|", "phone|TEXT||", "position|TEXT|NN|''",
           "is_active|INTEGER|NN|1", "date_joined|TEXT|NN|", "linked_user_id|TEXT||",
           "pay_frequency|TEXT|NN|'monthly'", "basic_salary|REAL|NN|0", "allowances|TEXT|NN|'[]'",
           "deductions|TEXT|NN|'[]'", "commission_percent|REAL|NN|0", "tax_enabled|INTEGER|NN|0",
           "tax_percent|REAL|NN|0", "last_paid_at|TEXT||", "address|TEXT|NN|''",
           "emergency_contact_name|TEXT|NN|''", "emergency_contact_phone|TEXT|NN|''", "id_number|TEXT|NN|''",
           "employment_type|TEXT|NN|'full_time'", "photo_url|TEXT|NN|''", "synced|INTEGER|NN|0",
           "created_at|TEXT|NN|", "updated_at|TEXT|NN|"},
          {"idx_employees_biz: biz_id, name"}}},
        {"payslips",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "employee_id|TEXT|NN|", "employee_name|TEXT|NN|",
           "position|TEXT|NN|''", "period_start|TEXT|NN|", "period_end|TEXT|NN|", "basic_salary|REAL|NN|0",
           "allowances|TEXT|NN|'[]'", "commission_earned|REAL|NN|0", "gross_pay|REAL|NN|0",
           "deductions|TEXT|NN|'[]'", "tax_amount|REAL|NN|0", "total_deductions|REAL|NN|0", "net_pay|REAL|NN|0",
           "paid_at|TEXT|NN|", "paid|INTEGER|NN|1", "synced|INTEGER|NN|0", "created_at|TEXT|NN|"},
          {"idx_payslips_biz: biz_id, employee_id"}}},
        {"students",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "name|TEXT|NN|", "phone|TEXT||", "program|TEXT|NN|''",
           "status|TEXT|NN|'active'", "total_fee|REAL|NN|0", "note|TEXT||", "payments|TEXT|NN|'[]'",
           "attendance_dates|TEXT|NN|'[]'", "start_date|TEXT|NN|", "synced|INTEGER|NN|0", "created_at|TEXT|NN|",
           "updated_at|TEXT|NN|"},
          {"idx_students_biz: biz_id, name"}}},
        {"production_batches",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "batch_no|TEXT|NN|''", "finished_item_id|TEXT|NN|",
           "finished_item_name|TEXT|NN|''", "qty_produced|INTEGER||", "output_batch_id|TEXT||",
           "materials|TEXT|NN|'[]'",
           "materials_cost|REAL|NN|0", "other_cost|REAL|NN|0", "note|TEXT||", "staff_id|TEXT||",
           "staff_name|TEXT||", "voided|INTEGER|NN|0", "synced|INTEGER|NN|0", "created_at|TEXT|NN|"},
          {"idx_production_batches_biz: biz_id, created_at DESC"}}},
        {"restaurant_day_lines",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "item_id|TEXT|NN|", "item_name|TEXT|NN|''",
           "business_date|TEXT|NN|", "opened_qty|INTEGER|NN|0", "expected_qty|INTEGER||", "closed_qty|INTEGER||",
           "sold_qty|INTEGER||", "wastage_qty|INTEGER||", "reason|TEXT|NN|''", "note|TEXT|NN|''",
           "carried_over|INTEGER|NN|0", "status|TEXT|NN|'open'", "staff_id|TEXT||", "staff_name|TEXT||",
           "opened_at|TEXT|NN|", "closed_at|TEXT||", "synced|INTEGER|NN|0"},
          {"idx_restaurant_day_lines_biz: biz_id, business_date DESC"}}},
        {"combos",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "name|TEXT|NN|", "price|REAL|NN|0", "active|INTEGER|NN|1",
           "components|TEXT|NN|'[]'", "synced|INTEGER|NN|0", "created_at|TEXT|NN|"},
          {"idx_combos_biz: biz_id"}}},
        {"dish_recipes",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "finished_item_id|TEXT|NN|", "finished_item_name|TEXT|NN|''",
           "lines|TEXT|NN|'[]'", "synced|INTEGER|NN|0", "created_at|TEXT|NN|", "updated_at|TEXT|NN|"},
          {"idx_dish_recipes_biz: biz_id", "idx_dish_recipes_item: finished_item_id"}}},
        {"audit_log",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "location_id|TEXT||", "actor_id|TEXT|NN|", "actor_name|TEXT|NN|",
           "action|TEXT|NN|", "entity_type|TEXT|NN|", "entity_name|TEXT||", "detail|TEXT||",
           "synced|INTEGER|NN|0", "created_at|TEXT|NN|"},
          {"idx_audit_log_biz: biz_id, created_at DESC"}}},
        {"notifications",
         {{"id|TEXT|PK|", "biz_id|TEXT|NN|", "title|TEXT|NN|", "body|TEXT|NN|", "read|INTEGER|NN|0",
           "created_at|TEXT|NN|"},
          {}}},
    };
    // Returned by reference, which stays valid for the whole run because the map is static;
    // tableLayout keeps a reference into it.
    return tables;
}

} // namespace

// One new database file serves all the tests of this class. Qt Test runs the slots in the order
// they are declared, and rows written by one stay for the next, so each test uses ids or tables
// that the others do not touch. The layout test reads the schema alone and is not affected by
// rows.
class TestSchemaSalesPayroll : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Held by pointer so that the store can be created after the directory was checked and
    // destroyed in cleanupTestCase, before m_dir removes the files.
    std::unique_ptr<AppDatabase> m_store;
    // A copy of the store's connection handle, not a connection of its own; it must be let go
    // before the store.
    QSqlDatabase m_db;

    // Rebuilds the "name|TYPE|flags|default" form from what SQLite reports, so that the result
    // compares directly with ExpectedTable::columns.
    QStringList actualColumns(const QString &table)
    {
        QStringList out;
        for (const QJsonObject &row : sql::select(m_db, QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table})) {
            // "pk" is the column's place in the primary key counted from 1, and 0 outside it,
            // hence the test for more than zero. The key is tested first, so a key column shows as
            // PK whether or not it is also NOT NULL.
            const QString flags = row.value("pk").toInt() > 0 ? QStringLiteral("PK")
                                  : row.value("notnull").toInt() == 1 ? QStringLiteral("NN")
                                                                      : QString();
            // The four values go into one arg() call, which fills the places in a single pass. A
            // column without a default gives a null that turns into empty text, as in
            // "phone|TEXT||", while a default of empty text arrives as its two quotes.
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(row.value("name").toString(), row.value("type").toString(), flags,
                            row.value("dflt_value").toString());
        }
        // Left unsorted on purpose: the order of the columns is part of what is compared.
        return out;
    }

    // The indexes made by CREATE INDEX (not the automatic ones of keys, nor
    // the partial ones of pending rows, which tst_database_file checks).
    QStringList actualIndexes(const QString &table)
    {
        // Filled with one text per index, in the form of ExpectedTable::indexes.
        QStringList out;
        for (const QJsonObject &index : sql::select(
                 m_db, QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE origin = 'c' AND partial = 0"),
                 {table})) {
            const QString name = index.value("name").toString();
            QStringList columns;
            // index_xinfo is used because index_info does not report the sort direction. It also
            // lists the rowid that SQLite appends to an index, which "key = 1" leaves out; "desc"
            // is quoted because it is an SQL keyword.
            for (const QJsonObject &col :
                 sql::select(m_db,
                             QStringLiteral("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"),
                             {name}))
                columns << col.value("name").toString() + (col.value("desc").toInt() ? QStringLiteral(" DESC") : QString());
            // For the sales table this gives, for example, "idx_sales_biz: biz_id, created_at
            // DESC".
            out << name + QStringLiteral(": ") + columns.join(QStringLiteral(", "));
        }
        // The order in which SQLite lists indexes means nothing here, so both sides are sorted
        // before they are compared.
        out.sort();
        return out;
    }

private Q_SLOTS:
    // Runs once before the tests; if a check fails here, Qt Test skips the test functions.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The directory is new and empty, so the store finds no file at this path and has to
        // create the schema from scratch, which is the case under test.
        m_store = std::make_unique<AppDatabase>(m_dir.filePath(QStringLiteral("tovra.db")));
        // Test access hands out the store's own connection, so the tests see the file exactly as
        // the store set it up.
        m_db = AppDatabaseTestAccess(*m_store).db();
    }

    // Qt Test pairs this with tableLayout by its name and runs that test once for each row added
    // here.
    void tableLayout_data()
    {
        QTest::addColumn<QString>("table");
        // The map is ordered by key, so the tables come in alphabetical order. newRow copies its
        // name, which is why a temporary text is enough.
        for (const auto &[name, _] : expected())
            QTest::newRow(qPrintable(name)) << name;
    }
    void tableLayout()
    {
        QFETCH(QString, table);
        // at() throws on an unknown name, but the names come from the same map.
        const ExpectedTable &want = expected().at(table);
        QCOMPARE(actualColumns(table), want.columns);
        // A copy, because the expected map is const and the list has to be sorted like the actual
        // one.
        QStringList indexes = want.indexes;
        indexes.sort();
        QCOMPARE(actualIndexes(table), indexes);
    }

    // Covers the three rules of the settings table: the business is required, it occurs once, and
    // a replacing write starts from the defaults again.
    void posSettingsHoldsOneRowPerBusiness()
    {
        // No id is given, since the INTEGER PRIMARY KEY is numbered by SQLite.
        sql::exec(m_db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b1', 500)"));
        // A second plain INSERT for 'b1' breaks the uniqueness of biz_id. The next one leaves
        // biz_id out and breaks its NOT NULL. In both cases the failed statement leaves no row
        // behind, which the row count below relies on.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 sql::exec(m_db, QStringLiteral("INSERT INTO pos_settings (biz_id) VALUES ('b1')")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 sql::exec(m_db, QStringLiteral("INSERT INTO pos_settings (commission_rate) VALUES (2)")));

        // A save replaces the business's row, and the engine numbers it anew.
        const qint64 firstId =
            sql::scalar(m_db, QStringLiteral("SELECT id FROM pos_settings WHERE biz_id = 'b1'")).toLongLong();
        // REPLACE deletes the row that conflicts on biz_id and inserts a new one; it does not
        // update in place. Columns left out here therefore go back to their defaults, and a caller
        // that wants to keep them must write them too.
        sql::exec(m_db, QStringLiteral("INSERT OR REPLACE INTO pos_settings (biz_id, current_float) VALUES ('b1', 700)"));
        const auto rows = sql::select(m_db, QStringLiteral("SELECT * FROM pos_settings WHERE biz_id = 'b1'"));
        // One row, although two successful inserts named the business.
        QCOMPARE(rows.size(), 1);
        // The higher number shows that the row was inserted anew, so code must not hold on to the
        // id of a settings row across saves.
        QVERIFY(rows[0].value("id").toInteger() > firstId);
        QCOMPARE(rows[0].value("current_float").toDouble(), 700.0);

        // The defaults of a row written without them, and the accounts list
        // is readable JSON as stored.
        QCOMPARE(rows[0].value("commission_rate").toDouble(), 1.5);
        // These values come from the column defaults, as neither write named them.
        QCOMPARE(rows[0].value("flat_withdrawal").toDouble(), 100.0);
        QCOMPARE(rows[0].value("flat_airtime").toDouble(), 50.0);
        QCOMPARE(rows[0].value("flat_bills").toDouble(), 150.0);
        QCOMPARE(rows[0].value("flat_atm").toDouble(), 100.0);
        // The default holds JSON inside an SQL literal inside a C++ string; parsing it shows that
        // the quotes survived both layers.
        const QJsonDocument accounts = QJsonDocument::fromJson(rows[0].value("accounts").toString().toUtf8());
        QVERIFY(accounts.isArray());
        QCOMPARE(accounts.array(), QJsonArray{QStringLiteral("Cash Float")});
    }

    // The inserts name just the NOT NULL columns that have no default, so everything read back
    // afterwards was supplied by the schema.
    void jsonDefaultsAreEmptyLists()
    {
        sql::exec(m_db, QStringLiteral("INSERT INTO employees (id, biz_id, name, date_joined, created_at, updated_at) "
                                       "VALUES ('e1', 'b1', 'Ada', '2025-01-01', '2025-01-01', '2025-01-01')"));
        const auto employee = sql::selectOne(m_db, QStringLiteral("SELECT * FROM employees WHERE id = 'e1'"));
        // selectOne returns something that can be empty; the check stops the test before it is
        // dereferenced.
        QVERIFY(employee);
        QCOMPARE(employee->value("allowances").toString(), QStringLiteral("[]"));
        QCOMPARE(employee->value("deductions").toString(), QStringLiteral("[]"));
        QCOMPARE(employee->value("employment_type").toString(), QStringLiteral("full_time"));

        // The same for a sale: its two lists start as "[]", which parses as an empty array, where
        // an empty text would not parse as JSON.
        sql::exec(m_db, QStringLiteral("INSERT INTO sales (id, biz_id, ref, staff_id, created_at) "
                                       "VALUES ('s1', 'b1', 'QV1', 'u1', '2025-01-01')"));
        const auto sale = sql::selectOne(m_db, QStringLiteral("SELECT items, payments, type FROM sales WHERE id = 's1'"));
        QVERIFY(sale);
        QCOMPARE(sale->value("items").toString(), QStringLiteral("[]"));
        QCOMPARE(sale->value("payments").toString(), QStringLiteral("[]"));
        QCOMPARE(sale->value("type").toString(), QStringLiteral("cash"));
    }

    // Shows that the default of 1 applies when the column is left out and does not override a 0
    // that is written on purpose.
    void payslipPaidDefaultsToOneButKeepsAnExplicitZero()
    {
        // The places %1 and %2 take an optional further column and its value; the question mark
        // stays for the bound id.
        const QString insert = QStringLiteral(
            "INSERT INTO payslips (id, biz_id, employee_id, employee_name, period_start, period_end, paid_at, created_at%1) "
            "VALUES (?, 'b1', 'e1', 'Ada', '2025-01-01', '2025-01-31', '2025-01-31', '2025-01-31'%2)");
        // With two empty texts the statement does not mention "paid" at all, which is different
        // from writing NULL into it.
        sql::exec(m_db, insert.arg(QString(), QString()), {QStringLiteral("p-default")});
        sql::exec(m_db, insert.arg(QStringLiteral(", paid"), QStringLiteral(", 0")), {QStringLiteral("p-pending")});
        QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT paid FROM payslips WHERE id = 'p-default'")).toInt(), 1);
        QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT paid FROM payslips WHERE id = 'p-pending'")).toInt(), 0);
    }

    // The emoji lie outside the 16-bit range of Unicode, so comparing them also shows that the
    // defaults pass through the statement text and back without damage.
    void iconDefaultsAreTheEmoji()
    {
        sql::exec(m_db, QStringLiteral("INSERT INTO services (id, biz_id, name, created_at) VALUES ('sv1', 'b1', 'Cut', 'x')"));
        sql::exec(m_db, QStringLiteral("INSERT INTO expense_heads (id, biz_id, name, created_at) VALUES ('h1', 'b1', 'Fuel', 'x')"));
        QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT emoji FROM services WHERE id = 'sv1'")).toString(),
                 QStringLiteral("\U0001F527"));
        QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT icon FROM expense_heads WHERE id = 'h1'")).toString(),
                 QStringLiteral("\U0001F4DD"));
    }

    // An insert with OR IGNORE and a known id changes nothing: neither the title nor the other
    // columns of the first row are touched.
    void repeatedNotificationIdKeepsTheFirst()
    {
        sql::exec(m_db, QStringLiteral("INSERT INTO notifications (id, biz_id, title, body, created_at) "
                                       "VALUES ('batch_1_expired', 'b1', 'First', 'one', 'x')"));
        sql::exec(m_db, QStringLiteral("INSERT OR IGNORE INTO notifications (id, biz_id, title, body, created_at) "
                                       "VALUES ('batch_1_expired', 'b1', 'Second', 'two', 'y')"));
        // Read without a condition, so this test counts on no other test of the class writing
        // notifications.
        const auto rows = sql::select(m_db, QStringLiteral("SELECT title, read FROM notifications"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("title").toString(), QStringLiteral("First"));
        QCOMPARE(rows[0].value("read").toInt(), 0);
    }

    // The order matters: the copied handle is dropped first, so that no reference to the
    // connection outlives the store that owns it.
    void cleanupTestCase()
    {
        m_db = QSqlDatabase();
        m_store.reset();
    }
};

// A core application without a GUI is enough here, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSchemaSalesPayroll)
#include "tst_schema_sales_payroll.moc"
