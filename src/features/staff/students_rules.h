#pragma once

// The rules of the students screen and its sheets without widgets: the
// search, the status labels and colours, the attendance line, the program
// suggestions, the student a form saves and the income a fee payment books.

#include "shared/models/finance.h"
#include "shared/models/student.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace students {

// The students whose name or program holds `search` (any case, as typed).
QList<Student> visible(const QList<Student> &all, const QString &search);

// "Active", "Graduated", "Dropped"; any other status as it is.
QString statusLabel(const QString &status);
// The look of the status chip: "active" (blue), "graduated" (green) or
// "dropped" (red); any other status looks active.
QString statusKind(const QString &status);

// "1 session attended", "0 sessions attended".
QString attendanceLine(int sessions);
// The badge letter of a card: the name's first character, "?" when empty.
QString badgeLetter(const QString &name);

// The service names, then the students' programs, each once, in order.
QStringList programSuggestions(const QStringList &serviceNames, const QList<Student> &students);

// The student form's state, as typed.
struct StudentInput
{
    QString name;
    QString phone;
    QString program;
    QString feeText;
    QString note;
    DateTime startDate;
    QString status = Student::statusActive;
};

// The student to save: the edited one (its id, payments, attendance and
// creation kept) or a new active one. The fee keeps its decimals while its
// text is the one shown for it and is read in everyday form otherwise
// ("150,000" is 150000). Throws AppError("Enter a name") for a blank name.
Student buildStudent(const StudentInput &input, const QString &bizId, const std::optional<Student> &editing,
                     const DateTime &now);

// The amount typed into the fee payment sheet; AppError("Enter amount")
// below 1 or when nothing can be read.
double feeAmount(const QString &text);
// The "Training Fees" income a fee payment books (a new id).
IncomeRecord feeIncome(const Student &student, double amount, const QString &bizId,
                       const std::optional<QString> &locationId, const DateTime &now);

} // namespace students
