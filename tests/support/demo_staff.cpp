/*
 * Seeds the people side of the demo shop: employees with a payslip, students with fees and
 * attendance, and a staff position. Payroll and students are set as whole collections, while the
 * position is added to its collection. Nothing is read back from the service, so the amounts and
 * links are constants that must agree with each other, and the times are counted in days back from
 * now.
 */
#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace {

// Payroll and students: two employees (one linked to the cashier's login)
// with allowances and deductions, one paid payslip, and three students with
// fees and attendance.
void seedDemoPayroll(FakeService &service)
{
    // Read once, so that equal day counts give equal times: the payslip's end, its payment and the
    // employee's last payment are all the same moment.
    const DateTime now = nowLocal();
    // Takes days back as a positive number and keeps the current time of day: iso(30) is this hour
    // thirty days ago.
    const auto iso = [&](int daysAgo) { return now.addDays(-daysAgo).toIso(); };
    // Allowances and deductions share this shape. The amount is a fixed sum of money, not a
    // percentage, so it does not follow a change of salary.
    const auto part = [](const char *name, double amount) {
        return QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name)}, {QStringLiteral("amount"), amount}};
    };

    // Used by both the employee and the payslip, so the two list the same parts. The payslip's
    // totals do not follow by themselves: gross_pay is 60000 + 10000 + 0 commission = 70000,
    // entered by hand.
    const QJsonArray adaAllowances{part("Transport", 10000)};
    // Tax is kept out of this list and has its own field on the payslip. It is taken from the
    // gross pay: 5 % of 70000 = 3500, so total_deductions is 4800 + 3500 = 8300 and net_pay is
    // 70000 - 8300 = 61700. Change any of these and the later figures must be worked out again.
    const QJsonArray adaDeductions{part("Pension", 4800)};
    service.setCollection(
        QStringLiteral("/api/payroll/employees/"),
        {QJsonObject{{QStringLiteral("id"), QStringLiteral("demo-employee-1")},
                     {QStringLiteral("name"), QStringLiteral("Ada Cashier")},
                     {QStringLiteral("phone"), QStringLiteral("08023456789")},
                     {QStringLiteral("position"), QStringLiteral("Cashier")},
                     {QStringLiteral("is_active"), true},
                     {QStringLiteral("date_joined"), iso(60)},
                     {QStringLiteral("linked_user_id"), QStringLiteral("demo-staff-1")},
                     {QStringLiteral("pay_frequency"), QStringLiteral("monthly")},
                     {QStringLiteral("basic_salary"), 60000},
                     {QStringLiteral("allowances"), adaAllowances},
                     {QStringLiteral("deductions"), adaDeductions},
                     {QStringLiteral("commission_percent"), 0},
                     {QStringLiteral("tax_enabled"), true},
                     {QStringLiteral("tax_percent"), 5},
                     {QStringLiteral("last_paid_at"), iso(30)},
                     {QStringLiteral("created_at"), iso(60)},
                     {QStringLiteral("updated_at"), iso(30)}},
         QJsonObject{{QStringLiteral("id"), QStringLiteral("demo-employee-2")},
                     {QStringLiteral("name"), QStringLiteral("Emeka Obi")},
                     {QStringLiteral("phone"), QStringLiteral("08055512345")},
                     {QStringLiteral("position"), QStringLiteral("Senior Stylist")},
                     {QStringLiteral("is_active"), true},
                     {QStringLiteral("date_joined"), iso(45)},
                     {QStringLiteral("pay_frequency"), QStringLiteral("weekly")},
                     {QStringLiteral("basic_salary"), 45000},
                     {QStringLiteral("allowances"), QJsonArray{part("Housing", 5000)}},
                     {QStringLiteral("deductions"), QJsonArray{part("Loan Repayment", 3000)}},
                     {QStringLiteral("commission_percent"), 10},
                     {QStringLiteral("tax_enabled"), false},
                     {QStringLiteral("tax_percent"), 0},
                     {QStringLiteral("address"), QStringLiteral("4 Allen Avenue, Ikeja")},
                     {QStringLiteral("employment_type"), QStringLiteral("part_time")},
                     {QStringLiteral("created_at"), iso(45)},
                     {QStringLiteral("updated_at"), iso(45)}}});

    // Ada's first month, confirmed paid: 60,000 + 10,000, 5 % tax, pension.
    service.setCollection(QStringLiteral("/api/payroll/payslips/"),
                          {QJsonObject{{QStringLiteral("id"), QStringLiteral("demo-payslip-1")},
                                       {QStringLiteral("employee"), QStringLiteral("demo-employee-1")},
                                       {QStringLiteral("employee_name"), QStringLiteral("Ada Cashier")},
                                       {QStringLiteral("position"), QStringLiteral("Cashier")},
                                       {QStringLiteral("period_start"), iso(60)},
                                       {QStringLiteral("period_end"), iso(30)},
                                       {QStringLiteral("basic_salary"), 60000},
                                       {QStringLiteral("allowances"), adaAllowances},
                                       {QStringLiteral("commission_earned"), 0},
                                       {QStringLiteral("gross_pay"), 70000},
                                       {QStringLiteral("deductions"), adaDeductions},
                                       {QStringLiteral("tax_amount"), 3500},
                                       {QStringLiteral("total_deductions"), 8300},
                                       {QStringLiteral("net_pay"), 61700},
                                       {QStringLiteral("paid_at"), iso(30)},
                                       {QStringLiteral("paid"), true},
                                       {QStringLiteral("created_at"), iso(30)}}});

    // Attendance is kept as plain local dates (yyyy-MM-dd), unlike the payments, which carry a
    // full time. The change to local time comes before the date is taken, because near midnight
    // another time zone could give the neighbouring day.
    const auto day = [&](int daysAgo) { return now.addDays(-daysAgo).toLocal().date().toString(Qt::ISODate); };
    // One payment towards a fee, made the given number of days ago.
    const auto paid = [&](double amount, int daysAgo) {
        return QJsonObject{{QStringLiteral("amount"), amount}, {QStringLiteral("date"), iso(daysAgo)}};
    };
    // Here started is in days ago and gives both the start and the creation time, so it must be
    // larger than the days of the payments and attendance passed with it. The sum paid is not
    // stored: it has to be added up from the payments.
    const auto student = [&](const char *id, const char *name, const char *program, const char *status, double fee,
                             const QJsonArray &payments, const QJsonArray &days, int started) {
        return QJsonObject{{QStringLiteral("id"), QString::fromUtf8(id)},
                           {QStringLiteral("name"), QString::fromUtf8(name)},
                           {QStringLiteral("program"), QString::fromUtf8(program)},
                           {QStringLiteral("status"), QString::fromUtf8(status)},
                           {QStringLiteral("total_fee"), fee},
                           {QStringLiteral("payments"), payments},
                           {QStringLiteral("attendance_dates"), days},
                           {QStringLiteral("start_date"), iso(started)},
                           {QStringLiteral("created_at"), iso(started)},
                           {QStringLiteral("updated_at"), iso(1)}};
    };
    // Three states of a fee. The first student has paid 50000 + 30000 = 80000 of 150000 and owes
    // 70000; the second has paid all 80000 and finished, last attending 80 days ago; the third
    // started five days ago and has empty lists, so the whole 120000 is still owed.
    service.setCollection(
        QStringLiteral("/api/students/"),
        {student("demo-student-1", "Chioma Eze", "Hair Styling", "active", 150000,
                 QJsonArray{paid(50000, 40), paid(30000, 10)}, QJsonArray{day(9), day(8), day(3), day(1)}, 42),
         student("demo-student-2", "Tunde Bakare", "Barbing", "graduated", 80000, QJsonArray{paid(80000, 80)},
                 QJsonArray{day(90), day(85), day(80)}, 95),
         student("demo-student-3", "Ngozi Okafor", "Tailoring", "active", 120000, QJsonArray{}, QJsonArray{}, 5)});
}

