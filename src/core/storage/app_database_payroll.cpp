#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/sql_query.h"
#include "core/storage/store_sql.h"
#include "core/storage/student_push.h"
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/employee.h"
#include "shared/models/field_patch.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "core/storage/expense_booking.h"
#include "shared/models/payslip.h"
#include "shared/models/sale_figures.h"
#include "shared/models/student.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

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
    StudentPush send = studentPush(db, student.id);
    options.onOutcome = std::move(send.onOutcome);
    background::push(db, kStudents, student.id, studentPushPayload(student), std::move(send.send),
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

// The fee income behind the students' payments. A payment's id is the id
// of its income, and student_fee_links names the student of each fee this
// computer booked: the fees booked here and not voided, by student (of one
// student only when given).
QHash<QString, QList<StudentPayment>> bookedFees(StoreSql &sql, const QString &bizId,
                                                 const std::optional<QString> &studentId = std::nullopt)
{
    QHash<QString, QList<StudentPayment>> booked;
    const QString linked = QStringLiteral(
        "SELECT l.student_id, i.id, i.amount, i.date FROM student_fee_links l "
        "JOIN income i ON i.id = l.income_id JOIN students s ON s.id = l.student_id "
        "WHERE s.biz_id = ? AND i.voided = 0");
    for (const QJsonObject &row : studentId ? sql.select(linked + QStringLiteral(" AND l.student_id = ?"),
                                                         {bizId, *studentId})
                                            : sql.select(linked, {bizId})) {
        const auto date = DateTime::parse(row.value(QLatin1String("date")).toString());
        if (!date)
            continue;
        booked[row.value(QLatin1String("student_id")).toString()].append(
            StudentPayment{row.value(QLatin1String("amount")).toDouble(), *date,
                           row.value(QLatin1String("id")).toString()});
    }
    return booked;
}

// Whether two payments of a student are one: the same id, or, where one
// has none (kept before payments had one, or by a service that drops it),
// the same amount at the same time.
bool samePayment(const StudentPayment &a, const StudentPayment &b)
{
    if (a.id && b.id)
        return *a.id == *b.id;
    return a.amount == b.amount && a.date == b.date;
}

// What a student has paid is what the fee income says: a payment whose
// income was voided no longer counts, and a fee booked here that the
// student's list lost (another computer's list sent over it in the same
// instant, or a pull of such a list) counts still, and goes back to the
// service (AppDatabase::sendStudentEntriesAgain).
void withBookedFees(AppDatabase &db, QList<Student> &students, const QString &bizId,
                    const std::optional<QString> &studentId = std::nullopt)
{
    if (students.isEmpty())
        return;
    StoreSql sql(db);
    QSet<QString> voided;
    for (const QJsonObject &row :
         sql.select(QStringLiteral("SELECT id FROM income WHERE biz_id = ? AND voided = 1 AND category = ?"),
                    {bizId, IncomeRecord::categoryTrainingFees}))
        voided.insert(row.value(QLatin1String("id")).toString());
    const QHash<QString, QList<StudentPayment>> booked = bookedFees(sql, bizId, studentId);
    if (voided.isEmpty() && booked.isEmpty())
        return;
    for (Student &student : students) {
        student.payments.removeIf(
            [&voided](const StudentPayment &p) { return p.id && voided.contains(*p.id); });
        for (const StudentPayment &fee : booked.value(student.id)) {
            if (std::none_of(student.payments.cbegin(), student.payments.cend(),
                             [&fee](const StudentPayment &p) { return samePayment(p, fee); }))
                student.payments.append(fee);
        }
    }
}

// The stored row of a student, if this computer holds one, with the fees
// booked for it (withBookedFees).
std::optional<Student> findStudent(AppDatabase &db, const QString &id)
{
    QList<Student> found = sql::records<Student>(
        StoreSql(db).rows(QStringLiteral("SELECT * FROM students WHERE id = ? LIMIT 1"), {id}),
        {"payments", "attendance_dates"});
    if (found.isEmpty())
        return std::nullopt;
    withBookedFees(db, found, found.first().bizId, id);
    return found.first();
}

// A student gone from this computer takes its record of the fees and days
// taken here with it.
void forgetEntriesTakenHere(AppDatabase &db, const QString &studentId)
{
    StoreSql sql(db);
    sql.exec(QStringLiteral("DELETE FROM student_fee_links WHERE student_id = ?"), {studentId});
    sql.exec(QStringLiteral("DELETE FROM student_days_marked WHERE student_id = ?"), {studentId});
}

// --- a student's push (student_push.h) ---

const QString kPaymentsKey = QStringLiteral("payments");
const QString kDaysKey = QStringLiteral("attendance_dates");

bool studentNotFound(const std::exception &error)
{
    const auto *api = dynamic_cast<const ApiError *>(&error);
    return api && api->status() && *api->status() == 404;
}

bool sameTime(const QJsonValue &a, const QJsonValue &b)
{
    const auto first = DateTime::parse(a.toString());
    const auto second = DateTime::parse(b.toString());
    return first && second ? *first == *second : a == b;
}

// samePayment of two payments as a list holds them.
bool samePayment(const QJsonObject &a, const QJsonObject &b)
{
    const QString id = a.value(QLatin1String("id")).toString();
    const QString otherId = b.value(QLatin1String("id")).toString();
    if (!id.isEmpty() && !otherId.isEmpty())
        return otherId == id;
    return a.value(QLatin1String("amount")).toDouble() == b.value(QLatin1String("amount")).toDouble()
           && sameTime(a.value(QLatin1String("date")), b.value(QLatin1String("date")));
}

// The service's payments followed by those of ours it does not hold.
QJsonArray withPaymentsAdded(QJsonArray held, const QJsonArray &ours)
{
    for (const QJsonValue &value : ours) {
        const QJsonObject payment = value.toObject();
        if (std::none_of(held.cbegin(), held.cend(),
                         [&](const QJsonValue &heldValue) { return samePayment(heldValue.toObject(), payment); }))
            held.append(payment);
    }
    return held;
}

// The date of a day present as a list holds it (year-month-day, whatever
// follows).
QString dayOf(const QJsonValue &value)
{
    return value.toString().left(10);
}

// The service's days present followed by those of ours it does not hold
// (the date alone counts).
QJsonArray withDaysAdded(QJsonArray held, const QJsonArray &ours)
{
    for (const QJsonValue &day : ours) {
        if (std::none_of(held.cbegin(), held.cend(),
                         [&](const QJsonValue &heldDay) { return dayOf(heldDay) == dayOf(day); }))
            held.append(day);
    }
    return held;
}

// What a student's send found: the student gone at the service, or the ids
// of the payments the service was sent.
struct StudentSent
{
    bool gone = false;
    QStringList paymentIds;
};

QCoro::Task<> sendStudent(ApiClient &client, QJsonObject payload, std::shared_ptr<StudentSent> sent)
{
    if (payload.contains(kPaymentsKey) || payload.contains(kDaysKey)) {
        const QString id = payload.value(QLatin1String("id")).toString();
        QJsonObject held;
        bool missing = false;
        try {
            held = co_await client.fetchStudent(id);
        } catch (const std::exception &error) {
            if (!studentNotFound(error))
                throw;
            missing = true;
        }
        // A whole student not at the service yet is new there; a change of
        // one it held finds it removed.
        if (missing && !payload.contains(QLatin1String("created_at"))) {
            sent->gone = true;
            co_return;
        }
        if (payload.contains(kPaymentsKey))
            payload.insert(kPaymentsKey, withPaymentsAdded(held.value(kPaymentsKey).toArray(),
                                                           payload.value(kPaymentsKey).toArray()));
        if (payload.contains(kDaysKey))
            payload.insert(kDaysKey,
                           withDaysAdded(held.value(kDaysKey).toArray(), payload.value(kDaysKey).toArray()));
    }
    QStringList ids;
    for (const QJsonValue &payment : payload.value(kPaymentsKey).toArray()) {
        const QString id = payment.toObject().value(QLatin1String("id")).toString();
        if (!id.isEmpty())
            ids << id;
    }
    co_await client.pushStudent(std::move(payload));
    sent->paymentIds = ids;
}

} // namespace

