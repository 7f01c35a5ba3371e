/*
 * Shows a sheet that adds or edits one employee's payroll record and, for an existing one, also
 * handles the app login and recent payslips. The constructor turns the employee into start values,
 * buildForm() puts them into widgets, and input() reads the form back for save(). The join date,
 * the allowances, the deductions and the photo address live in members rather than in widgets, so
 * code that changes one also redraws what shows it. Work that waits runs as a coroutine through
 * runAction(), and its guard is tested after a wait before the sheet is touched again.
 */
#include "features/staff/employee_form_sheet.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/date_picker_sheet.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "core/api/api_client.h"
#include "features/checkout/checkout_fields.h"
#include "features/marketing/marketing_photo.h"
#include "features/marketing/web_image.h"
#include "features/staff/pay_sheets.h"
#include "features/staff/payroll_rules.h"
#include "features/staff/payroll_style.h"
#include "features/staff/payroll_widgets.h"
#include "features/staff/staff_pages.h"
#include "shared/models/business.h"
#include "shared/models/payslip.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Keys and labels are paired by position: a new entry goes into both lists at the same place. The
// first entry is also the fallback of labelOf() and keyOf().
const QStringList kFrequencyKeys = {Employee::frequencyWeekly, Employee::frequencyBiweekly, Employee::frequencyMonthly};
const QStringList kFrequencyLabels = {QStringLiteral("Weekly"), QStringLiteral("Biweekly"), QStringLiteral("Monthly")};
const QStringList kEmploymentKeys = {Employee::typeFullTime, Employee::typePartTime, Employee::typeContract};
const QStringList kEmploymentLabels = {QStringLiteral("Full-time"), QStringLiteral("Part-time"), QStringLiteral("Contract")};

// The label at the position of `key`. A key that is not in the list shows the first label, so an
// unknown pay frequency appears as Weekly, and input() then reads it back as the weekly key.
QString labelOf(const QStringList &keys, const QStringList &labels, const QString &key)
{
    const qsizetype at = keys.indexOf(key);
    return at < 0 ? labels.first() : labels.at(at);
}

// The way back from the text on a toggle to the stored key: "Biweekly" stands at 1 in the labels
// and gives the key at 1, Employee::frequencyBiweekly. It matches the visible words, so a label
// has to be unique within its list.
QString keyOf(const QStringList &keys, const QStringList &labels, const QString &label)
{
    const qsizetype at = labels.indexOf(label);
    return at < 0 ? keys.first() : keys.at(at);
}

// With an empty `text` the hint shows in the field, as for the name in the component dialog.
QLineEdit *employeeField(const QString &objectName, const QString &hint, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setText(text);
    return edit;
}

// `field` under its label, in a box that shows and hides them together: a
// value typed or read in keeps its meaning once the hint has gone.
QWidget *labelled(const QString &label, QWidget *field, QWidget *parent)
{
    // Adding the field to the column makes this box its parent, whichever widget it was created
    // under. That is why hiding the box of the tax rate hides the field with it.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(payrollui::label(label, QStringLiteral("fieldLabel"), box));
    column->addWidget(field);
    return box;
}

// "Add Allowance" / "Add Deduction": a name and an amount.
class PayComponentDialog : public BottomSheet
{
public:
    // The caller waits for open() and then asks component(), so the dialog has to live until both
    // are done; askComponent() deletes it afterwards. The flag picks only the wording, as the
    // result does not say which kind it is.
    PayComponentDialog(QWidget *from, bool allowance) : BottomSheet(from, Placement::Centre, 0)
    {
        setObjectName(QStringLiteral("payComponentDialog"));
        watchFields(true);
        payrollStyle::scope(body());
        contentLayout()->addWidget(payrollui::label(
            allowance ? QStringLiteral("Add Allowance") : QStringLiteral("Add Deduction"), QStringLiteral("dialogTitle"),
            body()));
        m_name = employeeField(QStringLiteral("componentName"),
                               allowance ? QStringLiteral("e.g. Housing, Transport")
                                         : QStringLiteral("e.g. Pension, Loan Repayment"),
                               QString(), body());
        contentLayout()->addWidget(labelled(QStringLiteral("Name"), m_name, body()));
        m_amount = payrollui::amountField(QStringLiteral("componentAmount"), QStringLiteral("Amount"),
                                          QStringLiteral("₦ "), QString(), body());
        contentLayout()->addWidget(labelled(QStringLiteral("Amount"), m_amount, body()));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
        cancel->setObjectName(QStringLiteral("componentCancel"));
        auto *add = new AppButton(QStringLiteral("Add"), AppButtonVariant::primary, body());
        add->setObjectName(QStringLiteral("componentAdd"));
        // The stretch in front takes the free width, so the two buttons keep their own size at the
        // right edge.
        for (AppButton *b : {cancel, add}) {
            b->setFullWidth(false);
            b->setButtonHeight(44);
            buttons->addWidget(b);
        }
        contentLayout()->addLayout(buttons);
        setPrimaryButton(add);
        setInitialFocus(m_name);
        connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
        connect(add, &QPushButton::clicked, this, [this] {
            // payComponent() decides whether the two texts make a component. When it gives none
            // the dialog stays open with what was typed, and another press of Add tries again.
            m_component = staff::payComponent(m_name->text(), m_amount->text());
            if (m_component)
                finish(true);
        });
    }
    // Holds a value only once Add was pressed with texts that were accepted; a refused try leaves
    // it empty.
    std::optional<PayComponent> component() const { return m_component; }

private:
    QLineEdit *m_name;
    AffixField *m_amount;
    std::optional<PayComponent> m_component;
};

} // namespace

