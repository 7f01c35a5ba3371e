#pragma once

// Which tabs the tab shell shows, with their labels and icons, for the
// signed-in user, the business's modules and the user's pinned warehouse.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct AppUser;

struct ShellTab
{
    int branch = 0; // 0 "/home", 1 "/stock", 2 "/sales", 3 "/menu"
    QString label;
    QString icon;
    QString name; // object name of its button: "tabHome", "tabStock", "tabSales", "tabMenu"

    friend bool operator==(const ShellTab &, const ShellTab &) = default;
};

// The label and icon of branch `branch` for the business's modules (empty:
// counts as the single module "inventory").
ShellTab shellTab(int branch, const QStringList &modules);

// The tabs shown, in order: a cashier gets Stock (with a stock permission),
// Sales and Menu; anybody else (or nobody) Home, Stock, Sales and Menu,
// without Sales when pinned to a warehouse.
QList<ShellTab> shellTabs(const std::optional<AppUser> &user, const QStringList &modules, bool pinnedToWarehouse);

// The position among `tabs` to highlight for the current branch: its own,
// else the first tab.
int highlightedTab(const QList<ShellTab> &tabs, int currentBranch);
