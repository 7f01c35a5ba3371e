#pragma once

// The sheets that give people sign-in accounts and change them: "Add Staff"
// (an account, a payroll record or both), "Grant App Access — <name>" (an
// account for an employee) and "Manage Login — <name>" (role, position,
// home location, active flag, PIN). Each stores what it changes and runs the
// refresh step before it closes; the openers in staff_pages.h and
// openAddStaff() wait for it.

#include "core/widgets/bottom_sheet.h"
#include "features/staff/staff_rules.h"

#include <QCoro/QCoroFwd>

class AppButton;
class QComboBox;
class QLabel;
class QLineEdit;
class SharedData;
class ToggleSwitch;

namespace staffui {
class ChipRow;
}

namespace staff {

// The role, position and home location part of an account form.
class AccountFields;

class AddStaffMemberSheet : public BottomSheet
{
    Q_OBJECT
public:
    AddStaffMemberSheet(QWidget *from, SharedData &data);
    ~AddStaffMemberSheet() override;

private:
    void submit();
    void showPanels();

    SharedData &m_data;
    // Kept for the sheet's life: trying again writes the same rows.
    NewStaffIds m_ids;
    QLineEdit *m_name = nullptr;
    ToggleSwitch *m_access = nullptr;
    QWidget *m_accessFields = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_pin = nullptr;
    std::unique_ptr<AccountFields> m_account;
    ToggleSwitch *m_payroll = nullptr;
    QWidget *m_payrollFields = nullptr;
    QLineEdit *m_jobTitle = nullptr;
    QLineEdit *m_salary = nullptr;
    staffui::ChipRow *m_frequency = nullptr;
    AppButton *m_save = nullptr;
};

class GrantAccessSheet : public BottomSheet
{
    Q_OBJECT
public:
    GrantAccessSheet(QWidget *from, SharedData &data, const Employee &employee);
    ~GrantAccessSheet() override;

private:
    void submit();

    SharedData &m_data;
    Employee m_employee;
    QString m_userId;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_pin = nullptr;
    std::unique_ptr<AccountFields> m_account;
    AppButton *m_save = nullptr;
};

class ManageLoginSheet : public BottomSheet
{
    Q_OBJECT
public:
    ManageLoginSheet(QWidget *from, SharedData &data, const AppUser &account);
    ~ManageLoginSheet() override;

    // "+ Track payroll for this person" was tapped: the opener shows the
    // employee form for the account.
    bool wantsPayroll() const { return m_wantsPayroll; }

private:
    void save();

    SharedData &m_data;
    AppUser m_account;
    std::unique_ptr<AccountFields> m_fields;
    ToggleSwitch *m_active = nullptr;
    QLineEdit *m_pin = nullptr;
    AppButton *m_save = nullptr;
    bool m_wantsPayroll = false;
};

// "Add Staff" from the staff screen.
QCoro::Task<void> openAddStaff(QWidget *from, SharedData &data);

} // namespace staff
