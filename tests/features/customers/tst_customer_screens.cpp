/*
 * Drives the customers, promotions, debtors and invoice screens through their real widgets, with a
 * local database and a fake service behind them. Tests build a Setup, seed its store, call start()
 * and then show a screen on that data, acting on it with mouse clicks and keys. Outcomes are read
 * back from the toast, the screen's own getters, the stored records and the requests the fake
 * service received. Actions run asynchronously, so later checks mostly poll with the QTRY macros,
 * and tests wait for an action to end before its screen goes out of scope. The toast display time
 * is shared by the whole process, so cleanup() puts it back between tests.
 */
#include "core/reports/pdf_read.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "features/customers/add_edit_customer_sheet.h"
#include "features/customers/credit_screen.h"
#include "features/customers/customer_detail_sheet.h"
#include "features/customers/customers_screen.h"
#include "features/customers/invoices_screen.h"
#include "features/customers/promotions_screen.h"
#include "features/screens.h"
#include "shared/models/customer.h"
#include "shared/models/dashboard_figures.h"
#include "shared/models/finance.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"
#include "support/discard_question.h"
#include "support/focus_frame.h"
#include "support/key_ring.h"
#include "support/platform_answers.h"
#include "support/record_rows.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

// The object set at this path decides both the quota and the provider. Tests replace it midway to
// move from the `stub` provider, which delivers nothing, to one that does.
const QString kSmsUsage = QStringLiteral("/api/messaging/sms-usage/");

// Tests declare this before their screen or router, so C++ destroys it after them: a screen never
// outlives the database and data it was built from.
struct Setup : ScreenFixture
{
    // Signs in an owner of a retail business. Neither the staff name nor the business name that
    // later checks expect is passed here.
    Setup()
    {
        saveBusiness(QStringLiteral("retail"), {QStringLiteral("inventory")}, f.ownerId, at("2025-01-02T09:30:00.000"));
        signIn(UserRole::owner, {}, QStringLiteral("08030000009"), at("2025-01-02T09:30:00.000"));
    }

    // A customer stored (and pushed to the service).
    Customer add(const QString &id, const QString &name, const QString &phone, double owed = 0, int debtDays = 0,
                 bool consent = true, const QString &type = Customer::typeRetail)
    {
        Customer c;
        c.id = id;
        c.bizId = f.bizId;
        c.name = name;
        // An empty phone leaves the optional unset instead of storing an empty string. The cases
        // for a customer with no number depend on this, such as the debtor card with no call
        // action.
        if (!phone.isEmpty())
            c.phone = phone;
        c.customerType = type;
        c.marketingConsent = consent;
        c.totalOwed = owed;
        // The debt's age counts back from the moment the test runs, so debtDays = 45 stays 45 days
        // old whatever the date. With nothing owed, debtDays is ignored and debtSince stays unset.
        if (owed > 0)
            c.debtSince = nowLocal().addDays(-debtDays);
        c.createdAt = at("2025-01-10T08:00:00.000");
        c.updatedAt = c.createdAt;
        // The caller gets its own copy of what was written. It does not follow later changes in
        // the store, which makes it usable as a stale record.
        f.db->upsertCustomer(c);
        return c;
    }

    // An invoice of `total` for the customer, opened by a sale on credit.
    QString creditSale(const QString &customerId, double total, const QString &ref)
    {
        // The sale id is built from the reference, so `QV-1` gives `sale-QV-1`. Use a reference
        // once per Setup, because the loop below returns the first invoice that carries it.
        f.db->addCustomerCredit(customerId, QStringLiteral("sale-") + ref, total, ref);
        for (const Invoice &i : f.db->getInvoices(f.bizId)) {
            if (i.ref == ref)
                return i.id;
        }
        // An empty id means that no invoice with this reference was found after the credit was
        // added.
        return {};
    }

    // Reads the database afresh, so checks made with it do not depend on what a screen has loaded.
    // An unknown id gives a default Customer, which makes a comparison of names fail instead of
    // crashing.
    Customer stored(const QString &id)
    {
        for (const Customer &c : f.db->getCustomers(f.bizId)) {
            if (c.id == id)
                return c;
        }
        return {};
    }
};

// Returns void because QVERIFY leaves the function without a value when it fails. One fixed size
// gives the screens shown this way the same layout.
template<typename W>
void showAt(W &screen)
{
    screen.resize(1280, 800);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
}

// Only the message up at this moment is given. Where several follow one another, tests poll for
// the wanted text, and some shorten the display time first.
QString toast(QWidget *window)
{
    return ToastHost::forWindow(window)->currentMessage();
}

