#include "core/router/router.h"

#include "core/providers/app_state.h"
#include "core/router/app_shell.h"
#include "core/router/redirect.h"
#include "core/router/routes.h"
#include "core/router/stock_or_menu_gate.h"
#include "shared/models/location.h"
#include "shared/widgets/placeholder_screen.h"

#include <QLoggingCategory>
#include <QStackedWidget>

namespace {

Q_LOGGING_CATEGORY(lcRouter, "tovra.router")

const char *routerProperty = "tovraRouter";

// The path alone: the redirect and the route table never see a query.
QString pathOf(const QString &location)
{
    const qsizetype query = location.indexOf(QLatin1Char('?'));
    return query < 0 ? location : location.left(query);
}

// The extra value when it is of the route's kind, else none.
QVariant safeExtra(const routing::Route *route, const QVariant &extra)
{
    if (!route || !extra.isValid())
        return {};
    switch (route->extra) {
    case routing::ExtraKind::none:
        return {};
    case routing::ExtraKind::text:
        return extra.metaType() == QMetaType::fromType<QString>() ? extra : QVariant();
    case routing::ExtraKind::location:
        return extra.metaType() == QMetaType::fromType<Location>() ? extra : QVariant();
    }
    return {};
}

} // namespace

struct Router::Page
{
    QString path;
    QPointer<QWidget> widget;
    bool shell = false;
};

Router::Router(AppStateNotifier &appState, QObject *parent)
    : QObject(parent), m_appState(appState), m_pinnedWarehouse([] { return false; })
{
    connect(&m_appState, &AppStateNotifier::changed, this, &Router::refresh);
}

void Router::setServices(const ScreenArgs &services)
{
    m_services = services;
    m_services.path.clear();
    m_services.extra.clear();
}

Router::~Router()
{
    for (auto &page : m_pages) {
        if (page->widget && !page->widget->parent())
            delete page->widget;
    }
}

Router *Router::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(routerProperty);
        if (value.isValid())
            return qobject_cast<Router *>(value.value<QObject *>());
    }
    return nullptr;
}

QWidget *Router::view()
{
    if (!m_view) {
        m_view = new QStackedWidget;
        m_view->setObjectName(QStringLiteral("routerView"));
        m_view->setProperty(routerProperty, QVariant::fromValue<QObject *>(this));
    }
    return m_view;
}

bool Router::pinnedToWarehouse() const
{
    // Only a signed-in user can be pinned; nobody else needs the lookup.
    return m_appState.state().status == AuthStatus::authenticated && m_pinnedWarehouse();
}

QStackedWidget *Router::stack()
{
    view();
    return m_view;
}

void Router::setScreen(const QString &path, ScreenFactory factory)
{
    m_factories.insert(path, std::move(factory));
}

void Router::setPinnedWarehouseQuery(std::function<bool()> query)
{
    m_pinnedWarehouse = query ? std::move(query) : std::function<bool()>([] { return false; });
}

void Router::start()
{
    go(QStringLiteral("/splash"));
}

QString Router::location() const
{
    if (m_pages.empty())
        return {};
    const Page &top = *m_pages.back();
    if (top.shell) {
        const auto *shell = qobject_cast<AppShell *>(top.widget.data());
        if (shell && shell->currentBranch() >= 0)
            return routing::branchPaths().at(shell->currentBranch());
    }
    return top.path;
}

int Router::depth() const
{
    return int(m_pages.size());
}

QWidget *Router::currentScreen() const
{
    if (m_pages.empty())
        return nullptr;
    const Page &top = *m_pages.back();
    if (top.shell) {
        if (const auto *shell = qobject_cast<AppShell *>(top.widget.data()))
            return shell->currentScreen();
    }
    return top.widget;
}

AppShell *Router::shell() const
{
    for (const auto &page : m_pages) {
        if (page->shell)
            return qobject_cast<AppShell *>(page->widget.data());
    }
    return nullptr;
}

void Router::go(const QString &location, const QVariant &extra)
{
    navigate(location, extra, false);
}

void Router::push(const QString &location, const QVariant &extra)
{
    navigate(location, extra, true);
}

void Router::pop(const QVariant &result)
{
    if (m_pages.size() < 2)
        return;
    std::unique_ptr<Page> top = std::move(m_pages.back());
    m_pages.pop_back();
    if (top->widget) {
        stack()->removeWidget(top->widget);
        top->widget->deleteLater();
    }
    stack()->setCurrentWidget(m_pages.back()->widget);
    const QString path = top->path;
    announce();
    emit popped(path, result);
}

void Router::refresh()
{
    if (m_pages.empty() || m_navigating)
        return;
    const QString current = location();
    const routing::Resolution outcome = routing::resolve(m_appState.state(), pinnedToWarehouse(), current);
    // An error page stays until the rules send the window elsewhere.
    if (outcome.tooMany ? !m_errorPage : outcome.path != current)
        go(current);
}

