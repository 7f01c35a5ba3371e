#pragma once

// The employee form: "Edit Employee" for an employee (pay settings, the
// active switch, app access and the five most recent payslips, which can be
// confirmed as paid or shown as PDF) or "Track Payroll" for a sign-in user
// who has no employee record yet. Opened through staff::openEmployeeForm
// (staff_pages.h); declared here for its tests.

#include "core/widgets/bottom_sheet.h"
#include "features/staff/payroll_forms.h"
#include "shared/models/app_user.h"
#include "shared/models/employee.h"

#include <QCoro/QCoroFwd>
#include <QSet>

#include <optional>

class AffixField;
class AppButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SegmentToggle;
class SharedData;
class ToggleSwitch;
class WebImageLabel;

namespace staff {

class EmployeeFormSheet : public BottomSheet
{
    Q_OBJECT
public:
    EmployeeFormSheet(QWidget *from, SharedData &data, const std::optional<Employee> &employee,
                      const std::optional<AppUser> &user);

    // What the form holds now.
    EmployeeFormInput input() const;
    std::optional<Employee> employee() const { return m_employee; }

    // Adds a component as the "Add Allowance"/"Add Deduction" dialog does.
    void addComponent(bool allowance, const PayComponent &component);

private:
    void buildForm();
    void showComponents();
    void showPayslips();
    void showMoreDetails();
    void pickPhoto();
    void showPhoto();
    void pickDateJoined();
    void askComponent(bool allowance);
    void appAccess();
    void showAppAccess();
    void confirmPayslip(const Payslip &payslip);
    void save();

    SharedData &m_data;
    std::optional<Employee> m_employee;
    std::optional<AppUser> m_user;
    EmployeeFormInput m_start;
    DateTime m_dateJoined;
    QList<PayComponent> m_allowances;
    QList<PayComponent> m_deductions;
    // Payslips confirmed from this form, so that a second press books nothing.
    QSet<QString> m_confirming;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_position = nullptr;
    QPushButton *m_date = nullptr;
    SegmentToggle *m_frequency = nullptr;
    AffixField *m_salary = nullptr;
    QVBoxLayout *m_allowanceRows = nullptr;
    QVBoxLayout *m_deductionRows = nullptr;
    AffixField *m_commission = nullptr;
    ToggleSwitch *m_tax = nullptr;
    AffixField *m_taxRate = nullptr;
    QPushButton *m_more = nullptr;
    QWidget *m_details = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_idNumber = nullptr;
    QLineEdit *m_emergencyName = nullptr;
    QLineEdit *m_emergencyPhone = nullptr;
    SegmentToggle *m_employment = nullptr;
    // The photo's address: uploaded at once, kept on the employee only by Save.
    QString m_photoUrl;
    AppButton *m_photo = nullptr;
    WebImageLabel *m_photoImage = nullptr;
    QLabel *m_photoNote = nullptr;
    ToggleSwitch *m_active = nullptr;
    QLabel *m_activeNote = nullptr;
    QVBoxLayout *m_payslipRows = nullptr;
    QWidget *m_payslipSection = nullptr;
    AppButton *m_access = nullptr;
    AppButton *m_save = nullptr;
};

} // namespace staff
