#include "core/router/app_shell.h"

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/providers/sync_engine.h"
#include "core/router/shell_tabs.h"
#include "core/storage/app_database.h"
#include "core/storage/store_reader.h"
#include "core/theme/theme.h"
#include "shared/models/app_notification.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/utils/memory_release.h"
#include "core/widgets/expiry_alert_dialog.h"
#include "core/widgets/reconnect_dialog.h"
#include "core/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcShell, "tovra.shell")

constexpr qint64 reconnectSpacingSecs = 10 * 60;
const char *selectedProperty = "selected";

void setSelected(QWidget *widget, bool on)
{
    if (widget->property(selectedProperty).toBool() == on && widget->property(selectedProperty).isValid())
        return;
    widget->setProperty(selectedProperty, on);
    // A widget not polished yet takes the property at its first polish.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// The bottom bar's shadow, made once for the bar's place, size and pixel
// ratio. Qt's own effect draws the bar into a picture and blurs it again at
// every paint of anything the shadow touches (each change of the page above
// it); the bar is opaque (white), so its shadow is the same until it moves
// or is resized. The bar itself is drawn as any widget. A bar found not
// opaque is drawn by Qt's effect as before.
class KeptDropShadow final : public QGraphicsDropShadowEffect
{
public:
    explicit KeptDropShadow(QObject *parent) : QGraphicsDropShadowEffect(parent)
    {
        const auto forget = [this] { m_bar = QRect(); };
        connect(this, &QGraphicsDropShadowEffect::blurRadiusChanged, this, forget);
        connect(this, &QGraphicsDropShadowEffect::offsetChanged, this, forget);
        connect(this, &QGraphicsDropShadowEffect::colorChanged, this, forget);
    }

protected:
    void draw(QPainter *painter) override
    {
        const QRect bar = sourceBoundingRect(Qt::DeviceCoordinates).toAlignedRect();
        const qreal ratio = painter->device()->devicePixelRatio();
        if (bar != m_bar || ratio != m_ratio)
            make(bar, ratio);
        if (m_shadow.isNull()) {
            QGraphicsDropShadowEffect::draw(painter);
            return;
        }
        const QTransform kept = painter->worldTransform();
        painter->setWorldTransform(QTransform());
        painter->drawImage(m_at, m_shadow);
        painter->setWorldTransform(kept);
        drawSource(painter);
    }

private:
    // The shadow alone, as Qt's effect draws it around the bar, with the
    // bar's own box left clear.
    void make(const QRect &bar, qreal ratio)
    {
        m_bar = bar;
        m_ratio = ratio;
        m_shadow = QImage();
        QPoint at;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &at, PadToEffectiveBoundingRect);
        if (source.isNull())
            return;
        const QImage look = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QRect own((bar.topLeft() - at) * ratio, bar.size() * ratio);
        if (!look.rect().contains(own))
            return;
        for (int y = own.top(); y <= own.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(look.constScanLine(y));
            for (int x = own.left(); x <= own.right(); ++x) {
                if (qAlpha(line[x]) != 255)
                    return;
            }
        }
        // Qt's effect draws in device coordinates: a canvas from the
        // device's origin (what lies left of or above it is never seen).
        const QSize pixels = source.size();
        QImage canvas(QSize(std::max(1, int(at.x() * ratio) + pixels.width()),
                            std::max(1, int(at.y() * ratio) + pixels.height())),
                      QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        {
            QPainter onCanvas(&canvas);
            QGraphicsDropShadowEffect::draw(&onCanvas);
        }
        QImage shadow = canvas.copy(QRect(at * ratio, pixels));
        {
            QPainter clear(&shadow);
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            clear.fillRect(own, Qt::transparent);
        }
        shadow.setDevicePixelRatio(ratio);
        m_shadow = shadow;
        m_at = at;
    }

    QRect m_bar;
    qreal m_ratio = 0;
    QImage m_shadow;
    QPoint m_at;
};

} // namespace