QWidget *Router::makeScreen(const QString &key, const QString &title, const ScreenArgs &args)
{
    if (const auto it = m_factories.constFind(key); it != m_factories.constEnd() && *it) {
        if (QWidget *screen = (*it)(args))
            return screen;
    }
    return new PlaceholderScreen(title);
}

QWidget *Router::buildScreen(const routing::Route &route, const QVariant &extra)
{
    ScreenArgs args = m_services;
    args.router = this;
    args.appState = &m_appState;
    args.path = route.path;
    args.extra = safeExtra(&route, extra);
    if (route.branch == 1) {
        return new StockOrMenuGate(
            m_appState, [this, args, title = route.title] { return makeScreen(args.path, title, args); },
            [this, args] { return makeScreen(routing::restaurantMenuKey, QStringLiteral("Restaurant Menu"), args); });
    }
    return makeScreen(route.path, route.title, args);
}

void Router::navigate(const QString &location, const QVariant &extra, bool asPush)
{
    m_navigating = true;
    const QString requested = pathOf(location);
    const routing::Resolution outcome = routing::resolve(m_appState.state(), pinnedToWarehouse(), requested);
    if (outcome.tooMany) {
        qCWarning(lcRouter) << "too many redirects from" << requested;
        showMessagePage(requested, QStringLiteral("Something went wrong"), QStringLiteral("This page could not be opened."));
        m_navigating = false;
        return;
    }
    const QString target = outcome.path;
    const bool redirected = outcome.redirects > 0;
    const QVariant keptExtra = redirected ? QVariant() : extra;

    const int branch = routing::branchOf(target);
    if (branch >= 0) {
        showShell(branch);
    } else if (const routing::Route *route = routing::findRoute(target); !route) {
        showMessagePage(target, QStringLiteral("Page not found"), QStringLiteral("There is no page at %1.").arg(target));
        m_navigating = false;
        return;
    } else {
        auto page = std::make_unique<Page>();
        page->path = target;
        page->widget = buildScreen(*route, keptExtra);
        if (asPush && !redirected && !m_pages.empty() && !m_errorPage)
            pushPage(std::move(page));
        else
            replaceStack(std::move(page));
    }
    m_errorPage = false;
    m_navigating = false;
    announce();
}

void Router::showShell(int branch)
{
    // A shown shell stays (with its branches); the pages over it go.
    if (!m_pages.empty() && m_pages.front()->shell && m_pages.front()->widget) {
        while (m_pages.size() > 1) {
            std::unique_ptr<Page> top = std::move(m_pages.back());
            m_pages.pop_back();
            if (top->widget) {
                stack()->removeWidget(top->widget);
                top->widget->deleteLater();
            }
        }
        auto *shell = qobject_cast<AppShell *>(m_pages.front()->widget.data());
        stack()->setCurrentWidget(shell);
        shell->setBranch(branch);
        return;
    }
    auto page = std::make_unique<Page>();
    page->shell = true;
    page->path = routing::branchPaths().at(branch);
    auto *shell = new AppShell(
        [this](int index) { return buildScreen(*routing::findRoute(routing::branchPaths().at(index)), {}); },
        m_appState, [this] { return pinnedToWarehouse(); });
    shell->setServices(m_services.data, m_services.sync);
    page->widget = shell;
    replaceStack(std::move(page));
    shell->setBranch(branch);
}

void Router::replaceStack(std::unique_ptr<Page> page)
{
    for (auto &old : m_pages) {
        if (old->widget) {
            stack()->removeWidget(old->widget);
            old->widget->deleteLater();
        }
    }
    m_pages.clear();
    pushPage(std::move(page));
}

void Router::pushPage(std::unique_ptr<Page> page)
{
    // A placeholder stacked over another page leads back to it.
    if (auto *placeholder = qobject_cast<PlaceholderScreen *>(page->widget.data()); placeholder && !m_pages.empty()) {
        placeholder->setBackVisible(true);
        connect(placeholder, &PlaceholderScreen::backRequested, this, [this] { pop(); });
    }
    stack()->addWidget(page->widget);
    stack()->setCurrentWidget(page->widget);
    m_pages.push_back(std::move(page));
}

void Router::showMessagePage(const QString &path, const QString &title, const QString &line)
{
    auto page = std::make_unique<Page>();
    page->path = path;
    page->widget = new PlaceholderScreen(title, line);
    page->widget->setObjectName(QStringLiteral("routerErrorPage"));
    replaceStack(std::move(page));
    m_errorPage = true;
    announce();
}

void Router::announce()
{
    const QString now = location();
    if (now == m_lastAnnounced)
        return;
    m_lastAnnounced = now;
    emit locationChanged(now);
}
