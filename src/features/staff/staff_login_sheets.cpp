/*
 * Builds the three bottom sheets that create or change sign-in accounts, and the coroutines that
 * open them. AccountFields supplies the role, position and home location part that the sheets
 * share. A tap on the primary button copies the widgets into a plain input struct and starts
 * runAction(), where the staff rules check it and turn it into records or a list of changes. The
 * result goes to the store, then refreshChanged() runs, the sheet finishes and a toast appears on
 * its parent. Openers wait for the sheet to close before they schedule its deletion.
 */
#include "features/staff/staff_login_sheets.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/staff/positions_screen.h"
#include "features/staff/staff_pages.h"
#include "features/staff/staff_widgets.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace staff {

// How a sheet names the roles and words the position part.
enum class AccountForm { addStaff, grantAccess, manageLogin };

// Holds the current role, position and location itself; the widgets only display them and report
// taps. It is no QObject, and its widgets' handlers capture this, so the sheet that owns the
// widgets must also own this object, as each sheet does through a unique_ptr member.
class AccountFields
{
public:
    // Appends its widgets to the given layout at once, so the caller's order of construction
    // decides where they appear. The starting values are kept even when no widget is built for
    // them, which lets the getters return an unedited value unchanged.
    AccountFields(SharedData &data, BottomSheet *sheet, QWidget *parent, QVBoxLayout *layout, AccountForm form,
                  UserRole role, const std::optional<QString> &positionId, const std::optional<QString> &locationId,
                  bool locationOnly = false)
        : m_data(data), m_sheet(sheet), m_form(form), m_role(role), m_positionId(positionId), m_location(locationId)
    {
        // With locationOnly the role chips, note and position box stay null. showRole() tests
        // m_roles before it touches any of the three.
        if (!locationOnly)
            addRoleAndPosition(parent, layout);
        // Without a business, or without its warehouse module, there is no location box and
        // locationId() keeps returning what was passed in. Saving such a form therefore leaves the
        // stored home location alone.
        const std::optional<Business> &business = data.businessProvider();
        if (business && business->modules.contains(QStringLiteral("warehouse"))) {
            // Labelled in every form: a chosen location is no hint.
            layout->addWidget(staffui::heading(QStringLiteral("Home Location"), parent));
            m_locations = new QComboBox(parent);
            m_locations->setObjectName(QStringLiteral("homeLocationBox"));
            layout->addWidget(m_locations);
            // activated fires only for a choice made by the user. Refilling the box in showRole()
            // therefore cannot overwrite m_location through this handler.
            QObject::connect(m_locations, &QComboBox::activated, m_locations,
                             [this](int) { m_location = staffui::chosenId(m_locations); });
        }
        // Has to come after both parts are built, since it is what first fills the boxes and the
        // note.
        showRole();
    }

    UserRole role() const { return m_role; }
    std::optional<QString> positionId() const { return m_positionId; }
    std::optional<QString> locationId() const { return m_location; }
    // Reads the provider at each call, so a position built while the sheet waits is found by the
    // next save.
    QList<Position> positions() const { return m_data.positionsProvider().value(); }

private:
    // Creates the chips, the note and the position box empty or with a starting choice; showRole()
    // gives them their content. The link for building a position is left out when managing a
    // login, where the note describes the way to the Positions page instead.
    void addRoleAndPosition(QWidget *parent, QVBoxLayout *layout)
    {
        const AccountForm form = m_form;
        layout->addWidget(staffui::heading(QStringLiteral("Role"), parent));
        QList<std::pair<QString, QString>> roles;
        for (UserRole r : offeredRoles())
            roles.append({UserRoleExt::storedText(r), roleName(r)});
        // The chip key is the role's stored text, so it must survive the trip through storedText()
        // and back through fromString(). A role outside offeredRoles(), such as owner, has no chip
        // here, and the owner's form skips this part.
        m_roles = new staffui::ChipRow(QStringLiteral("roleChips"), roles, UserRoleExt::storedText(m_role),
                                       [this](const QString &key) { setRole(UserRoleExt::fromString(key)); }, parent);
        layout->addWidget(m_roles);

        layout->addWidget(staffui::heading(form == AccountForm::manageLogin ? QStringLiteral("Position (optional)")
                                                                            : QStringLiteral("Permissions"),
                                           parent));
        m_permissionNote = staffui::note(QString(), parent);
        layout->addWidget(m_permissionNote);
        m_positions = new QComboBox(parent);
        m_positions->setObjectName(QStringLiteral("positionBox"));
        layout->addWidget(m_positions);
        QObject::connect(m_positions, &QComboBox::activated, m_positions,
                         [this](int) { m_positionId = staffui::chosenId(m_positions); });
        if (form != AccountForm::manageLogin) {
            auto *link = new QPushButton(QStringLiteral("+ Build a new Position"), parent);
            link->setObjectName(QStringLiteral("staffLink"));
            link->setCursor(Qt::PointingHandCursor);
            QObject::connect(link, &QPushButton::clicked, link, [this] { buildPosition(); });
            layout->addWidget(link, 0, Qt::AlignLeft);
        }
    }

