#pragma once

// The frame of every screen: the indigo title bar (a back arrow for a
// screen pushed over another, the title, the bar actions at the right), the
// body, and for screens pushed outside the tab shell the footer tab bar,
// kept in step with the signed-in user, the business and the pinned
// warehouse.
//
//     auto *page = new ScreenPage(QStringLiteral("Notifications"), this);
//     page->setBackVisible(true);
//     connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
//     QAction *add = page->addBarAction(QStringLiteral("addAction"), QStringLiteral("+ Add"), QStringLiteral("Add"));
//     connect(add, &QAction::triggered, this, &MyScreen::add);
//     page->setBody(list);
//     page->showFooter(*args.data);
//
// One style rule serves each part of every bar: QFrame#titleBar,
// QLabel#titleBarText, QToolButton#titleBarBack and QToolButton#titleBarAction.

#include <QWidget>

class AppFooterNav;
class QAction;
class QHBoxLayout;
class QLabel;
class QToolButton;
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

    // The title bar; a page without one (the start screens' brand page) is
    // all body.
    void setBarVisible(bool visible);

    // The back arrow (object name "titleBarBack"); a tap emits
    // backRequested().
    void setBackVisible(bool visible);
    QToolButton *backButton() const { return m_back; }

    // A bar action at the right, after those added before: a QAction named
    // `objectName`, added to the page (so a shortcut given to it works
    // while the page shows, and a test finds it by name), shown as a
    // button (object name "titleBarAction") with `text` (an emoji or a
    // short caption such as "+ Add") and `toolTip`.
    QAction *addBarAction(const QString &objectName, const QString &text, const QString &toolTip = {});
    // The button that shows `action`, or nullptr.
    QToolButton *barButton(const QAction *action) const;

    // Replaces the body; the page owns it.
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    // The footer tab bar of a screen outside the tab shell, following
    // `data`; its tabs go to their route through `router`, else the router
    // holding the page.
    void showFooter(SharedData &data, Router *router = nullptr);
    AppFooterNav *footer() const { return m_footer; }

    // `child` (an empty state, a message) at its own height, a little above
    // the middle of a column that fills the body.
    static QWidget *centred(QWidget *child);
    // Pops the router holding `screen` (a screen's answer to backRequested()).
    static void popRoute(QWidget *screen);

signals:
    void backRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void balanceBar();

    QWidget *m_bar = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QWidget *m_leading = nullptr;
    QWidget *m_trailing = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    AppFooterNav *m_footer = nullptr;
};
