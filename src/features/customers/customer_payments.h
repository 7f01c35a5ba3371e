#pragma once

// The one road of money received from a customer: the payment sheet takes
// it, and so may any other part (the assistant) without a widget.
//
//     const PaymentRecorded done = customerpay::record(data, customer, invoice, 2000, PaymentMode::cash);
//
// It writes the payment and its "Credit Received" income together (one
// store operation: both or nothing), then brings the customer and invoice
// lists up to date.

#include "shared/models/customer.h"

#include <QCoro/QCoroFwd>

#include <QString>

#include <optional>

class SharedData;

namespace customerpay {

// The amount typed: a decimal number of at least 1, "," between thousands
// allowed ("1,300"), else AppError ("Enter amount").
double parseAmount(const QString &text);

struct PaymentRecorded
{
    CustomerPayment payment;
    // What the customer owes once it is taken, as stored.
    double stillOwed = 0;
    // False when a payment with this id was already stored (a retry):
    // nothing new was written.
    bool recorded = true;
};

// Records `amount` from `customer` against `invoice` (or the customer's
// balance without one) by `mode` ("cash", "pos", "transfer"), received by
// the signed-in user at the location in scope. `paymentId` (a new id when
// empty) lets a retry of the same payment change nothing. Refusals are
// AppError with the sentence to show.
PaymentRecorded record(SharedData &data, const Customer &customer, const std::optional<Invoice> &invoice,
                       double amount, const QString &mode, const QString &paymentId = QString());
// The same, online asked of the service first when it is against an
// invoice (AppDatabase::takePaymentAtService): an invoice paid meanwhile
// on another computer refuses it with the service's sentence before
// anything is recorded here. Out of reach, it is recorded as record() does
// and its push goes later.
QCoro::Task<PaymentRecorded> take(SharedData &data, Customer customer, std::optional<Invoice> invoice,
                                  double amount, QString mode, QString paymentId);

// "₦2,000 from Ada!"
QString receivedText(double amount, const QString &name);
// "Ada cleared! 🎉"
QString clearedText(const QString &name);

} // namespace customerpay
