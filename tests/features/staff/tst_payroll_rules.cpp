/*
 * Exercises the staff payroll rules from commission and net pay through to who a pay run lists,
 * who is held back at the moment of paying, the wording shown, and payslip history by period.
 * Small builders make employees, sales and payslips, and the tests change the few fields they
 * depend on before calling the staff functions. Nearly all the rules get the current time as an
 * argument, fixed at kRulesNow; the history test instead sets the global clock, which cleanup()
 * puts back. Amounts and dates are chosen to sit on boundaries, so shifting a fixture by a second
 * or a naira can change several expected values.
 */
#include "features/staff/payroll_rules.h"

#include "support/record_rows.h"
#include "support/sale_rows.h"

#include <QTest>

namespace {

const QString kPayee = QStringLiteral("emp-1");
const QString kColleague = QStringLiteral("emp-2");
// The end of the pay period in most tests. It is a C string because at() and sale() are called
// with one; the row that needs a QString converts it.
const char *const kRulesNow = "2025-03-31T18:00:00.000";

// Leaves lastPaidAt unset, so the pay period starts at dateJoined unless a test sets a last
// payment. The joining time is the very instant of the "s-start" sale, which pins the start of the
// period as exclusive. The id decides which service lines earn commission, so only an employee
// with kPayee's id matches the sales below.
Employee payee(const QString &id = kPayee)
{
    Employee e;
    e.id = id;
    e.name = id;
    e.dateJoined = at("2025-03-01T00:00:00.000");
    return e;
}

// Service sales around March 2025. Since the day the payee joined her base
// is 20,000 (15,000 net of VAT, then 5,000 at the very end); since the 20th
// it is 5,000.
QList<Sale> payrollSales()
{
    using salerows::sale;
    using salerows::serviceLine;
    const QString biz = QStringLiteral("biz-1");
    QList<Sale> out;
    // Exactly at the start of her period: not counted.
    out << sale(biz, QStringLiteral("s-start"), {serviceLine(QStringLiteral("svc"), 40000, kPayee)},
                PaymentMode::cash, "2025-03-01T00:00:00.000");
    // Shared with a colleague, with VAT on top.
    Sale shared = sale(biz, QStringLiteral("s-shared"),
                       {serviceLine(QStringLiteral("svc"), 15000, kPayee), serviceLine(QStringLiteral("svc"), 5000, kColleague)},
                       PaymentMode::cash, "2025-03-10T12:00:00.000");
    // The lines add up to 20,000 and the total is 21,000 with VAT. Taking the VAT off first leaves
    // the payee 15,000; sharing out the full total would give her 15,750 and turn the expected 10
    // percent commission from 2,000 into 2,075.
    shared.vatAmount = 1000;
    shared.total = 21000;
    out << shared;
    Sale voided = sale(biz, QStringLiteral("s-void"), {serviceLine(QStringLiteral("svc"), 9000, kPayee)},
                       PaymentMode::cash, "2025-03-15T12:00:00.000");
    // Counting this sale would add 9,000 to the base, so commission at 10 percent would come out
    // as 2,900 instead of 2,000.
    voided.voided = true;
    out << voided;
    // Lines adding up to 0 give nothing, whatever the total.
    Sale free = sale(biz, QStringLiteral("s-free"), {serviceLine(QStringLiteral("svc"), 0, kPayee)}, PaymentMode::cash,
                     "2025-03-16T12:00:00.000");
    // A total without line amounts is the awkward case for sharing a sale out by line: the payee's
    // part would be 0 divided by 0.
    free.total = 5000;
    out << free;
    // Exactly at the end of the period: counted.
    out << sale(biz, QStringLiteral("s-end"), {serviceLine(QStringLiteral("svc"), 5000, kPayee)}, PaymentMode::cash,
                kRulesNow);
    // After kRulesNow, so it must stay out even though the list handed to the rules contains it.
    // The rules have to apply the upper bound themselves.
    out << sale(biz, QStringLiteral("s-later"), {serviceLine(QStringLiteral("svc"), 7000, kPayee)}, PaymentMode::cash,
                "2025-04-02T12:00:00.000");
    return out;
}

// Turns bare amounts into named pay components, so that test rows can hold simple lists of
// numbers. The names count from 1: {10000, 5000} gives "Part 1" and "Part 2".
QList<PayComponent> payParts(const QList<double> &amounts)
{
    QList<PayComponent> out;
    for (double amount : amounts)
        out.append({QStringLiteral("Part %1").arg(out.size() + 1), amount});
    return out;
}

// The id doubles as the employee name, and employeeId and the period are left for the caller.
// Tests that match payslips to employees must set those fields; the history test does without
// them. Pass false for paid to get a payslip that still waits to be confirmed.
Payslip slipAt(const char *id, const char *paidAt, double net, bool paid = true)
{
    Payslip p;
    p.id = QString::fromLatin1(id);
    p.employeeName = p.id;
    p.paidAt = at(paidAt);
    p.netPay = net;
    p.paid = paid;
    return p;
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, which supplies its rows. Renaming one of a pair without the other breaks that link.
class TestPayrollRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and after each data row, even a failed one, so a
    // clock fixed by one test can't leak into the next.
    void cleanup() { setClockForTesting(nullptr); }

    // Values in a row go in the order the columns are added, and QFETCH later looks them up by
    // column name and exact type. That is why whole amounts are written as 50000.0: an int would
    // not match a double column.
    void netPay_data()
    {
        QTest::addColumn<QString>("lastPaid"); // empty: never paid
        QTest::addColumn<double>("basic");
        QTest::addColumn<QList<double>>("allowances");
        QTest::addColumn<QList<double>>("deductions");
        QTest::addColumn<double>("commissionPercent");
        QTest::addColumn<bool>("taxEnabled");
        QTest::addColumn<double>("taxPercent");
        QTest::addColumn<double>("commission");
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("totalDeductions");
        QTest::addColumn<double>("net");

        const QList<double> none;
        // Gross is 50,000 + 15,000 + 2,000 commission (10 percent of 20,000) = 67,000. Tax is 5
        // percent of the gross, 3,350, and is part of the total deductions: 3,000 + 3,350 = 6,350,
        // leaving 60,650.
        QTest::newRow("salary, allowances, commission, tax and a deduction")
            << QString() << 50000.0 << QList<double>{10000, 5000} << QList<double>{3000} << 10.0 << true << 5.0
            << 2000.0 << 67000.0 << 3350.0 << 6350.0 << 60650.0;
        // The percentage stays at 5 to show that the switch alone decides: tax is 0 and the
        // deductions fall back to the 3,000 entered.
        QTest::newRow("tax off") << QString() << 50000.0 << QList<double>{10000, 5000} << QList<double>{3000} << 10.0
                                 << false << 5.0 << 2000.0 << 67000.0 << 0.0 << 3000.0 << 64000.0;
        // With the period starting on the 20th, only the 5,000 sale at its very end counts, so 10
        // percent gives 500. The shared sale of the 10th belongs to time already paid for.
        QTest::newRow("commission since last paid only")
            << QStringLiteral("2025-03-20T09:00:00.000") << 0.0 << none << none << 10.0 << false << 0.0 << 500.0
            << 500.0 << 0.0 << 0.0 << 500.0;
        // The period starts and ends at the same instant. The "s-end" sale falls exactly there,
        // and the exclusive start wins over the inclusive end, so it is not paid twice.
        QTest::newRow("commission percent without services in the period")
            << QString::fromLatin1(kRulesNow) << 30000.0 << none << none << 10.0 << false << 0.0 << 0.0 << 30000.0
            << 0.0 << 0.0 << 30000.0;
        QTest::newRow("tax on at 0 percent") << QString() << 10000.0 << none << none << 0.0 << true << 0.0 << 0.0
                                             << 10000.0 << 0.0 << 0.0 << 10000.0;
        QTest::newRow("nothing set") << QString() << 0.0 << none << none << 0.0 << false << 0.0 << 0.0 << 0.0 << 0.0
                                     << 0.0 << 0.0;
        // Net pay may go below zero and is not cut off at 0. Tax is still taken on the gross, 5
        // percent of 1,000 = 50, so deductions are 3,000 + 2,500 + 50 = 5,550 and the net is 1,000
        // - 5,550 = -4,550.
        QTest::newRow("deductions and tax above the gross") << QString() << 1000.0 << none << QList<double>{3000, 2500}
                                                            << 0.0 << true << 5.0 << 0.0 << 1000.0 << 50.0 << 5550.0
                                                            << -4550.0;
        // No step rounds to whole naira, or even to whole kobo: 10 percent of 1,000.75 stays
        // 100.075, and the net stays 900.675. Rounding is left to the text shown.
        QTest::newRow("kobo are kept") << QString() << 1000.5 << QList<double>{0.25} << none << 0.0 << true << 10.0
                                       << 0.0 << 1000.75 << 100.075 << 100.075 << 900.675;
    }
    void netPay()
    {
        QFETCH(QString, lastPaid);
        QFETCH(double, basic);
        QFETCH(QList<double>, allowances);
        QFETCH(QList<double>, deductions);
        QFETCH(double, commissionPercent);
        QFETCH(bool, taxEnabled);
        QFETCH(double, taxPercent);
        QFETCH(double, commission);
        QFETCH(double, gross);
        QFETCH(double, tax);
        QFETCH(double, totalDeductions);
        QFETCH(double, net);

        Employee e = payee();
        if (!lastPaid.isEmpty())
            e.lastPaidAt = DateTime::parse(lastPaid);
        e.basicSalary = basic;
        e.allowances = payParts(allowances);
        e.deductions = payParts(deductions);
        e.commissionPercent = commissionPercent;
        e.taxEnabled = taxEnabled;
        e.taxPercent = taxPercent;

        const staff::NetPay pay = staff::computeNetPay(e, payrollSales(), at(kRulesNow));
        // The period runs from the last payment or, for someone never paid, from the day they
        // joined.
        QCOMPARE(pay.periodStart, e.lastPaidAt.value_or(e.dateJoined));
        QCOMPARE(pay.periodEnd, at(kRulesNow));
        // QCOMPARE compares doubles with a small relative tolerance, which absorbs binary rounding
        // in values such as 100.075. Against an expected 0.0 that tolerance vanishes, so those
        // results must be exactly zero.
        QCOMPARE(pay.figures.commissionEarned, commission);
        QCOMPARE(pay.figures.grossPay, gross);
        QCOMPARE(pay.figures.taxAmount, tax);
        QCOMPARE(pay.figures.totalDeductions, totalDeductions);
        QCOMPARE(pay.figures.netPay, net);
    }

    void netPayText_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<QString>("text");
        // The expected texts use the typographic minus sign, not a hyphen, and put it before the
        // currency sign.
        QTest::newRow("positive") << 60650.0 << QStringLiteral("₦60,650");
        QTest::newRow("zero") << 0.0 << QStringLiteral("₦0");
        QTest::newRow("negative keeps its sign") << -4550.0 << QStringLiteral("−₦4,550");
        // The sign has to be chosen after rounding: -0.3 rounds to 0, and deciding earlier would
        // show a negative zero.
        QTest::newRow("negative kobo round to nothing") << -0.3 << QStringLiteral("₦0");
        QTest::newRow("negative rounds away from zero") << -0.5 << QStringLiteral("−₦1");
    }
    void netPayText()
    {
        QFETCH(double, net);
        QFETCH(QString, text);
        QCOMPARE(staff::netPayText(net), text);
    }

