// The store's statements: prepared once per connection, never left holding
// the file, safe to run again while their own rows are read; and list reads
// that build records straight from a query's rows read exactly what the row
// maps read.

#include "core/storage/app_database.h"
#include "core/storage/json_columns.h"
#include "core/storage/sql_query.h"
#include "core/storage/transaction.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/employee.h"
#include "shared/models/json_read.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/models/payslip.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/models/student.h"
#include "shared/models/waybill.h"
#include "support/app_database_test_access.h"
#include "support/wait_task.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The one business id that the fixture rows and addLocation write. Several comparison statements
// below, such as the one on combos, have no biz_id filter, and they match the store's reads for
// kBiz only because no row of another business is inserted beside them.
const QString kBiz = QStringLiteral("biz-1");

// A record's row form, or the text of the error that stopped its reading.
using Outcome = std::pair<QJsonObject, QString>;

// Comparing two Outcomes checks the record and the error text at once. A read that succeeds gives
// its object and an empty text, and one that fails gives an empty object and the message. Only
// ReadError is turned into a value, so a different exception leaves this function and fails the
// test.
Outcome outcomeOf(const std::function<QJsonObject()> &read)
{
    try {
        // The read has to be called inside the try block, which is why callers pass a function and
        // not a finished object.
        return {read(), QString()};
    } catch (const ReadError &error) {
        return {QJsonObject(), QString::fromUtf8(error.what())};
    }
}

// A list's records in their row form, one map per record.
template <typename Record>
QJsonArray rowForms(const QList<Record> &records)
{
    // The order of the records is kept, so comparing two of these arrays also compares the sorting
    // of the two reads.
    QJsonArray out;
    for (const Record &record : records)
        out << record.toJson();
    return out;
}

// What a list read gave before records were read straight from the rows:
// each row as a map, its JSON text columns decoded into lists, then the
// record's map reader.
template <typename Record>
QList<Record> viaRowMapRecords(AppDatabaseTestAccess sql, const QString &statement, const QStringList &jsonColumns,
                               const QVariantList &args = {})
{
    QList<Record> records;
    // The row is taken by value because its text columns are replaced below before the record is
    // built.
    for (QJsonObject row : sql.select(statement, args)) {
        for (const QString &column : jsonColumns)
            row = withJsonList(row, column);
        // The map reader expects real lists in the JSON columns, so the decoding must come first.
        // A failure in either step leaves the function as an exception, and callers that expect
        // one catch it themselves.
        records << Record::fromJson(row);
    }
    return records;
}

// Takes args before jsonColumns, while viaRowMapRecords takes them the other way round. An empty
// {} would fit either parameter, so check the order when adding a call.
template <typename Record>
QJsonArray viaRowMaps(AppDatabaseTestAccess sql, const QString &statement, const QVariantList &args,
                      const QStringList &jsonColumns)
{
    return rowForms(viaRowMapRecords<Record>(sql, statement, jsonColumns, args));
}

// The two times differ in precision on purpose. This one has milliseconds and kMarchLater has
// microseconds, and listsReadTheStoredValues expects both back digit for digit, so a read that cut
// the fraction to three digits would show up.
const QString kMarch = QStringLiteral("2025-03-05T09:15:00.000");
const QString kMarchLater = QStringLiteral("2025-03-06T17:45:30.123456");

