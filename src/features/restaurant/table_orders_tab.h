#pragma once

// The Orders tab of a restaurant: the open table tabs that customers fill
// from a table's QR code. Each card answers the pending rounds, checks out
// the accepted ones through the quick sale, or closes the tab without a
// sale. A checkout closes the tab at the service before its sale is
// recorded: a table the service holds closed (checked out on another
// computer) is not charged here. When the service cannot be reached the
// sale is recorded and the tab's close waits in the store's outbox (queued
// with the sale) until the service takes it; a tab paid here shows as paid
// until the service lists it closed.

#include "core/router/router.h"
#include "core/widgets/bottom_sheet.h"
#include "shared/models/server_records.h"

#include <QCoro/QCoroFwd>
#include <QFrame>
#include <QHash>
#include <QPointer>

class AppButton;
class ListStateView;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class SharedData;

namespace tableorders {
// "Failed — check your connection and try again."
extern const QString kCallFailed;
// Tabs paid on this computer whose close the service has not yet shown.
bool isPaid(const QString &tabId, SharedData &data);
} // namespace tableorders

// The reason asked before a round is rejected; none when cancelled.
class RejectReasonDialog : public BottomSheet
{
    Q_OBJECT
public:
    explicit RejectReasonDialog(QWidget *from);
    QString reason() const;
    QLineEdit *field() const { return m_field; }

private:
    QLineEdit *m_field;
};

class TableTabCard : public QFrame
{
    Q_OBJECT
public:
    TableTabCard(SharedData &data, const TableTab &tab, QWidget *parent = nullptr);

    const TableTab &tab() const { return m_tab; }
    void setTab(const TableTab &tab);
    bool isBusy() const { return m_busy; }

    // The screen that holds the card: the checkout's sheets are its, since
    // the card goes as soon as the service's list drops the paid tab.
    void setScreen(QWidget *screen) { m_screen = screen; }

    void respond(const OrderRound &round, bool accept);
    void closeWithoutSale();
    void checkout();

private:
    void build();
    void setBusy(bool busy);

    SharedData &m_data;
    TableTab m_tab;
    bool m_busy = false;
    QVBoxLayout *m_column;
    QList<QPointer<AppButton>> m_busyButtons;
    AppButton *m_checkout = nullptr;
    QToolButton *m_more = nullptr;
    QPointer<QWidget> m_screen;
};

class TableOrdersTab : public QFrame
{
    Q_OBJECT
public:
    TableOrdersTab(const ScreenArgs &args, QWidget *parent = nullptr);

    ListStateView *stateView() const { return m_state; }
    // Over the tabs last read while the service cannot be reached (named
    // "tablesStaleNote"); hidden otherwise.
    QLabel *staleNote() const { return m_staleNote; }
    QList<TableTabCard *> cards() const;
    // The pull down: the service's list is read again.
    void reload();

private:
    void showTabs();

    SharedData &m_data;
    ListStateView *m_state;
    QLabel *m_staleNote;
    QVBoxLayout *m_cards;
    QHash<QString, TableTabCard *> m_byId;
};