AppShell::AppShell(BranchFactory factory, AppStateNotifier &state, std::function<bool()> pinnedToWarehouse,
                   QWidget *parent)
    : QWidget(parent), m_factory(std::move(factory)), m_state(state), m_pinned(std::move(pinnedToWarehouse))
{
    setObjectName(QStringLiteral("appShell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_railBar = new QFrame(this);
    m_railBar->setObjectName(QStringLiteral("tabRail"));
    m_railBar->setAttribute(Qt::WA_StyledBackground);
    m_railBar->setFixedWidth(theme::railWidth);
    auto *railColumn = new QVBoxLayout(m_railBar);
    railColumn->setContentsMargins(8, 12, 8, 12);
    railColumn->setSpacing(6);
    m_railDivider = new QFrame(this);
    m_railDivider->setObjectName(QStringLiteral("tabRailDivider"));
    m_railDivider->setAttribute(Qt::WA_StyledBackground);
    m_railDivider->setFixedWidth(1);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_branches = new QStackedWidget(this);
    for (auto &stack : m_stacks) {
        stack = new QStackedWidget(m_branches);
        m_branches->addWidget(stack);
    }
    m_bottomBar = new QFrame(this);
    m_bottomBar->setObjectName(QStringLiteral("tabBar"));
    m_bottomBar->setAttribute(Qt::WA_StyledBackground);
    m_bottomBar->setFixedHeight(theme::tabBarHeight);
    auto *shadow = new KeptDropShadow(m_bottomBar);
    shadow->setBlurRadius(theme::tabBarElevation * 2);
    shadow->setOffset(0, -1);
    shadow->setColor(QColor::fromRgba(theme::tabBarShadow));
    m_bottomBar->setGraphicsEffect(shadow);
    auto *barRow = new QHBoxLayout(m_bottomBar);
    barRow->setContentsMargins(8, 6, 8, 6);
    barRow->setSpacing(4);
    column->addWidget(m_branches, 1);
    column->addWidget(m_bottomBar);

    row->addWidget(m_railBar);
    row->addWidget(m_railDivider);
    row->addLayout(column, 1);

    // The tabs follow the business, the user and the user's location. The
    // bars get their buttons once the shell shows, at its width.
    connect(&m_state, &AppStateNotifier::changed, this, &AppShell::rebuildTabs);
    rebuildTabs();
    applyWidth();
}

AppShell::~AppShell()
{
    if (m_engine)
        m_engine->stop();
}

void AppShell::setBranch(int index)
{
    if (index < 0 || index >= branchCount)
        return;
    QStackedWidget *stack = m_stacks[index];
    if (stack->count() == 0) {
        QWidget *screen = m_factory(index);
        stack->addWidget(screen);
    }
    // The branch is current before its stack shows: a screen shown again
    // reads the depth of its own stack (a back arrow when it was pushed).
    const bool changed = m_current != index;
    m_current = index;
    m_branches->setCurrentWidget(stack);
    if (changed) {
        markSelection();
        emit branchChanged(index);
    }
}

QWidget *AppShell::branchScreen(int index) const
{
    if (index < 0 || index >= branchCount)
        return nullptr;
    return m_stacks[index]->currentWidget();
}

void AppShell::pushScreen(QWidget *screen)
{
    if (!screen || m_current < 0)
        return;
    QStackedWidget *stack = m_stacks[m_current];
    stack->addWidget(screen);
    stack->setCurrentWidget(screen);
}

void AppShell::popScreen()
{
    if (m_current < 0)
        return;
    QStackedWidget *stack = m_stacks[m_current];
    if (stack->count() < 2)
        return;
    QWidget *top = stack->widget(stack->count() - 1);
    stack->removeWidget(top);
    top->deleteLater();
    stack->setCurrentIndex(stack->count() - 1);
    // What the page read goes back to the system once it is gone.
    memory::releaseFreedMemorySoon();
}

int AppShell::branchDepth(int index) const
{
    if (index < 0 || index >= branchCount)
        return 0;
    return m_stacks[index]->count();
}

void AppShell::popToFirst(int index)
{
    if (index < 0 || index >= branchCount)
        return;
    QStackedWidget *stack = m_stacks[index];
    if (stack->count() > 1)
        memory::releaseFreedMemorySoon();
    while (stack->count() > 1) {
        QWidget *top = stack->widget(stack->count() - 1);
        stack->removeWidget(top);
        top->deleteLater();
    }
    if (stack->count() > 0)
        stack->setCurrentIndex(0);
}

void AppShell::selectTab(int position)
{
    if (position < 0 || position >= m_tabs.size())
        return;
    const int branch = m_tabs.at(position).branch;
    if (branch == m_current)
        popToFirst(branch);
    setBranch(branch);
}

int AppShell::highlightedPosition() const
{
    return highlightedTab(m_tabs, m_current);
}

// ---- tabs ------------------------------------------------------------------

void AppShell::rebuildTabs()
{
    const AppState &state = m_state.state();
    const QStringList modules = state.business ? state.business->modules : QStringList();
    bool pinned = false;
    try {
        pinned = m_pinned && m_pinned();
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "reading the pinned warehouse failed:" << e.what();
    }
    const QList<ShellTab> tabs = shellTabs(state.user, modules, pinned);
    if (tabs == m_tabs && m_tabsMade) {
        markSelection();
        return;
    }
    m_tabs = tabs;
    m_tabsMade = true;
    m_railStale = true;
    m_barStale = true;
    // Before the first showing the width is not known yet: the bar to be
    // shown gets its buttons at the first resize event (sent as the shell
    // shows). Once shown, the bar shown gets them at once, the other after
    // the next frame.
    if (!m_sized)
        return;
    fillBar(m_rail);
    markSelection();
    if (isVisible())
        update();
}

void AppShell::fillHiddenBarLater()
{
    if (m_hiddenQueued || !(m_rail ? m_barStale : m_railStale))
        return;
    m_hiddenQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_hiddenQueued = false;
            const bool hiddenIsRail = !m_rail;
            if (!(hiddenIsRail ? m_railStale : m_barStale))
                return;
            fillBar(hiddenIsRail);
            markSelection();
        },
        Qt::QueuedConnection);
}