namespace staff {

// Whether `employee` holds a value decides between adding and editing for the whole life of the
// sheet: the title, the Active switch, the app access and the payslips depend on it, and nothing
// here fills it in later.
EmployeeFormSheet::EmployeeFormSheet(QWidget *from, SharedData &data, const std::optional<Employee> &employee,
                                     const std::optional<AppUser> &user)
    : BottomSheet(from, 0.94), m_data(data), m_employee(employee), m_user(user)
{
    setObjectName(QStringLiteral("employeeForm"));
    // What is typed here is not thrown away without a question.
    watchFields(true);
    // m_start keeps the values the form opened with. The four copies below are what editing
    // changes, and they are set before buildForm(), which already draws the date, the component
    // rows and the photo from them.
    m_start = employeeFormStart(employee, user, nowLocal());
    m_dateJoined = m_start.dateJoined;
    m_allowances = m_start.allowances;
    m_deductions = m_start.deductions;
    m_photoUrl = m_start.photoUrl;
    buildForm();
}

// Creates the widgets once, from top to bottom, with their start values. The title and the Save
// and Cancel buttons are placed outside the scroll area, so they stay in view while the fields
// scroll. The widgets for Active, app access and payslips are made only for an existing employee,
// and code shared with the add form has to test for them.
void EmployeeFormSheet::buildForm()
{
    payrollStyle::scope(body());
    contentLayout()->addWidget(payrollui::label(
        m_employee ? QStringLiteral("Edit Employee") : QStringLiteral("Track Payroll"), QStringLiteral("sheetTitle"),
        body()));

    auto *scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("payrollScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("payrollScrollHost"));
    auto *form = new QVBoxLayout(host);
    form->setContentsMargins(0, 0, 6, 0);
    form->setSpacing(8);
    // The host has its layout by now, as QScrollArea asks; content whose layout is added after
    // this call may not become visible.
    scroll->setWidget(host);
    contentLayout()->addWidget(scroll, 1);

    m_name = employeeField(QStringLiteral("employeeName"), QStringLiteral("Full name"), m_start.name, host);
    m_phone = employeeField(QStringLiteral("employeePhone"), QStringLiteral("Phone (optional)"), m_start.phone, host);
    // A hint for on-screen keyboards, not a check: letters typed on a real keyboard or pasted
    // still get in, and save() does not test the number either.
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_position = employeeField(QStringLiteral("employeePosition"), QStringLiteral("Position (e.g. Senior Stylist)"),
                               m_start.position, host);
    form->addWidget(labelled(QStringLiteral("Full name"), m_name, host));
    form->addWidget(labelled(QStringLiteral("Phone (optional)"), m_phone, host));
    form->addWidget(labelled(QStringLiteral("Position"), m_position, host));

    m_date = new QPushButton(host);
    m_date->setObjectName(QStringLiteral("dateBox"));
    m_date->setCursor(Qt::PointingHandCursor);
    m_date->setText(QStringLiteral("📅  Joined: ") + formatDate(m_dateJoined));
    connect(m_date, &QPushButton::clicked, this, &EmployeeFormSheet::pickDateJoined);
    form->addWidget(m_date);

    form->addWidget(payrollui::label(QStringLiteral("PAY FREQUENCY"), QStringLiteral("sectionHead"), host));
    m_frequency = new SegmentToggle(kFrequencyLabels, labelOf(kFrequencyKeys, kFrequencyLabels, m_start.payFrequency),
                                    host);
    m_frequency->setObjectName(QStringLiteral("payFrequency"));
    // The toggle's own signal sets its selection, which is where input() later reads the frequency
    // from.
    connect(m_frequency, &SegmentToggle::changed, m_frequency, &SegmentToggle::setSelected);
    form->addWidget(m_frequency);

    m_salary = payrollui::amountField(QStringLiteral("basicSalary"), QStringLiteral("Basic salary"), QStringLiteral("₦ "),
                                      QString(), host);
    // The field is created empty and gets its text only after the digits are set, so the start
    // salary goes in under the same setting as an amount typed later.
    m_salary->setAmountDigits(2);
    m_salary->setText(m_start.salaryText);
    form->addWidget(labelled(QStringLiteral("Basic salary"), m_salary, host));

    // Two passes build the two groups alike: true stands for allowances and false for deductions.
    // The same flag, with the same meaning, runs through askComponent(), addComponent() and
    // showComponents().
    for (const bool allowance : {true, false}) {
        auto *head = new QHBoxLayout;
        head->addWidget(payrollui::label(allowance ? QStringLiteral("ALLOWANCES") : QStringLiteral("DEDUCTIONS"),
                                         QStringLiteral("sectionHead"), host),
                        1);
        auto *add = new QPushButton(QStringLiteral("+ Add"), host);
        add->setObjectName(allowance ? QStringLiteral("addAllowance") : QStringLiteral("addDeduction"));
        ui::setStyleProperty(add, "kind", QStringLiteral("addComponent"));
        add->setCursor(Qt::PointingHandCursor);
        // The flag is captured by value, since the loop variable is gone by the time the button is
        // pressed.
        connect(add, &QPushButton::clicked, this, [this, allowance] { askComponent(allowance); });
        head->addWidget(add);
        form->addLayout(head);
        auto *rows = new QVBoxLayout;
        rows->setSpacing(6);
        form->addLayout(rows);
        (allowance ? m_allowanceRows : m_deductionRows) = rows;
    }
    // Has to follow the loop: it clears and fills both row layouts in one call, so both must
    // exist.
    showComponents();

    m_commission = payrollui::amountField(QStringLiteral("commissionPercent"),
                                          QStringLiteral("Commission on services performed"), QString(),
                                          QStringLiteral("%"), host);
    m_commission->setText(m_start.commissionText);
    form->addWidget(labelled(QStringLiteral("Commission on services performed"), m_commission, host));
    form->addWidget(payrollui::label(
        QStringLiteral("Commission applies to services this employee personally performs (0 for none)."),
        QStringLiteral("fieldNote"), host));

    // Lays out a title, a note below it and a switch at the right, and hands the switch and the
    // note back through the two pointers. The note starts empty for the caller to fill, because
    // the one for Active changes with its switch while the one for tax stays the same.
    const auto switchRow = [host, form](ToggleSwitch **toggle, const QString &objectName, const QString &title,
                                        QLabel **note) {
        auto *row = new QHBoxLayout;
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(payrollui::label(title, QStringLiteral("rowName"), host));
        *note = payrollui::label(QString(), QStringLiteral("rowSub"), host);
        text->addWidget(*note);
        row->addLayout(text, 1);
        *toggle = new ToggleSwitch(host);
        (*toggle)->setObjectName(objectName);
        row->addWidget(*toggle, 0, Qt::AlignVCenter);
        form->addLayout(row);
    };
    QLabel *taxNote = nullptr;
    switchRow(&m_tax, QStringLiteral("deductTax"), QStringLiteral("Deduct Tax"), &taxNote);
    taxNote->setText(QStringLiteral("Simplified flat-rate % of gross pay — not full statutory PAYE bands."));
    m_tax->setChecked(m_start.taxEnabled);
    m_taxRate = payrollui::amountField(QStringLiteral("taxRate"), QStringLiteral("Tax rate"), QString(),
                                       QStringLiteral("%"), host);
    m_taxRate->setText(m_start.taxText);
    QWidget *taxRateBox = labelled(QStringLiteral("Tax rate"), m_taxRate, host);
    // The switch got its state before the connection below is made, so the first visibility is set
    // by hand. Switching tax off only hides the rate: the text stays in the field and input()
    // still reads it, next to a taxEnabled of false.
    taxRateBox->setVisible(m_start.taxEnabled);
    connect(m_tax, &QAbstractButton::toggled, taxRateBox, &QWidget::setVisible);
    form->addWidget(taxRateBox);

    m_more = new QPushButton(QStringLiteral("+ More Details (address, ID, emergency contact, photo)"), host);
    m_more->setObjectName(QStringLiteral("moreDetails"));
    m_more->setCursor(Qt::PointingHandCursor);
    form->addWidget(m_more, 0, Qt::AlignLeft);
    m_details = new QWidget(host);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    details->addWidget(payrollui::label(QStringLiteral("MORE DETAILS"), QStringLiteral("sectionHead"), m_details));
    auto *photoRow = new QHBoxLayout;
    photoRow->setSpacing(12);
    m_photo = new AppButton(QString(), AppButtonVariant::ghost, m_details);
    m_photo->setObjectName(QStringLiteral("employeePhoto"));
    m_photo->setFullWidth(false);
    m_photo->setButtonHeight(56);
    m_photo->setFixedSize(56, 56);
    auto *photoLayout = new QVBoxLayout(m_photo);
    photoLayout->setContentsMargins(0, 0, 0, 0);
    m_photoImage = new WebImageLabel(QStringLiteral("📷"), m_photo);
    m_photoImage->setObjectName(QStringLiteral("employeePhotoImage"));
    m_photoImage->setAlignment(Qt::AlignCenter);
    m_photoImage->setFixedSize(56, 56);
    // An ellipse in a 56 by 56 square is a circle, so the picture is cut round. The mask is in
    // fixed pixels and has to change together with the size of the label.
    m_photoImage->setMask(QRegion(0, 0, 56, 56, QRegion::Ellipse));
    // The picture covers the whole button, so mouse events pass through it and the press reaches
    // the button underneath.
    m_photoImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    photoLayout->addWidget(m_photoImage);
    connect(m_photo, &QPushButton::clicked, this, &EmployeeFormSheet::pickPhoto);
    photoRow->addWidget(m_photo);
    m_photoNote = payrollui::label(QString(), QStringLiteral("rowSub"), m_details);
    photoRow->addWidget(m_photoNote, 1);
    details->addLayout(photoRow);
    // Needs both the picture and the note beside it, so it comes after the two are made.
    showPhoto();
    m_address = employeeField(QStringLiteral("employeeAddress"), QStringLiteral("Home address (optional)"),
                              m_start.address, m_details);
    m_idNumber = employeeField(QStringLiteral("employeeIdNumber"), QStringLiteral("ID/NIN number (optional)"),
                               m_start.idNumber, m_details);
    details->addWidget(labelled(QStringLiteral("Home address (optional)"), m_address, m_details));
    details->addWidget(labelled(QStringLiteral("ID/NIN number (optional)"), m_idNumber, m_details));
    auto *emergency = new QHBoxLayout;
    m_emergencyName = employeeField(QStringLiteral("emergencyName"), QStringLiteral("Emergency contact name"),
                                    m_start.emergencyContactName, m_details);
    m_emergencyPhone = employeeField(QStringLiteral("emergencyPhone"), QStringLiteral("Emergency contact phone"),
                                     m_start.emergencyContactPhone, m_details);
    m_emergencyPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    emergency->addWidget(labelled(QStringLiteral("Emergency contact name"), m_emergencyName, m_details), 1);
    emergency->addWidget(labelled(QStringLiteral("Emergency contact phone"), m_emergencyPhone, m_details), 1);
    details->addLayout(emergency);
    m_employment = new SegmentToggle(kEmploymentLabels,
                                     labelOf(kEmploymentKeys, kEmploymentLabels, m_start.employmentType), m_details);
    m_employment->setObjectName(QStringLiteral("employmentType"));
    connect(m_employment, &SegmentToggle::changed, m_employment, &SegmentToggle::setSelected);
    details->addWidget(m_employment);
    form->addWidget(m_details);
    connect(m_more, &QPushButton::clicked, this, &EmployeeFormSheet::showMoreDetails);
    // Closed at first, but the fields inside already hold their start values and input() reads
    // them hidden or not. Saving without opening the details therefore hands back the stored
    // address, ID number and contacts instead of blanks.
    m_details->setVisible(false);
    if (m_employee && staff::showsMoreDetails(*m_employee))
        showMoreDetails();

    if (m_employee) {
        QLabel *activeNote = nullptr;
        switchRow(&m_active, QStringLiteral("employeeActive"), QStringLiteral("Active"), &activeNote);
        m_activeNote = activeNote;
        m_active->setChecked(m_start.active);
        const auto noteActive = [this](bool on) {
            m_activeNote->setText(on ? QStringLiteral("Currently employed")
                                     : QStringLiteral("No longer employed — kept for payroll/sales history"));
        };
        // The switch was set before the connection below, and toggled is sent only on a change, so
        // the first text is put in by hand.
        noteActive(m_start.active);
        connect(m_active, &QAbstractButton::toggled, this, noteActive);

        form->addWidget(payrollui::label(QStringLiteral("APP ACCESS"), QStringLiteral("sectionHead"), host));
        m_access = new AppButton(QString(), AppButtonVariant::ghost, host);
        m_access->setObjectName(QStringLiteral("appAccessButton"));
        m_access->setButtonHeight(44);
        connect(m_access, &QPushButton::clicked, this, &EmployeeFormSheet::appAccess);
        form->addWidget(m_access);
        // The button was made without a text; its caption depends on the employee's login and is
        // worked out here.
        showAppAccess();

        m_payslipSection = new QWidget(host);
        auto *section = new QVBoxLayout(m_payslipSection);
        section->setContentsMargins(0, 0, 0, 0);
        section->setSpacing(6);
        section->addWidget(payrollui::label(QStringLiteral("RECENT PAYSLIPS"), QStringLiteral("sectionHead"),
                                            m_payslipSection));
        m_payslipRows = new QVBoxLayout;
        m_payslipRows->setSpacing(6);
        section->addLayout(m_payslipRows);
        form->addWidget(m_payslipSection);
        // Each change the provider announces rebuilds the rows, wherever it came from. With the
        // sheet as the receiver, Qt drops the connection when the sheet is destroyed.
        connect(&m_data.payslipsProvider(), &SharedValue::changed, this, &EmployeeFormSheet::showPayslips);
        showPayslips();
        // A pending payslip may have been confirmed on another computer: the
        // service's payslips are read, so it is not offered here again.
        const QList<Payslip> recent = recentPayslips(m_data.payslipsProvider().value(), m_employee->id);
        if (std::any_of(recent.cbegin(), recent.cend(), [](const Payslip &p) { return !p.paid; })) {
            // The read runs on while the form is already in use. Nothing is drawn after it here:
            // what it brings reaches the rows through the provider's signal connected above.
            runAction(m_payslipSection, [this, bizId = m_employee->bizId](QPointer<QWidget>) -> QCoro::Task<> {
                co_await readPayrollNow(m_data, bizId);
            });
        }
    }
    // Takes the spare height, so the rows stay together at the top when the form is shorter than
    // the sheet.
    form->addStretch(1);

    m_save = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, body());
    m_save->setObjectName(QStringLiteral("saveEmployee"));
    m_save->setButtonHeight(52);
    contentLayout()->addWidget(m_save);
    setPrimaryButton(m_save);
    connect(m_save, &QPushButton::clicked, this, &EmployeeFormSheet::save);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
    cancel->setObjectName(QStringLiteral("employeeCancel"));
    contentLayout()->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    setInitialFocus(m_name);
}

// Takes the form as it stands and changes nothing. The salary, the commission and the tax rate
// leave here as the texts in their fields, with no check; save() passes them to buildEmployee() in
// that form.
EmployeeFormInput EmployeeFormSheet::input() const
{
    EmployeeFormInput in;
    in.name = m_name->text();
    in.phone = m_phone->text();
    in.position = m_position->text();
    in.dateJoined = m_dateJoined;
    in.payFrequency = keyOf(kFrequencyKeys, kFrequencyLabels, m_frequency->selected());
    in.salaryText = m_salary->text();
    in.allowances = m_allowances;
    in.deductions = m_deductions;
    in.commissionText = m_commission->text();
    in.taxEnabled = m_tax->isChecked();
    in.taxText = m_taxRate->text();
    // The add form has no Active switch, so a new employee counts as active.
    in.active = m_active ? m_active->isChecked() : true;
    in.address = m_address->text();
    in.emergencyContactName = m_emergencyName->text();
    in.emergencyContactPhone = m_emergencyPhone->text();
    in.idNumber = m_idNumber->text();
    in.employmentType = keyOf(kEmploymentKeys, kEmploymentLabels, m_employment->selected());
    in.photoUrl = m_photoUrl;
    return in;
}

// One way only: nothing closes the details again. buildForm() calls it too, for an employee whom
// showsMoreDetails() picks out.
void EmployeeFormSheet::showMoreDetails()
{
    m_more->hide();
    m_details->show();
}

// Brings the picture and its note in line with m_photoUrl, so it has to follow each change of that
// member. An empty address is passed on as well, and the note then offers to add a photo instead
// of changing one.
void EmployeeFormSheet::showPhoto()
{
    m_photoImage->setAddress(m_photoUrl);
    m_photoNote->setText(m_photoUrl.isEmpty() ? QStringLiteral("Click to add a photo (optional)")
                                              : QStringLiteral("Click to change photo"));
}

// Picks a file, uploads it and puts the returned address into m_photoUrl. The employee gets the
// new photo only through save(); after a failed upload the former address and picture stay in the
// form.
void EmployeeFormSheet::pickPhoto()
{
    // runAction ignores a second tap until this one has finished.
    runAction(m_photo, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        std::optional<marketingphoto::Picked> picked;
        try {
            picked = co_await marketingphoto::pick(this);
        } catch (...) {
            // Whatever the picker threw is replaced by one message worded for the user.
            throw AppError(QStringLiteral("Could not open photo picker. Please try again."));
        }
        // Closing the picker without a choice ends quietly and is no error. The guard comes first
        // because the sheet may have gone while the picker was open, and m_photo with it.
        if (!self || !picked)
            co_return;
        m_photo->setLoading(true);
        // The picture lies over the button and would cover its loading state, so it makes way
        // until the upload is over.
        m_photoImage->hide();
        QString address;
        // A flag rather than a throw from the handler: the guard test and the reset of the button
        // below have to run after a failed upload just as after a good one, and only then is the
        // failure reported.
        bool uploaded = false;
        try {
            address = co_await m_data.api().uploadMarketingImage(picked->bytes, picked->fileName);
            uploaded = true;
        } catch (...) {
        }
        if (!self)
            co_return;
        m_photo->setLoading(false);
        m_photoImage->show();
        if (!uploaded)
            throw AppError(QStringLiteral("Could not upload photo. Check your connection."));
        m_photoUrl = address;
        showPhoto();
    });
}

