/*
 * Runs the store's returns against a real fixture and checks what they leave behind: unit status,
 * stock, the customer's debt, booked expenses, audit lines and the bodies posted to a fake
 * service. Tests seed one sale of a phone or of rice, make a request with a small builder, then
 * hand it to processReturn for serialised units or recordProductReturn for counted goods. Pushes
 * run in the background, so a test waits for that work before it reads the recorded requests, and
 * clears those of the seeding first where it compares exact counts. Later tests mix refunds with
 * invoice payments, voids, a failed push and a second business.
 */
#include "core/storage/sale_recording.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/sale.h"
#include "support/sale_rows.h"

#include "shared/utils/app_error.h"

#include <QJsonArray>

#include <cmath>
#include <QTest>

using namespace stockrows;
using namespace salerows;

namespace {

const std::optional<QString> kStaff = QStringLiteral("staff-1");
const std::optional<QString> kStaffName = QStringLiteral("Bola");
// Audit details and refund descriptions are built from this text, so the expected strings in the
// data rows below spell it out and must change with it.
const QString kReason = QStringLiteral("Faulty screen");

// A phone business: unit u1 sold on `sale` (its line cost 140,000), u2 and
// u3 in stock, all at the shop.
Sale seedPhoneSale(StoreFixture &f, const QString &type = PaymentMode::cash, double onCredit = 0)
{
    // The main location is the default one, while the sale is made at the shop. Keeping the two
    // apart lets a test tell "where the sale was" from "the default location" in what a return
    // books.
    addLocation(f, kMain, true);
    addLocation(f, kShop);
    InventoryItem phone = item(f.bizId, kPhone, QStringLiteral("Galaxy A15"), 150000);
    phone.isSerialized = true;
    f.db->upsertInventoryItem(phone);
    for (const char *id : {"u1", "u2", "u3"})
        f.db->addDeviceUnit(phoneUnit(QString::fromLatin1(id)), kStaff, kStaffName);

    // The line's cost of 140,000 differs on purpose from the item's own 150,000, so the cost a
    // return reverses shows which of the two was used.
    Sale s = sale(f.bizId, generateId(), {unitLine(kPhone, QStringLiteral("u1"), 200000, 140000)}, type);
    s.locationId = kShop;
    // A customer is attached just for sales with a credit part. This one starts at 5,000 and not
    // at 0, so tests on a phone sale compare the debt before and after instead of expecting a
    // fixed sum.
    if (onCredit > 0) {
        f.db->upsertCustomer(customer(f.bizId, kCustomer, 5000));
        s.customerId = kCustomer;
        // A split sale needs its parts to add up to the total: 20,000 on credit of 200,000 leaves
        // 180,000 in cash. The credit part must therefore not exceed the total.
        if (type == PaymentMode::split)
            s.payments = {{PaymentMode::cash, s.total - onCredit}, {PaymentMode::credit, onCredit}};
    }
    f.db->addSale(s);
    // Selling the unit is a step of its own that ties u1 to the sale's id. Without it u1 would
    // still be in stock, and a return of it would be refused.
    f.db->sellDeviceUnit(QStringLiteral("u1"), kPhone, s.id, kStaff, kStaffName);
    // The credit is recorded under the sale's id, which lets a later refund or void tell this
    // sale's debt from whatever else the customer owes.
    if (onCredit > 0)
        f.db->addCustomerCredit(kCustomer, s.id, onCredit, s.ref);
    return s;
}

// Builds a request for unit u1 with no refund unless one is given. The replacement and exchange
// fields stay unset, so a swap has to fill in its replacement before the call.
AppDatabase::DeviceReturnRequest unitReturn(const QString &kind, const Sale &s, double refund = 0)
{
    AppDatabase::DeviceReturnRequest r;
    r.kind = kind;
    r.itemId = kPhone;
    r.saleId = s.id;
    r.unitId = QStringLiteral("u1");
    r.reason = kReason;
    r.staffId = kStaff;
    r.staffName = kStaffName;
    r.refundAmount = refund;
    r.note = QStringLiteral("Box kept");
    return r;
}

// Reads the stored column directly, so tests compare the raw values such as "in_repair" and not
// the worded form that error messages use.
QString unitStatus(StoreFixture &f, const QString &unitId)
{
    return f.value(QStringLiteral("device_units"), unitId, QStringLiteral("status")).toString();
}

// Picks the refunds out of the business's expenses by category. Voided expenses do not show up
// here, so a test that wants them has to count rows in the table itself.
QList<ExpenseRecord> refunds(StoreFixture &f)
{
    QList<ExpenseRecord> out;
    for (const ExpenseRecord &e : f.db->getExpenses(f.bizId)) {
        if (e.category == ExpenseRecord::categoryCustomerRefunds)
            out << e;
    }
    return out;
}

// Rice at 300 a bag; a cash sale of 5 bags at the shop at a line cost of 400.
Sale seedRiceSale(StoreFixture &f, const QString &type = PaymentMode::cash, double onCredit = 0)
{
    addLocation(f, kMain, true);
    addLocation(f, kShop);
    // No batch is added, so the count for rice reads 0 once the sale is seeded. Any bag counted
    // later was put there by a return or a void.
    f.db->upsertInventoryItem(item(f.bizId, kRice, QStringLiteral("Rice"), 300));
    // Rice sits at index 1, behind a cheap line for another item, so code that ignored the line
    // index would reverse the wrong cost or count the wrong quantity. The total is 1 × 50 + 5 ×
    // 1,000 = 5,050.
    Sale s = sale(f.bizId, generateId(), {stockLine(QStringLiteral("item-other"), 1, 50, 10), stockLine(kRice, 5, 1000, 400)},
                  type);
    s.locationId = kShop;
    if (onCredit > 0) {
        f.db->upsertCustomer(customer(f.bizId, kCustomer, 0));
        s.customerId = kCustomer;
        // With 2,000 on credit the cash part is 5,050 − 2,000 = 3,050, the figures the split-sale
        // tests count on.
        if (type == PaymentMode::split)
            s.payments = {{PaymentMode::cash, s.total - onCredit}, {PaymentMode::credit, onCredit}};
    }
    f.db->addSale(s);
    if (onCredit > 0)
        f.db->addCustomerCredit(kCustomer, s.id, onCredit, s.ref);
    return s;
}

// The line defaults to 1, where seedRiceSale puts the rice. The request carries no cost and no
// location, so the store has to work both out from the sale, the item and its defaults.
AppDatabase::ProductReturnRequest riceReturn(const Sale &s, int qty, double refund, bool restocked,
                                             std::optional<int> line = 1)
{
    AppDatabase::ProductReturnRequest r;
    r.bizId = s.bizId;
    r.itemId = kRice;
    r.itemName = QStringLiteral("Rice");
    r.saleId = s.id;
    r.lineIndex = line;
    r.qty = qty;
    r.reason = QStringLiteral("Weevils");
    r.restocked = restocked;
    r.staffId = kStaff;
    r.staffName = kStaffName;
    r.refundAmount = refund;
    return r;
}

// The customer pays `amount` in cash against the invoice of credit sale `s`.
bool payOnInvoice(StoreFixture &f, const Sale &s, double amount)
{
    CustomerPayment paid;
    paid.id = generateId();
    paid.customerId = kCustomer;
    // The invoice is found through the sale's id, so this works just for a sale that has one.
    // Callers check the returned bool, since a payment that failed to record would spoil the
    // balances they compare.
    paid.invoiceId = f.sql().scalar(QStringLiteral("SELECT id FROM invoices WHERE sale_id = ?"), {s.id}).toString();
    paid.amount = amount;
    paid.mode = PaymentMode::cash;
    paid.createdAt = nowLocal();
    return f.db->recordCustomerPayment(paid, paid.invoiceId);
}

} // namespace

