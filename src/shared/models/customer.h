#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// A customer of the business with the running amount owed on credit. The
// store keeps debtSince set exactly while totalOwed is above 0: the credit
// that raises the balance from 0 sets it, a payment that clears it resets it.
struct Customer
{
    static inline const QString typeRetail = QStringLiteral("retail");
    static inline const QString typeWholesale = QStringLiteral("wholesale");

    QString id;
    QString bizId;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> note;
    QString customerType = typeRetail;
    bool marketingConsent = false;
    double totalOwed = 0;
    std::optional<DateTime> debtSince;
    DateTime createdAt;
    DateTime updatedAt;

    static Customer fromJson(const QJsonObject &json);

    static Customer fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;

    // Whole periods of 24 hours from debtSince to now (not calendar days),
    // nothing when no debt start is recorded.
    std::optional<qint64> daysSince() const;
    // Ageing bands of a customer who owes: under 30 days neither flag,
    // 30 to 59 days a warning, 60 days or more critical.
    bool isWarning() const;
    bool isCritical() const;
};

// The invoice of one credit sale.
struct Invoice
{
    static inline const QString statusUnpaid = QStringLiteral("unpaid");
    static inline const QString statusPartial = QStringLiteral("partial");
    static inline const QString statusPaid = QStringLiteral("paid");
    // The total was brought to 0 by a return or void before anything was paid.
    static inline const QString statusVoided = QStringLiteral("voided");

    QString id;
    QString bizId;
    QString customerId;
    QString customerName;
    std::optional<QString> saleId;
    QString ref;
    double total = 0;
    double amountPaid = 0;
    QString status = statusUnpaid;
    DateTime createdAt;
    DateTime updatedAt;

    static Invoice fromJson(const QJsonObject &json);

    static Invoice fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;

    // Field by field; defined where the fields are read, so this header
    // stays light.
    bool operator==(const Invoice &other) const;

    // What is still to be paid; an overpayment leaves 0, never a negative.
    double balance() const;
};

// A payment received from a customer, optionally against one invoice. It has
// no business id: it belongs to the business of its customer.
struct CustomerPayment
{
    QString id;
    QString customerId;
    std::optional<QString> invoiceId;
    double amount = 0;
    QString mode = QStringLiteral("cash");
    std::optional<QString> note;
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    DateTime createdAt;

    static CustomerPayment fromJson(const QJsonObject &json);

    static CustomerPayment fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// How an invoice paid meanwhile on another computer is named: who paid how
// much when, as the service says it (`others`, its payments on the invoice
// this computer did not make), else how much went off it (`owedBefore` less
// `owedNow`). "This invoice was paid meanwhile on another computer: ₦8,000
// by Tunde at 9:07 AM" (the caller ends the sentence).
QString paidMeanwhileLead(double owedBefore, double owedNow, const QList<CustomerPayment> &others);

// One payment received from a debtor, kept inside the debtor's row.
struct DebtorPayment
{
    double amount = 0;
    DateTime date;

    static DebtorPayment fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// A person who owes the business, kept apart from the customer list.
struct Debtor
{
    QString id;
    QString bizId;
    QString name;
    std::optional<QString> phone;
    double totalOwed = 0;
    std::optional<QString> note;
    QList<DebtorPayment> payments;
    DateTime createdAt;
    DateTime updatedAt;

    // payments must already be decoded from the row's JSON text.
    static Debtor fromJson(const QJsonObject &json);
    static Debtor fromFields(const jsonread::FieldSource &src);
    // payments is given as a list of maps; the store encodes it as JSON text.
    QJsonObject toJson() const;
};