// Appends without comparing names, so two allowances both called Housing stay two rows with their
// own amounts.
void EmployeeFormSheet::addComponent(bool allowance, const PayComponent &component)
{
    (allowance ? m_allowances : m_deductions).append(component);
    showComponents();
}

// Throws the rows of both groups away and makes them anew from the member lists. A row keeps no
// data of its own beyond the position it was made for, so each change to a list has to be followed
// by this call.
void EmployeeFormSheet::showComponents()
{
    for (const bool allowance : {true, false}) {
        QVBoxLayout *rows = allowance ? m_allowanceRows : m_deductionRows;
        const QList<PayComponent> &list = allowance ? m_allowances : m_deductions;
        ui::clearLayout(rows);
        if (list.isEmpty()) {
            rows->addWidget(ui::label(QStringLiteral("None added"), QStringLiteral("fieldNote")));
            // Goes on to the other group: with no allowances the deductions must still be drawn.
            continue;
        }
        for (int i = 0; i < list.size(); ++i) {
            // Has no parent yet; the layout gives it one when the finished row is added at the end
            // of the loop.
            auto *row = new QFrame;
            row->setObjectName(QStringLiteral("componentRow"));
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(12, 6, 6, 6);
            layout->addWidget(ui::label(list[i].name, QStringLiteral("rowName")), 1);
            layout->addWidget(ui::label(formatNaira(list[i].amount), QStringLiteral("rowAmount")));
            auto *remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("removeComponent"));
            remove->setText(QStringLiteral("✕"));
            remove->setCursor(Qt::PointingHandCursor);
            // The position is fixed when the row is made and holds until the next rebuild. Of
            // three rows 0, 1 and 2, removing 1 leaves two entries, and the rebuilt rows carry 0
            // and 1, so the former third row now removes position 1.
            connect(remove, &QToolButton::clicked, this, [this, allowance, i] {
                QList<PayComponent> &from = allowance ? m_allowances : m_deductions;
                // Guards against a press on a row made for a longer list than the present one.
                if (i < from.size())
                    from.removeAt(i);
                // Comes last, because the rebuild clears the very row whose button was pressed.
                showComponents();
            });
            layout->addWidget(remove);
            rows->addWidget(row);
        }
    }
}

