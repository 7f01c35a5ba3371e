#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace jsonread {
class FieldSource;
}

// One transaction of the agent ("POS") desk with its commission and the
// float around it. A void keeps the row and sets voided.
struct POSTransaction
{
    static inline const QString typeTransfer = QStringLiteral("transfer");
    static inline const QString typeCardTransfer = QStringLiteral("card_transfer");
    static inline const QString typeWithdrawal = QStringLiteral("withdrawal");
    static inline const QString typeAtm = QStringLiteral("atm");
    static inline const QString typeAirtime = QStringLiteral("airtime");
    static inline const QString typeBills = QStringLiteral("bills");

    QString id;
    QString bizId;
    std::optional<QString> locationId;
    QString ref;
    QString type;
    double amount = 0;
    double commission = 0;
    double floatBefore = 0;
    double floatAfter = 0;
    QString staffId;
    std::optional<QString> staffName;
    std::optional<QString> subType;       // the network or biller chosen
    std::optional<QString> accountName;   // the float account used
    std::optional<QString> commissionVia; // transfers only: "cash" or "bank"
    bool voided = false;
    DateTime createdAt;

    static inline const QString viaCash = QStringLiteral("cash");
    static inline const QString viaBank = QStringLiteral("bank");

    // One row of the type table.
    struct TypeInfo
    {
        QString key;
        QString label;
        QString emoji;
    };
    // The six types in their fixed order (the order of the entry's tiles
    // and of the desk's counts).
    static const QList<TypeInfo> &types();

    // "Transfer", "Card Transfer", "Withdrawal", "ATM Withdrawal",
    // "Airtime/Data", "Bill Payment"; an unknown type is its own text.
    static QString typeLabel(const QString &type);
    // The type's emoji; "💳" for an unknown type.
    static QString typeEmoji(const QString &type);

    // The float after a transaction that started at `floatBefore`:
    // withdrawals and ATM withdrawals pay the amount out (never below 0);
    // a transfer pays it out too, and takes the commission in when the
    // customer paid it in cash (no way given counts as bank); airtime and
    // bills take amount and commission in; card transfers and unknown types
    // leave it.
    static double applyFloatRule(const QString &type, double amount, double commission,
                             const std::optional<QString> &commissionVia, double floatBefore);

    static POSTransaction fromJson(const QJsonObject &json);

    static POSTransaction fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// The desk's rates, fees, float and float accounts; one per business. A
// business without a stored row uses a default-constructed one.
//
// The float is not a figure each transaction writes back (two desks would
// overwrite each other's): the row holds the float as last counted (a day
// opened or closed) and when, and the float on hand is that count moved by
// every transaction since, whichever computer recorded it.
struct POSSettings
{
    QString bizId;
    double commissionRate = 1.5; // percent, on transfers and card transfers
    double flatWithdrawal = 100;
    double flatAirtime = 50;
    double flatBills = 150;
    double flatAtm = 100;
    // The float as last counted, at floatCountedAt. Without a time (a row
    // written before counts had one) no transaction is added to it.
    double currentFloat = 0;
    std::optional<DateTime> floatCountedAt;
    QStringList accounts{QStringLiteral("Cash Float")};
    // The float on hand: not a field of the row; the store works it out
    // from the count and the transactions since (AppDatabase::getPOSSettings).
    double floatNow = 0;

    // accounts arrives as a list already decoded by the store.
    static POSSettings fromJson(const QJsonObject &json);
    static POSSettings fromFields(const jsonread::FieldSource &src);
    // accounts is written as a list; the store encodes it as JSON text.
    QJsonObject toJson() const;

    // The commission the form suggests; the user may type another. Transfers
    // earn the rate with a fixed floor of 50 naira; the others a flat fee;
    // unknown types nothing. Not rounded.
    double calcCommission(const QString &type, double amount) const;
};

// One working day of the desk, from the opening float to the closing count.
struct PosDaySession
{
    QString id;
    QString bizId;
    DateTime openedAt;
    QString openedById;
    QString openedByName = QStringLiteral("Unknown");
    double openingBalance = 0;
    std::optional<DateTime> closedAt;
    std::optional<QString> closedById;
    std::optional<QString> closedByName;
    std::optional<double> closingExpected; // the settings' float at closing
    std::optional<double> closingCounted;
    std::optional<double> variance; // counted less expected
    std::optional<QString> note;

    static PosDaySession fromJson(const QJsonObject &json);

    static PosDaySession fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;

    bool isOpen() const { return !closedAt.has_value(); }
};

// A mobile network or biller offered in the transaction form.
struct PosOption
{
    static inline const QString kindNetwork = QStringLiteral("network");
    static inline const QString kindBiller = QStringLiteral("biller");

    QString id;
    QString bizId;
    QString kind;
    QString name;

    static PosOption fromJson(const QJsonObject &json);

    static PosOption fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};
