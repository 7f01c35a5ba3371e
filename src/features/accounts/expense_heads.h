#pragma once

// The expense heads a new expense is filed under: thirteen built in, in a
// fixed order, then the business's own (kept on this computer only). A
// head is known by its name alone: an expense stores the name, so removing
// a custom head changes no expense.

#include <QList>
#include <QString>

#include <optional>

struct ExpenseHead;

struct HeadEntry
{
    QString category;
    QString icon;
    // The description's example text, and the description stored when none
    // is typed ("e.g. Monthly shop rent").
    QString hint;
    // The custom head's id; none for a built-in head.
    std::optional<QString> customId;
};

namespace expenseheads {

// The thirteen built-in heads, "Restocking" to "Other".
const QList<HeadEntry> &builtIn();
// The built-in heads, then one per custom head in the order given; a custom
// head's hint is "e.g. " and its name. Names may repeat.
QList<HeadEntry> allHeads(const QList<ExpenseHead> &custom);
// The first entry named `category`, if any.
const HeadEntry *find(const QList<HeadEntry> &heads, const QString &category);
// The description field's example text: the hint of the first entry named
// `category`, else the hint of the last entry.
QString exampleFor(const QList<HeadEntry> &heads, const QString &category);
// What an expense stores when its description is left blank: the hint of
// the first entry named `category`, else the category itself.
QString defaultDescription(const QList<HeadEntry> &heads, const QString &category);
// The icon new custom heads get.
QString customIcon();
// A new custom head of the business, named `name` (trimmed by the caller),
// with the custom icon and a new id, created now.
ExpenseHead newHead(const QString &bizId, const QString &name);

} // namespace expenseheads