// A component is added only if the sheet still exists, the dialog ended through Add and it holds a
// value; in the other cases both lists stay as they were.
void EmployeeFormSheet::askComponent(bool allowance)
{
    runAction(this, [this, allowance](QPointer<QWidget> self) -> QCoro::Task<> {
        auto *dialog = new PayComponentDialog(this, allowance);
        const bool added = co_await dialog->open();
        // Copied out before the dialog is given up for deletion, since it is used after that.
        const std::optional<PayComponent> component = dialog->component();
        dialog->deleteLater();
        if (!self || !added || !component)
            co_return;
        addComponent(allowance, *component);
    });
}

// Offers the days from 3650 days ago up to today, so no future date can be picked. That is ten
// times 365 days, a little less than ten calendar years because of the leap days. Closing the
// picker without a day leaves the date as it was.
void EmployeeFormSheet::pickDateJoined()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QDate today = nowLocal().date();
        // Brought to local time before the day is taken: for a moment close to midnight the
        // calendar day depends on the zone.
        const QDate initial = m_dateJoined.toLocal().date();
        const std::optional<QDate> day = co_await pickDate(this, initial, today.addDays(-3650), today);
        if (!self || !day)
            co_return;
        // The member is what input() reads and the button only shows it, so the two change
        // together.
        m_dateJoined = DateTime::fromDate(*day);
        m_date->setText(QStringLiteral("📅  Joined: ") + formatDate(m_dateJoined));
    });
}

