/*
 * Chooses the shell's tabs in two steps: shellTabs() picks branch numbers from the user and the
 * pinning, then shellTab() dresses each one for the business's modules. highlightedTab() maps a
 * branch back to a position in that list.
 */
#include "core/router/shell_tabs.h"

#include "shared/models/app_user.h"

ShellTab shellTab(int branch, const QStringList &givenModules)
{
    const QStringList modules = givenModules.isEmpty() ? QStringList{QStringLiteral("inventory")} : givenModules;
    const bool inventory = modules.contains(QStringLiteral("inventory"));
    const bool services = modules.contains(QStringLiteral("services"));
    switch (branch) {
    case 0:
        return {0, QStringLiteral("Home"), QStringLiteral("🏠"), QStringLiteral("tabHome")};
    case 1:
        // With services alone the tab reads "Services"; with both modules inventory wins, and with
        // neither it is "Stock" under the clipboard icon.
        return {1, services && !inventory ? QStringLiteral("Services") : QStringLiteral("Stock"),
                inventory ? QStringLiteral("📦") : services ? QStringLiteral("🍽️") : QStringLiteral("📋"),
                QStringLiteral("tabStock")};
    case 2:
        return {2, QStringLiteral("Sales"), QStringLiteral("💰"), QStringLiteral("tabSales")};
    default:
        return {3, QStringLiteral("Menu"), QStringLiteral("☰"), QStringLiteral("tabMenu")};
    }
}

QList<ShellTab> shellTabs(const std::optional<AppUser> &user, const QStringList &modules, bool pinnedToWarehouse)
{
    QList<int> branches;
    // The role is tested before the pinning, so a pinned cashier keeps Sales.
    if (user && user->role == UserRole::cashier) {
        branches = user->hasStockPermission() ? QList<int>{1, 2, 3} : QList<int>{2, 3};
    } else if (pinnedToWarehouse) {
        branches = {0, 1, 3};
    } else {
        branches = {0, 1, 2, 3};
    }
    QList<ShellTab> tabs;
    for (int branch : branches)
        tabs << shellTab(branch, modules);
    return tabs;
}

int highlightedTab(const QList<ShellTab> &tabs, int currentBranch)
{
    // Position and branch differ once tabs are left out: for branches {2, 3}, branch 3 is at
    // position 1.
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs.at(i).branch == currentBranch)
            return i;
    }
    return 0;
}
