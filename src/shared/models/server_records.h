#pragma once

#include "shared/utils/date_time.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Records read from the service's replies only: no table holds them and
// nothing writes them back. Keys the service sends that nothing here uses
// are still checked for their kind, so a malformed reply fails loudly.

// One line of a round ordered at a table.
struct OrderRoundItem
{
    QString id; // the menu entry; a numeric id reads as its digits
    QString name;
    qint64 qty = 0;
    double price = 0;
    bool isService = false;

    static OrderRoundItem fromJson(const QJsonObject &json);
};

// One round of orders placed at a table.
struct OrderRound
{
    static inline const QString statusPending = QStringLiteral("pending");
    static inline const QString statusAccepted = QStringLiteral("accepted");

    QString id;
    QList<OrderRoundItem> items;
    QString customerName;
    QString status = statusPending; // a rejected round has a state of its own

    double total() const;

    static OrderRound fromJson(const QJsonObject &json);
};

// An open table of a restaurant that takes orders by table code.
struct TableTab
{
    QString id;
    QString tableNumber;
    QList<OrderRound> rounds; // in the server's order

    // Status texts are compared exactly: "Accepted" is neither.
    QList<OrderRound> acceptedRounds() const;
    QList<OrderRound> pendingRounds() const;
    double acceptedTotal() const;

    static TableTab fromJson(const QJsonObject &json);
};

// One batch of a menu item whose stock is tracked as a money value.
struct MenuBatchValue
{
    static inline const QString statusOpen = QStringLiteral("open");
    static inline const QString statusClosed = QStringLiteral("closed");

    QString id;
    QString itemId;
    QString itemName;
    qint64 batchNo = 0;
    // What was left when the batch closed, also the starting value offered for
    // the next batch; absent (not 0) while the batch is open.
    std::optional<double> valueLeft;
    double totalCost = 0;
    QString status = statusOpen;
    DateTime openedAt;
    std::optional<DateTime> closedAt;

    static MenuBatchValue fromJson(const QJsonObject &json);
};

// The marketing readiness score with its checklist.
struct ReadinessScoreResult
{
    qint64 score = 0;
    QHash<QString, bool> breakdown; // each check and whether it is met

    static ReadinessScoreResult fromJson(const QJsonObject &json);
};

// One text-message campaign from the campaign history.
struct Campaign
{
    static inline const QString segmentAll = QStringLiteral("all");
    static inline const QString segmentItem = QStringLiteral("item");
    static inline const QString segmentInactive = QStringLiteral("inactive");

    QString message;
    QString segment = segmentAll;
    QJsonObject segmentParams; // "item_name" for "item", "days" for "inactive"
    qint64 recipientCount = 0;
    qint64 sentCount = 0;
    qint64 blockedCount = 0; // held back by the monthly quota
    qint64 failedCount = 0;
    DateTime createdAt;

    static Campaign fromJson(const QJsonObject &json);
};
