#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroFwd>

#include <functional>
#include <memory>
#include <vector>

class ApiClient;
class AppDatabase;
class AppShell;
class AppStateNotifier;
class QStackedWidget;
class QWidget;
class Router;
class SharedData;
class SyncEngine;

namespace routing {
struct Route;
}

// What a route hands the screen it builds: the services the window made
// (a screen reaches them only through these, never through an instance())
// and the navigation that asked for it. A screen passes them on to the
// sheets it opens and the cards it holds.
struct ScreenArgs
{
    Router *router = nullptr;
    AppStateNotifier *appState = nullptr;
    SharedData *data = nullptr;
    AppDatabase *store = nullptr;
    ApiClient *api = nullptr;
    SyncEngine *sync = nullptr;
    QString path;
    // The navigation's extra value when it is of the route's kind (a QString,
    // or a Location for "/audit-log"); invalid otherwise.
    QVariant extra;
};

// Builds the screen of one route. The router owns what it returns.
using ScreenFactory = std::function<QWidget *(const ScreenArgs &)>;

// The one router: maps each path to its screen, keeps the page stack of the
// window (the tab shell is one page, with a stack per branch), and applies
// the access rules before every navigation and again on every new
// application state. While the shell shows, every push (a path's screen or
// a page without a path) goes onto the current tab's own stack. A route without a registered screen shows the shared
// placeholder with the route's title; a path that no route matches shows a
// "Page not found" page.
class Router : public QObject
{
    Q_OBJECT

public:
    explicit Router(AppStateNotifier &appState, QObject *parent = nullptr);
    ~Router() override;

    // The router whose view holds `widget`, or nullptr.
    static Router *of(const QWidget *widget);

    // The widget that shows the current page; made on first call, owned by
    // whoever takes it (the window).
    QWidget *view();

    // The screen of `path` (a route of the table, a shell branch included).
    // Branch 1 ("/stock") shows the "/stock" screen, or for a restaurant
    // the screen set under routing::restaurantMenuKey.
    void setScreen(const QString &path, ScreenFactory factory);
    // How the redirect learns whether the signed-in user is pinned to a
    // warehouse; by default nobody is.
    void setPinnedWarehouseQuery(std::function<bool()> query);

    // The services every screen gets in its ScreenArgs (the shared data,
    // the store, the client, the sync engine); the router and the state
    // are the router's own.
    void setServices(const ScreenArgs &services);

    // Goes to the initial location, "/splash" (through the redirect).
    void start();

    // The path shown: the current screen's (in the shell, of the current
    // tab's top screen; a page without a path shows the one beneath it);
    // empty before start().
    QString location() const;
    // Screens on the stack that holds the current screen: the current tab's
    // while the shell shows, else the window's.
    int depth() const;
    // The screen on top (for the shell, the current branch's screen).
    QWidget *currentScreen() const;
    // The tab shell while it is shown, else nullptr.
    AppShell *shell() const;
    // True when the last navigation ended on the error page (too many
    // redirects) or the not-found page.
    bool showsErrorPage() const { return m_errorPage; }

    // The new location replaces the current stack; a shell path shows that
    // tab of a shown shell at its first screen (the other tabs keep theirs).
    void go(const QString &location, const QVariant &extra = {});
    // The screen is stacked over the current one (onto the current tab's
    // stack while the shell shows); a redirected push goes to the
    // redirect's path instead, and a shell path switches the tab.
    void push(const QString &location, const QVariant &extra = {});
    // Back to the screen beneath, when there is one; a page opened with
    // open() answers `result`.
    void pop(const QVariant &result = {});
    // Back as the user asks it (Escape): the current screen's own back arrow
    // when it shows one, else pop(). False when there was nowhere to go.
    bool back();

    // Stacks `page`, a screen with no path of its own, over the current
    // screen (onto the current tab's stack while the shell shows; the
    // router owns it) and completes with what the page answers through
    // pop(result), or with an invalid value when the page goes without an
    // answer (back, a re-tap of its tab, a navigation elsewhere).
    //
    //     const QVariant answer = co_await router->open(new ExchangePage(...));
    //     if (!self) co_return;
    QCoro::Task<QVariant> open(QWidget *page);
    // The same from any widget: through the router holding `from`; a screen
    // shown on its own (without a router) gets the page laid over its window.
    static QCoro::Task<QVariant> openPage(QWidget *from, QWidget *page);
    // `page` answers and goes: popped by its router, or closed when it lies
    // over a window without one. A page that is not on top does nothing.
    static void answer(QWidget *page, const QVariant &result = {});

    // The redirect again, on the location shown (after a new state).
    void refresh();

signals:
    void locationChanged(const QString &path);

private:
    struct Page;

    QStackedWidget *stack();
    bool pinnedToWarehouse() const;
    QWidget *buildScreen(const routing::Route &route, const QVariant &extra);
    QWidget *makeScreen(const QString &key, const QString &title, const ScreenArgs &args);
    void navigate(const QString &location, const QVariant &extra, bool asPush);
    void showShell(int branch, bool toFirst);
    void replaceStack(std::unique_ptr<Page> page);
    void pushPage(std::unique_ptr<Page> page);
    void stackScreen(QWidget *screen, const QString &path);
    AppShell *shownShell() const;
    void showMessagePage(const QString &path, const QString &title, const QString &line);
    void announce();

    AppStateNotifier &m_appState;
    ScreenArgs m_services;
    std::function<bool()> m_pinnedWarehouse;
    QHash<QString, ScreenFactory> m_factories;
    QPointer<QStackedWidget> m_view;
    std::vector<std::unique_ptr<Page>> m_pages;
    QString m_lastAnnounced;
    bool m_errorPage = false;
    bool m_navigating = false;
};