// Rows of the lists that keep JSON text columns: one with every optional
// field set and its lists full (lines with their own optional fields set),
// one with the optional fields null and a list column holding the empty
// text, and one of odd numbers (fractions, a real that is whole, negatives,
// large values, a whole number stored as text).
QList<QJsonObject> fixtureRows(const QString &table)
{
    // An explicit null and a key left out are different cases. Waybill w-2 sets received_at to
    // null and reads back null, while w-3 leaves out status and reads back "in_transit".
    const QJsonValue null(QJsonValue::Null);
    // All three sales must stay inside March 2025 and must not be voided, because the store's
    // sales reads are compared with statements that filter on both. By created_at, newest first,
    // the order is s-2, s-3, s-1, which differs from the order of insertion.
    if (table == QLatin1String("sales")) {
        // The first line fills the optional fields and the second sets its staff to null. The
        // total 0.30000000000000004 is what 0.1 + 0.2 gives in doubles, so a number written or
        // parsed with too few digits would come back as 0.3 and be noticed.
        const QJsonArray lines{
            QJsonObject{{"id", "i-1"}, {"name", "Rice 50kg"}, {"qty", 2}, {"price", 45000.5}, {"total", 90001},
                        {"cost_price", 40000}, {"is_service", false}, {"staff_id", "u-1"}, {"staff_name", "Ada"},
                        {"unit_id", "unit-1"}, {"serial_no", "SN-1"}, {"model_no", "M-2"},
                        {"specs_summary", "128GB"}, {"description", "Bag"}, {"price_overridden", true}},
            QJsonObject{{"id", "svc-1"}, {"name", "Haircut"}, {"qty", 1}, {"price", 0.1}, {"total", 0.30000000000000004},
                        {"cost_price", 0}, {"is_service", true}, {"staff_id", null}, {"staff_name", null}},
        };
        return {
            QJsonObject{{"id", "s-1"}, {"biz_id", kBiz}, {"ref", "QV10000001"}, {"items", lines}, {"total", 90001.3},
                        {"discount", 1.25}, {"vat_amount", 6750.0375}, {"type", "split"},
                        {"payments", QJsonArray{QJsonObject{{"mode", "cash"}, {"amount", 50000}},
                                                QJsonObject{{"mode", "credit"}, {"amount", 40001.3}}}},
                        {"customer_id", "c-1"}, {"customer_name", "Chi Ltd"}, {"location_id", "l-1"},
                        {"location_name", "Ikeja"}, {"staff_id", "u-1"}, {"staff_name", "Ada"}, {"voided", 0},
                        {"synced", 1}, {"created_at", kMarch}},
            QJsonObject{{"id", "s-2"}, {"biz_id", kBiz}, {"ref", "QV10000002"}, {"items", ""}, {"total", 0},
                        {"payments", "[]"}, {"customer_id", null}, {"customer_name", null}, {"location_id", null},
                        {"location_name", null}, {"staff_id", "u-2"}, {"staff_name", null}, {"created_at", kMarchLater}},
            QJsonObject{{"id", "s-3"}, {"biz_id", kBiz}, {"ref", "QV10000003"},
                        {"items", QJsonArray{QJsonObject{{"id", "i-2"}, {"name", "Salt"}, {"qty", 3.0},
                                                         {"price", -12.5}, {"total", 1e15}}}},
                        {"total", 9007199254740993.0}, {"discount", -0.5}, {"vat_amount", 3.0}, {"type", "cash"},
                        {"staff_id", "7"}, {"created_at", "2025-03-06T08:00:00"}},
        };
    }
    // The second line of p-1 has no qty, so that the reader's default shows. The converted value 2
    // in p-3 is neither 0 nor 1, and valid_until appears both as a full time and as a bare date.
    if (table == QLatin1String("proforma_invoices")) {
        return {
            QJsonObject{{"id", "p-1"}, {"biz_id", kBiz}, {"ref", "PF-1"}, {"customer_name", "Chi Ltd"},
                        {"customer_phone", "08030000001"},
                        {"items", QJsonArray{QJsonObject{{"name", "Rice"}, {"qty", 3}, {"price", 0.1}, {"total", 9}},
                                             QJsonObject{{"name", "Beans"}, {"price", 1500}}}},
                        {"discount", 10.5}, {"tax_rate", 7.5}, {"valid_until", kMarchLater}, {"converted", 1},
                        {"converted_sale_id", "s-1"}, {"created_at", kMarch}},
            QJsonObject{{"id", "p-2"}, {"biz_id", kBiz}, {"ref", "PF-2"}, {"customer_name", ""},
                        {"customer_phone", null}, {"items", ""}, {"valid_until", "2025-03-20"},
                        {"converted_sale_id", null}, {"created_at", kMarchLater}},
            QJsonObject{{"id", "p-3"}, {"biz_id", kBiz}, {"ref", "PF-3"}, {"customer_name", "Odd"},
                        {"items", QJsonArray{QJsonObject{{"name", "Big"}, {"qty", 1e6}, {"price", 123456789.987}}}},
                        {"discount", -1}, {"tax_rate", 100.0}, {"valid_until", kMarch}, {"converted", 2},
                        {"created_at", "2025-03-04T23:59:59.999"}},
        };
    }
    // The lower-case "breakfast" makes the sort order matter. Ordered by LOWER(name) the list is
    // Akara, breakfast, Zobo, but by plain bytes Zobo would come before breakfast. The components
    // also use both key spellings, item_id and itemId, which must read alike.
    if (table == QLatin1String("combos")) {
        return {
            QJsonObject{{"id", "cb-1"}, {"biz_id", kBiz}, {"name", "breakfast"}, {"price", 2500.5}, {"active", 1},
                        {"components", QJsonArray{QJsonObject{{"item_id", "i-1"}, {"name", "Bread"}, {"qty", 0.5},
                                                              {"unit", "Loaf"}},
                                                  QJsonObject{{"itemId", "i-2"}, {"name", "Tea"}, {"qty", 1}}}},
                        {"created_at", kMarch}},
            QJsonObject{{"id", "cb-2"}, {"biz_id", kBiz}, {"name", "Akara"}, {"active", 0}, {"components", ""},
                        {"created_at", kMarchLater}},
            QJsonObject{{"id", "cb-3"}, {"biz_id", kBiz}, {"name", "Zobo"}, {"price", -3.0}, {"active", 1},
                        {"components", QJsonArray{QJsonObject{{"item_id", "i-3"}, {"qty", 1e-3}}}},
                        {"created_at", kMarch}},
        };
    }
    // Each recipe has its own finished_item_id. The "one dish recipe" read looks recipes up by
    // that id and compares record by record, so two rows sharing an id would upset the pairing.
    if (table == QLatin1String("dish_recipes")) {
        return {
            QJsonObject{{"id", "r-1"}, {"biz_id", kBiz}, {"finished_item_id", "i-9"}, {"finished_item_name", "jollof"},
                        {"lines", QJsonArray{QJsonObject{{"item_id", "i-1"}, {"name", "Rice"}, {"qty", 0.25},
                                                         {"unit", "kg"}}}},
                        {"created_at", kMarch}, {"updated_at", kMarchLater}},
            QJsonObject{{"id", "r-2"}, {"biz_id", kBiz}, {"finished_item_id", "i-8"}, {"lines", ""},
                        {"created_at", kMarch}, {"updated_at", kMarch}},
            QJsonObject{{"id", "r-3"}, {"biz_id", kBiz}, {"finished_item_id", "i-7"}, {"finished_item_name", "Egusi"},
                        {"lines", QJsonArray{QJsonObject{{"item_id", "i-2"}, {"qty", 12345678.9}},
                                             QJsonObject{{"item_id", "i-3"}, {"qty", -1}}}},
                        {"created_at", kMarch}, {"updated_at", "2025-03-07"}},
        };
    }
    // Employees and payslips share this branch because both keep the same shape of pay list, a
    // name and an amount, in two JSON columns.
    if (table == QLatin1String("employees") || table == QLatin1String("payslips")) {
        const QJsonArray pay{QJsonObject{{"name", "Transport"}, {"amount", 5000.5}},
                             QJsonObject{{"name", "Housing"}, {"amount", 0.1}}};
        // The names run Bola, Ada, Zara in order of insertion, so a list sorted by name has to
        // reorder them. Employee e-2 is inactive and must still be listed, since the list test
        // expects as many records as there are rows.
        if (table == QLatin1String("employees"))
            return {
                QJsonObject{{"id", "e-1"}, {"biz_id", kBiz}, {"name", "Bola"}, {"phone", "08030000002"},
                            {"position", "Chef"}, {"is_active", 1}, {"date_joined", kMarch},
                            {"linked_user_id", "u-1"}, {"pay_frequency", "weekly"}, {"basic_salary", 80000.75},
                            {"allowances", pay}, {"deductions", QJsonArray{QJsonObject{{"name", "Loan"}, {"amount", 1}}}},
                            {"commission_percent", 2.5}, {"tax_enabled", 1}, {"tax_percent", 7.5},
                            {"last_paid_at", kMarchLater}, {"address", "3 Allen Ave"},
                            {"emergency_contact_name", "Kemi"}, {"emergency_contact_phone", "0802"},
                            {"id_number", "NIN-1"}, {"employment_type", "contract"}, {"photo_url", "p.png"},
                            {"created_at", kMarch}, {"updated_at", kMarchLater}},
                QJsonObject{{"id", "e-2"}, {"biz_id", kBiz}, {"name", "Ada"}, {"phone", null}, {"is_active", 0},
                            {"date_joined", "2025-03-01"}, {"linked_user_id", null}, {"allowances", ""},
                            {"deductions", "[]"}, {"last_paid_at", null}, {"created_at", kMarch},
                            {"updated_at", kMarch}},
                QJsonObject{{"id", "e-3"}, {"biz_id", kBiz}, {"name", "Zara"}, {"date_joined", kMarch},
                            {"basic_salary", 1e12}, {"commission_percent", -0.0001}, {"tax_percent", 100.0},
                            {"allowances", QJsonArray{QJsonObject{{"name", "Odd"}, {"amount", -12.345}}}},
                            {"created_at", kMarch}, {"updated_at", kMarch}},
            };
        // Reached for payslips only. By paid_at, newest first, the order is ps-1, ps-3, ps-2,
        // which again differs from the order of insertion.
        return {
            QJsonObject{{"id", "ps-1"}, {"biz_id", kBiz}, {"employee_id", "e-1"}, {"employee_name", "Bola"},
                        {"position", "Chef"}, {"period_start", kMarch}, {"period_end", kMarchLater},
                        {"basic_salary", 80000.75}, {"allowances", pay}, {"commission_earned", 120.5},
                        {"gross_pay", 85121.75}, {"deductions", QJsonArray{QJsonObject{{"name", "Loan"}, {"amount", 1}}}},
                        {"tax_amount", 6384.13}, {"total_deductions", 6385.13}, {"net_pay", 78736.62},
                        {"paid_at", kMarchLater}, {"paid", 0}, {"created_at", kMarch}},
            QJsonObject{{"id", "ps-2"}, {"biz_id", kBiz}, {"employee_id", "e-2"}, {"employee_name", "Ada"},
                        {"period_start", "2025-02-01"}, {"period_end", "2025-02-28"}, {"allowances", ""},
                        {"deductions", ""}, {"paid_at", kMarch}, {"created_at", kMarch}},
            QJsonObject{{"id", "ps-3"}, {"biz_id", kBiz}, {"employee_id", "e-3"}, {"employee_name", "Zara"},
                        {"period_start", kMarch}, {"period_end", kMarch}, {"basic_salary", 1e12},
                        {"net_pay", -0.01}, {"gross_pay", 3.0}, {"paid_at", "2025-03-06T00:00:00"}, {"paid", 1},
                        {"created_at", kMarch}},
        };
    }
    // Students have two JSON columns of different shape: payments is a list of maps and
    // attendance_dates a list of plain texts. An empty attendance list is stored once as the empty
    // text (st-2) and once as "[]" (st-3), and both must read as no days.
    if (table == QLatin1String("students")) {
        return {
            QJsonObject{{"id", "st-1"}, {"biz_id", kBiz}, {"name", "Chidi"}, {"phone", "08030000003"},
                        {"program", "Tailoring"}, {"status", "graduated"}, {"total_fee", 150000.5}, {"note", "Scholar"},
                        {"payments", QJsonArray{QJsonObject{{"amount", 50000}, {"date", kMarch}},
                                                QJsonObject{{"amount", 0.5}, {"date", "2025-03-07"}}}},
                        {"attendance_dates", QJsonArray{"2025-03-05", "2025-03-06"}}, {"start_date", kMarch},
                        {"created_at", kMarch}, {"updated_at", kMarchLater}},
            QJsonObject{{"id", "st-2"}, {"biz_id", kBiz}, {"name", "Amaka"}, {"phone", null}, {"note", null},
                        {"payments", ""}, {"attendance_dates", ""}, {"start_date", "2025-01-06"},
                        {"created_at", kMarch}, {"updated_at", kMarch}},
            QJsonObject{{"id", "st-3"}, {"biz_id", kBiz}, {"name", "Zainab"}, {"total_fee", -1e9},
                        {"payments", QJsonArray{QJsonObject{{"amount", 1e-2}, {"date", kMarchLater}}}},
                        {"attendance_dates", "[]"}, {"start_date", kMarch}, {"created_at", kMarch},
                        {"updated_at", kMarch}},
        };
    }
    // For qty_produced, null (pb-2) and 0 (pb-3) are separate answers and must not be merged by
    // the reader. The material line of pb-3 uses the other key spellings, itemId and costPrice.
    // Run pb-1 is voided and is still expected in the list.
    if (table == QLatin1String("production_batches")) {
        return {
            QJsonObject{{"id", "pb-1"}, {"biz_id", kBiz}, {"batch_no", "B-1"}, {"finished_item_id", "i-9"},
                        {"finished_item_name", "Bread"}, {"qty_produced", 120},
                        {"materials", QJsonArray{QJsonObject{{"item_id", "i-1"}, {"name", "Flour"}, {"qty", 2.5},
                                                             {"unit", "kg"}, {"cost_price", 900.5},
                                                             {"total_cost", 2251.25}}}},
                        {"materials_cost", 2251.25}, {"other_cost", 100.1}, {"note", "Night"}, {"staff_id", "u-1"},
                        {"staff_name", "Ada"}, {"voided", 1}, {"created_at", kMarch}},
            QJsonObject{{"id", "pb-2"}, {"biz_id", kBiz}, {"finished_item_id", "i-8"}, {"qty_produced", null},
                        {"materials", ""}, {"note", null}, {"staff_id", null}, {"staff_name", null},
                        {"created_at", kMarchLater}},
            QJsonObject{{"id", "pb-3"}, {"biz_id", kBiz}, {"finished_item_id", "i-7"}, {"qty_produced", 0},
                        {"materials", QJsonArray{QJsonObject{{"itemId", "i-2"}, {"qty", 1e-4}, {"costPrice", -3}}}},
                        {"materials_cost", 1e13}, {"other_cost", 3.0}, {"created_at", "2025-03-01"}},
        };
    }
    // The qty 2147483647 is the largest 32-bit signed integer, so it fits an int exactly with
    // nothing to spare. The line "Loose" has no item_id and a null cost_price, and both are
    // expected to read as null.
    if (table == QLatin1String("waybills")) {
        return {
            QJsonObject{{"id", "w-1"}, {"biz_id", kBiz}, {"ref", "WB-1"}, {"from_location_id", "l-1"},
                        {"from_supplier_name", "Dangote"}, {"to_location_id", "l-2"},
                        {"items", QJsonArray{QJsonObject{{"item_id", "i-1"}, {"name", "Rice"}, {"qty", 4},
                                                         {"unit", "Bag"}, {"cost_price", 40000.5}},
                                             QJsonObject{{"name", "Loose"}, {"qty", 1}, {"cost_price", null}}}},
                        {"status", "received"}, {"note", "Handle"}, {"staff_id", "u-1"}, {"staff_name", "Ada"},
                        {"received_by_staff_id", "u-2"}, {"received_by_staff_name", "Bola"},
                        {"received_at", kMarchLater}, {"created_at", kMarch}},
            QJsonObject{{"id", "w-2"}, {"biz_id", kBiz}, {"ref", "WB-2"}, {"from_location_id", null},
                        {"to_location_id", null}, {"items", ""}, {"staff_id", null}, {"staff_name", null},
                        {"received_by_staff_id", null}, {"received_by_staff_name", null}, {"received_at", null},
                        {"created_at", kMarchLater}},
            QJsonObject{{"id", "w-3"}, {"biz_id", kBiz}, {"ref", "WB-3"},
                        {"items", QJsonArray{QJsonObject{{"item_id", "i-2"}, {"qty", 2.0}, {"cost_price", -0.25}},
                                             QJsonObject{{"item_id", "i-3"}, {"qty", 2147483647}, {"cost_price", 1e14}}}},
                        {"created_at", "2025-03-06"}},
        };
    }
    // An unknown table gives no rows. The tests that take a table name check for this, because two
    // empty lists would otherwise compare as equal.
    return {};
}

} // namespace

