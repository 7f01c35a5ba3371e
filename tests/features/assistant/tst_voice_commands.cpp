/*
 * Drives typed shop commands from their text to the rows they store, on two levels: directly
 * through CommandRecorder, and through VoiceCommandScreen in a shown window with key presses and
 * clicks. VoiceSetup builds the shop and the signed-in user, and its say() reads, records and
 * refreshes in one call, while VoiceWindow lays the screen over the same data and gathers its
 * toasts. Rows a test needs beforehand are stored before start(), and the branch is chosen with
 * workAt() after it. The checks then compare the wording shown with what the database holds, and
 * for payments with what the fake service holds.
 */
#include "core/widgets/app_button.h"
#include "core/widgets/tovra_toast.h"
#include "core/theme/theme.h"
#include "features/screens.h"
#include "features/assistant/command_recorder.h"
#include "features/assistant/voice_command_screen.h"
#include "shared/models/app_user.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/location.h"
#include "shared/models/pos_transaction.h"
#include "shared/utils/app_error.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/speech_answers.h"
#include "support/stock_rows.h"
#include "support/wait_task.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace stockrows;

namespace {

const QString kVoiceRice = QStringLiteral("item-rice");
// Seeded as the default branch. A test that must prove the chosen branch is used works at the shop
// instead, since a fallback to the default would otherwise go unseen.
const QString kVoiceMain = QStringLiteral("loc-main");
const QString kVoiceShop = QStringLiteral("loc-shop");

// A shop with two branches that sells where it works (the main one the
// default), rice at 500 a pack
// (3 at the shop, 10 at the main branch), and a signed-in user of `role`.
struct VoiceSetup : ScreenFixture
{
    // Stores the shop but does not call start(), so a test can still add customers, invoices or
    // settings that have to be there when the app data comes up.
    explicit VoiceSetup(UserRole role = UserRole::owner,
                        const QStringList &modules = {QStringLiteral("inventory"), QStringLiteral("pos"),
                                                      QStringLiteral("warehouse")})
    {
        saveBusiness(QStringLiteral("retail"), modules, QStringLiteral("u-1"), at("2025-01-02T09:30:00"));
        // The permissions are the role's defaults and nothing more, which is what makes a cashier
        // setup fail where an owner setup succeeds.
        signIn(role, defaultRolePermissions().value(role), QStringLiteral("08031110001"), at("2025-01-02T09:30:00"));
        addLocation(f, kVoiceMain, true);
        addLocation(f, kVoiceShop);
        // Cost (250) and price (500) differ on purpose for the checks: a sale that stored one in
        // place of the other would show in its total or its cost price.
        InventoryItem rice = item(f.bizId, kVoiceRice, QStringLiteral("Rice"), 250);
        rice.sellingPrice = 500;
        f.db->upsertInventoryItem(rice);
        // The branches hold different amounts, so a count of 3 or 10 tells which one was read.
        f.db->addBatch(batch(QStringLiteral("b-shop"), kVoiceRice, 3, kVoiceShop, nullptr, 250));
        f.db->addBatch(batch(QStringLiteral("b-main"), kVoiceRice, 10, kVoiceMain, nullptr, 250));
    }

