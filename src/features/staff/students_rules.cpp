/*
 * Plain functions that turn students and typed text into what the screen shows or the store keeps;
 * they hold no state between calls. buildStudent and feeAmount refuse bad input by throwing
 * AppError, so a caller gets a complete result or none. feeIncome takes its amount as given, which
 * leaves the range check to feeAmount alone.
 */
#include "features/staff/students_rules.h"

#include "features/staff/payroll_forms.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <cmath>

namespace students {

QList<Student> visible(const QList<Student> &all, const QString &search)
{
    if (search.isEmpty())
        return all;
    // The search text is lowered but not trimmed: "TAIL" finds "Tailoring", while a single space
    // finds only names or programs that contain a space.
    const QString needle = search.toLower();
    QList<Student> out;
    for (const Student &s : all) {
        if (s.name.toLower().contains(needle) || s.program.toLower().contains(needle))
            out.append(s);
    }
    return out;
}

QString statusLabel(const QString &status)
{
    if (status == Student::statusActive)
        return QStringLiteral("Active");
    if (status == Student::statusGraduated)
        return QStringLiteral("Graduated");
    if (status == Student::statusDropped)
        return QStringLiteral("Dropped");
    return status;
}

QString statusKind(const QString &status)
{
    if (status == Student::statusGraduated || status == Student::statusDropped)
        return status;
    return Student::statusActive;
}

QString attendanceLine(int sessions)
{
    return QString::number(sessions) + (sessions == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions"))
         + QStringLiteral(" attended");
}

QString badgeLetter(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

QStringList programSuggestions(const QStringList &serviceNames, const QList<Student> &students)
{
    QStringList out;
    for (const QString &name : serviceNames) {
        // The comparison is exact, so "Tailoring" and "tailoring" would both be kept. The first
        // place a program appears decides its position.
        if (!out.contains(name))
            out.append(name);
    }
    for (const Student &s : students) {
        if (!s.program.isEmpty() && !out.contains(s.program))
            out.append(s.program);
    }
    return out;
}

Student buildStudent(const StudentInput &in, const QString &bizId, const std::optional<Student> &editing,
                     const DateTime &now)
{
    // Trimmed before the check, so a name of spaces alone is refused before an id is generated.
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        throw AppError(QStringLiteral("Enter a name"));
    Student s;
    if (editing) {
        // Starting from a full copy keeps whatever the form has no field for; the lines below
        // overwrite the rest.
        s = *editing;
        s.status = in.status;
    } else {
        s.id = generateId();
        s.createdAt = now;
        // The form's status is ignored for a new student.
        s.status = Student::statusActive;
    }
    s.bizId = bizId;
    s.name = name;
    const QString phone = in.phone.trimmed();
    // A blank phone or note is stored as no value, whereas a blank program stays an empty string.
    s.phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
    s.program = in.program.trimmed();
    s.totalFee = staff::amountFromField(in.feeText, editing ? std::optional<double>(editing->totalFee) : std::nullopt);
    const QString note = in.note.trimmed();
    s.note = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    s.startDate = in.startDate;
    s.updatedAt = now;
    return s;
}

double feeAmount(const QString &text)
{
    const double amount = parseAmount(text.trimmed());
    // NaN needs its own test because NaN < 1 is false and would pass. 0.99 is refused, 1 is
    // accepted.
    if (!std::isfinite(amount) || amount < 1)
        throw AppError(QStringLiteral("Enter amount"));
    return amount;
}

IncomeRecord feeIncome(const Student &student, double amount, const QString &bizId,
                       const std::optional<QString> &locationId, const DateTime &now)
{
    IncomeRecord income;
    income.id = generateId();
    income.bizId = bizId;
    income.locationId = locationId;
    // The name is copied into the text, so renaming the student later leaves this record as it
    // was.
    income.description = QStringLiteral("Training fee — ") + student.name;
    income.category = IncomeRecord::categoryTrainingFees;
    income.amount = amount;
    income.date = now;
    income.createdAt = now;
    return income;
}

} // namespace students