// Works the caption out from the employee's link and the list of users, so it is called again once
// the link may have changed. The add form has no such button and nothing happens.
void EmployeeFormSheet::showAppAccess()
{
    if (!m_access || !m_employee)
        return;
    m_access->setText(appAccessCaption(*m_employee, m_data.usersProvider().value()));
}

// Offers a login to an employee without one and opens the existing login otherwise. It is reached
// only through the button that buildForm() makes for an existing employee, so m_employee holds a
// value here.
void EmployeeFormSheet::appAccess()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // A copy that lasts through the waits below; m_employee itself gets a new link at the end.
        const Employee employee = *m_employee;
        if (!employee.linkedUserId) {
            co_await openGrantAppAccess(this, m_data, employee);
        } else {
            // Holds a copy of the user rather than a pointer into the list, so a list replaced
            // while the login sheet is open does not matter to it.
            std::optional<AppUser> login;
            for (const AppUser &u : m_data.usersProvider().value()) {
                if (u.id == *employee.linkedUserId)
                    login = u;
            }
            if (!login)
                throw AppError(QStringLiteral(
                    "This login hasn't synced to this device yet — pull to refresh and try again."));
            co_await openManageLogin(this, m_data, *login);
        }
        if (!self)
            co_return;
        // The login sheets store what they change: show the stored link.
        for (const Employee &e : m_data.store().getEmployees(employee.bizId)) {
            // Only the link is taken over. The other fields of m_employee stay as they were when
            // the form opened, because save() hands it to saveEmployeeDetails() as the state to
            // compare with. If the id is not found, the link stays as it was.
            if (e.id == employee.id)
                m_employee->linkedUserId = e.linkedUserId;
        }
        showAppAccess();
    });
}

