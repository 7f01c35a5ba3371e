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
// and its push goes later, unless a payment on the invoice left asked as
// Tovra closed could not be settled: then it is refused with a sentence
// (AppDatabase::refuseOverUnsettledAct) and nothing is recorded.
QCoro::Task<PaymentRecorded> take(SharedData &data, Customer customer, std::optional<Invoice> invoice,
                                  double amount, QString mode, QString paymentId);
// The payment of `amount` against `invoice` that a program left asked of
// the service when it ended, taken there: every act left asked is settled
// first (AppDatabase::settleEarlierTry) and that payment, now recorded here,
// is the one the cashier takes again (nothing new is written). None when
// there is no such try; take() asks this first.
QCoro::Task<std::optional<PaymentRecorded>> earlierTry(SharedData &data, Customer customer,
                                                      std::optional<Invoice> invoice, double amount);

// What the owner is told when the invoice was paid meanwhile on another
// computer and this payment is more than it still owes: who paid how much
// when the service says it (`others`, its payments on the invoice since
// this computer last had it), else how much went off it (`owedBefore` less
// `owedNow`), that nothing was recorded here, and what is still owed.
// "This invoice was paid meanwhile on another computer: ₦8,000 by Tunde at
// 9:07 AM. Nothing was recorded here, and nothing is owed on it now."
QString paidMeanwhileText(double owedBefore, double owedNow, const QList<CustomerPayment> &others);
// The same after the invoice was read again from the service: the
// sentence when it was paid meanwhile (what it owes fell below `amount`
// since it owed `before`), else nothing. Reads the service's payments on it
// for the sentence.
QCoro::Task<std::optional<QString>> paidMeanwhile(SharedData &data, Invoice before, Invoice now, double amount);

// "₦2,000 from Ada!"
QString receivedText(double amount, const QString &name);
// "Ada cleared! 🎉"
QString clearedText(const QString &name);

} // namespace customerpay
