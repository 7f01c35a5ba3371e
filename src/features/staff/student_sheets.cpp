/*
 * Shows one student's fees and attendance, edits the student's details and books fee payments,
 * each in a sheet that its opener awaits. The detail sheet redraws itself whenever the shared
 * students list changes, so actions write to the store and then refresh that list instead of
 * touching the labels. Marking a day and taking a fee first read the student from the service and
 * stop if it was removed there. Work that awaits runs through runAction(), and after an await the
 * code checks that the sheet still exists before using it. The fee sheet opens on top of the
 * detail sheet, while the edit form opens only after the detail sheet has closed.
 */
#include "features/staff/student_sheets.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/chip_flow.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/date_picker_sheet.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/staff/payroll_forms.h"
#include "features/staff/payroll_style.h"
#include "features/staff/payroll_widgets.h"
#include "features/staff/students_rules.h"
#include "shared/models/business.h"
#include "shared/models/menu.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The student read from the service before a fee or a day is added to it.
QCoro::Task<AppDatabase::StudentAtService> readFromService(SharedData &data, QString studentId)
{
    // The id is copied out before the await, so nothing read from the provider's reference is
    // needed once the coroutine resumes. With no business the answer is NotRead and the service is
    // not asked; callers stop only on Removed, so they then go on with the stored student.
    const std::optional<Business> &business = data.businessProvider();
    const QString bizId = business ? business->id : QString();
    if (bizId.isEmpty())
        co_return AppDatabase::StudentAtService::NotRead;
    const AppDatabase::StudentAtService found = co_await data.store().readStudentFromServiceNow(bizId, studentId);
    // Only a successful read makes the shared list stale; after NotRead or Removed the list is
    // left as it was.
    if (found == AppDatabase::StudentAtService::Read)
        data.studentsProvider().invalidate();
    co_return found;
}

// The order matters: the form builds its status toggle from this list, and save() turns the chosen
// label back into a key by its position. save() spells out positions 0 to 2, so a fourth key added
// here would appear in the toggle but be saved as active until save() lists it too.
const QStringList kStatusKeys = {Student::statusActive, Student::statusGraduated, Student::statusDropped};

QLabel *statusChipLabel(const QString &status)
{
    QLabel *chip = ui::label(students::statusLabel(status), QStringLiteral("statusChip"));
    ui::setKind(chip, students::statusKind(status));
    return chip;
}

// Builds a small name-over-value column. `kind` goes to the value label as its style kind: the
// callers pass "paid", "owed" or an empty string. The box has no parent here; it gets one when its
// layout is placed in a widget.
QWidget *feeStat(const QString &name, const QString &value, const QString &kind)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(ui::label(name, QStringLiteral("feeStatLabel")));
    QLabel *v = ui::label(value, QStringLiteral("feeStatValue"));
    ui::setKind(v, kind);
    layout->addWidget(v);
    return box;
}

QLineEdit *studentField(const QString &objectName, const QString &hint, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setText(text);
    return edit;
}

// Used for the button's first caption and again after a new day is picked, so both read the same.
QString startDateText(const DateTime &date)
{
    return QStringLiteral("📅  Start date: ") + formatDate(date);
}

} // namespace

