/*
 * Checks the rules behind the staff payroll form and the student roster by calling plain functions
 * in staff and students, with no widgets involved. Two builders supply sample records, and each
 * test feeds them or typed text through the form functions, then compares the record, caption or
 * amount that comes back. A recurring rule is that a form shows rounded text while the record
 * holds decimals, so saving untouched text must give back the stored number. Times are passed in
 * as fixed values, which keeps the results independent of the clock. The tests share no state and
 * can run in any order.
 */
#include "features/staff/payroll_forms.h"
#include "features/staff/students_rules.h"

#include "shared/utils/app_error.h"
#include "support/record_rows.h"

#include <QTest>

namespace {

// The fractional salary and percentages matter: with whole numbers, a save that reparsed the
// rounded field text would still pass the checks on untouched values. The linked user id and last
// paid date are set so that losing either on save shows up.
Employee formEmployee()
{
    Employee e;
    e.id = QStringLiteral("emp-1");
    e.bizId = QStringLiteral("biz-1");
    e.name = QStringLiteral("Ngozi");
    e.position = QStringLiteral("Stylist");
    e.dateJoined = at("2025-01-01T00:00:00.000");
    e.linkedUserId = QStringLiteral("user-1");
    e.lastPaidAt = at("2025-02-28T18:00:00.000");
    e.basicSalary = 50000.75;
    e.commissionPercent = 7.5;
    e.taxPercent = 2.5;
    e.createdAt = e.dateJoined;
    e.updatedAt = e.dateJoined;
    return e;
}

// Sets only the fields that search, suggestions and fee descriptions read; the rest keep the
// defaults of Student, so a test that needs fees, dates or payments must add them.
Student rosterStudent(const char *id, const char *name, const char *program)
{
    Student s;
    s.id = QString::fromLatin1(id);
    s.name = QString::fromUtf8(name);
    s.program = QString::fromUtf8(program);
    return s;
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot named X_data with X, calling X once
// per row. Renaming one of a pair without the other breaks that link.
class TestPayrollForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void amountFromField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("expected");
        // Stands for no stored amount, because a double column cannot hold an empty optional.
        const double none = -1;
        // 50000.75 is displayed as 50001, so this text counts as unedited and the stored decimals
        // win. The next two rows show that surrounding spaces and grouping commas don't make it an
        // edit.
        QTest::newRow("untouched keeps decimals") << "50001" << 50000.75 << 50000.75;
        QTest::newRow("untouched with spaces") << " 50001 " << 50000.75 << 50000.75;
        QTest::newRow("untouched as the field shows it") << "50,001" << 50000.75 << 50000.75;
        // Differs from the displayed 50001, so it is a real edit and replaces the stored value,
        // even though the two amounts are less than one apart.
        QTest::newRow("changed") << "50000" << 50000.75 << 50000.0;
        QTest::newRow("thousands separators") << "150,000" << none << 150000.0;
        QTest::newRow("decimal typed") << "1500.50" << none << 1500.5;
        QTest::newRow("empty") << "" << none << 0.0;
        // Emptying a field that held an amount means zero; it must not fall back to the stored
        // 50000.75.
        QTest::newRow("cleared") << "" << 50000.75 << 0.0;
        QTest::newRow("not a number") << "abc" << none << 0.0;
    }
    void amountFromField()
    {
        QFETCH(QString, text);
        QFETCH(double, stored);
        QFETCH(double, expected);
        // Turns the negative marker from the rows back into an empty optional, the form
        // amountFromField takes when there is nothing to compare the text with.
        const auto was = stored < 0 ? std::nullopt : std::optional<double>(stored);
        QCOMPARE(staff::amountFromField(text, was), expected);
    }

