#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/sql_query.h"
#include "core/storage/store_sql.h"
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/employee.h"
#include "shared/models/field_patch.h"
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

#include <algorithm>

namespace {

const QString kEmployees = QStringLiteral("employees");
const QString kPayslips = QStringLiteral("payslips");
const QString kStudents = QStringLiteral("students");

// --- what the service is told (one place per kind of call) ---

void pushEmployee(AppDatabase &db, const Employee &employee, background::PushOptions options = {})
{
    background::push(db, kEmployees, employee.id, employeePushPayload(employee), &ApiClient::pushEmployee,
                     std::move(options));
}

void pushPayslip(AppDatabase &db, const Payslip &payslip)
{
    background::push(db, kPayslips, payslip.id, payslipPushPayload(payslip), &ApiClient::pushPayslip);
}

void pushStudent(AppDatabase &db, const Student &student, background::PushOptions options = {})
{
    background::push(db, kStudents, student.id, studentPushPayload(student), &ApiClient::pushStudent,
                     std::move(options));
}

// The columns of an employee's or payslip's row that hold JSON text.
constexpr std::initializer_list<const char *> kPayListColumns = {"allowances", "deductions"};

// The stored row of an employee, if this computer holds one.
std::optional<Employee> findPayee(AppDatabase &db, const QString &id)
{
    const QList<Employee> found = sql::records<Employee>(
        StoreSql(db).query(QStringLiteral("SELECT * FROM employees WHERE id = ? LIMIT 1"), {id}), kPayListColumns);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// The employee as stored now, so that pay is worked out and written over the
// latest row (login link, last paid time) rather than a copy a screen held;
// the given copy stands in when the store has none.
Employee storedPayee(AppDatabase &db, const Employee &given)
{
    return findPayee(db, given.id).value_or(given);
}

// The stored row of a student, if this computer holds one.
std::optional<Student> findStudent(AppDatabase &db, const QString &id)
{
    const QList<Student> found = sql::records<Student>(
        StoreSql(db).rows(QStringLiteral("SELECT * FROM students WHERE id = ? LIMIT 1"), {id}),
        {"payments", "attendance_dates"});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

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

Employee AppDatabase::saveEmployeeDetails(const std::optional<Employee> &opened, const Employee &edited)
{
    Transaction tx(*this);
    // The last paid time belongs to the payslips, and a login link once
    // made stays.
    const std::optional<Employee> stored = findPayee(*this, edited.id);
    Employee employee = formSave(stored, opened, edited,
                                 {"name", "phone", "position", "is_active", "date_joined", "linked_user_id",
                                  "pay_frequency", "basic_salary", "allowances", "deductions", "commission_percent",
                                  "tax_enabled", "tax_percent", "updated_at", "address", "emergency_contact_name",
                                  "emergency_contact_phone", "id_number", "employment_type", "photo_url"});
    if (stored && stored->linkedUserId)
        employee.linkedUserId = stored->linkedUserId;
    // The service is told the fields the form changed and keeps the rest.
    std::optional<QStringList> changed;
    if (stored)
        changed = background::formPushKeys(*this, kEmployees, employee.id, employeePushPayload(*stored),
                                           employeePushPayload(employee));
    insertOrReplace(kEmployees, employee.toJson());
    pushEmployee(*this, employee, {.formKeys = std::move(changed)});
    tx.commit();
    return employee;
}

// --- payslips ---

QList<Payslip> AppDatabase::getPayslips(const QString &bizId)
{
    return sql::records<Payslip>(
        rows(QStringLiteral("SELECT * FROM payslips WHERE biz_id = ? ORDER BY paid_at DESC"), {bizId}), kPayListColumns);
}

Payslip AppDatabase::generatePayslip(const Employee &given, const QString &bizId)
{
    Transaction tx(*this);
    const Employee employee = storedPayee(*this, given);
    const DateTime now = nowLocal();
    const DateTime start = employee.lastPaidAt.value_or(employee.dateJoined);
    // One unpaid payslip per period: a second would pay the same days twice.
    const QList<Payslip> waiting = sql::records<Payslip>(
        rows(QStringLiteral("SELECT * FROM payslips WHERE employee_id = ? AND paid = 0"), {employee.id}),
        kPayListColumns);
    for (const Payslip &pending : waiting) {
        if (pending.periodStart == start)
            throw AppError(employee.name + QStringLiteral(" already has a payslip for this period waiting to be "
                                                          "confirmed. Confirm it once the money is sent."));
    }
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

    // An older payslip confirmed late leaves a later payment's date alone.
    const Employee current = storedPayee(*this, employee);
    DateTime lastPaid = payslip.periodEnd;
    if (current.lastPaidAt && lastPaid < *current.lastPaidAt)
        lastPaid = *current.lastPaidAt;
    upsertEmployee(current.copyWith({.lastPaidAt = lastPaid}));
    tx.commit();
}

QList<Payslip> AppDatabase::runPayroll(const QList<Employee> &employees, const QString &bizId,
                                       QStringList &failedNames)
{
    QList<Payslip> made;
    Transaction tx(*this);
    for (const Employee &employee : employees) {
        // Each payslip is its own savepoint: a refused one leaves nothing
        // behind and the run goes on.
        try {
            made.append(generatePayslip(employee, bizId));
        } catch (const std::exception &) {
            failedNames.append(employee.name);
        }
    }
    tx.commit();
    return made;
}

int AppDatabase::confirmPayslipsPaid(const QList<Payslip> &payslips)
{
    int paidNow = 0;
    Transaction tx(*this);
    for (const Payslip &payslip : payslips) {
        const QVariant stored = scalar(QStringLiteral("SELECT paid FROM payslips WHERE id = ? LIMIT 1"), {payslip.id});
        if (stored.isValid() && stored.toInt() == 1)
            continue;
        const std::optional<Employee> payee = findPayee(*this, payslip.employeeId);
        if (!payee)
            throw AppError(payslip.employeeName + QStringLiteral(" is no longer on the staff list."));
        confirmPayslipPaid(payslip, *payee);
        ++paidNow;
    }
    tx.commit();
    return paidNow;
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

Student AppDatabase::saveStudentDetails(const std::optional<Student> &opened, const Student &edited)
{
    Transaction tx(*this);
    // Payments and attendance belong to the fee and attendance roads.
    const std::optional<Student> stored = findStudent(*this, edited.id);
    const Student student = formSave(stored, opened, edited,
                                     {"name", "phone", "program", "status", "total_fee", "note", "start_date",
                                      "updated_at"});
    // The service is told the fields the form changed and keeps the rest.
    std::optional<QStringList> changed;
    if (stored)
        changed = background::formPushKeys(*this, kStudents, student.id, studentPushPayload(*stored),
                                           studentPushPayload(student));
    insertOrReplace(kStudents, student.toJson());
    pushStudent(*this, student, {.formKeys = std::move(changed)});
    tx.commit();
    return student;
}

bool AppDatabase::markStudentPresent(const QString &studentId, const DateTime &when)
{
    Transaction tx(*this);
    const std::optional<Student> stored = findStudent(*this, studentId);
    if (!stored)
        throw AppError(QStringLiteral("This student is no longer on record."));
    const QDate day = when.date();
    if (std::any_of(stored->attendanceDates.cbegin(), stored->attendanceDates.cend(),
                    [&day](const DateTime &d) { return d.date() == day; }))
        return false;
    QList<DateTime> dates = stored->attendanceDates;
    dates.append(when);
    upsertStudent(stored->copyWith({.attendanceDates = dates}));
    tx.commit();
    return true;
}

void AppDatabase::deleteStudent(const QString &id)
{
    // The service is told too: every pull reads its students whole, and
    // would bring back one it still lists.
    Transaction tx(*this);
    const QVariant bizId = scalar(QStringLiteral("SELECT biz_id FROM students WHERE id = ? LIMIT 1"), {id});
    if (!bizId.isValid())
        return;
    exec(QStringLiteral("DELETE FROM students WHERE id = ?"), {id});
    background::call(*this, apicall::deleteStudent(id),
                     bizId.isNull() ? std::nullopt : std::optional<QString>(bizId.toString()));
    tx.commit();
}

bool AppDatabase::recordStudentFee(const QString &studentId, const IncomeRecord &income)
{
    Transaction tx(*this);
    if (scalar(QStringLiteral("SELECT 1 FROM income WHERE id = ? LIMIT 1"), {income.id}).isValid())
        return false;
    const std::optional<Student> found = findStudent(*this, studentId);
    if (!found)
        throw AppError(QStringLiteral("This student is no longer on record."));
    QList<StudentPayment> payments = found->payments;
    payments.append(StudentPayment{income.amount, income.date});
    upsertStudent(found->copyWith({.payments = payments}));
    addIncome(income);
    tx.commit();
    return true;
}