namespace students {

// --- detail ---

StudentDetailSheet::StudentDetailSheet(QWidget *from, SharedData &data, const Student &student)
    : BottomSheet(from, 0.88), m_data(data), m_student(student)
{
    setObjectName(QStringLiteral("studentDetail"));
    payrollStyle::scope(body());
    auto *scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("payrollScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("payrollScrollHost"));
    // This layout lives as long as the sheet, while its contents are thrown away and rebuilt by
    // each showStudent() call. Anything that has to survive a redraw must not be put in it.
    m_rows = new QVBoxLayout(host);
    m_rows->setContentsMargins(0, 0, 6, 0);
    m_rows->setSpacing(10);
    scroll->setWidget(host);
    contentLayout()->addWidget(scroll, 1);
    connect(&m_data.studentsProvider(), &SharedValue::changed, this, &StudentDetailSheet::showStudent);
    showStudent();
}

// Looks the student up by id and returns a copy. When the list no longer holds the id, for example
// after a removal, the answer is the last copy the sheet kept, so callers always get a student to
// work with.
Student StudentDetailSheet::current() const
{
    for (const Student &s : m_data.studentsProvider().current()) {
        if (s.id == m_student.id)
            return s;
    }
    return m_student;
}

void StudentDetailSheet::showStudent()
{
    // The kept copy is renewed before anything is drawn, so if the student later drops out of the
    // list, current() falls back to the newest version seen and not to the one the sheet was
    // opened with.
    m_student = current();
    const Student &s = m_student;
    ui::clearLayout(m_rows);
    auto *head = new QHBoxLayout;
    head->addWidget(payrollui::label(s.name, QStringLiteral("sheetTitle"), nullptr), 1);
    head->addWidget(statusChipLabel(s.status), 0, Qt::AlignVCenter);
    m_rows->addLayout(head);
    if (!s.program.isEmpty())
        m_rows->addWidget(payrollui::label(s.program, QStringLiteral("rowName"), nullptr));
    m_rows->addWidget(payrollui::label(QStringLiteral("Started ") + formatDate(s.startDate), QStringLiteral("rowSub"),
                                       nullptr));
    if (s.note && !s.note->isEmpty())
        m_rows->addWidget(payrollui::label(*s.note, QStringLiteral("rowSub"), nullptr));

    QVBoxLayout *panelRows = nullptr;
    // The panel is returned and its row layout comes back through the second argument. The null
    // parents here and below are fine because adding a widget to m_rows hands it to the scroll
    // area's host.
    QFrame *panel = payrollui::figuresPanel(nullptr, &panelRows);
    auto *stats = new QHBoxLayout;
    stats->addWidget(feeStat(QStringLiteral("Total Fee"), formatNaira(s.totalFee), QString()), 1);
    stats->addWidget(feeStat(QStringLiteral("Paid"), formatNaira(s.totalPaid()), QStringLiteral("paid")), 1);
    // A balance above zero is styled as owed and also brings up the payment button below; zero or
    // less is styled as paid and has no button. So 30,000 left shows both, and 0 shows neither.
    stats->addWidget(feeStat(QStringLiteral("Balance"), formatNaira(s.balance()),
                             s.balance() > 0 ? QStringLiteral("owed") : QStringLiteral("paid")),
                     1);
    panelRows->addLayout(stats);
    m_rows->addWidget(panel);

    if (s.balance() > 0) {
        auto *pay = new AppButton(QStringLiteral("💵 Record Payment"), AppButtonVariant::primary);
        pay->setObjectName(QStringLiteral("recordFeePayment"));
        pay->setButtonHeight(44);
        connect(pay, &QPushButton::clicked, this, &StudentDetailSheet::recordPayment);
        m_rows->addWidget(pay);
        // Enter records a payment while something is owed.
        setPrimaryButton(pay);
    } else {
        // The payment button of an earlier draw went with the cleared rows, so the sheet must be
        // told that it has no primary button any more, as happens when the last fee settles the
        // balance.
        setPrimaryButton(nullptr);
    }

    m_rows->addWidget(payrollui::label(QStringLiteral("ATTENDANCE"), QStringLiteral("sectionHead"), nullptr));
    auto *attendance = new QHBoxLayout;
    attendance->addWidget(payrollui::label(attendanceLine(int(s.attendanceDates.size())),
                                           QStringLiteral("attendanceLine"), nullptr),
                          1);
    // Decided once per draw: a day already marked gives a disabled button with the "Present today"
    // caption. markAttendance() tests the same thing again, since the button can be older than the
    // data.
    const bool present = s.attendedToday();
    auto *mark = new AppButton(present ? QStringLiteral("✓ Present today") : QStringLiteral("Mark present today"),
                               present ? AppButtonVariant::ghost : AppButtonVariant::primary);
    mark->setObjectName(QStringLiteral("markPresent"));
    mark->setFullWidth(false);
    mark->setButtonHeight(40);
    mark->setEnabled(!present);
    connect(mark, &QPushButton::clicked, this, &StudentDetailSheet::markAttendance);
    attendance->addWidget(mark);
    m_rows->addLayout(attendance);

    auto *actions = new QHBoxLayout;
    auto *edit = new AppButton(QStringLiteral("✎ Edit"), AppButtonVariant::ghost);
    edit->setObjectName(QStringLiteral("editStudent"));
    auto *remove = new AppButton(QStringLiteral("🗑 Remove"), AppButtonVariant::ghost);
    remove->setObjectName(QStringLiteral("removeStudent"));
    actions->addWidget(edit, 1);
    actions->addWidget(remove, 1);
    connect(edit, &QPushButton::clicked, this, [this] {
        // The flag has to be set before finish(), because closing the sheet lets the awaiting
        // showStudent() function go on and read editRequested().
        m_edit = true;
        finish(true);
    });
    connect(remove, &QPushButton::clicked, this, &StudentDetailSheet::remove);
    m_rows->addLayout(actions);
    m_rows->addStretch(1);
}

void StudentDetailSheet::markAttendance()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // Taken from the shared list at the time of the press, so a day that has been marked since
        // the last draw ends the action without a second mark.
        const Student student = current();
        if (student.attendedToday())
            co_return;
        // Online, the day is added to the student the service holds, which
        // another computer may have removed since this one last pulled.
        const AppDatabase::StudentAtService found = co_await readFromService(m_data, student.id);
        // The user may have closed the sheet during the await. `self` is tested first because
        // isOpen() may only be called on a sheet that still exists.
        if (!self || !isOpen())
            co_return;
        if (found == AppDatabase::StudentAtService::Removed)
            throw AppError(QStringLiteral("This student was removed on another computer, so the day was not "
                                          "marked here."));
        try {
            // Marked on the stored student: a fee recorded or pulled since the
            // list was read stays.
            m_data.store().markStudentPresent(student.id, nowLocal());
        } catch (...) {
            // Whatever the store throws is replaced by this short message; the original error text
            // is not shown.
            throw AppError(QStringLiteral("Failed."));
        }
        // The refreshed list triggers showStudent() through the connection made in the
        // constructor, which is how the count and the button change. Nothing is updated by hand
        // here.
        m_data.studentsProvider().invalidate();
        if (!self || !isOpen())
            co_return;
        TovraToast::show(this, QStringLiteral("Marked present today"), ToastType::Success);
        co_return;
    });
}

