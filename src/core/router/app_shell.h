#pragma once

#include <QWidget>

#include <functional>

class QStackedWidget;

// The view around the four tab branches ("/home", "/stock", "/sales",
// "/menu"). Each branch has its own stack of screens, built on first show
// and kept while the shell lives, so switching tabs keeps each screen and
// its state.
class AppShell : public QWidget
{
    Q_OBJECT

public:
    // Builds the first screen of a branch.
    using BranchFactory = std::function<QWidget *(int branch)>;

    explicit AppShell(BranchFactory factory, QWidget *parent = nullptr);

    static constexpr int branchCount = 4;

    int currentBranch() const { return m_current; }
    // Shows branch `index`, building its first screen on first show.
    void setBranch(int index);
    // The screen on top of branch `index`; nullptr until it was shown.
    QWidget *branchScreen(int index) const;
    QWidget *currentScreen() const { return branchScreen(m_current); }

signals:
    void branchChanged(int index);

private:
    BranchFactory m_factory;
    QStackedWidget *m_branches = nullptr;
    QStackedWidget *m_stacks[branchCount] = {};
    int m_current = -1;
};