void AppShell::fillBar(bool rail)
{
    bool &stale = rail ? m_railStale : m_barStale;
    if (!stale)
        return;
    stale = false;
    QFrame *bar = rail ? m_railBar : m_bottomBar;
    auto *layout = static_cast<QBoxLayout *>(bar->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int position = 0; position < m_tabs.size(); ++position) {
        const ShellTab &tab = m_tabs.at(position);
        auto *button = new QPushButton(bar);
        button->setObjectName(tab.name);
        button->setProperty("shellTab", true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(tab.label);
        button->setFocusPolicy(Qt::TabFocus);
        if (rail)
            button->setFixedHeight(theme::railItemHeight);
        else
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *inner = new QVBoxLayout(button);
        inner->setContentsMargins(4, 6, 4, 6);
        inner->setSpacing(2);
        auto *icon = new QLabel(tab.icon, button);
        icon->setObjectName(QStringLiteral("tabIcon"));
        // "☰" is a plain symbol, not an emoji: the emoji font has no glyph.
        icon->setProperty("symbol", tab.branch == 3);
        auto *label = new QLabel(tab.label, button);
        label->setObjectName(QStringLiteral("tabLabel"));
        for (QLabel *part : {icon, label}) {
            part->setAlignment(Qt::AlignCenter);
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
            inner->addWidget(part);
        }
        layout->addWidget(button, rail ? 0 : 1);
        connect(button, &QPushButton::clicked, this, [this, position] { selectTab(position); });
    }
    if (rail)
        layout->addStretch(1);
}

void AppShell::markSelection()
{
    const int highlighted = highlightedPosition();
    for (QFrame *bar : {m_railBar, m_bottomBar}) {
        for (int position = 0; position < m_tabs.size(); ++position) {
            auto *button = bar->findChild<QPushButton *>(m_tabs.at(position).name, Qt::FindDirectChildrenOnly);
            if (!button)
                continue;
            const bool on = position == highlighted;
            setSelected(button, on);
            if (auto *label = button->findChild<QLabel *>(QStringLiteral("tabLabel")))
                setSelected(label, on);
        }
    }
}

void AppShell::applyWidth()
{
    m_rail = width() >= theme::desktopWidth;
    // The bar about to show has the tabs before it shows.
    if (m_sized && (m_rail ? m_railStale : m_barStale)) {
        fillBar(m_rail);
        markSelection();
    }
    m_railBar->setVisible(m_rail);
    m_railDivider->setVisible(m_rail);
    m_bottomBar->setVisible(!m_rail);
}

void AppShell::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The bar not shown gets its tabs after the frame with the shown one.
    fillHiddenBarLater();
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool first = !m_sized;
    m_sized = true;
    if (first || (width() >= theme::desktopWidth) != m_rail)
        applyWidth();
}

