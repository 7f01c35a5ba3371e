#include "core/router/router.h"

#include "core/providers/app_state.h"
#include "core/router/app_shell.h"
#include "core/router/redirect.h"
#include "core/router/routes.h"
#include "core/router/stock_or_menu_gate.h"
#include "core/theme/theme.h"
#include "shared/models/location.h"
#include "shared/utils/memory_release.h"
#include "core/widgets/app_footer_nav.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/placeholder_screen.h"
#include "core/widgets/ui_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QStackedWidget>

namespace {

Q_LOGGING_CATEGORY(lcRouter, "tovra.router")

const char *routerProperty = "tovraRouter";
// On a screen of a tab's stack above its first: the path it shows.
const char *stackedPathProperty = "tovraStackedPath";
// On a page opened to be awaited: its PageAnswer.
const char *answerProperty = "tovraPageAnswer";
// On a page laid over a window that has no router.
const char *overlayProperty = "tovraOverlayPage";
// On a screen pushed or opened over another: the control that held the keys
// there (a QPointer<QWidget>), given them back when the screen goes.
const char *focusBackProperty = "tovraFocusBack";

// What an opened page answers, given once: by the page popping with a
// result, or nothing when the page goes without one. The awaiting side
// resumes from the event loop, never inside the pop or the page's
// destruction.
class PageAnswer : public QObject
{
    Q_OBJECT
public:
    void give(const QVariant &result)
    {
        if (m_given)
            return;
        m_given = true;
        QMetaObject::invokeMethod(this, [this, result] { emit answered(result); }, Qt::QueuedConnection);
    }