void StudentDetailSheet::recordPayment()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
        // The payment sheet gets a copy of the student as it is now, not the one from the last
        // draw. It is a child of this sheet and is released once open() has returned, whether the
        // payment was recorded or cancelled.
        auto *sheet = new FeePaymentSheet(this, m_data, current());
        co_await sheet->open();
        sheet->deleteLater();
    });
}

void StudentDetailSheet::remove()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const Student student = current();
        const QString title = QStringLiteral("Remove student?");
        const QString message =
            QStringLiteral("\"") + student.name + QStringLiteral("\" will be removed from your student roster.");
        const bool yes = co_await confirmAction(this, title, message, QStringLiteral("Remove"), true);
        // Answering no leaves everything untouched. After a yes the student is deleted even if
        // this sheet has closed in the meantime; only the closing and the message below depend on
        // isOpen().
        if (!self || !yes)
            co_return;
        m_data.store().deleteStudent(student.id);
        m_data.studentsProvider().invalidate();
        if (!isOpen())
            co_return;
        // The message goes on the parent, since this sheet is about to close and would take a
        // toast of its own with it. The sheet itself serves only when there is no parent.
        QWidget *host = parentWidget() ? parentWidget() : this;
        finish(true);
        TovraToast::show(host, QStringLiteral("Student removed"), ToastType::Success);
    });
}

// --- form ---

