/*
 * Drives the payroll and student screens as an owner would, with clicks and keys, and then checks
 * the local store and the fake service behind them. PayrollSetup holds one salon with its owner
 * signed in and a window the sheets open over; a test writes its rows, calls open(), starts a
 * sheet through run() and waits for a flag that tells when the sheet's task has ended.
 * FirstComputer is a second local store on the same service, so payments made elsewhere can be
 * played out. The sheets work asynchronously, so the helpers wait for a widget, a toast or the end
 * of running actions before a result is read.
 */
#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/reports/pdf_read.h"
#include "core/storage/app_database.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "support/wait_task.h"
#include "core/storage/background.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "features/screens.h"
#include "features/staff/employee_form_sheet.h"
#include "features/staff/pay_sheets.h"
#include "features/staff/payroll_history_screen.h"
#include "features/staff/payroll_widgets.h"
#include "features/staff/staff_pages.h"
#include "features/staff/student_sheets.h"
#include "features/staff/students_rules.h"
#include "features/staff/students_screen.h"
#include "features/staff/staff_style.h"
#include "shared/models/finance.h"
#include "shared/models/payslip.h"
#include "shared/models/student.h"
#include "shared/utils/helpers.h"
#include "support/platform_answers.h"
#include "support/discard_question.h"
#include "support/key_ring.h"
#include "support/record_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QFile>
#include <QJsonObject>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>

namespace {

// A salon with its owner signed in, and a window the sheets open over.
struct PayrollSetup : ScreenFixture
{
    // A member of the derived struct goes before its base, so the window and the sheets parented
    // to it are gone before the fixture's store is.
    QWidget window;

    // Business and owner are in place before the test body runs, so a test only adds the staff,
    // payslips or students it is about.
    PayrollSetup()
    {
        saveBusiness(QStringLiteral("salon"), {QStringLiteral("services")}, f.ownerId, at("2025-01-02T09:30:00.000"));
        signIn(UserRole::owner, {}, QStringLiteral("08030000009"), at("2025-01-02T09:30:00.000"));
    }

    // Rows a sheet should find at once are written before this. A test that changes the store
    // afterwards does so on purpose, to play a change the open sheet has not seen.
    void open()
    {
        start();
        window.resize(1280, 800);
        // The window has to be shown for real: the helpers look only at visible widgets, and a
        // child of a hidden window is never visible. The result of the wait is dropped, so a
        // window that is not exposed in time does not fail the test here.
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // Writes the employee to the store and returns a copy. A test that sets allowances, tax or a
    // login on the copy must upsert it again, or the store keeps the plain version.
    Employee staffMember(const QString &id, const QString &name, double salary, bool active = true)
    {
        Employee e;
        e.id = id;
        e.bizId = f.bizId;
        e.name = name;
        e.position = QStringLiteral("Stylist");
        e.isActive = active;
        // Joined twenty days ago, so someone never paid already has days behind them to be paid
        // for.
        e.dateJoined = nowLocal().addDays(-20);
        e.basicSalary = salary;
        e.createdAt = e.dateJoined;
        e.updatedAt = e.dateJoined;
        f.db->upsertEmployee(e);
        return e;
    }

    // Chioma learns tailoring for 60,000, of which she paid 20,000.
    Student chioma()
    {
        // The fee still owed is 60,000 − 20,000 = 40,000, the figure the detail sheet is later
        // checked against.
        Student c;
        c.id = QStringLiteral("st-1");
        c.bizId = f.bizId;
        c.name = QStringLiteral("Chioma");
        c.program = QStringLiteral("Tailoring");
        c.totalFee = 60000;
        c.payments = {{20000, nowLocal().addDays(-5)}};
        c.startDate = nowLocal().addDays(-10);
        c.createdAt = c.startDate;
        c.updatedAt = c.startDate;
        f.db->upsertStudent(c);
        return c;
    }

    // Reads the store afresh, not a list held by a screen, so it shows what was really saved.
    // Tests also use it to get an employee whose last paid time was moved by a confirmed payslip.
    Employee storedEmployee(const QString &id)
    {
        for (const Employee &e : f.db->getEmployees(f.bizId)) {
            if (e.id == id)
                return e;
        }
        // An unknown id gives a default Employee, so a row that was not saved shows up as a failed
        // compare on its fields.
        return {};
    }

    // Confirming a payslip books an expense in the payroll category. Counting these in the local
    // store is how a payment booked twice, or not at all, is noticed.
    int payrollExpenseCount()
    {
        int n = 0;
        for (const ExpenseRecord &x : f.db->getExpenses(f.bizId))
            n += x.category == ExpenseRecord::categoryPayroll ? 1 : 0;
        return n;
    }

    // The message showing now, not a history. It comes after asynchronous work, so tests poll it
    // with QTRY_COMPARE.
    QString toast() { return ToastHost::forWindow(&window)->currentMessage(); }

    // A QCoro task starts running as soon as it is called, so the caller can drop what this
    // returns and go on to work the sheet. The flag is set when the wrapped task ends, so it has
    // to outlive that task.
    static QCoro::Task<> run(QCoro::Task<> task, bool *done)
    {
        // A QCoro task can be moved but not copied, hence the move into the await.
        co_await std::move(task);
        *done = true;
    }

    // For sheets a test builds itself with new: it waits until the sheet is closed, then deletes
    // it through the event loop, so handlers still on the stack can return first.
    static QCoro::Task<> openSheet(BottomSheet *sheet)
    {
        co_await sheet->open();
        sheet->deleteLater();
    }

    // Polls until a visible widget of type T exists below root, or below the window when root is
    // null. On a timeout it returns null, which callers check with QVERIFY before they use the
    // pointer.
    template<typename T>
    T *waitFor(QWidget *root = nullptr)
    {
        T *found = nullptr;
        (void)QTest::qWaitFor([&] {
            // The loop has no early exit, so with several visible matches the last in child order
            // is returned. Hidden ones, such as a sheet that has closed but is not deleted yet,
            // are passed over.
            for (T *candidate : (root ? root : &window)->findChildren<T *>()) {
                if (candidate->isVisible())
                    found = candidate;
            }
            return found != nullptr;
        });
        return found;
    }
};

// The first computer of the business, restored from the fixture's service,
// beside the screens' computer (the fixture's store).
struct FirstComputer
{
    // Declared before the database so that it is destroyed after it: the database file is closed
    // before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QString bizId;

    // Starts from an empty database and fills it from the service, so it knows only what has
    // reached the service by then. Tests call waitForBackground() first, or an employee just
    // written on the other store could be missing here.
    explicit FirstComputer(StoreFixture &f) : bizId(f.bizId)
    {
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("tovra.db")));
        // Both stores talk through the one client, which the fixture owns. This object must
        // therefore go before the fixture, as it does when it is declared after it in a test.
        db->setApiClient(f.api.get());
        AppUser owner;
        owner.id = f.ownerId;
        owner.bizId = f.bizId;
        owner.name = QStringLiteral("Demo Owner");
        owner.phone = StoreFixture::ownerPhone;
        owner.pin = StoreFixture::ownerPin;
        owner.role = UserRole::owner;
        owner.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
        // Blocks until the restore has ended, so the employees can be read as soon as the
        // constructor returns.
        waitTask(db->restoreFromCloud(Business::fromJson(f.fake.business()), owner));
    }

    // The same lookup as storedEmployee(), but in this computer's own store: the two can differ
    // until both have sent and pulled.
    Employee employee(const QString &id)
    {
        for (const Employee &e : db->getEmployees(bizId))
            if (e.id == id)
                return e;
        return {};
    }

    // Sends what waits in its outbox, as its sync would.
    void send(StoreFixture &f)
    {
        // Lets background work already under way finish before the outbox is sent. Until send() is
        // called, a payslip made here is unknown to the service and so to the other computer.
        f.waitForBackground();
        waitTask(background::sendPendingCalls(*db));
    }
};

// Counts at the service, while payrollExpensesIn() counts in one store. A payment booked twice may
// show in only one of these places, so the two-computer tests look at both.
int payrollExpensesAt(StoreFixture &f)
{
    int n = 0;
    for (const QJsonObject &x : f.fake.collection(QStringLiteral("/api/finance/expenses/")))
        n += x.value(QStringLiteral("category")).toString() == ExpenseRecord::categoryPayroll ? 1 : 0;
    return n;
}

// Takes the database as an argument so that the same count can be made on either computer.
int payrollExpensesIn(AppDatabase &db, const QString &bizId)
{
    int n = 0;
    for (const ExpenseRecord &x : db.getExpenses(bizId))
        n += x.category == ExpenseRecord::categoryPayroll ? 1 : 0;
    return n;
}

// Returns the first visible button of that name in child order, or null. Tests use the null as
// proof that an action is not offered, whether the button is hidden or was never made. A disabled
// button is still returned.
QAbstractButton *payrollButton(QWidget *root, const QString &name)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>(name)) {
        if (b->isVisible())
            return b;
    }
    return nullptr;
}

// Waits for the button to show, then clicks its middle. True means only that a click was sent: a
// disabled button takes no action, so the effect has to be checked separately.
bool press(QWidget *root, const QString &name)
{
    QAbstractButton *b = nullptr;
    (void)QTest::qWaitFor([&] { return (b = payrollButton(root, name)) != nullptr; });
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

void fill(QWidget *root, const QString &name, const QString &text)
{
    // Looks the field up without asking whether it is visible. A failed QVERIFY2 leaves only this
    // helper; the test is marked as failed, but its next statement still runs.
    auto *field = root->findChild<QLineEdit *>(name);
    QVERIFY2(field, qPrintable(name));
    // Cleared first, then typed key by key instead of set at once, so the field's handling of
    // typed text runs as it would for a person.
    field->clear();
    QTest::keyClicks(field, text);
}

// Texts of the visible labels with this name, in child order; the list is empty when none shows.
// One name can serve many labels, so tests either look for a text in the list or compare the whole
// list.
QStringList labelTexts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>(name)) {
        if (l->isVisible())
            out << l->text();
    }
    return out;
}

