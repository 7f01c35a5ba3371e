#pragma once

// The frame of a screen: the indigo title bar (with a back arrow for a
// screen pushed over another), the body, and for screens pushed outside the
// tab shell the footer tab bar, kept in step with the signed-in user, the
// business and the pinned warehouse.
//
//     auto *page = new ScreenPage(tr("Notifications"), this);
//     page->setBackVisible(true);
//     connect(page, &ScreenPage::backRequested, this, [this] { Router::of(this)->pop(); });
//     page->setBody(list);
//     page->setFooterVisible(true);

#include <QWidget>

class AppFooterNav;
class QLabel;
class QVBoxLayout;
class Router;
class SharedData;
struct FooterNavInputs;

// What the footer tab bar shows for the shared state's user, business and
// pinned warehouse.
FooterNavInputs footerNavInputs(SharedData &data);

// A footer tab bar of `screen` that follows the shared state (the user, the
// business, the locations and the application state); a tab goes to its
// route through `router`, else through the router holding `screen`.
AppFooterNav *makeFooterNav(QWidget *screen, SharedData &data, Router *router = nullptr);

class ScreenPage : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenPage(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);

    // The back arrow (object name "titleBarBack"); a tap emits
    // backRequested().
    void setBackVisible(bool visible);
    // Replaces the body; the page owns it.
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    // The footer tab bar of a screen outside the tab shell; its tabs go to
    // their route (through the router holding the page).
    void setFooterVisible(bool visible);
    AppFooterNav *footer() const { return m_footer; }

    // `child` (an empty state, a message) at its own height, a little above
    // the middle of a column that fills the body.
    static QWidget *centred(QWidget *child);
    // Pops the router holding `screen` (a screen's answer to backRequested()).
    static void popRoute(QWidget *screen);

signals:
    void backRequested();

private:
    QLabel *m_title = nullptr;
    QWidget *m_back = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    AppFooterNav *m_footer = nullptr;
};
