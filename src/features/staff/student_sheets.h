#pragma once

// The sheets of the students screen: one student's fees and attendance,
// the student form ("Add Student" / "Edit Student") and the fee payment
// ("Record Payment — <name>"), which books the fee as income.

#include "core/widgets/bottom_sheet.h"
#include "shared/models/student.h"

#include <QCoro/QCoroFwd>

#include <optional>

class AffixField;
class AppButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SegmentToggle;
class SharedData;

namespace students {

class StudentDetailSheet : public BottomSheet
{
    Q_OBJECT
public:
    StudentDetailSheet(QWidget *from, SharedData &data, const Student &student);
    // The student as the shared list holds it now.
    Student current() const;
    bool editRequested() const { return m_edit; }

private:
    void showStudent();
    void markAttendance();
    void recordPayment();
    void remove();

    SharedData &m_data;
    Student m_student;
    bool m_edit = false;
    QVBoxLayout *m_rows;
};

class StudentFormSheet : public BottomSheet
{
    Q_OBJECT
public:
    StudentFormSheet(QWidget *from, SharedData &data, const std::optional<Student> &student);

private:
    void showSuggestions();
    void pickStartDate();
    void save();

    SharedData &m_data;
    std::optional<Student> m_student;
    DateTime m_startDate;
    QLineEdit *m_name;
    QLineEdit *m_phone;
    QLineEdit *m_program;
    QWidget *m_suggestions;
    QPushButton *m_date;
    AffixField *m_fee;
    QPlainTextEdit *m_note;
    SegmentToggle *m_status = nullptr;
    AppButton *m_save;
};

class FeePaymentSheet : public BottomSheet
{
    Q_OBJECT
public:
    FeePaymentSheet(QWidget *from, SharedData &data, const Student &student);

private:
    void submit();

    SharedData &m_data;
    Student m_student;
    // The payment's one id: a retry after a failure records it once.
    QString m_incomeId;
    AffixField *m_amount;
    AppButton *m_record;
};

// Opens the detail sheet, then the form when "✎ Edit" was pressed.
QCoro::Task<void> showStudent(QWidget *from, SharedData &data, Student student);
QCoro::Task<void> addEditStudent(QWidget *from, SharedData &data, std::optional<Student> student = std::nullopt);

} // namespace students