StudentFormSheet::StudentFormSheet(QWidget *from, SharedData &data, const std::optional<Student> &student)
    : BottomSheet(from, 0.9), m_data(data), m_student(student), m_startDate(student ? student->startDate : nowLocal())
{
    setObjectName(QStringLiteral("studentForm"));
    // What is typed here is not thrown away without a question.
    watchFields(true);
    payrollStyle::scope(body());
    contentLayout()->addWidget(payrollui::label(student ? QStringLiteral("Edit Student") : QStringLiteral("Add Student"),
                                                QStringLiteral("sheetTitle"), body()));
    auto *scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("payrollScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("payrollScrollHost"));
    auto *form = new QVBoxLayout(host);
    form->setContentsMargins(0, 0, 6, 0);
    form->setSpacing(8);
    scroll->setWidget(host);
    contentLayout()->addWidget(scroll, 1);

    m_name = studentField(QStringLiteral("studentName"), QStringLiteral("Full name"), student ? student->name : QString(),
                          host);
    m_phone = studentField(QStringLiteral("studentPhone"), QStringLiteral("Phone (optional)"),
                           student ? student->phone.value_or(QString()) : QString(), host);
    // This only steers on-screen keyboards; it does not filter what a hardware keyboard types or
    // what is pasted.
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_program = studentField(QStringLiteral("studentProgram"), QStringLiteral("Program (e.g. Hair Styling)"),
                             student ? student->program : QString(), host);
    form->addWidget(m_name);
    form->addWidget(m_phone);
    form->addWidget(m_program);
    m_suggestions = new QWidget(host);
    m_suggestions->setObjectName(QStringLiteral("programSuggestions"));
    // The layout installs itself on the widget, and showSuggestions() finds it again through
    // m_suggestions->layout(), so it has to exist before the first call.
    new ChipFlow(m_suggestions, 6);
    form->addWidget(m_suggestions);
    connect(m_program, &QLineEdit::textChanged, this, &StudentFormSheet::showSuggestions);
    // The program text was set before the signal was connected, so the first row of chips needs
    // this direct call.
    showSuggestions();

    m_date = new QPushButton(startDateText(m_startDate), host);
    m_date->setObjectName(QStringLiteral("dateBox"));
    m_date->setCursor(Qt::PointingHandCursor);
    connect(m_date, &QPushButton::clicked, this, &StudentFormSheet::pickStartDate);
    form->addWidget(m_date);

    m_fee = payrollui::amountField(QStringLiteral("studentFee"), QStringLiteral("Total training fee"),
                                   QStringLiteral("₦ "), QString(), host);
    // A new student's fee stays empty so that the hint shows, instead of a figure that would have
    // to be deleted first.
    if (student)
        m_fee->setText(staff::amountFieldText(student->totalFee));
    form->addWidget(m_fee);
    m_note = new QPlainTextEdit(host);
    m_note->setObjectName(QStringLiteral("studentNote"));
    m_note->setPlaceholderText(QStringLiteral("Note (optional)"));
    m_note->setPlainText(student ? student->note.value_or(QString()) : QString());
    m_note->setTabChangesFocus(true);
    // Two lines of the current font plus 32 pixels: a line spacing of 18 gives a height of 68.
    // Longer notes scroll inside the box.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 2 + 32);
    form->addWidget(m_note);
    // Status can be changed only for an existing student. For a new one m_status stays null, and
    // save() then leaves the status of its StudentInput as it was created.
    if (student) {
        form->addWidget(payrollui::label(QStringLiteral("Status"), QStringLiteral("sectionHead"), host));
        QStringList labels;
        for (const QString &key : kStatusKeys)
            labels << statusLabel(key);
        m_status = new SegmentToggle(labels, statusLabel(student->status), host);
        m_status->setObjectName(QStringLiteral("studentStatus"));
        connect(m_status, &SegmentToggle::changed, m_status, &SegmentToggle::setSelected);
        form->addWidget(m_status);
    }
    form->addStretch(1);

    m_save = new AppButton(QStringLiteral("Save Student"), AppButtonVariant::primary, body());
    m_save->setObjectName(QStringLiteral("saveStudent"));
    m_save->setButtonHeight(44);
    contentLayout()->addWidget(m_save);
    setPrimaryButton(m_save);
    connect(m_save, &QPushButton::clicked, this, &StudentFormSheet::save);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
    cancel->setObjectName(QStringLiteral("studentCancel"));
    contentLayout()->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    setInitialFocus(m_name);
}

// Runs when the form opens and after every change of the program text. Suggestions come from the
// names of the services and from the students already on the list. When the number of chips
// already fits, they are kept and only their chosen mark is renewed.
void StudentFormSheet::showSuggestions()
{
    QLayout *flow = m_suggestions->layout();
    QStringList services;
    for (const Service &s : m_data.servicesProvider().value())
        services << s.name;
    const QStringList programs = programSuggestions(services, m_data.studentsProvider().value());
    if (flow->count() != programs.size()) {
        ui::clearLayout(flow);
        for (const QString &program : programs) {
            auto *chip = new QPushButton(ui::literalCaption(program), m_suggestions);
            chip->setObjectName(QStringLiteral("programChip"));
            chip->setProperty("programChip", true);
            chip->setCursor(Qt::PointingHandCursor);
            // The program is captured by value, as the loop variable is gone by the time of a
            // click, and the plain name goes into the field, not the caption. Setting the text
            // calls showSuggestions() again, which marks this chip as chosen.
            connect(chip, &QPushButton::clicked, this, [this, program] { m_program->setText(program); });
            flow->addWidget(chip);
        }
    }
    for (int i = 0; i < flow->count(); ++i) {
        // Both sides must pass through literalCaption(), because the chip holds the converted
        // caption and not the plain name. The match is on the whole text: typing "Hair" does not
        // mark a "Hair Styling" chip.
        if (auto *chip = qobject_cast<QPushButton *>(flow->itemAt(i)->widget()))
            ui::setStyleProperty(chip, "chosen", chip->text() == ui::literalCaption(m_program->text()));
    }
    m_suggestions->setVisible(!programs.isEmpty());
}

void StudentFormSheet::pickStartDate()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QDate today = nowLocal().date();
        const QDate initial = m_startDate.toLocal().date();
        // Days are offered from 1095 days (three years of 365) before today up to 30 days after
        // it. Dismissing the picker gives no day, and the date chosen earlier stays.
        const std::optional<QDate> day = co_await pickDate(this, initial, today.addDays(-1095), today.addDays(30));
        if (!self || !day)
            co_return;
        // Changes only the form's own copy; the student gets the new date when save() runs.
        m_startDate = DateTime::fromDate(*day);
        m_date->setText(startDateText(m_startDate));
    });
}

