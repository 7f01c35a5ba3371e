#include "core/storage/app_database.h"
#include "core/storage/sync_result.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/dashboard_figures.h"
#include "shared/models/finance.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "support/app_database_test_access.h"
#include "support/store_fixture.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

// One invoice paid on two computers before either pulled: the service takes
// no more than is owed on it, and the computer whose payment it refused
// shows that payment, its amount and what to do with the money, and ends
// with the service's figures for the invoice and the customer.

namespace {

constexpr double kOwed = 2500;
constexpr double kPaidOnEach = 2000;
const QString kPaymentsPath = QStringLiteral("/api/messaging/payments/");
const QString kInvoicesPath = QStringLiteral("/api/messaging/invoices/");
const QString kCustomersPath = QStringLiteral("/api/messaging/customers/");
const QString kIncomePath = QStringLiteral("/api/finance/income/");

struct Computers
{
    StoreFixture f;
    QTemporaryDir secondDir;
    std::unique_ptr<AppDatabase> second;
    QString customerId;
    QString invoiceId;
    bool ready = false;

    // Both restored; the first opens ₦2,500 of credit for Ada Obi, which
    // reaches the second with its pull.
    Computers()
    {
        second = std::make_unique<AppDatabase>(secondDir.filePath(QStringLiteral("tovra.db")));
        second->setApiClient(f.api.get());
        const Business business = Business::fromJson(f.fake.business());
        if (!waitTask(first().restoreFromCloud(business, f.restoringOwner())).isEmpty()
            || !waitTask(second->restoreFromCloud(business, f.restoringOwner())).isEmpty())
            return;

        Customer ada;
        ada.id = generateId();
        ada.bizId = f.bizId;
        ada.name = QStringLiteral("Ada Obi");
        ada.phone = QStringLiteral("08031234567");
        ada.createdAt = nowLocal();
        ada.updatedAt = ada.createdAt;
        first().upsertCustomer(ada);
        first().addCustomerCredit(ada.id, std::nullopt, kOwed);
        customerId = ada.id;
        invoiceId = AppDatabaseTestAccess(first())
                        .scalar(QStringLiteral("SELECT id FROM invoices WHERE customer_id = ?"), {ada.id})
                        .toString();
        ready = !invoiceId.isEmpty() && sent(first()) && waitTask(second->pullRecentChanges(f.bizId)).complete
            && invoiceOn(*second, "total") == kOwed;
    }

    AppDatabase &first() { return *f.db; }

    bool sent(AppDatabase &db)
    {
        return f.waitForBackground() && waitTask(db.retryPendingSync(f.bizId)).errors.isEmpty()
            && f.waitForBackground();
    }

    CustomerPayment payment(double amount)
    {
        CustomerPayment payment;
        payment.id = generateId();
        payment.customerId = customerId;
        payment.invoiceId = invoiceId;
        payment.amount = amount;
        payment.mode = QStringLiteral("cash");
        payment.createdAt = nowLocal();
        return payment;
    }

    // A payment taken at the counter, with its income (booked, as the
    // counter books it, under the payment's linked id).
    void pay(AppDatabase &db, double amount, bool takenAtService = false)
    {
        pay(db, payment(amount), takenAtService);
    }
    IncomeRecord incomeFor(const CustomerPayment &payment)
    {
        IncomeRecord income;
        income.id = generateId();
        income.bizId = f.bizId;
        income.description = QStringLiteral("Payment — Ada Obi");
        income.category = IncomeRecord::categoryCreditReceived;
        income.amount = payment.amount;
        income.date = payment.createdAt;
        income.createdAt = payment.createdAt;
        return income;
    }
    void pay(AppDatabase &db, const CustomerPayment &payment, bool takenAtService)
    {
        QVERIFY(db.receiveCustomerPayment(payment, incomeFor(payment), takenAtService));
    }

    QString paymentPath() const { return QStringLiteral("/api/messaging/customers/%1/payment/").arg(customerId); }

