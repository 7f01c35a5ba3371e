/*
 * Drives the agent desk as a user would, by mouse and keyboard, and then checks both the screen
 * and the stored rows. DeskSetup prepares a business, a signed-in user and the database;
 * DeskWindow shows the desk over it, records each toast and finds widgets by object name. Most
 * steps end in a wait, because saving, refreshing and closing sheets finish through the event loop
 * after the click returns. A test that needs a day already open writes it to the database before
 * start(), or afterwards and then calls refreshChanged(). Each test declares its setup before its
 * window, so the window is destroyed first.
 */
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/num_pad.h"
#include "core/widgets/tovra_toast.h"
#include "features/agent_desk/pos_day_sheets.h"
#include "features/agent_desk/pos_entry_sheet.h"
#include "features/agent_desk/pos_screen.h"
#include "features/checkout/checkout_fields.h"
#include "features/screens.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "shared/models/pos_transaction.h"
#include "shared/utils/helpers.h"
#include "support/discard_question.h"
#include "support/record_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QApplication>
#include <QStyle>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// A business with the POS feature and one signed-in user, the owner unless a role is given. The
// permissions are that role's defaults, so the role alone decides which buttons a test can expect.
struct DeskSetup : ScreenFixture
{
    explicit DeskSetup(UserRole role = UserRole::owner)
    {
        saveBusiness(QStringLiteral("agent"), {QStringLiteral("pos")}, QStringLiteral("u-1"),
                     at("2025-01-02T09:30:00"));
        signIn(role, defaultRolePermissions().value(role), QStringLiteral("08031110001"), at("2025-01-02T09:30:00"));
    }

    // Writes the float straight to the database, behind the desk's back. Used after startPosDay()
    // it replaces the opening float, since starting a day sets the float itself.
    void setFloat(double value)
    {
        POSSettings settings = f.db->getPOSSettings(f.bizId);
        settings.currentFloat = value;
        settings.floatCountedAt.reset(); // counted now
        f.db->savePOSSettings(settings);
    }

    // Makes every INSERT into the table fail with an error until mendWrites() is called; updates
    // and deletes still work. SQLite's ABORT undoes just the failing statement, so the tests can
    // see whether the code around it also takes back its earlier writes. The trigger is named
    // after the table, so a second call for the same table needs a mendWrites() in between.
    void breakWrites(const QString &table)
    {
        f.sql().exec(QStringLiteral("CREATE TRIGGER break_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, "
                                    "'disk I/O error'); END")
                         .arg(table));
    }
    void mendWrites(const QString &table) { f.sql().exec(QStringLiteral("DROP TRIGGER break_%1").arg(table)); }
};

// The desk in a window of its own, as the router shows it.
struct DeskWindow
{
    QWidget window;
    POSScreen *screen;
    QStringList toasts;

    explicit DeskWindow(DeskSetup &s, QSize size = QSize(1280, 800))
    {
        window.resize(size);
        screen = new POSScreen(s.args(), &window);
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        window.layout()->addWidget(screen);
        // Connected before the window is shown, so early toasts are caught too. Toasts vanish
        // quickly, which is why the tests look in this list and not on the screen.
        QObject::connect(ToastHost::forWindow(&window), &ToastHost::shown, &window,
                         [this](const QString &message) { toasts << message; });
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // The shown widget of that name (a rebuilt band leaves its old ones
    // hidden until they are deleted).
    template<typename T>
    T *find(const QString &name) const
    {
        // With no shown match this returns the first hidden one, and null when there is none at
        // all. A test that a button is hidden therefore checks isVisible() on the result, while
        // !find() claims that the button does not exist.
        const auto all = window.findChildren<T *>(name);
        for (T *widget : all)
            if (widget->isVisibleTo(&window))
                return widget;
        return all.isEmpty() ? nullptr : all.first();
    }
    void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    QString text(const QString &label) const
    {
        auto *l = find<QLabel>(label);
        // A missing label gives "(none)", so a comparison fails with a readable message instead of
        // crashing on a null pointer.
        return l ? l->text() : QStringLiteral("(none)");
    }
    template<typename T>
    T *openSheet() const
    {
        // Waits up to five seconds for a sheet of this type to appear. When time runs out the
        // result may be null, so callers check it before use.
        T *sheet = nullptr;
        (void)QTest::qWaitFor([&] { return (sheet = window.findChild<T *>()) && sheet->isVisible(); }, 5000);
        return sheet;
    }
    // Clicks the real keypad buttons, so a key goes through the pad's own wiring to the sheet. The
    // key names are the ones EntryRules takes, "000" included.
    void keys(POSEntrySheet *sheet, const QStringList &keys)
    {
        auto *pad = sheet->findChild<NumPad *>(QStringLiteral("posKeypad"));
        for (const QString &key : keys)
            QTest::mouseClick(pad->keyButton(key), Qt::LeftButton);
    }
};

// The tiles share one object name and are told apart by their accessible name, which holds the
// type's key, such as "airtime". Returns null when no tile has that key.
QPushButton *typeTile(POSEntrySheet *sheet, const QString &key)
{
    for (auto *tile : sheet->findChildren<QPushButton *>(QStringLiteral("posTypeTile")))
        if (tile->accessibleName() == key)
            return tile;
    return nullptr;
}

} // namespace