StudentPush studentPush(AppDatabase &database, const QString &studentId)
{
    auto sent = std::make_shared<StudentSent>();
    StudentPush push;
    push.send = [sent](ApiClient &client, QJsonObject payload) {
        return sendStudent(client, std::move(payload), sent);
    };
    // Told once the push has ended and, for an answer, its rows were marked:
    // the store is still there then.
    AppDatabase *store = &database;
    push.onOutcome = [store, studentId, sent](bool answered) {
        if (!answered)
            return;
        try {
            if (sent->gone) {
                store->settleRemovedStudent(studentId);
                return;
            }
            Transaction tx(*store);
            StoreSql sql(*store);
            for (const QString &id : std::as_const(sent->paymentIds))
                sql.exec(QStringLiteral("UPDATE student_fee_links SET held = 1 WHERE income_id = ? AND student_id = ?"),
                         {id, studentId});
            tx.commit();
        } catch (const std::exception &error) {
            qWarning() << "a student's push was not settled:" << error.what();
        }
    };
    return push;
}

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
    QList<Student> students = sql::records<Student>(
        rows(QStringLiteral("SELECT * FROM students WHERE biz_id = ? ORDER BY name ASC"), {bizId}),
        {"payments", "attendance_dates"});
    withBookedFees(*this, students, bizId);
    return students;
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
    saveStudentLists(*stored, stored->copyWith({.attendanceDates = dates}));
    exec(QStringLiteral("INSERT OR IGNORE INTO student_days_marked (student_id, day) VALUES (?, ?)"),
         {studentId, when.toIsoDate()});
    tx.commit();
    return true;
}