    // Follows the size of the window a covering page lies on; Escape that
    // nothing on the page took closes it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && m_cover && watched == m_cover->parentWidget())
            m_cover->setGeometry(m_cover->parentWidget()->rect());
        if (event->type() == QEvent::KeyPress && m_cover && watched == m_cover.data()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier)) {
                Router::answer(m_cover);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

    QPointer<QWidget> m_cover;
    // What had the keys before a covering page opened: it gets them back.
    QPointer<QWidget> m_focusBack;

signals:
    void answered(const QVariant &result);

private:
    bool m_given = false;
};

PageAnswer *attachAnswer(QWidget *page)
{
    auto *answer = new PageAnswer;
    page->setProperty(answerProperty, QVariant::fromValue<QObject *>(answer));
    QObject::connect(page, &QObject::destroyed, answer, [answer] { answer->give({}); });
    return answer;
}

// The answer a page opened to be awaited gives, if any.
PageAnswer *answerOf(const QWidget *page)
{
    return qobject_cast<PageAnswer *>(page->property(answerProperty).value<QObject *>());
}

// Remembers on `screen`, put over the page that holds the keys in `view`,
// the control that holds them (a card's Receipt, a menu row).
void rememberOpener(QWidget *screen, QWidget *opener, const QWidget *view)
{
    if (screen && opener && view->isAncestorOf(opener) && !screen->isAncestorOf(opener))
        screen->setProperty(focusBackProperty, QVariant::fromValue(QPointer<QWidget>(opener)));
}

// The control that held the keys when `page` was put over its screen.
QPointer<QWidget> focusBackOf(const QWidget *page)
{
    return page ? page->property(focusBackProperty).value<QPointer<QWidget>>() : QPointer<QWidget>();
}

// The keys back on `focusBack` once its screen shows again, ringed when the
// keyboard closed the page; false when it is gone or elsewhere. Still busy
// with the action that opened the page (a button that handed its keys on),
// it takes them once active again; meanwhile they wait on its screen.
bool giveFocusBack(const QPointer<QWidget> &focusBack, QWidget *screen)
{
    if (!focusBack || !screen || !screen->isAncestorOf(focusBack) || !focusBack->isVisible())
        return false;
    if (!focusBack->isEnabled()) {
        screen->setFocus(Qt::OtherFocusReason);
        ui::giveKeysOnceActive(focusBack);
        return true;
    }
    focusBack->setFocus(Qt::PopupFocusReason);
    return true;
}

void giveAnswer(QWidget *page, const QVariant &result)
{
    if (!page)
        return;
    if (auto *answer = answerOf(page))
        answer->give(result);
}

QCoro::Task<QVariant> awaitAnswer(PageAnswer *answer)
{
    const QVariant result = co_await qCoro(answer, &PageAnswer::answered);
    answer->deleteLater();
    co_return result;
}

// The keyboard goes to a screen just shown unless it took it itself or
// something over the window (a sheet) holds it, so that Escape reaches the
// view.
void takeFocus(QWidget *view, QWidget *screen)
{
    // The shell: the screen of its tab.
    if (auto *shell = qobject_cast<AppShell *>(screen); shell && shell->currentScreen())
        screen = shell->currentScreen();
    if (!screen->isVisible())
        return;
    const QWidget *focused = QApplication::focusWidget();
    if (focused && !view->isAncestorOf(focused))
        return;
    // What the screen took stays, unless it names what takes its keys (a
    // search) and they only drifted in as the screen before it hid (on to
    // its back arrow).
    const bool tookThem =
        focused && screen->isAncestorOf(focused) && (!screen->focusProxy() || focused == screen->focusProxy());
    // Opened from the keyboard (Enter on a tab of the rail, a bar button, a
    // row), the screen shows where its keys are: what it took, else what
    // it names to take them (a search), else its first stop, ringed as Tab
    // would have it.
    if (theme::keyboardUsedLast()) {
        if (ui::showKeysOnPage(screen, tookThem ? const_cast<QWidget *>(focused) : nullptr))
            return;
        // A screen with no stop yet (its figures on their way): the keys stay
        // on the tab of the rail they chose it with.
        if (focused && focused->property("keyboardFocus").toBool() && !screen->isAncestorOf(focused))
            return;
    }
    if (tookThem)
        return;
    screen->setFocus();
}

// A placeholder stacked over another screen leads back to it.
void leadBack(QWidget *screen)
{
    if (auto *placeholder = qobject_cast<PlaceholderScreen *>(screen)) {
        placeholder->setBackVisible(true);
        QObject::connect(placeholder, &PlaceholderScreen::backRequested, placeholder,
                         [placeholder] { Router::answer(placeholder); });
    }
}

// The window's page stack; Escape on a screen that does not take it itself
// goes back.
class RouterView : public QStackedWidget
{
public:
    explicit RouterView(Router *router) : m_router(router) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier) && m_router &&
            m_router->back()) {
            event->accept();
            return;
        }
        QStackedWidget::keyPressEvent(event);
    }

private:
    QPointer<Router> m_router;
};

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
    // A view nobody placed in a window (shown on its own) goes with its router.
    if (m_view && !m_view->parent())
        delete m_view;
}

Router *Router::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(routerProperty);
        if (value.isValid())
            return qobject_cast<Router *>(value.value<QObject *>());
    }
    // A sheet or dialog over the window: the router of the window's view.
    if (widget && !widget->property(overlayProperty).toBool()) {
        if (const QWidget *view = widget->window()->findChild<QWidget *>(QStringLiteral("routerView")))
            return qobject_cast<Router *>(view->property(routerProperty).value<QObject *>());
    }
    return nullptr;
}

QWidget *Router::view()
{
    if (!m_view) {
        m_view = new RouterView(this);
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
        if (shell && shell->currentBranch() >= 0) {
            const QWidget *screen = shell->currentScreen();
            const QVariant stacked = screen ? screen->property(stackedPathProperty) : QVariant();
            return stacked.isValid() ? stacked.toString() : routing::branchPaths().at(shell->currentBranch());
        }
    }
    return top.path;
}

int Router::depth() const
{
    if (const AppShell *shell = shownShell())
        return shell->branchDepth(shell->currentBranch());
    return int(m_pages.size());
}