    // Paid up to today (the payslip confirmed ended today): nothing falls
    // due again until a later day; paid yesterday, the basic salary is due.
    void payrollLinesLeaveOutThosePaidUpToToday()
    {
        Employee today = payee(QStringLiteral("a-today"));
        today.basicSalary = 40000;
        // Nine hours before kRulesNow on the same date, while the next employee was paid about 18
        // hours before but on the previous date. The calendar day decides, not the number of hours
        // passed.
        today.lastPaidAt = at("2025-03-31T09:00:00.000");
        Employee yesterday = payee(QStringLiteral("b-yesterday"));
        yesterday.basicSalary = 40000;
        yesterday.lastPaidAt = at("2025-03-30T23:59:00.000");
        Employee never = payee(QStringLiteral("c-never"));
        never.basicSalary = 40000;

        // Without sales there is no commission, so the net of each line is the basic salary alone.
        const QList<staff::PayrollLine> lines = staff::payrollLines({today, yesterday, never}, {}, at(kRulesNow));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).employee.id, yesterday.id);
        QCOMPARE(lines.at(0).net, 40000.0);
        QCOMPARE(lines.at(1).employee.id, never.id);
        QVERIFY(staff::paidUpToToday(today, at(kRulesNow)));
        // The same payment stops counting as "today" at the first instant of the next day.
        QVERIFY(!staff::paidUpToToday(today, at("2025-04-01T00:00:00.000")));
    }

    // What the sheets say of an employee's pay so far: when they were last
    // paid and for what, and whether a new payslip would pay again for time
    // already paid (less than one pay period of theirs ago).
    void lastPaidAndPeriodsAlreadyPaid_data()
    {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("lastPaid"); // empty: never
        QTest::addColumn<bool>("withPayslip");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("alreadyPaid"); // at kRulesNow, 31 March
        // Plain string literals fit the QString columns because Qt Test converts them to QString
        // when they are added to a row.
        QTest::newRow("never paid") << Employee::frequencyMonthly << "" << false << "Not paid yet" << false;
        QTest::newRow("monthly, paid today")
            << Employee::frequencyMonthly << "2025-03-31T09:00:00.000" << true
            << "Last paid 31 Mar 2025 for 1 Mar 2025 — 31 Mar 2025" << true;
        // One month on from 1 March is 1 April, later than kRulesNow, so a new monthly payslip
        // would overlap. In the row below, a month from 28 February is 28 March, which has passed.
        QTest::newRow("monthly, paid on the 1st")
            << Employee::frequencyMonthly << "2025-03-01T09:00:00.000" << false << "Last paid 1 Mar 2025" << true;
        QTest::newRow("monthly, a month ago")
            << Employee::frequencyMonthly << "2025-02-28T09:00:00.000" << false << "Last paid 28 Feb 2025" << false;
        // A week from the 25th ends on 1 April, still ahead; from the 24th it ends on the 31st at
        // 09:00, before kRulesNow at 18:00. These two rows hold the weekly limit from both sides.
        QTest::newRow("weekly, six days ago")
            << Employee::frequencyWeekly << "2025-03-25T09:00:00.000" << false << "Last paid 25 Mar 2025" << true;
        QTest::newRow("weekly, a week ago")
            << Employee::frequencyWeekly << "2025-03-24T09:00:00.000" << false << "Last paid 24 Mar 2025" << false;
        // Ten days would be long enough for a weekly employee but not for this one, whose two
        // weeks run to 4 April.
        QTest::newRow("every two weeks, ten days ago")
            << Employee::frequencyBiweekly << "2025-03-21T09:00:00.000" << false << "Last paid 21 Mar 2025" << true;
    }
    void lastPaidAndPeriodsAlreadyPaid()
    {
        QFETCH(QString, frequency);
        QFETCH(QString, lastPaid);
        QFETCH(bool, withPayslip);
        QFETCH(QString, text);
        QFETCH(bool, alreadyPaid);
        Employee e = payee();
        e.basicSalary = 60000;
        e.payFrequency = frequency;
        if (!lastPaid.isEmpty())
            e.lastPaidAt = at(lastPaid.toLatin1().constData());
        QList<Payslip> payslips;
        if (withPayslip) {
            // An older confirmed one, the one that moved the date, and a
            // colleague's.
            Payslip older = slipAt("old", "2025-02-28T09:00:00.000", 60000);
            older.employeeId = e.id;
            older.periodStart = at("2025-02-01T00:00:00.000");
            older.periodEnd = older.paidAt;
            Payslip last = slipAt("last", "2025-03-31T09:00:00.000", 60000);
            last.employeeId = e.id;
            last.periodStart = e.dateJoined;
            last.periodEnd = last.paidAt;
            Payslip other = last;
            other.employeeId = kColleague;
            // Same payment time as the employee's own payslip and placed before it in the list. A
            // lookup that matched on time but not on employeeId would find this one first and show
            // a period from 20 March.
            other.periodStart = at("2025-03-20T00:00:00.000");
            payslips << older << other << last;
        }
        const staff::PayStanding standing = staff::payStanding(e, payslips);
        QCOMPARE(staff::lastPaidText(e, standing), text);
        QCOMPARE(staff::periodAlreadyPaid(e, at(kRulesNow)), alreadyPaid);
        // The payslips here are all confirmed, so none may be reported as waiting.
        QVERIFY(!standing.waiting);

        // A run lists them all the same (paid today aside), telling who was
        // paid within their period.
        const QList<staff::PayrollLine> lines = staff::payrollLines({e}, {}, at(kRulesNow), payslips);
        // Of these rows only "monthly, paid today" is left out of the run. Being within a pay
        // period already paid merely marks the line; it does not remove it.
        QCOMPARE(lines.size(), staff::paidUpToToday(e, at(kRulesNow)) ? 0 : 1);
        if (!lines.isEmpty()) {
            QCOMPARE(lines.first().alreadyPaid, alreadyPaid);
            QCOMPARE(lines.first().lastPaid, text);
        }
    }

    // Pay on a Run Payroll list looks again at who is paid: a ticked
    // employee paid since the list was made (here or on another computer),
    // or whose payslip for the period now waits to be confirmed, is left
    // out and named; the others are paid, those paid within their pay period
    // asked about first; an unticked one is passed over.
    void payRechecksWhoIsPaid_data()
    {
        QTest::addColumn<QString>("lastPaidNow"); // the employee's last paid time as read now ("" for never)
        QTest::addColumn<bool>("slipWaiting");    // a payslip from that time waits to be confirmed
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("outcome");     // "pay", "ask", "left out", "passed"
        QTest::addColumn<QString>("said");

        const QString before = QStringLiteral("2025-03-20T09:00:00.000");
        // The outcome word drives the expectations in the test: "pay" and "ask" both mean the
        // employee is paid, "left out" that they are named as paid meanwhile, and "passed" that
        // they appear nowhere.
        QTest::newRow("still due") << "" << false << true << "pay" << "";
        QTest::newRow("paid today elsewhere") << "2025-03-31T17:30:00.000" << false << true << "left out"
                                              << "Last paid 31 Mar 2025";
        QTest::newRow("paid earlier elsewhere") << "2025-03-30T10:00:00.000" << false << true << "left out"
                                                << "Last paid 30 Mar 2025";
        QTest::newRow("payslip made meanwhile") << "" << true << true << "left out"
                                                << "A ₦60,000 payslip for 1 Mar 2025 — 31 Mar 2025 waits to be "
                                                   "confirmed.";
        QTest::newRow("paid within the period, as listed") << before << false << true << "ask"
                                                           << "Last paid 20 Mar 2025";
        // Paid today as well, yet not reported: the employee was not going to be paid in this run,
        // so there is nothing to tell.
        QTest::newRow("unticked") << "2025-03-31T17:30:00.000" << false << false << "passed" << "";
    }
    void payRechecksWhoIsPaid()
    {
        QFETCH(QString, lastPaidNow);
        QFETCH(bool, slipWaiting);
        QFETCH(bool, ticked);
        QFETCH(QString, outcome);
        QFETCH(QString, said);

        const QString before = QStringLiteral("2025-03-20T09:00:00.000");
        Employee listed = payee();
        listed.name = QStringLiteral("Emeka");
        listed.basicSalary = 60000;
        // The list knew the "within the period" employee as paid on the 20th.
        if (outcome == QLatin1String("ask"))
            listed.lastPaidAt = at(qPrintable(before));
        // Two states of one employee: "listed" is what the run was built from, "now" is what is
        // read when Pay is pressed. A last payment that differs between them reveals a payment
        // made in between. In the "ask" row both say the 20th, so it is no news and only needs a
        // question.
        Employee now = listed;
        if (!lastPaidNow.isEmpty())
            now.lastPaidAt = at(qPrintable(lastPaidNow));
        QList<Payslip> payslips;
        if (slipWaiting) {
            Payslip pending = slipAt("p-1", "2025-03-31T17:00:00.000", 60000, false);
            pending.employeeId = now.id;
            // The payslip must start where the unpaid period starts to count as waiting for it.
            // Here that is the joining date, which gives the "1 Mar 2025" in the expected text.
            pending.periodStart = now.lastPaidAt.value_or(now.dateJoined);
            pending.periodEnd = pending.paidAt;
            payslips << pending;
        }
        Employee colleague = payee(kColleague);
        colleague.name = QStringLiteral("Bisi");
        colleague.basicSalary = 20000;
        // Filled by position: employee, net, ticked, already paid, last paid text. The two bools
        // stand side by side, so swapping them would still compile.
        const QList<staff::PayrollLine> lines{{listed, 60000, ticked, outcome == QLatin1String("ask"), QString()},
                                              {colleague, 20000, true, false, QString()}};

        const staff::PayrollRecheck check = staff::recheckTicked(lines, {now, colleague}, payslips, at(kRulesNow));
        QStringList paid;
        for (const Employee &e : check.toPay)
            paid << e.name;
        const bool pays = outcome == QLatin1String("pay") || outcome == QLatin1String("ask");
        // The colleague is paid in every row, which shows that holding one employee back doesn't
        // stop the rest. The names follow the order of the list, not the alphabet.
        QCOMPARE(paid, pays ? QStringList({QStringLiteral("Emeka"), QStringLiteral("Bisi")}) : QStringList{"Bisi"});
        // Someone to be asked about is in toPay too; askAgain adds the question and doesn't take
        // them out. QCOMPARE leaves the test when it fails, so first() below is not reached on an
        // empty list.
        QCOMPARE(check.askAgain.size(), outcome == QLatin1String("ask") ? 1 : 0);
        if (outcome == QLatin1String("ask"))
            QCOMPARE(check.askAgain.first().second, said);
        QCOMPARE(check.paidMeanwhile.size(), outcome == QLatin1String("left out") ? 1 : 0);
        if (outcome == QLatin1String("left out")) {
            QCOMPARE(check.paidMeanwhile.first().first, QStringLiteral("Emeka"));
            QCOMPARE(check.paidMeanwhile.first().second, said);
        }
    }

    void paidMeanwhileTexts()
    {
        const QList<std::pair<QString, QString>> one{
            {QStringLiteral("Emeka"), QStringLiteral("Last paid 31 Mar 2025 for 1 Mar 2025 — 31 Mar 2025")}};
        // With 0 others left to pay the text ends in a statement, not a question. The reason is
        // joined to the name with a small first letter and gets a full stop.
        QCOMPARE(staff::paidMeanwhileText(one, 0),
                 QStringLiteral("Emeka: last paid 31 Mar 2025 for 1 Mar 2025 — 31 Mar 2025.\n\nPaid since this list "
                                "was made, so left out of this run. Nobody was paid now; the list shows who is still "
                                "due."));
        const QList<std::pair<QString, QString>> two{
            {QStringLiteral("Emeka"), QStringLiteral("Last paid 31 Mar 2025")},
            {QStringLiteral("Ngozi"), QStringLiteral("A ₦60,000 payslip for 1 Mar 2025 — 31 Mar 2025 waits to be "
                                                     "confirmed.")}};
        // The second reason already ends in a full stop and must not get another. The number
        // passed in is that of the employees still to be paid, not of those named.
        QCOMPARE(staff::paidMeanwhileText(two, 2),
                 QStringLiteral("Emeka: last paid 31 Mar 2025.\nNgozi: a ₦60,000 payslip for 1 Mar 2025 — 31 Mar 2025 "
                                "waits to be confirmed.\n\nPaid since this list was made, so left out of this run. "
                                "Pay the 2 other employees still ticked?"));
    }

    // A payslip made for the period now due and not confirmed keeps its
    // employee out of the next run, and is named instead; one of an earlier
    // period, or a colleague's, does not.
    void aPayslipWaitingToBeConfirmedKeepsItsEmployeeOutOfARun()
    {
        Employee waiting = payee(QStringLiteral("a-waiting"));
        waiting.basicSalary = 60000;
        waiting.lastPaidAt = at("2025-02-28T09:00:00.000");
        Employee stale = payee(QStringLiteral("b-stale"));
        stale.basicSalary = 40000;
        stale.lastPaidAt = at("2025-02-28T09:00:00.000");
        Payslip pending = slipAt("p-1", "2025-03-30T09:00:00.000", 60000, false);
        pending.employeeId = waiting.id;
        // Starts exactly at the last payment, so it covers the period now due. The other
        // employee's payslip starts and ends before their last payment on 28 February, so it holds
        // nothing back.
        pending.periodStart = *waiting.lastPaidAt;
        pending.periodEnd = pending.paidAt;
        // Made before the employee's last confirmed payslip: another period.
        Payslip earlier = slipAt("p-0", "2025-02-10T09:00:00.000", 40000, false);
        earlier.employeeId = stale.id;
        earlier.periodStart = at("2025-01-01T00:00:00.000");
        earlier.periodEnd = earlier.paidAt;

        const QList<staff::PayrollLine> lines =
            staff::payrollLines({waiting, stale}, {}, at(kRulesNow), {pending, earlier});
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().employee.id, stale.id);
        // Takes the same employees and payslips as the run and returns the ones it left out, as
        // pairs of employee and payslip, so that nobody disappears from the run without a word.
        const auto named = staff::waitingPayslips({waiting, stale}, {pending, earlier});
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.first().first.id, waiting.id);
        QCOMPARE(staff::waitingText(named.first().second),
                 QStringLiteral("A ₦60,000 payslip for 28 Feb 2025 — 30 Mar 2025 waits to be confirmed."));
        QCOMPARE(staff::payAgainText({{QStringLiteral("Ade"), QStringLiteral("Last paid 28 Mar 2025")}}),
                 QStringLiteral("Ade: last paid 28 Mar 2025.\n\nA new payslip pays the basic salary in full again, "
                                "however short the time since. Pay again?"));
    }

    void payrollLinesKeepActiveEmployeesOwedSomething()
    {
        Employee owed = payee(QStringLiteral("a-owed"));
        owed.basicSalary = 40000;
        // Has no basic salary and is owed only commission, 10 percent of 20,000 = 2,000. The id
        // must be kPayee for the sales to match.
        Employee commissioned = payee(kPayee);
        commissioned.commissionPercent = 10;
        Employee inactive = payee(QStringLiteral("c-inactive"));
        inactive.basicSalary = 40000;
        inactive.isActive = false;
        Employee inDebt = payee(QStringLiteral("d-in-debt"));
        inDebt.basicSalary = 1000;
        // Net pay is 1,000 - 5,000 = -4,000. A run leaves out those with a net below zero as well
        // as those with exactly 0, like the employee after this one.
        inDebt.deductions = payParts({5000});
        const Employee nothing = payee(QStringLiteral("e-nothing"));

        QList<staff::PayrollLine> lines =
            staff::payrollLines({owed, commissioned, inactive, inDebt, nothing}, payrollSales(), at(kRulesNow));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).employee.id, owed.id);
        QCOMPARE(lines.at(0).net, 40000.0);
        QCOMPARE(lines.at(1).employee.id, kPayee);
        QCOMPARE(lines.at(1).net, 2000.0);
        // Lines start out ticked, so a run pays all it lists unless someone is unticked.
        QVERIFY(lines.at(0).ticked && lines.at(1).ticked);
        QCOMPARE(staff::tickedCount(lines), 2);
        QCOMPARE(staff::tickedTotal(lines), 42000.0);

        // The count and total are worked out from the ticks at each call: without the 40,000 line,
        // 42,000 becomes 2,000.
        lines[0].ticked = false;
        QCOMPARE(staff::tickedCount(lines), 1);
        QCOMPARE(staff::tickedTotal(lines), 2000.0);
        lines[1].ticked = false;
        QCOMPARE(staff::tickedCount(lines), 0);
        QCOMPARE(staff::tickedTotal(lines), 0.0);
    }

    void payrollHistory_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("ids"); // newest first
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("pending");
        // Today is Wednesday 12 March 2025; the week began on Sunday the 9th.
        QTest::newRow("today") << QStringLiteral("today") << QStringList{"today-late", "today-pending"} << 45000.0 << 1;
        // Unconfirmed payslips count towards the total as well as the pending number: 30,000 +
        // 15,000 + 20,000 + 10,000 = 75,000, with the 15,000 one pending.
        QTest::newRow("week") << QStringLiteral("week")
                              << QStringList{"today-late", "today-pending", "yesterday", "sunday"} << 75000.0 << 1;
        // The month adds Saturday's payslip of -2,000, so its total of 73,000 is lower than the
        // week's. Negative pay is summed as it is.
        QTest::newRow("month") << QStringLiteral("month")
                               << QStringList{"today-late", "today-pending", "yesterday", "sunday", "saturday"}
                               << 73000.0 << 1;
        QTest::newRow("year") << QStringLiteral("year")
                              << QStringList{"today-late", "today-pending", "yesterday", "sunday", "saturday",
                                             "february"}
                              << 83000.0 << 2;
        // A period name that isn't recognised gives an empty history; it does not fall back to
        // showing everything.
        QTest::newRow("unknown period") << QStringLiteral("decade") << QStringList{} << 0.0 << 0;
    }
    void payrollHistory()
    {
        QFETCH(QString, period);
        QFETCH(QStringList, ids);
        QFETCH(double, total);
        QFETCH(int, pending);

        // payrollHistory() takes no time argument, so the clock must be fixed before the call or
        // the rows would depend on the day the test runs.
        fixClock(at("2025-03-12T15:00:00.000"));
        // In no particular order; the same employee may have two in a period.
        const QList<Payslip> all{
            slipAt("saturday", "2025-03-08T23:59:00.000", -2000),
            slipAt("today-pending", "2025-03-12T09:00:00.000", 15000, false),
            slipAt("tomorrow", "2025-03-13T00:00:00.000", 99000),
            slipAt("february", "2025-02-28T10:00:00.000", 10000, false),
            slipAt("yesterday", "2025-03-11T23:59:00.000", 20000),
            slipAt("last-year", "2024-12-31T23:59:00.000", 99000),
            slipAt("today-late", "2025-03-12T14:00:00.000", 30000),
            slipAt("sunday", "2025-03-09T00:00:00.000", 10000),
        };
        // The payslips at 23:59 and at 00:00 sit on the edges of days and weeks. "tomorrow" stays
        // out of all the periods although it lies in the same week, month and year, so each period
        // ends with today.
        const staff::PayrollHistory history = staff::payrollHistory(all, period);
        QStringList listed;
        for (const Payslip &p : history.payslips)
            listed << p.id;
        QCOMPARE(listed, ids);
        QCOMPARE(history.totalNet, total);
        QCOMPARE(history.pending, pending);
    }
};

// Runs the tests with a QCoreApplication and no GUI, so no display is needed. The moc output has
// to be included after the class because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_GUILESS_MAIN(TestPayrollRules)
#include "tst_payroll_rules.moc"
