#include "features/start/app_window.h"

#include "core/api/api_client.h"
#include "core/api/push_sync.h"
#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/providers/sync_engine.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "shared/models/location.h"
#include "features/auth/login_flow.h"
#include "features/screens.h"
#include "features/start/window_fit.h"
#include "shared/models/business.h"
#include "shared/utils/memory_release.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/placeholder_screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcStart, "tovra.start")

constexpr int startWidth = 1280;
constexpr int startHeight = 800;
constexpr int leastWidth = 1024;
constexpr int leastHeight = 700;

// Runs the unfinished restore again, then loads the state whatever came of
// it. Records here that have not reached the cloud are only given up after
// the same question a restore asks. Without the service the restore waits
// for a later start: run now it would empty the lists it cannot fill.
// The store outlives the window: once the window has gone (Tovra closing)
// while this waited, it ends.
QCoro::Task<> finishRestoreThenLoad(QPointer<QWidget> window, AppDatabase &store, QPointer<AppStateNotifier> state)
{
    try {
        const bool online = co_await store.api().isOnline();
        if (!window)
            co_return;
        if (!online) {
            qCInfo(lcStart) << "the unfinished restore waits for the service";
            if (state)
                state->start();
            co_return;
        }
        const std::optional<Business> stored = store.getBusiness();
        const int pending = stored ? store.getPendingSyncCount(stored->id) : 0;
        bool go = true;
        if (pending > 0) {
            const QString title = login_text::discardTitle();
            const QString message = login_text::discardMessage(pending);
            const QString label = login_text::discardConfirm();
            go = false;
            if (window)
                go = co_await confirmAction(window, title, message, label, true);
            if (!window)
                co_return;
        }
        if (go)
            co_await store.finishUnfinishedRestore(pending > 0);
        else
            qCInfo(lcStart) << "the unfinished restore waits: records here have not reached the cloud";
    } catch (const std::exception &e) {
        qCWarning(lcStart) << "finishing the unfinished restore failed:" << e.what();
    }
    if (state)
        state->start();
}

} // namespace

QString storeOpenErrorText(const QString &filePath, const QString &reason)
{
    return QStringLiteral("Tovra could not open its data file:\n%1\n\n%2\n\n"
                          "Close Tovra, make sure the file can be read and written, and start it again.")
        .arg(filePath.isEmpty() ? QStringLiteral("(no data folder)") : filePath, reason);
}

AppWindow::AppWindow(AppDatabase &store, const QString &startError, QWidget *parent)
    : QMainWindow(parent), m_store(store), m_startError(startError)
{
    setObjectName(QStringLiteral("appWindow"));
    if (!m_startError.isEmpty()) {
        auto *error = new PlaceholderScreen(QStringLiteral("Tovra cannot start"), m_startError, this);
        error->setObjectName(QStringLiteral("startErrorScreen"));
        setCentralWidget(error);
        return;
    }

    m_appState = new AppStateNotifier(m_store, this);
    AppStateNotifier::setInstance(m_appState);
    // The shared data lists follow the state before the router looks at it,
    // so the redirect reads the new user's pinned warehouse.
    m_sharedData = new SharedData(m_store, m_store.api(), this);
    SharedData::setInstance(m_sharedData);
    m_sharedData->setAppState(m_appState);
    // The one background sync. It runs while someone is signed in, whatever
    // page shows: a cashier works on the counter page outside the tab shell,
    // and the sales taken there still need their retries and pulls. (The tab
    // shell holds it too while it is shown; the engine counts its starts.)
    m_syncEngine = new SyncEngine(m_store, m_store.api(), *m_appState, this);
    SyncEngine::setInstance(m_syncEngine);
    m_syncEngine->setSharedData(m_sharedData);
    // A user who becomes signed in starts the push messages (nothing on the
    // desktop); not for the status found at creation.
    connect(m_appState, &AppStateNotifier::statusChanged, this, [this](AuthStatus status) {
        const bool signedIn = status == AuthStatus::authenticated;
        if (signedIn)
            QCoro::connect(startPushSync(), this, [] {});
        if (signedIn != m_syncHeld) {
            m_syncHeld = signedIn;
            if (signedIn)
                m_syncEngine->start();
            else
                m_syncEngine->stop();
        }
    });

    m_router = new Router(*m_appState, this);
    m_router->setPinnedWarehouseQuery(
        [data = m_sharedData] { return data->pinnedWarehouseProvider().has_value(); });
    ScreenArgs services;
    services.data = m_sharedData;
    services.store = &m_store;
    services.api = &m_store.api();
    services.sync = m_syncEngine;
    m_router->setServices(services);
    registerScreens(*m_router);
    setCentralWidget(m_router->view());
    m_router->start();
    // A restore the last run did not live to finish runs again before the
    // state is read: the splash waits for it instead of a half-filled file.
    bool restoreUnfinished = false;
    try {
        restoreUnfinished = m_store.unfinishedRestoreBizId().has_value();
    } catch (const std::exception &e) {
        qCWarning(lcStart) << "the record of a restore could not be read:" << e.what();
    }
    if (restoreUnfinished) {
        // Once the window shows (the start asks for that on the event loop
        // too), since it may ask a question first.
        QTimer::singleShot(0, this, [this] {
            QTimer::singleShot(0, this, [this] {
                QCoro::connect(finishRestoreThenLoad(this, m_store, m_appState), this, [] {});
            });
        });
    } else {
        m_appState->start();
    }
}

