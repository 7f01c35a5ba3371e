#pragma once

// What the assistant chat says: the welcome that sums up the day and the
// answer to one message, as plain functions of the figures read for it.
// A message is matched by keywords in a fixed order (profit, today's
// sales, debtors, stock, busiest days, best sellers, summary, greeting,
// the month in one line, else the help text).
//
//     const assistant::ChatFigures figures = assistant::chatFigures(records, items, customers, menuBatches);
//     const QString reply = assistant::respond(QStringLiteral("who owes me?"), figures);

#include "shared/models/analytics.h"
#include "shared/models/customer.h"
#include "shared/models/dashboard_figures.h"
#include "shared/models/inventory_item.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct DashboardRecords;
struct MenuBatchValue;

namespace assistant {

// The figures every answer is built from, worked out once per answer.
struct ChatFigures
{
    // Today's sales not sold on credit: the money received and their number.
    double todayTotal = 0;
    int todayCount = 0;
    // Customers who owe, in list order, with what they owe together and how
    // many have owed for 60 days or more.
    QList<Customer> debtors;
    double totalOwed = 0;
    int longDebtors = 0;
    // Items at exactly 0, and those from 1 up to their low-stock alert.
    QList<InventoryItem> outOfStock;
    QList<InventoryItem> runningLow;
    int itemCount = 0;
    // This month: income, expenses and the profit after the menu batches.
    double monthIncome = 0;
    double monthExpenses = 0;
    double profit = 0;
    // Over all time: the best sellers by revenue and the busiest weekdays.
    QList<TopItem> bestSellers;
    QList<PeakDay> busiestDays;
};

// The figures from what the store read for the month (with its rankings),
// the items in scope and the customers. Runs on a worker.
ChatFigures chatFigures(const DashboardRecords &records, const QList<InventoryItem> &items,
                        const QList<Customer> &customers, const QList<MenuBatchValue> &menuBatches);

enum class ChatTopic { profit, todaySales, debtors, stock, busiestDays, bestSellers, summary, greeting, monthLine, help };

// Which rule answers `message` (lower-cased here): the first that matches.
ChatTopic topicOf(const QString &message);

// The answer to `message`, by its topic; the greeting follows the clock.
QString respond(const QString &message, const ChatFigures &figures);
QString answerFor(ChatTopic topic, const ChatFigures &figures);

// The welcome for the signed-in user's name (none: nobody signed in).
QString welcome(const ChatFigures &figures, const std::optional<QString> &userName);

// The six suggestion chips, in order.
const QStringList &suggestions();

// How long the assistant "types" before answering `text` (already trimmed):
// 700 ms plus 5 ms a character, the extra capped at 800 ms.
int replyDelayMs(const QString &text);

} // namespace assistant