// ---- background work -------------------------------------------------------

void AppShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuildTabs();
    applyWidth();
    if (!m_started) {
        m_started = true;
        startBackground();
    }
}

void AppShell::setServices(SharedData *data, SyncEngine *engine)
{
    m_data = data;
    m_syncEngine = engine;
}

void AppShell::startBackground()
{
    if (!m_data)
        return;
    loadActiveLocation();
    if (m_syncEngine) {
        m_engine = m_syncEngine;
        connect(m_engine, &SyncEngine::sessionExpired, this, &AppShell::maybeShowReconnectDialog);
        connect(m_engine, &SyncEngine::pushFinished, this, &AppShell::announceCompletedActs);
        connect(m_engine, &SyncEngine::pullFinished, this, &AppShell::announceCompletedActs);
        m_engine->start();
    }
    // After the first frame.
    QTimer::singleShot(0, this, &AppShell::runExpiryCheck);
}

void AppShell::loadActiveLocation()
{
    m_data->loadActiveLocation();
}

void AppShell::runExpiryCheck()
{
    if (m_expiryStarted)
        return;
    // Marked before it runs: a failing check is not repeated by this shell.
    m_expiryStarted = true;
    if (!m_data) {
        m_expiryChecked = true;
        return;
    }
    QCoro::connect(checkExpiry(), this, [] {});
}

QCoro::Task<void> AppShell::checkExpiry()
{
    QPointer<AppShell> self(this);
    AppDatabase &store = m_data->store();
    const std::optional<Business> &business = m_data->businessProvider();
    const QString bizId = business ? business->id : QString();
    // The year's batches are read by a store reader on a worker; only what
    // it found is written here, on the store's own connection.
    auto notifications = std::make_shared<QList<AppNotification>>();
    auto found = std::make_shared<AppDatabase::ExpirySummary>();
    bool checked = false;
    // Whatever fails ends the check quietly: no dialog.
    try {
        if (!bizId.isEmpty()) {
            std::function<void(AppDatabase &)> scan = [bizId, now = nowLocal(), notifications,
                                                        found](AppDatabase &reader) {
                *found = reader.scanExpiringBatches(bizId, now, *notifications);
            };
            co_await readOffThread(store, std::move(scan));
        }
        if (!self)
            co_return;
        if (self->m_data) {
            self->m_data->store().addExpiryNotifications(*notifications);
            self->m_data->notificationsProvider().invalidate();
        }
        checked = true;
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "expiry check failed:" << e.what();
    } catch (...) {
        qCWarning(lcShell) << "expiry check failed";
    }
    if (!self)
        co_return;
    m_expiryChecked = true;
    if (checked && (found->expired > 0 || found->expiring > 0) && isVisible())
        QCoro::connect(showExpiryAlertDialog(this, found->expired, found->expiring), this, [] {});
}

void AppShell::announceCompletedActs()
{
    if (!m_data)
        return;
    const QStringList lines = m_data->store().takeActsToAnnounce();
    if (lines.isEmpty())
        return;
    // Kept among the notifications as well: the bell counts them.
    m_data->notificationsProvider().invalidate();
    for (const QString &line : lines)
        TovraToast::showUntilRead(this, line, ToastType::Info);
}

void AppShell::maybeShowReconnectDialog()
{
    if (m_reconnectOpen)
        return;
    const DateTime now = nowLocal();
    if (m_lastReconnectPrompt
        && now.toUsecsSinceEpoch() - m_lastReconnectPrompt->toUsecsSinceEpoch() < reconnectSpacingSecs * 1000000)
        return;
    m_lastReconnectPrompt = now;
    showReconnectDialog();
}

void AppShell::showReconnectDialog()
{
    if (!m_data || !m_data->currentUserProvider())
        return;
    m_reconnectOpen = true;
    QPointer<AppShell> self(this);
    QCoro::connect(askToReconnect(this, *m_data), this, [self](bool reconnected) {
        if (!self)
            return;
        self->m_reconnectOpen = false;
        if (reconnected && self->m_engine)
            self->m_engine->runNow();
    });
}
