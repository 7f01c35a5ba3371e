#pragma once

// "/staff", "Staff & Payroll": the employees and the sign-in accounts no
// employee is linked to, in one list with its search; "+ Add" adds staff,
// a card opens the employee form or the login sheet, "💰" an employee's
// pay sheet, "💰 Run Payroll" the payroll run. The ⋮ menu leads to the
// positions and the payroll history. Holders of manage_staff only.

#include <QList>
#include <QWidget>

template<typename T>
class KeyedListModel;
class AppButton;
class CardList;
class ListStateView;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class Router;
class SharedData;
struct ScreenArgs;

namespace staff {
struct StaffEntry;
}

class StaffScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StaffScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~StaffScreen() override;

    // The rows shown, in their order.
    QList<staff::StaffEntry> shown() const;
    // The ⋮ menu's items ("positionsMenuItem", "payrollHistoryMenuItem").
    QMenu *moreMenu() const { return m_menu; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showList();
    void openEntry(int row);
    void openPay(int row);
    void openAdd();
    void openRunPayroll();

    SharedData &m_data;
    Router *m_router;
    QWidget *m_content = nullptr;
    QWidget *m_denied = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_addAction = nullptr;
    QAction *m_moreAction = nullptr;
    AppButton *m_runPayroll = nullptr;
    QLineEdit *m_search = nullptr;
    // The search took the keys as the screen first showed; shown again
    // (back from a page over it) the keys go where the router gives them.
    bool m_searchTookKeys = false;
    KeyedListModel<staff::StaffEntry> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
};
