#pragma once

#include "core/storage/background.h"
#include "shared/models/customer.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class AppDatabase;

// What the service said of a payment it refused as it stands, and what it
// held when it refused it, read at once: the invoice and the customer
// (empty when they could not be read), and the invoice's payments it holds.
struct PaymentRefusal
{
    QString reason;
    QJsonObject invoice;
    QJsonObject customer;
    QList<CustomerPayment> paidThere;
};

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
