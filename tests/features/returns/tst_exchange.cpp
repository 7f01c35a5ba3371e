/*
 * Checks that recording an exchange writes the return, the new sale, the stock, the income, the
 * customer's debt and the refund as one consistent set, or nothing at all. ExchangeSetup fills a
 * fresh store with a small shop and builds the orders. A test passes the order to begin, which
 * fixes the id of the new sale, and then gives the order, that attempt and the current shop state
 * to record. The results are read back from the database rather than taken only from the returned
 * sale. Where a refusal is expected, a fingerprint of the store taken before the call is compared
 * with one taken after it.
 */
#include "features/returns/exchange_recorder.h"

#include "core/storage/app_database.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "shared/models/location.h"
#include "shared/utils/app_error.h"
#include "support/record_rows.h"
#include "support/sale_rows.h"
#include "support/store_fixture.h"

#include <QTest>

using namespace salerows;
using namespace stockrows;

namespace {

const QString kRiceName = QStringLiteral("Rice");

// A phone shop: unit u1 sold on `original` (its line cost 140,000), u2 in
// stock; rice at 1,000 a bag (cost 400) with 10 bags at the main branch;
// the business charges VAT, which an exchange never adds.
struct ExchangeSetup
{
    // Each test builds its own setup, so a data row starts from this stock and debt and not from
    // what an earlier row left.
    StoreFixture f;
    Business business;
    AppUser user;
    Sale original;

    // With `onCredit` above 0 the original sale belongs to a customer who still owes that amount.
    // Only the split type also gets payment parts: with 300 on a 200,000 sale they are 199,700
    // cash and 300 credit.
    explicit ExchangeSetup(const QString &type = PaymentMode::cash, double onCredit = 0)
    {
        addLocation(f, kMain, true);
        // The item costs 150,000 but the sale line of u1 carries 140,000. The two differ on
        // purpose in value, so a check on the reversed cost can tell the line's cost from the
        // item's.
        InventoryItem phone = item(f.bizId, kPhone, QStringLiteral("Galaxy A15"), 150000);
        phone.isSerialized = true;
        phone.sellingPrice = 200000;
        f.db->upsertInventoryItem(phone);
        for (const char *id : {"u1", "u2"})
            f.db->addDeviceUnit(phoneUnit(QString::fromLatin1(id)), QStringLiteral("staff-1"), QStringLiteral("Bola"));
        InventoryItem rice = item(f.bizId, kRice, kRiceName, 400);
        rice.sellingPrice = 1000;
        f.db->upsertInventoryItem(rice);
        f.db->addBatch(batch(QStringLiteral("b-rice"), kRice, 10, kMain, nullptr, 400));

        // The customer and the payments are filled in below before addSale, because the sale is
        // stored as it stands at that call. Its id is also needed by sellDeviceUnit and
        // addCustomerCredit, which tie the unit and the debt to it.
        original = sale(f.bizId, generateId(), {unitLine(kPhone, QStringLiteral("u1"), 200000, 140000)}, type);
        f.db->upsertCustomer(customer(f.bizId, kCustomer, 0));
        if (onCredit > 0) {
            original.customerId = kCustomer;
            if (type == PaymentMode::split)
                original.payments = {{PaymentMode::cash, original.total - onCredit}, {PaymentMode::credit, onCredit}};
        }
        f.db->addSale(original);
        f.db->sellDeviceUnit(QStringLiteral("u1"), kPhone, original.id, QStringLiteral("staff-1"), QStringLiteral("Bola"));
        // The customer was stored owing 0, so this entry alone makes the debt that an exchange can
        // later reduce or add to.
        if (onCredit > 0)
            f.db->addCustomerCredit(kCustomer, original.id, onCredit, original.ref);

        business.id = f.bizId;
        business.name = QStringLiteral("Ada Phones");
        business.modules = {QStringLiteral("inventory")};
        // VAT is switched on so that a VAT amount of 0 on the exchange sale means something; with
        // it off, the check would pass for any sale.
        business.vatEnabled = true;
        user.id = QStringLiteral("u-owner");
        user.bizId = f.bizId;
        user.name = QStringLiteral("Ada");
        user.role = UserRole::owner;
    }