    // Every form shows the role's label ("Stock Controller"), never its
    // stored name.
    static QString roleName(UserRole role) { return UserRoleExt::label(role); }

    // The role is set first because showRole() reads it for the chips, the note and the location
    // choices. The chosen position survives a change of role, but a location may not: going from
    // manager to cashier with a warehouse chosen clears m_location.
    void setRole(UserRole role)
    {
        m_role = role;
        m_location = homeLocationAfterRole(role, m_location, m_data.locationsProvider().value());
        showRole();
    }

    // Redraws everything that depends on the role from the members. It is run after construction,
    // after a change of role and after the positions page closes, so it must not change the
    // choices themselves.
    void showRole()
    {
        if (m_roles) {
            m_roles->setChosen(UserRoleExt::storedText(m_role));
            if (m_form == AccountForm::manageLogin) {
                m_permissionNote->setText(QStringLiteral("Overrides the role's normal access with a custom set of "
                                                         "permissions — set up under ⋮ → Positions."));
            } else {
                m_permissionNote->setText(QStringLiteral("Leave as-is to use ") + roleName(m_role) +
                                          QStringLiteral("'s normal access, or pick a custom set built under Positions."));
            }
            staffui::fillPositions(m_positions, roleName(m_role), positions(), m_positionId);
        }
        if (m_locations) {
            // The choices hold only locations that suit the role, while m_location may name one
            // that has since become inactive. The full list goes along so that such an id can
            // still be given a label.
            staffui::fillLocations(m_locations, homeLocationChoices(m_data.locationsProvider().value(), m_role),
                                   m_data.allLocationsProvider().value(), m_location);
        }
    }

    // "+ Build a new Position": the positions screen over the window while
    // this sheet waits out of sight; its new positions are offered after.
    void buildPosition()
    {
        // The sheet can be destroyed while the positions page is open, so the coroutine follows it
        // through a guarded pointer instead of reading m_sheet afterwards.
        QPointer<BottomSheet> sheet = m_sheet;
        runAction(m_positions, [this, sheet](QPointer<QWidget> self) -> QCoro::Task<> {
            ScreenArgs args;
            args.router = Router::of(sheet->parentWidget());
            args.data = &m_data;
            args.store = &m_data.store();
            auto *page = new PositionsScreen(args);
            sheet->hide();
            co_await Router::openPage(sheet->parentWidget(), page);
            // The sheet owns this object, so its guarded pointer also tells whether this is still
            // alive. No member may be read after the wait until this check has passed.
            if (!self || !sheet)
                co_return;
            // Refills the position box from the provider, which brings in positions made on the
            // page, and keeps the earlier choice in m_positionId. A new position is offered but
            // not chosen automatically.
            showRole();
            // The sheet was hidden above, so visibility says nothing here. isOpen() keeps a sheet
            // that finished in the meantime from being shown again.
            if (sheet->isOpen()) {
                sheet->show();
                sheet->raise();
                // The keyboard comes back to the sheet, not the screen behind it.
                m_positions->setFocus();
            }
        });
    }

    SharedData &m_data;
    BottomSheet *m_sheet;
    AccountForm m_form;
    UserRole m_role;
    std::optional<QString> m_positionId;
    std::optional<QString> m_location;
    staffui::ChipRow *m_roles = nullptr;
    QLabel *m_permissionNote = nullptr;
    QComboBox *m_positions = nullptr;
    QComboBox *m_locations = nullptr;
};