    // Saving an employee untouched stores what it held; a new one linked
    // to a login starts unpaid and active.
    void buildEmployee()
    {
        const DateTime now = at("2025-03-10T12:00:00.000");
        const Employee held = formEmployee();
        // A held employee and no login is the editing case; the call further down with a login and
        // no employee is the creating case.
        const staff::EmployeeFormInput start = staff::employeeFormStart(held, std::nullopt, now);
        QCOMPARE(start.salaryText, QStringLiteral("50,001")); // grouped as the field groups what is typed
        QCOMPARE(start.commissionText, QStringLiteral("8"));
        // The starting input goes straight back in, as if the user opened the form and pressed
        // save. Salary text 50,001 must yield 50000.75 and commission text 8 must yield 7.5; only
        // updatedAt moves to now.
        const Employee same = staff::buildEmployee(start, held.bizId, held, std::nullopt, now);
        QCOMPARE(same.basicSalary, 50000.75);
        QCOMPARE(same.commissionPercent, 7.5);
        QCOMPARE(same.taxPercent, 2.5);
        QCOMPARE(same.linkedUserId, held.linkedUserId);
        QCOMPARE(same.lastPaidAt, held.lastPaidAt);
        QCOMPARE(same.createdAt, held.createdAt);
        QCOMPARE(same.updatedAt, now);

        staff::EmployeeFormInput typed = start;
        typed.name = QStringLiteral("  Ngozi Ade ");
        // Spaces alone count as no phone, so the record ends up with an empty optional, not a
        // blank string.
        typed.phone = QStringLiteral("  ");
        typed.salaryText = QStringLiteral("60,000");
        typed.active = false;
        const Employee changed = staff::buildEmployee(typed, held.bizId, held, std::nullopt, now);
        QCOMPARE(changed.name, QStringLiteral("Ngozi Ade"));
        QVERIFY(!changed.phone);
        QCOMPARE(changed.basicSalary, 60000.0);
        QVERIFY(!changed.isActive);

        AppUser login;
        login.id = QStringLiteral("user-5");
        login.name = QStringLiteral("Bola");
        login.phone = QStringLiteral("08012345678");
        const staff::EmployeeFormInput tracked = staff::employeeFormStart(std::nullopt, login, now);
        QCOMPARE(tracked.name, QStringLiteral("Bola"));
        QCOMPARE(tracked.phone, QStringLiteral("08012345678"));
        QCOMPARE(tracked.position, QString());
        // The position is still blank here and the build succeeds, so unlike the name it isn't
        // required. With no held employee, createdAt comes from now and a new id is generated.
        const Employee fresh = staff::buildEmployee(tracked, held.bizId, std::nullopt, login, now);
        QCOMPARE(fresh.linkedUserId, std::optional<QString>(QStringLiteral("user-5")));
        QVERIFY(!fresh.lastPaidAt);
        QVERIFY(fresh.isActive);
        QCOMPARE(fresh.basicSalary, 0.0);
        QCOMPARE(fresh.createdAt, now);
        QVERIFY(!fresh.id.isEmpty());

        staff::EmployeeFormInput blank = start;
        blank.name = QStringLiteral("   ");
        // The name is judged after trimming, so three spaces are refused with an AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, staff::buildEmployee(blank, held.bizId, held, std::nullopt, now));
    }

    void formDetailsAndComponents()
    {
        Employee e = formEmployee();
        QVERIFY(!staff::showsMoreDetails(e));
        e.emergencyContactPhone = QStringLiteral("0803"); // alone it stays hidden
        QVERIFY(!staff::showsMoreDetails(e));
        // The emergency phone from the step above is still set; the contract type is what tips the
        // result to true.
        e.employmentType = Employee::typeContract;
        QVERIFY(staff::showsMoreDetails(e));

        // A component without a name is dropped even when an amount was typed, while a named one
        // with no amount is kept at 0.
        QVERIFY(!staff::payComponent(QStringLiteral("  "), QStringLiteral("500")));
        QCOMPARE(staff::payComponent(QStringLiteral(" Transport "), QString()),
                 std::optional<PayComponent>(PayComponent{QStringLiteral("Transport"), 0}));

        AppUser bola;
        bola.id = QStringLiteral("user-1");
        bola.name = QStringLiteral("Bola");
        // The id matches the linkedUserId set by formEmployee, which is how the caption finds the
        // name. If the linked user isn't in the list, the caption drops the name but still offers
        // to manage the login.
        QCOMPARE(staff::appAccessCaption(e, {bola}), QStringLiteral("Manage Login (Bola)"));
        QCOMPARE(staff::appAccessCaption(e, {}), QStringLiteral("Manage Login"));
        e.linkedUserId.reset();
        QCOMPARE(staff::appAccessCaption(e, {bola}), QStringLiteral("📱 Grant App Access"));
    }

