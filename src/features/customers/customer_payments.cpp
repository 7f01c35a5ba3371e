/*
 * Turns an amount taken from a customer into a stored payment with its matching income. record()
 * and take() build the same two records and end in recordPayment(), the one place here that writes
 * them; take() first rules out a retry, then asks the store's own checks and the service. The
 * payment's id ties these steps together, since it is how a repeated try is recognised. The last
 * functions word what the user is told. No widget is needed, and refusals leave as exceptions.
 */
#include "features/customers/customer_payments.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>

namespace customerpay {

// Commas are dropped wherever they stand, then spaces at the ends: " 1,300 " becomes "1300" and
// gives 1300. An empty text, "abc" and "0.99" all throw.
double parseAmount(const QString &text)
{
    bool ok = false;
    // Digits with an optional decimal point, "," between thousands as the
    // field groups them while they are typed.
    const double amount = QString(text).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(amount) || !(amount >= 1))
        throw AppError(QStringLiteral("Enter amount"));
    return amount;
}

namespace {

// Fills in all of the payment but writes nothing. Without an invoice the link stays empty and the
// payment goes against the customer's balance; with nobody signed in the staff fields stay unset.
CustomerPayment paymentOf(SharedData &data, const Customer &customer, const std::optional<Invoice> &invoice,
                          double amount, const QString &mode, const QString &paymentId)
{
    const std::optional<AppUser> &user = data.currentUserProvider();
    CustomerPayment payment;
    // A given id is kept, as only the same id lets a second try be matched with the first. An
    // empty one gets a new id on each call and so cannot be known as a retry.
    payment.id = paymentId.isEmpty() ? generateId() : paymentId;
    payment.customerId = customer.id;
    payment.invoiceId = invoice ? std::optional<QString>(invoice->id) : std::nullopt;
    payment.amount = amount;
    payment.mode = mode;
    if (user) {
        payment.staffId = user->id;
        payment.staffName = user->name;
    }
    payment.createdAt = nowLocal();
    return payment;
}

// The "Credit Received" income a payment books.
IncomeRecord incomeOf(SharedData &data, const Customer &customer, const CustomerPayment &payment)
{
    const std::optional<Business> &business = data.businessProvider();
    // The income has to name its business, so without one the payment is refused before
    // recordPayment() is reached.
    if (!business)
        throw AppError(QStringLiteral("Failed."));
    IncomeRecord income;
    income.id = generateId();
    income.bizId = business->id;
    income.locationId = data.effectiveLocationIdProvider();
    income.description = QStringLiteral("Payment — ") + customer.name;
    income.category = IncomeRecord::categoryCreditReceived;
    income.amount = payment.amount;
    // Both times come from the payment, not from a second look at the clock, so the two records
    // cannot fall on different days around midnight.
    income.date = payment.createdAt;
    income.createdAt = payment.createdAt;
    return income;
}

// Writes the payment with its income (under the payment's linked id),
// then brings the lists up to date.
PaymentRecorded recordPayment(SharedData &data, const Customer &customer, const CustomerPayment &payment,
                              const IncomeRecord &income, bool takenAtService)
{
    AppDatabase &store = data.store();
    PaymentRecorded out;
    out.payment = payment;
    out.recorded = store.receiveCustomerPayment(payment, income, takenAtService);
    // The balance is read back because the customer passed in may be older than the store. If the
    // row is not found it is worked out instead, never below zero: 5,000 owed less 2,000 paid
    // leaves 3,000, and 1,000 less 1,500 leaves 0.
    const QList<Customer> stored = store.getCustomerRows(income.bizId, {customer.id});
    out.stillOwed = stored.isEmpty() ? std::max(customer.totalOwed - payment.amount, 0.0) : stored.first().totalOwed;

    // The invoice list is left alone by the refresh step: it is told here.
    data.invoicesProvider().invalidate();
    data.refreshChanged();
    return out;
}

} // namespace

PaymentRecorded record(SharedData &data, const Customer &customer, const std::optional<Invoice> &invoice,
                       double amount, const QString &mode, const QString &paymentId)
{
    const CustomerPayment payment = paymentOf(data, customer, invoice, amount, mode, paymentId);
    return recordPayment(data, customer, payment, incomeOf(data, customer, payment), false);
}