namespace {

// Throws when no business is loaded. Called inside addMember()'s store step, that error becomes
// the plain "Failed." message and nothing is written.
QString bizIdOf(SharedData &data)
{
    const std::optional<Business> &business = data.businessProvider();
    if (!business)
        throw std::runtime_error("no business");
    return business->id;
}

// Hands the frame's inner layout back through inner, which is what the callers fill. Widgets
// created with the column as parent are moved under the frame by Qt when they are added to that
// layout.
QFrame *panel(QVBoxLayout *layout, QWidget *parent, QVBoxLayout **inner)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("staffPanel"));
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(8);
    layout->addWidget(frame);
    *inner = v;
    return frame;
}

// The callers pass contentLayout() and body(), so the buttons belong to the sheet itself and not
// to the column that holds the fields.
AppButton *sheetButton(QVBoxLayout *layout, QWidget *parent, const QString &text, AppButtonVariant variant,
                       const QString &objectName, int height)
{
    auto *button = new AppButton(text, variant, parent);
    button->setObjectName(objectName);
    button->setButtonHeight(height);
    layout->addWidget(button);
    return button;
}

// Where the toast of a closed sheet goes.
QWidget *toastHost(BottomSheet *sheet)
{
    return sheet->parentWidget() ? sheet->parentWidget() : sheet;
}

// Adds a member through `store` while `button` says so: any failure there is
// the plain "Failed."; then the lists follow, the sheet closes (when it is
// still open) and says who was added.
void addMember(BottomSheet *sheet, SharedData &data, QPushButton *button, const QString &caption,
               const QString &name, const std::function<void()> &store)
{
    // The caption is put back on each way out of the store step, because the sheet stays open
    // after a failure and the same button is used to try again.
    button->setText(QStringLiteral("Adding…"));
    try {
        store();
    } catch (const AppError &) {
        // The store's own sentence (a phone number another account holds).
        button->setText(caption);
        // Passed on unchanged so the person reads the specific reason. Other standard exceptions
        // end in the general message below.
        throw;
    } catch (const std::exception &) {
        button->setText(caption);
        throw AppError(QStringLiteral("Failed."));
    }
    button->setText(caption);
    // Taken before the refresh, which may lead to the sheet being closed or destroyed. Without it
    // the isOpen() test could read a deleted object. The member is already stored by then, so
    // leaving early loses only the toast.
    const QPointer<BottomSheet> alive(sheet);
    data.refreshChanged();
    if (!alive || !alive->isOpen())
        return;
    sheet->finish(true);
    // The sheet can still be read after finish(), because the openers free it with deleteLater(),
    // which waits for the event loop. The toast goes on the parent since the sheet itself is
    // closing.
    TovraToast::show(toastHost(sheet), name.trimmed() + QStringLiteral(" added!"), ToastType::Success);
}

} // namespace

// --- "Add Staff" ---