AppShell *Router::shownShell() const
{
    if (m_pages.empty() || !m_pages.back()->shell)
        return nullptr;
    return qobject_cast<AppShell *>(m_pages.back()->widget.data());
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
    if (AppShell *shell = shownShell()) {
        if (shell->branchDepth(shell->currentBranch()) < 2)
            return;
        const QPointer<QWidget> focusBack = focusBackOf(shell->currentScreen());
        giveAnswer(shell->currentScreen(), result);
        shell->popScreen();
        if (!giveFocusBack(focusBack, shell->currentScreen()))
            takeFocus(stack(), shell->currentScreen());
        announce();
        return;
    }
    if (m_pages.size() < 2)
        return;
    std::unique_ptr<Page> top = std::move(m_pages.back());
    m_pages.pop_back();
    QPointer<QWidget> focusBack;
    if (top->widget) {
        focusBack = focusBackOf(top->widget);
        giveAnswer(top->widget, result);
        stack()->removeWidget(top->widget);
        top->widget->deleteLater();
        memory::releaseFreedMemorySoon();
    }
    stack()->setCurrentWidget(m_pages.back()->widget);
    if (!giveFocusBack(focusBack, m_pages.back()->widget))
        takeFocus(stack(), m_pages.back()->widget);
    announce();
}

bool Router::back()
{
    QWidget *screen = currentScreen();
    if (!screen)
        return false;
    // An open sheet or dialog answers Escape itself.
    for (const BottomSheet *sheet : screen->window()->findChildren<BottomSheet *>()) {
        if (sheet->isOpen())
            return false;
    }
    // The screen's own back arrow knows its steps (a sign-in step, say).
    for (QAbstractButton *arrow : screen->findChildren<QAbstractButton *>(QStringLiteral("titleBarBack"))) {
        if (arrow->isVisible() && arrow->isEnabled()) {
            arrow->click();
            return true;
        }
    }
    if (depth() < 2)
        return false;
    pop();
    return true;
}

QCoro::Task<QVariant> Router::open(QWidget *page)
{
    if (!page)
        co_return QVariant();
    PageAnswer *answer = attachAnswer(page);
    ui::markPage(page);
    // The control that opened the page (a card's Receipt) gets the keys
    // back when it closes, not the screen as a whole.
    rememberOpener(page, ui::keysOpener(QApplication::focusWidget()), stack());
    // The page shows where the screen beneath it is.
    const QString path = location();
    if (shownShell()) {
        stackScreen(page, path);
    } else {
        auto stacked = std::make_unique<Page>();
        stacked->path = path;
        stacked->widget = page;
        pushPage(std::move(stacked));
    }
    co_return co_await awaitAnswer(answer);
}

QCoro::Task<QVariant> Router::openPage(QWidget *from, QWidget *page)
{
    if (!page)
        co_return QVariant();
    if (!from) {
        delete page;
        co_return QVariant();
    }
    // From a sheet over the window the router's stack lies beneath the
    // sheet: the page covers the window instead, over the sheet.
    bool onSheet = false;
    for (const QWidget *w = from; w && !onSheet; w = w->parentWidget())
        onSheet = qobject_cast<const BottomSheet *>(w) && w->isVisible();
    if (Router *router = of(from); router && !onSheet)
        co_return co_await router->open(page);
    // A screen shown on its own: the page covers its window until it answers.
    QWidget *window = from->window();
    PageAnswer *answer = attachAnswer(page);
    answer->m_cover = page;
    if (QWidget *focused = ui::keysOpener(QApplication::focusWidget()); focused && focused->window() == window)
        answer->m_focusBack = focused;
    page->setProperty(overlayProperty, true);
    ui::markPage(page);
    leadBack(page);
    page->setParent(window);
    page->setGeometry(window->rect());
    window->installEventFilter(answer);
    page->installEventFilter(answer);
    page->raise();
    page->show();
    // Opened from the keyboard, the page shows where its keys are, as a
    // screen the router shows does.
    if (!theme::keyboardUsedLast() || !ui::showKeysOnPage(page))
        page->setFocus();
    co_return co_await awaitAnswer(answer);
}