// Checks the store from outside in two ways. The first tests look at how kept statements behave:
// how many there are, whether one still holds the file, and what happens when it runs again. The
// others write rows by raw SQL and read them twice, once through AppDatabase and once through row
// maps, and require equal results. Qt Test calls init and cleanup around each data row, so a row
// starts on a new database file and tests do not depend on each other's data.
class TestStoreStatements : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Lives for one data row: init builds it and cleanup destroys it.
    std::unique_ptr<AppDatabase> m_store;
    // Counts the databases opened so far. It makes the file names unique within m_dir and also the
    // name of the second connection in the checkpoint test.
    int m_files = 0;

    // Builds a new access object on each call and dereferences m_store, so it must not be called
    // once the store has been reset.
    AppDatabaseTestAccess sql() { return AppDatabaseTestAccess(*m_store); }

    // Only the id and the name vary, so a test controls the order of a list sorted by name through
    // the names it passes. The address is left out, and textColumnsReadAsStored sets it later.
    void addLocation(const QString &id, const QString &name)
    {
        sql().exec(QStringLiteral("INSERT INTO locations (id, biz_id, name, type, is_default, is_active, created_at, "
                                  "updated_at) VALUES (?, ?, ?, 'branch', 0, 1, '2025-01-02T08:00:00.000', "
                                  "'2025-01-02T08:00:00.000')"),
                   {id, kBiz, name});
    }