AddStaffMemberSheet::AddStaffMemberSheet(QWidget *from, SharedData &data)
    : BottomSheet(from, 0.92), m_data(data), m_ids{generateId(), generateId()}
{
    setObjectName(QStringLiteral("addStaffSheet"));
    watchFields(true);
    QVBoxLayout *layout = staffui::sheetColumn(this);
    QWidget *column = layout->parentWidget();
    layout->addWidget(ui::label(QStringLiteral("Add Staff"), QStringLiteral("staffSheetTitle"), column));
    m_name = staffui::field(layout, QStringLiteral("Name"), QStringLiteral("staffName"), QString(), column);

    QVBoxLayout *access = nullptr;
    panel(layout, column, &access);
    // App access starts on and payroll starts off, so an untouched form already meets the rule
    // that at least one of them is chosen.
    m_access = staffui::switchRow(access, QStringLiteral("appAccessSwitch"), QStringLiteral("Give App Access"),
                                  QStringLiteral("Can sign in and use the app"), true, column);
    // The account fields share one container so that showPanels() can hide them with a single
    // call.
    m_accessFields = new QWidget(column);
    auto *accessLayout = new QVBoxLayout(m_accessFields);
    accessLayout->setContentsMargins(0, 0, 0, 0);
    accessLayout->setSpacing(8);
    m_phone = staffui::field(accessLayout, QStringLiteral("Phone"), QStringLiteral("staffPhone"),
                             QStringLiteral("08012345678"), m_accessFields);
    staffui::makePhoneField(m_phone);
    m_pin = staffui::field(accessLayout, QStringLiteral("PIN (4 digits)"), QStringLiteral("staffPin"), QString(),
                           m_accessFields);
    staffui::makePinField(m_pin);
    // Built after the phone and PIN fields because it adds its own widgets to the end of the same
    // layout. New accounts start as cashier with neither a position nor a home location.
    m_account = std::make_unique<AccountFields>(data, this, m_accessFields, accessLayout, AccountForm::addStaff,
                                                UserRole::cashier, std::nullopt, std::nullopt);
    access->addWidget(m_accessFields);

    QVBoxLayout *pay = nullptr;
    panel(layout, column, &pay);
    m_payroll = staffui::switchRow(pay, QStringLiteral("trackPayrollSwitch"), QStringLiteral("Track Payroll"),
                                   QStringLiteral("Job title, salary — pay them from this app"), false, column);
    m_payrollFields = new QWidget(column);
    auto *payLayout = new QVBoxLayout(m_payrollFields);
    payLayout->setContentsMargins(0, 0, 0, 0);
    payLayout->setSpacing(8);
    m_jobTitle = staffui::field(payLayout, QStringLiteral("Job Title (optional)"), QStringLiteral("staffJobTitle"),
                                QStringLiteral("e.g. Senior Stylist"), m_payrollFields);
    // Stays text on the sheet; buildNewStaff() parses it, and only when payroll is tracked.
    m_salary = staffui::field(payLayout, QStringLiteral("Basic Salary (optional)"), QStringLiteral("staffSalary"),
                              QStringLiteral("₦ "), m_payrollFields);
    staffui::makePhoneField(m_salary);
    payLayout->addWidget(staffui::heading(QStringLiteral("Pay Frequency"), m_payrollFields));
    // The tap handler marks the chosen chip itself, and submit() reads it back with chosen(). The
    // handler uses m_frequency, which is assigned only after the row's constructor returns, so it
    // works for later taps and not during construction.
    m_frequency = new staffui::ChipRow(QStringLiteral("payFrequencyChips"),
                                       {{Employee::frequencyWeekly, QStringLiteral("Weekly")},
                                        {Employee::frequencyBiweekly, QStringLiteral("Biweekly")},
                                        {Employee::frequencyMonthly, QStringLiteral("Monthly")}},
                                       Employee::frequencyMonthly,
                                       [this](const QString &key) { m_frequency->setChosen(key); }, m_payrollFields);
    payLayout->addWidget(m_frequency);
    payLayout->addWidget(staffui::note(QStringLiteral("Allowances, deductions, commission and tax can be set up "
                                                      "after — from this person's card."),
                                       m_payrollFields));
    pay->addWidget(m_payrollFields);
    layout->addStretch(1);

    m_save = sheetButton(contentLayout(), body(), QStringLiteral("Add Staff"), AppButtonVariant::primary,
                         QStringLiteral("addStaffButton"), 50);
    setPrimaryButton(m_save);
    connect(m_save, &QPushButton::clicked, this, &AddStaffMemberSheet::submit);
    AppButton *cancel = sheetButton(contentLayout(), body(), QStringLiteral("Cancel"), AppButtonVariant::ghost,
                                    QStringLiteral("staffCancel"), 50);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });

    connect(m_access, &QAbstractButton::toggled, this, &AddStaffMemberSheet::showPanels);
    connect(m_payroll, &QAbstractButton::toggled, this, &AddStaffMemberSheet::showPanels);
    // toggled reports changes only, so the starting state needs this one direct call. It hides the
    // payroll fields, whose switch begins off.
    showPanels();
    setInitialFocus(m_name);
}

// Defined here because the header only declares AccountFields, and unique_ptr needs the complete
// type to delete it. The same holds for the other two sheets' destructors.
AddStaffMemberSheet::~AddStaffMemberSheet() = default;

void AddStaffMemberSheet::showPanels()
{
    // Hidden fields keep what was typed; they are left out when saving.
    m_accessFields->setVisible(m_access->isChecked());
    m_payrollFields->setVisible(m_payroll->isChecked());
}