    void studentRules()
    {
        const QList<Student> roster = {rosterStudent("s1", "Ada", "Hair Styling"),
                                       rosterStudent("s2", "Chioma", "Tailoring"),
                                       rosterStudent("s3", "Bayo", "")};
        QCOMPARE(students::visible(roster, QString()).size(), 3);
        // Search ignores case and looks at the program as well as the name: HAIR finds Ada through
        // Hair Styling.
        QCOMPARE(students::visible(roster, QStringLiteral("HAIR")).first().id, QStringLiteral("s1"));
        QCOMPARE(students::visible(roster, QStringLiteral("ch")).size(), 1);
        QCOMPARE(students::visible(roster, QStringLiteral(" ada")).size(), 0); // as typed, untrimmed

        QCOMPARE(students::attendanceLine(0), QStringLiteral("0 sessions attended"));
        QCOMPARE(students::attendanceLine(1), QStringLiteral("1 session attended"));
        QCOMPARE(students::attendanceLine(2), QStringLiteral("2 sessions attended"));
        QCOMPARE(students::statusLabel(QStringLiteral("graduated")), QStringLiteral("Graduated"));
        // An unknown status is shown as it stands, but statusKind treats it as active.
        QCOMPARE(students::statusLabel(QStringLiteral("paused")), QStringLiteral("paused"));
        QCOMPARE(students::statusKind(QStringLiteral("paused")), Student::statusActive);
        QCOMPARE(students::badgeLetter(QStringLiteral("ada")), QStringLiteral("A"));
        QCOMPARE(students::badgeLetter(QString()), QStringLiteral("?"));

        // The given programs come first in their order, then roster programs not yet listed.
        // Tailoring appears once although both sources have it, and Bayo's empty program adds
        // nothing.
        QCOMPARE(students::programSuggestions({QStringLiteral("Braids"), QStringLiteral("Tailoring")}, roster),
                 (QStringList{QStringLiteral("Braids"), QStringLiteral("Tailoring"), QStringLiteral("Hair Styling")}));
    }

    void studentFees_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("fee");
        QTest::newRow("thousands separators") << "150,000" << 150000.0;
        QTest::newRow("decimals") << "1500.5" << 1500.5;
        QTest::newRow("empty") << "" << 0.0;
    }
    void studentFees()
    {
        QFETCH(QString, typed);
        QFETCH(double, fee);
        const DateTime now = at("2025-03-10T12:00:00.000");
        students::StudentInput in;
        in.name = QStringLiteral(" Chioma ");
        in.feeText = typed;
        in.startDate = now;
        in.status = Student::statusDropped; // a new student is always active
        const Student s = students::buildStudent(in, QStringLiteral("biz-1"), std::nullopt, now);
        QCOMPARE(s.totalFee, fee);
        QCOMPARE(s.name, QStringLiteral("Chioma"));
        QCOMPARE(s.status, Student::statusActive);
        QVERIFY(s.payments.isEmpty());
        QVERIFY(s.attendanceDates.isEmpty());
    }

    void editingAStudentKeepsFeesPaymentsAndAttendance()
    {
        const DateTime now = at("2025-03-10T12:00:00.000");
        Student held = rosterStudent("s1", "Ada", "Hair Styling");
        held.totalFee = 75000.5;
        held.payments = {{20000, at("2025-03-01T10:00:00.000")}};
        held.attendanceDates = {at("2025-03-02T00:00:00.000")};
        held.createdAt = at("2025-02-01T00:00:00.000");
        students::StudentInput in;
        in.name = held.name;
        in.program = held.program;
        // Unedited field text, so the held fee of 75000.5 must survive. Payments and attendance
        // aren't set on the input at all; buildStudent has to carry them over from the held
        // student.
        in.feeText = staff::amountFieldText(held.totalFee);
        in.status = Student::statusGraduated;
        in.startDate = held.startDate;
        const Student s = students::buildStudent(in, QStringLiteral("biz-1"), held, now);
        QCOMPARE(s.totalFee, 75000.5);
        QCOMPARE(s.payments.size(), 1);
        QCOMPARE(s.attendanceDates.size(), 1);
        QCOMPARE(s.status, Student::statusGraduated);
        QCOMPARE(s.createdAt, held.createdAt);
        QCOMPARE(s.id, held.id);
    }

    void feeAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("amount"); // -1: refused
        QTest::newRow("plain") << "5000" << 5000.0;
        QTest::newRow("separators") << "150,000" << 150000.0;
        QTest::newRow("decimal") << "2500.50" << 2500.5;
        // A payment under 1 is refused, as are empty text and letters, whereas a student's total
        // fee may be left empty and becomes 0.
        QTest::newRow("below one") << "0.5" << -1.0;
        QTest::newRow("empty") << "" << -1.0;
        QTest::newRow("letters") << "abc" << -1.0;
    }
    void feeAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(double, amount);
        // A refused amount has no income record to build, so the row ends after the exception
        // check.
        if (amount < 0) {
            QVERIFY_THROWS_EXCEPTION(AppError, students::feeAmount(typed));
            return;
        }
        QCOMPARE(students::feeAmount(typed), amount);
        Student s = rosterStudent("s1", "Ada", "");
        const IncomeRecord income = students::feeIncome(s, amount, QStringLiteral("biz-1"), std::nullopt,
                                                        at("2025-03-10T12:00:00.000"));
        QCOMPARE(income.description, QStringLiteral("Training fee — Ada"));
        QCOMPARE(income.category, IncomeRecord::categoryTrainingFees);
        QVERIFY(!income.locationId);
        QCOMPARE(income.amount, amount);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestPayrollForms)
#include "tst_payroll_forms.moc"
