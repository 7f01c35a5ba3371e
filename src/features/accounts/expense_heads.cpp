/*
 * Supplies the list of expense heads that can be picked and the texts that go with them. The fixed
 * entries come first and the business's own are added behind them; lookups go through find(),
 * which compares names exactly and takes the first match, so an earlier entry wins over a later
 * one with the same name. Nothing here reads or writes storage: callers pass in the custom heads
 * and store what newHead() returns.
 */
#include "features/accounts/expense_heads.h"

#include "shared/models/finance.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

namespace expenseheads {

const QList<HeadEntry> &builtIn()
{
    static const QList<HeadEntry> heads{
        {QStringLiteral("Restocking"), QStringLiteral("📦"), QStringLiteral("e.g. Restock Indomie, Rice, Sugar"), {}},
        {QStringLiteral("Rent"), QStringLiteral("🏠"), QStringLiteral("e.g. Monthly shop rent"), {}},
        {QStringLiteral("Electricity"), QStringLiteral("💡"), QStringLiteral("e.g. NEPA/PHCN bill payment"), {}},
        {QStringLiteral("Fuel"), QStringLiteral("⛽"), QStringLiteral("e.g. Generator fuel"), {}},
        {QStringLiteral("Transport"), QStringLiteral("🚌"), QStringLiteral("e.g. Market run, delivery cost"), {}},
        {QStringLiteral("Salary"), QStringLiteral("👷"), QStringLiteral("e.g. Staff weekly/monthly pay"), {}},
        {QStringLiteral("Repairs"), QStringLiteral("🔧"), QStringLiteral("e.g. Equipment or shop repairs"), {}},
        {QStringLiteral("Marketing"), QStringLiteral("📢"), QStringLiteral("e.g. Flyers, social media ads"), {}},
        {ExpenseRecord::categoryPosFloat, QStringLiteral("💳"), QStringLiteral("e.g. Cash loaded for POS"), {}},
        {QStringLiteral("Packaging"), QStringLiteral("\U0001F6CD\uFE0F"), QStringLiteral("e.g. Bags, wrapping materials"), {}},
        {QStringLiteral("Water"), QStringLiteral("💧"), QStringLiteral("e.g. Water bill or sachets"), {}},
        {QStringLiteral("Security"), QStringLiteral("🔒"), QStringLiteral("e.g. Gateman, security dues"), {}},
        {QStringLiteral("Other"), QStringLiteral("📝"), QStringLiteral("Describe what you spent on"), {}},
    };
    return heads;
}

QList<HeadEntry> allHeads(const QList<ExpenseHead> &custom)
{
    // A copy, so appending the custom heads leaves the shared built-in list as it was.
    QList<HeadEntry> heads = builtIn();
    for (const ExpenseHead &head : custom)
        heads.append({head.name, head.icon, QStringLiteral("e.g. ") + head.name, head.id});
    return heads;
}

const HeadEntry *find(const QList<HeadEntry> &heads, const QString &category)
{
    // The result points into the caller's list, so it is good only while that list lives
    // unchanged.
    for (const HeadEntry &head : heads) {
        if (head.category == category)
            return &head;
    }
    return nullptr;
}

QString exampleFor(const QList<HeadEntry> &heads, const QString &category)
{
    if (const HeadEntry *head = find(heads, category))
        return head->hint;
    // With the built-in heads alone this is "Describe what you spent on", from "Other"; once
    // custom heads follow, it is the last custom head's hint.
    return heads.isEmpty() ? QString() : heads.last().hint;
}

QString defaultDescription(const QList<HeadEntry> &heads, const QString &category)
{
    if (const HeadEntry *head = find(heads, category))
        return head->hint;
    // Reached for a head since removed: "Bikes" gives "Bikes", whereas "Rent" gives "e.g. Monthly
    // shop rent".
    return category;
}

QString customIcon()
{
    return ExpenseHead::defaultIcon;
}

ExpenseHead newHead(const QString &bizId, const QString &name)
{
    ExpenseHead head;
    head.id = generateId();
    head.bizId = bizId;
    head.name = name;
    head.icon = customIcon();
    head.createdAt = nowLocal();
    return head;
}

} // namespace expenseheads
