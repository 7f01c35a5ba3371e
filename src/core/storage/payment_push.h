#pragma once

#include "core/storage/background.h"

#include <QString>

#include <functional>

class AppDatabase;

// The push of a customer payment: its send, and what follows once it has
// ended. The service refuses a payment above what its invoice still owes
// there (paid meanwhile on another computer); such a refusal will not
// change on a retry, so the payment is settled as refused
// (AppDatabase::settleRefusedPayment) instead of waiting to be sent again.
struct PaymentPush
{
    background::Send send;
    std::function<void(bool)> onOutcome;
};

PaymentPush paymentPush(AppDatabase &database, const QString &customerId, const QString &paymentId);
