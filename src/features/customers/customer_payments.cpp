#include "features/customers/customer_payments.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <algorithm>
#include <cmath>

namespace customerpay {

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

PaymentRecorded record(SharedData &data, const Customer &customer, const std::optional<Invoice> &invoice,
                       double amount, const QString &mode, const QString &paymentId)
{
    const std::optional<Business> &business = data.businessProvider();
    if (!business)
        throw AppError(QStringLiteral("Failed."));
    const std::optional<AppUser> &user = data.currentUserProvider();
    const DateTime now = nowLocal();

    CustomerPayment payment;
    payment.id = paymentId.isEmpty() ? generateId() : paymentId;
    payment.customerId = customer.id;
    payment.invoiceId = invoice ? std::optional<QString>(invoice->id) : std::nullopt;
    payment.amount = amount;
    payment.mode = mode;
    if (user) {
        payment.staffId = user->id;
        payment.staffName = user->name;
    }
    payment.createdAt = now;

    IncomeRecord income;
    income.id = generateId();
    income.bizId = business->id;
    income.locationId = data.effectiveLocationIdProvider();
    income.description = QStringLiteral("Payment — ") + customer.name;
    income.category = IncomeRecord::categoryCreditReceived;
    income.amount = amount;
    income.date = now;
    income.createdAt = now;

    AppDatabase &store = data.store();
    PaymentRecorded out;
    out.payment = payment;
    out.recorded = store.receiveCustomerPayment(payment, income);
    const QList<Customer> stored = store.getCustomerRows(business->id, {customer.id});
    out.stillOwed = stored.isEmpty() ? std::max(customer.totalOwed - amount, 0.0) : stored.first().totalOwed;

    // The invoice list is left alone by the refresh step: it is told here.
    data.invoicesProvider().invalidate();
    data.refreshChanged();
    return out;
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