    // Each computer takes ₦2,000 against the invoice: the first's is sent
    // and taken; the second's push goes at once, or waits when it is out of
    // reach. The first's payment, then the second's.
    std::pair<CustomerPayment, CustomerPayment> paidOnBoth(bool secondOutOfReach)
    {
        const CustomerPayment accepted = payment(kPaidOnEach);
        pay(first(), accepted, false);
        f.waitForBackground();
        if (secondOutOfReach)
            f.fake.scriptReply(paymentPath(), FakeService::Reply{.dropConnection = true});
        const CustomerPayment refused = payment(kPaidOnEach);
        pay(*second, refused, false);
        return {accepted, refused};
    }

    IncomeRecord incomeOf(AppDatabase &db, const QString &paymentId)
    {
        const auto row = AppDatabaseTestAccess(db).selectOne(QStringLiteral("SELECT * FROM income WHERE id = ?"),
                                                             {deriveRelatedId(paymentId)});
        return row ? IncomeRecord::fromJson(*row) : IncomeRecord{};
    }

    int intentsOn(AppDatabase &db)
    {
        return AppDatabaseTestAccess(db)
            .scalar(QStringLiteral("SELECT COUNT(*) FROM service_intents WHERE kind = 'customer_payment'"))
            .toInt();
    }

    // The second computer's program ended and started again on its file.
    void restartSecond()
    {
        const QString path = secondDir.filePath(QStringLiteral("tovra.db"));
        second.reset();
        second = std::make_unique<AppDatabase>(path);
        second->setApiClient(f.api.get());
    }

    int countOn(AppDatabase &db, const QString &table)
    {
        return AppDatabaseTestAccess(db).scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    double invoiceOn(AppDatabase &db, const char *column)
    {
        return AppDatabaseTestAccess(db)
            .scalar(QStringLiteral("SELECT %1 FROM invoices WHERE id = ?").arg(QLatin1String(column)), {invoiceId})
            .toDouble();
    }

    double owedOn(AppDatabase &db)
    {
        return AppDatabaseTestAccess(db)
            .scalar(QStringLiteral("SELECT total_owed FROM customers WHERE id = ?"), {customerId})
            .toDouble();
    }

    QJsonObject atService(const QString &path, const QString &id)
    {
        for (const QJsonObject &o : f.fake.collection(path)) {
            if (o.value(QStringLiteral("id")).toString() == id)
                return o;
        }
        return {};
    }

    int paymentsAtService()
    {
        int count = 0;
        for (const QJsonObject &o : f.fake.collection(kPaymentsPath))
            count += o.value(QStringLiteral("invoice")).toString() == invoiceId ? 1 : 0;
        return count;
    }
};

} // namespace

class TestSyncInvoicePayments : public QObject
{
    Q_OBJECT

private slots:
    void aPaymentBeyondWhatIsStillOwedIsRefusedAndShown_data()
    {
        QTest::addColumn<bool>("offline");
        // The second computer's push goes at once, or (out of reach when
        // it took the money) with the retry once it is back.
        QTest::newRow("sent at once") << false;
        QTest::newRow("sent on its return") << true;
    }

