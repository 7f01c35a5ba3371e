/*
 * Checks how Employee and Payslip are read from JSON rows and written back, and how
 * computePayslipFigures turns an employee and a commission base into the figures of a slip. Most
 * tests are driven by a table: Qt Test runs a slot once for each row that the slot with the same
 * name plus _data adds. The cases start from a small valid row that changedRow alters, so a case
 * shows just what differs from it. Reader cases go through fromJson and then toJson, which is why
 * they expect the snake_case column whatever key was read. The testing clock is shared state, so
 * it is reset after each test.
 */
#include "shared/models/employee.h"
#include "shared/models/json_read.h"
#include "shared/models/payslip.h"

#include "support/record_rows.h"

#include <QTest>

namespace {

// Base of the employee cases. Columns left out here are the ones whose defaults are tested, so
// adding one, say phone, would break its "absent" case. The values matter too: date_joined has no
// time, which the midnight case relies on, and created_at is what updated_at falls back on.
const QJsonObject employeeRow{
    {"id", "emp-1"},
    {"name", "Aisha Bello"},
    {"date_joined", "2025-01-06"},
    {"created_at", "2025-01-06T09:00:00.000"},
    {"updated_at", "2025-02-01T10:00:00.000"},
};

// Holds the five keys a payslip can't be read without; payslipReaderRefuses takes each away in
// turn. It has no paid key, no employee and no amounts, so those cases start from the defaults.
const QJsonObject payslipRow{
    {"id", "slip-1"},
    {"period_start", "2025-01-06T00:00:00.000"},
    {"period_end", "2025-02-06T17:00:00.000"},
    {"paid_at", "2025-02-06T17:00:00.000"},
    {"created_at", "2025-02-06T17:00:00.000"},
};

// Builds pay components in the form they have in a row, in the order given. For example
// lines({{"Pension", 1500}}) gives [{"name": "Pension", "amount": 1500}], which serves both as
// input and as expected output.
QJsonArray lines(std::initializer_list<std::pair<const char *, double>> items)
{
    QJsonArray out;
    for (const auto &[name, amount] : items)
        out.append(QJsonObject{{"name", name}, {"amount", amount}});
    return out;
}

} // namespace