// The staff list's logins: the shop's cashier and the warehouse's
// storekeeper are there already; a position built from the Sales group and
// the reports waits to be given to one of them.
void seedDemoStaffLogins(FakeService &service)
{
    const QString created = nowLocal().addDays(-30).toIso();
    // Added and not set, so positions already in the collection can stay. The record names no
    // holder, and nothing here assigns it to an account.
    service.addToCollection(QStringLiteral("/api/staff/positions/"),
                            QJsonObject{{QStringLiteral("id"), QStringLiteral("demo-position-1")},
                                        {QStringLiteral("name"), QStringLiteral("Shift Supervisor")},
                                        {QStringLiteral("permissions"),
                                         QJsonArray{QStringLiteral("void_sale"),
                                                    QStringLiteral("override_checkout_price"),
                                                    QStringLiteral("process_returns"),
                                                    QStringLiteral("view_reports")}},
                                        {QStringLiteral("created_at"), created},
                                        {QStringLiteral("updated_at"), created}});
}

} // namespace

// Run it after the shop's records: the first employee is linked to the login demo-staff-1 by its
// id alone, without a check that such an account exists. The owner's id is not needed, because no
// record here names the owner.
void seedDemoStaff(FakeService &service, const QString &ownerId)
{
    (void)ownerId;
    // The two steps share no records, so their order does not matter.
    seedDemoPayroll(service);
    seedDemoStaffLogins(service);
}