class TestPosDesk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests, so the styles are in place before the first widget is made; the
    // size and focus ring checks depend on them. The short toast time keeps tests that expect
    // several toasts quick.
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
        ToastHost::setDisplayTime(30ms);
    }

    // One whole day in order: open with 20,000, record a transfer, close 150 short. Each step
    // relies on the float the step before it left.
    void startRecordAndCloseADay()
    {
        DeskSetup s;
        s.start();
        DeskWindow w(s);
        // The record button exists from the start and is merely hidden, so find() returns it and
        // its visibility can be asked.
        QVERIFY(!w.find<AppButton>(QStringLiteral("recordPosButton"))->isVisible());
        QCOMPARE(w.text(QStringLiteral("deskBandTitle")), QStringLiteral("No POS day is open yet"));
        // The empty list names the button above it as that button reads.
        QTRY_COMPARE(w.text(QStringLiteral("emptyMessage")),
                     QStringLiteral("Click \"Start Your Day\" above, then record your first POS transaction."));
        shots::take(w.window, QStringLiteral("pos_desk_no_day"));

        // Start the day with 20,000.
        w.click(w.find<AppButton>(QStringLiteral("startYourDay")));
        auto *start = w.openSheet<StartDaySheet>();
        QVERIFY(start);
        // The opening float is left for the user to type; no figure is suggested.
        QVERIFY(start->amountField()->text().isEmpty());
        QTest::keyClicks(start->amountField(), QStringLiteral("20000"));
        shots::save(w.window, QStringLiteral("pos_start_day_sheet"));
        w.click(start->findChild<AppButton *>(QStringLiteral("startDayButton")));
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Day started with ₦20,000")));
        QTRY_VERIFY(w.find<AppButton>(QStringLiteral("recordPosButton"))->isVisible());
        QTRY_COMPARE(w.text(QStringLiteral("availableNow")), QStringLiteral("₦20,000"));
        QCOMPARE(w.text(QStringLiteral("emptyMessage")),
                 QStringLiteral("Click \"Record POS Transaction\" above to record your first POS transaction."));
        QCOMPARE(w.text(QStringLiteral("openedWith")), QStringLiteral("Opened with ₦20,000"));

        // A transfer of 10,000 whose fee was paid in cash.
        w.click(w.find<AppButton>(QStringLiteral("recordPosButton")));
        auto *entry = w.openSheet<POSEntrySheet>();
        QVERIFY(entry);
        QVERIFY(!entry->confirmButton()->isEnabled());
        w.keys(entry, {"1", "0", "000"});
        QCOMPARE(entry->findChild<QLabel *>(QStringLiteral("entryAmount"))->text(), QStringLiteral("10,000"));
        // The commission follows the keyed amount without being touched: 1.5 percent of 10,000 is
        // 150.
        QCOMPARE(entry->findChild<QLineEdit *>(QStringLiteral("posCommission"))->text(), QStringLiteral("150"));
        w.click(entry->findChild<QPushButton *>(QStringLiteral("feeCash")));
        QVERIFY(entry->confirmButton()->isEnabled());
        shots::take(w.window, QStringLiteral("pos_entry_sheet"));
        // The sheet is deleted after it closes, and a plain pointer could not show that. The
        // guarded one turns null.
        QPointer<POSEntrySheet> closing = entry;
        w.click(entry->confirmButton());
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("POS recorded! Commission: ₦150")));
        // The float's toast comes after the sheet is gone, on the desk beneath.
        QTRY_VERIFY(!closing);
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Float updated: ₦10,150")));

        const auto list = s.f.db->getPOSTransactions(s.f.bizId);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().floatBefore, 20000.0);
        // 20,000 less the 10,000 sent, plus the 150 fee taken in cash, leaves 10,150.
        QCOMPARE(list.first().floatAfter, 10150.0);
        QCOMPARE(list.first().commissionVia, std::optional<QString>(QStringLiteral("cash")));
        // No account was picked, so the record names the cash float. The staff name was not
        // entered either and comes from the signed-in user.
        QCOMPARE(list.first().accountName, std::optional<QString>(QStringLiteral("Cash Float")));
        QCOMPARE(list.first().staffName, std::optional<QString>(QStringLiteral("Bola")));
        const auto income = s.f.db->getIncome(s.f.bizId);
        // The commission is also booked as income, in one row whose description names the type.
        QCOMPARE(income.size(), 1);
        QCOMPARE(income.first().description, QStringLiteral("POS Transfer commission"));
        QTRY_COMPARE(w.text(QStringLiteral("todayCommission")), QStringLiteral("₦150"));
        QCOMPARE(w.text(QStringLiteral("todayCount")), QStringLiteral("1 transaction"));
        QTRY_COMPARE(w.text(QStringLiteral("availableNow")), QStringLiteral("₦10,150"));
        QCOMPARE(w.screen->periodTransactions().size(), 1);
        shots::take(w.window, QStringLiteral("pos_desk_open_day"));
        // The page fits 1024x700 with the day's figures at their full
        // height: the list gives way, not the figures.
        w.window.resize(1024, 700);
        // A window system may apply a resize later, so the label heights are measured after the
        // new size has arrived.
        QTRY_COMPARE(w.window.size(), QSize(1024, 700));
        for (const char *name : {"todayCommission", "todayCount", "availableNow", "openedWith"}) {
            auto *label = w.find<QLabel>(QLatin1String(name));
            // A label squeezed below its size hint would have its text cut off. The object name is
            // the failure message, which tells the four labels apart.
            QVERIFY2(label && label->height() >= label->sizeHint().height(), name);
        }

        // Close it 150 short: the shortage shows its sign.
        w.click(w.find<AppButton>(QStringLiteral("closeDayOpen")));
        auto *close = w.openSheet<CloseDaySheet>();
        QVERIFY(close);
        // The sheet fills in the expected float, so closing without a change means a balanced day.
        QCOMPARE(close->countedField()->text(), QStringLiteral("10,150"));
        QCOMPARE(close->varianceLabel()->text(), QStringLiteral("₦0"));
        // Typing adds to what is in the field, so the suggested figure has to go first.
        close->countedField()->clear();
        QTest::keyClicks(close->countedField(), QStringLiteral("10000"));
        QCOMPARE(close->varianceLabel()->text(), QStringLiteral("−₦150"));
        shots::save(w.window, QStringLiteral("pos_close_day_sheet"));
        w.click(close->findChild<AppButton *>(QStringLiteral("closeDayButton")));
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Day closed — variance −₦150")));
        const auto days = s.f.db->getDaySessions(s.f.bizId);
        QCOMPARE(days.size(), 1);
        QCOMPARE(days.first().variance, std::optional<double>(-150));
        // Closing sets the float to the counted 10,000, not to the expected 10,150.
        QCOMPARE(s.f.db->getPOSSettings(s.f.bizId).floatNow, 10000.0);
        // The band is rebuilt after the close, so the button is looked up afresh on each try and
        // checked for null.
        QTRY_VERIFY(w.find<AppButton>(QStringLiteral("startYourDay"))
                    && w.find<AppButton>(QStringLiteral("startYourDay"))->isVisibleTo(&w.window));
        QVERIFY(!w.find<AppButton>(QStringLiteral("recordPosButton"))->isVisible());
        QCOMPARE(w.screen->periodTransactions().size(), 1); // the list follows the period, not the day
    }

    // The day from the keyboard: Enter on "Start Your Day", the amount and
    // Enter start it and leave the keys on the record button (not on the
    // side rail, where the next Enter would leave the desk); Close Day comes
    // before the record button in the Tab order; in the entry sheet Tab goes
    // from the type tiles to the network chips, which show their ring; and
    // closing the day leaves the keys on "Start Your Day".
    void theDayByKeyboard()
    {
        DeskSetup s;
        s.start();
        DeskWindow w(s);
        // Keyboard focus exists in the active window only; without this focusWidget() would be
        // null and the focus checks would fail.
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto *startButton = w.find<AppButton>(QStringLiteral("startYourDay"));
        // The Tab reason marks the focus as coming from the keyboard, as opposed to a click. The
        // keyboardFocus property checked later depends on such a difference.
        startButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(startButton, Qt::Key_Return);
        auto *start = w.openSheet<StartDaySheet>();
        QVERIFY(start);
        QTRY_COMPARE(QApplication::focusWidget(), start->amountField());
        QTest::keyClicks(start->amountField(), QStringLiteral("20000"));
        QTest::keyClick(start->amountField(), Qt::Key_Return);
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Day started with ₦20,000")));
        auto *record = w.find<AppButton>(QStringLiteral("recordPosButton"));
        QTRY_COMPARE(QApplication::focusWidget(), record);
        // Focus alone is not enough: the button must also be marked as reached by keyboard, so
        // that the user can see where the keys went.
        QVERIFY(record->property("keyboardFocus").toBool());

        auto *closeDay = w.find<AppButton>(QStringLiteral("closeDayOpen"));
        QTRY_VERIFY(closeDay->isVisible());
        closeDay->setFocus(Qt::TabFocusReason);
        QTest::keyClick(closeDay, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), record);

        QTest::keyClick(record, Qt::Key_Return);
        // Guarded because the sheet is closed with Escape further down and may be deleted by then.
        QPointer<POSEntrySheet> entry = w.openSheet<POSEntrySheet>();
        QVERIFY(entry);
        QTRY_COMPARE(QApplication::focusWidget(), typeTile(entry, POSTransaction::typeTransfer));
        // Tabs forward until the airtime tile has the focus. The limit of eight presses stops the
        // loop if it is not reached, and the comparison after it then fails.
        for (int press = 0; press < 8 && QApplication::focusWidget() != typeTile(entry, QStringLiteral("airtime")); ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), typeTile(entry, QStringLiteral("airtime")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QPushButton *shown = nullptr;
        // The network chips appear after the type is chosen, so the Tab presses wait until one can
        // be seen.
        QTRY_VERIFY((shown = entry->findChild<QPushButton *>(QStringLiteral("posOption"))) && shown->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // the bills tile
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto *chip = qobject_cast<QPushButton *>(QApplication::focusWidget());
        QVERIFY(chip);
        QCOMPARE(chip->objectName(), QStringLiteral("posOption"));
        QTRY_VERIFY(chip->property("keyboardFocus").toBool());
        // The chip is pictured with its ring, then without it, and the two must differ. This tests
        // the drawn result, since the property could be set while the style ignores it.
        const QImage ringed = chip->grab().toImage();
        chip->setProperty("keyboardFocus", false);
        // A style sheet does not look at a changed property by itself; unpolish and polish make it
        // choose the rules again.
        chip->style()->unpolish(chip);
        chip->style()->polish(chip);
        QVERIFY2(chip->grab().toImage() != ringed, "the chip shows its ring");
        // The mark is put back so that the picture taken next shows the ring.
        chip->setProperty("keyboardFocus", true);
        chip->style()->unpolish(chip);
        chip->style()->polish(chip);
        shots::take(w.window, QStringLiteral("pos_entry_chip_ring"));
        QTest::keyClick(chip, Qt::Key_Escape);
        // Either outcome counts as closed: the sheet already deleted, or still there but no longer
        // open.
        QTRY_VERIFY(!entry || !entry->isOpen());
        // The desk's action can outlast the sheet it opened, so the next step waits for it to end.
        QTRY_VERIFY(!actionRunning(w.screen));

        // Looked up again, because a refresh may have rebuilt the band and left the earlier
        // pointer on an old button.
        QTRY_VERIFY((closeDay = w.find<AppButton>(QStringLiteral("closeDayOpen"))) && closeDay->isVisible());
        closeDay->setFocus(Qt::TabFocusReason);
        QTest::keyClick(closeDay, Qt::Key_Return);
        auto *close = w.openSheet<CloseDaySheet>();
        QVERIFY(close);
        QTRY_COMPARE(QApplication::focusWidget(), close->countedField());
        // Enter accepts the count that was filled in, 20,000 against a float of 20,000, so the day
        // closes balanced.
        QTest::keyClick(close->countedField(), Qt::Key_Return);
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Day closed — balanced")));
        QTRY_VERIFY(QApplication::focusWidget()
                    && QApplication::focusWidget()->objectName() == QStringLiteral("startYourDay"));
        QVERIFY(QApplication::focusWidget()->isVisible());
        QVERIFY(QApplication::focusWidget()->property("keyboardFocus").toBool());
    }

    // An amount keyed in, a commission typed over or an opening float typed
    // is not thrown away by Escape without "Discard changes?"; a sheet left
    // as it opened (a type chosen, nothing keyed) closes at once.
    void anEnteredAmountAsksBeforeItCloses_data()
    {
        QTest::addColumn<QString>("sheet");  // entry, start
        QTest::addColumn<QString>("change"); // none, type, amount, commission, float
        QTest::addColumn<bool>("asks");
        QTest::newRow("entry, untouched") << "entry" << "none" << false;
        QTest::newRow("entry, only a type chosen") << "entry" << "type" << false;
        QTest::newRow("entry, an amount keyed") << "entry" << "amount" << true;
        QTest::newRow("entry, the commission typed over") << "entry" << "commission" << true;
        QTest::newRow("start of day, untouched") << "start" << "none" << false;
        QTest::newRow("start of day, a float typed") << "start" << "float" << true;
    }
    void anEnteredAmountAsksBeforeItCloses()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, change);
        QFETCH(bool, asks);
        DeskSetup s;
        s.start();
        DeskWindow w(s, QSize(1024, 700));
        BottomSheet *open = nullptr;
        if (sheet == QLatin1String("entry")) {
            auto *entry = new POSEntrySheet(&w.window, *s.data);
            open = entry;
            // The sheet is opened here directly, without the desk's buttons. Its result is not
            // needed, so the handler ignores it; what matters is how it reacts to Escape.
            QCoro::connect(entry->open(), &w.window, [](bool) {});
            if (change == QLatin1String("type"))
                w.click(typeTile(entry, QStringLiteral("airtime")));
            if (change == QLatin1String("amount"))
                w.keys(entry, {"5", "000"});
            // No amount is keyed in this row, so the typed commission alone has to bring up the
            // question.
            if (change == QLatin1String("commission"))
                QTest::keyClicks(entry->findChild<QLineEdit *>(QStringLiteral("posCommission")), QStringLiteral("9"));
        } else {
            auto *start = new StartDaySheet(&w.window, *s.data);
            open = start;
            QCoro::connect(start->open(), &w.window, [](bool) {});
            if (change == QLatin1String("float"))
                QTest::keyClicks(start->amountField(), QStringLiteral("20000"));
        }
        QVERIFY(open->isOpen());
        if (!asks) {
            QCOMPARE(discardask::afterEscape(open), discardask::closed);
        } else {
            QCOMPARE(discardask::afterEscape(open), discardask::asked);
            if (change == QLatin1String("amount"))
                shots::take(w.window, QStringLiteral("pos_entry_discard"));
            // Agreeing to discard must close the sheet as well, just as Escape does when nothing
            // was entered.
            QVERIFY(discardask::discard(open));
        }
        // Whichever way the sheet closed, neither a transaction nor a day may have been stored.
        QVERIFY(s.f.db->getPOSTransactions(s.f.bizId).isEmpty());
        QVERIFY(s.f.db->getDaySessions(s.f.bizId).isEmpty());
        open->deleteLater();
    }

    void closingCountsAgainstTheStoredFloat()
    {
        DeskSetup s;
        // The day is stored before start(), so the desk loads with it already open and offers
        // Close Day at once.
        s.f.db->startPosDay(s.f.bizId, QStringLiteral("u-1"), QStringLiteral("Bola"), 20000);
        s.start();
        DeskWindow w(s);
        w.click(w.find<AppButton>(QStringLiteral("closeDayOpen")));
        auto *close = w.openSheet<CloseDaySheet>();
        QVERIFY(close);
        // Another computer's transaction moved the float while the sheet was open.
        s.setFloat(20500);
        // The field still holds 20,000 from when the sheet opened. Closing must compare it with
        // the float stored now, 20,500, which gives −500; using the sheet's own older figure would
        // report a balanced day.
        w.click(close->findChild<AppButton *>(QStringLiteral("closeDayButton")));
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Day closed — variance −₦500")));
        QCOMPARE(s.f.db->getDaySessions(s.f.bizId).first().variance, std::optional<double>(-500));
    }

    // A float with kobo, closed at the whole figure the sheet fills in: the
    // variance reads ₦0, so it is balanced in colour, label and message.
    void koboLeftOutOfTheCountIsBalanced()
    {
        DeskSetup s;
        s.f.db->startPosDay(s.f.bizId, QStringLiteral("u-1"), QStringLiteral("Bola"), 20000);
        // This comes after startPosDay(), which would otherwise put the float back to a whole
        // 20,000.
        s.setFloat(20000.40);
        s.start();
        DeskWindow w(s);
        w.click(w.find<AppButton>(QStringLiteral("closeDayOpen")));
        auto *close = w.openSheet<CloseDaySheet>();
        QVERIFY(close);
        // The suggestion drops the 40 kobo, so the real difference is −0.40. Rounded to whole
        // naira it is 0, and the colour follows the rounded figure.
        QCOMPARE(close->countedField()->text(), QStringLiteral("20,000"));
        QCOMPARE(close->varianceLabel()->text(), QStringLiteral("₦0"));
        QCOMPARE(close->varianceLabel()->property("kind").toString(), QStringLiteral("balanced"));
        shots::take(w.window, QStringLiteral("pos_close_day_kobo_balanced"));
        // One naira short is off, and says so.
        close->countedField()->clear();
        QTest::keyClicks(close->countedField(), QStringLiteral("19999"));
        // 19,999 less 20,000.40 is −1.40, shown as −₦1. The kind changes as soon as the rounded
        // figure is no longer 0.
        QCOMPARE(close->varianceLabel()->text(), QStringLiteral("−₦1"));
        QCOMPARE(close->varianceLabel()->property("kind").toString(), QStringLiteral("off"));
        close->countedField()->clear();
        QTest::keyClicks(close->countedField(), QStringLiteral("20000"));
        w.click(close->findChild<AppButton *>(QStringLiteral("closeDayButton")));
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Day closed — balanced")));
        // The store keeps the variance as counted.
        QCOMPARE(s.f.db->getDaySessions(s.f.bizId).first().variance.value_or(0), 20000 - 20000.40);
    }

    void refusalsAndFailuresAreSaid()
    {
        DeskSetup s;
        s.start();
        DeskWindow w(s);
        // Somebody opened the day elsewhere; this desk has not heard yet.
        s.f.db->startPosDay(s.f.bizId, QStringLiteral("u-9"), QStringLiteral("Tunde"), 5000);
        // The desk was not told to refresh, so it still offers the start button. The refusal
        // therefore has to come from saving, not from what the screen knows.
        w.click(w.find<AppButton>(QStringLiteral("startYourDay")));
        auto *start = w.openSheet<StartDaySheet>();
        QVERIFY(start);
        QTest::keyClicks(start->amountField(), QStringLiteral("9000"));
        w.click(start->findChild<AppButton *>(QStringLiteral("startDayButton")));
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("A POS day is already open.")));
        // The sheet stays open with what was typed, and the 9,000 must reach neither the session
        // table nor the float, which keeps the 5,000 of the day opened first.
        QVERIFY(start->isOpen());
        QCOMPARE(s.f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pos_day_sessions")).toInt(), 1);
        QCOMPARE(s.f.db->getPOSSettings(s.f.bizId).currentFloat, 5000.0);
        start->finish(false);

        // A close that fails stays open and says so.
        s.data->refreshChanged();
        QTRY_VERIFY(w.find<AppButton>(QStringLiteral("closeDayOpen"))
                    && w.find<AppButton>(QStringLiteral("closeDayOpen"))->isVisibleTo(&w.window));
        w.click(w.find<AppButton>(QStringLiteral("closeDayOpen")));
        auto *close = w.openSheet<CloseDaySheet>();
        QVERIFY(close);
        // Closing a day also writes to the audit log. Making that write fail shows that the close
        // is not kept without it: the day must still be open afterwards.
        s.breakWrites(QStringLiteral("audit_log"));
        // Earlier messages are dropped, so the "Failed." found below belongs to this close.
        w.toasts.clear();
        w.click(close->findChild<AppButton *>(QStringLiteral("closeDayButton")));
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Failed.")));
        QVERIFY(close->isOpen());
        QVERIFY(s.f.db->getOpenDaySession(s.f.bizId));
        close->finish(false);
    }

    void voidGivesTheFloatBackAndFailsAloud()
    {
        DeskSetup s;
        s.f.db->startPosDay(s.f.bizId, QStringLiteral("u-1"), QStringLiteral("Bola"), 20000);
        // A withdrawal of 5,000 stored directly, which takes the float from 20,000 to 15,000 and
        // books its 100 commission as income. The void has to undo both.
        POSTransaction t;
        t.id = generateId();
        t.bizId = s.f.bizId;
        t.ref = QStringLiteral("QV1");
        t.type = POSTransaction::typeWithdrawal;
        t.amount = 5000;
        t.commission = 100;
        t.staffId = QStringLiteral("u-1");
        t.createdAt = nowLocal();
        s.f.db->recordPOSTransaction(t, QStringLiteral("POS Withdrawal commission"));
        s.start();
        DeskWindow w(s);
        auto *list = w.find<CardList>(QStringLiteral("deskTransactions"));
        QTRY_COMPARE(list->model()->rowCount(), 1);

        // First the void fails: nothing changes and a toast says so.
        s.breakWrites(QStringLiteral("audit_log"));
        // A row's action is a rectangle inside the list and not a button of its own, so the click
        // goes to the viewport at the middle of that rectangle.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(0, QStringLiteral("void")).center());
        auto *dialog = w.openSheet<ConfirmDialog>();
        QVERIFY(dialog);
        w.click(dialog->confirmButton());
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Failed.")));
        // The float still stands at 15,000, so the failed void left no half-done change behind.
        QCOMPARE(s.f.db->getPOSSettings(s.f.bizId).floatNow, 15000.0);
        // The second attempt waits until the first action has ended, so that its click is not made
        // while the desk is still busy.
        QTRY_VERIFY(!actionRunning(w.screen));

        s.mendWrites(QStringLiteral("audit_log"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(0, QStringLiteral("void")).center());
        // The dialog of the failed attempt may still exist for a moment, so being found is not
        // enough; it must also be visible and open.
        QTRY_VERIFY((dialog = w.window.findChild<ConfirmDialog *>()) && dialog->isVisible() && dialog->isOpen());
        w.click(dialog->confirmButton());
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Transaction voided")));
        QCOMPARE(s.f.db->getPOSSettings(s.f.bizId).floatNow, 20000.0);
        QTRY_COMPARE(w.find<QLabel>(QStringLiteral("availableNow"))->text(), QStringLiteral("₦20,000"));
        // A voided transaction stays in the list, marked, while its income row is gone.
        QTRY_VERIFY(w.screen->periodTransactions().first().voided);
        // An empty rectangle means that the row offers no void action any more, so it cannot be
        // voided twice.
        QVERIFY(list->actionRect(0, QStringLiteral("void")).isEmpty());
        QCOMPARE(s.f.db->getIncome(s.f.bizId).size(), 0);
    }

    void entryFailureLeavesNothingAndARetryRecordsOnce()
    {
        DeskSetup s;
        s.setFloat(20000);
        s.f.db->startPosDay(s.f.bizId, QStringLiteral("u-1"), QStringLiteral("Bola"), 20000);
        s.start();
        DeskWindow w(s);
        w.click(w.find<AppButton>(QStringLiteral("recordPosButton")));
        auto *entry = w.openSheet<POSEntrySheet>();
        QVERIFY(entry);
        w.click(typeTile(entry, POSTransaction::typeWithdrawal));
        // Typed on the keyboard as on the keypad.
        QTest::keyClicks(typeTile(entry, POSTransaction::typeWithdrawal), QStringLiteral("59"));
        QTest::keyClick(typeTile(entry, POSTransaction::typeWithdrawal), Qt::Key_Backspace);
        w.keys(entry, {"000"});
        QCOMPARE(entry->rules().amountInt(), 5000);
        // The income row is one of several writes made for an entry. With it failing, the
        // transaction and the change to the float must be missing too.
        s.breakWrites(QStringLiteral("income"));
        w.click(entry->confirmButton());
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Failed to record POS transaction.")));
        QVERIFY(entry->isOpen());
        // The button has to work again after a failure; a saving state left on would keep it
        // disabled.
        QVERIFY(entry->confirmButton()->isEnabled());
        QCOMPARE(s.f.db->getPOSTransactions(s.f.bizId).size(), 0);
        QCOMPARE(s.f.db->getPOSSettings(s.f.bizId).floatNow, 20000.0);

        s.mendWrites(QStringLiteral("income"));
        QTRY_VERIFY(!actionRunning(entry));
        // Enter records while the chosen type has the focus.
        QTest::keyClick(typeTile(entry, POSTransaction::typeWithdrawal), Qt::Key_Return);
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("POS recorded! Commission: ₦100")));
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Float updated: ₦15,000")));
        QCOMPARE(s.f.db->getPOSTransactions(s.f.bizId).size(), 1);
        QCOMPARE(s.f.db->getIncome(s.f.bizId).size(), 1);
    }

    // A biller's "&" is shown as typed, not taken as a shortcut mark, and
    // picking it chooses and marks that biller.
    void billerWithAnAmpersand()
    {
        DeskSetup s;
        s.f.db->startPosDay(s.f.bizId, QStringLiteral("u-1"), QStringLiteral("Bola"), 0);
        s.start();
        DeskWindow w(s, QSize(1280, 800));
        w.click(w.find<AppButton>(QStringLiteral("recordPosButton")));
        auto *entry = w.openSheet<POSEntrySheet>();
        QVERIFY(entry);
        w.click(typeTile(entry, POSTransaction::typeBills));
        QPushButton *dstv = nullptr;
        // The lambda is called again on each try, because the billers may appear some time after
        // the tile is clicked. Hidden chips of another type are passed over.
        QTRY_VERIFY([&] {
            for (auto *chip : entry->findChildren<QPushButton *>(QStringLiteral("posOption")))
                if (chip->isVisibleTo(entry) && chip->text().contains(QStringLiteral("Cable")))
                    dstv = chip;
            return dstv != nullptr;
        }());
        // In a Qt button text a single "&" marks the next letter as a shortcut and is not drawn;
        // "&&" draws one "&". The doubling is for display alone, so the option recorded below has
        // a single one.
        QCOMPARE(dstv->text(), QStringLiteral("DSTV && Cable"));
        QVERIFY(QKeySequence::mnemonic(dstv->text()).isEmpty());
        w.click(dstv);
        QCOMPARE(entry->rules().option(), std::optional<QString>(QStringLiteral("DSTV & Cable")));
        QTRY_VERIFY(dstv->property("selected").toBool());
        shots::save(w.window, QStringLiteral("pos_entry_bills"));
    }

    // A day may start with a float of 0, which makes the sums here easy to follow. A new network
    // is added from inside the entry sheet and used at once.
    void airtimeWithANewNetwork()
    {
        DeskSetup s;
        s.f.db->startPosDay(s.f.bizId, QStringLiteral("u-1"), QStringLiteral("Bola"), 0);
        s.start();
        DeskWindow w(s, QSize(1024, 700));
        w.click(w.find<AppButton>(QStringLiteral("recordPosButton")));
        auto *entry = w.openSheet<POSEntrySheet>();
        QVERIFY(entry);
        w.click(typeTile(entry, POSTransaction::typeAirtime));
        w.keys(entry, {"1", "000"});
        // 1,000 is above the minimum, so the missing network is what keeps the button disabled.
        QCOMPARE(entry->confirmButton()->text(), QStringLiteral("Select network first"));
        QVERIFY(!entry->confirmButton()->isEnabled());
        // Lists the chips a user can see, in order; hidden ones are left out, since chips may stay
        // in the sheet without being shown.
        const auto offered = [entry] {
            QStringList names;
            for (auto *chip : entry->findChildren<QPushButton *>(QStringLiteral("posOption")))
                if (chip->isVisibleTo(entry))
                    names << chip->text();
            return names;
        };
        QTRY_COMPARE(offered(), (QStringList{"9mobile", "Airtel", "Glo", "MTN"}));
        shots::save(w.window, QStringLiteral("pos_entry_airtime_1024x700"));

        w.click(entry->findChild<QPushButton *>(QStringLiteral("posOptionNew")));
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = w.window.findChild<QWidget *>(QStringLiteral("optionNameDialog"))) && dialog->isVisible());
        // The spaces around the name must be trimmed before it is stored and chosen, as the plain
        // "Smile" below shows.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("optionNameField")), QStringLiteral("  Smile "));
        w.click(dialog->findChild<AppButton *>(QStringLiteral("optionNameAdd")));
        // Adding a network also selects it, so the button becomes ready without another click.
        QTRY_COMPARE(entry->rules().option(), std::optional<QString>(QStringLiteral("Smile")));
        QCOMPARE(entry->confirmButton()->text(), QStringLiteral("Record Transaction"));
        // Adding the name is an action of its own; recording waits for it to end so that the click
        // is not made while the sheet is busy.
        QTRY_VERIFY(!actionRunning(entry));
        w.click(entry->confirmButton());
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("POS recorded! Commission: ₦50")));
        // Airtime raises the float: 0 + 1,000 + the 50 commission gives 1,050, where the transfer
        // and withdrawal above lower it by their amount.
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("Float updated: ₦1,050")));
        const auto list = s.f.db->getPOSTransactions(s.f.bizId);
        QCOMPARE(list.first().subType, std::optional<QString>(QStringLiteral("Smile")));
        QCOMPARE(s.f.db->getIncome(s.f.bizId).first().description, QStringLiteral("POS Airtime/Data (Smile)"));
        // The four networks offered at first plus Smile, so the new one was stored once and will
        // be offered again.
        QCOMPARE(s.f.db->getPosOptions(s.f.bizId, QStringLiteral("network")).size(), 5);
    }

    // A cashier may record transactions but neither start nor close a day. The texts then say whom
    // to ask and do not name a button the cashier lacks.
    void aUserWithoutDayRights()
    {
        DeskSetup s(UserRole::cashier);
        s.start();
        DeskWindow w(s);
        // No such button exists for this role, hidden or not, since find() would also return a
        // hidden one.
        QVERIFY(!w.find<AppButton>(QStringLiteral("startYourDay")));
        QTRY_COMPARE(w.text(QStringLiteral("emptyMessage")),
                     QStringLiteral("Your POS transactions show here once the owner or a manager starts today's POS "
                                    "day."));
        QCOMPARE(w.text(QStringLiteral("deskBandText")),
                 QStringLiteral("Ask the owner or a manager to start today's POS day before you can record "
                                "transactions."));
        // The two actions do exist for a cashier, but they are not shown.
        QVERIFY(!w.screen->findChild<QAction *>(QStringLiteral("posSettingsAction"))->isVisible());
        QVERIFY(!w.screen->findChild<QAction *>(QStringLiteral("transactionReportAction"))->isVisible());

        // Somebody else opens the day, and the refresh stands in for the news reaching this desk.
        // Recording becomes possible, while closing is still not offered.
        s.f.db->startPosDay(s.f.bizId, QStringLiteral("u-9"), QStringLiteral("Tunde"), 1000);
        s.data->refreshChanged();
        QTRY_VERIFY(w.find<AppButton>(QStringLiteral("recordPosButton"))->isVisible());
        QVERIFY(!w.find<AppButton>(QStringLiteral("closeDayOpen")));
    }
};

// Unlike the rules test, this one needs a full application object, because it creates and shows
// widgets.
QTEST_MAIN(TestPosDesk)
#include "tst_pos_desk.moc"