void snap(QWidget &window, const QString &name)
{
    // Taken at a wide and a narrower size. The window is then put back to the size open() gave it,
    // so later clicks meet the same layout as before the picture.
    shots::take(window, name, {QSize(1280, 800), QSize(1024, 700)}, 300);
    window.resize(1280, 800);
    // A short run of the event loop, so the layout follows the new size before the test goes on.
    QTest::qWait(50);
}

} // namespace

// Each test builds its own PayrollSetup, so no rows pass from one to the next. What they share is
// process-wide: the theme, the count of running actions and the toast's display time.
class TestPayrollPages : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test makes a widget, so all of them are built with the theme and the
    // area styles in place.
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
    }
    void cleanup()
    {
        // Runs after each test, and after each data row, once the test's own objects are gone. An
        // action still running then fails that test here instead of disturbing the next one.
        QTRY_COMPARE(runningActions(), 0);
        ToastHost::setDisplayTime(std::chrono::milliseconds(3000));
    }

    // The form opened before a login was granted and a payslip confirmed
    // saves without putting either back, and keeps a salary's decimals
    // while its text is untouched. "Confirm" books one expense.
    void theEmployeeFormSavesOverWhatChangedMeanwhile()
    {
        PayrollSetup s;
        // The salary has decimals on purpose: the form shows whole naira, so a save that read the
        // text back would be seen to lose them.
        Employee ngozi = s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Ngozi"), 50000.75);
        ngozi.allowances = {{QStringLiteral("Transport"), 5000}};
        ngozi.emergencyContactPhone = QStringLiteral("08031234567");
        s.f.db->upsertEmployee(ngozi);
        // Made before the form opens, so the form has a pending payslip to confirm. Its period end
        // is needed further down.
        const Payslip pending = s.f.db->generatePayslip(ngozi, s.f.bizId);
        s.open();
        bool done = false;
        PayrollSetup::run(staff::openEmployeeForm(&s.window, *s.data, ngozi), &done);
        auto *form = s.waitFor<staff::EmployeeFormSheet>();
        QVERIFY(form);
        auto *salary = form->findChild<QLineEdit *>("basicSalary");
        // 50,000.75 is shown rounded to 50,001.
        QCOMPARE(salary->text(), QStringLiteral("50,001"));
        // Typed over, it is grouped as it is typed.
        salary->selectAll();
        QTest::keyClicks(salary, QStringLiteral("60000"));
        QCOMPARE(salary->text(), QStringLiteral("60,000"));
        salary->selectAll();
        QTest::keyClicks(salary, QStringLiteral("50,001")); // back as it was: the stored 50,000.75 stays
        QVERIFY(!form->findChild<QWidget *>("employeeAddress")->isVisible()); // a phone alone keeps details hidden
        QCOMPARE(payrollButton(form, "appAccessButton")->text(), QStringLiteral("📱 Grant App Access"));
        QVERIFY(labelTexts(form, "pendingBadge").contains(QStringLiteral("PENDING")));
        snap(s.window, QStringLiteral("payroll_employee_form"));

        // A login is granted elsewhere while the form is open.
        Employee linked = s.storedEmployee(ngozi.id);
        // Written straight to the store, behind the form's back. The form still holds the employee
        // as passed in, without a login, so saving that copy whole would wipe user-7.
        linked.linkedUserId = QStringLiteral("user-7");
        s.f.db->upsertEmployee(linked);

        auto *confirm = payrollButton(form, "confirmPayslip");
        QVERIFY(confirm);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(s.toast(), QStringLiteral("Payment confirmed for Ngozi."));
        // Counted before the form is saved and again after it: confirming books the expense, and
        // saving the employee must not add another.
        QCOMPARE(s.payrollExpenseCount(), 1);
        QTRY_VERIFY(!payrollButton(form, "confirmPayslip")); // paid: no second press

        form->findChild<QLineEdit *>("employeePosition")->setText(QStringLiteral("Senior Stylist"));
        QVERIFY(press(form, "saveEmployee"));
        QTRY_VERIFY(done);
        const Employee stored = s.storedEmployee(ngozi.id);
        QCOMPARE(stored.position, QStringLiteral("Senior Stylist"));
        // 60000 was typed and then 50,001 put back. The exact compare shows that text equal to the
        // opening text counts as untouched, so the stored decimals win over the rounded figure.
        QCOMPARE(stored.basicSalary, 50000.75);
        QCOMPARE(stored.linkedUserId, std::optional<QString>(QStringLiteral("user-7")));
        // Confirming sets the last paid time to the end of the payslip's period, not to the moment
        // the button was pressed. The form was opened before that, so this also shows that its
        // save did not put the old value back.
        QCOMPARE(stored.lastPaidAt, std::optional<DateTime>(pending.periodEnd));
        QCOMPARE(stored.allowances.size(), 1);
        QCOMPARE(s.payrollExpenseCount(), 1);
        QTRY_COMPARE(s.toast(), QStringLiteral("Ngozi saved!"));
    }

    // An employee with a paid payslip and one waiting to be confirmed: the
    // form, opened while the payslips are to be read again (one was just
    // written), lists each once, and still does when the service's
    // payslips cannot be read to show them again.
    void theEmployeeFormListsEachPayslipOnce()
    {
        PayrollSetup s;
        const Employee ada = s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Ada"), 50000);
        const Payslip paid = s.f.db->generatePayslip(ada, s.f.bizId);
        // The employee is read again before each step because confirming moves the last paid time
        // in the store. The second payslip is made from that newer state and stays pending.
        s.f.db->confirmPayslipPaid(paid, s.storedEmployee(ada.id));
        s.f.db->generatePayslip(s.storedEmployee(ada.id), s.f.bizId);
        QVERIFY(s.f.waitForBackground());
        // Asks the table itself, so the test is sure to start from two rows before it counts what
        // the form shows.
        QCOMPARE(s.f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM payslips WHERE employee_id = ?"), {ada.id}).toInt(),
                 2);
        // The service drops the connection when payslips are asked for, so the form is left with
        // the two rows in the local store.
        s.f.fake.scriptReply(ApiClient::payslipsPath(), FakeService::Reply{.dropConnection = true}, -1);
        s.open();
        // Makes the payslip list stale just before the form opens, so the form is built while the
        // list is being read again.
        s.data->payslipsProvider().invalidate();
        bool done = false;
        PayrollSetup::run(staff::openEmployeeForm(&s.window, *s.data, s.storedEmployee(ada.id)), &done);
        auto *form = s.waitFor<staff::EmployeeFormSheet>();
        QVERIFY(form);
        // The form's attempt to read from the service has ended here, so rows added twice by a
        // second fill would be there to count.
        QTRY_COMPARE(runningActions(), 0);
        int shown = 0;
        for (QWidget *row : form->findChildren<QWidget *>(QStringLiteral("payslipRow")))
            shown += row->isVisible() ? 1 : 0;
        QCOMPARE(shown, 2);
        // One of the two payslips is paid, so a single PENDING badge is right; two would mean the
        // waiting one is listed twice.
        QCOMPARE(labelTexts(form, "pendingBadge").size(), 1);
        QVERIFY(press(form, "employeeCancel"));
        QTRY_VERIFY(done);
    }

    // Every field of the employee form keeps a label above it, so a value
    // read in ("50001", "08031234567") says what it is once the hint is gone.
    void everyEmployeeFieldIsLabelled()
    {
        PayrollSetup s;
        Employee ngozi = s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Ngozi"), 50000);
        // With tax on, the tax rate field is shown; with an address stored, the form opens with
        // its further details unfolded. Without these two values some fields in the table would be
        // hidden and fail the visibility check.
        ngozi.taxEnabled = true;
        ngozi.address = QStringLiteral("12 Allen Avenue");
        s.f.db->upsertEmployee(ngozi);
        s.open();
        bool done = false;
        PayrollSetup::run(staff::openEmployeeForm(&s.window, *s.data, ngozi), &done);
        auto *form = s.waitFor<staff::EmployeeFormSheet>();
        QVERIFY(form);
        // The label in the same box as the field, above it.
        const auto labelOf = [](QWidget *field) {
            const QLayout *box = field->parentWidget()->layout();
            // The field's place in its parent's layout, or −1 when there is no layout. Only a
            // place above 0 has something before it: a field at 1 takes the label at 0, while a
            // field at 0 or −1 gives an empty string.
            const int at = box ? box->indexOf(field) : -1;
            auto *label = at > 0 ? qobject_cast<QLabel *>(box->itemAt(at - 1)->widget()) : nullptr;
            return label ? label->text() : QString();
        };
        const QList<std::pair<const char *, const char *>> expected{
            {"employeeName", "Full name"},
            {"employeePhone", "Phone (optional)"},
            {"employeePosition", "Position"},
            {"basicSalary", "Basic salary"},
            {"commissionPercent", "Commission on services performed"},
            {"taxRate", "Tax rate"},
            {"employeeAddress", "Home address (optional)"},
            {"employeeIdNumber", "ID/NIN number (optional)"},
            {"emergencyName", "Emergency contact name"},
            {"emergencyPhone", "Emergency contact phone"}};
        // The table fixes the exact wording for known fields. The loop after it catches a visible
        // field the table leaves out, such as one added later without a label.
        for (const auto &[name, label] : expected) {
            auto *field = form->findChild<QLineEdit *>(QString::fromLatin1(name));
            QVERIFY2(field && field->isVisible(), name);
            QCOMPARE(labelOf(field), QString::fromUtf8(label));
        }
        for (QLineEdit *field : form->findChildren<QLineEdit *>()) {
            if (field->isVisible())
                QVERIFY2(!labelOf(field).isEmpty(), qPrintable(field->objectName()));
        }
        // The tax rate's label goes with it when tax is switched off.
        QTest::mouseClick(form->findChild<QAbstractButton *>("deductTax"), Qt::LeftButton);
        QVERIFY(!form->findChild<QWidget *>("taxRate")->isVisible());
        // Labels share one object name, so the tax label is found by its text: other labels pass,
        // and one reading "Tax rate" must be hidden.
        for (QLabel *label : form->findChildren<QLabel *>("fieldLabel"))
            QVERIFY(label->text() != QStringLiteral("Tax rate") || !label->isVisible());
        snap(s.window, QStringLiteral("payroll_employee_form_labels"));
    }

    // The photo is uploaded when picked but reaches the employee only on
    // "Save"; a failed upload or a cancelled picker leaves it as it was.
    void theEmployeePhotoIsUploadedAndKeptOnSave()
    {
        PayrollSetup s;
        const Employee ada = s.staffMember(QStringLiteral("emp-2"), QStringLiteral("Ada"), 40000);
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("face.png"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not really a png");
        file.close();
        // Answers for the platform's file picker. While no path is set it acts as a picker that
        // was cancelled, which is the first case tried below.
        PlatformAnswers answers;
        const QString upload = QStringLiteral("/api/marketing/upload-image/");
        s.open();
        bool done = false;
        PayrollSetup::run(staff::openEmployeeForm(&s.window, *s.data, ada), &done);
        auto *form = s.waitFor<staff::EmployeeFormSheet>();
        QVERIFY(form);
        QVERIFY(press(form, "moreDetails"));
        QVERIFY(labelTexts(form, "rowSub").contains(QStringLiteral("Click to add a photo (optional)")));

        // Cancelled: nothing is sent.
        QVERIFY(press(form, "employeePhoto"));
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(s.f.fake.requestsTo(upload).isEmpty());

        answers.openPath = picture;
        // One failing reply is scripted, so the first real upload gets a 500 and the next one goes
        // through to the service's normal answer.
        s.f.fake.scriptReply(upload, {500, QJsonObject{{"detail", "disk full"}}});
        QVERIFY(press(form, "employeePhoto"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Could not upload photo. Check your connection."));
        QTRY_COMPARE(runningActions(), 0);
        // input() is what the form would save at this moment. After the failure it holds no photo,
        // so saving now would not store a broken address.
        QVERIFY(form->input().photoUrl.isEmpty());
        // The button has left its loading state, so the upload can be tried again with the same
        // button.
        QVERIFY(!qobject_cast<AppButton *>(payrollButton(form, "employeePhoto"))->isLoading());

        QVERIFY(press(form, "employeePhoto"));
        QTRY_VERIFY(form->input().photoUrl.endsWith(QStringLiteral("/media/face.png")));
        // The failed upload and the good one; the cancelled picker added none.
        QCOMPARE(s.f.fake.requestsTo(upload).size(), 2);
        QVERIFY(labelTexts(form, "rowSub").contains(QStringLiteral("Click to change photo")));
        QVERIFY(s.storedEmployee(ada.id).photoUrl.isEmpty()); // not before "Save"
        // Only for the picture: the photo button may lie outside the visible part of the scrolled
        // form.
        form->findChild<QScrollArea *>("payrollScroll")->ensureWidgetVisible(payrollButton(form, "employeePhoto"));
        snap(s.window, QStringLiteral("payroll_employee_photo"));

        // Kept before saving, because the form closes on "Save" and is not to be read after that.
        const QString address = form->input().photoUrl;
        QVERIFY(press(form, "saveEmployee"));
        QTRY_VERIFY(done);
        QCOMPARE(s.storedEmployee(ada.id).photoUrl, address);
    }

    // "Track Payroll" for a login: its name and phone, no active switch or
    // app access; components are added and removed; a blank name is refused.
    void trackingPayrollForALoginMakesALinkedEmployee()
    {
        PayrollSetup s;
        s.open();
        AppUser login;
        login.id = QStringLiteral("user-5");
        login.bizId = s.f.bizId;
        login.name = QStringLiteral("Bola Ade");
        login.phone = QStringLiteral("08012340000");
        bool done = false;
        // No employee is passed, only the login, so the form starts a new employee and fills in
        // the name from the login.
        PayrollSetup::run(staff::openEmployeeForm(&s.window, *s.data, std::nullopt, login), &done);
        auto *form = s.waitFor<staff::EmployeeFormSheet>();
        QVERIFY(form);
        // The two controls must not exist at all: a hidden one would be found here and fail the
        // check.
        QVERIFY(!form->findChild<QWidget *>("employeeActive"));
        QVERIFY(!form->findChild<QWidget *>("appAccessButton"));
        QCOMPARE(form->findChild<QLineEdit *>("employeeName")->text(), QStringLiteral("Bola Ade"));

        QVERIFY(press(form, "addAllowance"));
        // BottomSheet is a base type, so more than one open sheet may match. The object name makes
        // sure that the one returned is the component dialog and not the form below it.
        auto *dialog = s.waitFor<BottomSheet>(&s.window);
        QVERIFY(dialog && dialog->objectName() == QStringLiteral("payComponentDialog"));
        fill(dialog, "componentAmount", "2,500");
        QVERIFY(press(dialog, "componentAdd")); // no name: nothing added
        QVERIFY(dialog->isVisible());
        // The spaces around the name are dropped and the amount "2,500" is read as 2500, as the
        // compare below shows.
        fill(dialog, "componentName", " Lunch ");
        QVERIFY(press(dialog, "componentAdd"));
        QTRY_COMPARE(form->input().allowances, (QList<PayComponent>{{QStringLiteral("Lunch"), 2500}}));
        // Added directly, without the dialog, to have two deductions beside the allowance. The
        // false makes them deductions.
        form->addComponent(false, {QStringLiteral("Loan"), 1000});
        form->addComponent(false, {QStringLiteral("Pension"), 700});
        // Rows share one button name and press() takes the first visible button in child order.
        // Allowances come before deductions, so Lunch goes and both deductions stay.
        QVERIFY(press(form, "removeComponent")); // the first row shown: the allowance
        QTRY_VERIFY(form->input().allowances.isEmpty());
        fill(form, "basicSalary", "40,000");

        form->findChild<QLineEdit *>("employeeName")->clear();
        // A refused save leaves the form open with its other values, so the name can be typed in
        // and saved again. The store ends up with one employee, not two.
        QVERIFY(press(form, "saveEmployee"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Enter a name"));
        fill(form, "employeeName", "Bola Ade");
        QVERIFY(press(form, "saveEmployee"));
        QTRY_VERIFY(done);
        const QList<Employee> employees = s.f.db->getEmployees(s.f.bizId);
        QCOMPARE(employees.size(), 1);
        QCOMPARE(employees.first().linkedUserId, std::optional<QString>(QStringLiteral("user-5")));
        QCOMPARE(employees.first().basicSalary, 40000.0);
        QCOMPARE(employees.first().deductions.size(), 2);
        // The form had no active switch, so this comes from the form's default for a new employee.
        QVERIFY(employees.first().isActive);
    }

    // A negative net shows its minus sign and cannot be paid; a payable one
    // makes the payslip, and "Confirm Payment Sent" pays it.
    void thePaySheetShowsTheNetAndPays()
    {
        PayrollSetup s;
        Employee owing = s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Kunle"), 10000);
        // 10,000 − 15,000 gives a net of −5,000, which the sheet shows with the minus sign in
        // front of the currency sign.
        owing.deductions = {{QStringLiteral("Loan Repayment"), 15000}};
        s.f.db->upsertEmployee(owing);
        Employee ngozi = s.staffMember(QStringLiteral("emp-2"), QStringLiteral("Ngozi"), 50000);
        ngozi.allowances = {{QStringLiteral("Housing"), 10000}};
        ngozi.taxEnabled = true;
        // The tax is taken from salary and allowance together: 50,000 + 10,000 = 60,000, less 10%
        // (6,000), leaves 54,000. Tax on the salary alone would give 55,000.
        ngozi.taxPercent = 10;
        s.f.db->upsertEmployee(ngozi);
        s.open();

        bool done = false;
        PayrollSetup::run(staff::openPaySheet(&s.window, *s.data, owing), &done);
        auto *sheet = s.waitFor<staff::PaySheet>();
        QVERIFY(sheet);
        // The sheet reads from the service after it opens. Its figures and button are checked only
        // when that has ended, as they may change until then.
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(labelTexts(sheet, "netPayValue"), QStringList{QStringLiteral("−₦5,000")});
        QVERIFY(labelTexts(sheet, "figureValue").contains(QStringLiteral("−₦15,000")));
        QVERIFY(!payrollButton(sheet, "payButton"));
        QVERIFY(sheet->findChild<QLabel *>("fieldNote")->isVisible());
        snap(s.window, QStringLiteral("payroll_pay_sheet_negative"));
        QVERIFY(press(sheet, "payCancel"));
        QTRY_VERIFY(done);

        // Set back to false before the second sheet. Left true, the later wait would pass at once,
        // before the payment was made.
        done = false;
        PayrollSetup::run(staff::openPaySheet(&s.window, *s.data, ngozi), &done);
        sheet = s.waitFor<staff::PaySheet>();
        QVERIFY(sheet);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(sheet->netText(), QStringLiteral("₦54,000"));
        QTRY_VERIFY(!labelTexts(sheet, "figureLabel").isEmpty());
        QVERIFY(labelTexts(sheet, "figureLabel").contains(QStringLiteral("Tax (10%)")));
        QCOMPARE(payrollButton(sheet, "payButton")->text(), QStringLiteral("Pay ₦54,000"));
        snap(s.window, QStringLiteral("payroll_pay_sheet"));
        QVERIFY(press(sheet, "payButton"));
        auto *dialog = s.waitFor<payrollui::ChoiceDialog>();
        QVERIFY(dialog);
        QVERIFY(labelTexts(dialog, "dialogMessage").first().startsWith(QStringLiteral("₦54,000 net pay for Ngozi.")));
        snap(s.window, QStringLiteral("payroll_payslip_generated"));
        for (const char *name : {"choice_done", "choice_share", "choice_confirm"}) { // no caption cut short
            QAbstractButton *answer = payrollButton(dialog, name);
            // A button narrower than its size hint would cut its caption, so all three answers
            // must get at least that width.
            QVERIFY2(answer && answer->width() >= answer->sizeHint().width(), name);
        }
        QVERIFY(press(dialog, "choice_confirm"));
        QTRY_VERIFY(done);
        QTRY_COMPARE(s.toast(), QStringLiteral("Payment confirmed for Ngozi."));
        const QList<Payslip> payslips = s.f.db->getPayslips(s.f.bizId);
        // One payslip in all: looking at Kunle's negative pay sheet made none.
        QCOMPARE(payslips.size(), 1);
        QVERIFY(payslips.first().paid);
        QCOMPARE(payslips.first().netPay, 54000.0);
        QCOMPARE(s.payrollExpenseCount(), 1);
        QVERIFY(s.storedEmployee(ngozi.id).lastPaidAt.has_value());
    }

    // Only active staff with something to be paid are listed; the ticked
    // ones get payslips, confirmed together.
    void runPayrollPaysTheTickedStaff()
    {
        PayrollSetup s;
        // Ade and Bisi are due 30,000 + 20,000 = 50,000. Chidi is inactive and Dayo's salary is
        // zero, so neither may be listed.
        s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Ade"), 30000);
        s.staffMember(QStringLiteral("emp-2"), QStringLiteral("Bisi"), 20000);
        s.staffMember(QStringLiteral("emp-3"), QStringLiteral("Chidi"), 40000, false);
        s.staffMember(QStringLiteral("emp-4"), QStringLiteral("Dayo"), 0);
        s.open();
        bool done = false;
        PayrollSetup::run(staff::openRunPayroll(&s.window, *s.data), &done);
        auto *sheet = s.waitFor<staff::RunPayrollSheet>();
        QVERIFY(sheet);
        // The sheet is visible before its list has been read. Lines, ticks and totals count only
        // once isLoaded() is true.
        QTRY_VERIFY(sheet->isLoaded());
        QCOMPARE(sheet->lines().size(), 2);
        QVERIFY(labelTexts(sheet, "sheetSubtitle").contains(QStringLiteral("2 staff due for pay")));
        QCOMPARE(payrollButton(sheet, "payAllButton")->text(), QStringLiteral("Pay 2 Staff — ₦50,000"));
        snap(s.window, QStringLiteral("payroll_run"));

        const QList<QCheckBox *> ticks = sheet->findChildren<QCheckBox *>("payrollTick");
        QCOMPARE(ticks.size(), 2);
        for (QCheckBox *tick : ticks)
            tick->setChecked(false);
        // With nobody ticked the button stays in view but is disabled, and the total falls to
        // zero.
        QVERIFY(!payrollButton(sheet, "payAllButton")->isEnabled());
        QCOMPARE(labelTexts(sheet, "totalValue"), QStringList{QStringLiteral("₦0")});
        // Relies on the lines keeping the order of the staff: Ade first, Bisi last.
        ticks.last()->setChecked(true); // Bisi
        QCOMPARE(payrollButton(sheet, "payAllButton")->text(), QStringLiteral("Pay 1 Staff — ₦20,000"));
        QVERIFY(press(sheet, "payAllButton"));

        auto *dialog = s.waitFor<payrollui::ChoiceDialog>();
        QVERIFY(dialog);
        QCOMPARE(labelTexts(dialog, "dialogTitle"), QStringList{QStringLiteral("1 payslip generated")});
        QVERIFY(press(dialog, "choice_confirm"));
        QTRY_VERIFY(done);
        QTRY_COMPARE(s.toast(), QStringLiteral("Paid 1 staff — ₦20,000 total"));
        const QList<Payslip> payslips = s.f.db->getPayslips(s.f.bizId);
        QCOMPARE(payslips.size(), 1);
        QCOMPARE(payslips.first().employeeName, QStringLiteral("Bisi"));
        QVERIFY(payslips.first().paid);
        QCOMPARE(s.payrollExpenseCount(), 1);

        // The run above had no failures, so the wording for failed staff is checked by calling the
        // function directly. Its total comes from the payslips that were made: Bisi's 20,000.
        QCOMPARE(staff::runPayrollMessage(payslips, {QStringLiteral("Ade"), QStringLiteral("Chidi")}),
                 QStringLiteral("₦20,000 total due (failed for: Ade, Chidi).\n\nOnce you've sent the bank transfer(s), "
                                "confirm below so these count as paid."));

        // Bisi is paid up to today: the next run offers Ade alone.
        done = false;
        PayrollSetup::run(staff::openRunPayroll(&s.window, *s.data), &done);
        // The new sheet is looked up inside the polled condition, so the pointer is replaced as
        // soon as the second sheet shows, and the check goes on until that one has loaded.
        QTRY_VERIFY((sheet = s.waitFor<staff::RunPayrollSheet>()) && sheet->isLoaded());
        QCOMPARE(sheet->lines().size(), 1);
        QCOMPARE(sheet->lines().first().employee.name, QStringLiteral("Ade"));
        snap(s.window, QStringLiteral("payroll_run_after_paying"));
        QVERIFY(press(sheet, "runPayrollCancel"));
        QTRY_VERIFY(done);
    }

    // A Run Payroll row is one control: the row, not the box inside it, is
    // the Tab stop and shows the ring; Space and Enter turn its tick over,
    // Down goes to the next row; a click anywhere on it, the box included,
    // turns it too.
    void aRunPayrollRowIsOneControl()
    {
        PayrollSetup s;
        s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Ade"), 30000);
        s.staffMember(QStringLiteral("emp-2"), QStringLiteral("Bisi"), 20000);
        s.open();
        // Keyboard focus is given only in an active window; without this focusWidget() could be
        // null and the key presses would have no target.
        s.window.activateWindow();
        QTRY_VERIFY(s.window.isActiveWindow());
        bool done = false;
        PayrollSetup::run(staff::openRunPayroll(&s.window, *s.data), &done);
        staff::RunPayrollSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = s.waitFor<staff::RunPayrollSheet>()) && sheet->isLoaded());
        const QList<QWidget *> rows = sheet->findChildren<QWidget *>("payRow");
        const QList<QCheckBox *> ticks = sheet->findChildren<QCheckBox *>("payrollTick");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(ticks.size(), 2);
        const auto pay = [&] { return payrollButton(sheet, "payAllButton")->text(); };
        QCOMPARE(pay(), QStringLiteral("Pay 2 Staff — ₦50,000"));

        // Tab goes from row to row, never into a box.
        QList<QWidget *> stops;
        QWidget *from = payrollButton(sheet, "runPayrollCancel");
        from->setFocus(Qt::TabFocusReason);
        // Starting from Cancel, the Tab presses go round the sheet. Each key is sent to whatever
        // has the focus by then, and where the focus lands is noted.
        for (int press = 0; press < 6; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            stops << QApplication::focusWidget();
        }
        for (QCheckBox *tick : ticks)
            QVERIFY(!stops.contains(tick));
        QVERIFY(stops.contains(rows.first()));
        QVERIFY(stops.contains(rows.last()));

        QWidget *first = rows.first();
        // The reason matters: the ring is for focus that came by keyboard, so the focus is given
        // as if Tab had brought it.
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->property("keyboardFocus").toBool());
        QVERIFY(keyring::shown(first));
        snap(s.window, QStringLiteral("payroll_run_row_by_keys"));
        QCOMPARE(QApplication::focusWidget(), first);
        // Ade's row is first. Space clears his tick, which leaves Bisi's 20,000, and Return sets
        // it again for 50,000.
        QTest::keyClick(first, Qt::Key_Space);
        QVERIFY(!ticks.first()->isChecked());
        QCOMPARE(pay(), QStringLiteral("Pay 1 Staff — ₦20,000"));
        QTest::keyClick(first, Qt::Key_Return);
        QVERIFY(ticks.first()->isChecked());
        QCOMPARE(pay(), QStringLiteral("Pay 2 Staff — ₦50,000"));
        // Return on a row must turn its tick only. If it also reached the sheet's main button,
        // payslips would be made from a key meant for a row.
        QVERIFY(sheet->isOpen());
        QTest::keyClick(first, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows.last());
        QTest::keyClick(rows.last(), Qt::Key_Space);
        QCOMPARE(pay(), QStringLiteral("Pay 1 Staff — ₦30,000"));

        // The mouse: on the row's name, then on the box itself, once each.
        QTest::mouseClick(rows.last()->findChild<QLabel *>("rowName"), Qt::LeftButton);
        // Bisi's tick was cleared by Space, so a click on her name sets it again. The next click
        // goes to the box: if both box and row acted on it, the tick would turn twice and still be
        // set.
        QVERIFY(ticks.last()->isChecked());
        QTest::mouseClick(ticks.last(), Qt::LeftButton);
        QVERIFY(!ticks.last()->isChecked());
        QCOMPARE(pay(), QStringLiteral("Pay 1 Staff — ₦30,000"));
        // Bisi's tick now differs from how the sheet opened, so Escape asks first. The discard
        // answer is what lets the sheet end.
        QCOMPARE(discardask::afterEscape(sheet), discardask::asked);
        QVERIFY(discardask::discard(sheet));
        QTRY_VERIFY(done);
    }

    // Who is ticked once the list has come is what Run Payroll opened
    // with: untouched it closes at once on Escape; with a tick cleared it
    // asks "Discard changes?" first.
    void runPayrollAsksAboutChangedTicks_data()
    {
        // Each row runs the test once with its own setup; the flag decides whether a tick is
        // changed before Escape.
        QTest::addColumn<bool>("untick");
        QTest::newRow("untouched") << false;
        QTest::newRow("a tick cleared") << true;
    }
    void runPayrollAsksAboutChangedTicks()
    {
        QFETCH(bool, untick);
        PayrollSetup s;
        s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Ade"), 30000);
        s.staffMember(QStringLiteral("emp-2"), QStringLiteral("Bisi"), 20000);
        s.open();
        bool done = false;
        PayrollSetup::run(staff::openRunPayroll(&s.window, *s.data), &done);
        staff::RunPayrollSheet *sheet = nullptr;
        // Escape is tried only after loading, because the ticks set by the load are the starting
        // state that later changes are measured against.
        QTRY_VERIFY((sheet = s.waitFor<staff::RunPayrollSheet>()) && sheet->isLoaded());
        QCOMPARE(sheet->findChildren<QCheckBox *>("payrollTick").size(), 2);
        if (untick)
            sheet->findChildren<QCheckBox *>("payrollTick").first()->click();
        QCOMPARE(discardask::afterEscape(sheet), untick ? discardask::asked : discardask::closed);
        if (untick)
            QVERIFY(discardask::discard(sheet));
        QTRY_VERIFY(done);
        // Holds for both rows: closing the sheet makes no payslip, whether it closed at once or
        // after the question.
        QVERIFY(s.f.db->getPayslips(s.f.bizId).isEmpty());
    }

    // Paid a moment ago, the pay sheet says when and for what, and asks
    // before a second payslip for the same time; a payslip waiting to be
    // confirmed takes the place of the pay button, and keeps its employee
    // out of Run Payroll, which names it and asks before paying anyone
    // paid within their pay period.
    void payingTwiceIsAskedAbout()
    {
        PayrollSetup s;
        s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Ngozi"), 60000);
        Employee ade = s.staffMember(QStringLiteral("emp-2"), QStringLiteral("Ade"), 30000);
        // The last paid time is set without any payslip behind it. Ade's line can therefore give
        // only a date, while Ngozi's can also name the period.
        ade.lastPaidAt = nowLocal().addDays(-3);
        s.f.db->upsertEmployee(ade);
        const Payslip first = s.f.db->generatePayslip(s.storedEmployee(QStringLiteral("emp-1")), s.f.bizId);
        // From here Ngozi is paid up to now, with one confirmed payslip in the store.
        s.f.db->confirmPayslipPaid(first, s.storedEmployee(QStringLiteral("emp-1")));
        s.open();
        const QString today = formatDate(nowLocal());
        const QString lastPaid = QStringLiteral("Last paid ") + today + QStringLiteral(" for ")
                               + formatDate(first.periodStart) + QStringLiteral(" — ") + today;

        bool done = false;
        // Reads Ngozi from the store again, as the confirmation changed her last paid time.
        PayrollSetup::run(staff::openPaySheet(&s.window, *s.data, s.storedEmployee(QStringLiteral("emp-1"))), &done);
        auto *sheet = s.waitFor<staff::PaySheet>();
        QVERIFY(sheet);
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(sheet->lastPaidText(), lastPaid);
        QCOMPARE(labelTexts(sheet, "lastPaid"), QStringList{lastPaid});
        snap(s.window, QStringLiteral("payroll_pay_sheet_paid_today"));
        QVERIFY(press(sheet, "payButton"));
        auto *dialog = s.waitFor<payrollui::ChoiceDialog>();
        QVERIFY(dialog);
        QCOMPARE(labelTexts(dialog, "dialogTitle"), QStringList{QStringLiteral("Already Paid")});
        QVERIFY(labelTexts(dialog, "dialogMessage").first().startsWith(QStringLiteral("Ngozi: last paid ") + today));
        snap(s.window, QStringLiteral("payroll_pay_again_question"));
        QVERIFY(press(dialog, "choice_cancel"));
        QTRY_COMPARE(runningActions(), 0);
        // Cancel at the question must leave the store as it was, with the sheet still open for
        // another try.
        QCOMPARE(s.f.db->getPayslips(s.f.bizId).size(), 1);
        QVERIFY(sheet->isOpen());

        // Asked again and told to go on: the payslip is made, left pending.
        QVERIFY(press(sheet, "payButton"));
        QTRY_VERIFY((dialog = s.waitFor<payrollui::ChoiceDialog>()) != nullptr);
        QVERIFY(press(dialog, "choice_again"));
        // The question and the dialog that follows are the same type, so finding one is not
        // enough. The wait goes on until the visible dialog has the "done" answer, which only the
        // second one offers.
        QTRY_VERIFY(s.waitFor<payrollui::ChoiceDialog>() && payrollButton(s.waitFor<payrollui::ChoiceDialog>(), "choice_done"));
        QVERIFY(press(s.waitFor<payrollui::ChoiceDialog>(), "choice_done"));
        QTRY_VERIFY(done);
        // The first payslip is paid and the new one is pending. The rest of the test builds on
        // that pending one.
        QCOMPARE(s.f.db->getPayslips(s.f.bizId).size(), 2);

        // The pending payslip in place of the pay button.
        done = false;
        PayrollSetup::run(staff::openPaySheet(&s.window, *s.data, s.storedEmployee(QStringLiteral("emp-1"))), &done);
        QTRY_VERIFY((sheet = s.waitFor<staff::PaySheet>()) != nullptr);
        QTRY_COMPARE(runningActions(), 0);
        QTRY_VERIFY(sheet->findChild<QLabel *>("fieldNote")->isVisible());
        QVERIFY(sheet->findChild<QLabel *>("fieldNote")->text().contains(QStringLiteral("waits to be confirmed")));
        // A payslip is already waiting, so the sheet shows a note in place of the button and no
        // further payslip can be made from here.
        QVERIFY(!payrollButton(sheet, "payButton"));
        snap(s.window, QStringLiteral("payroll_pay_sheet_waiting"));
        QVERIFY(press(sheet, "payCancel"));
        QTRY_VERIFY(done);

        // Run Payroll: Ngozi named as waiting; Ade (paid three days ago)
        // listed, and asked about before a payslip is made.
        done = false;
        PayrollSetup::run(staff::openRunPayroll(&s.window, *s.data), &done);
        staff::RunPayrollSheet *run = nullptr;
        QTRY_VERIFY((run = s.waitFor<staff::RunPayrollSheet>()) && run->isLoaded());
        QCOMPARE(run->lines().size(), 1);
        QCOMPARE(run->lines().first().employee.name, QStringLiteral("Ade"));
        // Ade's payment three days ago falls within his pay period. He is still listed, but
        // marked, and that mark is what brings up the question when Pay is pressed.
        QVERIFY(run->lines().first().alreadyPaid);
        // The second payslip was for the full 60,000 again, although the same time had just been
        // paid. That is why going on had to be confirmed.
        QVERIFY(run->waitingNote().startsWith(QStringLiteral("Ngozi: A ₦60,000 payslip for ")));
        QTRY_VERIFY(labelTexts(run, "rowSub").contains(QStringLiteral("Last paid ") + formatDate(*ade.lastPaidAt)));
        snap(s.window, QStringLiteral("payroll_run_waiting_and_paid"));
        QVERIFY(press(run, "payAllButton"));
        QTRY_VERIFY((dialog = s.waitFor<payrollui::ChoiceDialog>()) != nullptr);
        QCOMPARE(labelTexts(dialog, "dialogTitle"), QStringList{QStringLiteral("Already Paid")});
        QVERIFY(press(dialog, "choice_cancel"));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(s.f.db->getPayslips(s.f.bizId).size(), 2);
        QVERIFY(press(run, "runPayrollCancel"));
        QTRY_VERIFY(done);
    }

    // Paid on another computer while this one's pay sheet was open: Pay
    // reads the employee and the payslips from the service first, and asks
    // with the real last payment rather than paying the period again.
    void paidOnAnotherComputerIsAskedAbout()
    {
        PayrollSetup s;
        s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Emeka"), 47000);
        // Emeka must have reached the service before the test goes on: his row is fetched from
        // there below, and an empty list has no first entry.
        QVERIFY(s.f.waitForBackground());
        s.open();
        bool done = false;
        PayrollSetup::run(staff::openPaySheet(&s.window, *s.data, s.storedEmployee(QStringLiteral("emp-1"))), &done);
        auto *sheet = s.waitFor<staff::PaySheet>();
        QVERIFY(sheet);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(sheet->lastPaidText(), QStringLiteral("Not paid yet"));

        // The other computer pays Emeka: its payslip, confirmed, and the
        // employee's new last paid time reach the service.
        const DateTime now = nowLocal();
        // Built by hand and put only at the service, so this computer's store knows nothing of it
        // until Pay makes it look.
        Payslip paid;
        paid.id = QStringLiteral("ps-elsewhere");
        paid.bizId = s.f.bizId;
        paid.employeeId = QStringLiteral("emp-1");
        paid.employeeName = QStringLiteral("Emeka");
        paid.periodStart = now.addDays(-20);
        paid.periodEnd = now;
        paid.basicSalary = 47000;
        paid.grossPay = 47000;
        paid.netPay = 47000;
        paid.paid = true;
        paid.paidAt = now;
        paid.createdAt = now;
        // Turned into JSON by the app's own function, so the service holds the payslip in the form
        // the app would have sent.
        s.f.fake.addToCollection(QStringLiteral("/api/payroll/payslips/"), payslipPushPayload(paid));
        QJsonObject employee = s.f.fake.collection(QStringLiteral("/api/payroll/employees/")).first();
        // The service's own row is used with just the last paid time changed, so the other fields
        // agree with what this computer sent.
        employee.insert(QStringLiteral("last_paid_at"), now.toIso());
        s.f.fake.addToCollection(QStringLiteral("/api/payroll/employees/"), employee);

        QVERIFY(press(sheet, "payButton"));
        auto *dialog = s.waitFor<payrollui::ChoiceDialog>();
        QVERIFY(dialog);
        QCOMPARE(labelTexts(dialog, "dialogTitle"), QStringList{QStringLiteral("Already Paid")});
        const QString today = formatDate(now);
        // Only the first line of the message is compared, up to the line break. The period must be
        // the one of the other computer's payslip, which shows that it was really fetched.
        QCOMPARE(labelTexts(dialog, "dialogMessage").first().section(u'\n', 0, 0),
                 QStringLiteral("Emeka: last paid ") + today + QStringLiteral(" for ") + formatDate(paid.periodStart)
                     + QStringLiteral(" — ") + today + u'.');
        snap(s.window, QStringLiteral("payroll_paid_elsewhere_question"));
        QVERIFY(press(dialog, "choice_cancel"));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(s.f.db->getPayslips(s.f.bizId).size(), 1); // the other computer's
        // The one payslip in the store came by reading. No POST means that this computer neither
        // made nor sent one of its own.
        QVERIFY(s.f.fake.requestsTo(QStringLiteral("/api/payroll/payslips/"), "POST").isEmpty());
        // The open sheet takes over what was read as well: "Not paid yet" has turned into the real
        // last payment.
        QTRY_COMPARE(sheet->lastPaidText(), QStringLiteral("Last paid ") + today + QStringLiteral(" for ")
                                                + formatDate(paid.periodStart) + QStringLiteral(" — ") + today);
        QVERIFY(press(sheet, "payCancel"));
        QTRY_VERIFY(done);
    }

    // Run Payroll opened on this computer before the first computer paid
    // Emeka: Pay reads who is paid again when it is pressed, says "Already
    // Paid" and pays nobody twice. The service and both computers hold one
    // payslip and one payroll expense.
    void runPayrollOpenedBeforeAPaymentElsewherePaysNobodyTwice()
    {
        PayrollSetup s;
        s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Emeka"), 61700);
        // The first computer is filled from the service, so Emeka has to be there before it is
        // created.
        QVERIFY(s.f.waitForBackground());
        FirstComputer first(s.f);
        s.open();
        bool done = false;
        PayrollSetup::run(staff::openRunPayroll(&s.window, *s.data), &done);
        staff::RunPayrollSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = s.waitFor<staff::RunPayrollSheet>()) && sheet->isLoaded());
        QCOMPARE(sheet->lines().size(), 1);
        QCOMPARE(payrollButton(sheet, "payAllButton")->text(), QStringLiteral("Pay 1 Staff — ₦61,700"));

        // The first computer pays Emeka and confirms it.
        const Payslip paid = first.db->generatePayslip(first.employee(QStringLiteral("emp-1")), s.f.bizId);
        first.db->confirmPayslipPaid(paid, first.employee(QStringLiteral("emp-1")));
        // The payment becomes known to the service here, after the sheet has loaded its list, so
        // the sheet still offers 61,700.
        first.send(s.f);
        QCOMPARE(s.f.fake.collection(QStringLiteral("/api/payroll/payslips/")).size(), 1);

        QVERIFY(press(sheet, "payAllButton"));
        auto *dialog = s.waitFor<payrollui::ChoiceDialog>();
        QVERIFY(dialog);
        QCOMPARE(labelTexts(dialog, "dialogTitle"), QStringList{QStringLiteral("Already Paid")});
        const QString today = formatDate(nowLocal());
        QVERIFY2(labelTexts(dialog, "dialogMessage").first().startsWith(QStringLiteral("Emeka: last paid ") + today),
                 qPrintable(labelTexts(dialog, "dialogMessage").first()));
        snap(s.window, QStringLiteral("payroll_run_paid_elsewhere"));
        // This dialog is only acknowledged. With nobody left to pay, there is no answer here that
        // pays again.
        QVERIFY(press(dialog, "choice_ok"));
        QTRY_COMPARE(runningActions(), 0);
        // The list as it stands now, open for a look.
        QVERIFY(sheet->isOpen());
        QTRY_VERIFY(sheet->lines().isEmpty());
        QVERIFY(labelTexts(sheet, "sheetSubtitle").contains(QStringLiteral("Everyone is already paid up ✓")));
        QVERIFY(press(sheet, "runPayrollCancel"));
        QTRY_VERIFY(done);

        // The order matters: work under way ends, this computer sends what it holds, and then both
        // pull. A second payslip or expense waiting in the outbox would come to light only this
        // way.
        s.f.waitForBackground();
        waitTask(background::sendPendingCalls(*s.f.db));
        waitTask(s.f.db->pullRecentChanges(s.f.bizId));
        waitTask(first.db->pullRecentChanges(s.f.bizId));
        QCOMPARE(s.f.fake.collection(QStringLiteral("/api/payroll/payslips/")).size(), 1);
        QCOMPARE(payrollExpensesAt(s.f), 1);
        // After the pulls both stores must agree with the service: one payslip, marked paid, and
        // one payroll expense.
        for (AppDatabase *db : {s.f.db.get(), first.db.get()}) {
            QCOMPARE(db->getPayslips(s.f.bizId).size(), 1);
            QVERIFY(db->getPayslips(s.f.bizId).first().paid);
            QCOMPARE(payrollExpensesIn(*db, s.f.bizId), 1);
        }
    }

    // A payslip made on the first computer and confirmed there after this
    // one learnt of it: the employee form reads the service's payslips, so
    // it no longer offers it to confirm; pressed on a form opened before,
    // Confirm books nothing again; Run Payroll does not name it as waiting.
    void aPayslipConfirmedElsewhereIsNotConfirmedAgain()
    {
        PayrollSetup s;
        const Employee emeka = s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Emeka"), 61700);
        QVERIFY(s.f.waitForBackground());
        FirstComputer first(s.f);
        const Payslip pending = first.db->generatePayslip(first.employee(emeka.id), s.f.bizId);
        first.send(s.f);
        s.open();
        // The pending payslip was made on the first computer, so this store has to read it from
        // the service before the form can offer it.
        QVERIFY(waitTask(s.f.db->readFromServiceNow(s.f.bizId, {AppDatabase::FreshList::Payslips})));
        // The store has changed outside the screens; this has the screens' lists read again.
        s.data->refreshChanged();

        bool done = false;
        PayrollSetup::run(staff::openEmployeeForm(&s.window, *s.data, s.storedEmployee(emeka.id)), &done);
        auto *form = s.waitFor<staff::EmployeeFormSheet>();
        QVERIFY(form);
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(payrollButton(form, "confirmPayslip"));

        // Confirmed on the first computer while the form is open here.
        first.db->confirmPayslipPaid(pending, first.employee(emeka.id));
        // The payslip is now paid at the service, while the open form still shows it as pending
        // with its Confirm button.
        first.send(s.f);
        QVERIFY(press(form, "confirmPayslip"));
        QTRY_COMPARE(s.toast(), QStringLiteral("This payslip was already confirmed on another computer, so nothing "
                                               "was booked again."));
        QTRY_VERIFY(!payrollButton(form, "confirmPayslip"));
        // The first computer's expense has not been pulled here, so zero is right. One expense at
        // this point would have been booked by the press just made.
        QCOMPARE(payrollExpensesIn(*s.f.db, s.f.bizId), 0);
        QVERIFY(press(form, "employeeCancel"));
        QTRY_VERIFY(done);

        // Pending on this computer's copy, paid at the service: a form
        // opened now leaves it out once the service's payslips are read.
        s.f.sql().exec(QStringLiteral("UPDATE payslips SET paid = 0 WHERE id = ?"), {pending.id});
        s.data->refreshChanged();
        done = false;
        PayrollSetup::run(staff::openEmployeeForm(&s.window, *s.data, s.storedEmployee(emeka.id)), &done);
        QTRY_VERIFY((form = s.waitFor<staff::EmployeeFormSheet>()) != nullptr);
        // The local copy says pending, so the button may show at first. It has to go once the
        // service's payslips have been read.
        QTRY_VERIFY(!payrollButton(form, "confirmPayslip"));
        QVERIFY(labelTexts(form, "pendingBadge").isEmpty());
        QVERIFY(press(form, "employeeCancel"));
        QTRY_VERIFY(done);

        // Set back to pending once more, because the form's read corrected the local copy. Run
        // Payroll gets the same stale start this way.
        s.f.sql().exec(QStringLiteral("UPDATE payslips SET paid = 0 WHERE id = ?"), {pending.id});
        s.data->refreshChanged();
        done = false;
        PayrollSetup::run(staff::openRunPayroll(&s.window, *s.data), &done);
        staff::RunPayrollSheet *run = nullptr;
        QTRY_VERIFY((run = s.waitFor<staff::RunPayrollSheet>()) && run->isLoaded());
        QVERIFY2(!run->waitingNote().contains(QStringLiteral("waits to be confirmed")), qPrintable(run->waitingNote()));
        QVERIFY(press(run, "runPayrollCancel"));
        QTRY_VERIFY(done);

        s.f.waitForBackground();
        // Sends what this computer has waiting before the service is counted, so a repeated
        // confirmation could not stay unseen in the outbox.
        waitTask(background::sendPendingCalls(*s.f.db));
        QCOMPARE(payrollExpensesAt(s.f), 1);
        // The single PATCH is the first computer's confirmation; the press on the old form sent
        // none.
        QCOMPARE(s.f.fake.requestsTo(QStringLiteral("/api/payroll/payslips/%1/").arg(pending.id), "PATCH").size(), 1);
    }

    // The period's payslips, pending ones counted, and the payroll report
    // and a payslip as poppler reads them.
    void payrollHistoryListsAndPrints()
    {
        PayrollSetup s;
        Employee ngozi = s.staffMember(QStringLiteral("emp-1"), QStringLiteral("Ngozi"), 50000);
        Employee ade = s.staffMember(QStringLiteral("emp-2"), QStringLiteral("Ade"), 30000);
        // 30,000 − 35,000 makes Ade's payslip −5,000. With Ngozi's 50,000 the period comes to
        // 45,000, so pending and negative payslips are both part of the total.
        ade.deductions = {{QStringLiteral("Loan"), 35000}};
        s.f.db->upsertEmployee(ade);
        const Payslip paid = s.f.db->generatePayslip(ngozi, s.f.bizId);
        s.f.db->confirmPayslipPaid(paid, ngozi);
        s.f.db->generatePayslip(ade, s.f.bizId); // pending, −₦5,000
        s.open();
        // The screen lives on the stack and is also a child of the window. It is declared after
        // the setup, so it is destroyed first and leaves the window's children before the window
        // goes.
        PayrollHistoryScreen screen(s.args());
        screen.setParent(&s.window);
        screen.resize(s.window.size());
        screen.show();
        QCOMPARE(screen.period(), QStringLiteral("month"));
        QCOMPARE(screen.listed().size(), 2);
        QCOMPARE(labelTexts(&screen, "summaryLabel"), QStringList{QStringLiteral("2 payslips — This Month")});
        QCOMPARE(labelTexts(&screen, "summaryTotal"), QStringList{QStringLiteral("₦45,000")});
        snap(s.window, QStringLiteral("payroll_history"));

        QVERIFY(press(&screen, "printAllButton"));
        ReportPreviewPage *report = s.waitFor<ReportPreviewPage>();
        QVERIFY(report);
        QCOMPARE(report->title(), QStringLiteral("Payroll Report — This Month"));
        // The text is read back from the finished PDF, so this checks what would be printed and
        // not just what the page was given.
        const QString text = pdfread::popplerText(report->pdf());
        QVERIFY2(text.contains(QStringLiteral("Ngozi")) && text.contains(QStringLiteral("Ade")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("45,000")), qPrintable(text));
        // Closes the preview page. The print action waits for that answer, so the running count
        // falls to zero only afterwards.
        Router::answer(report, QVariant());
        QTRY_COMPARE(runningActions(), 0);

        auto *list = screen.findChild<CardList *>("payslipList");
        // Both payslips were made moments apart, so the test does not rely on their order and
        // looks up which row is Ngozi's.
        const int row = screen.listed().at(0).employeeName == QStringLiteral("Ngozi") ? 0 : 1;
        const QRect share = list->actionRect(row, QStringLiteral("share"));
        QVERIFY(!share.isEmpty());
        // The share action is an area within the list row, not a button of its own, so the click
        // goes to the list's viewport at the centre of that area.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, share.center());
        ReportPreviewPage *slip = nullptr;
        // Report and payslip previews are the same type, so the title is checked too before the
        // page is taken to be the payslip.
        QTRY_VERIFY((slip = s.waitFor<ReportPreviewPage>()) && slip->title() == QStringLiteral("Payslip — Ngozi"));
        const QString slipText = pdfread::popplerText(slip->pdf());
        QVERIFY2(slipText.contains(QStringLiteral("50,000")), qPrintable(slipText));
        // A PDF page is measured in points, and A4 is about 595 by 842. The toggle below must swap
        // the two, and the amount must still be in the text of the new layout.
        QCOMPARE(pdfread::pages(slip->pdf()).value(0).size.toSize(), QSize(595, 842));
        // "Landscape" lays the payslip out again across a turned page.
        auto *turn = slip->findChild<QPushButton *>(QStringLiteral("orientationToggle"));
        QVERIFY(turn && turn->isVisible());
        QTest::mouseClick(turn, Qt::LeftButton);
        QTRY_COMPARE(pdfread::pages(slip->pdf()).value(0).size.toSize(), QSize(842, 595));
        QVERIFY2(pdfread::popplerText(slip->pdf()).contains(QStringLiteral("50,000")),
                 qPrintable(pdfread::popplerText(slip->pdf())));
        snap(s.window, QStringLiteral("payslip_landscape"));
        Router::answer(slip, QVariant());
        QTRY_COMPARE(runningActions(), 0);

        // Both payslips were made during this test, so the shortest and the longest of the periods
        // tried hold them too.
        screen.setPeriod(QStringLiteral("today"));
        QCOMPARE(screen.listed().size(), 2);
        screen.setPeriod(QStringLiteral("year"));
        QCOMPARE(labelTexts(&screen, "summaryLabel"), QStringList{QStringLiteral("2 payslips — This Year")});
    }

    void payrollHistoryWithNothingToPrint()
    {
        PayrollSetup s;
        s.open();
        PayrollHistoryScreen screen(s.args());
        screen.setParent(&s.window);
        screen.resize(s.window.size());
        screen.show();
        QCOMPARE(screen.listed().size(), 0);
        // The button stays usable with an empty list; the press gives a message and opens no blank
        // report.
        QVERIFY(press(&screen, "printAllButton"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Nothing to print for this period."));
        snap(s.window, QStringLiteral("payroll_history_empty"));
    }

    // The roster, a student's fees and attendance, a fee payment booked as
    // income once, and a fee typed with separators.
    void studentsFeesAndAttendance()
    {
        PayrollSetup s;
        const Student chioma = s.chioma();
        // Copied from Chioma, then given an id of its own. With the same id the upsert would write
        // over her.
        Student tunde = chioma;
        tunde.id = QStringLiteral("st-2");
        tunde.name = QStringLiteral("Tunde");
        tunde.program = QStringLiteral("Barbing");
        tunde.status = Student::statusGraduated;
        tunde.payments = {{60000, nowLocal().addDays(-5)}};
        s.f.db->upsertStudent(tunde);
        s.open();
        StudentsScreen screen(s.args());
        screen.setParent(&s.window);
        screen.resize(s.window.size());
        screen.show();
        QCOMPARE(screen.shown().size(), 2);
        snap(s.window, QStringLiteral("payroll_students"));
        // "barb" is in Tunde's program, Barbing, and not in his name, so the search covers the
        // program too.
        QTest::keyClicks(screen.findChild<QLineEdit *>("studentSearch"), "barb");
        QCOMPARE(screen.shown().size(), 1);
        // Typed on after the first text, so the field now reads "barbzzz", which matches nobody.
        QTest::keyClicks(screen.findChild<QLineEdit *>("studentSearch"), "zzz");
        QCOMPARE(screen.shown().size(), 0);
        screen.findChild<QLineEdit *>("studentSearch")->clear();

        auto *list = screen.findChild<CardList *>("studentList");
        // The first letter on a round light-indigo badge, in indigo.
        const CardContent card = static_cast<CardDelegate *>(list->itemDelegate())->contentOf(list->model()->index(0, 0));
        QCOMPARE(card.glyphFill, staffStyle::studentBadge);
        QCOMPARE(card.glyphText, theme::brand);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        auto *detail = s.waitFor<students::StudentDetailSheet>();
        QVERIFY(detail);
        QCOMPARE(labelTexts(detail, "attendanceLine"), QStringList{QStringLiteral("0 sessions attended")});
        // 60,000 in fees less the 20,000 paid leaves 40,000.
        QVERIFY(labelTexts(detail, "feeStatValue").contains(QStringLiteral("₦40,000")));
        snap(s.window, QStringLiteral("payroll_student_detail"));

        QVERIFY(press(detail, "markPresent"));
        QTRY_COMPARE(labelTexts(detail, "attendanceLine"), QStringList{QStringLiteral("1 session attended")});
        QTRY_COMPARE(payrollButton(detail, "markPresent")->text(), QStringLiteral("✓ Present today"));
        // Once today is marked the button is disabled, so the same day cannot be marked twice from
        // here.
        QVERIFY(!payrollButton(detail, "markPresent")->isEnabled());
        QCOMPARE(s.f.db->getStudents(s.f.bizId).first().attendanceDates.size(), 1);

        QVERIFY(press(detail, "recordFeePayment"));
        // Held in a QPointer because the sheet may be deleted once the payment goes through. The
        // wait below accepts a deleted sheet as well as a hidden one.
        QPointer<students::FeePaymentSheet> fee = s.waitFor<students::FeePaymentSheet>();
        QVERIFY(fee);
        // Pressed with no amount: a message comes, and the sheet stays open for the amount to be
        // typed.
        QVERIFY(press(fee, "recordPayment"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Enter amount"));
        fill(fee, "feeAmount", "15,000");
        snap(s.window, QStringLiteral("payroll_fee_payment"));
        QVERIFY(press(fee, "recordPayment"));
        QTRY_VERIFY(!fee || !fee->isVisible());
        QTRY_COMPARE(s.toast(), QStringLiteral("₦15,000 from Chioma!"));
        // 40,000 − 15,000 = 25,000 still owed. The detail sheet below has to show that without
        // being opened again.
        QTRY_VERIFY(labelTexts(detail, "feeStatValue").contains(QStringLiteral("₦25,000")));
        const Student paid = s.f.db->getStudents(s.f.bizId).first();
        QCOMPARE(paid.totalPaid(), 35000.0);
        const QList<IncomeRecord> income = s.f.db->getIncome(s.f.bizId);
        // Just the new 15,000. The earlier 20,000 was written as part of the student, not recorded
        // as a fee, so it made no income record.
        QCOMPARE(income.size(), 1);
        QCOMPARE(income.first().amount, 15000.0);
        QCOMPARE(income.first().description, QStringLiteral("Training fee — Chioma"));

        QVERIFY(press(detail, "editStudent"));
        auto *form = s.waitFor<students::StudentFormSheet>();
        QVERIFY(form);
        QCOMPARE(form->findChild<QLineEdit *>("studentFee")->text(), QStringLiteral("60,000"));
        fill(form, "studentFee", "150,000");
        snap(s.window, QStringLiteral("payroll_student_form"));
        QVERIFY(press(form, "saveStudent"));
        QTRY_COMPARE(s.toast(), QStringLiteral("\"Chioma\" saved!"));
        const Student edited = s.f.db->getStudents(s.f.bizId).first();
        QCOMPARE(edited.totalFee, 150000.0);
        // The edit form changes the fee and leaves both payments and the attendance day alone.
        QCOMPARE(edited.payments.size(), 2);
        QCOMPARE(edited.attendanceDates.size(), 1);
    }

    // A fee and a day present that reach the student while the form (or the
    // list the detail sheet shows) holds an older copy stay: the form saves
    // its own fields, and the attendance is marked, over the stored student.
    void studentSheetsKeepWhatWasRecordedMeanwhile()
    {
        PayrollSetup s;
        const Student chioma = s.chioma();
        s.open();
        // Has the list read now, so it holds Chioma as she is before any of the changes below.
        QCOMPARE(s.data->studentsProvider().value().size(), 1);

        // The form is given the copy from before the fee and the attendance day, so saving that
        // copy whole would lose both.
        auto *form = new students::StudentFormSheet(&s.window, *s.data, chioma);
        bool formDone = false;
        PayrollSetup::run(PayrollSetup::openSheet(form), &formDone);
        QTRY_VERIFY(form->isVisible());
        // A fee paid at the detail sheet, and a day present pulled from
        // another computer, while the form is open.
        QVERIFY(s.f.db->recordStudentFee(chioma.id, students::feeIncome(chioma, 10000, s.f.bizId, std::nullopt,
                                                                        nowLocal())));
        // Read again after the fee was recorded. Adding the day to the older copy would have taken
        // the fee out of the store.
        const Student paid = s.f.db->getStudents(s.f.bizId).first();
        s.f.db->upsertStudent(paid.copyWith({.attendanceDates = QList<DateTime>{nowLocal().addDays(-1)}}));
        fill(form, "studentFee", "80000");
        QVERIFY(press(form, "saveStudent"));
        QTRY_VERIFY(formDone);
        Student stored = s.f.db->getStudents(s.f.bizId).first();
        QCOMPARE(stored.totalFee, 80000.0);
        QCOMPARE(stored.payments.size(), 2);
        // 20,000 from the start and 10,000 recorded while the form was open. Only the total fee
        // comes from the form.
        QCOMPARE(stored.totalPaid(), 30000.0);
        QCOMPARE(stored.attendanceDates.size(), 1);

        // The detail sheet shows the list as last read; a fee recorded since
        // (the list not read again) stays when the day is marked.
        auto *detail = new students::StudentDetailSheet(&s.window, *s.data, s.data->studentsProvider().value().first());
        bool detailDone = false;
        PayrollSetup::run(PayrollSetup::openSheet(detail), &detailDone);
        QTRY_VERIFY(detail->isVisible());
        // Recorded directly in the store, with no refresh of the list, so the open detail sheet
        // does not know of these 5,000.
        QVERIFY(s.f.db->recordStudentFee(chioma.id, students::feeIncome(stored, 5000, s.f.bizId, std::nullopt,
                                                                        nowLocal())));
        QVERIFY(press(detail, "markPresent"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Marked present today"));
        stored = s.f.db->getStudents(s.f.bizId).first();
        // 30,000 + 5,000: marking the day was applied to the stored student and not to the copy on
        // the sheet.
        QCOMPARE(stored.totalPaid(), 35000.0);
        // Yesterday's day from the other computer, and today's.
        QCOMPARE(stored.attendanceDates.size(), 2);
        QCOMPARE(stored.totalFee, 80000.0);
        // Ends the sheet's open(), which lets openSheet() go on to delete it and set the flag.
        detail->finish(false);
        QTRY_VERIFY(detailDone);
    }

    // Another computer removed Chioma after this one last pulled: a fee
    // for her is refused with a sentence and nothing is recorded, and so is
    // a day present.
    void aStudentRemovedElsewhereTakesNoFeeOrDay()
    {
        PayrollSetup s;
        const Student chioma = s.chioma();
        QVERIFY(s.f.waitForBackground());
        // Emptied only after Chioma's own upload has ended; otherwise that upload could put her
        // back. This computer's store still has her, which is the state being tested.
        s.f.fake.setCollection(QStringLiteral("/api/students/"), {});
        s.open();

        auto *detail = new students::StudentDetailSheet(&s.window, *s.data, chioma);
        bool detailDone = false;
        PayrollSetup::run(PayrollSetup::openSheet(detail), &detailDone);
        QTRY_VERIFY(detail->isVisible());
        QVERIFY(press(detail, "recordFeePayment"));
        QPointer<students::FeePaymentSheet> fee = s.waitFor<students::FeePaymentSheet>();
        QVERIFY(fee);
        fill(fee, "feeAmount", "15,000");
        QVERIFY(press(fee, "recordPayment"));
        QTRY_COMPARE(s.toast(),
                     QStringLiteral("This student was removed on another computer, so no fee was recorded here."));
        snap(s.window, QStringLiteral("payroll_fee_student_removed"));
        // The refusal leaves the fee sheet open, with its button back at its normal caption and
        // not stuck as busy.
        QVERIFY(fee && fee->isVisible());
        QCOMPARE(payrollButton(fee, "recordPayment")->text(), QStringLiteral("Record Payment"));
        QVERIFY(s.f.db->getIncome(s.f.bizId).isEmpty());
        // value(0) gives a default student when the list is empty, so a missing row fails the
        // compare instead of crashing. Her paid total is still the first 20,000.
        QCOMPARE(s.f.db->getStudents(s.f.bizId).value(0).totalPaid(), 20000.0);
        fee->finish(false);
        // The fee sheet has to be gone before the next press, so that the detail sheet is free to
        // start another action.
        QTRY_VERIFY(!fee); // the detail sheet's action that opened it has ended

        QVERIFY(press(detail, "markPresent"));
        QTRY_COMPARE(s.toast(), QStringLiteral("This student was removed on another computer, so the day was not "
                                               "marked here."));
        QVERIFY(s.f.db->getStudents(s.f.bizId).value(0).attendanceDates.isEmpty());
        // Neither refused action may send the student up again, as that would bring back someone
        // who was removed elsewhere.
        QVERIFY(s.f.fake.collection(QStringLiteral("/api/students/")).isEmpty());
        detail->finish(false);
        QTRY_VERIFY(detailDone);
    }

    void addingAStudentFromTheEmptyRoster()
    {
        PayrollSetup s;
        s.open();
        StudentsScreen screen(s.args());
        screen.setParent(&s.window);
        screen.resize(s.window.size());
        screen.show();
        QCOMPARE(screen.shown().size(), 0);
        snap(s.window, QStringLiteral("payroll_students_empty"));
        screen.findChild<QAction *>("addStudentAction")->trigger();
        auto *form = s.waitFor<students::StudentFormSheet>();
        QVERIFY(form);
        // A new student has no status to choose. The field must not exist at all, and the saved
        // student turns out active.
        QVERIFY(!form->findChild<QWidget *>("studentStatus"));
        QVERIFY(press(form, "saveStudent"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Enter a name"));
        fill(form, "studentName", "Ngozi");
        fill(form, "studentProgram", "Hair Styling");
        // Separator and decimals together: the text is stored as 80000.5, so the fee is not
        // rounded to whole naira.
        fill(form, "studentFee", "80,000.50");
        QVERIFY(press(form, "saveStudent"));
        // The roster picks up the new student without being opened again. The wait is needed
        // because the save and the refresh run after the click.
        QTRY_COMPARE(screen.shown().size(), 1);
        const Student added = screen.shown().first();
        QCOMPARE(added.totalFee, 80000.5);
        QCOMPARE(added.status, Student::statusActive);
        QVERIFY(added.payments.isEmpty());
    }
};

// Makes the main() that creates the application and runs the private slots as tests. The class
// with Q_OBJECT sits in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestPayrollPages)
#include "tst_payroll_pages.moc"