    // Locations and inventory are read again at each call, so a second record call is given the
    // stock as the first one left it.
    SaleSetting setting()
    {
        SaleSetting s;
        s.business = business;
        s.user = user;
        s.locations = f.db->getLocations(f.bizId);
        s.inventory = f.db->getInventory(f.bizId);
        return s;
    }

    // Returns a copy, so later changes in the store don't reach an order built from it. An unknown
    // id gives an empty item and no error.
    InventoryItem stored(const QString &id)
    {
        for (const InventoryItem &i : f.db->getInventory(f.bizId))
            if (i.id == id)
                return i;
        return {};
    }

    // The sold unit u1 given back for `qty` bags of rice.
    ExchangeOrder unitForRice(double tradeIn, int qty, const QString &mode = PaymentMode::cash)
    {
        ExchangeOrder order;
        order.tradeIn = stored(kPhone);
        // The optional is dereferenced without a check, which relies on the constructor having
        // added u1. The unit is read after its sale, so the order carries it as sold.
        order.tradeInUnit = *f.db->getDeviceUnitById(QStringLiteral("u1"));
        order.originalSaleId = original.id;
        order.reason = QStringLiteral("Faulty screen");
        order.tradeInValue = tradeIn;
        order.replacement = stored(kRice);
        order.replacementQty = qty;
        order.mode = mode;
        return order;
    }

    // What an exchange may write, as one text to compare.
    QStringList fingerprint()
    {
        // Row counts show inserted or deleted rows but not a row changed in place. The unit
        // statuses, the two quantities and the debt are added for that reason. A table that an
        // exchange starts writing to belongs in this list, or a leftover row there would go
        // unnoticed.
        QStringList out;
        for (const char *table : {"device_returns", "product_returns", "sales", "income", "expenses",
                                  "customer_credits", "invoices", "audit_log", "inventory_batches"})
            out << QStringLiteral("%1=%2").arg(QLatin1String(table)).arg(count(f, QString::fromLatin1(table)));
        out << QStringLiteral("u1=") + f.value(QStringLiteral("device_units"), QStringLiteral("u1"), QStringLiteral("status")).toString()
            << QStringLiteral("u2=") + f.value(QStringLiteral("device_units"), QStringLiteral("u2"), QStringLiteral("status")).toString()
            << QStringLiteral("rice=%1").arg(itemQty(f, kRice))
            << QStringLiteral("phone=%1").arg(itemQty(f, kPhone))
            << QStringLiteral("owed=%1").arg(customerOwed(f, kCustomer));
        return out;
    }
};

// Filters by category, so expenses booked for other reasons don't disturb the counts the tests
// make.
QList<ExpenseRecord> refundExpenses(StoreFixture &f)
{
    QList<ExpenseRecord> out;
    for (const ExpenseRecord &e : f.db->getExpenses(f.bizId))
        if (e.category == ExpenseRecord::categoryCustomerRefunds)
            out << e;
    return out;
}

} // namespace

