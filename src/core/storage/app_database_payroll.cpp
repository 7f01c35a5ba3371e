#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/sql_query.h"
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/employee.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include "core/storage/expense_booking.h"
#include "shared/models/payslip.h"
#include "shared/models/sale_figures.h"
#include "shared/models/student.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

namespace {

const QString kEmployees = QStringLiteral("employees");
const QString kPayslips = QStringLiteral("payslips");
const QString kStudents = QStringLiteral("students");

// --- what the service is told (one place per kind of call) ---

void pushEmployee(AppDatabase &db, const Employee &employee)
{
    background::push(db, kEmployees, employee.id, employeePushPayload(employee), &ApiClient::pushEmployee);
}

void pushPayslip(AppDatabase &db, const Payslip &payslip)
{
    background::push(db, kPayslips, payslip.id, payslipPushPayload(payslip), &ApiClient::pushPayslip);
}

void pushStudent(AppDatabase &db, const Student &student)
{
    background::push(db, kStudents, student.id, studentPushPayload(student), &ApiClient::pushStudent);
}

// The columns of an employee's or payslip's row that hold JSON text.
constexpr std::initializer_list<const char *> kPayListColumns = {"allowances", "deductions"};

} // namespace

// --- employees ---

QList<Employee> AppDatabase::getEmployees(const QString &bizId)
{
    return sql::records<Employee>(
        rows(QStringLiteral("SELECT * FROM employees WHERE biz_id = ? ORDER BY name ASC"), {bizId}), kPayListColumns);
}

void AppDatabase::upsertEmployee(const Employee &employee)
{
    Transaction tx(*this);
    insertOrReplace(kEmployees, employee.toJson());
    pushEmployee(*this, employee);
    tx.commit();
}

// --- payslips ---

QList<Payslip> AppDatabase::getPayslips(const QString &bizId)
{
    return sql::records<Payslip>(
        rows(QStringLiteral("SELECT * FROM payslips WHERE biz_id = ? ORDER BY paid_at DESC"), {bizId}), kPayListColumns);
}

Payslip AppDatabase::generatePayslip(const Employee &employee, const QString &bizId)
{
    const DateTime now = nowLocal();
    const DateTime start = employee.lastPaidAt.value_or(employee.dateJoined);
    // Only the sales of the period can earn commission in it.
    const double base = serviceCommissionBase(getSales(bizId, start, now), start, employee.id, now);
    const PayslipFigures figures = computePayslipFigures(employee, base);

    Payslip payslip;
    payslip.id = generateId();
    payslip.bizId = bizId;
    payslip.employeeId = employee.id;
    payslip.employeeName = employee.name;
    payslip.position = employee.position;
    payslip.periodStart = start;
    payslip.periodEnd = now;
    payslip.basicSalary = employee.basicSalary;
    payslip.allowances = employee.allowances;
    payslip.deductions = employee.deductions;
    payslip.commissionEarned = figures.commissionEarned;
    payslip.grossPay = figures.grossPay;
    payslip.taxAmount = figures.taxAmount;
    payslip.totalDeductions = figures.totalDeductions;
    payslip.netPay = figures.netPay;
    payslip.paidAt = now;
    // Unpaid until the money is confirmed sent.
    payslip.paid = false;
    payslip.createdAt = now;

    Transaction tx(*this);
    insertOrReplace(kPayslips, payslip.toJson());
    pushPayslip(*this, payslip);
    tx.commit();
    return payslip;
}

void AppDatabase::confirmPayslipPaid(const Payslip &payslip, const Employee &employee)
{
    Transaction tx(*this);
    const QVariant stored = scalar(QStringLiteral("SELECT paid FROM payslips WHERE id = ? LIMIT 1"), {payslip.id});
    if (!stored.isValid())
        throw AppError(QStringLiteral("This payslip is no longer on record."));
    if (stored.toInt() == 1)
        throw AppError(QStringLiteral("This payslip has already been paid."));

    // The push state stays: the service hears of the payment by its own call.
    exec(QStringLiteral("UPDATE payslips SET paid = 1 WHERE id = ?"), {payslip.id});
    background::call(*this, apicall::confirmPayslipPaid(payslip.id), payslip.bizId);

    addExpense(bookedExpense(payslip.bizId, std::nullopt, QStringLiteral("Payroll — ") + payslip.employeeName,
                             ExpenseRecord::categoryPayroll, payslip.netPay));

    upsertEmployee(employee.copyWith({.lastPaidAt = payslip.periodEnd}));
    tx.commit();
}

// --- students ---

QList<Student> AppDatabase::getStudents(const QString &bizId)
{
    return sql::records<Student>(
        rows(QStringLiteral("SELECT * FROM students WHERE biz_id = ? ORDER BY name ASC"), {bizId}),
        {"payments", "attendance_dates"});
}

void AppDatabase::upsertStudent(const Student &student)
{
    Transaction tx(*this);
    insertOrReplace(kStudents, student.toJson());
    pushStudent(*this, student);
    tx.commit();
}

void AppDatabase::deleteStudent(const QString &id)
{
    exec(QStringLiteral("DELETE FROM students WHERE id = ?"), {id});
}