// Runs when the form is built, on each change of the provider and around a confirmation, so it
// makes the rows from nothing each time and relies on none that are already there.
void EmployeeFormSheet::showPayslips()
{
    if (!m_payslipRows || !m_employee)
        return;
    // Read before the rows go: a list read again announces itself at once,
    // and the call that announcement makes shows the rows in full; clearing
    // first would keep its rows beside the ones made here.
    const QList<Payslip> recent = recentPayslips(m_data.payslipsProvider().value(), m_employee->id);
    ui::clearLayout(m_payslipRows);
    // Hides the heading along with the rows when there are no payslips, and brings it back once
    // there are.
    m_payslipSection->setVisible(!recent.isEmpty());
    for (const Payslip &payslip : recent) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("payslipRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 6, 6, 6);
        layout->addWidget(ui::label(formatDate(payslip.paidAt), QStringLiteral("rowSub")));
        if (!payslip.paid)
            layout->addWidget(ui::label(QStringLiteral("PENDING"), QStringLiteral("pendingBadge")));
        layout->addStretch(1);
        layout->addWidget(ui::label(netPayText(payslip.netPay), QStringLiteral("rowAmount")));
        // Date, net pay and the 🧾 button stand on each row; the badge and Confirm only on an
        // unpaid one. With one paid and one pending payslip, just the second row can be confirmed.
        if (!payslip.paid) {
            auto *confirm = new AppButton(QStringLiteral("Confirm"), AppButtonVariant::accent, row);
            confirm->setObjectName(QStringLiteral("confirmPayslip"));
            confirm->setFullWidth(false);
            confirm->setButtonHeight(32);
            // A confirmation under way is remembered in the set and not in the button, because the
            // rows may be rebuilt while it runs and a new button would start enabled.
            confirm->setEnabled(!m_confirming.contains(payslip.id));
            // The payslip is captured by value: `recent` ends with this call, long before the
            // press.
            connect(confirm, &QPushButton::clicked, this, [this, payslip] { confirmPayslip(payslip); });
            layout->addWidget(confirm);
        }
        auto *share = new QToolButton(row);
        share->setObjectName(QStringLiteral("sharePayslip"));
        share->setText(QStringLiteral("🧾"));
        share->setToolTip(QStringLiteral("Show the payslip"));
        share->setCursor(Qt::PointingHandCursor);
        connect(share, &QToolButton::clicked, this, [this, payslip] {
            // Nothing follows the wait, so the guard has no use here.
            runAction(this, [this, payslip](QPointer<QWidget>) -> QCoro::Task<> {
                co_await sharePayslip(this, m_data, payslip);
            });
        });
        layout->addWidget(share);
        m_payslipRows->addWidget(row);
    }
}