// Rows are painted by a delegate and are not widgets of their own, so the click goes to the
// viewport, at the centre of the row's rectangle in viewport coordinates. The row has to be laid
// out and in view.
void tapRow(CardList *list, int row)
{
    QVERIFY(list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
}

// An action on a card is a painted area too, found by its name. The rectangle is empty when the
// card does not offer that action, and the check then reports the name instead of clicking at a
// meaningless point.
void tapAction(CardList *list, int row, const QString &action)
{
    QVERIFY(list);
    const QRect at = list->actionRect(row, action);
    QVERIFY2(!at.isEmpty(), qPrintable(action));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
}

// The round badge a row's letters stand on (0: none, the letters bare).
QRgb badgeOf(CardList *list, int row)
{
    // The cast is unchecked, so the list passed in must really use a CardDelegate. Asking the
    // delegate for the row's content gives the exact fill colour without reading painted pixels.
    auto *cards = static_cast<CardDelegate *>(list->itemDelegate());
    return cards->contentOf(list->model()->index(row, 0)).glyphFill;
}

// Polls until a child of this type and name exists and is visible, or gives null at qWaitFor's
// default timeout. A null QString as the name matches on type alone, which is how the
// ConfirmDialog is found.
template<typename T>
T *shown(QWidget *root, const QString &name)
{
    T *found = nullptr;
    (void)QTest::qWaitFor([&] {
        // Looked up again on each poll, because a sheet may be created only after the click that
        // asks for it. Just the one match findChild returns is considered, so a hidden one found
        // first keeps this waiting.
        found = root->findChild<T *>(name);
        return found && found->isVisible();
    });
    return found && found->isVisible() ? found : nullptr;
}

// Waits for the button to be visible, not for an earlier action on it to end. A caller that
// presses the same button twice has to wait for actionRunning() to turn false in between.
void click(QWidget *root, const QString &name)
{
    auto *button = shown<QAbstractButton>(root, name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// The list shown, Record Payment opened on its one invoice and `amount`
// typed; the amount field, or none.
QLineEdit *payingTheInvoice(InvoiceListScreen &screen, const QString &amount)
{
    showAt(screen);
    // Uses qWaitFor because the QTRY macros return without a value, which a function that returns
    // a pointer cannot do. Null tells the caller that the list did not come to exactly one
    // invoice.
    if (!QTest::qWaitFor([&screen] { return screen.shown().size() == 1; }))
        return nullptr;
    tapAction(screen.findChild<CardList *>("invoiceList"), 0, "pay");
    auto *field = shown<QLineEdit>(&screen, "paymentAmount");
    // The amount is sent key by key, not set as text, so the field's own formatting runs as it
    // would for a user.
    if (field)
        QTest::keyClicks(field, amount);
    return field;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in `_data` supplies the rows
// for the slot of the same name without that ending, and initTestCase() and cleanup() are names it
// calls by itself.
class TestCustomerScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Comes before any screen is built: later checks compare badges and label palettes with
        // theme colours, so the theme has to be in force by then.
        theme::apply(*qApp);
        registerAreaStyles();
    }
    void cleanup()
    {
        // Runs after every test function and every data row, when the test's local Setup and
        // screen are already destroyed. It catches actions left running, but a test must still
        // wait for its own before it returns.
        QTRY_COMPARE(runningActions(), 0);
        ToastHost::setDisplayTime(std::chrono::milliseconds(3000));
    }

    void customersSearchFilterAndAdd()
    {
        Setup s;
        // One number contains 0803 and one customer is wholesale, so the search and the type
        // filter each cut three rows to one. The third has no phone, so the search also meets an
        // unset number.
        s.add("c-1", "Ada Obi", "08031112222");
        s.add("c-2", "Bayo Stores", "08051234567", 0, 0, true, Customer::typeWholesale);
        s.add("c-3", "Chioma", QString());
        s.start();
        CustomersScreen screen(s.args());
        showAt(screen);
        QCOMPARE(screen.shown().size(), 3);
        // Keyboard focus arrives once the window system has activated the window, so it is polled
        // for, whereas the row count above is read at once.
        QTRY_VERIFY(screen.findChild<QLineEdit *>("customerSearch")->hasFocus());
        auto *filter = screen.findChild<SegmentToggle *>("customerTypeFilter");
        QVERIFY(filter->isVisible());
        shots::take(screen, "customers");
        for (int row = 0; row < 3; ++row)
            QCOMPARE(badgeOf(screen.findChild<CardList *>("customerList"), row), theme::brand);

        QTest::mouseClick(filter->segment("Wholesale"), Qt::LeftButton);
        QCOMPARE(screen.shown().size(), 1);
        // Back to All before searching, so the single row that follows is the work of the search
        // alone.
        QTest::mouseClick(filter->segment("All"), Qt::LeftButton);
        QTest::keyClicks(screen.findChild<QLineEdit *>("customerSearch"), "0803");
        QCOMPARE(screen.shown().size(), 1);
        QCOMPARE(screen.shown().first().name, QStringLiteral("Ada Obi"));
        // Emptied again so that the count after saving covers the whole list: three seeded
        // customers and one new.
        screen.findChild<QLineEdit *>("customerSearch")->clear();

        screen.findChild<QAction *>("addCustomerAction")->trigger();
        auto *name = shown<QLineEdit>(&screen, "customerName");
        QVERIFY(name);
        shots::take(screen, "customer_form");
        // Saving with an empty name must only give the message. The form stays open, and the same
        // `name` field is filled in next.
        click(&screen, "saveCustomer");
        QTRY_COMPARE(toast(&screen), QStringLiteral("Enter a name"));
        // Spaces around the name are trimmed before it is stored, while those inside the phone
        // number are kept as typed.
        QTest::keyClicks(name, "  Dayo  ");
        QTest::keyClicks(screen.findChild<QLineEdit *>("customerPhone"), "0809 999 8888");
        screen.findChild<QCheckBox *>("customerConsent")->setChecked(true);
        click(&screen, "saveCustomer");
        QTRY_COMPARE(screen.shown().size(), 4);
        const Customer dayo = screen.shown().at(3); // by name
        QCOMPARE(dayo.name, QStringLiteral("Dayo"));
        QCOMPARE(dayo.phone, std::optional<QString>(QStringLiteral("0809 999 8888")));
        QVERIFY(dayo.marketingConsent);
        QCOMPARE(dayo.customerType, Customer::typeRetail);
        // An email left untouched is stored as unset, not as an empty string.
        QVERIFY(!dayo.email);
    }

    void theFormKeepsABalanceChangedWhileItWasOpen()
    {
        Setup s;
        // The form is given this copy, taken before the second sale. Saving has to put the edited
        // fields on top of the store's current record: 1,000 + 4,000 = 5,000 must still be owed,
        // where writing the copy back whole would return the debt to 1,000.
        const Customer ada = s.add("c-1", "Ada Obi", "08031112222", 1000, 3);
        s.start();
        QWidget window;
        showAt(window);
        bool done = false;
        // The captures live in the lambda object, not in the coroutine's frame, so `run` has to
        // stay in scope until the coroutine has finished. `done` is how the test sees that it has.
        auto run = [&]() -> QCoro::Task<> {
            co_await addEditCustomer(&window, *s.f.db, *s.data, ada);
            done = true;
        };
        // A QCoro task starts at once and runs to its first suspension, so the form is already on
        // its way when this line returns.
        auto task = run();
        auto *name = shown<QLineEdit>(&window, "customerName");
        QVERIFY(name);
        // A sale on credit lands while the form is open.
        s.f.db->addCustomerCredit("c-1", QStringLiteral("sale-9"), 4000, QStringLiteral("QV-9"));
        // The field already holds the old name, so the text is replaced, not typed after it.
        name->setText(QStringLiteral("Ada Obi-Eze"));
        click(&window, "saveCustomer");
        QTRY_VERIFY(done);
        const Customer stored = s.stored("c-1");
        QCOMPARE(stored.name, QStringLiteral("Ada Obi-Eze"));
        QCOMPARE(stored.totalOwed, 5000.0);
        // A further sale on credit does not restart the debt's age, and neither does saving the
        // form.
        QCOMPARE(stored.debtSince, ada.debtSince);
        QTRY_COMPARE(toast(&window), QStringLiteral("\"Ada Obi-Eze\" saved!"));
    }

    // One open sheet goes through the outcomes of sending in a fixed order, each building on the
    // state before it: stub provider, delivered, quota full, service failing. The WhatsApp and
    // phone links follow with the same customer.
    void detailSheetTextsAndChats()
    {
        Setup s;
        s.add("c-1", "Ada Obi", "0803 111 2222", 2500, 4);
        s.f.fake.setObject(kSmsUsage, {{"used", 3}, {"quota", 50}, {"provider", "stub"}});
        s.start();
        // Collects the links the screen asks the platform to open, so they can be compared and
        // counted in `opened`. It is created before the screen that will use it.
        PlatformAnswers answers;
        // Several toasts follow one another here, and a short display time lets each give way to
        // the next sooner.
        ToastHost::setDisplayTime(std::chrono::milliseconds(200));
        CustomersScreen screen(s.args());
        showAt(screen);
        tapRow(screen.findChild<CardList *>("customerList"), 0);
        auto *sheet = shown<CustomerDetailSheet>(&screen, "customerDetailSheet");
        QVERIFY(sheet);
        // The usage figures are fetched after the sheet opens, so the line and the warning are
        // read only once loading has ended.
        QTRY_VERIFY(!sheet->usageLoading());
        QTRY_COMPARE(sheet->findChild<QLabel *>("usageLine")->text(), QStringLiteral("3 of 50 free SMS used this month"));
        QVERIFY(sheet->findChild<QLabel *>("stubWarning")->isVisible());
        auto *message = sheet->findChild<QPlainTextEdit *>("customerMessage");
        auto *sms = sheet->findChild<AppButton *>("sendSmsButton");
        QCOMPARE(message->toPlainText(), QStringLiteral("Hi Ada Obi, "));
        // The cursor stands behind the greeting, so typing continues it instead of going in front.
        QCOMPARE(message->textCursor().position(), message->toPlainText().size());
        shots::take(screen, "customer_detail");

        // The stub provider "sends" nothing: not announced as sent.
        message->setPlainText(QStringLiteral("Hi Ada, your order is ready"));
        click(sheet, "sendSmsButton");
        QTRY_COMPARE(toast(&screen),
                     QStringLiteral("Not delivered: SMS isn't connected yet, so the message did not go out."));
        // The count goes from 3 to 4 although nothing was delivered: the stub provider still uses
        // up quota.
        QTRY_COMPARE(sheet->findChild<QLabel *>("usageLine")->text(), QStringLiteral("4 of 50 free SMS used this month"));
        const auto sent = s.f.fake.requestsTo(QStringLiteral("/api/messaging/send-sms/"), "POST");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject(), (QJsonObject{{"phone", "0803 111 2222"},
                                                         {"message", "Hi Ada, your order is ready"},
                                                         {"customer_id", "c-1"}}));
        // The text stays in the field after a message that was not delivered, so it can be sent
        // again without retyping.
        QCOMPARE(message->toPlainText(), QStringLiteral("Hi Ada, your order is ready"));

        // A real provider: sent. Then the quota.
        s.f.fake.setObject(kSmsUsage, {{"used", 49}, {"quota", 50}, {"provider", "termii"}});
        // The toast can appear while the send action is still finishing, so each further click
        // waits for the button to be free. The text is not retyped between these sends, so it has
        // to survive success and failure alike.
        QTRY_VERIFY(!actionRunning(sms));
        click(sheet, "sendSmsButton");
        QTRY_COMPARE(toast(&screen), QStringLiteral("SMS sent!"));
        QTRY_VERIFY(!actionRunning(sms));
        // The send before this one took usage from 49 to 50 of 50, so this one meets a full quota.
        click(sheet, "sendSmsButton");
        QTRY_COMPARE(toast(&screen),
                     QStringLiteral("Monthly SMS quota used up (50/month) — nothing was sent. Contact us to raise it."));
        QTRY_VERIFY(!actionRunning(sms));
        // The scripted 503 takes the place of the quota answer, so this send ends in the
        // connection message.
        s.f.fake.scriptReply(QStringLiteral("/api/messaging/send-sms/"), {.status = 503});
        click(sheet, "sendSmsButton");
        QTRY_COMPARE(toast(&screen), QStringLiteral("Could not send SMS. Check your connection and try again."));
        QTRY_VERIFY(!actionRunning(sms));

        click(sheet, "sendWhatsAppButton");
        QCOMPARE(answers.opened.size(), 1);
        // The spaces are dropped and the leading 0 becomes the country code 234: `0803 111 2222`
        // turns into 2348031112222. The message is percent-encoded, with %2C for the comma.
        QCOMPARE(answers.opened.last().toString(QUrl::FullyEncoded),
                 QStringLiteral("https://wa.me/2348031112222?text=Hi%20Ada%2C%20your%20order%20is%20ready"));
        message->setPlainText(QStringLiteral("   "));
        click(sheet, "sendWhatsAppButton");
        QTRY_COMPARE(toast(&screen), QStringLiteral("Enter a message."));
        // A message of spaces counts as empty: the count stays at one, so no second link was
        // opened.
        QCOMPARE(answers.opened.size(), 1);
        click(sheet, "customerPhoneLink");
        // Unlike the WhatsApp link, the call link keeps the number as stored, with its spaces
        // encoded as %20 and no country code added.
        QCOMPARE(answers.opened.last().toString(QUrl::FullyEncoded), QStringLiteral("tel:0803%20111%202222"));
        // The tap on the row started an action on the screen that lasts as long as the sheet.
        // Closing the sheet lets it end, and the wait keeps the screen alive until then.
        sheet->finish(false);
        QTRY_VERIFY(!actionRunning(&screen));
    }

    // A message typed and not sent is not thrown away by Escape unasked;
    // the greeting alone, or a message once sent, closes at once.
    void aTypedMessageAsksBeforeItIsThrownAway()
    {
        Setup s;
        s.add("c-1", "Ada Obi", "0803 111 2222", 2500, 4);
        s.start();
        PlatformAnswers answers;
        CustomersScreen screen(s.args());
        showAt(screen);
        tapRow(screen.findChild<CardList *>("customerList"), 0);
        auto *sheet = shown<CustomerDetailSheet>(&screen, "customerDetailSheet");
        QVERIFY(sheet);
        // The message field keeps Escape for itself: the keys on a button.
        sheet->findChild<AppButton *>("sendSmsButton")->setFocus();
        // Only the prefilled greeting is in the field, which does not count as typed text, so
        // Escape closes without a question.
        QCOMPARE(discardask::afterEscape(sheet), discardask::closed);
        QTRY_VERIFY(!actionRunning(&screen));

        tapRow(screen.findChild<CardList *>("customerList"), 0);
        // The first sheet has been closed, so its pointer must not be used again. This looks the
        // sheet up afresh and waits until the new one reports itself open.
        QTRY_VERIFY((sheet = screen.findChild<CustomerDetailSheet *>()) && sheet->isOpen());
        auto *message = sheet->findChild<QPlainTextEdit *>("customerMessage");
        message->setPlainText(QStringLiteral("Hi Ada, your order is ready"));
        sheet->findChild<AppButton *>("sendSmsButton")->setFocus();
        QCOMPARE(discardask::afterEscape(sheet), discardask::asked);
        QVERIFY(sheet->isOpen());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // the question's Cancel
        // Both have to hold: the question is gone from view, and the sheet no longer regards
        // itself as asking. Otherwise the next Escape could not be read as a fresh one.
        QTRY_VERIFY(!discardask::question(sheet) && !sheet->isAskingToDiscard());

        // Opening WhatsApp counts as sending. The text is still in the field, yet the next Escape
        // closes the sheet without asking.
        click(sheet, "sendWhatsAppButton");
        QCOMPARE(answers.opened.size(), 1);
        sheet->findChild<AppButton *>("sendSmsButton")->setFocus();
        QCOMPARE(discardask::afterEscape(sheet), discardask::closed);
        QTRY_VERIFY(!actionRunning(&screen));
    }

    void aCustomerWhoOwesCannotBeRemoved()
    {
        Setup s;
        s.add("c-1", "Ada Obi", "08031112222", 2500, 4);
        s.add("c-2", "Bayo", "08051234567");
        s.start();
        CustomersScreen screen(s.args());
        showAt(screen);
        tapRow(screen.findChild<CardList *>("customerList"), 0);
        auto *sheet = shown<CustomerDetailSheet>(&screen, "customerDetailSheet");
        QVERIFY(sheet);
        click(sheet, "removeCustomerButton");
        QTRY_COMPARE(toast(&screen),
                     QStringLiteral("Ada Obi still owes ₦2,500. Record their payment before removing them."));
        // The debt stops the removal before any question is put, so no dialog exists. The customer
        // stays stored and the sheet stays open.
        QVERIFY(!screen.findChild<ConfirmDialog *>());
        QCOMPARE(s.f.db->getCustomers(s.f.bizId).size(), 2);
        QVERIFY(sheet->isOpen());
        sheet->finish(false);
        QTRY_VERIFY(!actionRunning(&screen));

        tapRow(screen.findChild<CardList *>("customerList"), 1);
        QTRY_VERIFY((sheet = screen.findChild<CustomerDetailSheet *>()) && sheet->isOpen());
        click(sheet, "removeCustomerButton");
        // Searched by type with a null name. With no debt on c-2 the question is put, and the row
        // disappears only after the confirm button is pressed.
        auto *dialog = shown<ConfirmDialog>(&screen, QString());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(screen.shown().size(), 1);
        QTRY_COMPARE(toast(&screen), QStringLiteral("Customer removed"));
        QTRY_VERIFY(!actionRunning(&screen));
    }

    // The list shown is older than the store. Ada has paid meanwhile: the
    // question comes first and Cancel leaves her. Bayo has bought on credit
    // meanwhile: the answer is refused with what he owes.
    void removalAsksFirstAndGoesByTheStore()
    {
        Setup s;
        s.add("c-1", "Ada Obi", "08031112222", 2500, 4);
        s.add("c-2", "Bayo", "08051234567");
        s.start();
        CustomersScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(screen.shown().size(), 2);
        // These writes go straight to the store, with no refreshChanged() after them, so the
        // screen goes on showing 2,500 owed by c-1 and nothing by c-2. A removal that trusted the
        // list would get both customers wrong.
        Customer ada = s.stored("c-1");
        ada.totalOwed = 0;
        // Cleared together with the amount, keeping the rule add() follows: a date of debt only
        // where something is owed.
        ada.debtSince.reset();
        s.f.db->upsertCustomer(ada);
        s.creditSale("c-2", 1000, "S-1");

        tapRow(screen.findChild<CardList *>("customerList"), 0);
        auto *sheet = shown<CustomerDetailSheet>(&screen, "customerDetailSheet");
        QVERIFY(sheet);
        click(sheet, "removeCustomerButton");
        // A QPointer turns null if the dialog is deleted, so the polling after Cancel can go on
        // without touching freed memory.
        QPointer<ConfirmDialog> dialog = shown<ConfirmDialog>(&screen, QString());
        QVERIFY(dialog);
        QCOMPARE(s.stored("c-1").name, QStringLiteral("Ada Obi"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // Either end will do: the dialog deleted, or still there but closed.
        QTRY_VERIFY(!dialog || !dialog->isOpen());
        QVERIFY(sheet->isOpen());
        QCOMPARE(s.stored("c-1").name, QStringLiteral("Ada Obi"));
        sheet->finish(false);
        QTRY_VERIFY(!actionRunning(&screen));

        tapRow(screen.findChild<CardList *>("customerList"), 1);
        QTRY_VERIFY((sheet = screen.findChild<CustomerDetailSheet *>()) && sheet->isOpen());
        click(sheet, "removeCustomerButton");
        // The ₦1,000 can only have come from the store, since the list was loaded while this
        // customer owed nothing.
        QTRY_COMPARE(toast(&screen), QStringLiteral("Bayo still owes ₦1,000. Record their payment before removing them."));
        QCOMPARE(s.f.db->getCustomers(s.f.bizId).size(), 2);
        sheet->finish(false);
        QTRY_VERIFY(!actionRunning(&screen));
    }

    void promotionsPreviewSendAndHistory()
    {
        Setup s;
        s.add("c-1", "Ada Obi", "08031112222");
        s.add("c-2", "Bayo", "08051234567");
        s.add("c-3", "No consent", "08050000000", 0, 0, false);
        s.add("c-4", "No phone", QString());
        // Lets the work started by storing the customers finish, so the service holds all four
        // before the screen asks it for anything.
        QVERIFY(s.f.waitForBackground());
        s.f.fake.setObject(kSmsUsage, {{"used", 0}, {"quota", 50}, {"provider", "stub"}});
        s.start();
        ToastHost::setDisplayTime(std::chrono::milliseconds(200));
        PromotionsScreen screen(s.args());
        showAt(screen);
        QTRY_VERIFY(!screen.historyLoading());
        QTRY_VERIFY(screen.findChild<QLabel *>("stubBox")->isVisible());
        QVERIFY(screen.findChild<QWidget *>("campaignsEmpty")->isVisible());

        click(&screen, "previewButton");
        QTRY_VERIFY(screen.previewed().has_value());
        // Two of the four remain: c-3 has given no consent and c-4 has no phone.
        QCOMPARE(*screen.previewed(), qint64(2));
        QCOMPARE(screen.findChild<AppButton *>("previewButton")->text(),
                 QStringLiteral("2 will receive this — click Send Campaign below"));
        // Typing keeps the count; another segment clears it.
        QTest::keyClicks(screen.findChild<QPlainTextEdit *>("campaignMessageField"), "Fresh bread today!");
        QVERIFY(screen.previewed().has_value());
        auto *segments = screen.findChild<SegmentToggle *>("segmentToggle");
        QTest::mouseClick(segments->segment("Bought an item"), Qt::LeftButton);
        // The count belonged to the former segment, so it is dropped instead of being shown
        // against another audience.
        QVERIFY(!screen.previewed().has_value());
        click(&screen, "sendCampaignButton");
        QTRY_COMPARE(toast(&screen), QStringLiteral("Enter the item name."));
        QTest::mouseClick(segments->segment("All customers"), Qt::LeftButton);

        // The stub provider: not announced as sent.
        click(&screen, "sendCampaignButton");
        // The preview was cleared by the change of segment and not asked for again, so sending
        // does not depend on one: it still reaches the two customers.
        QTRY_COMPARE(toast(&screen),
                     QStringLiteral("Not delivered: SMS isn't connected yet, so none of the 2 messages went out."));
        QTRY_COMPARE(screen.campaignsShown(), 1);
        // Its card says the same: nothing went out.
        auto *noneSent = screen.findChild<QLabel *>("campaignSent");
        QCOMPARE(noneSent->text(), QStringLiteral("0/2 sent (SMS not connected)"));
        // Qt applies a style sheet to a widget when it is polished, and the palette holds the
        // final text colour only after that.
        noneSent->ensurePolished();
        QCOMPARE(noneSent->palette().color(QPalette::WindowText), QColor::fromRgba(theme::slate));
        // The campaign form is emptied once the campaign is made, even under the stub provider,
        // whereas the single-message sheet keeps its text.
        QCOMPARE(screen.findChild<QPlainTextEdit *>("campaignMessageField")->toPlainText(), QString());
        // This is the first campaign request the service received, so the attempt without an item
        // name sent nothing.
        QCOMPARE(s.f.fake.requestsTo(QStringLiteral("/api/messaging/campaigns/"), "POST").first().jsonObject(),
                 (QJsonObject{{"message", "Fresh bread today!"}, {"segment", "all"}, {"segment_params", QJsonObject{}}}));

        // With a real provider and one message left in the quota.
        s.f.fake.setObject(kSmsUsage, {{"used", 49}, {"quota", 50}, {"provider", "termii"}});
        // A second screen reads the history and the usage anew. The same campaign now says `2/2
        // sent` in the success colour, because the provider is no longer the stub.
        PromotionsScreen again(s.args());
        showAt(again);
        QTRY_VERIFY(!again.historyLoading());
        QCOMPARE(again.campaignsShown(), 1);
        QTRY_COMPARE(again.findChild<QLabel *>("campaignSent")->text(), QStringLiteral("2/2 sent"));
        again.findChild<QLabel *>("campaignSent")->ensurePolished();
        QCOMPARE(again.findChild<QLabel *>("campaignSent")->palette().color(QPalette::WindowText),
                 QColor::fromRgba(theme::success));
        QTest::keyClicks(again.findChild<QPlainTextEdit *>("campaignMessageField"), "Weekend promo");
        QTest::mouseClick(again.findChild<SegmentToggle *>("segmentToggle")->segment("Gone quiet"), Qt::LeftButton);
        // Text that is not a number falls back to 30 days, as the request checked below shows.
        again.findChild<QLineEdit *>("segmentDays")->setText(QStringLiteral("days"));
        click(&again, "sendCampaignButton");
        // With 49 of 50 used and two recipients, one message fits and the other is left out. The
        // campaign is still recorded as the second in the history.
        QTRY_COMPARE(toast(&again), QStringLiteral("Sent to 1 of 2 — the rest hit your monthly SMS quota."));
        QTRY_COMPARE(again.campaignsShown(), 2);
        QCOMPARE(s.f.fake.requestsTo(QStringLiteral("/api/messaging/campaigns/"), "POST").last().jsonObject()
                     .value("segment_params").toObject(),
                 (QJsonObject{{"days", 30}}));
        shots::take(again, "promotions");
    }

    void debtorsAndReminders()
    {
        Setup s;
        // Debts of 2, 75 and 45 days put one debtor in each of the three age groups. The amounts
        // add up to 3,300 + 8,000 + 1,200 = 12,500, and c-4 owes nothing, so it must not be
        // listed.
        s.add("c-1", "Ada Obi", "0803 111 2222", 3300, 2);
        s.add("c-2", "Bayo", QString(), 8000, 75);
        s.add("c-3", "Chioma", "08051234567", 1200, 45);
        s.add("c-4", "Paid Up", "08050000000");
        s.start();
        PlatformAnswers answers;
        CreditScreen screen(s.args());
        showAt(screen);
        QStringList names;
        for (const Customer &c : screen.shown())
            names << c.name;
        // Oldest debt first: 75, 45, then 2 days. The amounts in that order are 8,000, 1,200 and
        // 3,300, so sorting by amount or by name would give another list.
        QCOMPARE(names, (QStringList{"Bayo", "Chioma", "Ada Obi"}));
        QCOMPARE(screen.findChild<QLabel *>("owedTotal")->text(), QStringLiteral("₦12,500 owed"));
        const QList<QLabel *> counts = screen.findChildren<QLabel *>("agingCount");
        QCOMPARE(counts.size(), 3);
        // The three labels share one object name, and their texts are joined so that one
        // comparison covers all: `1`, `1` and `1` make `111`.
        QCOMPARE(counts[0]->text() + counts[1]->text() + counts[2]->text(), QStringLiteral("111"));
        shots::take(screen, "credit");

        auto *list = screen.findChild<CardList *>("debtorList");
        for (int row = 0; row < 3; ++row)
            QCOMPARE(badgeOf(list, row), theme::brand);
        QVERIFY(list->actionRect(0, "call").isEmpty()); // Bayo has no phone
        tapAction(list, 2, "remind");
        QCOMPARE(answers.opened.size(), 1);
        QCOMPARE(answers.opened.last().toString(QUrl::FullyEncoded),
                 QStringLiteral("https://wa.me/2348031112222?text=Hello%20Ada%20Obi%2C%20you%20owe%20Ada%20Stores%20"
                                "%E2%82%A63%2C300.%20Please%20make%20payment%20at%20your%20earliest%20convenience.%20"
                                "Thank%20you!"));
        tapAction(list, 0, "remind");
        // With no phone there is no chat to open, so the link count stays the same and the
        // reminder's text is put in the toast.
        QCOMPARE(answers.opened.size(), 1);
        QTRY_COMPARE(toast(&screen), QStringLiteral("Reminder: Hello Bayo, you owe Ada Stores ₦8,000. Please make "
                                                    "payment at your earliest convenience. Thank you!"));
        tapAction(list, 1, "call");
        QCOMPARE(answers.opened.last().toString(QUrl::FullyEncoded), QStringLiteral("tel:08051234567"));
    }

    // The keyboard's ring on a debtor's card shows over its own coloured
    // edge: indigo on the amber edge of "30–60 days", amber on the others.
    void theRingShowsOnAColouredCard()
    {
        Setup s;
        // The debt of 45 days is listed first and has the amber edge. The one of 2 days comes
        // second, with a different edge.
        s.add("c-3", "Chioma", "08051234567", 1200, 45);
        s.add("c-1", "Ada Obi", "0803 111 2222", 3300, 2);
        s.start();
        CreditScreen screen(s.args());
        showAt(screen);
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *list = screen.findChild<CardList *>("debtorList");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        // The ring is for keyboard users only, so the focus has to come as if by the keyboard: a
        // key that changes nothing in the list, then focus with the Tab reason. The wait on
        // `keyboardFocus` confirms that it was taken so.
        QTest::keyClick(list, Qt::Key_Shift);
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->property("keyboardFocus").toBool());
        // The card's left edge, half way down, on the ring's middle.
        const auto edge = [list](int row) {
            // The viewport image and visualRect() share coordinates at a device pixel ratio of 1.
            // The sample is one pixel in from the left and four above the middle: a card 80 high
            // with its top at 0 is read at y = 36.
            const QRect card = list->visualRect(list->model()->index(row, 0));
            return list->viewport()->grab().toImage().pixelColor(card.left() + 1, card.top() + card.height() / 2 - 4);
        };
        // Nearer the one colour than the other (the edge is smoothed).
        const auto distance = [](const QColor &a, QRgb b) {
            // Adds up the differences in red, green and blue and ignores alpha. Equal colours give
            // 0, and black against white gives 765.
            const QColor c = QColor::fromRgba(b);
            return qAbs(a.red() - c.red()) + qAbs(a.green() - c.green()) + qAbs(a.blue() - c.blue());
        };
        const auto near = [&distance](const QColor &a, QRgb b) {
            // Made for two candidates, so `b` has to be theme::brand or theme::accent; the other
            // one is what it is measured against.
            const QRgb other = b == theme::brand ? theme::accent : theme::brand;
            return distance(a, b) < distance(a, other);
        };
        list->setCurrentIndex(list->model()->index(0, 0));
        // edge() grabs a new image on each poll, so this waits for the repaint that moves the
        // ring, and on failure the message names the colour found.
        QTRY_VERIFY2(near(edge(0), theme::brand), qPrintable(edge(0).name()));
        shots::take(screen, QStringLiteral("credit_ring_warning"));
        list->setCurrentIndex(list->model()->index(1, 0));
        QTRY_VERIFY2(near(edge(1), theme::accent), qPrintable(edge(1).name()));
        shots::take(screen, QStringLiteral("credit_ring_plain"));
    }

    // "View Invoices" from a customer's details, or from a debtor's card,
    // lists that customer's invoices only, and sums only theirs.
    void viewInvoicesListsThatCustomersOwn_data()
    {
        // Both ways in have to end at the same filtered list, so one test body serves both rows
        // and only the first half differs.
        QTest::addColumn<bool>("fromDebtors");
        QTest::newRow("customer details") << false;
        QTest::newRow("debtor's card") << true;
    }
    void viewInvoicesListsThatCustomersOwn()
    {
        QFETCH(bool, fromDebtors);
        Setup s;
        s.add("c-1", "Ada Obi", "08031112222");
        s.add("c-2", "Bayo", QString());
        // The first customer's invoices come to 5,000 + 1,500 = 6,500. The 8,000 of the other one
        // would show at once in the sum if the filter failed.
        s.creditSale("c-1", 5000, "QV-1");
        s.creditSale("c-2", 8000, "QV-2");
        s.creditSale("c-1", 1500, "QV-3");
        s.start();
        const std::unique_ptr<Router> routerOwner = s.makeRouter();
        Router &router = *routerOwner;
        // The screens have to be known to the router before go() can be asked for their paths.
        registerScreens(router);
        // This pointer owns the view and is declared after the router's, so the view is destroyed
        // while the router still exists.
        const std::unique_ptr<QWidget> viewOwner(router.view());
        viewOwner->resize(1280, 800);
        viewOwner->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewOwner.get()));
        router.go(fromDebtors ? QStringLiteral("/credit") : QStringLiteral("/customers"));
        QWidget *from = router.currentScreen();
        QVERIFY(from);
        if (fromDebtors) {
            auto *list = from->findChild<CardList *>("debtorList");
            QTRY_COMPARE(list->model()->rowCount(), 2);
            const QList<Customer> debtors = qobject_cast<CreditScreen *>(from)->shown();
            // Both debts began at nearly the same moment, so their order is not relied on. The row
            // is found by id, and with two debtors, not the first means row 1.
            const int ada = debtors.first().id == QLatin1String("c-1") ? 0 : 1;
            tapAction(list, ada, "invoices");
        } else {
            auto *list = from->findChild<CardList *>("customerList");
            QTRY_COMPARE(list->model()->rowCount(), 2);
            tapRow(list, 0);
            auto *sheet = shown<CustomerDetailSheet>(viewOwner.get(), "customerDetailSheet");
            QVERIFY(sheet);
            click(sheet, "viewInvoicesButton");
        }
        QTRY_COMPARE(router.location(), QStringLiteral("/invoices"));
        auto *invoices = qobject_cast<InvoiceListScreen *>(router.currentScreen());
        QVERIFY(invoices);
        QTRY_COMPARE(invoices->shown().size(), 2);
        // A count of two could also come from a wrong pair, so each invoice's customer is checked
        // as well.
        for (const Invoice &i : invoices->shown())
            QCOMPARE(i.customerName, QStringLiteral("Ada Obi"));
        QCOMPARE(invoices->findChild<QLabel *>("outstandingValue")->text(), QStringLiteral("₦6,500"));
        QCOMPARE(invoices->findChild<ScreenPage *>()->title(), QStringLiteral("Invoices — Ada Obi"));
        if (!fromDebtors)
            shots::take(*invoices, "invoices_of_a_customer");
        // The action that led here belongs to the screen being left, so the wait is on `from`, not
        // on the invoice screen now shown.
        QTRY_VERIFY(!actionRunning(from));
    }

    void paymentsAgainstAnInvoice_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("toastText");
        QTest::addColumn<double>("owedAfter");
        QTest::addColumn<QString>("status");
        // Zero here marks a refused payment, and the test takes its second branch on it: no income
        // record, and the sheet still open.
        QTest::addColumn<double>("income");
        // A credit sale of 5,000; the customer owes only that.
        QTest::newRow("partial") << "2000" << "₦2,000 from Mama Chidi!" << 3000.0 << "partial" << 2000.0;
        QTest::newRow("exact") << "5000" << "₦5,000 from Mama Chidi!" << 0.0 << "paid" << 5000.0;
        // Grouped as it is typed, and read back whole.
        QTest::newRow("grouped") << "1300" << "₦1,300 from Mama Chidi!" << 3700.0 << "partial" << 1300.0;
        QTest::newRow("more than owed") << "6000"
                                        << "That is more than the ₦5,000 still owed on this invoice. Enter ₦5,000 or less."
                                        << 5000.0 << "unpaid" << 0.0;
        // A positive amount is not enough: 0.5 is refused with the same words as a missing one,
        // and the debt of 5,000 stays.
        QTest::newRow("below 1") << "0.5" << "Enter amount" << 5000.0 << "unpaid" << 0.0;
    }
    void paymentsAgainstAnInvoice()
    {
        QFETCH(QString, amount);
        QFETCH(QString, toastText);
        QFETCH(double, owedAfter);
        QFETCH(QString, status);
        QFETCH(double, income);
        Setup s;
        s.add("c-1", "Mama Chidi", "08031112222");
        const QString invoiceId = s.creditSale("c-1", 5000, "QV-1");
        s.start();
        ToastHost::setDisplayTime(std::chrono::milliseconds(300));
        InvoiceListScreen screen(s.args());
        showAt(screen);
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QTRY_COMPARE(screen.shown().size(), 1);
        tapAction(screen.findChild<CardList *>("invoiceList"), 0, "pay");
        auto *field = shown<QLineEdit>(&screen, "paymentAmount");
        QVERIFY(field);
        if (QTest::currentDataTag() == QLatin1String("partial"))
            shots::take(screen, "payment_sheet");
        // The methods read as words, not as their stored values.
        auto *modes = screen.findChild<SegmentToggle *>("paymentMode");
        QStringList captions;
        // options() gives the stored values and segment() finds a pill by its stored value, so the
        // words on the pills can be compared apart from what is saved.
        for (const QString &mode : modes->options())
            captions << modes->segment(mode)->text();
        QCOMPARE(captions, QStringList({"Cash", "POS", "Transfer"}));
        // The form starts on `cash`, so a payment stored as `transfer` proves that the choice was
        // read.
        QTest::mouseClick(modes->segment("transfer"), Qt::LeftButton);
        QTest::keyClicks(field, amount);
        if (QTest::currentDataTag() == QLatin1String("grouped")) {
            // The comma is put in while typing, and saving has to read past it: the row expects
            // 5,000 - 1,300 = 3,700 still owed, not a payment of 1.
            QCOMPARE(field->text(), QStringLiteral("1,300"));
            shots::take(screen, "payment_sheet_grouped");
        }
        click(&screen, "savePayment");
        QTRY_COMPARE(toast(&screen), toastText);
        QTRY_VERIFY(!actionRunning(screen.findChild<RecordPaymentSheet *>()));

        QCOMPARE(s.stored("c-1").totalOwed, owedAfter);
        const Invoice stored = s.f.db->getInvoices(s.f.bizId).first();
        QCOMPARE(stored.status, status);
        const QList<IncomeRecord> booked = s.f.db->getIncome(s.f.bizId);
        // An accepted payment books exactly one income record, and a refused one books none.
        QCOMPARE(booked.size(), income > 0 ? 1 : 0);
        if (income > 0) {
            QCOMPARE(booked.first().amount, income);
            QCOMPARE(booked.first().category, QStringLiteral("Credit Received"));
            QCOMPARE(booked.first().description, QStringLiteral("Payment — Mama Chidi"));
            const CustomerPayment paid = s.f.db->getPaymentsForInvoice(invoiceId).first();
            QCOMPARE(paid.mode, QStringLiteral("transfer"));
            // The payment carries the name of the person signed in, which nobody typed into the
            // form.
            QCOMPARE(paid.staffName, std::optional<QString>(QStringLiteral("Bola")));
            // The list shows the new state at once.
            QTRY_COMPARE(screen.shown().first().status, status);
            // And its card: a paid invoice offers no payment.
            QTRY_COMPARE(screen.findChild<CardList *>("invoiceList")->actionRect(0, "pay").isEmpty(),
                         status == Invoice::statusPaid);
            // The closed sheet may or may not have been deleted yet, and either is accepted.
            QVERIFY(!screen.findChild<RecordPaymentSheet *>() || !screen.findChild<RecordPaymentSheet *>()->isOpen());
        } else {
            // Refused: the sheet stays open with what was typed, the keys
            // back on the amount (the button clicked went busy and handed
            // them on; a click shows no ring), so Escape reaches the sheet.
            auto *sheet = screen.findChild<RecordPaymentSheet *>();
            QVERIFY(sheet->isOpen());
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QVERIFY(!field->property("keyboardFocus").toBool());
            // A typed amount is unsaved work, so Escape asks first. Discarding then closes the
            // sheet, which lets the screen's action end.
            QCOMPARE(discardask::afterEscape(sheet), discardask::asked);
            QVERIFY(discardask::discard(sheet));
        }
        QTRY_VERIFY(!actionRunning(&screen));
        // Of the rows, only `exact` brings the debt to zero, so only that one waits for the second
        // message.
        if (owedAfter == 0) {
            // The second toast comes from the window beneath, after the
            // sheet is gone.
            QTRY_VERIFY(!screen.findChild<RecordPaymentSheet *>());
            QTRY_COMPARE(toast(&screen), QStringLiteral("Mama Chidi cleared! 🎉"));
        }
    }

    // Online, Record Payment holds the payment against the invoice as the
    // service has it: ₦3,000 of it was paid on another computer since this
    // one last pulled, so ₦4,000 is refused with what is still owed there,
    // nothing is recorded or sent, and ₦2,000 is then taken.
    void aPaymentTakenElsewhereMeanwhileBoundsThisOne()
    {
        Setup s;
        s.add("c-1", "Mama Chidi", "08031112222");
        const QString invoiceId = s.creditSale("c-1", 5000, "QV-1");
        // The sale has to reach the service first, since the next line changes the service's copy
        // of this invoice.
        QVERIFY(s.f.waitForBackground());
        QVERIFY(salerows::paidAtService(s.f, invoiceId, 3000, QStringLiteral("partial")));
        // The service says who took it, and when.
        const QString paidAt = nowLocal().toIso();
        s.f.fake.setCollection(QStringLiteral("/api/messaging/payments/"),
                               {QJsonObject{{"id", "pay-elsewhere"},
                                            {"customer", "c-1"},
                                            {"invoice", invoiceId},
                                            {"amount", 3000},
                                            {"mode", "cash"},
                                            {"staff_name", "Tunde"},
                                            {"created_at", paidAt}}});
        s.start();
        ToastHost::setDisplayTime(std::chrono::milliseconds(300));
        InvoiceListScreen screen(s.args());
        // 4,000 fits the 5,000 this store still shows as owed but not the 5,000 - 3,000 = 2,000
        // left at the service. Only a check against the service's copy can refuse it.
        QLineEdit *field = payingTheInvoice(screen, QStringLiteral("4000"));
        QVERIFY(field);
        click(&screen, "savePayment");
        QTRY_COMPARE(toast(&screen),
                     QStringLiteral("This invoice was paid meanwhile on another computer: ₦3,000 by Tunde at %1. "
                                    "Nothing was recorded here. Only ₦2,000 is still owed on it: enter ₦2,000 or "
                                    "less.")
                         .arg(formatTime(*DateTime::parse(paidAt))));
        QTRY_VERIFY(!actionRunning(screen.findChild<RecordPaymentSheet *>()));
        // The fresh figures are kept even though the payment was refused: the sheet shows the new
        // balance, and the list behind it shows the 3,000 paid.
        QCOMPARE(screen.findChild<QLabel *>("balanceValue")->text(), QStringLiteral("₦2,000"));
        QTRY_COMPARE(screen.shown().first().amountPaid, 3000.0);
        shots::take(screen, "payment_refused_after_fresh_read");
        QVERIFY(screen.findChild<RecordPaymentSheet *>()->isOpen());
        QVERIFY(s.f.db->getPaymentsForInvoice(invoiceId).isEmpty());
        QCOMPARE(s.f.fake.requestsTo(QStringLiteral("/api/messaging/customers/c-1/payment/"), "POST").size(), 0);

        // The refused amount is still in the field, and keys typed now would be added to it.
        field->clear();
        QTest::keyClicks(field, "2000");
        click(&screen, "savePayment");
        QTRY_COMPARE(toast(&screen), QStringLiteral("₦2,000 from Mama Chidi!"));
        QTRY_VERIFY(!actionRunning(&screen));
        // The background work has to finish before the requests are counted. The single one is for
        // the 2,000, as the count was zero after the refusal.
        QVERIFY(s.f.waitForBackground());
        QCOMPARE(s.f.fake.requestsTo(QStringLiteral("/api/messaging/customers/c-1/payment/"), "POST").size(), 1);
    }

    // The invoice paid whole on another computer within the same second:
    // this one's fresh read of it does not come, so the sheet holds the
    // payment against its own copy, and the service, asked first, refuses
    // it. The refusal is said with its amounts in naira before any money
    // is recorded here (no payment, no income, no debt collected), and the
    // sheet shows the balance the service has.
    void aPaymentTheServiceRefusesIsNotRecorded()
    {
        Setup s;
        s.add("c-1", "Bisi Adebayo", "08031112222");
        const QString invoiceId = s.creditSale("c-1", 10500, "QV-1");
        QVERIFY(s.f.waitForBackground());
        QVERIFY(salerows::paidAtService(s.f, invoiceId, 10500, QStringLiteral("paid")));
        // Only one GET of this invoice fails. The payment itself is a POST and gets through, so it
        // is the service's refusal that is tested, not a lost connection.
        s.f.fake.scriptReply(QStringLiteral("/api/messaging/invoices/") + invoiceId + u'/', {.status = 503}, 1, "GET");
        s.start();
        ToastHost::setDisplayTime(std::chrono::milliseconds(300));
        InvoiceListScreen screen(s.args());
        // 10,500 is the whole balance in this store, so the sheet's own check lets it pass.
        QVERIFY(payingTheInvoice(screen, QStringLiteral("10500")));
        click(&screen, "savePayment");
        QTRY_COMPARE(toast(&screen), QStringLiteral("This invoice was paid meanwhile on another computer: ₦10,500. "
                                                    "Nothing was recorded here, and nothing is owed on it now."));
        QTRY_VERIFY(!actionRunning(screen.findChild<RecordPaymentSheet *>()));
        QVERIFY(screen.findChild<RecordPaymentSheet *>()->isOpen());
        // The balance follows the service after the refusal: 10,500 - 10,500 leaves ₦0.
        QTRY_COMPARE(screen.findChild<QLabel *>("balanceValue")->text(), QStringLiteral("₦0"));
        shots::take(screen, "payment_refused_by_the_service");
        QVERIFY(s.f.db->getPaymentsForInvoice(invoiceId).isEmpty());
        QVERIFY(s.f.db->getIncome(s.f.bizId).isEmpty());
        QCOMPARE(debtCollected(s.f.db->getIncome(s.f.bizId)), 0.0);
        QVERIFY(s.f.waitForBackground());
        // The refusal was already told in the sheet, so it must not turn up again among the
        // refused calls.
        QVERIFY(s.f.db->refusedCallLines(s.f.bizId).isEmpty());
        // One request in all: the refused payment is not tried again in the background.
        QCOMPARE(s.f.fake.requestsTo(QStringLiteral("/api/messaging/customers/c-1/payment/"), "POST").size(), 1);
    }

    // The method is the payment form's last choice: Tab from the amount
    // to a method and Enter records the payment by that method, as Enter
    // in the amount does; Space only chooses it; the arrow keys move the
    // choice with the keys, so the pill shown is the method Enter records.
    // Every stop of the invoice page and the sheet shows the keyboard's
    // ring, none the square box.
    void enterOnTheMethodRecordsThePayment_data()
    {
        QTest::addColumn<QString>("key"); // "enter", "space", "arrow"
        QTest::newRow("Enter on Transfer") << "enter";
        QTest::newRow("Space on Transfer") << "space";
        QTest::newRow("Right from POS to Transfer, Enter") << "arrow";
    }
    void enterOnTheMethodRecordsThePayment()
    {
        QFETCH(QString, key);
        Setup s;
        s.add("c-1", "Mama Chidi", "08031112222");
        const QString invoiceId = s.creditSale("c-1", 5000, "QV-1");
        s.start();
        InvoiceListScreen screen(s.args());
        showAt(screen);
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QTRY_COMPARE(screen.shown().size(), 1);

        if (key == QLatin1String("enter")) {
            // The page's stops, from the back arrow round.
            QWidget *back = screen.findChild<QWidget *>(QStringLiteral("titleBarBack"));
            QVERIFY(back);
            // The Tab reason makes this count as keyboard focus, so the round begins at a stop
            // that should already show its ring.
            back->setFocus(Qt::TabFocusReason);
            const QStringList faults = keyring::faults(keyring::tabRound());
            // The faults are joined into the failure message, so one run names every stop that
            // went wrong.
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        }

        tapAction(screen.findChild<CardList *>("invoiceList"), 0, "pay");
        auto *field = shown<QLineEdit>(&screen, "paymentAmount");
        QVERIFY(field);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("2000"));
        auto *mode = screen.findChild<SegmentToggle *>("paymentMode");
        const bool arrow = key == QLatin1String("arrow");
        // The arrow row stops one pill early, at `pos`, so that the Right key still has a pill to
        // move to.
        const char *tabTo = arrow ? "pos" : "transfer";
        // Six presses at most, so a broken tab order fails at the comparison below instead of
        // looping for ever.
        for (int press = 0; press < 6 && QApplication::focusWidget() != mode->segment(tabTo); ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), mode->segment(tabTo));
        if (arrow) {
            // Passing over a pill with Tab moves only the focus, so `cash` is still selected while
            // the focus is on `pos`. The Right key then moves both together.
            QCOMPARE(mode->selected(), QStringLiteral("cash"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QCOMPARE(QApplication::focusWidget(), mode->segment("transfer"));
            QCOMPARE(mode->selected(), QStringLiteral("transfer"));
            QVERIFY(mode->segment("transfer")->isSelected());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // the last: stays
            QCOMPARE(QApplication::focusWidget(), mode->segment("transfer"));
        }
        QVERIFY(mode->segment("transfer")->property("keyboardFocus").toBool());
        if (key == QLatin1String("enter"))
            shots::take(screen, QStringLiteral("payment_method_ring"));
        // Return submits the form from the pill, while Space acts on the pill alone.
        QTest::keyClick(QApplication::focusWidget(), key == QLatin1String("space") ? Qt::Key_Space : Qt::Key_Return);
        if (key != QLatin1String("space")) {
            // The payment is recorded and its sheet goes: what was chosen is
            // read from the payment itself.
            QTRY_COMPARE(toast(&screen), QStringLiteral("₦2,000 from Mama Chidi!"));
            const QList<CustomerPayment> paid = s.f.db->getPaymentsForInvoice(invoiceId);
            QCOMPARE(paid.size(), 1);
            QCOMPARE(paid.first().mode, QStringLiteral("transfer"));
            QCOMPARE(paid.first().amount, 2000.0);
        } else {
            QTRY_VERIFY(!actionRunning(screen.findChild<RecordPaymentSheet *>()));
            QCOMPARE(mode->selected(), QStringLiteral("transfer"));
            QVERIFY(screen.findChild<RecordPaymentSheet *>()->isOpen());
            QVERIFY(s.f.db->getPaymentsForInvoice(invoiceId).isEmpty());
            // No payment was made, so the sheet would stay open. It is closed by hand so that the
            // screen's action can end.
            screen.findChild<RecordPaymentSheet *>()->finish(false);
        }
        QTRY_VERIFY(!actionRunning(&screen));
    }

    void theInvoiceListFollowsACreditSale()
    {
        Setup s;
        s.add("c-1", "Mama Chidi", "08031112222");
        s.creditSale("c-1", 5000, "QV-1");
        s.start();
        InvoiceListScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(screen.shown().size(), 1);
        QCOMPARE(screen.findChild<QLabel *>("outstandingValue")->text(), QStringLiteral("₦5,000"));
        // A sale on credit elsewhere, then the refresh step the checkout runs.
        s.f.db->addCustomerCredit("c-1", QStringLiteral("sale-2"), 1500, QStringLiteral("QV-2"));
        // Writing to the store does not by itself update an open screen. After this call the list
        // takes in the second invoice, and the sum becomes 5,000 + 1,500 = 6,500.
        s.data->refreshChanged();
        QTRY_COMPARE(screen.shown().size(), 2);
        QCOMPARE(screen.findChild<QLabel *>("outstandingValue")->text(), QStringLiteral("₦6,500"));
        QCOMPARE(screen.findChild<QLabel *>("openCount")->text(), QStringLiteral("2 unpaid"));
        click(&screen, "filter_paid");
        // Neither invoice has had a payment, so the paid filter leaves nothing and the unpaid one
        // brings both back.
        QCOMPARE(screen.shown().size(), 0);
        click(&screen, "filter_unpaid");
        QCOMPARE(screen.shown().size(), 2);
        click(&screen, "filter_all");
        shots::take(screen, "invoices");
    }

    void invoiceDetailPaymentAndReceipt()
    {
        Setup s;
        s.add("c-1", "Mama Chidi", "08031112222");
        const QString invoiceId = s.creditSale("c-1", 5000, "QV-1");
        s.start();
        ToastHost::setDisplayTime(std::chrono::milliseconds(200));
        // The screen is handed a copy of the invoice as it was before any payment, so it has to
        // renew its own copy after one is recorded.
        const Invoice invoice = s.f.db->getInvoices(s.f.bizId).first();
        InvoiceDetailScreen screen(*s.data, invoice);
        showAt(screen);
        QVERIFY(screen.findChild<QWidget *>("paymentsEmpty")->isVisible());
        click(&screen, "recordPaymentButton");
        auto *field = shown<QLineEdit>(&screen, "paymentAmount");
        QVERIFY(field);
        QTest::keyClicks(field, "1500");
        click(&screen, "savePayment");
        QTRY_COMPARE(screen.paymentsShown(), 1);
        // 1,500 of 5,000 has been paid, so the screen's own invoice must now say `partial`, not
        // what it was opened with.
        QCOMPARE(screen.invoice().status, QStringLiteral("partial"));
        QVERIFY(screen.findChild<QLabel *>("receivedBy")->text() == QStringLiteral("Received by Bola"));
        shots::take(screen, "invoice_detail");

        click(&screen, "receiptButton");
        ReportPreviewPage *preview = nullptr;
        // Searched for from the window, not below the detail screen, and waited for until it is
        // visible.
        QTRY_VERIFY((preview = screen.window()->findChild<ReportPreviewPage *>()) && preview->isVisible());
        QCOMPARE(preview->title(), QStringLiteral("Payment Receipt"));
        // Reads the text out of the finished PDF. The checks look for the name, the amount and the
        // reference within it, so they do not depend on the receipt's layout.
        const QString text = pdfread::popplerText(preview->pdf());
        QVERIFY2(text.contains(QStringLiteral("Mama Chidi")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("1,500")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("QV-1")), qPrintable(text));
        QTest::mouseClick(preview->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        // Making a receipt only reads the payment: there is still just the one.
        QCOMPARE(s.f.db->getPaymentsForInvoice(invoiceId).size(), 1);
    }
};

// The class is declared in a .cpp with Q_OBJECT, so the .moc output has to be included below it.
// The macro supplies main() with the application object that widgets need.
QTEST_MAIN(TestCustomerScreens)
#include "tst_customer_screens.moc"