void AppDatabase::saveStudentLists(const Student &stored, const Student &changed)
{
    // A student the service holds is sent the list that changed alone, so
    // that what another computer changed of it (its fee, its name) stays;
    // the list itself is merged with the service's as it is sent.
    const std::optional<QStringList> keys = background::formPushKeys(
        *this, kStudents, changed.id, studentPushPayload(stored), studentPushPayload(changed));
    insertOrReplace(kStudents, changed.toJson());
    pushStudent(*this, changed, {.formKeys = keys});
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
    forgetEntriesTakenHere(*this, id);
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
    payments.append(StudentPayment{income.amount, income.date, income.id});
    saveStudentLists(*found, found->copyWith({.payments = payments}));
    exec(QStringLiteral("INSERT OR REPLACE INTO student_fee_links (income_id, student_id, held) VALUES (?, ?, 0)"),
         {income.id, studentId});
    addIncome(income);
    tx.commit();
    return true;
}

void AppDatabase::settleRemovedStudent(const QString &studentId)
{
    Transaction tx(*this);
    const std::optional<Student> student = findStudent(*this, studentId);
    const QString who = student && !student->name.trimmed().isEmpty() ? student->name.trimmed()
                                                                        : QStringLiteral("the student");
    const DateTime now = nowLocal();
    // The fees taken here that the service's student never held: the money
    // is in this computer's income, and nowhere a student's.
    const QList<QJsonObject> fees = select(
        QStringLiteral("SELECT i.id, i.biz_id, i.amount, i.description FROM student_fee_links l "
                       "JOIN income i ON i.id = l.income_id WHERE l.student_id = ? AND l.held = 0 AND i.voided = 0 "
                       "ORDER BY i.date"),
        {studentId});
    for (const QJsonObject &fee : fees) {
        const double amount = fee.value(QLatin1String("amount")).toDouble();
        const QString naira = formatNaira(amount);
        const QString label = QStringLiteral("Fee of %1 from %2").arg(naira, who);
        const QString why =
            QStringLiteral("%1 was removed on another computer, so the fee was not added to any student. The %2 "
                           "was taken here and stays in income: hand it back and void its income \"%3\"; or, if "
                           "%1 still learns with you, add them again, record the fee on them and void this income.")
                .arg(who, naira, fee.value(QLatin1String("description")).toString());
        const StudentPayment payment{amount, now, fee.value(QLatin1String("id")).toString()};
        const QJsonObject body{{QStringLiteral("id"), studentId},
                               {QStringLiteral("payments"), QJsonArray{payment.toJson()}}};
        exec(QStringLiteral("INSERT INTO pending_calls (biz_id, kind, method, path, body, label, attempts, "
                            "last_error, created_at, request_id, refused_at) "
                            "VALUES (?, ?, 'POST', ?, ?, ?, 1, ?, ?, ?, ?)"),
             {fee.value(QLatin1String("biz_id")).toString(), QStringLiteral("student_fee"),
              QStringLiteral("/api/students/"), QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
              label, why, now.toIso(), fee.value(QLatin1String("id")).toString(), now.toIso()});
    }
    // Gone from the service, so gone here too: kept, its next push would
    // only find it gone again, and a whole push would make it anew.
    forgetEntriesTakenHere(*this, studentId);
    exec(QStringLiteral("DELETE FROM pending_form_keys WHERE table_name = ? AND row_id = ?"), {kStudents, studentId});
    exec(QStringLiteral("DELETE FROM students WHERE id = ?"), {studentId});
    tx.commit();
}

