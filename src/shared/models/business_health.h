#pragma once

// The owner's reading of the business: a health score out of 100 in five
// parts with advice, plain-language insights for the dashboard, and the
// greeting. Pure functions of the records given and the local clock
// (nowLocal), built on the period figures of analytics.h.

#include <QList>
#include <QString>

#include <optional>

struct Customer;
struct DeviceReturn;
struct ExpenseRecord;
struct IncomeRecord;
struct InventoryItem;
struct MenuBatchValue;
struct ProductReturn;
struct Sale;
struct SalesRecency;

struct HealthBreakdown
{
    QString label;
    int points = 0;
    int maxPoints = 20;
    QString message;
};

struct HealthScore
{
    int score = 0;
    QString grade; // "A" from 80, "B" from 65, "C" from 50, "D" from 35, else "F"
    QList<HealthBreakdown> breakdown; // always five parts, in a fixed order
};

// Revenue momentum, stock management, debtor control, profit margin and
// daily consistency, 0 to 20 points each.
HealthScore calcHealthScore(const QList<Sale> &sales, const QList<InventoryItem> &items,
                            const QList<Customer> &customers, const QList<IncomeRecord> &income,
                            const QList<ExpenseRecord> &expenses, const QList<DeviceReturn> &deviceReturns,
                            const QList<MenuBatchValue> &menuBatches, const QList<ProductReturn> &productReturns);
// The grade of a score.
QString healthGrade(int score);

struct Insight
{
    QString emoji;
    QString title;
    QString body;
    std::optional<QString> action; // "stock" or "credit": the screen a tap opens
};

// At most one insight each: items out of stock, low stock, debtors owing
// 60+ days, items not moving, an expense category up, customers not back,
// the month's profit; when none of these applies, one line on today's sales.
QList<Insight> getInsights(const QList<InventoryItem> &items, const QList<Customer> &customers,
                           const QList<Sale> &sales, const QList<IncomeRecord> &income,
                           const QList<ExpenseRecord> &expenses, const QList<DeviceReturn> &deviceReturns,
                           const QList<MenuBatchValue> &menuBatches, const QList<ProductReturn> &productReturns);
// The same with when things last sold given (a store aggregate over every
// sale), so that `sales` need only hold this month's and today's.
QList<Insight> getInsights(const QList<InventoryItem> &items, const QList<Customer> &customers,
                           const SalesRecency &recency, const QList<Sale> &sales, const QList<IncomeRecord> &income,
                           const QList<ExpenseRecord> &expenses, const QList<DeviceReturn> &deviceReturns,
                           const QList<MenuBatchValue> &menuBatches, const QList<ProductReturn> &productReturns);

// "Good morning" before 12, "Good afternoon" until 16:59, then "Good evening".
QString greetingText();
