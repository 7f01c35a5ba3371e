/*
 * Checks payroll and training fees in the store. A payslip is generated from the employee's pay
 * settings and the services they performed, waits unpaid, and is then confirmed, which marks it
 * paid, books a payroll expense and moves the employee's last paid date together. The same care is
 * tested for employee edits made from an old copy and for student fees, where a payment and its
 * income are kept or dropped as one. Time matters throughout: generatePayslip closes the period at
 * the current time, so slots call fixClock before it wherever the dates are compared. breakWrites
 * makes a table refuse writes to show that nothing is left half done.
 */
#include "shared/models/employee.h"
#include "shared/models/payslip.h"
#include "shared/models/sale.h"
#include "shared/models/student.h"
#include "support/sale_rows.h"

#include "shared/utils/app_error.h"

#include <QJsonArray>
#include <QTest>

// Named one by one: a unity batch may put a file after this one whose own
// helpers share a name with another of these.
using salerows::breakWrites;
using salerows::sale;
using salerows::serviceLine;
using stockrows::bodiesTo;

namespace {

const QString kEmployee = QStringLiteral("emp-1");
const QString kOther = QStringLiteral("emp-2");

// The employee has no last paid date, so a first payslip starts at dateJoined. kEmployee is used
// as the id unless the caller changes it, and storing two employees requires that change.
Employee employee(const QString &bizId, double basic = 50000)
{
    Employee e;
    e.id = kEmployee;
    e.bizId = bizId;
    e.name = QStringLiteral("Ngozi");
    e.position = QStringLiteral("Stylist");
    e.dateJoined = at("2025-01-01T08:00:00.000");
    e.basicSalary = basic;
    e.createdAt = e.dateJoined;
    e.updatedAt = e.dateJoined;
    return e;
}

QList<PayComponent> components(const QList<double> &amounts, const QString &prefix)
{
    QList<PayComponent> out;
    // Names are numbered from 1, as in "Allowance 1" and "Allowance 2"; out.size() is still the
    // count before the append, hence the + 1.
    for (double amount : amounts)
        out.append({prefix + QString::number(out.size() + 1), amount});
    return out;
}

// A sale of one service line performed by `staffId`.
QString addServiceSale(StoreFixture &f, const QString &staffId, double amount, const char *created)
{
    // A new id for each sale lets one slot add several. It is returned so that the caller can void
    // that sale later.
    const Sale s = sale(f.bizId, generateId(), {serviceLine(QStringLiteral("svc-braid"), amount, staffId)},
                        PaymentMode::cash, created);
    f.db->addSale(s);
    return s.id;
}

// Reads a payslip back through the store's own list, so a comparison covers what was saved and not
// the object generatePayslip returned. qFatal ends the program and does not return, which is why
// no value is needed after it.
Payslip storedPayslip(StoreFixture &f, const QString &id)
{
    for (const Payslip &p : f.db->getPayslips(f.bizId)) {
        if (p.id == id)
            return p;
    }
    qFatal("payslip not stored");
}

// Picks the payroll expenses out of all the expenses of the business. The slots count them to see
// that a payslip is booked once and that a refused or failed confirmation books nothing.
QList<ExpenseRecord> payrollExpenses(StoreFixture &f)
{
    QList<ExpenseRecord> out;
    for (const ExpenseRecord &e : f.db->getExpenses(f.bizId)) {
        if (e.category == ExpenseRecord::categoryPayroll)
            out << e;
    }
    return out;
}

} // namespace