// Tests whose name has a `_data` twin run once for each row the twin adds. The column names there
// must match the QFETCH names, and the types must match too.
class TestExchange : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each row, also after a failed one, so a clock set while one row ran
    // can't shift the dates of the next.
    void cleanup() { setClockForTesting(nullptr); }

    // Two bags of rice (2,000) for the phone: who owes whom decides the
    // sale's total and mode, the income, the credit and the refund.
    void theBalanceDecidesWhatIsWritten_data()
    {
        // The first two columns are the input and the rest the expected result. In these rows the
        // goods cost 2,000, so total is 2,000 less the trade-in and stops at 0.
        QTest::addColumn<double>("tradeIn");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("income");   // 0: none
        QTest::addColumn<double>("owedAfter");
        QTest::addColumn<double>("refund");   // money paid back; 0: none
        // The original phone sale left 300 on the customer's credit.
        QTest::newRow("customer pays cash") << 500.0 << "cash" << 1500.0 << "cash" << 1500.0 << 300.0 << 0.0;
        QTest::newRow("customer pays by transfer") << 0.0 << "transfer" << 2000.0 << "transfer" << 2000.0 << 300.0 << 0.0;
        // No money comes in, so no income is booked. The 1,500 joins the 300 already owed, giving
        // 1,800.
        QTest::newRow("customer pays on credit") << 500.0 << "credit" << 1500.0 << "credit" << 0.0 << 1800.0 << 0.0;
        // Credit is chosen but nothing is left to pay, so the sale is stored as cash and the debt
        // stays at 300.
        QTest::newRow("even") << 2000.0 << "credit" << 0.0 << "cash" << 0.0 << 300.0 << 0.0;
        // 600 of excess trade-in value: 300 clears what the phone sale still
        // owed, only the other 300 is paid out.
        QTest::newRow("business owes") << 2600.0 << "cash" << 0.0 << "cash" << 0.0 << 0.0 << 300.0;
    }

    void theBalanceDecidesWhatIsWritten()
    {
        QFETCH(double, tradeIn);
        QFETCH(QString, mode);
        QFETCH(double, total);
        QFETCH(QString, type);
        QFETCH(double, income);
        QFETCH(double, owedAfter);
        QFETCH(double, refund);

        ExchangeSetup s(PaymentMode::split, 300);
        // Confirms the starting debt, since the expected `owedAfter` values are counted from these
        // 300.
        QCOMPARE(customerOwed(s.f, kCustomer), 300.0);
        ExchangeOrder order = s.unitForRice(tradeIn, 2, mode);
        // The customer is on the order in every row, so the later check that only a credit sale
        // names one tests the recorder and not the input.
        order.customer = customer(s.f.bizId, kCustomer);
        const SaleSnapshot attempt = ExchangeRecorder::begin(order);
        ExchangeRecorder recorder(*s.f.db);
        const Sale sale = recorder.record(order, attempt, s.setting());

        // The sale takes the id fixed by begin. That is what lets a repeated confirm be recognised
        // as the same exchange.
        QCOMPARE(sale.id, attempt.saleId);
        QCOMPARE(sale.total, total);
        // The trade-in is booked as a discount, capped at the price of the goods. With 2,600
        // against 2,000 the discount is 2,000 and the other 600 is handled as excess.
        QCOMPARE(sale.discount, std::min(tradeIn, 2000.0));
        QCOMPARE(sale.vatAmount, 0.0);
        QCOMPARE(sale.type, type);
        QCOMPARE(sale.customerId.has_value(), type == PaymentMode::credit);
        QCOMPARE(sale.items.size(), 1);
        QCOMPARE(sale.items.first().id, kRice);
        QCOMPARE(sale.items.first().qty, 2);
        QCOMPARE(sale.items.first().price, 1000.0);
        QCOMPARE(sale.items.first().costPrice, 400.0);
        // Reads the stored row too, so a right total on the returned object can't hide a wrong one
        // in the database.
        QCOMPARE(s.f.db->findSale(sale.id)->total, total);

        // The unit came back as an exchange naming the new sale, and stays
        // out of stock; the rice left the shelf.
        const QList<DeviceReturn> returns = s.f.db->getDeviceReturns(s.f.bizId);
        QCOMPARE(returns.size(), 1);
        QCOMPARE(returns.first().kind, QStringLiteral("exchange"));
        QCOMPARE(returns.first().exchangeSaleId, std::optional<QString>(sale.id));
        // The reversed cost is the 140,000 from the original sale line, not the item's present
        // 150,000.
        QCOMPARE(returns.first().costReversed, 140000.0);
        QCOMPARE(s.f.value(QStringLiteral("device_units"), QStringLiteral("u1"), QStringLiteral("status")).toString(),
                 QStringLiteral("returned"));
        // Only u2 counts as stock. The returned u1 would make this 2 if it went back on the shelf.
        // Rice goes from 10 to 8.
        QCOMPARE(itemQty(s.f, kPhone), 1);
        QCOMPARE(itemQty(s.f, kRice), 8);
        QCOMPARE(auditCount(s.f, QStringLiteral("device_exchange")), 1);

        // The income row is found by the id derived from the sale's id, so the check covers the
        // entry of this exchange and no other.
        QList<IncomeRecord> booked;
        for (const IncomeRecord &i : s.f.db->getIncome(s.f.bizId))
            if (i.id == deriveRelatedId(sale.id))
                booked << i;
        QCOMPARE(booked.size(), income > 0 ? 1 : 0);
        if (income > 0) {
            QCOMPARE(booked.first().amount, income);
            QCOMPARE(booked.first().description, QStringLiteral("Exchange — received Rice"));
            QCOMPARE(booked.first().category, IncomeRecord::categorySales);
        }
        QCOMPARE(customerOwed(s.f, kCustomer), owedAfter);
        // Only money handed out becomes an expense. In the row with 600 of excess, 300 goes
        // against the debt and the expense is 300, not 600.
        const QList<ExpenseRecord> refunds = refundExpenses(s.f);
        QCOMPARE(refunds.size(), refund > 0 ? 1 : 0);
        if (refund > 0) {
            QCOMPARE(refunds.first().amount, refund);
            QCOMPARE(refunds.first().description,
                     QStringLiteral("Refund — Galaxy A15 (Exchange — excess trade-in value)"));
        }
    }

    // The excess trade-in value paid back counts among what was refunded on
    // the original sale: a later refund, or an exchange, never takes more
    // back than the sale took. The phone sold for 200,000; 5 bags of rice
    // for 5,000.
    void theExcessCountsAmongTheSaleRefunds_data()
    {
        QTest::addColumn<bool>("unit");       // the phone traded in, else 3 bags of rice
        QTest::addColumn<double>("tradeIn");  // for 1 bag of rice (1,000)
        QTest::addColumn<double>("laterRefund");
        QTest::addColumn<QString>("refusal"); // of the exchange, else of the later refund
        QTest::addColumn<bool>("exchangeRefused");

        // Excess is 198,000 - 1,000 = 197,000, which leaves 3,000 of the 200,000. A later 5,000 is
        // refused, while the next row asks for exactly 3,000 and passes.
        QTest::newRow("unit: refund beyond what is left")
            << true << 198000.0 << 5000.0 << "Only ₦3,000 left to refund on this sale" << false;
        QTest::newRow("unit: refund of what is left") << true << 198000.0 << 3000.0 << "" << false;
        // Excess is 249,000, more than the whole sale took, so the exchange itself is refused.
        QTest::newRow("unit: excess beyond the sale")
            << true << 250000.0 << 0.0 << "Only ₦200,000 left to refund on this sale" << true;
        // Excess is 4,500 - 1,000 = 3,500 of the 5,000 paid, leaving 1,500. With 6,000 in the next
        // row the excess is the full 5,000, so even 1 is refused.
        QTest::newRow("goods: refund beyond what is left")
            << false << 4500.0 << 2000.0 << "Only ₦1,500 left to refund on this sale" << false;
        QTest::newRow("goods: nothing left") << false << 6000.0 << 1.0 << "Nothing is left to refund on this sale"
                                             << false;
    }

    void theExcessCountsAmongTheSaleRefunds()
    {
        QFETCH(bool, unit);
        QFETCH(double, tradeIn);
        QFETCH(double, laterRefund);
        QFETCH(QString, refusal);
        QFETCH(bool, exchangeRefused);

        ExchangeSetup s;
        ExchangeOrder order;
        QString saleId = s.original.id;
        if (unit) {
            order = s.unitForRice(tradeIn, 1);
        } else {
            const Sale bags = sale(s.f.bizId, generateId(), {stockLine(kRice, 5, 1000, 400)});
            s.f.db->addSale(bags);
            saleId = bags.id;
            order.tradeIn = s.stored(kRice);
            // Three of the five bags come back here and one more in the later return. Four is
            // within what was sold, so a refusal of that return is about the money and not the
            // quantity.
            order.tradeInQty = 3;
            order.originalSaleId = bags.id;
            // Points at the only line of the sale of bags; line numbers start at 0.
            order.originalLine = 0;
            order.tradeInValue = tradeIn;
            order.replacement = s.stored(kRice);
            order.replacementQty = 1;
            order.mode = PaymentMode::cash;
        }
        const SaleSnapshot attempt = ExchangeRecorder::begin(order);
        if (exchangeRefused) {
            const QStringList before = s.fingerprint();
            try {
                ExchangeRecorder(*s.f.db).record(order, attempt, s.setting());
                // QFAIL notes the failure and returns from the test, so the catch below sees only
                // errors thrown by record.
                QFAIL("the exchange went through");
            } catch (const AppError &error) {
                QCOMPARE(error.message(), refusal);
            }
            QCOMPARE(s.fingerprint(), before);
            QVERIFY(s.f.waitForBackground());
            return;
        }
        ExchangeRecorder(*s.f.db).record(order, attempt, s.setting());
        // The excess was paid out as one expense. The counts further down build on it: 2 after an
        // accepted refund, still 1 after a refused one.
        QCOMPARE(refundExpenses(s.f).size(), 1);

        AppDatabase::ProductReturnRequest later;
        later.bizId = s.f.bizId;
        later.itemId = kRice;
        later.itemName = kRiceName;
        // In the unit rows this is the phone sale although the request names rice. The limit under
        // test is the money left on the sale, whichever item is handed back.
        later.saleId = saleId;
        later.qty = 1;
        later.refundAmount = laterRefund;
        if (refusal.isEmpty()) {
            s.f.db->recordProductReturn(later);
            QCOMPARE(refundExpenses(s.f).size(), 2);
        } else {
            try {
                s.f.db->recordProductReturn(later);
                QFAIL("the refund went through");
            } catch (const AppError &error) {
                QCOMPARE(error.message(), refusal);
            }
            QCOMPARE(refundExpenses(s.f).size(), 1);
        }
        // Waits for background work before the setup, and the store in it, is destroyed at the end
        // of the test.
        QVERIFY(s.f.waitForBackground());
    }

    // Every step of an exchange is one with the others: a failing one
    // leaves the store as it was, the return included.
    void aFailingStepLeavesNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<double>("tradeIn");
        QTest::addColumn<QString>("message");
        // An empty message means that any AppError will do.
        QTest::newRow("replacement unit sold meanwhile") << "unit" << 0.0 << "";
        // Against a phone at 200,000, a trade-in of 100,000 leaves 100,000 to pay, so an income
        // row has to be written. In the next row 250,000 leaves 50,000 of excess, so an expense
        // row has to be. The values steer the exchange to the insert that is broken; a trade-in of
        // 200,000 would reach neither.
        QTest::newRow("income cannot be written") << "income" << 100000.0 << "Failed. Try again.";
        QTest::newRow("refund cannot be written") << "expenses" << 250000.0 << "Failed. Try again.";
        QTest::newRow("more than the stock") << "stock" << 0.0 << "Only 10 in stock";
    }

    void aFailingStepLeavesNothing()
    {
        QFETCH(QString, failure);
        QFETCH(double, tradeIn);
        QFETCH(QString, message);

        ExchangeSetup s;
        // Eleven bags is one more than the ten in the batch.
        ExchangeOrder order = s.unitForRice(tradeIn, failure == QStringLiteral("stock") ? 11 : 2);
        if (failure == QStringLiteral("unit") || failure == QStringLiteral("income")
            || failure == QStringLiteral("expenses")) {
            // A unit of the same phone as the replacement.
            order.replacement = s.stored(kPhone);
            // This copy is taken while u2 is still in stock. Selling u2 further down doesn't
            // change it, so record is handed a unit that looks available but is already gone.
            order.replacementUnit = *s.f.db->getDeviceUnitById(QStringLiteral("u2"));
            order.replacementQty = 1;
        }
        if (failure == QStringLiteral("unit")) {
            Sale other = sale(s.f.bizId, generateId(), {unitLine(kPhone, QStringLiteral("u2"), 200000, 150000)});
            s.f.db->addSale(other);
            s.f.db->sellDeviceUnit(QStringLiteral("u2"), kPhone, other.id, {}, {});
        } else if (failure != QStringLiteral("stock")) {
            // Makes inserts into the table named by the row fail, which here is income or
            // expenses.
            breakWrites(s.f, failure, QStringLiteral("INSERT"));
        }
        // The setup's own background work must be done before the request list is cleared.
        // Otherwise a late request from it would be counted against the failed exchange.
        QVERIFY(s.f.waitForBackground());
        const QStringList before = s.fingerprint();
        s.f.fake.clearRequests();

        const SaleSnapshot attempt = ExchangeRecorder::begin(order);
        try {
            ExchangeRecorder(*s.f.db).record(order, attempt, s.setting());
            QFAIL("the exchange went through");
        } catch (const AppError &error) {
            if (!message.isEmpty())
                QCOMPARE(error.message(), message);
        }
        QCOMPARE(s.fingerprint(), before);
        // The id was fixed before record ran, so the sale can be looked up even though record
        // returned nothing.
        QVERIFY(!s.f.db->findSale(attempt.saleId));
        QVERIFY(s.f.waitForBackground());
        // A rolled back exchange must not be sent out either, so no request may follow it.
        QCOMPARE(s.f.fake.requests().size(), 0);
    }

    // A confirm repeated with the same attempt (its answer lost) records
    // the goods' return, the sale and the stock once.
    void aRepeatedAttemptRecordsOnce()
    {
        ExchangeSetup s;
        ExchangeOrder order;
        // No original sale is named, so this is a return of goods without a sale behind it. The
        // mode is left unset too, and begin is expected to settle on cash.
        order.tradeIn = s.stored(kRice);
        order.tradeInQty = 3;
        order.tradeInValue = 3000;
        order.replacement = s.stored(kPhone);
        order.replacementUnit = *s.f.db->getDeviceUnitById(QStringLiteral("u2"));
        const SaleSnapshot attempt = ExchangeRecorder::begin(order);
        QCOMPARE(attempt.mode, PaymentMode::cash);
        ExchangeRecorder recorder(*s.f.db);
        const Sale first = recorder.record(order, attempt, s.setting());
        // The same attempt is passed again. Calling begin a second time would give a new attempt
        // and so would not test a repeat.
        const Sale again = recorder.record(order, attempt, s.setting());

        QCOMPARE(again.id, first.id);
        // Filtered by id because the sales table also holds the setup's phone sale.
        QCOMPARE(count(s.f, QStringLiteral("sales"), QStringLiteral("id = ?"), {first.id}), 1);
        const QList<ProductReturn> returns = s.f.db->getProductReturns(s.f.bizId);
        QCOMPARE(returns.size(), 1);
        QCOMPARE(returns.first().kind, QStringLiteral("exchange"));
        QVERIFY(returns.first().restocked);
        QCOMPARE(returns.first().exchangeSaleId, std::optional<QString>(first.id));
        // Restocked once: 10 + 3.
        QCOMPARE(itemQty(s.f, kRice), 13);
        QCOMPARE(s.f.value(QStringLiteral("device_units"), QStringLiteral("u2"), QStringLiteral("status")).toString(),
                 QStringLiteral("sold"));
        // The phone at 200,000 less the 3,000 trade-in. A second run that booked again would leave
        // two income rows and 16 bags of rice.
        QCOMPARE(first.total, 197000.0);
        QCOMPARE(count(s.f, QStringLiteral("income")), 1);
    }
};

// The class with Q_OBJECT lives in this .cpp, so its generated moc code has to be included below
// it, or the test doesn't link.
QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