void StudentFormSheet::save()
{
    // The fields are gathered here and then captured by value, so the action works on what was in
    // the form at the moment of the press.
    StudentInput in;
    in.name = m_name->text();
    in.phone = m_phone->text();
    in.program = m_program->text();
    in.feeText = m_fee->text();
    in.note = m_note->toPlainText();
    in.startDate = m_startDate;
    // Maps the selected label to its key by position: the third label has index 2 and gives
    // statusDropped. A label that is not found gives index -1, for which value() returns the
    // fallback, statusActive.
    if (m_status)
        in.status = kStatusKeys.value(QStringList{statusLabel(kStatusKeys[0]), statusLabel(kStatusKeys[1]),
                                                  statusLabel(kStatusKeys[2])}
                                          .indexOf(m_status->selected()),
                                      Student::statusActive);
    // Only the name is checked up front, and a name of blanks counts as empty. The fee is still
    // raw text here and is handed on to buildStudent().
    if (in.name.trimmed().isEmpty()) {
        TovraToast::show(this, QStringLiteral("Enter a name"), ToastType::Error);
        return;
    }
    runAction(this, [this, in](QPointer<QWidget> self) -> QCoro::Task<> {
        m_save->setText(QStringLiteral("Saving…"));
        QString name;
        try {
            const std::optional<Business> &business = m_data.businessProvider();
            // Thrown only to reach the catch below, which turns this, a failure in buildStudent()
            // and a failure in the store into the same message.
            if (!business)
                throw std::runtime_error("no business");
            // m_student goes to both calls: it is empty when adding and holds the student as
            // opened when editing. The name for the closing message comes from the student that
            // the store returns.
            const Student student =
                m_data.store().saveStudentDetails(m_student, buildStudent(in, business->id, m_student, nowLocal()));
            m_data.studentsProvider().invalidate();
            name = student.name;
        } catch (...) {
            // The sheet stays open after a failure, so the caption has to be put back for another
            // try.
            m_save->setText(QStringLiteral("Save Student"));
            throw AppError(QStringLiteral("Failed."));
        }
        m_save->setText(QStringLiteral("Save Student"));
        if (!self || !isOpen())
            co_return;
        QWidget *host = parentWidget() ? parentWidget() : this;
        finish(true);
        TovraToast::show(host, QStringLiteral("\"") + name + QStringLiteral("\" saved!"), ToastType::Success);
        co_return;
    }, m_save);
}

// --- fee payment ---