bool AppDatabase::sendStudentEntriesAgain(const QString &bizId)
{
    Transaction tx(*this);
    StoreSql sql(*this);
    const QHash<QString, QList<StudentPayment>> fees = bookedFees(sql, bizId);
    QHash<QString, QStringList> days;
    for (const QJsonObject &row :
         sql.select(QStringLiteral("SELECT d.student_id, d.day FROM student_days_marked d "
                                   "JOIN students s ON s.id = d.student_id WHERE s.biz_id = ?"),
                    {bizId}))
        days[row.value(QLatin1String("student_id")).toString()] << row.value(QLatin1String("day")).toString();
    if (fees.isEmpty() && days.isEmpty())
        return false;

    bool sent = false;
    // Only the students held as the service holds them: one whose push
    // waits sends its lists merged with the service's anyway.
    for (const QJsonObject &row :
         sql.select(QStringLiteral("SELECT id, payments, attendance_dates FROM students "
                                   "WHERE biz_id = ? AND synced = 1"),
                    {bizId})) {
        const QString studentId = row.value(QLatin1String("id")).toString();
        if (!fees.contains(studentId) && !days.contains(studentId))
            continue;
        const auto listOf = [&row](const char *column) {
            return QJsonDocument::fromJson(row.value(QLatin1String(column)).toString().toUtf8()).array();
        };
        const QJsonArray heldPayments = listOf("payments");
        QSet<QString> heldDays;
        for (const QJsonValue &day : listOf("attendance_dates"))
            heldDays.insert(dayOf(day));

        QList<StudentPayment> lostFees;
        for (const StudentPayment &fee : fees.value(studentId)) {
            const QJsonObject payment = fee.toJson();
            if (std::none_of(heldPayments.cbegin(), heldPayments.cend(),
                             [&payment](const QJsonValue &held) { return samePayment(held.toObject(), payment); }))
                lostFees << fee;
        }
        QList<DateTime> lostDays;
        for (const QString &day : days.value(studentId)) {
            const auto date = DateTime::parse(day);
            if (date && !heldDays.contains(day))
                lostDays << *date;
        }
        if (lostFees.isEmpty() && lostDays.isEmpty())
            continue;
        const QList<Student> stored = sql::records<Student>(
            rows(QStringLiteral("SELECT * FROM students WHERE id = ? LIMIT 1"), {studentId}),
            {"payments", "attendance_dates"});
        if (stored.isEmpty())
            continue;
        // Not at the service until a push carries it again.
        for (const StudentPayment &fee : std::as_const(lostFees))
            exec(QStringLiteral("UPDATE student_fee_links SET held = 0 WHERE income_id = ? AND student_id = ?"),
                 {*fee.id, studentId});
        saveStudentLists(stored.first(), stored.first().copyWith({.payments = stored.first().payments + lostFees,
                                                                  .attendanceDates =
                                                                      stored.first().attendanceDates + lostDays}));
        sent = true;
    }
    tx.commit();
    return sent;
}
