#pragma once

#include "core/router/shell_tabs.h"
#include "shared/utils/date_time.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppStateNotifier;
class QBoxLayout;
class QFrame;
class QPushButton;
class QStackedWidget;
class SharedData;
class SyncEngine;

// The view around the four tab branches ("/home", "/stock", "/sales",
// "/menu"). Each branch has its own stack of screens, built on first show
// and kept while the shell lives, so switching tabs keeps each screen and
// its state. The tabs that suit the signed-in user show as a side rail on a
// view at least 800 wide, as a bottom bar below that. Only the one shown
// gets its buttons at once; the other gets them a turn of the event loop
// after the shell's first showing (after its first frame), or as soon as
// the width shows it, whichever comes first.
//
// While it lives the shell runs the background work: once shown it restores
// the device's active location, starts the sync engine (stopped again when
// the shell goes), runs one expiry check after its first frame, and asks for
// the PIN when a background push finds the cloud session expired, at most
// once every 10 minutes. An act asked as the program ended and completed
// by the sync at the next start is told in a toast that stays until read.
class AppShell : public QWidget
{
    Q_OBJECT

public:
    // Builds the first screen of a branch.
    using BranchFactory = std::function<QWidget *(int branch)>;

    // The tabs follow `state` (the user and the business) and
    // `pinnedToWarehouse` (whether the user is pinned to a warehouse).
    AppShell(BranchFactory factory, AppStateNotifier &state, std::function<bool()> pinnedToWarehouse,
             QWidget *parent = nullptr);
    ~AppShell() override;

    // The shared lists and the sync engine the shell's background work
    // uses once it shows (the window's; without them it runs none).
    void setServices(SharedData *data, SyncEngine *engine);

    static constexpr int branchCount = 4;

    int currentBranch() const { return m_current; }
    // Shows branch `index`, building its first screen on first show.
    void setBranch(int index);
    // The screen on top of branch `index`; nullptr until it was shown.
    QWidget *branchScreen(int index) const;
    QWidget *currentScreen() const { return branchScreen(m_current); }
    // Stacks `screen` over the current branch's screens; the branch owns it.
    void pushScreen(QWidget *screen);
    // The current branch's top screen goes, unless it is the first.
    void popScreen();
    // Screens on the stack of branch `index`.
    int branchDepth(int index) const;
    // Back to the first screen of branch `index`; the others go.
    void popToFirst(int index);

    // The tab at `position` among those shown was chosen: its branch shows,
    // back at its first screen when it was the current one already.
    void selectTab(int position);
    // The tabs shown, the position highlighted, and whether they show as
    // the side rail (else the bottom bar).
    const QList<ShellTab> &tabs() const { return m_tabs; }
    int highlightedPosition() const;
    bool usesRail() const { return m_rail; }
    // Whether the bar not shown has its buttons for the tabs yet.
    bool hiddenBarFilled() const { return m_rail ? !m_barStale : !m_railStale; }

    // A background push found the session expired: opens the reconnect
    // dialog unless it is open or was asked for less than 10 minutes ago
    // (by nowLocal()).
    void maybeShowReconnectDialog();
    bool reconnectDialogOpen() const { return m_reconnectOpen; }
    // The expiry check has ended (whatever came of it).
    bool expiryChecked() const { return m_expiryChecked; }
    // Tells, once each, the acts asked as Tovra closed that a settling has
    // completed since (AppDatabase::takeActsToAnnounce): a toast that stays
    // until read for each. Run after every background push and pull.
    void announceCompletedActs();

signals:
    void branchChanged(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildTabs();
    // Makes the buttons of the rail or of the bottom bar again when the
    // tabs changed since it last had them.
    void fillBar(bool rail);
    void fillHiddenBarLater();
    void markSelection();
    void applyWidth();
    void startBackground();
    void loadActiveLocation();
    void runExpiryCheck();
    QCoro::Task<void> checkExpiry();
    void showReconnectDialog();

    BranchFactory m_factory;
    AppStateNotifier &m_state;
    std::function<bool()> m_pinned;
    QStackedWidget *m_branches = nullptr;
    QStackedWidget *m_stacks[branchCount] = {};
    QFrame *m_railBar = nullptr;
    QFrame *m_railDivider = nullptr;
    QFrame *m_bottomBar = nullptr;
    QList<ShellTab> m_tabs;
    bool m_tabsMade = false;
    // The rail's and the bottom bar's buttons are for older tabs (or none).
    bool m_railStale = true;
    bool m_barStale = true;
    bool m_hiddenQueued = false;
    // The first resize event came: the width is the one to show at.
    bool m_sized = false;
    int m_current = -1;
    bool m_rail = true;
    bool m_started = false;
    SharedData *m_data = nullptr;
    QPointer<SyncEngine> m_syncEngine;
    QPointer<SyncEngine> m_engine; // the engine this shell started
    bool m_expiryStarted = false;
    bool m_expiryChecked = false;
    bool m_reconnectOpen = false;
    std::optional<DateTime> m_lastReconnectPrompt;
};