private slots:
    // Raising the counter before use gives tovra-1.db, tovra-2.db and so on. A new file per data
    // row matters because many tests insert the same fixed ids, such as "l-1", and update whole
    // tables without a WHERE.
    void init()
    {
        m_store = std::make_unique<AppDatabase>(m_dir.filePath(QStringLiteral("tovra-%1.db").arg(++m_files)));
    }

    // Runs after a failed test as well, so the store is closed before the next init. Resetting a
    // pointer that is already empty does nothing, which lets a test close the store itself.
    void cleanup() { m_store.reset(); }

    // Runs the same work six times and requires that the number of kept statements stops growing
    // after the first time. The work covers nested transactions, a list, a single record and a
    // transaction that ends without a commit, since each of these may run statements of its own.
    void eachStatementIsPreparedOnce()
    {
        addLocation(QStringLiteral("l-1"), QStringLiteral("Ikeja"));
        const auto round = [this] {
            Transaction outer(*m_store);
            {
                // The inner transaction is committed and leaves its scope before the outer one
                // goes on, so the nested begin and end are both part of the round.
                Transaction inner(*m_store);
                m_store->getAllLocations(kBiz);
                inner.commit();
            }
            m_store->getLocationById(QStringLiteral("l-1"));
            outer.commit();
            // Leaves its scope with no commit() call, so that this way of ending a transaction is
            // counted too.
            Transaction undone(*m_store);
            m_store->getAllLocations(kBiz);
        };
        round();
        // Taken after a full round, not compared with a fixed number, because opening the store
        // may already keep statements of its own. The check that it is above zero stops the test
        // from passing when nothing is kept at all.
        const int kept = sql().cachedStatements();
        QVERIFY(kept > 0);
        for (int i = 0; i < 5; ++i)
            round();
        QCOMPARE(sql().cachedStatements(), kept);
    }

    // A statement left mid-rows would keep a read snapshot open: a second
    // connection could then not checkpoint the write-ahead log to its end.
    void aReadLeavesNoSnapshotOpen_data()
    {
        // The number picks the case in the switch of the test below, so the two lists must change
        // together. A number without a case would run no read and leave only the checkpoint to
        // pass.
        QTest::addColumn<int>("read");
        QTest::newRow("list of records") << 0;
        QTest::newRow("one record") << 1;
        QTest::newRow("row maps") << 2;
        QTest::newRow("one row map") << 3;
        QTest::newRow("one value") << 4;
        QTest::newRow("one record of SQLite's own statement") << 5;
        QTest::newRow("records of SQLite's own statement") << 6;
    }

    // Does one kind of read, then asks a second connection to the same file to checkpoint and
    // truncate the log. SQLite cannot finish that while another connection still reads from the
    // log, so the checkpoint's answer tells whether the read let go of its statement.
    void aReadLeavesNoSnapshotOpen()
    {
        QFETCH(int, read);
        // Two rows are needed. A read that takes only the first row of a result, as selectOne and
        // scalar do below, then has a row left over, and that is when a statement which is not
        // reset keeps its snapshot.
        addLocation(QStringLiteral("l-1"), QStringLiteral("Ikeja"));
        addLocation(QStringLiteral("l-2"), QStringLiteral("Yaba"));
        switch (read) {
        case 0: QCOMPARE(m_store->getAllLocations(kBiz).size(), 2); break;
        case 1: QVERIFY(m_store->getLocationById(QStringLiteral("l-1"))); break;
        case 2: QCOMPARE(sql().select(QStringLiteral("SELECT * FROM locations")).size(), 2); break;
        case 3: QVERIFY(sql().selectOne(QStringLiteral("SELECT * FROM locations"))); break;
        case 4: QCOMPARE(sql().scalar(QStringLiteral("SELECT name FROM locations ORDER BY name")).toString(),
                         QStringLiteral("Ikeja")); break;
        // Two businesses are stored for the same reason as the two locations: the read wants one
        // record while the table holds another.
        case 5:
            for (const QString &id : {QStringLiteral("b-1"), QStringLiteral("b-2")})
                sql().exec(QStringLiteral("INSERT INTO business (id, name, owner_user_id, created_at, updated_at) "
                                          "VALUES (?, 'Shop', 'u-1', '2025-01-02T08:00:00.000', "
                                          "'2025-01-02T08:00:00.000')"),
                           {id});
            QVERIFY(m_store->getBusiness());
            break;
        case 6:
            for (const QJsonObject &row : fixtureRows(QStringLiteral("combos")))
                sql().insert(QStringLiteral("combos"), row);
            QCOMPARE(m_store->getCombos(kBiz).size(), 3);
            break;
        }

        // Connection names are global to the process in Qt, and adding a name twice replaces the
        // earlier connection. The file counter makes the name differ for each data row.
        const QString name = QStringLiteral("checkpoint-%1").arg(m_files);
        {
            // The inner braces matter. The QSqlDatabase and QSqlQuery objects must be gone before
            // removeDatabase runs, or Qt warns that the connection is still in use.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(m_store->filePath());
            QVERIFY(other.open());
            QSqlQuery checkpoint(other);
            // A blocked checkpoint does not have to fail as a statement. SQLite reports it in the
            // first column of the result row, so the row has to be fetched and read, and a
            // successful exec alone proves little.
            QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
            QVERIFY(checkpoint.next());
            QCOMPARE(checkpoint.value(0).toInt(), 0); // 1: blocked by a reader
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Steps through a query and, at each row, runs the same text with the same value twice more,
    // once directly and once through the store. If the inner runs shared the outer statement, they
    // would reset it and the outer loop would lose its place.
    void aStatementRunAgainWhileItsRowsAreReadLeavesThemAlone()
    {
        const QStringList ids{QStringLiteral("l-1"), QStringLiteral("l-2"), QStringLiteral("l-3")};
        // The names are L-1, L-2 and L-3, so ordering by name gives the ids in the order of this
        // list, which is what the last check compares with.
        for (const QString &id : ids)
            addLocation(id, id.toUpper());
        const QString text = QStringLiteral("SELECT * FROM locations WHERE biz_id = ? ORDER BY name ASC");

        QStringList seen;
        // Before :: the compiler looks only for namespaces and types, so sql:: finds the namespace
        // even though the member function sql() has the same name in this class.
        sql::Statement outer = sql().query(text, {kBiz});
        // The limit of 10 ends the loop if an inner run rewinds the outer statement, since it
        // could then return the first row for ever. The final comparison would fail with the
        // repeated ids in view, where the test would otherwise hang.
        while (outer.next() && seen.size() < 10) {
            seen << outer.query().value(QStringLiteral("id")).toString();
            // The same text, run and read whole inside the outer loop.
            QCOMPARE(sql::records<Location>(sql().query(text, {kBiz})).size(), 3);
            QCOMPARE(m_store->getAllLocations(kBiz).size(), 3);
        }
        // Three ids in order, with none repeated or skipped, show that the outer rows were not
        // disturbed.
        QCOMPARE(seen, ids);
    }

    // Uses one text three times so that the same kept statement can serve each run. With 41 bound
    // the answer is 42. The run without a value must then throw, because a leftover 41 would
    // quietly give 42 again. The third run gives 2 and shows that the failed run did not spoil the
    // statement.
    void valuesOfAnEarlierRunNeverStayBound()
    {
        QCOMPARE(sql().scalar(QStringLiteral("SELECT ? + 1"), {41}).toInt(), 42);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sql().scalar(QStringLiteral("SELECT ? + 1")));
        QCOMPARE(sql().scalar(QStringLiteral("SELECT ? + 1"), {1}).toInt(), 2);
        // NULL + 1 is NULL, so there is no number to compare. The check is only that a value came
        // back: a null QVariant can still be valid. A named placeholder left unbound is therefore
        // accepted, while the positional one above throws.
        QCOMPARE(sql().scalar(QStringLiteral("SELECT :a + 1"), {}).isValid(), true); // unbound named: NULL
    }

    // Qt warns when a connection is removed while queries on it still exist. Closing the store
    // must therefore drop the kept statements first, and this test turns that warning into a
    // failure.
    void theStatementsGoBeforeTheirConnection()
    {
        addLocation(QStringLiteral("l-1"), QStringLiteral("Ikeja"));
        m_store->getAllLocations(kBiz);
        // Without a kept statement there would be nothing to outlive the connection, and the test
        // would pass without proving anything.
        QVERIFY(sql().cachedStatements() > 0);
        // Must be set before the reset, because only warnings that come after this call fail the
        // test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("still in use")));
        // The store is closed here and not left to cleanup, so that a warning falls inside the
        // test. No call to sql() may follow.
        m_store.reset();
    }

    // ---- the row reader against the row maps ---------------------------------

    void customerReadsAsItsRowMap_data()
    {
        // Each row puts one value into one column of an otherwise plain customer. The type inside
        // the QVariant matters, because it decides whether the driver binds an integer, a real, a
        // text, a blob or NULL. No result is written down: some values may fail to read, and then
        // both ways must fail with the same text.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");

        QTest::newRow("plain row") << "note" << QVariant(QStringLiteral("Pays on Fridays"));
        QTest::newRow("null text") << "phone" << QVariant();
        QTest::newRow("number-like text") << "phone" << QVariant(QStringLiteral("08030000001"));
        QTest::newRow("number into a text column") << "note" << QVariant(qint64(12));
        QTest::newRow("real amount") << "total_owed" << QVariant(1500.75);
        QTest::newRow("whole amount") << "total_owed" << QVariant(qint64(1500));
        QTest::newRow("text amount") << "total_owed" << QVariant(QStringLiteral("a lot"));
        QTest::newRow("flag 1") << "marketing_consent" << QVariant(qint64(1));
        QTest::newRow("flag 2") << "marketing_consent" << QVariant(qint64(2));
        QTest::newRow("flag as text") << "marketing_consent" << QVariant(QStringLiteral("yes"));
        // The flag is bound here as a real, beside the integers and the text above, because the
        // row reader and the row map may each see a number's type in their own way.
        QTest::newRow("flag as real 1.0") << "marketing_consent" << QVariant(1.0);
        QTest::newRow("debt since") << "debt_since" << QVariant(QStringLiteral("2025-03-05"));
        QTest::newRow("unreadable date") << "debt_since" << QVariant(QStringLiteral("soon"));
        QTest::newRow("number as date") << "updated_at" << QVariant(qint64(20250305));
        // A QByteArray is bound as a blob, and SQLite does not convert blobs to a column's type.
        // The column then really holds bytes where a text is expected.
        QTest::newRow("bytes as text") << "customer_type" << QVariant(QByteArray("wholesale"));
        QTest::newRow("no name") << "name" << QVariant(QStringLiteral(""));
    }

    // Inserts one good customer, overwrites a single column with the test value, and compares the
    // store's record with the one built from the row map. The Outcomes hold both the record and
    // the error text, so a failure has to match word for word.
    void customerReadsAsItsRowMap()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        sql().exec(QStringLiteral("INSERT INTO customers (id, biz_id, name, created_at, updated_at) VALUES "
                                  "('c-1', ?, 'Ada', '2025-01-02T08:00:00.000', '2025-01-02T08:00:00.000')"),
                   {kBiz});
        // A column name cannot be bound as a value, so it is put into the text, while the value
        // itself is bound to keep its type. With one customer in the table, no WHERE is needed.
        sql().exec(QStringLiteral("UPDATE customers SET %1 = ?").arg(column), {value});

        const Outcome rows = outcomeOf([this] {
            const QList<Customer> all = m_store->getCustomers(kBiz);
            // A list that is not exactly one record long gives an empty object. That cannot equal
            // the record read from the row map, so a lost or doubled row fails the comparison.
            return all.size() == 1 ? all.first().toJson() : QJsonObject();
        });
        const Outcome maps = outcomeOf([this] {
            return Customer::fromJson(*sql().selectOne(QStringLiteral("SELECT * FROM customers"))).toJson();
        });
        QCOMPARE(rows, maps);
    }

    void jsonTextColumnsReadAsTheStoreDecodesThem_data()
    {
        // The same texts go into two columns of different shape, a list of maps and a list of
        // texts. A text that suits one may be an error for the other, as with "texts" and "list".
        // The test asks only that the two ways of reading agree.
        QTest::addColumn<QVariant>("text");

        QTest::newRow("list") << QVariant(QStringLiteral("[{\"amount\":500,\"date\":\"2025-01-03T10:00:00.000\"}]"));
        QTest::newRow("empty list") << QVariant(QStringLiteral("[]"));
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("null") << QVariant();
        QTest::newRow("a map") << QVariant(QStringLiteral("{\"amount\":500}"));
        QTest::newRow("no JSON") << QVariant(QStringLiteral("not json"));
        QTest::newRow("a number") << QVariant(qint64(5));
        QTest::newRow("texts") << QVariant(QStringLiteral("[\"Opay\",\"Moniepoint\"]"));
    }

    // Checks two tables in turn with the same text: debtors.payments, which holds maps, and
    // pos_settings.accounts, which holds plain texts. In both, the row map side decodes the column
    // by hand before it calls the record's map reader.
    void jsonTextColumnsReadAsTheStoreDecodesThem()
    {
        QFETCH(QVariant, text);

        // A debtor's payments (a list of maps, read on every list read).
        sql().exec(QStringLiteral("INSERT INTO debtors (id, biz_id, name, total_owed, created_at, updated_at) VALUES "
                                  "('d-1', ?, 'Ada', 500, '2025-01-02T08:00:00.000', '2025-01-02T08:00:00.000')"),
                   {kBiz});
        // The column refuses NULL: a null case stands for a missing value.
        if (!text.isNull())
            sql().exec(QStringLiteral("UPDATE debtors SET payments = ?"), {text});
        // The read takes no argument for the payments, so the column is decoded as part of the
        // plain debtors list.
        const Outcome debtorRows = outcomeOf([this] {
            const QList<Debtor> all = m_store->getDebtors(kBiz);
            return all.size() == 1 ? all.first().toJson() : QJsonObject();
        });
        const Outcome debtorMaps = outcomeOf([this] {
            QJsonObject row = *sql().selectOne(QStringLiteral("SELECT * FROM debtors"));
            // A null is turned into a missing key first, so that the decoding below treats the two
            // alike. The result is then put back under the same name.
            if (row.value(QStringLiteral("payments")).isNull())
                row.remove(QStringLiteral("payments"));
            row.insert(QStringLiteral("payments"), jsonread::arrayOrJsonText(row, {"payments"}));
            return Debtor::fromJson(row).toJson();
        });
        QCOMPARE(debtorRows, debtorMaps);

        // The desk's accounts (a list of texts; missing keeps the defaults,
        // an empty list stays empty).
        sql().exec(QStringLiteral("INSERT INTO pos_settings (biz_id) VALUES (?)"), {kBiz});
        if (!text.isNull())
            sql().exec(QStringLiteral("UPDATE pos_settings SET accounts = ?"), {text});
        // The settings row was inserted with nothing but its biz_id, so in the null case the
        // accounts column keeps whatever the table gives it by default.
        const Outcome settingsRows = outcomeOf([this] { return m_store->getPOSSettings(kBiz).toJson(); });
        const Outcome settingsMaps = outcomeOf([this] {
            QJsonObject row = *sql().selectOne(QStringLiteral("SELECT * FROM pos_settings"));
            // Only a text is decoded here. Anything else is left as it is, so that a missing list
            // reaches the map reader as missing and is not changed into an empty one.
            if (row.value(QStringLiteral("accounts")).isString())
                row.insert(QStringLiteral("accounts"), jsonread::arrayOrJsonText(row, {"accounts"}));
            return POSSettings::fromJson(row).toJson();
        });
        QCOMPARE(settingsRows, settingsMaps);
    }

    // Each list that keeps lines in JSON text reads, straight from its
    // rows, exactly the records its row maps gave.
    void jsonListsReadAsTheirRowMaps_data()
    {
        // The two columns are joined as "table/read" in the test and must match one of its
        // branches, for example "sales/page". An unknown pair ends in QFAIL.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("read");

        QTest::newRow("sales of a period") << "sales" << "period";
        QTest::newRow("sales of a period on a worker") << "sales" << "worker";
        QTest::newRow("a page of sales") << "sales" << "page";
        QTest::newRow("proformas") << "proforma_invoices" << "list";
        QTest::newRow("combos") << "combos" << "list";
        QTest::newRow("dish recipes") << "dish_recipes" << "list";
        QTest::newRow("one dish recipe") << "dish_recipes" << "one";
        QTest::newRow("employees") << "employees" << "list";
        QTest::newRow("payslips") << "payslips" << "list";
        QTest::newRow("students") << "students" << "list";
        QTest::newRow("production runs") << "production_batches" << "list";
        QTest::newRow("waybills") << "waybills" << "list";
    }

    // Stores the fixture rows, reads them through the store into ours and through row maps into
    // before, and requires equal arrays. Each statement below has to give the same rows in the
    // same order as the store's method, so a change to a store query's filter or sorting has to be
    // repeated here.
    void jsonListsReadAsTheirRowMaps()
    {
        QFETCH(QString, table);
        QFETCH(QString, read);
        const QList<QJsonObject> rows = fixtureRows(table);
        // Guards against a misspelt table name, which would give no rows to compare.
        QVERIFY(!rows.isEmpty());
        for (const QJsonObject &row : rows)
            sql().insert(table, row);

        // The range covers all of March. The statement uses <= for the end, so the end is the last
        // millisecond of the 31st and not the start of April.
        const DateTime from = DateTime::fromLocal(2025, 3, 1);
        const DateTime to = DateTime::fromLocal(2025, 3, 31, 23, 59, 59, 999);
        // SQLite compares created_at as text, which works because ISO times sort in order of time.
        // The bounds are passed as ISO text for the same reason.
        const QString sales = QStringLiteral("SELECT * FROM sales WHERE biz_id = ? AND voided = 0 AND created_at >= ? "
                                             "AND created_at <= ? ORDER BY created_at DESC");
        const QString salesPage =
            QStringLiteral("SELECT * FROM sales WHERE biz_id = ? AND voided = 0 ORDER BY created_at DESC LIMIT ? OFFSET ?");
        const QStringList saleLists{QStringLiteral("items"), QStringLiteral("payments")};
        const QStringList payLists{QStringLiteral("allowances"), QStringLiteral("deductions")};
        const QStringList lines{QStringLiteral("items")};

        // The array ours comes from the store's own methods and before from the row maps.
        QJsonArray ours, before;
        const QString key = table + u'/' + read;
        if (key == QLatin1String("sales/period")) {
            ours = rowForms(m_store->getSales(kBiz, from, to));
            before = viaRowMaps<Sale>(sql(), sales, {kBiz, from.toIso(), to.toIso()}, saleLists);
        } else if (key == QLatin1String("sales/worker")) {
            // The same range and the same expected rows as the direct read, but read through
            // getSalesOffThread. The test waits for the task, so both arrays are complete when
            // they are compared.
            ours = rowForms(waitTask(m_store->getSalesOffThread(kBiz, from, to)));
            before = viaRowMaps<Sale>(sql(), sales, {kBiz, from.toIso(), to.toIso()}, saleLists);
        } else if (key == QLatin1String("sales/page")) {
            // A limit of 2 and an offset of 1. With the sales ordered s-2, s-3, s-1, the page
            // leaves out s-2 and holds s-3 and s-1.
            ours = rowForms(m_store->getSalesPage(kBiz, 2, 1));
            before = viaRowMaps<Sale>(sql(), salesPage, {kBiz, 2, 1}, saleLists);
        } else if (key == QLatin1String("proforma_invoices/list")) {
            ours = rowForms(m_store->getProformas(kBiz));
            before = viaRowMaps<ProformaInvoice>(
                sql(), QStringLiteral("SELECT * FROM proforma_invoices WHERE biz_id = ? ORDER BY created_at DESC"),
                {kBiz}, lines);
        } else if (key == QLatin1String("combos/list")) {
            ours = rowForms(m_store->getCombos(kBiz));
            // The sorting must ignore case as written here, or the lower-case "breakfast" would
            // land after "Zobo" and the arrays would differ in order alone.
            before = viaRowMaps<Combo>(sql(), QStringLiteral("SELECT * FROM combos ORDER BY LOWER(name)"), {},
                                       {QStringLiteral("components")});
        } else if (key == QLatin1String("dish_recipes/list")) {
            ours = rowForms(m_store->getDishRecipes(kBiz));
            before = viaRowMaps<DishRecipe>(
                sql(), QStringLiteral("SELECT * FROM dish_recipes ORDER BY LOWER(finished_item_name)"), {},
                {QStringLiteral("lines")});
        } else if (key == QLatin1String("dish_recipes/one")) {
            // This read returns one recipe at a time, so both arrays are built up over the items
            // of the fixture, in the same order.
            for (const QJsonObject &row : rows) {
                const QString item = row.value(QStringLiteral("finished_item_id")).toString();
                // Calling value() on an empty optional throws, so an item whose recipe is not
                // found stops the test here and does not just shorten the list.
                ours << m_store->getDishRecipeForItem(item).value().toJson();
                // The row map side returns an array, of one recipe here, so its elements are added
                // one by one to keep both arrays flat.
                for (const QJsonValue &recipe : viaRowMaps<DishRecipe>(
                         sql(), QStringLiteral("SELECT * FROM dish_recipes WHERE finished_item_id = ?"), {item},
                         {QStringLiteral("lines")}))
                    before << recipe;
            }
        } else if (key == QLatin1String("employees/list")) {
            ours = rowForms(m_store->getEmployees(kBiz));
            before = viaRowMaps<Employee>(sql(), QStringLiteral("SELECT * FROM employees ORDER BY name"), {},
                                          payLists);
        } else if (key == QLatin1String("payslips/list")) {
            ours = rowForms(m_store->getPayslips(kBiz));
            before = viaRowMaps<Payslip>(sql(), QStringLiteral("SELECT * FROM payslips ORDER BY paid_at DESC"), {},
                                         payLists);
        } else if (key == QLatin1String("students/list")) {
            ours = rowForms(m_store->getStudents(kBiz));
            before = viaRowMaps<Student>(sql(), QStringLiteral("SELECT * FROM students ORDER BY name"), {},
                                         {QStringLiteral("payments"), QStringLiteral("attendance_dates")});
        } else if (key == QLatin1String("production_batches/list")) {
            ours = rowForms(m_store->getProductionBatches(kBiz));
            before = viaRowMaps<ProductionBatch>(
                sql(), QStringLiteral("SELECT * FROM production_batches ORDER BY created_at DESC"), {},
                {QStringLiteral("materials")});
        } else if (key == QLatin1String("waybills/list")) {
            ours = rowForms(m_store->getWaybills(kBiz));
            before = viaRowMaps<Waybill>(sql(), QStringLiteral("SELECT * FROM waybills ORDER BY created_at DESC"), {},
                                         lines);
        } else {
            QFAIL("no such read");
        }
        // Every row of the fixture is read (a page of two skips the newest).
        QCOMPARE(ours.size(), read == QLatin1String("page") ? 2 : rows.size());
        QCOMPARE(ours, before);
    }

    // The lists read from the fixture give these values, field by field
    // (a path into the record's row form: "items/1/cost_price").
    void listsReadTheStoredValues_data()
    {
        // Agreement between two readers would not show a mistake that both make, so these rows
        // write down the expected values themselves. A path names one value inside a record, with
        // numbers as list positions counted from 0.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonValue null(QJsonValue::Null);
        const auto row = [](const char *name, const char *table, const char *id, const char *path,
                            const QJsonValue &expected) {
            QTest::newRow(name) << QString::fromLatin1(table) << QString::fromLatin1(id) << QString::fromLatin1(path)
                                << expected;
        };
        row("sale: a line's optional text", "sales", "s-1", "items/0/serial_no", "SN-1");
        // A flag inside a line is expected as a JSON boolean, while a flag that is a column of its
        // own, such as a combo's active further down, is expected as the number 0 or 1.
        row("sale: a line's flag", "sales", "s-1", "items/1/is_service", true);
        row("sale: a line's null text", "sales", "s-1", "items/1/staff_id", null);
        row("sale: a line's fraction", "sales", "s-1", "items/1/total", 0.30000000000000004);
        row("sale: a payment part", "sales", "s-1", "payments/1/amount", 40001.3);
        row("sale: its time", "sales", "s-1", "created_at", kMarch);
        row("sale: microseconds", "sales", "s-2", "created_at", kMarchLater);
        row("sale: empty lines", "sales", "s-2", "items", QJsonArray());
        row("sale: null customer", "sales", "s-2", "customer_name", null);
        // The fixture stores 9007199254740993, which is 2^53 + 1. A double cannot hold that number
        // and rounds it to 9007199254740992, so this is the value to expect and not a loss in the
        // reader.
        row("sale: beyond 2^53", "sales", "s-3", "total", 9007199254740992.0);
        row("sale: a whole real line qty", "sales", "s-3", "items/0/qty", 3);
        row("sale: 1e15", "sales", "s-3", "items/0/total", 1e15);
        row("sale: missing payments", "sales", "s-3", "payments", QJsonArray());
        // The second line of p-1 has no qty, and the reader fills in 1. A missing quantity does
        // not become 0.
        row("proforma: qty missing", "proforma_invoices", "p-1", "items/1/qty", 1);
        row("proforma: phone null", "proforma_invoices", "p-2", "customer_phone", null);
        // A date without a time reads as midnight and is written back in the full form, with
        // milliseconds.
        row("proforma: a date only", "proforma_invoices", "p-2", "valid_until", "2025-03-20T00:00:00.000");
        row("proforma: a large price", "proforma_invoices", "p-3", "items/0/price", 123456789.987);
        // The second component of cb-1 is stored with the key itemId. Its row form must use
        // item_id, whichever spelling was read.
        row("combo: the other key", "combos", "cb-1", "components/1/item_id", "i-2");
        row("combo: unit by default", "combos", "cb-1", "components/1/unit", "Unit");
        row("combo: a half", "combos", "cb-1", "components/0/qty", 0.5);
        row("combo: inactive", "combos", "cb-2", "active", 0);
        row("combo: empty text lines", "combos", "cb-2", "components", QJsonArray());
        row("combo: no name in a line", "combos", "cb-3", "components/0/name", "");
        row("recipe: a negative line", "dish_recipes", "r-3", "lines/1/qty", -1);
        row("recipe: updated on a date", "dish_recipes", "r-3", "updated_at", "2025-03-07T00:00:00.000");
        row("recipe: no name", "dish_recipes", "r-2", "finished_item_name", "");
        row("employee: an allowance", "employees", "e-1", "allowances/0/amount", 5000.5);
        row("employee: last paid", "employees", "e-1", "last_paid_at", kMarchLater);
        // A null time has to stay null. A reader that filled in a default date would make an
        // unpaid employee look paid.
        row("employee: never paid", "employees", "e-2", "last_paid_at", null);
        row("employee: deductions of []", "employees", "e-2", "deductions", QJsonArray());
        row("payslip: a negative net", "payslips", "ps-3", "net_pay", -0.01);
        row("payslip: empty deductions", "payslips", "ps-2", "deductions", QJsonArray());
        row("student: attendance", "students", "st-1", "attendance_dates",
            QJsonArray{"2025-03-05", "2025-03-06"});
        row("student: a payment's date", "students", "st-1", "payments/1/date", "2025-03-07T00:00:00.000");
        row("student: empty attendance text", "students", "st-2", "attendance_dates", QJsonArray());
        row("student: no phone", "students", "st-2", "phone", null);
        row("student: status by default", "students", "st-2", "status", "active");
        row("student: attendance []", "students", "st-3", "attendance_dates", QJsonArray());
        row("student: a negative fee", "students", "st-3", "total_fee", -1e9);
        // Read together with the next row: null has to stay null and 0 has to stay 0.
        row("run: awaiting output", "production_batches", "pb-2", "qty_produced", null);
        row("run: no output", "production_batches", "pb-3", "qty_produced", 0);
        row("run: the other cost key", "production_batches", "pb-3", "materials/0/cost_price", -3);
        row("run: voided", "production_batches", "pb-1", "voided", 1);
        row("waybill: a null cost", "waybills", "w-1", "items/1/cost_price", null);
        row("waybill: a line without item", "waybills", "w-1", "items/1/item_id", null);
        row("waybill: received", "waybills", "w-1", "received_at", kMarchLater);
        row("waybill: not received", "waybills", "w-2", "received_at", null);
        row("waybill: the largest int", "waybills", "w-3", "items/1/qty", 2147483647);
        row("waybill: status by default", "waybills", "w-3", "status", "in_transit");
    }

    // Inserts the fixture, runs the list read that belongs to the table, finds the record by its
    // id and follows the path down to one value. Searching by id keeps these checks independent of
    // how a list is sorted.
    void listsReadTheStoredValues()
    {
        QFETCH(QString, table);
        QFETCH(QString, id);
        QFETCH(QString, path);
        QFETCH(QJsonValue, expected);
        for (const QJsonObject &row : fixtureRows(table))
            sql().insert(table, row);
        const DateTime from = DateTime::fromLocal(2025, 3, 1);
        const DateTime to = DateTime::fromLocal(2025, 3, 31, 23, 59, 59, 999);
        // The reads are kept as functions, so only the one for the tested table runs. They capture
        // from and to by reference and must not outlive this test function.
        const QHash<QString, std::function<QJsonArray()>> reads{
            {"sales", [&] { return rowForms(m_store->getSales(kBiz, from, to)); }},
            {"proforma_invoices", [&] { return rowForms(m_store->getProformas(kBiz)); }},
            {"combos", [&] { return rowForms(m_store->getCombos(kBiz)); }},
            {"dish_recipes", [&] { return rowForms(m_store->getDishRecipes(kBiz)); }},
            {"employees", [&] { return rowForms(m_store->getEmployees(kBiz)); }},
            {"payslips", [&] { return rowForms(m_store->getPayslips(kBiz)); }},
            {"students", [&] { return rowForms(m_store->getStudents(kBiz)); }},
            {"production_batches", [&] { return rowForms(m_store->getProductionBatches(kBiz)); }},
            {"waybills", [&] { return rowForms(m_store->getWaybills(kBiz)); }},
        };
        // A hash returns an empty function for an unknown key, and calling that would throw, so
        // the table is checked first.
        QVERIFY(reads.contains(table));
        // Twice: the second read runs on the kept statement again.
        for (int round = 0; round < 2; ++round) {
            // Declared inside the loop so that each round starts from null. If no record has the
            // id, it stays null and the check below fails with that id.
            QJsonValue at;
            for (const QJsonValue &record : reads.value(table)()) {
                if (record.toObject().value(QStringLiteral("id")).toString() == id)
                    at = record;
            }
            QVERIFY2(at.isObject(), qPrintable(id));
            // For "items/1/cost_price", the step "items" is no number and is looked up as a key,
            // "1" picks the second line, and "cost_price" is a key again.
            for (const QString &step : path.split(u'/')) {
                bool index = false;
                const int n = step.toInt(&index);
                // A missing key or a position outside the list gives an undefined value, which
                // does not equal null. A row that expects null therefore also requires the key to
                // be present.
                at = index ? at.toArray().at(n) : at.toObject().value(step);
            }
            QCOMPARE(at, expected);
        }
    }

    // Text columns read as stored, whatever their characters; text that is
    // not UTF-8 reads as the driver reads it.
    void textColumnsReadAsStored_data()
    {
        // The input is given as bytes, because some rows are not valid UTF-8 and could not be
        // written as a QString. A null expected text beside bytes that are not empty means that no
        // fixed answer is given, and only agreement with the driver is checked.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("Ikeja") << QStringLiteral("Ikeja");
        QTest::newRow("beyond ASCII") << QStringLiteral("Ọ̀gẹ̀dẹ̀ ₦ 😀").toUtf8() << QStringLiteral("Ọ̀gẹ̀dẹ̀ ₦ 😀");
        // The three leading bytes are the UTF-8 form of U+FEFF. Decoders often drop that mark at
        // the start of a text, but here it is part of the stored name and has to come back.
        QTest::newRow("a byte order mark") << QByteArray("\xEF\xBB\xBFLekki") << QStringLiteral("\uFEFFLekki");
        // The length 4 is passed on both sides because a C string would end at the zero and leave
        // only "Ab".
        QTest::newRow("a zero inside") << QByteArray("Ab\0c", 4) << QString::fromUtf16(u"Ab\0c", 4);
        QTest::newRow("empty") << QByteArray("") << QString();
        QTest::newRow("not UTF-8") << QByteArray("Caf\xE9 \xFF") << QString();
        // ED A0 BD is what U+D83D, the first half of a surrogate pair, would look like in UTF-8.
        // Half a pair is not a character of its own, so the bytes are not valid UTF-8.
        QTest::newRow("a half of a pair") << QByteArray("x\xED\xA0\xBDy") << QString();
    }

    // Writes the same bytes to a name and to an address, so that a plain text field and an
    // optional one are both covered, then compares the store's record with what the driver returns
    // for the row.
    void textColumnsReadAsStored()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        addLocation(QStringLiteral("l-1"), QStringLiteral("x"));
        // Stored as TEXT with exactly these bytes.
        sql().exec(QStringLiteral("UPDATE locations SET name = CAST(? AS TEXT), address = CAST(? AS TEXT)"),
                   {bytes, bytes});
        // Proves that the bytes arrived unchanged before any reading is judged. The length is
        // taken of a blob because the length of a text counts characters and stops at a zero:
        // "Ab\0c" gives 4 as a blob and 2 as a text.
        QCOMPARE(sql().scalar(QStringLiteral("SELECT typeof(name) || length(CAST(name AS BLOB)) FROM locations"))
                     .toString(),
                 QStringLiteral("text%1").arg(bytes.size()));
        const QList<Location> read = m_store->getLocations(kBiz);
        QCOMPARE(read.size(), 1);
        const QJsonObject viaDriver = *sql().selectOne(QStringLiteral("SELECT * FROM locations"));
        QCOMPARE(read.first().name, viaDriver.value(QStringLiteral("name")).toString());
        QCOMPARE(read.first().address.value_or(QStringLiteral("(none)")),
                 viaDriver.value(QStringLiteral("address")).toString());
        // For the rows that are not UTF-8 this is skipped. The empty row also has a null expected
        // text, so it is let through by the second condition and compared with an empty string.
        if (!expected.isNull() || bytes.isEmpty())
            QCOMPARE(read.first().name, expected.isNull() ? QString() : expected);
        QCOMPARE(rowForms(read), rowForms(QList<Location>{Location::fromJson(viaDriver)}));
    }

    // A list of texts kept as JSON text (a student's attendance) reads as
    // QJsonDocument reads it: the same days, or the same failure.
    void listsOfTextsReadAsTheirRowMaps_data()
    {
        // The attendance is the raw text of the column. The wanted result is one string in both
        // cases, either the days joined by commas or the full message of the error, so a change of
        // wording breaks these rows.
        QTest::addColumn<QString>("attendance");
        QTest::addColumn<QString>("expected"); // the days read, or the error's text
        QTest::newRow("days") << "[\"2025-03-05\",\"2025-03-06\"]" << "2025-03-05,2025-03-06";
        QTest::newRow("times and spaces") << " [ \"2025-03-05T10:00:00\" ,\"2025-03-06 08:30\"]\n"
                                          << "2025-03-05,2025-03-06";
        QTest::newRow("an escape") << "[\"2025\\u002d03-05\"]" << "2025-03-05";
        QTest::newRow("none") << "[]" << "";
        QTest::newRow("empty text") << "" << "";
        QTest::newRow("a number") << "[\"2025-03-05\",5]"
                                  << "Cannot read \"attendance_dates\": expected a list of text";
        QTest::newRow("a null") << "[null]" << "Cannot read \"attendance_dates\": expected a list of text";
        QTest::newRow("no date") << "[\"soon\"]"
                                 << "Cannot read \"attendance_dates\": expected a list of ISO-8601 dates";
        QTest::newRow("a map") << "{\"a\":1}" << "Cannot read \"attendance_dates\": expected a list";
        // The closing bracket is missing. The whole text has to be refused, although a complete
        // day stands in front of the break.
        QTest::newRow("no JSON") << "[\"2025-03-05\"" << "Cannot read \"attendance_dates\": expected JSON text";
        QTest::newRow("a comma too many") << "[\"2025-03-05\",]"
                                          << "Cannot read \"attendance_dates\": expected JSON text";
    }

    // Puts the text into the first student of the fixture and reads it both ways. The store's
    // result is held against the fixed text, and the row map's result is compared only where a
    // list of days is expected.
    void listsOfTextsReadAsTheirRowMaps()
    {
        QFETCH(QString, attendance);
        QFETCH(QString, expected);
        QJsonObject student = fixtureRows(QStringLiteral("students")).first();
        student.insert(QStringLiteral("attendance_dates"), attendance);
        sql().insert(QStringLiteral("students"), student);
        // Days are written without their time, so "2025-03-05T10:00:00" gives "2025-03-05". On an
        // empty list, value(0) returns a default Student and does not fail.
        const auto days = [](const QList<Student> &all) {
            QStringList out;
            for (const DateTime &day : all.value(0).attendanceDates)
                out << day.toIsoDate();
            return out.join(u',');
        };
        QString ours, before;
        // Each read has its own try block, so a failure of the store's read still lets the row map
        // read run.
        try {
            ours = days(m_store->getStudents(kBiz));
        } catch (const ReadError &error) {
            ours = QString::fromUtf8(error.what());
        }
        try {
            before = days(viaRowMapRecords<Student>(sql(), QStringLiteral("SELECT * FROM students"),
                                                    {QStringLiteral("payments"), QStringLiteral("attendance_dates")}));
        } catch (const ReadError &error) {
            before = QString::fromUtf8(error.what());
        }
        QCOMPARE(ours, expected);
        // (The row maps leave text that is no JSON as text and fail it as no
        // list; the store's reads have always named the JSON text.)
        if (!expected.startsWith(QLatin1String("Cannot")))
            QCOMPARE(ours, before);
    }

    // Lines read straight from their JSON text give what QJsonDocument and
    // the lines' map readers give: the same record, or the same failure
    // (text that is no JSON fails as JSON text, as the store's reads did).
    void linesOfAnyTextReadAsTheirRowMaps_data()
    {
        // The rows range over valid JSON, odd but valid JSON, and broken JSON. No result is
        // written down: the test requires the same record, or the same error text, from the direct
        // reader and from the one built on QJsonDocument.
        QTest::addColumn<QString>("items");
        // Builds a list of one line, where rest must begin with a comma. For example, row("a",
        // ",\"qty\":01") gives [{"id":"a","name":"Rice","qty":01}].
        const auto row = [](const char *id, const QString &rest) {
            return QStringLiteral("[{\"id\":\"%1\",\"name\":\"Rice\"%2}]").arg(QLatin1String(id), rest);
        };
        QTest::newRow("plain") << row("a", ",\"qty\":2,\"price\":450.5,\"total\":901");
        QTest::newRow("escapes") << QStringLiteral(
            "[{\"id\":\"i\\\"1\",\"name\":\"Caf\\u00e9 \\\\ \\/ \\n\\t\\b\\f\\r end\",\"qty\":1}]");
        // The two escapes are the halves of one character beyond the 16-bit range and must be
        // joined. The next row has only the first half.
        QTest::newRow("a pair of halves") << QStringLiteral("[{\"id\":\"a\",\"name\":\"\\ud83d\\ude00 x\"}]");
        QTest::newRow("a lone half") << QStringLiteral("[{\"id\":\"a\",\"name\":\"\\ud83d x\"}]");
        QTest::newRow("text beyond ASCII") << QStringLiteral("[{\"id\":\"a\",\"name\":\"Ọ̀gẹ̀dẹ̀ ₦ 😀\"}]");
        // Marks at the start, doubled, and in the middle of a text are part of the text, so none
        // may be dropped as if it opened a file.
        QTest::newRow("byte order marks") << QStringLiteral(
            "[{\"id\":\"\uFEFF\uFEFFa\",\"name\":\"x\\n\uFEFFb\",\"unit_id\":\"\uFEFF\"}]");
        QTest::newRow("spaces everywhere")
            << QStringLiteral(" \n[ {\t\"id\" : \"a\" ,\r\n \"name\" :\"b\" , \"qty\" : 3 } ,{\"id\":\"b\",\"name\":\"c\"} ] ");
        QTest::newRow("numbers") << row("a", ",\"qty\":-3,\"price\":12.0,\"total\":1e2,\"cost_price\":1.5E-3");
        QTest::newRow("zero and minus zero") << row("a", ",\"qty\":0,\"price\":-0,\"total\":-0.0");
        // The first number is the largest signed 64-bit integer and the second is one more, so it
        // no longer fits. The third, 2^53 + 1, fits an integer but not a double, so it matters
        // which type a reader goes through.
        QTest::newRow("large whole numbers")
            << row("a", ",\"qty\":9223372036854775807,\"price\":9223372036854775808,\"total\":9007199254740993");
        QTest::newRow("huge numbers") << row("a", ",\"price\":123456789012345678901234,\"total\":1e300");
        // The largest double is about 1.8e308, so 1e400 cannot be held as a finite number.
        QTest::newRow("beyond a double") << row("a", ",\"price\":1e400");
        QTest::newRow("flags") << row("a", ",\"is_service\":true,\"price_overridden\":false");
        QTest::newRow("nulls") << row("a", ",\"staff_id\":null,\"qty\":null,\"unit_id\":null");
        QTest::newRow("a required null") << QStringLiteral("[{\"id\":null,\"name\":\"Rice\"}]");
        // JSON text may repeat a key, and a reader has to settle on one of the values. Both
        // readers must settle on the same one.
        QTest::newRow("the same key twice") << QStringLiteral("[{\"id\":\"a\",\"name\":\"x\",\"name\":\"y\"}]");
        // Unknown keys have to be skipped together with all they contain. The "]" inside a text is
        // there to catch a skip that counts brackets without regard to quotes.
        QTest::newRow("nested values") << row("a", ",\"specs\":{\"ram\":\"8GB\",\"x\":[1,{\"y\":\"]\"}]},\"tags\":[\"x\"]");
        QTest::newRow("a key with an escape") << QStringLiteral("[{\"i\\u0064\":\"a\",\"name\":\"b\"}]");
        QTest::newRow("text for a number") << row("a", ",\"qty\":\"2\"");
        QTest::newRow("an empty map") << QStringLiteral("[{}]");
        QTest::newRow("no list") << QStringLiteral("{\"id\":\"a\",\"name\":\"b\"}");
        QTest::newRow("a number for a line") << QStringLiteral("[1]");
        QTest::newRow("a text after a line") << QStringLiteral("[{\"id\":\"a\",\"name\":\"b\"},\"x\"]");
        QTest::newRow("something after the list") << QStringLiteral("[{\"id\":\"a\",\"name\":\"b\"}] x");
        // JSON allows no leading zero, no point without digits after it and no plus sign, so this
        // row and the next two are broken text even though many number parsers would take them.
        QTest::newRow("a leading zero") << row("a", ",\"qty\":01");
        QTest::newRow("a point with no digits") << row("a", ",\"qty\":1.");
        QTest::newRow("a plus sign") << row("a", ",\"qty\":+1");
        // The \n is a real line break inside the JSON text and not an escape. JSON requires
        // control characters in a text to be escaped.
        QTest::newRow("a line break inside text") << QStringLiteral("[{\"id\":\"a\",\"name\":\"b\nc\"}]");
        QTest::newRow("cut short") << QStringLiteral("[{\"id\":\"a\",\"name\":\"b\"");
        QTest::newRow("a comma too many") << QStringLiteral("[{\"id\":\"a\",\"name\":\"b\",}]");
        QTest::newRow("an unknown escape") << QStringLiteral("[{\"id\":\"a\",\"name\":\"\\q\"}]");
    }

    // Stores one good sale, replaces only its items with the test text, and reads it both ways.
    // The payments stay valid, so a failure can come only from the items.
    void linesOfAnyTextReadAsTheirRowMaps()
    {
        QFETCH(QString, items);
        sql().insert(QStringLiteral("sales"), fixtureRows(QStringLiteral("sales")).first());
        sql().exec(QStringLiteral("UPDATE sales SET items = ?"), {items});
        const Outcome ours = outcomeOf([this] {
            const QList<Sale> sales = m_store->getSalesPage(kBiz, 50);
            return sales.size() == 1 ? sales.first().toJson() : QJsonObject();
        });
        const Outcome before = outcomeOf([this] {
            QJsonObject row = *sql().selectOne(QStringLiteral("SELECT * FROM sales"));
            for (const char *column : {"items", "payments"}) {
                // An empty text stands for an empty list and is not parsed, since it is not valid
                // JSON. Other texts are parsed with the column's name, so that the message can be
                // compared with the store's.
                const QString text = row.value(QLatin1String(column)).toString();
                row.insert(QLatin1String(column), text.isEmpty()
                                                      ? QJsonValue(QJsonArray())
                                                      : jsonread::Value::fromJsonText(text, column).toJson());
            }
            return Sale::fromJson(row).toJson();
        });
        QCOMPARE(ours, before);
    }

    // A list column whose text is no list fails the read, as it did.
    void aListColumnThatHoldsNoListFailsTheRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no JSON") << QStringLiteral("not json");
        QTest::newRow("a map") << QStringLiteral("{\"id\":\"i-1\"}");
        QTest::newRow("a list of texts") << QStringLiteral("[\"Rice\"]");
    }

    // Covers three ways of holding no list of lines: broken JSON, valid JSON that is not a list,
    // and a list whose elements are not maps.
    void aListColumnThatHoldsNoListFailsTheRead()
    {
        QFETCH(QString, text);
        sql().insert(QStringLiteral("sales"), fixtureRows(QStringLiteral("sales")).first());
        sql().exec(QStringLiteral("UPDATE sales SET items = ?"), {text});
        // Only the type of the error is checked here, for both ways of reading. The wording is
        // compared in linesOfAnyTextReadAsTheirRowMaps.
        QVERIFY_THROWS_EXCEPTION(ReadError, m_store->getSalesPage(kBiz, 50));
        QVERIFY_THROWS_EXCEPTION(ReadError,
                                 viaRowMaps<Sale>(sql(), QStringLiteral("SELECT * FROM sales"), {},
                                                  {QStringLiteral("items"), QStringLiteral("payments")}));
    }

    // The business: its modules in JSON text and its form settings.
    void businessReadsAsItsRowMap_data()
    {
        // The modules text is tried as a list, an empty list, a map and broken JSON. The config
        // goes with the first row only, to bring the form settings into the comparison.
        QTest::addColumn<QString>("modules");
        QTest::addColumn<QString>("config");
        QTest::newRow("modules and settings") << QStringLiteral("[\"pos\",\"payroll\"]")
                                              << QStringLiteral("{\"brand\":true,\"size\":false}");
        QTest::newRow("none") << QStringLiteral("[]") << QString();
        QTest::newRow("modules as a map") << QStringLiteral("{\"pos\":true}") << QString();
        QTest::newRow("modules no JSON") << QStringLiteral("pos") << QString();
    }

    // Reads one business through the store and through a row map whose modules are decoded here
    // with QJsonDocument. Records must be equal, while failures only have to happen on both sides.
    void businessReadsAsItsRowMap()
    {
        QFETCH(QString, modules);
        QFETCH(QString, config);
        sql().insert(QStringLiteral("business"),
                     QJsonObject{{"id", kBiz}, {"name", "Mama Put"}, {"type", "restaurant"}, {"modules", modules},
                                 {"owner_user_id", "u-1"}, {"address", "2 Broad St"}, {"vat_enabled", 1},
                                 {"vat_rate", 7.5}, {"stock_field_config", config}, {"allow_price_override", 1},
                                 {"created_at", kMarch}, {"updated_at", kMarchLater}});
        const Outcome ours = outcomeOf([this] { return m_store->getBusiness().value().toJson(); });
        const Outcome before = outcomeOf([this] {
            QJsonObject row = *sql().selectOne(QStringLiteral("SELECT * FROM business LIMIT 1"));
            // On broken text fromJson does not throw but returns a null document. The next lines
            // turn that into a ReadError, so that outcomeOf records it as a failure.
            const QJsonDocument doc = QJsonDocument::fromJson(row.value(QStringLiteral("modules")).toString().toUtf8());
            if (doc.isNull())
                throw ReadError(QStringLiteral("modules"));
            // A map is passed on as a map and not refused here, which leaves it to
            // Business::fromJson to decide what modules in that form mean.
            row.insert(QStringLiteral("modules"), doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
            return Business::fromJson(row).toJson();
        });
        QCOMPARE(ours.first, before.first);
        // The ReadError thrown above carries a message made in this test, so its words need not
        // match the store's. Comparing whether each text is empty checks that both reads failed or
        // both succeeded.
        QCOMPARE(ours.second.isEmpty(), before.second.isEmpty());
    }
};

// Creates a QCoreApplication without a GUI, which Qt's SQL driver plugins need. The include after
// it brings in the moc output, required because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestStoreStatements)
#include "tst_store_statements.moc"
