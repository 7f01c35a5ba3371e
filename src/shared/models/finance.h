#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// Money received, by category. The income of a sale, an agent transaction or
// an exchange takes the origin's linked id so that voiding the origin can
// void it too.
struct IncomeRecord
{
    static inline const QString defaultCategory = QStringLiteral("Other");
    // Categories the system books itself; any other text is allowed.
    static inline const QString categorySales = QStringLiteral("Sales");
    static inline const QString categoryPosCommission = QStringLiteral("POS Commission");
    static inline const QString categoryCreditReceived = QStringLiteral("Credit Received");
    static inline const QString categoryTrainingFees = QStringLiteral("Training Fees");
    // A customer's payment the service refused (its invoice was paid on
    // another computer): money taken that is no debt collected.
    static inline const QString categoryRefusedPayment = QStringLiteral("Refused Payment");

    QString id;
    QString bizId;
    std::optional<QString> locationId;
    QString description;
    QString category = defaultCategory;
    double amount = 0;
    DateTime date;
    bool voided = false;
    std::optional<DateTime> voidedAt;
    DateTime createdAt;

    static IncomeRecord fromJson(const QJsonObject &json);

    static IncomeRecord fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// Money spent, by category; the same fields and row form as IncomeRecord.
struct ExpenseRecord
{
    static inline const QString defaultCategory = QStringLiteral("Other");
    // Categories the system books itself; any other text is allowed.
    static inline const QString categoryCustomerRefunds = QStringLiteral("Customer Refunds");
    static inline const QString categoryInventoryLoss = QStringLiteral("Inventory Loss");
    static inline const QString categoryPayroll = QStringLiteral("Payroll");
    // Float moved into the agent desk: money changing form, not a cost, so
    // the profit figures leave it out.
    static inline const QString categoryPosFloat = QStringLiteral("POS Float");
    // An expense of these categories was booked by another record (a paid
    // payslip, lost stock, a refund) rather than typed in as spent.
    static bool bookedBySystem(const QString &category);

    QString id;
    QString bizId;
    std::optional<QString> locationId;
    QString description;
    QString category = defaultCategory;
    double amount = 0;
    DateTime date;
    bool voided = false;
    std::optional<DateTime> voidedAt;
    DateTime createdAt;

    static ExpenseRecord fromJson(const QJsonObject &json);

    static ExpenseRecord fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;

    // Field by field; defined where the fields are read, so this header
    // stays light.
    bool operator==(const ExpenseRecord &other) const;
};

// An expense category added by the business, shown with its icon.
struct ExpenseHead
{
    static inline const QString defaultIcon = QStringLiteral("📝");

    QString id;
    QString bizId;
    QString name;
    QString icon = defaultIcon;
    DateTime createdAt;

    static ExpenseHead fromJson(const QJsonObject &json);

    static ExpenseHead fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

struct Supplier
{
    QString id;
    QString bizId;
    QString name;
    std::optional<QString> contact; // a contact person
    std::optional<QString> phone;
    std::optional<QString> items; // what the supplier supplies, free text
    std::optional<QString> note;
    std::optional<DateTime> lastOrder;
    DateTime createdAt;

    static Supplier fromJson(const QJsonObject &json);

    static Supplier fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};