FeePaymentSheet::FeePaymentSheet(QWidget *from, SharedData &data, const Student &student)
    : BottomSheet(from, sheetShare::content), m_data(data), m_student(student), m_incomeId(generateId())
{
    setObjectName(QStringLiteral("feePaymentSheet"));
    watchFields(true);
    payrollStyle::scope(body());
    contentLayout()->addWidget(payrollui::label(QStringLiteral("Record Payment — ") + student.name,
                                                QStringLiteral("sheetTitle"), body()));
    auto *panel = new QFrame(body());
    panel->setObjectName(QStringLiteral("outstandingPanel"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(14, 10, 14, 10);
    panelLayout->addWidget(ui::label(QStringLiteral("Outstanding"), QStringLiteral("feeStatLabel")));
    // Worked out once from the copy passed in; the figure does not follow later changes while this
    // sheet is open.
    panelLayout->addWidget(ui::label(formatNaira(student.balance()), QStringLiteral("outstandingValue")));
    contentLayout()->addWidget(panel);
    m_amount = payrollui::amountField(QStringLiteral("feeAmount"), QStringLiteral("Amount paid"), QStringLiteral("₦ "),
                                      QString(), body());
    contentLayout()->addWidget(m_amount);
    m_record = new AppButton(QStringLiteral("Record Payment"), AppButtonVariant::primary, body());
    m_record->setObjectName(QStringLiteral("recordPayment"));
    m_record->setButtonHeight(52);
    contentLayout()->addWidget(m_record);
    setPrimaryButton(m_record);
    connect(m_record, &QPushButton::clicked, this, &FeePaymentSheet::submit);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
    cancel->setObjectName(QStringLiteral("feeCancel"));
    contentLayout()->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    setInitialFocus(m_amount);
}

void FeePaymentSheet::submit()
{
    // The amount is parsed before the action starts. Text that feeAmount() refuses shows its own
    // message at once, with the caption unchanged and the service not asked.
    double amount = 0;
    try {
        amount = feeAmount(m_amount->text());
    } catch (const AppError &error) {
        TovraToast::show(this, error.message(), ToastType::Error);
        return;
    }
    runAction(this, [this, amount](QPointer<QWidget> self) -> QCoro::Task<> {
        m_record->setText(QStringLiteral("Recording…"));
        // Online, the fee is added to the student the service holds: one
        // removed on another computer takes no fee (nothing is recorded).
        const AppDatabase::StudentAtService found = co_await readFromService(m_data, m_student.id);
        // The sheet may be gone after the await, so m_record must not be touched before this
        // check.
        if (!self || !isOpen())
            co_return;
        if (found == AppDatabase::StudentAtService::Removed) {
            m_record->setText(QStringLiteral("Record Payment"));
            throw AppError(QStringLiteral("This student was removed on another computer, so no fee was recorded "
                                          "here."));
        }
        try {
            const std::optional<Business> &business = m_data.businessProvider();
            if (!business)
                throw std::runtime_error("no business");
            IncomeRecord income =
                feeIncome(m_student, amount, business->id, m_data.effectiveLocationIdProvider(), nowLocal());
            // Replaces whatever id feeIncome() gave, and must come before the record is stored. A
            // second press in this sheet sends the same id, while a newly opened sheet makes a new
            // one, so two real payments of the same amount stay separate.
            income.id = m_incomeId;
            // The student is named by id only, so the fee is added to the stored student and not
            // to the copy this sheet was opened with.
            m_data.store().recordStudentFee(m_student.id, income);
            // A fee touches both the income and the student, so a wider refresh is used here than
            // the students list alone, which is what the other actions invalidate.
            m_data.refreshChanged();
        } catch (...) {
            m_record->setText(QStringLiteral("Record Payment"));
            throw AppError(QStringLiteral("Failed."));
        }
        m_record->setText(QStringLiteral("Record Payment"));
        if (!self || !isOpen())
            co_return;
        QWidget *host = parentWidget() ? parentWidget() : this;
        finish(true);
        // m_student can still be read after finish(): the opener releases the sheet with
        // deleteLater(), which waits for a later turn of the event loop.
        TovraToast::show(host, formatNaira(amount) + QStringLiteral(" from ") + m_student.name + QStringLiteral("!"),
                         ToastType::Success);
        co_return;
    }, m_record);
}

QCoro::Task<void> showStudent(QWidget *from, SharedData &data, Student student)
{
    // The opening widget may be destroyed while the sheet is up; the guarded pointer then turns
    // null and the form is not opened on it.
    QPointer<QWidget> opener(from);
    auto *sheet = new StudentDetailSheet(from, data, student);
    co_await sheet->open();
    const bool edit = sheet->editRequested();
    // Both answers are taken before the sheet is released. Using current() instead of `student`
    // means that a fee recorded or a day marked in the detail sheet is already in the student that
    // the form receives.
    const Student latest = sheet->current();
    sheet->deleteLater();
    if (edit && opener)
        co_await addEditStudent(opener, data, latest);
}

// Without a student the form adds one, otherwise it edits the one given. No result is returned:
// callers learn of a save through the students list, which save() invalidates.
QCoro::Task<void> addEditStudent(QWidget *from, SharedData &data, std::optional<Student> student)
{
    auto *sheet = new StudentFormSheet(from, data, student);
    co_await sheet->open();
    sheet->deleteLater();
}

} // namespace students