// Copies every field, hidden ones included, before the action starts. buildNewStaff() then decides
// by the two switches which of them count, so a half-typed phone does no harm when app access is
// off.
void AddStaffMemberSheet::submit()
{
    NewStaffInput input;
    input.name = m_name->text();
    input.appAccess = m_access->isChecked();
    input.phone = m_phone->text();
    input.pin = m_pin->text();
    input.role = m_account->role();
    input.positionId = m_account->positionId();
    input.locationId = m_account->locationId();
    input.trackPayroll = m_payroll->isChecked();
    input.jobTitle = m_jobTitle->text();
    input.salaryText = m_salary->text();
    input.payFrequency = m_frequency->chosen();

    runAction(this, [this, input](QPointer<QWidget>) -> QCoro::Task<> {
        // Checks run here, before addMember() changes the button. A missing business becomes an
        // empty id at this point, so the person is told about wrong input first.
        NewStaff staff = buildNewStaff(input, m_ids, m_data.businessProvider() ? m_data.businessProvider()->id
                                                                             : QString(),
                                       m_account->positions(), nowLocal());
        // The lambda borrows staff by reference, which is fine because addMember() calls it before
        // returning and does not keep it.
        addMember(this, m_data, m_save, QStringLiteral("Add Staff"), input.name, [&] {
            // Called for its exception only: it stops the write when no business is loaded, since
            // the records would otherwise carry an empty business id.
            bizIdOf(m_data);
            m_data.store().addStaffMember(staff.user, staff.employee);
        });
        co_return;
    }, m_save);
}

// --- "Grant App Access" ---

GrantAccessSheet::GrantAccessSheet(QWidget *from, SharedData &data, const Employee &employee)
    : BottomSheet(from, 0.85), m_data(data), m_employee(employee), m_userId(generateId())
{
    // The new account's id was made together with the sheet, so a second try after a failure uses
    // the same id and not a fresh one.
    setObjectName(QStringLiteral("grantAccessSheet"));
    watchFields(true);
    QVBoxLayout *layout = staffui::sheetColumn(this);
    QWidget *column = layout->parentWidget();
    layout->addWidget(ui::label(QStringLiteral("Grant App Access — ") + employee.name,
                                QStringLiteral("staffSheetTitle"), column));
    m_name = staffui::field(layout, QStringLiteral("Name"), QStringLiteral("staffName"), QStringLiteral("e.g. Obren"),
                            column);
    // Only a starting value for the login. Editing the name or phone here does not alter the
    // employee record, as buildGrantedAccess() changes just its link and its update time.
    m_name->setText(employee.name);
    m_phone = staffui::field(layout, QStringLiteral("Phone"), QStringLiteral("staffPhone"),
                             QStringLiteral("08012345678"), column);
    staffui::makePhoneField(m_phone);
    m_phone->setText(employee.phone.value_or(QString()));
    m_pin = staffui::field(layout, QStringLiteral("PIN (4 digits)"), QStringLiteral("staffPin"), QStringLiteral("****"),
                           column);
    staffui::makePinField(m_pin);
    m_account = std::make_unique<AccountFields>(data, this, column, layout, AccountForm::grantAccess,
                                                UserRole::cashier, std::nullopt, std::nullopt);
    layout->addStretch(1);

    m_save = sheetButton(contentLayout(), body(), QStringLiteral("Add Login"), AppButtonVariant::primary,
                         QStringLiteral("addLoginButton"), 50);
    setPrimaryButton(m_save);
    connect(m_save, &QPushButton::clicked, this, &GrantAccessSheet::submit);
    AppButton *cancel = sheetButton(contentLayout(), body(), QStringLiteral("Cancel"), AppButtonVariant::ghost,
                                    QStringLiteral("staffCancel"), 50);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    setInitialFocus(m_phone);
}

GrantAccessSheet::~GrantAccessSheet() = default;