// Marks the payslip as under way, reads the service's payslips, looks the id up in the store and
// books only if it is not paid there. The payslip passed in is the copy the row was made with, so
// its own `paid` may be out of date and is not asked.
void EmployeeFormSheet::confirmPayslip(const Payslip &payslip)
{
    // One confirmation per payslip: a second press, or a press while it
    // runs, books nothing.
    if (m_confirming.contains(payslip.id))
        return;
    // Goes in before the redraw, which reads the set to disable the Confirm button.
    m_confirming.insert(payslip.id);
    showPayslips();
    runAction(this, [this, payslip](QPointer<QWidget> self) -> QCoro::Task<> {
        // Confirmed on another computer meanwhile: the service's payslips
        // say so before anything is booked (this computer's when it is out
        // of reach).
        co_await readPayrollNow(m_data, payslip.bizId);
        if (!self)
            co_return;
        // Taken out now so that each redraw below shows the button as it should be. There is no
        // wait between here and the booking, so no other press can slip in even though the id has
        // left the set.
        m_confirming.remove(payslip.id);
        // Stays false when the store has no payslip with this id, and the booking then goes ahead.
        bool paidAlready = false;
        for (const Payslip &stored : m_data.store().getPayslips(payslip.bizId)) {
            if (stored.id == payslip.id)
                paidAlready = stored.paid;
        }
        if (paidAlready) {
            showPayslips();
            TovraToast::show(this, QStringLiteral("This payslip was already confirmed on another computer, so nothing "
                                                  "was booked again."),
                             ToastType::Info);
            co_return;
        }
        try {
            m_data.store().confirmPayslipPaid(payslip, *m_employee);
        } catch (...) {
            // The id has left the set, so this redraw enables Confirm again for another try; the
            // error itself goes on to runAction().
            showPayslips();
            throw;
        }
        // Providers first, rows second: the other way round the rows could still be drawn from the
        // list as it was before the booking.
        m_data.refreshChanged();
        showPayslips();
        TovraToast::show(this, QStringLiteral("Payment confirmed for ") + payslip.employeeName + QStringLiteral("."),
                         ToastType::Success);
    });
}