    // Both computers take ₦2,000 against the ₦2,500 owed before either
    // pulls. The service keeps the first and refuses the second; the
    // second computer names the refused payment and what to do, no longer
    // counts it as taken off the debt, holds nothing waiting, and ends with
    // the service's figures.
    void aPaymentBeyondWhatIsStillOwedIsRefusedAndShown()
    {
        QFETCH(bool, offline);
        Computers c;
        QVERIFY(c.ready);
        const auto [accepted, refusedPayment] = c.paidOnBoth(offline);
        QVERIFY(c.f.waitForBackground());
        if (offline) {
            QCOMPARE(AppDatabaseTestAccess(*c.second)
                         .scalar(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE synced = 0"))
                         .toInt(),
                     1);
            QVERIFY(c.second->refusedCallLines(c.f.bizId).isEmpty());
        }
        (void)waitTask(c.second->retryPendingSync(c.f.bizId));
        QVERIFY(c.f.waitForBackground());

        // The service took no more than was owed.
        const QJsonObject invoice = c.atService(kInvoicesPath, c.invoiceId);
        QCOMPARE(invoice.value(QStringLiteral("amount_paid")).toDouble(), kPaidOnEach);
        QCOMPARE(c.paymentsAtService(), 1);
        QCOMPARE(c.atService(kCustomersPath, c.customerId).value(QStringLiteral("total_owed")).toDouble(),
                 kOwed - kPaidOnEach);

        // The second computer shows the refused payment: its amount, whose,
        // the service's reason and what to do with the money.
        const QStringList refused = c.second->refusedCallLines(c.f.bizId);
        QCOMPARE(refused.size(), 1);
        const QString refusedLine = QStringLiteral("Refused payment — Ada Obi: hand the ₦2,000 back or keep it as credit");
        for (const QString &part :
             {QStringLiteral("Payment of ₦2,000 from Ada Obi"), QStringLiteral("refused by the service"),
              QStringLiteral("This invoice was paid meanwhile on another computer: ₦2,000"),
              QStringLiteral("Only ₦500 is still owed on it."),
              QStringLiteral("not counted as debt collected"), QStringLiteral("Hand the ₦2,000 back to Ada Obi"),
              QStringLiteral("void its income \"") + refusedLine + u'"', QStringLiteral("keep it as Ada Obi's credit")})
            QVERIFY2(refused.first().contains(part), qPrintable(refused.first()));
        // Its income stays (the money was taken), no longer as debt
        // collected, and says what it is and what to do with the money.
        const IncomeRecord kept = c.incomeOf(*c.second, refusedPayment.id);
        QCOMPARE(kept.category, IncomeRecord::categoryRefusedPayment);
        QCOMPARE(kept.description, refusedLine);
        QCOMPARE(kept.amount, kPaidOnEach);
        QVERIFY(!kept.voided);
        QCOMPARE(debtCollected(c.second->getIncome(c.f.bizId)), 0.0);
        QVERIFY(c.first().refusedCallLines(c.f.bizId).isEmpty());
        QCOMPARE(c.second->getPendingSyncCount(c.f.bizId), 0);
        // Nothing of it is taken off the debt here any more: the invoice
        // and the balance are the service's.
        QCOMPARE(c.invoiceOn(*c.second, "amount_paid"), kPaidOnEach);
        QCOMPARE(c.owedOn(*c.second), kOwed - kPaidOnEach);

        // Its pull brings the service's figures, the first computer's
        // payment with them.
        QVERIFY(waitTask(c.second->pullRecentChanges(c.f.bizId)).complete);
        QCOMPARE(c.invoiceOn(*c.second, "amount_paid"), kPaidOnEach);
        QCOMPARE(c.owedOn(*c.second), kOwed - kPaidOnEach);
        const QList<CustomerPayment> there = c.second->getPaymentsForInvoice(c.invoiceId);
        QCOMPARE(there.size(), 1);
        QCOMPARE(there.first().amount, kPaidOnEach);
        // Debt collected counts the payment the service kept, once, on
        // both computers; the service holds the refused income as such.
        QVERIFY(c.sent(*c.second));
        QVERIFY(waitTask(c.second->pullRecentChanges(c.f.bizId)).complete);
        QVERIFY(waitTask(c.first().pullRecentChanges(c.f.bizId)).complete);
        QCOMPARE(debtCollected(c.second->getIncome(c.f.bizId)), kPaidOnEach);
        QCOMPARE(debtCollected(c.first().getIncome(c.f.bizId)), kPaidOnEach);
        QCOMPARE(c.incomeOf(c.first(), refusedPayment.id).description, refusedLine);
        QCOMPARE(c.atService(kIncomePath, deriveRelatedId(refusedPayment.id)).value(QStringLiteral("category")).toString(),
                 IncomeRecord::categoryRefusedPayment);

        // Voiding the refused payment's line voids its own income, here and
        // at the service; the kept payment's income stands.
        c.second->voidIncome(deriveRelatedId(refusedPayment.id), c.f.ownerId, QStringLiteral("Owner"));
        QVERIFY(c.sent(*c.second));
        QVERIFY(c.incomeOf(*c.second, refusedPayment.id).voided);
        QVERIFY(!c.incomeOf(*c.second, accepted.id).voided);
        QVERIFY(c.atService(kIncomePath, deriveRelatedId(refusedPayment.id)).value(QStringLiteral("voided")).toBool());
        QVERIFY(!c.atService(kIncomePath, deriveRelatedId(accepted.id)).value(QStringLiteral("voided")).toBool());
        QCOMPARE(debtCollected(c.second->getIncome(c.f.bizId)), kPaidOnEach);

        // The refusal stays shown until it is dismissed; nothing is sent
        // again.
        QCOMPARE(c.paymentsAtService(), 1);
        QCOMPARE(c.second->refusedCallLines(c.f.bizId).size(), 1);
        QCOMPARE(c.second->dismissRefusedCalls(c.f.bizId), 1);
        QVERIFY(c.second->refusedCallLines(c.f.bizId).isEmpty());
    }

    // Both computers take ₦2,000 of the ₦2,500 owed while the second is out
    // of reach; the first's is taken. The second's income goes to the
    // service only once its payment is taken: while the refusal of it is on
    // its way back, the first computer's pull finds no money collected for
    // it, and afterwards only the refused payment's line. Right at the
    // refusal the second shows the invoice and the balance as the service
    // holds them, and its card says who paid meanwhile and when.
    void aRefusedPaymentNeverReachesTheServiceAsMoneyCollected()
    {
        Computers c;
        QVERIFY(c.ready);
        const auto [accepted, refusedPayment] = c.paidOnBoth(true);
        QVERIFY(c.f.waitForBackground());
        c.f.fake.clearScripts();

        // Back in reach; the service's answer to the payment is held.
        c.f.fake.holdAnswers(c.paymentPath(), "POST");
        QCoro::Task<SyncResult> sync = c.second->retryPendingSync(c.f.bizId);
        QTRY_COMPARE(c.f.fake.heldAnswers(), 1);
        c.f.fake.stopHolding();
        QVERIFY(waitTask(c.first().pullRecentChanges(c.f.bizId)).complete);
        QVERIFY(c.incomeOf(c.first(), refusedPayment.id).id.isEmpty());
        QVERIFY(c.atService(kIncomePath, deriveRelatedId(refusedPayment.id)).isEmpty());
        QCOMPARE(debtCollected(c.first().getIncome(c.f.bizId)), kPaidOnEach);
        c.f.fake.releaseAnswers();
        (void)waitTask(std::move(sync));
        QVERIFY(c.f.waitForBackground());

        // Right after the refusal: the service's figures, and who paid.
        const QJsonObject invoice = c.atService(kInvoicesPath, c.invoiceId);
        QCOMPARE(c.invoiceOn(*c.second, "amount_paid"), invoice.value(QStringLiteral("amount_paid")).toDouble());
        QCOMPARE(c.invoiceOn(*c.second, "amount_paid"), kPaidOnEach);
        QCOMPARE(c.owedOn(*c.second),
                 c.atService(kCustomersPath, c.customerId).value(QStringLiteral("total_owed")).toDouble());
        QCOMPARE(c.owedOn(*c.second), kOwed - kPaidOnEach);
        const QString staff =
            c.atService(kPaymentsPath, accepted.id).value(QStringLiteral("staff_name")).toString();
        QVERIFY(!staff.isEmpty());
        const QStringList refused = c.second->refusedCallLines(c.f.bizId);
        QCOMPARE(refused.size(), 1);
        const QString paidBy = QStringLiteral("This invoice was paid meanwhile on another computer: ₦2,000 by %1 at "
                                              "%2. Only ₦500 is still owed on it. It was not taken off")
                                   .arg(staff, formatTime(accepted.createdAt));
        QVERIFY2(refused.first().contains(paidBy), qPrintable(refused.first()));

        // The first computer's pull brings the refused payment's line as
        // such, never as debt collected.
        QVERIFY(c.sent(*c.second));
        QVERIFY(waitTask(c.first().pullRecentChanges(c.f.bizId)).complete);
        QCOMPARE(c.incomeOf(c.first(), refusedPayment.id).category, IncomeRecord::categoryRefusedPayment);
        QCOMPARE(debtCollected(c.first().getIncome(c.f.bizId)), kPaidOnEach);
    }

    // Both computers take the ₦2,000 within a second, online: each is
    // asked of the service first. The first is taken there and recorded
    // here as delivered (sent once); the second, its copy of the invoice
    // not yet pulled, is refused with the service's sentence in naira
    // before anything of it is recorded.
    void aPaymentIsAskedOfTheServiceFirstAndTheSecondIsRefused()
    {
        Computers c;
        QVERIFY(c.ready);
        const QString paymentPath = QStringLiteral("/api/messaging/customers/%1/payment/").arg(c.customerId);
        c.f.fake.clearRequests();
        const CustomerPayment first = c.payment(kPaidOnEach);
        QVERIFY(waitTask(c.first().takePaymentAtService(first, c.incomeFor(first))));
        c.pay(c.first(), first, true);

        const CustomerPayment second = c.payment(kPaidOnEach);
        c.second->checkCustomerPayment(second, c.invoiceId); // its own copy still holds it
        QString refusal;
        try {
            waitTask(c.second->takePaymentAtService(second, c.incomeFor(second)));
        } catch (const AppError &error) {
            refusal = error.message();
        }
        QCOMPARE(refusal, QStringLiteral("This payment of ₦2,000 is more than the ₦500 still owed on this invoice. "
                                         "Nothing was recorded here."));
        QCOMPARE(c.countOn(*c.second, QStringLiteral("customer_payments")), 0);
        QCOMPARE(c.countOn(*c.second, QStringLiteral("income")), 0);
        QCOMPARE(c.owedOn(*c.second), kOwed);

        // The first is held as the service holds it, and not sent again.
        QVERIFY(c.sent(c.first()));
        QCOMPARE(c.paymentsAtService(), 1);
        QCOMPARE(c.f.fake.requestsTo(paymentPath, "POST").size(), 2);
        QCOMPARE(c.first().getPendingSyncCount(c.f.bizId), 0);
        QCOMPARE(c.owedOn(c.first()), kOwed - kPaidOnEach);
        QCOMPARE(c.invoiceOn(c.first(), "amount_paid"), kPaidOnEach);
        QCOMPARE(debtCollected(c.first().getIncome(c.f.bizId)), kPaidOnEach);
        QVERIFY(c.first().refusedCallLines(c.f.bizId).isEmpty());
        QVERIFY(c.second->refusedCallLines(c.f.bizId).isEmpty());

        // Out of reach, nothing is taken there: the payment is recorded
        // here and its push goes later.
        c.f.fake.scriptReply(paymentPath, FakeService::Reply{.dropConnection = true});
        const CustomerPayment unreached = c.payment(kOwed - kPaidOnEach);
        QVERIFY(!waitTask(c.second->takePaymentAtService(unreached, c.incomeFor(unreached))));
        QCOMPARE(c.intentsOn(*c.second), 0);
        c.f.fake.clearScripts();
    }

    // The program ends after the service took the payment and before it
    // was recorded here (a power cut at the counter): the intent committed
    // before the ask is settled at the next start, so the payment and its
    // income are recorded as they would have been, and sent no more. An
    // intent the service refuses when asked again is forgotten, and one it
    // does not answer waits.
    void aPaymentTakenAsTheProgramEndedIsRecordedAtTheNextStart()
    {
        Computers c;
        QVERIFY(c.ready);
        const QString paymentPath = QStringLiteral("/api/messaging/customers/%1/payment/").arg(c.customerId);
        const CustomerPayment taken = c.payment(kPaidOnEach);
        QVERIFY(waitTask(c.second->takePaymentAtService(taken, c.incomeFor(taken))));
        // Two more asked as it ended: one the service will refuse (more
        // than is owed there once the first is paid), one it will take.
        const CustomerPayment refused = c.payment(kOwed);
        const CustomerPayment later = c.payment(100);
        for (const CustomerPayment &left : {refused, later}) {
            const QJsonObject intent{{QStringLiteral("payment"), left.toJson()},
                                     {QStringLiteral("income"), c.incomeFor(left).toJson()}};
            AppDatabaseTestAccess(*c.second)
                .exec(QStringLiteral("INSERT INTO service_intents (id, biz_id, kind, target_id, record, created_at) "
                                     "VALUES (?, ?, 'customer_payment', ?, ?, ?)"),
                      {generateId(), c.f.bizId, left.id,
                       QString::fromUtf8(QJsonDocument(intent).toJson(QJsonDocument::Compact)), nowLocal().toIso()});
        }
        c.restartSecond();
        QCOMPARE(c.countOn(*c.second, QStringLiteral("customer_payments")), 0);
        QCOMPARE(c.intentsOn(*c.second), 3);

        // Unanswered, each waits.
        c.f.fake.scriptReply(paymentPath, FakeService::Reply{.dropConnection = true}, 3);
        (void)waitTask(c.second->retryPendingSync(c.f.bizId));
        QVERIFY(c.f.waitForBackground());
        QCOMPARE(c.intentsOn(*c.second), 3);
        QCOMPARE(c.countOn(*c.second, QStringLiteral("customer_payments")), 0);
        c.f.fake.clearScripts();
        // The pull may come first: it brings the payment the service took,
        // not its income.
        QVERIFY(waitTask(c.second->pullRecentChanges(c.f.bizId)).complete);
        QCOMPARE(c.second->getPaymentsForInvoice(c.invoiceId).size(), 1);
        QCOMPARE(c.countOn(*c.second, QStringLiteral("income")), 0);

        (void)waitTask(c.second->retryPendingSync(c.f.bizId));
        QVERIFY(c.sent(*c.second));
        const QList<CustomerPayment> recorded = c.second->getPaymentsForInvoice(c.invoiceId);
        QCOMPARE(recorded.size(), 2);
        QCOMPARE(c.owedOn(*c.second), kOwed - kPaidOnEach - 100);
        const IncomeRecord income = c.incomeOf(*c.second, taken.id);
        QCOMPARE(income.category, IncomeRecord::categoryCreditReceived);
        QCOMPARE(income.amount, kPaidOnEach);
        QCOMPARE(c.intentsOn(*c.second), 0);
        QCOMPARE(c.paymentsAtService(), 2);
        QCOMPARE(c.second->getPendingSyncCount(c.f.bizId), 0);
        QVERIFY(c.second->refusedCallLines(c.f.bizId).isEmpty());
        QCOMPARE(c.countOn(*c.second, QStringLiteral("income")), 2);
        QVERIFY(c.incomeOf(*c.second, refused.id).id.isEmpty());
    }

    // Online, the payment is held against the invoice as the service has it
    // now: the second computer, not yet pulled, is refused beyond the ₦500
    // still owed there, and takes the ₦500.
    void aPaymentIsHeldAgainstTheServicesInvoiceFirst()
    {
        Computers c;
        QVERIFY(c.ready);
        c.pay(c.first(), kPaidOnEach);
        QVERIFY(c.f.waitForBackground());

        QVERIFY(waitTask(c.second->readInvoiceFromServiceNow(c.f.bizId, c.invoiceId)));
        QCOMPARE(c.invoiceOn(*c.second, "amount_paid"), kPaidOnEach);
        CustomerPayment payment;
        payment.id = generateId();
        payment.customerId = c.customerId;
        payment.invoiceId = c.invoiceId;
        payment.amount = kPaidOnEach;
        payment.mode = QStringLiteral("cash");
        payment.createdAt = nowLocal();
        try {
            c.second->recordCustomerPayment(payment, c.invoiceId);
            QFAIL("a payment beyond what the service has owing was taken");
        } catch (const AppError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("₦500")), qPrintable(error.message()));
        }
        c.pay(*c.second, kOwed - kPaidOnEach);
        QVERIFY(c.sent(*c.second));
        QCOMPARE(c.atService(kInvoicesPath, c.invoiceId).value(QStringLiteral("amount_paid")).toDouble(), kOwed);
        QCOMPARE(c.paymentsAtService(), 2);
        QVERIFY(c.second->refusedCallLines(c.f.bizId).isEmpty());

        // Out of reach, the computer holds the payment against its own copy.
        c.f.fake.scriptReply(kInvoicesPath + c.invoiceId + u'/', FakeService::Reply{.dropConnection = true}, -1);
        QVERIFY(!waitTask(c.first().readInvoiceFromServiceNow(c.f.bizId, c.invoiceId)));
        c.f.fake.clearScripts();
    }
};

QTEST_GUILESS_MAIN(TestSyncInvoicePayments)
#include "tst_sync_invoice_payments.moc"