    // Waits until the effective branch has followed the chosen one, because commands are read and
    // recorded against the effective one. On a timeout QTRY_COMPARE marks the test failed but
    // returns only from this helper, so the caller's remaining lines still run.
    void workAt(const QString &locationId)
    {
        data->activeLocationProvider().set(locationId);
        QTRY_COMPARE(data->effectiveLocationIdProvider(), std::optional<QString>(locationId));
    }
    // `where` is a raw SQL condition; the default of 1 is true for every row, so leaving it out
    // counts the whole table.
    int rows(const QString &table, const QString &where = QStringLiteral("1")) { return count(f, table, where); }
    // Adds up the batches, so it does not matter whether a restock makes a new batch or fills an
    // old one. SUM over no rows is NULL in SQL, and COALESCE turns that into 0.
    int riceAt(const QString &locationId)
    {
        return f.sql()
            .scalar(QStringLiteral("SELECT COALESCE(SUM(qty), 0) FROM inventory_batches WHERE item_id = ? AND "
                                   "location_id = ?"),
                    {kVoiceRice, locationId})
            .toInt();
    }
    // Reads and records `text` as the screen does; the sentence shown
    // instead of the command's own (a refusal), or empty.
    QString say(const QString &text)
    {
        CommandRecorder recorder(*data);
        const std::optional<ParsedCommand> command = recorder.parse(text);
        // The marker is not empty, so a command that could not be read never passes for one that
        // was recorded in full, which gives an empty string.
        if (!command)
            return QStringLiteral("(not understood)");
        // Two kinds of sentence can come back: a refusal arrives as an AppError and returns before
        // the refresh, while a sentence handed back by the task itself comes after it. With
        // neither, the result is empty.
        std::optional<QString> partly;
        try {
            partly = waitTask(CommandRecorder::take(*data, *command));
        } catch (const AppError &error) {
            return error.message();
        }
        data->refreshChanged();
        return partly.value_or(QString());
    }
    // Mama Chidi (c-1) owing on two invoices: ₦1,000 (QV-A, the older) and
    // ₦2,000 (QV-B).
    void owingTwoInvoices()
    {
        f.db->upsertCustomer(salerows::customer(f.bizId, QStringLiteral("c-1")));
        // The clock is fixed a day apart for the two credits, so their order by age is certain.
        // Written in the same instant they could tie, and the payment tests rely on QV-A being
        // paid first.
        fixClock(at("2025-03-01T09:00:00.000"));
        f.db->addCustomerCredit(QStringLiteral("c-1"), QStringLiteral("sale-a"), 1000, QStringLiteral("QV-A"));
        fixClock(at("2025-03-02T09:00:00.000"));
        f.db->addCustomerCredit(QStringLiteral("c-1"), QStringLiteral("sale-b"), 2000, QStringLiteral("QV-B"));
        // Back to the real clock, so that what the test records next is not dated like the second
        // invoice.
        setClockForTesting(nullptr);
    }
    // What the service holds as paid on `invoiceId`.
    double paidAtService(const QString &invoiceId)
    {
        for (const QJsonObject &invoice : f.fake.collection(QStringLiteral("/api/messaging/invoices/")))
            if (invoice.value(QStringLiteral("id")).toString() == invoiceId)
                return invoice.value(QStringLiteral("amount_paid")).toDouble();
        // No paid amount is negative, so an invoice the service does not know fails the check even
        // where 0 is expected.
        return -1;
    }
};

// The command screen in a window of its own, with the toasts it shows.
struct VoiceWindow
{
    QWidget window;
    // Owned by `window` as its Qt parent and deleted with it; it must not be deleted separately.
    VoiceCommandScreen *screen;
    QStringList toasts;