// Leaves the switches and pay fields of the input at their defaults, since buildGrantedAccess()
// does not read them.
void GrantAccessSheet::submit()
{
    NewStaffInput input;
    input.name = m_name->text();
    input.phone = m_phone->text();
    input.pin = m_pin->text();
    input.role = m_account->role();
    input.positionId = m_account->positionId();
    input.locationId = m_account->locationId();

    runAction(this, [this, input](QPointer<QWidget>) -> QCoro::Task<> {
        // The checks come first; then the employee as stored now, so that
        // nothing saved meanwhile is put back.
        buildGrantedAccess(input, m_userId, m_employee, QString(), {}, nowLocal());
        addMember(this, m_data, m_save, QStringLiteral("Add Login"), input.name, [&] {
            const QString bizId = bizIdOf(m_data);
            // The copy from when the sheet opened serves only if the store no longer lists this
            // employee. Otherwise the stored record wins: if the salary went from 50000 to 60000
            // while the sheet was open, writing m_employee would bring 50000 back.
            Employee stored = m_employee;
            for (const Employee &e : m_data.store().getEmployees(bizId)) {
                if (e.id == m_employee.id)
                    stored = e;
            }
            // Built a second time, now with the real business id, the current positions and the
            // fresh employee. The earlier result was used only for its checks and dropped.
            const NewStaff staff =
                buildGrantedAccess(input, m_userId, stored, bizId, m_account->positions(), nowLocal());
            m_data.store().addStaffMember(staff.user, staff.employee);
        });
        co_return;
    }, m_save);
}

// --- "Manage Login" ---

ManageLoginSheet::ManageLoginSheet(QWidget *from, SharedData &data, const AppUser &account)
    : BottomSheet(from, 0.85), m_data(data), m_account(account)
{
    setObjectName(QStringLiteral("manageLoginSheet"));
    watchFields(true);
    QVBoxLayout *layout = staffui::sheetColumn(this);
    QWidget *column = layout->parentWidget();
    layout->addWidget(ui::label(QStringLiteral("Manage Login — ") + account.name, QStringLiteral("staffSheetTitle"),
                                column));

    // Looks for an employee record linked to this login. The link to track payroll is offered only
    // when there is none, so that one person does not get two records.
    bool tracked = false;
    for (const Employee &e : data.employeesProvider().value())
        tracked = tracked || e.linkedUserId == account.id;
    if (!tracked) {
        auto *link = new QPushButton(QStringLiteral("+ Track payroll for this person"), column);
        link->setObjectName(QStringLiteral("staffLink"));
        link->setCursor(Qt::PointingHandCursor);
        connect(link, &QPushButton::clicked, this, [this] {
            // Set before finish(), because openManageLogin() reads it as soon as the sheet has
            // closed. Edits made on the sheet are not saved on this path.
            m_wantsPayroll = true;
            finish(false);
        });
        layout->addWidget(link, 0, Qt::AlignLeft);
    }

    const bool owner = account.role == UserRole::owner;
    if (owner) {
        layout->addWidget(staffui::heading(QStringLiteral("Role"), column));
        layout->addWidget(staffui::note(QStringLiteral("👑 Owner — full access, not editable here"), column));
    }
    // The owner's form keeps only the home location.
    m_fields = std::make_unique<AccountFields>(data, this, column, layout, AccountForm::manageLogin, account.role,
                                               account.positionId, account.locationId, owner);
    // An owner gets no switch, so m_active stays null and save() falls back to the account's
    // present state.
    if (!owner) {
        QLabel *line = nullptr;
        m_active = staffui::switchRow(layout, QStringLiteral("activeSwitch"), QStringLiteral("Active"),
                                      QString(), account.isActive, column, &line);
        // Captures the row's text label, which switchRow() returned through its last argument. It
        // is called once by hand because toggled does not report the starting state.
        const auto showLine = [line](bool on) {
            line->setText(on ? QStringLiteral("Can log in and work") : QStringLiteral("Cannot log in — kept for sales history"));
        };
        showLine(account.isActive);
        connect(m_active, &QAbstractButton::toggled, this, showLine);
    }

    layout->addWidget(staffui::heading(QStringLiteral("Reset PIN"), column));
    layout->addWidget(staffui::note(QStringLiteral("For a forgotten PIN — leave blank to keep their current one."),
                                    column));
    m_pin = new QLineEdit(column);
    m_pin->setObjectName(QStringLiteral("newPinField"));
    m_pin->setPlaceholderText(QStringLiteral("New 4-digit PIN"));
    staffui::makePinField(m_pin);
    layout->addWidget(m_pin);
    layout->addStretch(1);

    m_save = sheetButton(contentLayout(), body(), QStringLiteral("Save Changes"), AppButtonVariant::primary,
                         QStringLiteral("saveLoginButton"), 52);
    setPrimaryButton(m_save);
    connect(m_save, &QPushButton::clicked, this, &ManageLoginSheet::save);
    AppButton *cancel = sheetButton(contentLayout(), body(), QStringLiteral("Cancel"), AppButtonVariant::ghost,
                                    QStringLiteral("staffCancel"), 50);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
}