// Reads the form once, at the press, and works with that copy from then on. The name is the only
// field that can stop the save here: one of blanks alone is refused, while a name that passes goes
// on untrimmed in `in`.
void EmployeeFormSheet::save()
{
    const EmployeeFormInput in = input();
    if (in.name.trimmed().isEmpty()) {
        TovraToast::show(this, QStringLiteral("Enter a name"), ToastType::Error);
        return;
    }
    runAction(this, [this, in](QPointer<QWidget> self) -> QCoro::Task<> {
        m_save->setText(QStringLiteral("Saving…"));
        QString savedName;
        try {
            const std::optional<Business> &business = m_data.businessProvider();
            // Lands in the handler below like the other failures of this block, so the user sees
            // "Failed." and not this text.
            if (!business)
                throw std::runtime_error("no business");
            const Employee employee = buildEmployee(in, business->id, m_employee, m_user, nowLocal());
            // Only what was changed here goes over the stored employee; its
            // login link and last paid time win over the form's.
            m_data.store().saveEmployeeDetails(m_employee, employee);
            // Comes after the store has the employee, so that a list read again includes the
            // change.
            m_data.employeesProvider().invalidate();
            // `employee` ends with this block, but the message further down needs the name.
            savedName = employee.name;
        } catch (...) {
            // The sheet stays open with what was typed, so the button gets its own text back for
            // another try.
            m_save->setText(QStringLiteral("Save"));
            throw AppError(QStringLiteral("Failed."));
        }
        m_save->setText(QStringLiteral("Save"));
        // A sheet that has already been closed is not finished a second time and shows no message.
        if (!self || !isOpen())
            co_return;
        finish(true);
        // The sheet is on its way out after finish(), so the message goes on its parent, where it
        // can outlast it; the sheet itself serves only when there is no parent.
        TovraToast::show(parentWidget() ? parentWidget() : this, savedName + QStringLiteral(" saved!"),
                         ToastType::Success);
        co_return;
    }, m_save);
}

// Returns once the sheet has closed and does not tell a save from a cancel. `employee` and `user`
// come by value because a coroutine keeps such parameters in its own frame, whereas `from` and
// `data` have to last until the sheet is closed.
QCoro::Task<void> openEmployeeForm(QWidget *from, SharedData &data, std::optional<Employee> employee,
                                   std::optional<AppUser> user)
{
    auto *sheet = new EmployeeFormSheet(from, data, employee, user);
    co_await sheet->open();
    sheet->deleteLater();
}

} // namespace staff
