/*
 * Drives the agent desk's settings and daily reports screens through real widgets and checks the
 * outcome both on screen and in the database. Each screen test builds an AgentSetup, seeds rows
 * with direct writes, calls start(), then hands the screen to a Shown window so clicks and key
 * presses reach it. Seeding comes before start(), so the screen opens on the stored values; a
 * write made after it stands for a change the screen has not seen. Results that arrive through the
 * event loop are polled with the QTRY macros, and plain comparisons follow once such a wait has
 * passed.
 */
#include "core/theme/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/tovra_toast.h"
#include "features/agent_desk/pos_daily_reports_screen.h"
#include "features/agent_desk/pos_settings_screen.h"
#include "features/screens.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/pos_transaction.h"
#include "shared/utils/helpers.h"
#include "support/record_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

struct AgentSetup : ScreenFixture
{
    // The signed-in role defaults to owner; passing another role gives that user exactly the
    // default permissions of the role, which is how the refusal test gets a user without the
    // right.
    explicit AgentSetup(UserRole role = UserRole::owner)
    {
        saveBusiness(QStringLiteral("agent"), {QStringLiteral("pos")}, QStringLiteral("u-1"),
                     at("2025-01-02T09:30:00"));
        signIn(role, defaultRolePermissions().value(role), QStringLiteral("08031110001"), at("2025-01-02T09:30:00"));
    }

    // Writes the row straight into the table, so the caller picks the exact timestamp and void
    // flag. The id doubles as the ref, and a missing location is stored as NULL rather than as an
    // empty string.
    void addTxn(const QString &id, const DateTime &when, double amount, double commission, bool voided = false,
                const std::optional<QString> &location = std::nullopt)
    {
        f.sql().exec(QStringLiteral("INSERT INTO pos_transactions (id, biz_id, location_id, ref, type, amount, "
                                    "commission, float_before, float_after, staff_id, voided, created_at, synced) "
                                    "VALUES (?, ?, ?, ?, 'transfer', ?, ?, 0, 0, 'u-1', ?, ?, 1)"),
                     {id, f.bizId, location ? QVariant(*location) : QVariant(), id, amount, commission, voided ? 1 : 0,
                      when.toIso()});
    }

    // Passing no close time makes an open day: closed_at and variance are both stored as NULL,
    // whatever variance was given. The counted amount is derived from the fixed expected 25000, so
    // a variance of -500 stores 24500 and the two stay consistent.
    void addDay(const QString &id, const DateTime &open, const std::optional<DateTime> &close, double variance)
    {
        f.sql().exec(QStringLiteral("INSERT INTO pos_day_sessions (id, biz_id, opened_at, opened_by_id, opened_by_name, "
                                    "opening_balance, closed_at, closed_by_id, closed_by_name, closing_expected, "
                                    "closing_counted, variance, note) "
                                    "VALUES (?, ?, ?, 'u-1', 'Bola', 20000, ?, 'u-1', 'Bola', 25000, ?, ?, ?)"),
                     {id, f.bizId, open.toIso(), close ? QVariant(close->toIso()) : QVariant(), 25000 + variance,
                      close ? QVariant(variance) : QVariant(), QStringLiteral("Till checked")});
    }
};

// Owns the window a screen is tested in. The screen becomes a child of the window and is deleted
// with it, so tests allocate it with new and never delete it. Declare it after the AgentSetup:
// locals are destroyed in reverse order, so the screen goes before the data it was built from.
struct Shown
{
    QWidget window;
    explicit Shown(QWidget *screen, QSize size = QSize(1280, 800))
    {
        window.resize(size);
        screen->setParent(&window);
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        window.layout()->addWidget(screen);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
};

// Collects the texts of the labels with the given object name, leaving out those hidden relative
// to root, so a test sees only the rows a user would.
QStringList rowTexts(const QWidget *root, const QString &name)
{
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>(name))
        if (label->isVisibleTo(root))
            out << label->text();
    return out;
}

} // namespace

