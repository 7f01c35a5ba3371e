#pragma once

// Small pieces the sales list, the day book and the proforma screens share:
// the indigo title bar and the footer tab bar wired to the router.

#include <QFrame>

class AppFooterNav;
class QLabel;
class QToolButton;
class Router;
class SharedData;

// The title bar: an optional back arrow, the title centred, an optional
// action at the right (the same room is kept at both ends).
class SalesTitleBar : public QFrame
{
    Q_OBJECT
public:
    SalesTitleBar(const QString &title, bool withBack, QWidget *parent = nullptr);
    // Named "titleBarBack"; null without one.
    QToolButton *backButton() const { return m_back; }
    // Named "titleBarAction": an emoji with a tooltip.
    QToolButton *actionButton() const { return m_action; }

private:
    QToolButton *m_back = nullptr;
    QToolButton *m_action = nullptr;
};

// The footer tab bar of a screen pushed outside the tab shell: fed from the
// shared state (and again when the user or business changes); a tab goes
// to its route, replacing the current location.
AppFooterNav *makeFooterNav(QWidget *screen, SharedData &data, Router *router);