// Qt Test finds the tests through the meta-object, so a test has to stay under private Q_SLOTS to
// be run. A data slot that no longer matches the name of its test is not used for it, and the
// QFETCH calls there then find no data.
class TestPayroll : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test and after each data row, also when a check failed and the
    // test returned early. That is why the clock fixed in employeeCopyWith is reset here and not
    // on the last line of that test.
    void cleanup() { setClockForTesting(nullptr); }

    // ---- Employee ----------------------------------------------------------

    void employeeReader_data()
    {
        // "set" holds keys to add or replace in the base row, "removed" holds keys to take out,
        // and "field" is the column to look up in the written row. The values of each newRow must
        // follow this order and have exactly these types, as Qt Test checks the type of each value
        // against its column.
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        // Named empty values give the rows the right type for the column, which bare braces after
        // << could not. The null matters as well: a column missing from the written row reads as
        // undefined, which is not equal to null, so a case that expects null also proves that the
        // column is written.
        const QJsonObject none;
        const QStringList keep;
        const QJsonValue null(QJsonValue::Null);

        // is_active is the integer 1 only, and a row without it is active.
        QTest::newRow("active missing") << none << keep << "is_active" << QJsonValue(1);
        // An explicit null counts as a missing key, so the default of active applies here too.
        QTest::newRow("active null") << QJsonObject{{"is_active", QJsonValue::Null}} << keep << "is_active" << QJsonValue(1);
        QTest::newRow("active 1") << QJsonObject{{"is_active", 1}} << keep << "is_active" << QJsonValue(1);
        QTest::newRow("active 0") << QJsonObject{{"is_active", 0}} << keep << "is_active" << QJsonValue(0);
        // A 2 is not refused but reads as inactive, as the test is for 1 and not for "other than
        // zero". It is written back as 0, so the number that came in is not kept.
        QTest::newRow("active 2") << QJsonObject{{"is_active", 2}} << keep << "is_active" << QJsonValue(0);
        // tax_enabled is the integer 1 only, off when missing.
        QTest::newRow("tax missing") << none << keep << "tax_enabled" << QJsonValue(0);
        QTest::newRow("tax 1") << QJsonObject{{"tax_enabled", 1}} << keep << "tax_enabled" << QJsonValue(1);
        QTest::newRow("tax 0") << QJsonObject{{"tax_enabled", 0}} << keep << "tax_enabled" << QJsonValue(0);

        // A missing biz_id becomes empty text, while a missing phone below becomes null. The two
        // kinds of column must stay apart in the written row.
        QTest::newRow("biz default") << none << keep << "biz_id" << QJsonValue("");
        // The reader also takes camelCase keys. The writer does not repeat them: bizId comes in
        // and biz_id goes out.
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b2");
        QTest::newRow("phone absent") << none << keep << "phone" << null;
        QTest::newRow("position default") << none << keep << "position" << QJsonValue("");
        // The base row has date_joined, so it is removed to make the reader fall back on
        // dateJoined. The written time gains milliseconds: 08:00:00 becomes 08:00:00.000.
        QTest::newRow("dateJoined")
            << QJsonObject{{"dateJoined", "2024-12-01T08:00:00"}} << QStringList{"date_joined"} << "date_joined"
            << QJsonValue("2024-12-01T08:00:00.000");
        QTest::newRow("date joined alone is midnight") << none << keep << "date_joined" << QJsonValue("2025-01-06T00:00:00.000");
        QTest::newRow("linked absent") << none << keep << "linked_user_id" << null;
        QTest::newRow("linkedUserId") << QJsonObject{{"linkedUserId", "u-1"}} << keep << "linked_user_id" << QJsonValue("u-1");
        QTest::newRow("frequency default") << none << keep << "pay_frequency" << QJsonValue("monthly");
        QTest::newRow("payFrequency") << QJsonObject{{"payFrequency", "weekly"}} << keep << "pay_frequency" << QJsonValue("weekly");
        QTest::newRow("salary default") << none << keep << "basic_salary" << QJsonValue(0);
        QTest::newRow("basicSalary") << QJsonObject{{"basicSalary", 70000}} << keep << "basic_salary" << QJsonValue(70000);
        // With both spellings present the snake_case key wins, so 50000 is kept and 70000 is
        // ignored.
        QTest::newRow("basic_salary before basicSalary")
            << QJsonObject{{"basic_salary", 50000}, {"basicSalary", 70000}} << keep << "basic_salary" << QJsonValue(50000);
        QTest::newRow("allowances default") << none << keep << "allowances" << QJsonValue(QJsonArray());
        // An empty component is filled with defaults, not refused or dropped: {} becomes an empty
        // name with amount 0. An element that is not an object is another matter, see
        // employeeReaderRefuses.
        QTest::newRow("component defaults")
            << QJsonObject{{"deductions", QJsonArray{QJsonObject()}}} << keep << "deductions"
            << QJsonValue(QJsonArray{QJsonObject{{"name", ""}, {"amount", 0}}});
        // Percentages are held as percent, not as a fraction: 12.5 stays 12.5, and payslipFigures
        // expects it to earn 10000 on a base of 80000.
        QTest::newRow("commissionPercent")
            << QJsonObject{{"commissionPercent", 12.5}} << keep << "commission_percent" << QJsonValue(12.5);
        QTest::newRow("taxPercent") << QJsonObject{{"taxPercent", 7.5}} << keep << "tax_percent" << QJsonValue(7.5);
        QTest::newRow("never paid") << none << keep << "last_paid_at" << null;
        QTest::newRow("lastPaidAt")
            << QJsonObject{{"lastPaidAt", "2025-02-01T17:00:00"}} << keep << "last_paid_at"
            << QJsonValue("2025-02-01T17:00:00.000");
        // A row without an update time counts as last updated when it was created, so the
        // created_at of the base row is expected.
        QTest::newRow("no updated_at takes created_at")
            << none << QStringList{"updated_at"} << "updated_at" << QJsonValue("2025-01-06T09:00:00.000");
        // With both snake_case times gone, createdAt has to supply the creation time and, through
        // the same fallback, the update time.
        QTest::newRow("no updated_at takes createdAt")
            << QJsonObject{{"createdAt", "2025-01-07T09:00:00"}} << QStringList{"updated_at", "created_at"} << "updated_at"
            << QJsonValue("2025-01-07T09:00:00.000");
        // created_at is still in the row with a January date, yet the March date is expected. Both
        // spellings of the update time therefore have to be tried before the creation time.
        QTest::newRow("updatedAt before created_at")
            << QJsonObject{{"updatedAt", "2025-03-01T09:00:00"}} << QStringList{"updated_at"} << "updated_at"
            << QJsonValue("2025-03-01T09:00:00.000");
        QTest::newRow("address default") << none << keep << "address" << QJsonValue("");
        QTest::newRow("emergencyContactName")
            << QJsonObject{{"emergencyContactName", "Musa"}} << keep << "emergency_contact_name" << QJsonValue("Musa");
        QTest::newRow("emergencyContactPhone")
            << QJsonObject{{"emergencyContactPhone", "0803"}} << keep << "emergency_contact_phone" << QJsonValue("0803");
        QTest::newRow("idNumber") << QJsonObject{{"idNumber", "NIN1"}} << keep << "id_number" << QJsonValue("NIN1");
        QTest::newRow("employment default") << none << keep << "employment_type" << QJsonValue("full_time");
        QTest::newRow("employmentType")
            << QJsonObject{{"employmentType", "contract"}} << keep << "employment_type" << QJsonValue("contract");
        QTest::newRow("photoUrl") << QJsonObject{{"photoUrl", "https://x/p.jpg"}} << keep << "photo_url"
                                  << QJsonValue("https://x/p.jpg");
    }
    // Reads the altered row, writes it again and looks at one column. A failure can therefore come
    // from fromJson or from toJson, and the name of the data row tells which rule was broken.
    void employeeReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = Employee::fromJson(changedRow(employeeRow, set, removed)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    // Has no expected column, since each row must end in the same ReadError. Together with
    // employeeReader_data it marks the line between input that gets a default and input that is
    // refused.
    void employeeReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        // JSON booleans are refused for is_active and tax_enabled, although the number 2 is taken
        // and read as off. Payslip follows another rule and accepts booleans for paid.
        QTest::newRow("is_active true") << QJsonObject{{"is_active", true}} << QStringList();
        QTest::newRow("is_active false") << QJsonObject{{"is_active", false}} << QStringList();
        QTest::newRow("tax_enabled true") << QJsonObject{{"tax_enabled", true}} << QStringList();
        QTest::newRow("is_active text") << QJsonObject{{"is_active", "1"}} << QStringList();
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no name") << QJsonObject() << QStringList{"name"};
        QTest::newRow("no date joined") << QJsonObject() << QStringList{"date_joined"};
        // Both times have to go. With updated_at alone removed the row is still valid, because
        // created_at stands in for it.
        QTest::newRow("no times") << QJsonObject() << QStringList{"created_at", "updated_at"};
        // A missing last_paid_at is fine and gives null, but text that is not a date is an error.
        // It must not turn quietly into "never paid".
        QTest::newRow("unreadable last paid") << QJsonObject{{"last_paid_at", "never"}} << QStringList();
        QTest::newRow("salary as text") << QJsonObject{{"basic_salary", "50000"}} << QStringList();
        // Components must be a real JSON array; text that merely contains one is not parsed.
        QTest::newRow("allowances as text") << QJsonObject{{"allowances", "[]"}} << QStringList();
        QTest::newRow("allowance not a map") << QJsonObject{{"allowances", QJsonArray{5000}}} << QStringList();
        QTest::newRow("deduction not a map") << QJsonObject{{"deductions", QJsonArray{"Pension"}}} << QStringList();
        // The type check reaches into each component: an amount of "5000" is refused, while a
        // component without an amount would read as 0.
        QTest::newRow("component amount as text")
            << QJsonObject{{"allowances", QJsonArray{QJsonObject{{"name", "Transport"}, {"amount", "5000"}}}}}
            << QStringList();
        QTest::newRow("address as number") << QJsonObject{{"address", 12}} << QStringList();
    }
    void employeeReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        // Passes when ReadError or a class derived from it is thrown. No exception, or one of
        // another type, fails the test.
        QVERIFY_THROWS_EXCEPTION(ReadError, Employee::fromJson(changedRow(employeeRow, set, removed)));
    }

    // Sets a value for each of the 24 columns, many of them unlike the reader's defaults, such as
    // biweekly where monthly is the default. A column that the reader loses would come back as its
    // default and show up in the comparison.
    void employeeRoundTrip()
    {
        Employee e;
        e.id = "emp-2";
        e.bizId = "biz-1";
        e.name = "Emeka Obi";
        e.phone = "08031112222";
        e.position = "Barber";
        e.isActive = false;
        e.dateJoined = at("2024-11-01T00:00:00");
        e.linkedUserId = "u-7";
        e.payFrequency = Employee::frequencyBiweekly;
        e.basicSalary = 45000;
        e.allowances = {{"Transport", 5000}, {"Lunch", 2500.5}};
        e.deductions = {{"Pension", 1500}};
        e.commissionPercent = 10;
        e.taxEnabled = true;
        e.taxPercent = 5;
        // The 450 microseconds test the long form of a time. It is written with six digits,
        // .000450, while a time with no microseconds is written with three, as the reader cases
        // show.
        e.lastPaidAt = at("2025-02-28T18:00:00.000450");
        e.createdAt = at("2024-11-01T09:00:00");
        e.updatedAt = at("2025-02-28T18:00:01");
        e.address = "12 Allen Avenue, Ikeja";
        e.emergencyContactName = "Ngozi Obi";
        e.emergencyContactPhone = "08039998888";
        e.idNumber = "12345678901";
        e.employmentType = Employee::typePartTime;
        e.photoUrl = "https://cdn.example/p.jpg";

        const QJsonObject row = e.toJson();
        // The columns of the employees table except synced.
        QCOMPARE(row.size(), 24);
        QVERIFY(!row.contains("synced"));
        QCOMPARE(row.value("is_active"), QJsonValue(0));
        QCOMPARE(row.value("tax_enabled"), QJsonValue(1));
        QCOMPARE(row.value("allowances"),
                 QJsonValue(QJsonArray{QJsonObject{{"name", "Transport"}, {"amount", 5000}},
                                       QJsonObject{{"name", "Lunch"}, {"amount", 2500.5}}}));
        QCOMPARE(row.value("last_paid_at"), QJsonValue("2025-02-28T18:00:00.000450"));

        // Comparing the two rows is not enough: if toJson lost something, both rows would lack it
        // and still be equal. The members are therefore also compared with the original employee.
        const Employee back = Employee::fromJson(row);
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.allowances, e.allowances);
        QCOMPARE(back.lastPaidAt, e.lastPaidAt);
    }

    // Empty lists must add up to 0. The filled ones give 5000 + 2000 + 0.5 = 7000.5 and 1500 +
    // 250.25 = 1750.25, so fractions must survive the sum.
    void employeeTotals()
    {
        Employee e;
        QCOMPARE(e.totalAllowances(), 0.0);
        QCOMPARE(e.totalDeductions(), 0.0);
        e.allowances = {{"Transport", 5000}, {"Housing", 2000}, {"Lunch", 0.5}};
        e.deductions = {{"Pension", 1500}, {"Loan", 250.25}};
        QCOMPARE(e.totalAllowances(), 7000.5);
        QCOMPARE(e.totalDeductions(), 1750.25);
    }

    void employeeCopyWith()
    {
        // The base row has neither a last payment nor a linked user. Both are set here, or a copy
        // that wrongly cleared them would look the same as one that kept them.
        const Employee e = Employee::fromJson(
            changedRow(employeeRow, {{"last_paid_at", "2025-01-31T17:00:00"}, {"linked_user_id", "u-1"}}));
        const DateTime now = at("2025-03-01T08:15:00.000321");
        // The clock must be fixed before the first copyWith, since the copy takes its updatedAt
        // from it. The microseconds in the time show that they are carried over in full.
        fixClock(now);

        // No changes still counts as a change.
        const Employee same = e.copyWith({});
        QCOMPARE(same.lastPaidAt, e.lastPaidAt);
        QCOMPARE(same.linkedUserId, e.linkedUserId);
        QCOMPARE(same.updatedAt, now);
        QCOMPARE(same.createdAt, e.createdAt);
        // The expected row is the old one with updated_at alone replaced, so a change to any other
        // column fails the comparison.
        QJsonObject expected = e.toJson();
        expected["updated_at"] = now.toIso();
        QCOMPARE(same.toJson(), expected);

        // Fields not named in the braces keep their value: the payment time changes and the linked
        // user stays u-1. The next copy tests the same the other way round.
        const Employee paid = e.copyWith({.lastPaidAt = at("2025-02-28T18:00:00")});
        QCOMPARE(paid.lastPaidAt, std::optional(at("2025-02-28T18:00:00")));
        QCOMPARE(paid.linkedUserId, std::optional<QString>("u-1"));

        const Employee linked = e.copyWith({.linkedUserId = "u-9"});
        QCOMPARE(linked.linkedUserId, std::optional<QString>("u-9"));
        QCOMPARE(linked.lastPaidAt, e.lastPaidAt);
    }

    // ---- Payslip -----------------------------------------------------------

    void payslipReader_data()
    {
        // Same four columns as in employeeReader_data, with the same meaning, but applied to
        // payslipRow.
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        const QStringList keep;
        // A row from before payment confirmation existed reads as paid.
        QTest::newRow("paid missing") << none << keep << "paid" << QJsonValue(1);
        // Null is treated like a missing key, so it also reads as paid. Just a real value can make
        // a slip unpaid.
        QTest::newRow("paid null") << QJsonObject{{"paid", QJsonValue::Null}} << keep << "paid" << QJsonValue(1);
        QTest::newRow("paid 1") << QJsonObject{{"paid", 1}} << keep << "paid" << QJsonValue(1);
        // Booleans are accepted here, while is_active of an employee refuses them, so the two
        // flags can't share one strict reader.
        QTest::newRow("paid true") << QJsonObject{{"paid", true}} << keep << "paid" << QJsonValue(1);
        QTest::newRow("paid 0") << QJsonObject{{"paid", 0}} << keep << "paid" << QJsonValue(0);
        QTest::newRow("paid false") << QJsonObject{{"paid", false}} << keep << "paid" << QJsonValue(0);
        // Text is not refused but reads as unpaid, even "1". Compare is_active, where the same
        // text raises ReadError.
        QTest::newRow("paid text 1") << QJsonObject{{"paid", "1"}} << keep << "paid" << QJsonValue(0);

        QTest::newRow("employee default") << none << keep << "employee_id" << QJsonValue("");
        // Three keys can name the employee. This case and the ones after it fix their order:
        // employee_id, then employee, then employeeId.
        QTest::newRow("employee under employee")
            << QJsonObject{{"employee", "emp-3"}} << keep << "employee_id" << QJsonValue("emp-3");
        QTest::newRow("employee before employeeId")
            << QJsonObject{{"employee", "emp-3"}, {"employeeId", "emp-4"}} << keep << "employee_id" << QJsonValue("emp-3");
        QTest::newRow("employeeId") << QJsonObject{{"employeeId", "emp-4"}} << keep << "employee_id" << QJsonValue("emp-4");
        QTest::newRow("employee_id first")
            << QJsonObject{{"employee_id", "emp-1"}, {"employee", "emp-3"}} << keep << "employee_id" << QJsonValue("emp-1");
        QTest::newRow("employeeName")
            << QJsonObject{{"employeeName", "Aisha"}} << keep << "employee_name" << QJsonValue("Aisha");
        QTest::newRow("position default") << none << keep << "position" << QJsonValue("");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b2");
        // period_start is removed so that periodStart is used. A date without a time is read as
        // midnight.
        QTest::newRow("periodStart")
            << QJsonObject{{"periodStart", "2025-01-01"}} << QStringList{"period_start"} << "period_start"
            << QJsonValue("2025-01-01T00:00:00.000");
        QTest::newRow("periodEnd")
            << QJsonObject{{"periodEnd", "2025-01-31T18:00:00"}} << QStringList{"period_end"} << "period_end"
            << QJsonValue("2025-01-31T18:00:00.000");
        QTest::newRow("paidAt")
            << QJsonObject{{"paidAt", "2025-02-01T09:00:00"}} << QStringList{"paid_at"} << "paid_at"
            << QJsonValue("2025-02-01T09:00:00.000");
        QTest::newRow("basicSalary") << QJsonObject{{"basicSalary", 50000}} << keep << "basic_salary" << QJsonValue(50000);
        QTest::newRow("commissionEarned")
            << QJsonObject{{"commissionEarned", 3000}} << keep << "commission_earned" << QJsonValue(3000);
        QTest::newRow("grossPay") << QJsonObject{{"grossPay", 60000}} << keep << "gross_pay" << QJsonValue(60000);
        QTest::newRow("taxAmount") << QJsonObject{{"taxAmount", 3000}} << keep << "tax_amount" << QJsonValue(3000);
        QTest::newRow("totalDeductions")
            << QJsonObject{{"totalDeductions", 4500}} << keep << "total_deductions" << QJsonValue(4500);
        // Net pay comes from the row and is not worked out from the other amounts, which are
        // absent here. A stored slip thus keeps the figures it was made with.
        QTest::newRow("netPay") << QJsonObject{{"netPay", 55500}} << keep << "net_pay" << QJsonValue(55500);
        QTest::newRow("net pay default") << none << keep << "net_pay" << QJsonValue(0);
        // A negative amount is a valid net pay, as payslipFigures also shows, so the reader must
        // not raise it to 0.
        QTest::newRow("negative net pay kept") << QJsonObject{{"net_pay", -250}} << keep << "net_pay" << QJsonValue(-250);
        QTest::newRow("allowances default") << none << keep << "allowances" << QJsonValue(QJsonArray());
        QTest::newRow("deductions kept")
            << QJsonObject{{"deductions", lines({{"Pension", 1500}})}} << keep << "deductions"
            << QJsonValue(lines({{"Pension", 1500}}));
    }
    void payslipReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = Payslip::fromJson(changedRow(payslipRow, set, removed)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    // The first five rows each remove one key of the base row; the others keep it whole and give
    // one value of the wrong kind.
    void payslipReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no period start") << QJsonObject() << QStringList{"period_start"};
        QTest::newRow("no period end") << QJsonObject() << QStringList{"period_end"};
        QTest::newRow("no paid_at") << QJsonObject() << QStringList{"paid_at"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("unreadable period end") << QJsonObject{{"period_end", "end of month"}} << QStringList();
        QTest::newRow("gross as text") << QJsonObject{{"gross_pay", "60000"}} << QStringList();
        QTest::newRow("allowance not a map") << QJsonObject{{"allowances", QJsonArray{QJsonArray()}}} << QStringList();
        // The type check also covers a fallback key: employee_id is absent, so employee is read,
        // and its number is refused, not turned into text.
        QTest::newRow("employee as number") << QJsonObject{{"employee", 3}} << QStringList();
    }
    void payslipReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Payslip::fromJson(changedRow(payslipRow, set, removed)));
    }

    // Fills all 18 columns and compares the rows and some members, as employeeRoundTrip does. The
    // amounts agree with the "full slip" case: 50000 + 7000 + 3000 = 60000 gross, less 4500 gives
    // 55500.
    void payslipRoundTrip()
    {
        Payslip p;
        p.id = "slip-2";
        p.bizId = "biz-1";
        p.employeeId = "emp-2";
        p.employeeName = "Emeka Obi";
        p.position = "Barber";
        p.periodStart = at("2025-01-31T17:00:00");
        p.periodEnd = at("2025-02-28T18:00:00.000450");
        p.basicSalary = 50000;
        p.allowances = {{"Transport", 5000}, {"Housing", 2000}};
        p.commissionEarned = 3000;
        p.grossPay = 60000;
        p.deductions = {{"Pension", 1500}};
        p.taxAmount = 3000;
        p.totalDeductions = 4500;
        p.netPay = 55500;
        p.paidAt = p.periodEnd;
        // False is the value that proves something here: a slip whose paid column got lost would
        // come back as paid. paidAt is set all the same, so that time alone does not mean the slip
        // is paid.
        p.paid = false;
        p.createdAt = p.periodEnd;

        const QJsonObject row = p.toJson();
        // The columns of the payslips table except synced.
        QCOMPARE(row.size(), 18);
        QVERIFY(!row.contains("synced"));
        QCOMPARE(row.value("paid"), QJsonValue(0));
        QCOMPARE(row.value("allowances"), QJsonValue(lines({{"Transport", 5000}, {"Housing", 2000}})));
        QCOMPARE(row.value("period_end"), QJsonValue("2025-02-28T18:00:00.000450"));

        const Payslip back = Payslip::fromJson(row);
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.paid, false);
        QCOMPARE(back.deductions, p.deductions);
    }

    void payslipFigures_data()
    {
        // The first seven columns, up to "base", are input; the last five are the expected
        // figures. Amounts are written as 50000.0 and not 50000, because an int would not match a
        // column of type double.
        QTest::addColumn<double>("basic");
        QTest::addColumn<QJsonArray>("allowances");
        QTest::addColumn<QJsonArray>("deductions");
        QTest::addColumn<double>("commissionPercent");
        QTest::addColumn<bool>("taxEnabled");
        QTest::addColumn<double>("taxPercent");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("commission");
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("totalDeductions");
        QTest::addColumn<double>("net");

        // Commission is 10% of 30000 = 3000. Gross is 50000 + 7000 + 3000 = 60000, and tax is 5%
        // of that gross, 3000. Deductions are 1500 + 3000 = 4500, so tax is part of the total, and
        // net is 55500.
        QTest::newRow("full slip")
            << 50000.0 << lines({{"Transport", 5000}, {"Housing", 2000}}) << lines({{"Pension", 1500}}) << 10.0 << true
            << 5.0 << 30000.0 << 3000.0 << 60000.0 << 3000.0 << 4500.0 << 55500.0;
        // The rate of 5 is still set, but with tax off the tax is 0 and the net equals the gross.
        QTest::newRow("tax rate ignored when off")
            << 50000.0 << QJsonArray() << QJsonArray() << 0.0 << false << 5.0 << 0.0 << 0.0 << 50000.0 << 0.0 << 0.0
            << 50000.0;
        QTest::newRow("no service sales, no commission")
            << 40000.0 << QJsonArray() << lines({{"Loan", 1000}}) << 15.0 << false << 0.0 << 0.0 << 0.0 << 40000.0
            << 0.0 << 1000.0 << 39000.0;
        // Without a salary the gross is the commission alone, 12.5% of 80000 = 10000. Tax of 10%
        // applies to it in the same way, which leaves 9000.
        QTest::newRow("commission only")
            << 0.0 << QJsonArray() << QJsonArray() << 12.5 << true << 10.0 << 80000.0 << 10000.0 << 10000.0 << 1000.0
            << 1000.0 << 9000.0;
        // Deductions above the gross pay give a negative net pay, as it comes.
        QTest::newRow("negative net pay")
            << 10000.0 << QJsonArray() << lines({{"Loan", 15000}}) << 0.0 << false << 0.0 << 0.0 << 0.0 << 10000.0
            << 0.0 << 15000.0 << -5000.0;
    }
    void payslipFigures()
    {
        QFETCH(double, basic);
        QFETCH(QJsonArray, allowances);
        QFETCH(QJsonArray, deductions);
        QFETCH(double, commissionPercent);
        QFETCH(bool, taxEnabled);
        QFETCH(double, taxPercent);
        QFETCH(double, base);

        // The employee is built through the reader, so the values must suit it: the flag is passed
        // as 1 or 0 because a boolean tax_enabled would raise ReadError.
        const Employee e = Employee::fromJson(changedRow(
            employeeRow, {{"basic_salary", basic},
                          {"allowances", allowances},
                          {"deductions", deductions},
                          {"commission_percent", commissionPercent},
                          {"tax_enabled", taxEnabled ? 1 : 0},
                          {"tax_percent", taxPercent}}));
        const PayslipFigures f = computePayslipFigures(e, base);
        // QTEST compares with the named column of the current row, so the five expected figures
        // need no QFETCH. Doubles are compared with a relative tolerance, which means that an
        // expected 0 has to be met exactly.
        QTEST(f.commissionEarned, "commission");
        QTEST(f.grossPay, "gross");
        QTEST(f.taxAmount, "tax");
        QTEST(f.totalDeductions, "totalDeductions");
        QTEST(f.netPay, "net");
    }
};

// Makes a main with a core application and no GUI, so the test runs without a display. The moc
// file has to be included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPayroll)
#include "tst_payroll.moc"