QCoro::Task<std::optional<PaymentRecorded>> earlierTry(SharedData &data, Customer customer,
                                                      std::optional<Invoice> invoice, double amount)
{
    if (!invoice)
        co_return std::nullopt;
    // Only describes what to look for: the mode is empty and the id is new. What gets recorded is
    // the payment found, with its own id and mode.
    const CustomerPayment payment = paymentOf(data, customer, invoice, amount, QString(), QString());
    const std::optional<CustomerPayment> earlier = co_await data.store().settleEarlierTry(payment);
    if (!earlier)
        co_return std::nullopt;
    co_return recordPayment(data, customer, *earlier, incomeOf(data, customer, *earlier), false);
}

// The arguments are taken by value because they are used after waits, when the caller's own may be
// gone; only data must outlive the call.
QCoro::Task<PaymentRecorded> take(SharedData &data, Customer customer, std::optional<Invoice> invoice,
                                  double amount, QString mode, QString paymentId)
{
    const CustomerPayment payment = paymentOf(data, customer, invoice, amount, mode, paymentId);
    // Built before the first wait, so a missing business refuses the payment before the service
    // hears of it.
    const IncomeRecord income = incomeOf(data, customer, payment);
    AppDatabase &store = data.store();
    // A payment held here already is a retry that changes nothing; what
    // this computer refuses is not asked of the service.
    if (invoice) {
        for (const CustomerPayment &held : store.getPaymentsForInvoice(invoice->id)) {
            if (held.id == payment.id)
                co_return recordPayment(data, customer, payment, income, false);
        }
        // The same payment asked as Tovra closed, taken by the service then,
        // is this one.
        if (std::optional<PaymentRecorded> earlier = co_await earlierTry(data, customer, invoice, amount))
            co_return *earlier;
    }
    // Comes after the retry checks on purpose: a payment already stored has lowered the balance,
    // and judged as a new one it could be refused as too much.
    store.checkCustomerPayment(payment, payment.invoiceId);
    const bool taken = co_await store.takePaymentAtService(payment, income);
    co_return recordPayment(data, customer, payment, income, taken);
}

// Less than half a kobo (0.005) counts as nothing owed, which absorbs rounding in the sums. With
// 3,000 left the text names that sum twice, as both %1 marks take the one argument; arg() works on
// the last literal only, so the lead is never searched for marks.
QString paidMeanwhileText(double owedBefore, double owedNow, const QList<CustomerPayment> &others)
{
    constexpr double halfKobo = 0.005;
    const QString text = paidMeanwhileLead(owedBefore, owedNow, others) + QStringLiteral(". Nothing was recorded here");
    if (owedNow < halfKobo)
        return text + QStringLiteral(", and nothing is owed on it now.");
    return text + QStringLiteral(". Only %1 is still owed on it: enter %1 or less.").arg(formatNaira(owedNow));
}

// Speaks only when the amount no longer fits and the balance has really fallen. Owed 10,000 before
// and 2,000 now, a payment of 5,000 gets the sentence while one of 2,000 still fits. If 2,000 was
// owed both times, 5,000 is simply too much and gets nothing here.
QCoro::Task<std::optional<QString>> paidMeanwhile(SharedData &data, Invoice before, Invoice now, double amount)
{
    constexpr double halfKobo = 0.005;
    const double owedBefore = before.balance();
    const double owedNow = now.balance();
    if (amount <= owedNow + halfKobo || owedNow >= owedBefore - halfKobo)
        co_return std::nullopt;
    // Its payments since this computer last had it changed, as the service
    // names them (the pull brings them later).
    const QList<CustomerPayment> others = co_await data.store().invoicePaymentsAtService(now.id, before.updatedAt);
    co_return paidMeanwhileText(owedBefore, owedNow, others);
}

QString receivedText(double amount, const QString &name)
{
    return formatNaira(amount) + QStringLiteral(" from ") + name + QStringLiteral("!");
}

QString clearedText(const QString &name)
{
    return name + QStringLiteral(" cleared! 🎉");
}

} // namespace customerpay