ManageLoginSheet::~ManageLoginSheet() = default;

// Gathers the form and lets loginChanges() reduce it to what differs from the account as it was
// when the sheet opened. Only those differences are written, so fields left alone are not sent to
// the store.
void ManageLoginSheet::save()
{
    LoginForm form;
    const bool owner = m_account.role == UserRole::owner;
    form.role = owner ? m_account.role : m_fields->role();
    form.active = m_active ? m_active->isChecked() : m_account.isActive;
    form.positionId = owner ? m_account.positionId : m_fields->positionId();
    form.locationId = m_fields->locationId();
    form.pin = m_pin->text();

    runAction(this, [this, form](QPointer<QWidget> self) -> QCoro::Task<> {
        // Throws for a malformed PIN before anything is written, so a bad PIN also holds back the
        // other edits.
        const LoginChanges changes = loginChanges(m_account, form, m_fields->positions());
        const std::optional<AppUser> &actor = m_data.currentUserProvider();
        // Every change names who made it: with nobody signed in nothing is
        // written, and nothing is reported as done.
        if (changes.any() && !actor)
            throw AppError(QStringLiteral("Sign in again to change this login."));
        try {
            AppDatabase &store = m_data.store();
            // The writes below dereference actor, which is checked only when any() is true. any()
            // must therefore cover each of the five kinds of change tested here, and a sixth would
            // have to be added there too.
            const QString &id = m_account.id;
            if (changes.role)
                store.updateUserRole(id, *changes.role, actor->id, actor->name);
            if (changes.active)
                store.setUserActive(id, *changes.active, actor->id, actor->name);
            // The flag, not the id, says that the position changed: an empty positionId together
            // with a set flag takes the position away. The location below works the same way.
            if (changes.position)
                store.updateUserPosition(id, changes.positionId, changes.positionSet, actor->id, actor->name);
            if (changes.location)
                store.updateUserLocation(id, changes.locationId, actor->id, actor->name);
            if (changes.pin)
                store.resetUserPin(id, *changes.pin, actor->id, actor->name);
        } catch (const std::exception &) {
            // The writes are separate calls, so an earlier one may be stored when a later one
            // fails. Refreshing here too keeps the lists in step with what was saved.
            m_data.refreshChanged();
            throw AppError(QStringLiteral("Failed."));
        }
        // An unedited form also arrives here: it writes nothing, yet closes and reports the login
        // as updated.
        m_data.refreshChanged();
        if (!self || !isOpen())
            co_return;
        finish(true);
        TovraToast::show(toastHost(this), m_account.name + QStringLiteral(" updated!"), ToastType::Success);
        co_return;
    }, m_save);
}

// --- openers ---

QCoro::Task<void> openAddStaff(QWidget *from, SharedData &data)
{
    // The sheet must outlive open(), whose result is waited for, and deleteLater() leaves room for
    // code still running inside it, such as the toast after finish().
    auto *sheet = new AddStaffMemberSheet(from, data);
    co_await sheet->open();
    sheet->deleteLater();
}

// The employee is taken by value, so the coroutine owns its copy and does not depend on the
// caller's list while it waits.
QCoro::Task<void> openGrantAppAccess(QWidget *from, SharedData &data, Employee employee)
{
    auto *sheet = new GrantAccessSheet(from, data, employee);
    co_await sheet->open();
    sheet->deleteLater();
}

QCoro::Task<void> openManageLogin(QWidget *from, SharedData &data, AppUser user)
{
    // The widget that opened the sheet may be gone by the time it closes, and it is needed again
    // as the parent of the employee form.
    QPointer<QWidget> opener = from;
    auto *sheet = new ManageLoginSheet(from, data, user);
    co_await sheet->open();
    // Read before the sheet is handed over for deletion. With the flag set, the employee form
    // opens for this user without an employee, which is its "Track Payroll" case.
    const bool payroll = sheet->wantsPayroll();
    sheet->deleteLater();
    if (payroll && opener)
        co_await openEmployeeForm(opener, data, std::nullopt, user);
}

} // namespace staff