// The tests share no rows, as each builds its own StoreFixture. The clock is the exception: it is
// global, and cleanup puts it back.
class TestStoreReturns : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and data row, even when a check failed and the
    // function returned early, so a fixed clock can't reach the next test.
    void cleanup() { setClockForTesting(nullptr); }

    void eachUnitReturnKindMovesTheUnitAndBooksWhatItShould_data()
    {
        // Each row is run with the same request for 50,000. "refundKept" is what the stored return
        // should hold of it, which is 0 for the kinds that pay nothing back.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("event");
        QTest::addColumn<double>("refundKept");
        QTest::addColumn<double>("costReversed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("detail");

        // The 140,000 reversed is the cost on the sale's line, not the item's 150,000.
        QTest::newRow("refund") << "refund" << "returned" << "returned" << 50000.0 << 140000.0 << "device_return"
                                << "Refunded 50000.00 · Faulty screen";
        // The unit's status and the event in its history use different words here, "swapped_out"
        // and "swapped", so the two columns can't be merged.
        QTest::newRow("swap") << "swap" << "swapped_out" << "swapped" << 0.0 << 0.0 << "device_return"
                              << "Swapped for a replacement unit · Faulty screen";
        // The status says the unit is in repair, while its event is an ordinary "returned". No
        // refund is kept and no cost is reversed, since the sale still stands.
        QTest::newRow("repair hold") << "repair_hold" << "in_repair" << "returned" << 0.0 << 0.0 << "device_return"
                                     << "Held for repair · Faulty screen";
        // An exchange's refund is its excess trade-in value paid back.
        QTest::newRow("exchange") << "exchange" << "returned" << "returned" << 50000.0 << 140000.0 << "device_exchange"
                                  << "Exchanged for a different item · Faulty screen";
    }

    void eachUnitReturnKindMovesTheUnitAndBooksWhatItShould()
    {
        QFETCH(QString, kind);
        QFETCH(QString, status);
        QFETCH(QString, event);
        QFETCH(double, refundKept);
        QFETCH(double, costReversed);
        QFETCH(QString, action);
        QFETCH(QString, detail);

        StoreFixture f;
        const Sale s = seedPhoneSale(f);
        // Three units less the one sold leaves u2 and u3.
        QCOMPARE(itemQty(f, kPhone), 2);
        // Seeding pushes requests too. They have to finish before the list is cleared, or a late
        // one would land among those of the return.
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        // The refund is asked for even with a swap or a repair hold, to show that the store drops
        // it from its own record for those kinds.
        AppDatabase::DeviceReturnRequest r = unitReturn(kind, s, 50000);
        const bool swap = kind == QStringLiteral("swap");
        if (swap) {
            r.replacementUnitId = QStringLiteral("u2");
            r.replacementItemId = kPhone;
        }
        // Set for each kind on purpose: the stored return should keep it for an exchange and drop
        // it otherwise, while the pushed body carries it regardless.
        r.exchangeSaleId = QStringLiteral("sale-new");
        f.db->processReturn(r);

        QCOMPARE(unitStatus(f, QStringLiteral("u1")), status);
        // The return's event is expected at the head of the list, ahead of whatever adding and
        // selling the unit put there.
        QCOMPARE(f.db->getUnitEvents(QStringLiteral("u1")).first().kind, event);
        QCOMPARE(f.db->getUnitEvents(QStringLiteral("u1")).first().note, kReason);
        // A unit that comes back is not in stock; a swap sells the replacement.
        QCOMPARE(itemQty(f, kPhone), swap ? 1 : 2);
        // The replacement takes over the original sale's id, so u2 can be traced to the customer.
        // Stock goes from 2 to 1 because u2 leaves it and u1 does not come back into it.
        if (swap) {
            QCOMPARE(unitStatus(f, QStringLiteral("u2")), QStringLiteral("sold"));
            QCOMPARE(f.value(QStringLiteral("device_units"), QStringLiteral("u2"), QStringLiteral("sale_id")).toString(), s.id);
            QCOMPARE(f.db->getUnitEvents(QStringLiteral("u2")).first().note, QStringLiteral("Swap replacement"));
        }

        const auto returns = f.db->getDeviceReturns(f.bizId);
        QCOMPARE(returns.size(), 1);
        const DeviceReturn ret = returns.first();
        QCOMPARE(ret.kind, kind);
        // Asked for 50,000, a swap or a repair hold must still store 0 here, or the stored return
        // would claim money that was not booked.
        QCOMPARE(ret.refundAmount, refundKept);
        QCOMPARE(ret.costReversed, costReversed);
        QCOMPARE(ret.replacementUnitId.has_value(), swap);
        QCOMPARE(ret.exchangeSaleId.has_value(), kind == QStringLiteral("exchange"));
        QCOMPARE(ret.originalSaleId, std::optional<QString>(s.id));

        const auto booked = refunds(f);
        // A kind that pays nothing back must book no expense at all, not one of 0.
        QCOMPARE(booked.size(), refundKept > 0 ? 1 : 0);
        if (!booked.isEmpty()) {
            QCOMPARE(booked.first().amount, 50000.0);
            // The request names no location. The expense lands at the shop because the sale was
            // made there, although the main location is the default.
            QCOMPARE(booked.first().locationId, std::optional<QString>(kShop));
            QCOMPARE(booked.first().description,
                     kind == QStringLiteral("exchange")
                         ? QStringLiteral("Refund — Galaxy A15 (Exchange — excess trade-in value)")
                         : QStringLiteral("Refund — Galaxy A15 (Faulty screen)"));
        }
        // Exactly one entry is required first, because the location lookup below selects by action
        // alone and would be ambiguous with two.
        QCOMPARE(auditCount(f, action), 1);
        QCOMPARE(lastAuditDetail(f, action), detail);
        QCOMPARE(f.value(QStringLiteral("audit_log"),
                         f.sql().scalar(QStringLiteral("SELECT id FROM audit_log WHERE action = ?"), {action}).toString(),
                         QStringLiteral("location_id"))
                     .toString(),
                 kShop);

        QVERIFY(f.waitForBackground());
        const auto bodies = bodiesTo(f, QStringLiteral("/api/inventory/returns/process/"));
        // The body is compared as a whole object, so an extra or missing key fails the test as
        // well as a wrong value. An absent replacement is sent as null and not left out.
        QCOMPARE(bodies.size(), 1);
        // The caller's values travel whatever the kind.
        // With the id it was made with, which the service keeps beside its
        // own.
        QCOMPARE(bodies.first(), (QJsonObject{{"client_id", ret.id},
                                              {"original_unit", "u1"},
                                              {"replacement_unit", swap ? QJsonValue("u2") : QJsonValue()},
                                              {"kind", kind},
                                              {"refund_amount", 50000},
                                              {"cost_reversed", costReversed},
                                              {"exchange_sale", "sale-new"},
                                              {"reason", kReason},
                                              {"note", "Box kept"}}));
    }

    // A refund on a sale still owed for takes the debt down first (the
    // sale's invoice and the customer's balance); only what the customer
    // paid beyond what they still owe goes back as money, booked and pushed
    // as a "Customer Refunds" expense. Never both for the same naira.
    void aRefundTakesTheDebtFirstAndPaysBackOnlyTheRest_data()
    {
        // In each row the amount off the debt is the smaller of the refund and what is still owed
        // on the sale (credit less invoice payments), and the rest is paid back, so the last two
        // columns add up to the refund.
        QTest::addColumn<bool>("unit");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("onCredit");
        QTest::addColumn<double>("paidOnInvoice");
        QTest::addColumn<double>("refund");
        QTest::addColumn<double>("offDebt");
        QTest::addColumn<double>("paidBack");

        QTest::newRow("goods, unpaid credit sale") << false << PaymentMode::credit << 5050.0 << 0.0 << 1100.0 << 1100.0 << 0.0;
        // Of 5,050 on credit 4,500 has been paid, so 550 is still owed. A refund of 2,000 clears
        // that 550 and returns 1,450 as money.
        QTest::newRow("goods, credit sale part paid on its invoice")
            << false << PaymentMode::credit << 5050.0 << 4500.0 << 2000.0 << 550.0 << 1450.0;
        // Nothing is owed any more, so the whole refund is money back even though the sale was
        // made on credit.
        QTest::newRow("goods, credit sale paid in full")
            << false << PaymentMode::credit << 5050.0 << 5050.0 << 2000.0 << 0.0 << 2000.0;
        // The credit part is 2,000, so a refund of 3,000 takes all of it and pays the other 1,000
        // out.
        QTest::newRow("goods, split sale beyond its credit part")
            << false << PaymentMode::split << 2000.0 << 0.0 << 3000.0 << 2000.0 << 1000.0;
        QTest::newRow("goods, cash sale") << false << PaymentMode::cash << 0.0 << 0.0 << 1100.0 << 0.0 << 1100.0;
        QTest::newRow("unit, unpaid credit sale") << true << PaymentMode::credit << 200000.0 << 0.0 << 30000.0 << 30000.0
                                                  << 0.0;
        // The same rule through processReturn: 20,000 comes off the debt and 10,000 goes back as
        // money.
        QTest::newRow("unit, split sale beyond its credit part")
            << true << PaymentMode::split << 20000.0 << 0.0 << 30000.0 << 20000.0 << 10000.0;
        QTest::newRow("unit, cash sale") << true << PaymentMode::cash << 0.0 << 0.0 << 30000.0 << 0.0 << 30000.0;
    }

    void aRefundTakesTheDebtFirstAndPaysBackOnlyTheRest()
    {
        QFETCH(bool, unit);
        QFETCH(QString, type);
        QFETCH(double, onCredit);
        QFETCH(double, paidOnInvoice);
        QFETCH(double, refund);
        QFETCH(double, offDebt);
        QFETCH(double, paidBack);

        StoreFixture f;
        const Sale s = unit ? seedPhoneSale(f, type, onCredit) : seedRiceSale(f, type, onCredit);
        // Reads the invoice afresh on each call, so it can be used both before and after the
        // refund. It is not called for a cash sale, which has no debt to follow.
        const auto invoiceBalance = [&f, &s] {
            return f.sql()
                .scalar(QStringLiteral("SELECT total - amount_paid FROM invoices WHERE sale_id = ?"), {s.id})
                .toDouble();
        };
        // The payment must come before the "before" figures are read, as it lowers both the
        // invoice balance and what the customer owes.
        if (paidOnInvoice > 0)
            QVERIFY(payOnInvoice(f, s, paidOnInvoice));
        const double owedBefore = onCredit > 0 ? customerOwed(f, kCustomer) : 0;
        const double balanceBefore = onCredit > 0 ? invoiceBalance() : 0;
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        // The store says what came off the debt, so the counter is told what
        // to hand back.
        const double tookOffDebt = unit ? f.db->processReturn(unitReturn(QStringLiteral("refund"), s, refund))
                                        : f.db->recordProductReturn(riceReturn(s, 1, refund, true));
        QCOMPARE(tookOffDebt, offDebt);

        // The customer's balance and the sale's invoice are kept separately and must fall by the
        // same amount. In the part-paid row both go from 550 to 0.
        if (onCredit > 0) {
            QCOMPARE(customerOwed(f, kCustomer), owedBefore - offDebt);
            QCOMPARE(invoiceBalance(), balanceBefore - offDebt);
        } else {
            // A cash sale has no debt to reduce, so the refund must not leave a credit row behind.
            QCOMPARE(count(f, QStringLiteral("customer_credits")), 0);
        }
        const QList<ExpenseRecord> booked = refunds(f);
        QCOMPARE(booked.size(), paidBack > 0 ? 1 : 0);
        if (paidBack > 0)
            QCOMPARE(booked.first().amount, paidBack);

        // The service hears the same: the credit taken back, the money paid
        // out, and the return with the whole refund given.
        QVERIFY(f.waitForBackground());
        // Credit taken back goes to the same endpoint as credit given, with a negative amount, so
        // 550 off the debt is sent as −550.
        const auto credits = bodiesTo(f, QStringLiteral("/api/messaging/customers/%1/credit/").arg(kCustomer));
        QCOMPARE(credits.size(), offDebt > 0 ? 1 : 0);
        if (offDebt > 0)
            QCOMPARE(credits.first().value(QStringLiteral("amount")).toDouble(), -offDebt);
        const auto expenses = bodiesTo(f, QStringLiteral("/api/finance/expenses/"));
        QCOMPARE(expenses.size(), paidBack > 0 ? 1 : 0);
        if (paidBack > 0)
            QCOMPARE(expenses.first().value(QStringLiteral("amount")).toDouble(), paidBack);
        const auto returned = bodiesTo(f, unit ? QStringLiteral("/api/inventory/returns/process/")
                                               : QStringLiteral("/api/inventory/product-returns/process/"));
        // The return carries the full refund whatever the split was: 2,000 in the part-paid row,
        // though just 1,450 of it was booked as an expense.
        QCOMPARE(returned.size(), 1);
        QCOMPARE(returned.first().value(QStringLiteral("refund_amount")).toDouble(), refund);
    }

    void aRefundOfNothingBooksNothing()
    {
        StoreFixture f;
        const Sale s = seedPhoneSale(f);
        AppDatabase::DeviceReturnRequest r = unitReturn(QStringLiteral("refund"), s, 0);
        // With neither an amount nor a reason, the audit detail must shrink to the bare word, with
        // no trailing separator or "0.00".
        r.reason.clear();
        f.db->processReturn(r);

        const DeviceReturn ret = f.db->getDeviceReturns(f.bizId).first();
        QCOMPARE(ret.refundAmount, 0.0);
        // No money went back, so the sale's cost is left as it was. The same kind with 50,000
        // refunded reverses 140,000.
        QCOMPARE(ret.costReversed, 0.0);
        QCOMPARE(count(f, QStringLiteral("expenses")), 0);
        QCOMPARE(lastAuditDetail(f, QStringLiteral("device_return")), QStringLiteral("Refunded"));
    }

    // A negative refund (or one that is not a number) is refused before
    // anything is written: it would book money in as a refund and put it on
    // the customer's credit.
    void aNegativeRefundIsRefused_data()
    {
        QTest::addColumn<bool>("unit");
        QTest::addColumn<double>("refund");
        QTest::newRow("unit, negative") << true << -5000.0;
        // NaN compares false with everything, so a plain "less than 0" check would let it through.
        // This row keeps the guard written to catch it.
        QTest::newRow("unit, not a number") << true << std::nan("");
        QTest::newRow("goods, negative") << false << -1.0;
    }

    void aNegativeRefundIsRefused()
    {
        QFETCH(bool, unit);
        QFETCH(double, refund);

        StoreFixture f;
        // Both sales are fully on credit, so a negative refund that slipped through would show up
        // as a larger debt and not just as an odd expense.
        const Sale s = unit ? seedPhoneSale(f, PaymentMode::credit, 200000) : seedRiceSale(f, PaymentMode::credit, 5050);
        const double owed = customerOwed(f, kCustomer);
        // QFAIL is reached when the call returns without throwing, so a refund accepted in silence
        // can't pass. The handler then checks that it was refused for this reason and not for
        // another.
        try {
            if (unit)
                f.db->processReturn(unitReturn(QStringLiteral("refund"), s, refund));
            else
                f.db->recordProductReturn(riceReturn(s, 1, refund, true));
            QFAIL("a negative refund went through");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("A refund can't be less than 0"));
        }
        // Nothing may be half done: no return row, no expense, the same debt and, for a unit, the
        // same status as before the call.
        QCOMPARE(count(f, QStringLiteral("device_returns")), 0);
        QCOMPARE(count(f, QStringLiteral("product_returns")), 0);
        QCOMPARE(count(f, QStringLiteral("expenses")), 0);
        QCOMPARE(customerOwed(f, kCustomer), owed);
        if (unit)
            QCOMPARE(unitStatus(f, QStringLiteral("u1")), QStringLiteral("sold"));
    }

    // A serial written down at the till for an item stocked by batch can
    // come back; the item keeps the count its batches give.
    void aSerialWrittenDownAtTheTillComesBackWithoutRecountingItsItem()
    {
        const QString tablet = QStringLiteral("item-tablet");
        StoreFixture f;
        addLocation(f, kShop, true);
        // The local variable has the same name as the helper and hides it from its own initialiser
        // on, so the call has to be qualified.
        InventoryItem item = stockrows::item(f.bizId, tablet, QStringLiteral("Tablet"), 30000);
        // The item is not serialised: its count comes from its batches, and the serial is just
        // noted when one is sold.
        item.captureSerialAtSale = true;
        f.db->upsertInventoryItem(item);
        f.db->addBatch(batch(QStringLiteral("b-tablet"), tablet, 5, kShop, nullptr, 30000));
        SaleRecording recording;
        recording.sale = sale(f.bizId, generateId(), {unitLine(tablet, QStringLiteral("u1"), 50000, 30000)});
        recording.sale.locationId = kShop;
        // Takes one tablet out of the batch of 5, apart from the unit captured below. The two are
        // recorded together by recordSale.
        recording.stock = {{tablet, 1}};
        DeviceUnit captured = phoneUnit(QStringLiteral("u1"));
        // The captured unit has to belong to the tablet, as the item and the unit's serial are
        // checked together on the way back.
        captured.itemId = tablet;
        recording.capturedUnits << captured;
        f.db->recordSale(recording);
        // 5 in the batch less the 1 sold.
        QCOMPARE(itemQty(f, tablet), 4);

        AppDatabase::DeviceReturnRequest r = unitReturn(QStringLiteral("repair_hold"), recording.sale);
        r.itemId = tablet;
        f.db->processReturn(r);
        QCOMPARE(unitStatus(f, QStringLiteral("u1")), QStringLiteral("in_repair"));
        // If the return recounted the item from its units, the result would be 0, since the one
        // known unit is in repair. The batch count of 4 has to stand.
        QCOMPARE(itemQty(f, tablet), 4);
    }

    void aUnitTheCustomerDoesNotHaveCannotComeBack_data()
    {
        // The status left is the one the first return set. Messages word it for people, as
        // "swapped out", while the column holds "swapped_out".
        QTest::addColumn<QString>("firstKind");
        QTest::addColumn<QString>("secondKind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("statusLeft");
        QTest::newRow("refunded, refunded again") << "refund" << "refund"
                                                  << "Serial SN-u1 can't be returned: it is returned." << "returned";
        QTest::newRow("refunded, then exchanged") << "refund" << "exchange"
                                                  << "Serial SN-u1 can't be returned: it is returned." << "returned";
        QTest::newRow("exchanged, then refunded") << "exchange" << "refund"
                                                  << "Serial SN-u1 can't be returned: it is returned." << "returned";
        QTest::newRow("swapped out, then refunded") << "swap" << "refund"
                                                    << "Serial SN-u1 can't be returned: it is swapped out."
                                                    << "swapped_out";
        // A unit held for repair can still be refunded, as a later test shows, but it can't be put
        // on hold a second time.
        QTest::newRow("held twice") << "repair_hold" << "repair_hold"
                                    << "Serial SN-u1 can't be returned: it is in repair." << "in_repair";
    }

    void aUnitTheCustomerDoesNotHaveCannotComeBack()
    {
        QFETCH(QString, firstKind);
        QFETCH(QString, secondKind);
        QFETCH(QString, message);
        QFETCH(QString, statusLeft);

        StoreFixture f;
        const Sale s = seedPhoneSale(f);
        AppDatabase::DeviceReturnRequest first = unitReturn(firstKind, s, 50000);
        // A replacement is given whatever the first kind is, so one set-up serves all rows. The
        // swap row can't do without it.
        first.replacementUnitId = QStringLiteral("u2");
        first.replacementItemId = kPhone;
        f.db->processReturn(first);
        // Counted after the first return, because how many expenses that books depends on its
        // kind: one for a refund or an exchange, none for a swap or a repair hold.
        const int expenses = count(f, QStringLiteral("expenses"));
        const int audits = count(f, QStringLiteral("audit_log"));
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        try {
            f.db->processReturn(unitReturn(secondKind, s, 50000));
            QFAIL("the second return went through");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(count(f, QStringLiteral("device_returns")), 1);
        QCOMPARE(count(f, QStringLiteral("expenses")), expenses);
        QCOMPARE(count(f, QStringLiteral("audit_log")), audits);
        QCOMPARE(unitStatus(f, QStringLiteral("u1")), statusLeft);
        QVERIFY(f.waitForBackground());
        // A refused return must be silent towards the service as well, so no request of any sort
        // is expected, not just none to the returns endpoint.
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void onlyASoldUnitOrOneHeldForRepairCanBeSettled()
    {
        StoreFixture f;
        const Sale s = seedPhoneSale(f);
        // Never sold.
        AppDatabase::DeviceReturnRequest unsold = unitReturn(QStringLiteral("refund"), s, 1000);
        // u3 was seeded in stock and not sold to anyone, so there is nothing to take back.
        unsold.unitId = QStringLiteral("u3");
        QVERIFY_THROWS_EXCEPTION(AppError, f.db->processReturn(unsold));
        // A replacement that is not in stock.
        f.db->sellDeviceUnit(QStringLiteral("u2"), kPhone, QStringLiteral("other-sale"), kStaff, kStaffName);
        // u1 itself could be returned here. The swap has to fail on the replacement alone, as u2
        // has just been sold elsewhere.
        AppDatabase::DeviceReturnRequest swap = unitReturn(QStringLiteral("swap"), s);
        swap.replacementUnitId = QStringLiteral("u2");
        swap.replacementItemId = kPhone;
        QVERIFY_THROWS_EXCEPTION(AppError, f.db->processReturn(swap));
        // The failed swap must not have moved u2 over to this sale.
        QCOMPARE(f.value(QStringLiteral("device_units"), QStringLiteral("u2"), QStringLiteral("sale_id")).toString(),
                 QStringLiteral("other-sale"));
        // A kind no screen offers.
        QVERIFY_THROWS_EXCEPTION(AppError, f.db->processReturn(unitReturn(QStringLiteral("gift"), s)));
        // Three refusals in a row leave no return row, and u1 is still sold, so the swap did not
        // get as far as moving the original unit before it failed.
        QCOMPARE(count(f, QStringLiteral("device_returns")), 0);
        QCOMPARE(unitStatus(f, QStringLiteral("u1")), QStringLiteral("sold"));

        // Held for repair, then refunded after all.
        f.db->processReturn(unitReturn(QStringLiteral("repair_hold"), s));
        // A repair hold does not settle the return: the unit can go from in repair to returned,
        // and the money is booked at that second step.
        f.db->processReturn(unitReturn(QStringLiteral("refund"), s, 20000));
        QCOMPARE(unitStatus(f, QStringLiteral("u1")), QStringLiteral("returned"));
        QCOMPARE(refunds(f).size(), 1);
    }

    void productReturnsRestockCostAndAudit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("refund");
        QTest::addColumn<bool>("restocked");
        QTest::addColumn<std::optional<int>>("line");
        QTest::addColumn<double>("costReversed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("detail");

        // Qt Test needs the streamed type to match the column's type exactly, so the index is held
        // as an optional and not passed as a bare 1.
        const std::optional<int> riceLine = 1;
        // Three bags at the line's cost of 400 make 1,200. The item's own 300 would give 900.
        QTest::newRow("refunded and restocked") << "return" << 2000.0 << true << riceLine << 1200.0
                                                << "product_return" << "3 returned · refund 2000.00";
        QTest::newRow("refunded, not restocked") << "return" << 2000.0 << false << riceLine << 1200.0
                                                 << "product_return" << "3 returned · refund 2000.00 · not restocked";
        // The sale has two lines, so index 7 points at nothing and the cost falls back to the
        // item's: 3 × 300 = 900.
        QTest::newRow("line outside the sale: the item's cost")
            << "return" << 2000.0 << true << std::optional<int>(7) << 900.0 << "product_return"
            << "3 returned · refund 2000.00";
        // With no refund the sale keeps its cost, and the detail drops the amount as well.
        QTest::newRow("no refund: no cost reversed")
            << "return" << 0.0 << true << riceLine << 0.0 << "product_return" << "3 returned";
        // An exchange reverses the cost even with no refund. Its detail gives the reason, which
        // the detail of a plain return leaves out.
        QTest::newRow("exchange") << "exchange" << 0.0 << true << riceLine << 1200.0 << "product_exchange"
                                  << "3 exchanged for a different item · Weevils";
    }

    void productReturnsRestockCostAndAudit()
    {
        QFETCH(QString, kind);
        QFETCH(double, refund);
        QFETCH(bool, restocked);
        QFETCH(std::optional<int>, line);
        QFETCH(double, costReversed);
        QFETCH(QString, action);
        QFETCH(QString, detail);

        StoreFixture f;
        const Sale s = seedRiceSale(f);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();
        AppDatabase::ProductReturnRequest r = riceReturn(s, 3, refund, restocked, line);
        r.kind = kind;
        // Given for both kinds, to show that the stored row keeps it for an exchange alone while
        // the pushed body has it either way.
        r.exchangeSaleId = QStringLiteral("sale-new");
        f.db->recordProductReturn(r);

        const ProductReturn ret = f.db->getProductReturns(f.bizId).first();
        QCOMPARE(ret.qty, 3);
        QCOMPARE(ret.refundAmount, refund);
        QCOMPARE(ret.costReversed, costReversed);
        QCOMPARE(ret.restocked, restocked);
        // The index is stored as it was given, even the 7 that matches no line of the sale.
        QCOMPARE(ret.originalSaleItemIndex, line);
        QCOMPARE(ret.exchangeSaleId.has_value(), kind == QStringLiteral("exchange"));

        // Restocked goods come back as one batch at the item's cost, at the
        // default location.
        const auto batches = f.db->getBatchesForItem(kRice);
        // The sale left no batches, so one found here was made by the return.
        QCOMPARE(batches.size(), restocked ? 1 : 0);
        if (restocked) {
            QCOMPARE(batches.first().qty, 3);
            // Stock comes back in at the item's 300, while the cost reversed on the sale uses the
            // line's 400. The two figures answer different questions and must not be unified.
            QCOMPARE(batches.first().costPrice, std::optional<double>(300));
            QCOMPARE(batches.first().locationId, std::optional<QString>(kMain));
        }
        QCOMPARE(itemQty(f, kRice), restocked ? 3 : 0);

        QCOMPARE(refunds(f).size(), refund > 0 ? 1 : 0);
        if (refund > 0) {
            QCOMPARE(refunds(f).first().description, QStringLiteral("Refund — Rice (Weevils)"));
            // The money is booked where the sale was made, though restocked goods went to the main
            // location.
            QCOMPARE(refunds(f).first().locationId, std::optional<QString>(kShop));
        }
        QCOMPARE(lastAuditDetail(f, action), detail);

        QVERIFY(f.waitForBackground());
        const auto bodies = bodiesTo(f, QStringLiteral("/api/inventory/product-returns/process/"));
        QCOMPARE(bodies.size(), 1);
        // Each row sets a line index, which the dereference below relies on. The builder sets no
        // note, and it is sent as an empty string and not as null.
        QCOMPARE(bodies.first(), (QJsonObject{{"client_id", ret.id},
                                              {"item", kRice},
                                              {"item_name", ret.itemName},
                                              {"qty", 3},
                                              {"refund_amount", refund},
                                              {"cost_reversed", costReversed},
                                              {"restocked", restocked},
                                              {"kind", kind},
                                              {"original_sale", s.id},
                                              {"original_sale_item_index", *line},
                                              {"exchange_sale", "sale-new"},
                                              {"reason", "Weevils"},
                                              {"note", ""}}));
    }

    void productReturnsNeverExceedWhatWasSold()
    {
        StoreFixture f;
        const Sale s = seedRiceSale(f, PaymentMode::credit, 5050);
        try {
            f.db->recordProductReturn(riceReturn(s, 0, 0, true));
            QFAIL("a return of nothing went through");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Quantity must be greater than 0"));
        }

        f.db->recordProductReturn(riceReturn(s, 2, 2000, true));
        // An exchange of two more bags brings the count to 4 of the 5 sold, which leaves 1 for the
        // attempt further down.
        AppDatabase::ProductReturnRequest exchange = riceReturn(s, 2, 0, true);
        exchange.kind = QStringLiteral("exchange");
        f.db->recordProductReturn(exchange);
        // Exchanges count as well as returns.
        QCOMPARE(f.db->getReturnedQtyForSaleItem(s.id, 1), 4);
        // The count is kept per line, so the other item in the same sale is not touched by returns
        // of rice.
        QCOMPARE(f.db->getReturnedQtyForSaleItem(s.id, 0), 0);
        try {
            f.db->recordProductReturn(riceReturn(s, 2, 2000, true));
            QFAIL("more came back than was sold");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Only 1 left to return from this sale"));
        }
        QCOMPARE(count(f, QStringLiteral("product_returns")), 2);
        // Two accepted returns of 2 bags each were restocked. The refused ones added nothing.
        QCOMPARE(itemQty(f, kRice), 4);
        // The credit sale's customer owes the refund less, and nothing was
        // paid out.
        QVERIFY(refunds(f).isEmpty());
        // 5,050 on credit less the one refund of 2,000. The exchange refunded nothing and leaves
        // the debt alone.
        QCOMPARE(customerOwed(f, kCustomer), 3050.0);
    }

    // One sale's refunds take back no more of the customer's credit than
    // the sale put on it, and together never more than the sale took.
    void refundsNeverTakeMoreThanTheSaleTook()
    {
        StoreFixture f;
        // 5,050: 3,050 in cash and 2,000 on credit; the customer also owes
        // 10,000 from another sale.
        const Sale s = seedRiceSale(f, PaymentMode::split, 2000);
        // A second debt makes overreach visible: without it, taking too much off could pass for a
        // balance that simply ran out.
        f.db->addCustomerCredit(kCustomer, QStringLiteral("sale-other"), 10000);
        QCOMPARE(customerOwed(f, kCustomer), 12000.0);

        // All 1,500 fits within the 2,000 this sale put on credit, so 12,000 falls to 10,500 and
        // no money is paid out.
        f.db->recordProductReturn(riceReturn(s, 1, 1500, false));
        QCOMPARE(customerOwed(f, kCustomer), 10500.0);
        // Only 500 of the sale's credit is left to take back.
        f.db->recordProductReturn(riceReturn(s, 1, 1500, false));
        // 500 came off the debt and the other 1,000 was paid back, so the 10,000 from the other
        // sale stays whole.
        QCOMPARE(customerOwed(f, kCustomer), 10000.0);

        // 3,000 of 5,050 has been refunded, which leaves 2,050. Two bags are back out of five, so
        // it is the money limit and not the quantity that refuses this.
        try {
            f.db->recordProductReturn(riceReturn(s, 1, 2100, false));
            QFAIL("the refunds went past the sale's total");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Only ₦2,050 left to refund on this sale"));
        }
        // Exactly what is left is accepted, so the limit includes its boundary. No credit of this
        // sale remains, and all 2,050 goes back as money.
        f.db->recordProductReturn(riceReturn(s, 1, 2050, false));
        try {
            f.db->recordProductReturn(riceReturn(s, 1, 1, false));
            QFAIL("a refund went past the sale's total");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Nothing is left to refund on this sale"));
        }
        // Five attempts, of which the two refused ones left no row.
        QCOMPARE(count(f, QStringLiteral("product_returns")), 3);
        // What went back as money is what the sale took in cash.
        double paidBack = 0;
        // The second refund paid 1,000 and the third 2,050, together the 3,050 the sale took in
        // cash.
        for (const ExpenseRecord &e : refunds(f))
            paidBack += e.amount;
        QCOMPARE(paidBack, 3050.0);
        QCOMPARE(customerOwed(f, kCustomer), 10000.0);
    }

    // A unit's refund counts against its sale the same way.
    void aUnitsRefundCountsAgainstItsSale()
    {
        StoreFixture f;
        const Sale phone = seedPhoneSale(f, PaymentMode::credit, 200000);
        try {
            // One naira above the sale's total, the smallest whole amount that has to be refused.
            f.db->processReturn(unitReturn(QStringLiteral("refund"), phone, 200001));
            QFAIL("a unit's refund went past its sale's total");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Only ₦200,000 left to refund on this sale"));
        }
        // The limit is checked before the unit moves, so a refused refund leaves it with the
        // customer.
        QCOMPARE(unitStatus(f, QStringLiteral("u1")), QStringLiteral("sold"));
        QCOMPARE(count(f, QStringLiteral("device_returns")), 0);
    }

    // Refunds, then a void: the void gives back only what the refunds left,
    // and their expenses go with the sale, so nothing of it stays booked.
    void refundsThenAVoidNetToZero_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("onCredit");
        QTest::addColumn<QList<double>>("refunded");
        QTest::addColumn<int>("paidOut"); // refunds that paid money back
        QTest::newRow("cash sale, one refund") << PaymentMode::cash << 0.0 << QList<double>{2000} << 1;
        // Both refunds, 3,000 together, fit within the 5,050 owed, so no money goes out and no
        // expense is booked.
        QTest::newRow("credit sale, two refunds") << PaymentMode::credit << 5050.0 << QList<double>{1000, 2000} << 0;
        // The first 1,500 comes off the 2,000 owed. The second takes the last 500 and pays 1,000
        // back, which makes one expense from two refunds.
        QTest::newRow("split sale, refunds beyond its credit part")
            << PaymentMode::split << 2000.0 << QList<double>{1500, 1500} << 1;
    }

    void refundsThenAVoidNetToZero()
    {
        QFETCH(QString, type);
        QFETCH(double, onCredit);
        QFETCH(QList<double>, refunded);
        QFETCH(int, paidOut);

        StoreFixture f;
        const Sale s = seedRiceSale(f, type, onCredit);
        // What the sale brought in as money: 5,050 in cash, 0 on credit, 3,050 when split.
        const double received = s.total - onCredit;
        // The seeded sale books no income by itself here, so the test adds it for the void to
        // find. A full credit sale took no money and gets none.
        if (received > 0)
            f.db->addIncome(saleIncome(s, received));
        // seedRiceSale makes the customer only for a sale with credit. The cash row needs one too,
        // to owe for the other sale.
        if (onCredit <= 0)
            f.db->upsertCustomer(customer(f.bizId, kCustomer, 0));
        f.db->addCustomerCredit(kCustomer, QStringLiteral("sale-other"), 10000);
        for (const double amount : refunded)
            f.db->recordProductReturn(riceReturn(s, 1, amount, false));

        // Five bags were sold and one came back per refund, so the void should return 4 or 3 to
        // stock, not 5.
        f.db->voidSale(s.id, QStringLiteral("owner-1"), QStringLiteral("Ada"));

        // The customer owes what the other sale put on them, no less.
        QCOMPARE(customerOwed(f, kCustomer), 10000.0);
        // Adds up the credit rows themselves: the sale's credit and what refunds and the void took
        // back must cancel out, leaving the other sale's 10,000. This checks the history as well
        // as the balance.
        double credited = 0;
        for (const QJsonObject &row : f.sql().select(QStringLiteral("SELECT amount FROM customer_credits")))
            credited += row.value(QStringLiteral("amount")).toDouble();
        QCOMPARE(credited, 10000.0);
        // No money of the sale is left booked: its income and its refunds
        // are voided.
        QVERIFY(f.db->getIncome(f.bizId).isEmpty());
        QVERIFY(refunds(f).isEmpty());
        // The refund expenses are marked voided and stay in the table, which is why the list above
        // is empty while the rows can still be counted.
        QCOMPARE(count(f, QStringLiteral("expenses"), QStringLiteral("voided = 1")), paidOut);
        // The bags the refunds kept (not restocked) stay out.
        QCOMPARE(itemQty(f, kRice), 5 - int(refunded.size()));
        QVERIFY(f.waitForBackground());
    }

    // A void takes off what is still owed on the sale, not what the
    // customer already paid on its invoice: their other debts stay.
    void aVoidTakesOffOnlyWhatIsStillOwedOnTheSale()
    {
        StoreFixture f;
        const Sale s = seedRiceSale(f, PaymentMode::credit, 5050);
        f.db->addCustomerCredit(kCustomer, QStringLiteral("sale-other"), 10000);
        QVERIFY(payOnInvoice(f, s, 4000));
        // 5,050 + 10,000 − 4,000 paid on the invoice.
        QCOMPARE(customerOwed(f, kCustomer), 11050.0);

        // Just 1,050 is still owed on this sale. Taking off the full 5,050 would leave 6,000 and
        // wipe out part of the other debt.
        f.db->voidSale(s.id, QStringLiteral("owner-1"), QStringLiteral("Ada"));

        QCOMPARE(customerOwed(f, kCustomer), 10000.0);
        // The void has to settle the invoice too, or it would still ask for the 1,050 the
        // customer's balance no longer holds.
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT total - amount_paid FROM invoices WHERE sale_id = ?"), {s.id})
                     .toDouble(),
                 0.0);
        QVERIFY(f.waitForBackground());
    }

    void aReturnTheServiceMissedWaitsInTheOutboxAndGoesLater()
    {
        StoreFixture f;
        const Sale s = seedRiceSale(f);
        QVERIFY(f.waitForBackground());
        const QString path = QStringLiteral("/api/inventory/product-returns/process/");
        // Scripts a failure for the first push to this path. The later retry gets through, so the
        // one reply is used up by the first attempt.
        f.fake.scriptReply(path, {.status = 503, .body = QJsonObject{{"detail", "down"}}});
        f.db->recordProductReturn(riceReturn(s, 2, 2000, true));
        QVERIFY(f.waitForBackground());

        auto calls = f.sql().select(QStringLiteral("SELECT * FROM pending_calls"));
        // The return itself went through locally. What waits is the push, with its one failed
        // attempt already counted.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().value("kind").toString(), QStringLiteral("process_product_return"));
        QCOMPARE(calls.first().value("biz_id").toString(), f.bizId);
        QCOMPARE(calls.first().value("attempts").toInt(), 1);

        // The result is the number of calls sent. A call that got through has to leave the table,
        // or it would be sent again next time.
        QCOMPARE(waitTask(background::sendPendingCalls(*f.db)), 1);
        QCOMPARE(f.sql().select(QStringLiteral("SELECT * FROM pending_calls")).size(), 0);
        const auto bodies = bodiesTo(f, path);
        QCOMPARE(bodies.size(), 2);
        // The retry repeats the first body exactly, its client id included, so the service sees
        // the same return and not a second one.
        QCOMPARE(bodies.at(1), bodies.at(0));
        QCOMPARE(bodies.at(1).value("qty").toInt(), 2);
        QCOMPARE(bodies.at(1).value("original_sale").toString(), s.id);

        // A return refused here leaves no call behind.
        try {
            // Two of the five bags are already back, so nine is far more than the three left.
            f.db->recordProductReturn(riceReturn(s, 9, 0, true));
            QFAIL("more came back than was sold");
        } catch (const AppError &) {
        }
        // Looked at before waiting, so a call queued by the refused return could not be sent and
        // removed unnoticed. The path is then checked again after the wait.
        QCOMPARE(f.sql().select(QStringLiteral("SELECT * FROM pending_calls")).size(), 0);
        QVERIFY(f.waitForBackground());
        QCOMPARE(bodiesTo(f, path).size(), 2);
    }

    void returnsAreReadPerBusinessNewestFirst()
    {
        StoreFixture f;
        const Sale s = seedPhoneSale(f);
        // Fixed times a day apart make the order certain. With the real clock both returns could
        // fall at nearly the same moment.
        fixClock(at("2025-03-06T10:00:00.000"));
        f.db->processReturn(unitReturn(QStringLiteral("repair_hold"), s));
        fixClock(at("2025-03-07T10:00:00.000"));
        f.db->processReturn(unitReturn(QStringLiteral("refund"), s, 100));
        // A unit of another business's item is not listed.
        InventoryItem foreign = item(QStringLiteral("other-biz"), QStringLiteral("item-x"), QStringLiteral("X"));
        f.db->upsertInventoryItem(foreign);
        // Added as already sold, so it can be returned without a sale being made for the other
        // business.
        DeviceUnit x = phoneUnit(QStringLiteral("ux"), DeviceUnitStatus::sold);
        x.itemId = foreign.id;
        f.db->addDeviceUnit(x, kStaff, kStaffName);
        // The request still names the first business's sale. The return must be listed by the
        // business of the unit's item, not by that of the sale.
        AppDatabase::DeviceReturnRequest r = unitReturn(QStringLiteral("refund"), s);
        r.unitId = x.id;
        r.itemId = foreign.id;
        f.db->processReturn(r);

        const auto returns = f.db->getDeviceReturns(f.bizId);
        QCOMPARE(returns.size(), 2);
        QCOMPARE(returns.first().kind, QStringLiteral("refund"));
        // The second argument caps the list, here at one of the two.
        QCOMPARE(f.db->getDeviceReturns(f.bizId, 1).size(), 1);
        QCOMPARE(f.db->getDeviceReturns(QStringLiteral("other-biz")).size(), 1);
    }
};

// Runs with QCoreApplication and so needs no display. The moc output is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStoreReturns)
#include "tst_store_returns.moc"