// Qt Test runs the private slots as test cases, with initTestCase once before the others. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestPosSettingsReports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
        // Shortens the toasts so that they do not linger over the widgets or slow the run.
        ToastHost::setDisplayTime(30ms);
    }

    // The fallback passed to feeValue is 7, so a row expecting 7 is text that was rejected. Zero
    // is a valid fee and must not be mistaken for an empty field.
    void feeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("saved");
        QTest::newRow("number") << "2.5" << 2.5;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("empty keeps") << "" << 7.0;
        QTest::newRow("two points keep") << "1.2.3" << 7.0;
    }
    void feeTexts()
    {
        QFETCH(QString, text);
        QFETCH(double, saved);
        QCOMPARE(PosSettingsScreen::feeValue(text, 7), saved);
    }

    void settingsSaveFeesAccountsAndOptions()
    {
        AgentSetup s;
        POSSettings stored = s.f.db->getPOSSettings(s.f.bizId);
        stored.commissionRate = 1.26;
        stored.currentFloat = 30000;
        s.f.db->savePOSSettings(stored);
        s.start();
        auto *screen = new PosSettingsScreen(s.args());
        Shown w(screen);
        QStringList toasts;
        connect(ToastHost::forWindow(&w.window), &ToastHost::shown, &w.window,
                [&toasts](const QString &message) { toasts << message; });
        auto *rate = screen->findChild<QLineEdit *>(QStringLiteral("rateField"));
        QCOMPARE(rate->text(), QStringLiteral("1.3")); // one decimal shown
        shots::take(w.window, QStringLiteral("pos_settings"));

        // Typed keys are inserted into the existing text, so without clearing first the new rate
        // would be added to the shown 1.3.
        rate->clear();
        QTest::keyClicks(rate, QStringLiteral("2.5"));
        auto *withdrawal = screen->findChild<QLineEdit *>(QStringLiteral("withdrawalFeeField"));
        withdrawal->clear();
        // The float moves (a transaction pulled from another computer) while
        // the screen's list still holds the old one: the save keeps it.
        s.f.sql().exec(QStringLiteral("UPDATE pos_settings SET current_float = 45000 WHERE biz_id = ?"), {s.f.bizId});
        // One save covers three cases: a typed rate, an emptied withdrawal field and a float that
        // changed behind the screen.
        QTest::mouseClick(screen->findChild<AppButton *>(QStringLiteral("saveFees")), Qt::LeftButton);
        QTRY_VERIFY(toasts.contains(QStringLiteral("Commission rates saved")));
        POSSettings after = s.f.db->getPOSSettings(s.f.bizId);
        QCOMPARE(after.commissionRate, 2.5);
        QCOMPARE(after.flatWithdrawal, 100.0); // an empty field keeps the stored fee
        QCOMPARE(after.currentFloat, 45000.0);
        // The rate is a percentage: 2.5% of 10000 is 250.
        QCOMPARE(after.calcCommission(QStringLiteral("transfer"), 10000), 250.0);

        // Accounts: "Cash Float" has no remove button; a name added twice is removed twice.
        auto *name = screen->findChild<QLineEdit *>(QStringLiteral("accountNameField"));
        for (int i = 0; i < 2; ++i) {
            QTest::keyClicks(name, QStringLiteral("Opay"));
            QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("addAccount")), Qt::LeftButton);
            // The field empties once the add has gone through. Typing again before that would run
            // the two names together instead of adding a second entry.
            QTRY_VERIFY(name->text().isEmpty());
        }
        QCOMPARE(s.f.db->getPOSSettings(s.f.bizId).accounts, (QStringList{"Cash Float", "Opay", "Opay"}));
        QTRY_COMPARE(screen->findChildren<QToolButton *>(QStringLiteral("removeAccount")).size(), 2);
        // A single click on the first button has to clear both entries, because removal goes by
        // name and not by position.
        QTest::mouseClick(screen->findChildren<QToolButton *>(QStringLiteral("removeAccount")).first(), Qt::LeftButton);
        QTRY_COMPARE(s.f.db->getPOSSettings(s.f.bizId).accounts, QStringList{"Cash Float"});
        QTRY_COMPARE(screen->findChildren<QToolButton *>(QStringLiteral("removeAccount")).size(), 0);
        // Accounts live in the same settings record as the fees, so editing them must leave the
        // rate saved earlier untouched.
        QCOMPARE(s.f.db->getPOSSettings(s.f.bizId).commissionRate, 2.5);

        // Networks: removing the last brings the defaults back.
        QTRY_COMPARE(rowTexts(screen, QStringLiteral("settingsRowText")).size(), 1 + 4 + 9);
        auto *network = screen->findChild<QLineEdit *>(QStringLiteral("networkNameField"));
        QTest::keyClicks(network, QStringLiteral("Smile"));
        QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("networkAdd")), Qt::LeftButton);
        QTRY_VERIFY(rowTexts(screen, QStringLiteral("settingsRowText")).contains(QStringLiteral("Smile")));
        QCOMPARE(s.f.db->getPosOptions(s.f.bizId, QStringLiteral("network")).size(), 5);
        // Deletes all five networks, the four defaults and the added one, directly in the
        // database. The provider is then invalidated by hand so the screen reads the list again,
        // and the four defaults are back.
        for (const PosOption &o : s.f.db->getPosOptions(s.f.bizId, QStringLiteral("network")))
            s.f.db->deletePosOption(o.id);
        s.data->posOptionsProvider(QStringLiteral("network")).invalidate();
        QTRY_VERIFY(!rowTexts(screen, QStringLiteral("settingsRowText")).contains(QStringLiteral("Smile")));
        QCOMPARE(s.f.db->getPosOptions(s.f.bizId, QStringLiteral("network")).size(), 4);
    }

    // The fees were filled when the screen opened; another computer changed
    // the ATM fee since (pulled). Saving a new withdrawal fee writes only
    // that: the ATM fee stays the newer one, and the rate shown rounded
    // keeps its decimals.
    void feesSaveOnlyTheFieldsChanged()
    {
        // The rate is stored as 1.26 but shown as 1.3. Writing back each field's text would turn
        // it into 1.3 and would also undo the newer ATM fee.
        AgentSetup s;
        POSSettings stored = s.f.db->getPOSSettings(s.f.bizId);
        stored.commissionRate = 1.26;
        s.f.db->savePOSSettings(stored);
        s.start();
        auto *screen = new PosSettingsScreen(s.args());
        Shown w(screen);
        s.f.sql().exec(QStringLiteral("UPDATE pos_settings SET flat_atm = 250 WHERE biz_id = ?"), {s.f.bizId});

        auto *withdrawal = screen->findChild<QLineEdit *>(QStringLiteral("withdrawalFeeField"));
        withdrawal->clear();
        QTest::keyClicks(withdrawal, QStringLiteral("120"));
        QTest::mouseClick(screen->findChild<AppButton *>(QStringLiteral("saveFees")), Qt::LeftButton);
        QTRY_COMPARE(s.f.db->getPOSSettings(s.f.bizId).flatWithdrawal, 120.0);
        const POSSettings after = s.f.db->getPOSSettings(s.f.bizId);
        QCOMPARE(after.flatAtm, 250.0);
        QCOMPARE(after.commissionRate, 1.26);
        QCOMPARE(after.flatAirtime, stored.flatAirtime);
    }

    void settingsNeedTheRight()
    {
        AgentSetup s(UserRole::cashier);
        s.start();
        auto *screen = new PosSettingsScreen(s.args());
        Shown w(screen);
        QCOMPARE(rowTexts(screen, QStringLiteral("settingsDenied")),
                 QStringList{QStringLiteral("Only the owner or a manager can change POS settings.")});
        // The fee fields must be absent altogether, not just hidden behind the message.
        QVERIFY(!screen->findChild<QLineEdit *>(QStringLiteral("rateField")));
    }

    void reportsCountEachDaysSpan()
    {
        AgentSetup s;
        // Desks at more than one branch, kept apart.
        s.saveBusiness(QStringLiteral("agent"), {QStringLiteral("pos"), QStringLiteral("warehouse")},
                       QStringLiteral("u-1"), at("2025-01-02T09:30:00"));
        const DateTime open1 = DateTime::fromLocal(2025, 3, 5, 8, 0);
        const DateTime close1 = DateTime::fromLocal(2025, 3, 5, 18, 0);
        const DateTime open2 = DateTime::fromLocal(2025, 3, 6, 8, 0);
        const DateTime close2 = DateTime::fromLocal(2025, 3, 6, 18, 0);
        s.addDay(QStringLiteral("d1"), open1, close1, -500);
        s.addDay(QStringLiteral("d2"), open2, close2, 0);
        s.addDay(QStringLiteral("d3"), DateTime::fromLocal(2025, 3, 7, 8, 0), std::nullopt, 0); // still open
        // Transactions at the exact opening and closing moments both belong to the day. For d1
        // that gives 2 transactions, 10000 + 2000 = 12000 in volume and 150 + 50 = 200 in
        // commission; the voided one and the one an hour after closing add nothing.
        s.addTxn(QStringLiteral("t-open"), open1, 10000, 150);
        s.addTxn(QStringLiteral("t-close"), close1, 2000, 50);
        s.addTxn(QStringLiteral("t-void"), open1.addSecs(60), 9000, 100, true);
        s.addTxn(QStringLiteral("t-between"), close1.addSecs(3600), 7000, 100); // no day open
        s.addTxn(QStringLiteral("t-day2"), open2.addSecs(60), 5000, 100, false, QStringLiteral("L2"));
        s.start();
        auto *screen = new PosDailyReportsScreen(s.args());
        Shown w(screen);
        // Three days are seeded but two are listed, since the open one has no report yet.
        QTRY_COMPARE(screen->dayCount(), 2);
        const agentdesk::DayFigures first = screen->figuresOf(QStringLiteral("d1"));
        QCOMPARE(first.count, 2);
        QCOMPARE(first.commission, 200.0);
        QCOMPARE(first.volume, 12000.0);
        QCOMPARE(first.variance, -500.0);
        QCOMPARE(screen->figuresOf(QStringLiteral("d2")).count, 1);
        shots::take(w.window, QStringLiteral("pos_daily_reports"));

        // Scoped to another branch, the days stay and their figures follow the branch.
        s.data->activeLocationProvider().set(QStringLiteral("L1"));
        // The only transaction of d2 belongs to L2, so scoping to L1 takes its count from 1 to 0.
        QTRY_COMPARE(screen->figuresOf(QStringLiteral("d2")).count, 0);
        QCOMPARE(screen->dayCount(), 2);

        // The detail of a day.
        s.data->activeLocationProvider().set(std::nullopt);
        QTRY_COMPARE(screen->figuresOf(QStringLiteral("d2")).count, 1);
        auto *list = screen->findChild<CardList *>(QStringLiteral("dayReports"));
        // Row 1 is d1, as the newer d2 is listed first. The click goes to the viewport because
        // visualRect gives its coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        // Closing may delete the dialog. The QPointer then turns null, so the last check can
        // accept either a deleted or a hidden dialog.
        QPointer<QWidget> dialog;
        QTRY_VERIFY((dialog = w.window.findChild<QWidget *>(QStringLiteral("dayDetailDialog"))) && dialog->isVisible());
        QStringList values;
        for (const QLabel *label : dialog->findChildren<QLabel *>(QStringLiteral("dayDetailValue")))
            values << label->accessibleName() + QStringLiteral(": ") + label->text();
        QVERIFY2(values.contains(QStringLiteral("Variance: −₦500")), qPrintable(values.join('|')));
        QVERIFY(values.contains(QStringLiteral("Transactions: 2")));
        QVERIFY(values.contains(QStringLiteral("Note: Till checked")));
        QVERIFY(values.contains(QStringLiteral("Expected at close: ₦25,000")));
        shots::save(w.window, QStringLiteral("pos_day_detail"));
        QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("dayDetailClose")), Qt::LeftButton);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }

    void reportsWithoutClosedDays()
    {
        AgentSetup s;
        s.start();
        auto *screen = new PosDailyReportsScreen(s.args());
        Shown w(screen);
        // No day has been seeded, so the list must settle on its empty state.
        auto *state = screen->findChild<ListStateView *>();
        QTRY_COMPARE(state->state(), ListStateView::State::empty);
    }
};

// Creates the QApplication that initTestCase styles and then runs the slots. The moc include below
// is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestPosSettingsReports)
#include "tst_pos_settings_reports.moc"