void Router::answer(QWidget *page, const QVariant &result)
{
    if (!page)
        return;
    if (page->property(overlayProperty).toBool()) {
        auto *answer = answerOf(page);
        const QPointer<QWidget> focusBack = answer ? answer->m_focusBack : nullptr;
        giveAnswer(page, result);
        page->hide();
        page->deleteLater();
        memory::releaseFreedMemorySoon();
        // The keys go back where they were (a field of the sheet beneath),
        // not on to the next widget of the window.
        if (focusBack && focusBack->isVisible() && focusBack->isEnabled())
            focusBack->setFocus(Qt::PopupFocusReason);
        else if (focusBack && focusBack->isVisible())
            ui::giveKeysOnceActive(focusBack);
        return;
    }
    if (Router *router = of(page); router && router->currentScreen() == page)
        router->pop(result);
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
    QWidget *screen = nullptr;
    if (const auto it = m_factories.constFind(key); it != m_factories.constEnd() && *it)
        screen = (*it)(args);
    if (!screen)
        screen = new PlaceholderScreen(title);
    ui::markPage(screen);
    return screen;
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
    QWidget *opener = ui::keysOpener(QApplication::focusWidget());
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

    const bool stacked = asPush && !redirected && !m_pages.empty() && !m_errorPage;
    const int branch = routing::branchOf(target);
    if (branch >= 0) {
        // Going to a tab shows its first screen; pushing one only switches.
        showShell(branch, !stacked);
    } else if (const routing::Route *route = routing::findRoute(target); !route) {
        showMessagePage(target, QStringLiteral("Page not found"), QStringLiteral("There is no page at %1.").arg(target));
        m_navigating = false;
        return;
    } else if (stacked && shownShell()) {
        QWidget *screen = buildScreen(*route, keptExtra);
        rememberOpener(screen, opener, stack());
        stackScreen(screen, target);
    } else {
        auto page = std::make_unique<Page>();
        page->path = target;
        page->widget = buildScreen(*route, keptExtra);
        if (stacked) {
            rememberOpener(page->widget, opener, stack());
            pushPage(std::move(page));
        } else {
            replaceStack(std::move(page));
        }
    }
    m_errorPage = false;
    m_navigating = false;
    announce();
}

void Router::showShell(int branch, bool toFirst)
{
    // A shown shell stays, with each tab's stack.
    if (AppShell *shell = shownShell()) {
        if (toFirst)
            shell->popToFirst(branch);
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
    // The keyboard follows the tab chosen (with the mouse too), never
    // staying on the side rail's button.
    connect(shell, &AppShell::branchChanged, this, [this, shell] {
        if (QWidget *screen = shell->currentScreen())
            takeFocus(stack(), screen);
    });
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
    if (!m_pages.empty())
        memory::releaseFreedMemorySoon();
    m_pages.clear();
    pushPage(std::move(page));
}

void Router::pushPage(std::unique_ptr<Page> page)
{
    QWidget *screen = page->widget;
    if (!m_pages.empty())
        leadBack(screen);
    // On the stack before it shows: a screen reading depth() as it shows
    // counts itself.
    m_pages.push_back(std::move(page));
    stack()->addWidget(screen);
    stack()->setCurrentWidget(screen);
    takeFocus(stack(), screen);
}

void Router::stackScreen(QWidget *screen, const QString &path)
{
    AppShell *shell = shownShell();
    screen->setProperty(stackedPathProperty, path);
    leadBack(screen);
    // The shell shows the tabs; a footer tab bar of the screen stays hidden.
    screen->setProperty(insideShellProperty, true);
    for (AppFooterNav *footer : screen->findChildren<AppFooterNav *>())
        footer->applyVisibility();
    shell->pushScreen(screen);
    takeFocus(stack(), screen);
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

#include "router.moc"