class TestStorePayroll : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Most slots here fix the clock and none of them sets it back itself; Qt Test runs this after
    // each function and data row, so the next one starts with the ordinary time.
    void cleanup() { setClockForTesting(nullptr); }

    void payslipFiguresComeFromPaySettingsAndServicesPerformed_data()
    {
        QTest::addColumn<double>("basic");
        QTest::addColumn<QList<double>>("allowances");
        QTest::addColumn<QList<double>>("deductions");
        QTest::addColumn<double>("commissionPercent");
        QTest::addColumn<bool>("taxEnabled");
        QTest::addColumn<double>("commission");
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("totalDeductions");
        QTest::addColumn<double>("net");

        // Commission is 10% of 30,000 = 3,000. Gross is 50,000 + 7,000 + 3,000 = 60,000, tax is 5%
        // of that gross = 3,000, deductions are 1,500 + 3,000 = 4,500, and 55,500 remains.
        QTest::newRow("salary, allowances, commission, tax, deduction")
            << 50000.0 << QList<double>{5000, 2000} << QList<double>{1500} << 10.0 << true << 3000.0 << 60000.0
            << 3000.0 << 4500.0 << 55500.0;
        // The tax percentage is still 5 on the employee; the switch alone brings the tax to 0,
        // leaving 60,000 - 1,500 = 58,500.
        QTest::newRow("tax switched off") << 50000.0 << QList<double>{5000, 2000} << QList<double>{1500} << 10.0
                                          << false << 3000.0 << 60000.0 << 0.0 << 1500.0 << 58500.0;
        QTest::newRow("no commission") << 50000.0 << QList<double>{} << QList<double>{} << 0.0 << false << 0.0
                                       << 50000.0 << 0.0 << 0.0 << 50000.0;
        // Tax is worked out on the gross before deductions: 5% of 1,000 = 50. Together with 3,000
        // + 2,500 that makes 5,550, and the net of -4,550 is kept as it is, not raised to 0.
        QTest::newRow("deductions above gross: negative net")
            << 1000.0 << QList<double>{} << QList<double>{3000, 2500} << 0.0 << true << 0.0 << 1000.0 << 50.0
            << 5550.0 << -4550.0;
    }

    void payslipFiguresComeFromPaySettingsAndServicesPerformed()
    {
        QFETCH(double, basic);
        QFETCH(QList<double>, allowances);
        QFETCH(QList<double>, deductions);
        QFETCH(double, commissionPercent);
        QFETCH(bool, taxEnabled);
        QFETCH(double, commission);
        QFETCH(double, gross);
        QFETCH(double, tax);
        QFETCH(double, totalDeductions);
        QFETCH(double, net);

        StoreFixture f;
        // The base is 30,000: her own services in the period, net of VAT.
        Sale own = sale(f.bizId, generateId(),
                        {serviceLine(QStringLiteral("svc-braid"), 20000, kEmployee),
                         serviceLine(QStringLiteral("svc-wash"), 10000, kOther)},
                        PaymentMode::cash, "2025-03-10T12:00:00.000");
        own.total = 31500; // 1,500 of it VAT
        own.vatAmount = 1500;
        f.db->addSale(own);
        addServiceSale(f, kEmployee, 10000, "2025-03-20T12:00:00.000");
        addServiceSale(f, kEmployee, 40000, "2024-12-20T12:00:00.000"); // before she joined
        const QString voided = addServiceSale(f, kEmployee, 9000, "2025-03-21T12:00:00.000");
        // Voiding after the sale is stored must take its 9,000 out of the base; left in, the
        // commission would be 3,900 and not 3,000.
        f.db->voidSale(voided, QStringLiteral("owner-1"), QStringLiteral("Ada"));
        addServiceSale(f, kEmployee, 7000, "2025-04-02T12:00:00.000"); // after the period

        Employee e = employee(f.bizId, basic);
        e.allowances = components(allowances, QStringLiteral("Allowance "));
        e.deductions = components(deductions, QStringLiteral("Deduction "));
        e.commissionPercent = commissionPercent;
        e.taxEnabled = taxEnabled;
        // Set for all the rows, also those with the tax switched off, so that the switch is what
        // decides.
        e.taxPercent = 5;
        f.db->upsertEmployee(e);
        QVERIFY(f.waitForBackground());
        // Drops the pushes of the sales and the employee, so that what is counted below comes from
        // the payslip alone.
        f.fake.clearRequests();

        // The fixed time becomes the end of the period. It lies after the sale of 20 March and
        // before that of 2 April, which therefore stays out.
        fixClock(at("2025-03-31T18:00:00.000"));
        const Payslip p = f.db->generatePayslip(e, f.bizId);

        QCOMPARE(p.periodStart, e.dateJoined);
        QCOMPARE(p.periodEnd, at("2025-03-31T18:00:00.000"));
        // paidAt is already filled in while the payslip is unpaid, so it cannot be used to tell
        // whether money was sent; the paid flag does that.
        QCOMPARE(p.paidAt, p.periodEnd);
        QVERIFY(!p.paid);
        QCOMPARE(p.commissionEarned, commission);
        QCOMPARE(p.grossPay, gross);
        QCOMPARE(p.taxAmount, tax);
        QCOMPARE(p.totalDeductions, totalDeductions);
        QCOMPARE(p.netPay, net);
        QCOMPARE(p.allowances, e.allowances);
        QCOMPARE(p.position, QStringLiteral("Stylist"));

        const Payslip stored = storedPayslip(f, p.id);
        QVERIFY(!stored.paid);
        QCOMPARE(stored.netPay, net);
        QCOMPARE(stored.deductions, e.deductions);
        QCOMPARE(f.value(QStringLiteral("payslips"), p.id, QStringLiteral("paid")).toInt(), 0);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("payslips"), p.id, QStringLiteral("synced")).toInt(), 1);
        const auto bodies = bodiesTo(f, QStringLiteral("/api/payroll/payslips/"));
        QCOMPARE(bodies.size(), 1);
        // The table holds the flag as 0 or 1, while the service gets a JSON boolean.
        QCOMPARE(bodies.first().value("paid"), QJsonValue(false));
        QCOMPARE(bodies.first().value("net_pay").toDouble(), net);
        // Generating changes nothing of the employee.
        QVERIFY(f.value(QStringLiteral("employees"), kEmployee, QStringLiteral("last_paid_at")).isNull());
        QCOMPARE(payrollExpenses(f).size(), 0);
    }

    void confirmingPaysOnceAndStartsTheNextPeriod()
    {
        StoreFixture f;
        // The small salary against a loan of 3,000 makes the net negative on purpose: 500 + 10% of
        // 20,000 - 3,000 = -500. The expense booked below carries that same negative amount.
        Employee e = employee(f.bizId, 500);
        e.deductions = {{QStringLiteral("Loan"), 3000}};
        e.commissionPercent = 10;
        f.db->upsertEmployee(e);
        addServiceSale(f, kEmployee, 20000, "2025-03-10T12:00:00.000");

        fixClock(at("2025-03-31T18:00:00.000"));
        const Payslip first = f.db->generatePayslip(e, f.bizId);
        QCOMPARE(first.netPay, -500.0);
        QCOMPARE(first.commissionEarned, 2000.0);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        // Confirming happens at a later time than generating, so the checks can tell the two
        // apart: the expense and updatedAt carry 1 April 09:00, while lastPaidAt is the end of the
        // payslip's period, 31 March 18:00.
        fixClock(at("2025-04-01T09:00:00.000"));
        f.db->confirmPayslipPaid(first, e);

        QCOMPARE(f.value(QStringLiteral("payslips"), first.id, QStringLiteral("paid")).toInt(), 1);
        // The push state stays as the first push left it.
        QCOMPARE(f.value(QStringLiteral("payslips"), first.id, QStringLiteral("synced")).toInt(), 1);
        const auto expenses = payrollExpenses(f);
        QCOMPARE(expenses.size(), 1);
        QCOMPARE(expenses.first().description, QStringLiteral("Payroll — Ngozi"));
        QCOMPARE(expenses.first().amount, -500.0);
        QVERIFY(!expenses.first().locationId);
        QCOMPARE(expenses.first().date, at("2025-04-01T09:00:00.000"));
        const auto employees = f.db->getEmployees(f.bizId);
        // Taking the end of the period and not the time of payment leaves no gap: a service done
        // between the evening of 31 March and the confirmation on 1 April falls into the next
        // payslip.
        QCOMPARE(employees.first().lastPaidAt, std::optional<DateTime>(first.periodEnd));
        QCOMPARE(employees.first().updatedAt, at("2025-04-01T09:00:00.000"));
        QCOMPARE(employees.first().deductions, e.deductions);

        // Paid already: refused, and no second expense.
        try {
            // The object passed in still says unpaid, as it was made before the first
            // confirmation, so the refusal has to come from the stored payslip.
            f.db->confirmPayslipPaid(first, e);
            QFAIL("a paid payslip was paid again");
        } catch (const AppError &err) {
            QCOMPARE(err.message(), QStringLiteral("This payslip has already been paid."));
        }
        QCOMPARE(payrollExpenses(f).size(), 1);
        QVERIFY(f.waitForBackground());
        const auto patches = f.fake.requestsTo(QStringLiteral("/api/payroll/payslips/%1/").arg(first.id), "PATCH");
        // Two attempts, but one PATCH: the refused one sends nothing. The body holds only the paid
        // flag, since the figures were pushed when the payslip was made.
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches.first().jsonObject(), (QJsonObject{{"paid", true}}));
        QCOMPARE(f.value(QStringLiteral("employees"), kEmployee, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/payroll/employees/")).last().value("last_paid_at").toString(),
                 QStringLiteral("2025-03-31T18:00:00.000"));

        // The next payslip starts where the paid one ended; a sale voided
        // since then does not count, a new one does.
        addServiceSale(f, kEmployee, 5000, "2025-04-05T12:00:00.000");
        const QString voided = addServiceSale(f, kEmployee, 8000, "2025-04-06T12:00:00.000");
        f.db->voidSale(voided, QStringLiteral("owner-1"), QStringLiteral("Ada"));
        fixClock(at("2025-04-30T18:00:00.000"));
        // Uses the employee read back after the payment, which carries the new last paid date. The
        // base is the 5,000 sold since, so the commission is 500; the 20,000 of March is not
        // counted again.
        const Payslip next = f.db->generatePayslip(employees.first(), f.bizId);
        QCOMPARE(next.periodStart, first.periodEnd);
        QCOMPARE(next.commissionEarned, 500.0);
        // The earlier payslip keeps the figures it was made with; they are not worked out anew
        // when the list is read.
        QCOMPARE(storedPayslip(f, first.id).commissionEarned, 2000.0);
    }

    void confirmingIsAllOrNothing()
    {
        StoreFixture f;
        const Employee e = employee(f.bizId);
        f.db->upsertEmployee(e);
        const Payslip p = f.db->generatePayslip(e, f.bizId);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        // Makes inserts into the employees table fail. A confirmation touches the payslip, the
        // expenses and the employee, so a failure in the last of these shows whether the other two
        // are undone with it.
        breakWrites(f, QStringLiteral("employees"), QStringLiteral("INSERT"));
        QVERIFY_THROWS_EXCEPTION(std::exception, f.db->confirmPayslipPaid(p, e));
        QCOMPARE(f.value(QStringLiteral("payslips"), p.id, QStringLiteral("paid")).toInt(), 0);
        QCOMPARE(payrollExpenses(f).size(), 0);
        QVERIFY(f.waitForBackground());
        // Nothing may have been sent either: a push for a change that was rolled back would leave
        // the service believing the payslip was paid.
        QCOMPARE(f.fake.requests().size(), 0);

        // A payslip this computer does not hold books nothing.
        Payslip unknown = p;
        unknown.id = QStringLiteral("no-such");
        // Here the id is the only thing that is wrong. The payslip is looked up among the stored
        // ones before anything is booked, so the confirmation ends in an AppError without an
        // expense.
        QVERIFY_THROWS_EXCEPTION(AppError, f.db->confirmPayslipPaid(unknown, e));
        QCOMPARE(payrollExpenses(f).size(), 0);
    }

    void aPendingPayslipBlocksAnotherForTheSamePeriod()
    {
        StoreFixture f;
        const Employee e = employee(f.bizId);
        f.db->upsertEmployee(e);
        fixClock(at("2025-03-31T18:00:00.000"));
        const Payslip first = f.db->generatePayslip(e, f.bizId);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        // The clock has moved on, so this payslip would end later than the first. It would still
        // start at the same point, because nothing has been paid in between, and that is what
        // counts as the same period.
        fixClock(at("2025-04-01T09:00:00.000"));
        try {
            f.db->generatePayslip(e, f.bizId);
            QFAIL("a second payslip was made for a period already waiting");
        } catch (const AppError &err) {
            QCOMPARE(err.message(), QStringLiteral("Ngozi already has a payslip for this period waiting to be "
                                                   "confirmed. Confirm it once the money is sent."));
        }
        QCOMPARE(f.db->getPayslips(f.bizId).size(), 1);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requests().size(), 0);

        // Once paid, the next period is open, even from a copy of the
        // employee taken before the payment.
        f.db->confirmPayslipPaid(first, e);
        fixClock(at("2025-04-30T18:00:00.000"));
        // The copy e has no last paid date, and going by it the period would start at dateJoined
        // again. The start found is the end of the paid payslip, so the stored data is used and
        // not the copy.
        const Payslip next = f.db->generatePayslip(e, f.bizId);
        QCOMPARE(next.periodStart, first.periodEnd);
        QCOMPARE(f.db->getPayslips(f.bizId).size(), 2);
    }

    void confirmingWritesOverTheStoredEmployeeAndNeverMovesLastPaidBack()
    {
        StoreFixture f;
        const Employee held = employee(f.bizId); // what a screen opened earlier
        f.db->upsertEmployee(held);
        fixClock(at("2025-03-31T18:00:00.000"));
        const Payslip march = f.db->generatePayslip(held, f.bizId);

        // Meanwhile the employee was linked to a login and paid to the end of
        // March elsewhere, then paid again for April here.
        Employee changed = held;
        changed.linkedUserId = QStringLiteral("user-7");
        // Moving the last paid date forward also opens the next period. The March payslip is still
        // waiting, but it starts at dateJoined and the April one at the end of March, so it does
        // not block it.
        changed.lastPaidAt = march.periodEnd;
        f.db->upsertEmployee(changed);
        fixClock(at("2025-04-30T18:00:00.000"));
        const Payslip april = f.db->generatePayslip(held, f.bizId);
        QCOMPARE(april.periodStart, march.periodEnd);
        // held knows neither the login link nor the last paid date. Saving it as it is would erase
        // both; only the last paid date may change on the stored row.
        f.db->confirmPayslipPaid(april, held);

        // The March payslip confirmed last books its expense but keeps the
        // April date and the login link.
        fixClock(at("2025-05-02T10:00:00.000"));
        // Payslips may be confirmed out of order. March ends before the stored 30 April, so the
        // date stays; moving it back would open April for payment a second time.
        f.db->confirmPayslipPaid(march, held);
        const Employee stored = f.db->getEmployees(f.bizId).first();
        QCOMPARE(stored.lastPaidAt, std::optional<DateTime>(april.periodEnd));
        QCOMPARE(stored.linkedUserId, std::optional<QString>(QStringLiteral("user-7")));
        QCOMPARE(payrollExpenses(f).size(), 2);
        QVERIFY(f.waitForBackground());
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/payroll/employees/")).last().value("last_paid_at").toString(),
                 QStringLiteral("2025-04-30T18:00:00.000"));
    }

    void runPayrollMakesEachPayslipAndNamesTheFailures()
    {
        StoreFixture f;
        const Employee ngozi = employee(f.bizId);
        Employee ade = employee(f.bizId, 30000);
        ade.id = kOther;
        ade.name = QStringLiteral("Ade");
        Employee bisi = employee(f.bizId, 20000);
        bisi.id = QStringLiteral("emp-3");
        bisi.name = QStringLiteral("Bisi");
        for (const Employee &e : {ngozi, ade, bisi})
            f.db->upsertEmployee(e);
        fixClock(at("2025-03-31T18:00:00.000"));
        // Ade gets a payslip before the run, so the run meets one employee whose period is already
        // waiting, placed between two who have none.
        const Payslip waiting = f.db->generatePayslip(ade, f.bizId);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        fixClock(at("2025-04-01T09:00:00.000"));
        QStringList failed;
        // One refusal does not stop the run: Ade's name goes into failed, and Bisi, who comes
        // after him, still gets a payslip. The result keeps the order of the employees passed in.
        const QList<Payslip> made = f.db->runPayroll({ngozi, ade, bisi}, f.bizId, failed);
        QCOMPARE(failed, QStringList{QStringLiteral("Ade")});
        QCOMPARE(made.size(), 2);
        QCOMPARE(made.at(0).employeeName, QStringLiteral("Ngozi"));
        QCOMPARE(made.at(1).netPay, 20000.0);
        // Two from the run and the one that was waiting.
        QCOMPARE(f.db->getPayslips(f.bizId).size(), 3);
        QVERIFY(f.waitForBackground());
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/payroll/payslips/")).size(), 2);

        // Confirming the run is all or none.
        breakWrites(f, QStringLiteral("employees"), QStringLiteral("INSERT"));
        QVERIFY_THROWS_EXCEPTION(std::exception, f.db->confirmPayslipsPaid(made));
        // The first payslip could have been paid before the failure, so both the expenses and its
        // flag are checked: the run is one unit, unlike the making of payslips above.
        QCOMPARE(payrollExpenses(f).size(), 0);
        QCOMPARE(f.value(QStringLiteral("payslips"), made.at(0).id, QStringLiteral("paid")).toInt(), 0);
        // The trigger stays in the database until it is dropped; without this the confirmations
        // that follow would fail too.
        f.sql().exec(QStringLiteral("DROP TRIGGER break_employees_INSERT"));

        // One confirmed meanwhile from the employee form is passed over.
        f.db->confirmPayslipPaid(made.at(1), bisi);
        // Of the three passed in, Bisi's is already paid and is skipped without an exception, in
        // contrast to confirmPayslipPaid, which refuses it. The result is the number newly paid,
        // here Ngozi's and Ade's.
        QCOMPARE(f.db->confirmPayslipsPaid(made + QList<Payslip>{waiting}), 2);
        const auto expenses = payrollExpenses(f);
        QCOMPARE(expenses.size(), 3);
        // The sum shows more than the count: each salary is booked once, with none doubled and
        // none left out.
        double booked = 0;
        for (const ExpenseRecord &x : expenses)
            booked += x.amount;
        QCOMPARE(booked, 50000.0 + 20000.0 + 30000.0);
        for (const Employee &e : f.db->getEmployees(f.bizId))
            QVERIFY2(e.lastPaidAt.has_value(), qPrintable(e.name));
        // Repeating the whole run is harmless: nothing is left to pay, so it returns 0 and adds no
        // expense.
        QCOMPARE(f.db->confirmPayslipsPaid(made), 0);
        QCOMPARE(payrollExpenses(f).size(), 3);
    }

    void employeesAreSavedWholeAndReadByName()
    {
        StoreFixture f;
        Employee a = employee(f.bizId);
        a.allowances = {{QStringLiteral("Transport"), 5000}};
        Employee b = employee(f.bizId);
        b.id = kOther;
        b.name = QStringLiteral("Ade");
        f.db->upsertEmployee(a);
        f.db->upsertEmployee(b);
        // Pay components are kept in one column as compact JSON text. "amount" comes before "name"
        // because QJsonObject writes its keys in sorted order.
        QCOMPARE(f.value(QStringLiteral("employees"), kEmployee, QStringLiteral("allowances")).toString(),
                 QStringLiteral("[{\"amount\":5000,\"name\":\"Transport\"}]"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("employees"), kEmployee, QStringLiteral("synced")).toInt(), 1);

        const auto employees = f.db->getEmployees(f.bizId);
        QCOMPARE(employees.size(), 2);
        // Saved second but read first, as the list is ordered by name.
        QCOMPARE(employees.first().name, QStringLiteral("Ade"));
        QCOMPARE(employees.last().allowances, a.allowances);
    }

    void studentsArePushedWithTheirFeesAndDeletedEverywhere()
    {
        StoreFixture f;
        Student s;
        s.id = QStringLiteral("st-1");
        s.bizId = f.bizId;
        s.name = QStringLiteral("Chioma");
        s.program = QStringLiteral("Tailoring");
        s.totalFee = 60000;
        s.payments = {{20000, at("2025-03-01T10:30:00.000")}, {15000, at("2025-03-15T09:00:00.000")}};
        // One attendance has a time of day and the other does not; both are sent as bare dates.
        // The payments above keep their full time.
        s.attendanceDates = {at("2025-03-03T08:15:00.000"), at("2025-03-04T00:00:00.000")};
        s.startDate = at("2025-03-01T00:00:00.000");
        s.createdAt = at("2025-02-28T12:00:00.000");
        s.updatedAt = s.createdAt;
        f.db->upsertStudent(s);
        Student other = s;
        other.id = QStringLiteral("st-2");
        other.name = QStringLiteral("Ada");
        // Without this the copy would hold the same two payments as the first student.
        other.payments.clear();
        f.db->upsertStudent(other);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("students"), s.id, QStringLiteral("synced")).toInt(), 1);

        const auto bodies = bodiesTo(f, QStringLiteral("/api/students/"));
        QCOMPARE(bodies.size(), 2);
        // The whole body is compared, so it also fixes what is left out: neither the business id
        // nor updated_at is sent. Empty fields such as the phone go as null and are not dropped,
        // and a status that was not set goes as "active".
        QCOMPARE(bodies.first(),
                 (QJsonObject{{"id", "st-1"},
                              {"name", "Chioma"},
                              {"phone", QJsonValue()},
                              {"program", "Tailoring"},
                              {"status", "active"},
                              {"total_fee", 60000},
                              {"note", QJsonValue()},
                              {"payments", QJsonArray{QJsonObject{{"amount", 20000}, {"date", "2025-03-01T10:30:00.000"}},
                                                      QJsonObject{{"amount", 15000}, {"date", "2025-03-15T09:00:00.000"}}}},
                              {"attendance_dates", QJsonArray{"2025-03-03", "2025-03-04"}},
                              {"start_date", "2025-03-01T00:00:00.000"},
                              {"created_at", "2025-02-28T12:00:00.000"}}));

        const auto students = f.db->getStudents(f.bizId);
        QCOMPARE(students.size(), 2);
        QCOMPARE(students.first().name, QStringLiteral("Ada"));
        QCOMPARE(students.last().totalPaid(), 35000.0);
        QCOMPARE(students.last().attendanceDates.size(), 2);

        // Booked separately through addIncome, so this record exists beside the student's own
        // payments. It is there to show that deleting the student does not take the income with
        // it.
        IncomeRecord fee;
        fee.id = generateId();
        fee.bizId = f.bizId;
        fee.description = QStringLiteral("Fees — Chioma");
        fee.category = IncomeRecord::categoryTrainingFees;
        fee.amount = 20000;
        fee.date = at("2025-03-01T10:30:00.000");
        fee.createdAt = fee.date;
        f.db->addIncome(fee);
        QVERIFY(f.waitForBackground());
        // From here on only the deletion can be in the list, so one request in total means that
        // the income was not touched at the service either.
        f.fake.clearRequests();

        // The removal goes to the service too (its list would bring the
        // student back at the next pull); the fees booked stay.
        f.db->deleteStudent(s.id);
        QCOMPARE(f.db->getStudents(f.bizId).size(), 1);
        QCOMPARE(f.db->getIncome(f.bizId).size(), 1);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requests().size(), 1);
        QCOMPARE(f.fake.lastRequest().method, QByteArray("DELETE"));
        QCOMPARE(f.fake.lastRequest().path, QStringLiteral("/api/students/") + s.id + u'/');
    }

    // The employee form saves over the stored row: a login granted or a
    // payslip confirmed while it was open stays.
    void theEmployeeFormKeepsTheStoredLoginLinkAndLastPaidTime()
    {
        StoreFixture f;
        const Employee opened = employee(f.bizId); // the form's copy
        f.db->upsertEmployee(opened);
        fixClock(at("2025-03-31T18:00:00.000"));
        const Payslip march = f.db->generatePayslip(opened, f.bizId);
        f.db->confirmPayslipPaid(march, opened);
        // Read back from the store, so it already holds the last paid date from the confirmation;
        // adding the link to the form's copy and saving that would erase the date.
        Employee linked = f.db->getEmployees(f.bizId).first();
        linked.linkedUserId = QStringLiteral("user-7");
        f.db->upsertEmployee(linked);

        // edited differs from opened in two fields only. The link and the last paid date are empty
        // in both, which counts as unchanged, so the stored values are kept.
        Employee edited = opened;
        edited.basicSalary = 65000.5;
        edited.position = QStringLiteral("Manager");
        const Employee saved = f.db->saveEmployeeDetails(opened, edited);
        const Employee stored = f.db->getEmployees(f.bizId).first();
        QCOMPARE(stored.linkedUserId, std::optional<QString>(QStringLiteral("user-7")));
        QCOMPARE(stored.lastPaidAt, std::optional<DateTime>(march.periodEnd));
        QCOMPARE(stored.basicSalary, 65000.5);
        QCOMPARE(stored.position, QStringLiteral("Manager"));
        // The returned employee is the merged one as stored, not the edited copy, so a caller can
        // go on working with it.
        QCOMPARE(saved.linkedUserId, stored.linkedUserId);

        // A new employee is stored as given, with its own link.
        Employee fresh = employee(f.bizId);
        fresh.id = kOther;
        fresh.linkedUserId = QStringLiteral("user-9");
        // std::nullopt says there was no earlier copy: nothing is compared, and the link that came
        // with the new employee is saved.
        f.db->saveEmployeeDetails(std::nullopt, fresh);
        QCOMPARE(f.value(QStringLiteral("employees"), kOther, QStringLiteral("linked_user_id")).toString(),
                 QStringLiteral("user-9"));
        QVERIFY(f.waitForBackground());
        // The other employee's pushes are in the same list, so all the bodies are searched for the
        // one with this id and link.
        bool pushed = false;
        for (const QJsonObject &body : bodiesTo(f, QStringLiteral("/api/payroll/employees/")))
            pushed = pushed || (body.value("id").toString() == kOther && body.value("linked_user_id") == "user-9");
        QVERIFY(pushed);
    }

    // A fee payment is the student's payment and its income together; the
    // same payment again, or one that fails part-way, leaves one or none.
    void aFeePaymentWritesTheStudentAndItsIncomeOnce()
    {
        StoreFixture f;
        Student s;
        s.id = QStringLiteral("st-1");
        s.bizId = f.bizId;
        s.name = QStringLiteral("Chioma");
        s.totalFee = 60000;
        s.payments = {{20000, at("2025-03-01T10:30:00.000")}};
        s.startDate = at("2025-03-01T00:00:00.000");
        s.createdAt = s.startDate;
        s.updatedAt = s.startDate;
        f.db->upsertStudent(s);

        IncomeRecord fee;
        fee.id = QStringLiteral("fee-1");
        fee.bizId = f.bizId;
        fee.locationId = QStringLiteral("loc-1");
        fee.description = QStringLiteral("Training fee — Chioma");
        fee.category = IncomeRecord::categoryTrainingFees;
        fee.amount = 15000.5;
        fee.date = at("2025-03-15T09:00:00.000");
        fee.createdAt = fee.date;

        // The income cannot be written: neither is kept.
        breakWrites(f, QStringLiteral("income"), QStringLiteral("INSERT"));
        QVERIFY_THROWS_EXCEPTION(std::exception, f.db->recordStudentFee(s.id, fee));
        QCOMPARE(f.db->getStudents(f.bizId).first().payments.size(), 1);
        f.sql().exec(QStringLiteral("DROP TRIGGER break_income_INSERT"));

        QVERIFY(f.db->recordStudentFee(s.id, fee));
        // The second call passes the same income id, fee-1, and that is how a repeat is told from
        // a new payment of the same amount. It returns false without an exception, so a retry
        // after a lost answer does no damage.
        QVERIFY(!f.db->recordStudentFee(s.id, fee)); // the retry
        const Student stored = f.db->getStudents(f.bizId).first();
        QCOMPARE(stored.payments.size(), 2);
        QCOMPARE(stored.payments.last().amount, 15000.5);
        QCOMPARE(stored.payments.last().date, fee.date);
        QCOMPARE(stored.totalPaid(), 35000.5);
        // 20,000 + 15,000.5 = 35,000.5 paid, and 60,000 - 35,000.5 = 24,999.5 still owed. The half
        // shows that amounts are not rounded to whole numbers on the way through the table.
        QCOMPARE(stored.balance(), 24999.5);
        const QList<IncomeRecord> income = f.db->getIncome(f.bizId);
        QCOMPARE(income.size(), 1);
        QCOMPARE(income.first().locationId, std::optional<QString>(QStringLiteral("loc-1")));
        QCOMPARE(income.first().category, IncomeRecord::categoryTrainingFees);

        // The copy gets a new id, fee-2. With fee-1 the call could end at the check for a repeat,
        // and the unknown student would not be what is tested.
        QVERIFY_THROWS_EXCEPTION(AppError, f.db->recordStudentFee(QStringLiteral("st-gone"),
                                                                  [&] { IncomeRecord x = fee; x.id = QStringLiteral("fee-2"); return x; }()));
        QCOMPARE(f.db->getIncome(f.bizId).size(), 1);
        QVERIFY(f.waitForBackground());
        // Five statements lead here but only one fee was recorded, so the failed try, the repeat
        // and the unknown student must not have sent anything.
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/finance/income/")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStorePayroll)
#include "tst_store_payroll.moc"