    explicit VoiceWindow(VoiceSetup &s)
    {
        window.resize(1280, 800);
        screen = new VoiceCommandScreen(s.args(), &window);
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        window.layout()->addWidget(screen);
        // Connected before any command is typed, so no toast of a command is missed. The list
        // keeps every message, which lets contains() find one that has already left the screen.
        // With `window` as context the connection ends when the window goes.
        QObject::connect(ToastHost::forWindow(&window), &ToastHost::shown, &window,
                         [this](const QString &message) { toasts << message; });
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // Widgets are looked up by object name. Renaming one in the screen makes findChild return
    // null, and the helpers that use the pointer would then crash instead of failing a check.
    QLineEdit *input() const { return screen->findChild<QLineEdit *>(QStringLiteral("commandInput")); }
    // Clears the field first, since the screen leaves the last command's text in it and the keys
    // would be added to that. Return submits the text.
    void type(const QString &text)
    {
        input()->clear();
        QTest::keyClicks(input(), text);
        QTest::keyClick(input(), Qt::Key_Return);
    }
    AppButton *confirm() const { return screen->findChild<AppButton *>(QStringLiteral("confirmCommand")); }
    QString label(const QString &name) const { return screen->findChild<QLabel *>(name)->text(); }
};

} // namespace

// QTest runs each private slot as a test. A slot ending in _data supplies rows for the one named
// without it, which then runs once per row and reads its columns with QFETCH; column names and
// types have to agree in both.
class TestVoiceCommands : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. Theme and area styles belong to the whole application, so
    // windows built later pick them up.
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
    }
    // Runs after each test and each data row, also when a failed check has left the test early
    // with the clock still fixed.
    void cleanup() { setClockForTesting(nullptr); }

    // A cash sale goes through the checkout's road at the branch in scope:
    // the sale, its income and the stock there.
    void cashSale()
    {
        VoiceSetup s;
        s.start();
        s.workAt(kVoiceMain);
        // Two packs at 500 make 1,000 and take the main branch from 10 to 8. The shop staying at 3
        // shows that the sale drew on one branch only.
        QCOMPARE(s.say(QStringLiteral("sell 2 rice cash")), QString());
        const QList<Sale> sales = s.f.db->getSalesPage(s.f.bizId, 10);
        QCOMPARE(sales.size(), 1);
        QCOMPARE(sales.first().total, 1000.0);
        QCOMPARE(sales.first().vatAmount, 0.0);
        // The cost price is per pack, so it stays 250 for two packs.
        QCOMPARE(sales.first().items.first().costPrice, 250.0);
        QCOMPARE(sales.first().locationId, std::optional<QString>(kVoiceMain));
        QCOMPARE(s.rows(QStringLiteral("income"), QStringLiteral("description = 'Cash sale — Rice' AND amount = 1000")), 1);
        QCOMPARE(s.riceAt(kVoiceMain), 8);
        QCOMPARE(s.riceAt(kVoiceShop), 3);
    }

    // Never more than the branch holds: the reading says what is there and
    // recording refuses, storing nothing.
    void saleBeyondStockIsRefused()
    {
        VoiceSetup s;
        s.start();
        s.workAt(kVoiceShop);
        CommandRecorder recorder(*s.data);
        // The command is still read, with 3 in stock against the 5 asked. The refusal therefore
        // comes from recording, which say() tries below after a reading of its own.
        const auto command = recorder.parse(QStringLiteral("sell 5 rice cash"));
        QVERIFY(command);
        QCOMPARE(command->inStock, 3);
        QCOMPARE(s.say(QStringLiteral("sell 5 rice cash")), voicecmd::shortStockText(QStringLiteral("Rice"), 3, 5));
        QCOMPARE(s.rows(QStringLiteral("sales")), 0);
        QCOMPARE(s.rows(QStringLiteral("income")), 0);
        QCOMPARE(s.riceAt(kVoiceShop), 3);
    }

    // One customer is stored beforehand in both rows, so `customers` is 2 when a new one is made
    // and 1 when the name matches. A new name is stored as typed, while a matched customer keeps
    // the stored spelling.
    void creditSale_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("customerName");
        QTest::addColumn<int>("customers");
        QTest::newRow("new customer") << "sell 2 rice credit to mama tasuk" << "mama tasuk" << 2;
        QTest::newRow("same name, any case") << "sell 2 rice credit to mama chidi" << "Mama Chidi" << 1;
    }
    // The debt lands on the customer named (made when no name matches), with
    // its invoice; no income is booked for money not received.
    void creditSale()
    {
        QFETCH(QString, command);
        QFETCH(QString, customerName);
        QFETCH(int, customers);
        VoiceSetup s;
        s.f.db->upsertCustomer(salerows::customer(s.f.bizId, QStringLiteral("c-1")));
        s.start();
        s.workAt(kVoiceMain);
        QCOMPARE(s.say(command), QString());
        QCOMPARE(s.rows(QStringLiteral("customers")), customers);
        const QList<Customer> stored = s.f.db->getCustomers(s.f.bizId);
        // Finds the customer by the debt and not by the name, so a debt put on the wrong person
        // fails the name check that follows.
        const auto owing = std::find_if(stored.begin(), stored.end(), [](const Customer &c) { return c.totalOwed > 0; });
        QVERIFY(owing != stored.end());
        QCOMPARE(owing->name, customerName);
        QCOMPARE(owing->totalOwed, 1000.0);
        QCOMPARE(s.rows(QStringLiteral("invoices"), QStringLiteral("total = 1000")), 1);
        // Two packs at 500 are owed in full, so no income row with money in it may exist.
        QCOMPARE(s.rows(QStringLiteral("income"), QStringLiteral("amount > 0")), 0);
    }

    // A credit sale nobody is named for, and one whose sale cannot be
    // written: nothing at all is stored, not even the new customer.
    void creditSaleRefusals()
    {
        VoiceSetup s;
        s.start();
        s.workAt(kVoiceMain);
        QCOMPARE(s.say(QStringLiteral("sell 1 rice credit")), voicecmd::creditWithoutCustomerText());
        // From here inserting a sale fails in the database. The shop has no customers yet, so this
        // command would have to make one; finding none afterwards shows that customer and sale are
        // stored together or not at all.
        salerows::breakWrites(s.f, QStringLiteral("sales"), QStringLiteral("INSERT"));
        QCOMPARE(s.say(QStringLiteral("sell 1 rice credit to ngozi")), voicecmd::failedText());
        QCOMPARE(s.rows(QStringLiteral("customers")), 0);
        QCOMPARE(s.rows(QStringLiteral("sales")), 0);
        QCOMPARE(s.riceAt(kVoiceMain), 10);
    }

    // The batch goes to the branch the computer works as, whose stock the
    // message counts, not to the default one.
    void restockGoesWhereItReports()
    {
        VoiceSetup s;
        s.start();
        s.workAt(kVoiceShop);
        CommandRecorder recorder(*s.data);
        const auto command = recorder.parse(QStringLiteral("add 4 rice"));
        QVERIFY(command);
        // The message is worked out while reading, before anything is stored: 3 at the shop plus 4
        // makes 7. Had the batch gone to the default branch, the shop would still hold 3 and the
        // main one 14.
        QCOMPARE(command->intent.successMessage, QStringLiteral("4 Packs of Rice added. Now 7 in stock."));
        recorder.record(*command);
        QCOMPARE(s.riceAt(kVoiceShop), 7);
        QCOMPARE(s.riceAt(kVoiceMain), 10);
    }

    // Checks the reading as much as the storing: "5k" becomes 5,000, and the word after "on" gives
    // both the category, with a capital, and the description as typed. Working at the shop shows
    // that the branch is not simply the default.
    void expense()
    {
        VoiceSetup s;
        s.start();
        s.workAt(kVoiceShop);
        QCOMPARE(s.say(QStringLiteral("spent 5k on fuel")), QString());
        const QList<ExpenseRecord> expenses = s.f.db->getExpenses(s.f.bizId);
        QCOMPARE(expenses.size(), 1);
        QCOMPARE(expenses.first().amount, 5000.0);
        QCOMPARE(expenses.first().category, QStringLiteral("Fuel"));
        QCOMPARE(expenses.first().description, QStringLiteral("fuel"));
        QCOMPARE(expenses.first().locationId, std::optional<QString>(kVoiceShop));
    }

    void agentTransaction_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<double>("storedFloat"); // below 0: no settings stored
        QTest::addColumn<QString>("display");
        QTest::addColumn<double>("commission");
        QTest::addColumn<double>("floatAfter");
        QTest::newRow("defaults when nothing stored")
            << "pos transfer 15000" << -1.0 << "POS Transfer: ₦15,000 → commission ₦225" << 225.0 << 0.0;
        // Taking 20,000 from a float of 5,000 leaves 0, not a negative float.
        QTest::newRow("withdrawal beyond the float")
            << "withdrawal 20000" << 5000.0 << "POS Withdrawal: ₦20,000 → commission ₦100" << 100.0 << 0.0;
        // Airtime raises the float by both parts: 5,000 + 1,000 + 50 = 6,050.
        QTest::newRow("airtime adds amount and commission")
            << "airtime 1000" << 5000.0 << "POS Airtime/Data: ₦1,000 → commission ₦50" << 50.0 << 6050.0;
    }
    // The commission shown is the one recorded, with its income; the float
    // moves by the desk's rule.
    void agentTransaction()
    {
        QFETCH(QString, command);
        QFETCH(double, storedFloat);
        QFETCH(QString, display);
        QFETCH(double, commission);
        QFETCH(double, floatAfter);
        VoiceSetup s;
        // Only the float is changed on the settings read back, so the others keep their values and
        // the commission is still worked out from them. It is saved before start(), so the
        // recorder finds it.
        if (storedFloat >= 0) {
            POSSettings settings = s.f.db->getPOSSettings(s.f.bizId);
            settings.currentFloat = storedFloat;
            s.f.db->savePOSSettings(settings);
        }
        s.start();
        CommandRecorder recorder(*s.data);
        const auto parsed = recorder.parse(command);
        QVERIFY(parsed);
        QCOMPARE(parsed->intent.displayText, display);
        recorder.record(*parsed);
        const QList<POSTransaction> stored = s.f.db->getPOSTransactions(s.f.bizId);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().commission, commission);
        QCOMPARE(stored.first().floatAfter, floatAfter);
        // arg() writes a double with at most six significant digits, so 225.0 becomes 225. A
        // commission needing more digits would be rounded here and match no row.
        QCOMPARE(s.rows(QStringLiteral("income"), QStringLiteral("category = 'POS Commission' AND amount = %1").arg(commission)),
                 1);
    }

    // A payment is shared out over the customer's open invoices, oldest
    // first, as the invoices screen takes them; a failing step stores none.
    void debtPaymentPaysInvoices()
    {
        VoiceSetup s;
        s.owingTwoInvoices();
        s.start();

        // Income is only one of the things a payment writes. With its insert failing, no payment
        // row may remain and the debt must still be the full 3,000.
        salerows::breakWrites(s.f, QStringLiteral("income"), QStringLiteral("INSERT"));
        QCOMPARE(s.say(QStringLiteral("mama chidi paid 1500")), voicecmd::failedText());
        QCOMPARE(s.rows(QStringLiteral("customer_payments")), 0);
        QCOMPARE(salerows::customerOwed(s.f, QStringLiteral("c-1")), 3000.0);
        // The trigger's name is built by breakWrites() from the table and the operation, and this
        // line has to follow that pattern. Once it is gone, the same command goes through.
        s.f.sql().exec(QStringLiteral("DROP TRIGGER break_income_INSERT"));

        // 1,500 pays the older invoice's 1,000 in full and leaves 500 for the newer one, which
        // becomes partial. The debt falls from 3,000 to 1,500, with one income row for each
        // invoice paid.
        QCOMPARE(s.say(QStringLiteral("mama chidi paid 1500")), QString());
        QCOMPARE(salerows::customerOwed(s.f, QStringLiteral("c-1")), 1500.0);
        QCOMPARE(s.rows(QStringLiteral("invoices"), QStringLiteral("sale_id = 'sale-a' AND status = 'paid'")), 1);
        QCOMPARE(s.rows(QStringLiteral("invoices"),
                        QStringLiteral("sale_id = 'sale-b' AND status = 'partial' AND amount_paid = 500")),
                 1);
        QCOMPARE(s.rows(QStringLiteral("income"), QStringLiteral("category = 'Credit Received'")), 2);
    }

    // Online, each invoice's part of a typed payment is asked of the
    // service first, as Record Payment asks it. An invoice paid meanwhile
    // at the service refuses its part with the service's sentence before
    // it is recorded here; the parts before it stay recorded (and are
    // said), none after it is. Out of reach, every part is recorded here
    // and sent later.
    void typedPaymentIsAskedOfTheServiceFirst_data()
    {
        QTest::addColumn<QString>("paidElsewhere"); // the invoice paid at the service meanwhile
        QTest::addColumn<bool>("unreached");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("recorded"); // payments, and their incomes
        QTest::addColumn<double>("owed");
        QTest::addColumn<double>("secondPaidThere"); // what the service holds as paid on QV-B at the end
        const QString none;
        QTest::newRow("both parts taken")
            << none << false << QStringLiteral("₦1,500 payment from Mama Chidi recorded. Outstanding: ₦1,500") << 2
            << 1500.0 << 500.0;
        // The first part asked is the one refused, so the second is never tried: the debt here
        // stays 3,000 and the service holds nothing as paid on QV-B.
        QTest::newRow("oldest invoice paid elsewhere")
            << QStringLiteral("QV-A") << false
            << QStringLiteral("This payment of ₦1,000 is more than the ₦0 still owed on this invoice. Nothing was "
                              "recorded here.")
            << 0 << 3000.0 << 0.0;
        // The 1,000 for QV-A is recorded before the 500 for QV-B is refused, leaving 2,000 owed
        // here. The 2,000 at the service is the payment made there, not part of this command.
        QTest::newRow("second invoice paid elsewhere")
            << QStringLiteral("QV-B") << false
            << QStringLiteral("₦1,000 was recorded against invoice QV-A. This payment of ₦500 is more than the ₦0 "
                              "still owed on this invoice. Nothing was recorded here.")
            << 1 << 2000.0 << 2000.0;
        // Shows the same sentence as when the service answers. The 500 on QV-B reaches the service
        // only with the later retry.
        QTest::newRow("service out of reach")
            << none << true << QStringLiteral("₦1,500 payment from Mama Chidi recorded. Outstanding: ₦1,500") << 2
            << 1500.0 << 500.0;
    }
    void typedPaymentIsAskedOfTheServiceFirst()
    {
        QFETCH(QString, paidElsewhere);
        QFETCH(bool, unreached);
        QFETCH(QString, shown);
        QFETCH(int, recorded);
        QFETCH(double, owed);
        QFETCH(double, secondPaidThere);
        // Declared before the setup and the window, so it is destroyed after them and is still
        // there when the screen closes.
        SpeechAnswers speech;
        VoiceSetup s;
        s.owingTwoInvoices();
        // Both credits have to be at the service before one can be paid there, and before the
        // payment address is made unreachable. No credit left unsynced confirms it.
        QVERIFY(s.f.waitForBackground());
        QCOMPARE(s.rows(QStringLiteral("customer_credits"), QStringLiteral("synced = 0")), 0);
        // Invoice ids are not known in advance, so the test finds them by their reference.
        QHash<QString, QString> invoiceOf;
        for (const Invoice &invoice : s.f.db->getInvoices(s.f.bizId))
            invoiceOf.insert(invoice.ref, invoice.id);
        // Pays the chosen invoice whole, 1,000 or 2,000, so the service finds ₦0 still owed when
        // the typed part arrives. The local database still shows it open.
        if (!paidElsewhere.isEmpty())
            QVERIFY(salerows::paidAtService(s.f, invoiceOf.value(paidElsewhere),
                                            paidElsewhere == QLatin1String("QV-A") ? 1000 : 2000, Invoice::statusPaid));
        const QString paymentPath = QStringLiteral("/api/messaging/customers/c-1/payment/");
        if (unreached)
            s.f.fake.scriptReply(paymentPath, FakeService::Reply{.dropConnection = true}, 100);
        // Leaves only this command's requests to be counted at the end: two when both parts are
        // taken, otherwise the recorded ones plus the one refused.
        s.f.fake.clearRequests();
        s.start();
        VoiceWindow w(s);

        w.type(QStringLiteral("mama chidi paid 1500"));
        QCOMPARE(w.screen->state(), VoiceState::confirm);
        QTest::mouseClick(w.confirm(), Qt::LeftButton);
        QTRY_VERIFY(w.toasts.contains(shown));
        // Recording goes on after the click returns, so state and rows are read only once the
        // toast has come and the action has ended.
        QTRY_VERIFY(!actionRunning(w.screen));
        // Something recorded leaves the command behind; nothing recorded
        // leaves it to confirm again.
        QCOMPARE(w.screen->state(), recorded > 0 ? VoiceState::idle : VoiceState::confirm);

        QCOMPARE(s.rows(QStringLiteral("customer_payments")), recorded);
        QCOMPARE(s.rows(QStringLiteral("income"), QStringLiteral("category = 'Credit Received'")), recorded);
        QCOMPARE(salerows::customerOwed(s.f, QStringLiteral("c-1")), owed);
        QVERIFY(s.f.waitForBackground());
        if (unreached) {
            // Recorded here, held to send.
            QCOMPARE(s.rows(QStringLiteral("customer_payments"), QStringLiteral("synced = 0")), recorded);
            // Makes the service reachable again, so the retry can deliver the payments held back.
            s.f.fake.clearScripts();
            (void)waitTask(s.f.db->retryPendingSync(s.f.bizId));
            QVERIFY(s.f.waitForBackground());
        } else {
            // Each part recorded was taken at the service when asked, and
            // is not sent again.
            QCOMPARE(s.f.fake.requestsTo(paymentPath, "POST").size(), paidElsewhere.isEmpty() ? 2 : recorded + 1);
        }
        QCOMPARE(s.rows(QStringLiteral("customer_payments"), QStringLiteral("synced = 0")), 0);
        QVERIFY(s.f.db->refusedCallLines(s.f.bizId).isEmpty());
        // What the service holds as paid: the oldest invoice whole, either
        // way.
        QCOMPARE(s.paidAtService(invoiceOf.value(QStringLiteral("QV-A"))), 1000.0);
        QCOMPARE(s.paidAtService(invoiceOf.value(QStringLiteral("QV-B"))), secondPaidThere);
    }

    // The permission list is empty except in one row, so the role decides nearly everywhere: a
    // cashier may sell without a key but restocks only with adjustStock. At a warehouse selling
    // and agent work are refused whatever the role allows, as the manager's row shows, while
    // restocking is not.
    void refusals_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("atWarehouse");
        QTest::addColumn<VoiceIntentType>("type");
        QTest::addColumn<bool>("refused");
        const QStringList none;
        const QStringList stock{PermissionKey::adjustStock};
        QTest::newRow("owner sells") << UserRole::owner << none << false << VoiceIntentType::sale << false;
        QTest::newRow("cashier sells") << UserRole::cashier << none << false << VoiceIntentType::sale << false;
        QTest::newRow("cashier restocks without key") << UserRole::cashier << none << false << VoiceIntentType::restock << true;
        QTest::newRow("cashier restocks with key") << UserRole::cashier << stock << false << VoiceIntentType::restock << false;
        QTest::newRow("cashier expense") << UserRole::cashier << none << false << VoiceIntentType::expense << true;
        QTest::newRow("cashier agent") << UserRole::cashier << none << false << VoiceIntentType::posTransaction << true;
        QTest::newRow("cashier payment") << UserRole::cashier << none << false << VoiceIntentType::debtPayment << true;
        QTest::newRow("manager expense") << UserRole::manager << none << false << VoiceIntentType::expense << false;
        QTest::newRow("warehouse sells") << UserRole::stockController << none << true << VoiceIntentType::sale << true;
        QTest::newRow("warehouse agent") << UserRole::manager << none << true << VoiceIntentType::posTransaction << true;
        QTest::newRow("warehouse restocks") << UserRole::stockController << none << true << VoiceIntentType::restock << false;
    }
    void refusals()
    {
        QFETCH(UserRole, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, atWarehouse);
        QFETCH(VoiceIntentType, type);
        QFETCH(bool, refused);
        AppUser user;
        user.role = role;
        user.permissions = permissions;
        // Compares only whether there is a refusal, not its wording. The rule needs just the type,
        // the user and the place, so no shop is set up.
        QCOMPARE(voicecmd::refusalFor(type, user, atWarehouse).has_value(), refused);
    }

    // The recorder itself checks the user: a cashier's expense stores nothing.
    void recorderChecksPermission()
    {
        VoiceSetup s(UserRole::cashier);
        s.start();
        // An owner's command of the same form is recorded in expense(), so what stops this one is
        // the role and not the reading.
        QCOMPARE(s.say(QStringLiteral("spent 2000 on fuel")), QStringLiteral("You don't have permission to record expenses."));
        QCOMPARE(s.rows(QStringLiteral("expenses")), 0);
    }

    // Typed, confirmed, told: the sale is recorded once, however often the
    // confirmation is tapped or Enter pressed afterwards.
    void screenRecordsOnce()
    {
        SpeechAnswers speech;
        VoiceSetup s;
        s.start();
        s.workAt(kVoiceMain);
        VoiceWindow w(s);
        QCOMPARE(w.label(QStringLiteral("voiceStatus")), QStringLiteral("Use text input below"));

        w.type(QStringLiteral("Sell 2 Rice cash"));
        QCOMPARE(w.screen->state(), VoiceState::confirm);
        QCOMPARE(w.label(QStringLiteral("intentText")), QStringLiteral("2 × Rice = ₦1,000 (cash)"));
        QCOMPARE(w.label(QStringLiteral("intentStock")), voicecmd::inStockText(10));
        QCOMPARE(w.label(QStringLiteral("voiceStatus")), QStringLiteral("Is this correct?"));
        QVERIFY(w.confirm()->isVisibleTo(&w.window));
        shots::take(w.window, QStringLiteral("voice_command_confirm"));

        // Two clicks with no wait between them: the second must not start another recording. The
        // single sale and the stock of 8 at the end prove it, as a second sale would leave 6.
        QTest::mouseClick(w.confirm(), Qt::LeftButton);
        QTest::mouseClick(w.confirm(), Qt::LeftButton);
        QTRY_VERIFY(w.toasts.contains(QStringLiteral("₦1,000 cash sale recorded!")));
        QCOMPARE(w.screen->state(), VoiceState::idle);
        QVERIFY(!w.screen->command());
        QVERIFY(!w.confirm()->isVisibleTo(&w.window));
        // The text stays in the field, so Enter reads it again and only asks for confirmation; the
        // count of sales after it is still 1.
        QCOMPARE(w.input()->text(), QStringLiteral("Sell 2 Rice cash"));
        QTest::keyClick(w.input(), Qt::Key_Return);
        QCOMPARE(w.screen->state(), VoiceState::confirm);
        QCOMPARE(s.rows(QStringLiteral("sales")), 1);
        QCOMPARE(s.riceAt(kVoiceMain), 8);
    }

    void screenStates()
    {
        SpeechAnswers speech;
        VoiceSetup s;
        s.start();
        // Held by pointer so that the window can be closed in the middle of the test.
        auto w = std::make_unique<VoiceWindow>(s);

        // The microphone points to the field and changes nothing.
        w->type(QStringLiteral("how much did i make"));
        QTest::mouseClick(w->screen->findChild<QWidget *>(QStringLiteral("micButton")), Qt::LeftButton);
        QTRY_VERIFY(w->toasts.contains(QStringLiteral("Microphone not available. Use text input.")));
        QCOMPARE(w->screen->state(), VoiceState::confirm);
        // A question shows its reading with nothing to record.
        QCOMPARE(w->label(QStringLiteral("intentText")), QStringLiteral("Checking your business summary…"));
        // A question shares the confirm state with commands that can be recorded; the hidden
        // button is what sets it apart.
        QVERIFY(!w->confirm()->isVisibleTo(&w->window));

        // Blank text is ignored, so the state left by the question stays as it was.
        w->type(QStringLiteral("   "));
        QCOMPARE(w->screen->state(), VoiceState::confirm);

        // Text that cannot be read also drops the earlier command, so nothing old is left to
        // confirm.
        w->type(QStringLiteral("sing me a song"));
        QCOMPARE(w->screen->state(), VoiceState::notUnderstood);
        QVERIFY(!w->screen->command());
        QVERIFY(w->screen->findChild<QLabel *>(QStringLiteral("notUnderstood"))->isVisibleTo(&w->window));
        shots::take(w->window, QStringLiteral("voice_command_not_understood"));
        QTest::mouseClick(w->screen->findChild<QPushButton *>(QStringLiteral("tryAgain")), Qt::LeftButton);
        QCOMPARE(w->screen->state(), VoiceState::idle);
        QVERIFY(speech.stops > 0);

        // Leaving asks the recogniser to stop.
        const int before = speech.stops;
        // Destroying the window deletes the screen with it, which has to ask for one more stop.
        // `speech` outlives the window, so its count can still be read.
        w.reset();
        QVERIFY(speech.stops > before);
    }
};

// Supplies main() with the application object that initTestCase() styles. The .moc include after
// it is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestVoiceCommands)
#include "tst_voice_commands.moc"