// The state holder and the shared data lists stop being the instances
// when they go with the window.
AppWindow::~AppWindow() = default;

namespace {

QMargins frameOf(const QWidget &window)
{
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QRect availableAreaOf(const QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

void AppWindow::applyWindowOptions()
{
    setWindowTitle(QStringLiteral("Tovra"));
    // Prepared at its start size, centred on the screen it opens on and
    // kept inside that screen's free area, its frame included: a screen
    // smaller than the start size (or than the least size) gets a window
    // that fits it, not one cut off at its edges. Before the window shows,
    // its frame is not known yet and an allowance stands for it.
    const QRect available = availableAreaOf(*this);
    const QMargins frame = windowfit::frameToFit(frameOf(*this), isVisible());
    m_fittedFrame = frame;
    setMinimumSize(windowfit::leastFitting(QSize(leastWidth, leastHeight), available, frame));
    resize(startWidth, startHeight);
    QRect wanted = geometry().marginsAdded(frame);
    if (!available.isEmpty())
        wanted.moveCenter(available.center());
    const QRect fits = windowfit::fitted(wanted, available);
    resize(fits.marginsRemoved(frame).size().expandedTo(minimumSize()));
    move(fits.topLeft());
}

void AppWindow::fitLeastSizeToFrame()
{
    // Once shown, the window manager's own frame replaces the allowance:
    // the least size is the free area less that frame where it is smaller
    // than 1024 x 700, so a maximised window and its title bar fill the
    // area and no more.
    if (!isVisible())
        return;
    const QMargins frame = frameOf(*this);
    if (frame == m_fittedFrame)
        return;
    m_fittedFrame = frame;
    setMinimumSize(windowfit::leastFitting(QSize(leastWidth, leastHeight), availableAreaOf(*this), frame));
}

void AppWindow::fitRestoredToArea()
{
    if (!isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QRect available = availableAreaOf(*this);
    const QMargins frame = windowfit::frameToFit(frameOf(*this), true);
    m_fittedFrame = frame;
    setMinimumSize(windowfit::leastFitting(QSize(leastWidth, leastHeight), available, frame));
    const QRect fits = windowfit::insideFitted(geometry(), available, frame);
    if (fits != geometry())
        setGeometry(fits);
}

bool AppWindow::event(QEvent *event)
{
    const bool answered = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        fitLeastSizeToFrame();
        if (m_restoring && event->type() != QEvent::Show) {
            m_restoring = false;
            fitRestoredToArea();
        }
        break;
    case QEvent::WindowStateChange: {
        fitLeastSizeToFrame();
        // Back from maximised: the size the window manager restores may be
        // one the window never had (as large as the screen, its title bar
        // above the top); it is put back on the free area at once, and
        // again when the manager's own move or resize arrives.
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
        if ((before & large) && !(windowState() & (large | Qt::WindowMinimized))) {
            m_restoring = true;
            QTimer::singleShot(0, this, [this] { fitRestoredToArea(); });
        }
        break;
    }
    default:
        break;
    }
    return answered;
}

void AppWindow::closeEvent(QCloseEvent *event)
{
    // Nobody stays signed in across a closed window. The state in memory is
    // left alone: the process ends with the window.
    if (m_startError.isEmpty()) {
        try {
            m_store.clearSession();
        } catch (const std::exception &e) {
            qCWarning(lcStart) << "clearing the session at close failed:" << e.what();
        }
    }
    event->accept();
}

void prepareApplication(QApplication &app)
{
    // Before the worker threads start: they share the allocator's arenas.
    memory::limitAllocatorArenas();
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));
    // The one language of the interface.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The areas' own rules join the sheet before it is built once.
    registerAreaStyles();
    theme::apply(app);
}

std::unique_ptr<AppWindow> startApplication(AppDatabase &store)
{
    QString error;
    try {
        // The first read opens the file, creating or upgrading it.
        store.getMeta(QString::fromLatin1(appModeChoiceKey));
    } catch (const std::exception &e) {
        error = storeOpenErrorText(store.filePath(), QString::fromUtf8(e.what()));
        qCWarning(lcStart) << "the store could not be opened:" << e.what();
    }
    auto window = std::make_unique<AppWindow>(store, error);
    window->applyWindowOptions();
    // Prepared at its normal size and centred first, so that leaving the
    // maximised state returns to a sensible window.
    QTimer::singleShot(0, window.get(), [w = window.get()] {
        w->showMaximized();
        w->raise();
        w->activateWindow();
    });
    return window;
}
