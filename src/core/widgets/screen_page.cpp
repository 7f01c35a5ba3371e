/*
 * Lays out a screen as a title bar above a replaceable body, with an optional footer menu below,
 * and keeps that menu matched to the user, the business and the locations. The constructor builds
 * the bar and an empty body; setBody, addBarAction and showFooter then fill the page. Whatever
 * changes the bar's buttons ends in balanceBar, which keeps the title centred. The back arrow only
 * emits a signal, so the screen decides what going back means, while footer taps go straight to a
 * router.
 */
#include "core/widgets/screen_page.h"

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "core/widgets/app_footer_nav.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Height of the action buttons and their least width, both sides of the back arrow, and the least
// width of the boxes beside the title.
constexpr int barButtonSize = 40;

} // namespace

ScreenPage::ScreenPage(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    // A QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    auto *bar = new QFrame(this);
    m_bar = bar;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(theme::titleBarHeight);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);

    // The back arrow at the left and the actions at the right sit in boxes
    // of one width, so the title stays centred.
    m_leading = new QWidget(bar);
    auto *leading = new QHBoxLayout(m_leading);
    leading->setContentsMargins(0, 0, 0, 0);
    m_back = new QToolButton(m_leading);
    m_back->setObjectName(QStringLiteral("titleBarBack"));
    m_back->setText(QStringLiteral("‹"));
    m_back->setFixedSize(barButtonSize, barButtonSize);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setVisible(false);
    connect(m_back, &QToolButton::clicked, this, &ScreenPage::backRequested);
    leading->addWidget(m_back);
    leading->addStretch(1);

    m_title = new QLabel(title, bar);
    m_title->setObjectName(QStringLiteral("titleBarText"));
    m_title->setAlignment(Qt::AlignCenter);

    m_trailing = new QWidget(bar);
    m_actions = new QHBoxLayout(m_trailing);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(4);
    m_actions->addStretch(1);

    barLayout->addWidget(m_leading);
    barLayout->addWidget(m_title, 1);
    barLayout->addWidget(m_trailing);
    balanceBar();

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(bar);
    m_body = new QWidget(this);
    m_layout->addWidget(m_body, 1);
}

void ScreenPage::setBarVisible(bool visible)
{
    m_bar->setVisible(visible);
}

// The page owns the action and the bar owns its button; callers keep the action and show, hide or
// trigger it through that. Without a tip the caption serves as one.
QAction *ScreenPage::addBarAction(const QString &objectName, const QString &text, const QString &toolTip)
{
    auto *action = new QAction(text, this);
    action->setObjectName(objectName);
    action->setToolTip(toolTip.isEmpty() ? text : toolTip);
    // A shortcut given to the action works only while the focus is in this page, which also needs
    // the addAction below.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    auto *button = new QToolButton(m_trailing);
    button->setObjectName(QStringLiteral("titleBarAction"));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFixedHeight(barButtonSize);
    button->setMinimumWidth(barButtonSize);
    button->setCursor(Qt::PointingHandCursor);
    // A caption in words ("+ Add", "Manage Expenses") is drawn at the bar's
    // text size; an icon alone keeps the icon size.
    button->setProperty("barText", std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); }));
    // Tab reads the bar before the body, whenever the action is added: the
    // button comes after the bar's buttons before it (else the back arrow),
    // not at the end of the window's chain.
    QWidget *before = m_back;
    // The stretch at the front of the row has no widget, so the cast gives null and skips it. With
    // two buttons there already, a third follows the second.
    for (int i = 0; i < m_actions->count(); ++i)
        if (auto *earlier = qobject_cast<QToolButton *>(m_actions->itemAt(i)->widget()))
            before = earlier;
    QWidget::setTabOrder(before, button);
    m_actions->addWidget(button);
    // A hidden action hides its button.
    connect(action, &QAction::changed, button, [this, action, button] {
        // isVisibleTo asks whether the button would show if the page did, so the comparison also
        // holds before the page is first shown. Changes other than visibility pass without a new
        // layout.
        if (button->isVisibleTo(this) != action->isVisible()) {
            button->setVisible(action->isVisible());
            balanceBar();
        }
    });
    balanceBar();
    return action;
}

// Null when the action was not added through addBarAction.
QToolButton *ScreenPage::barButton(const QAction *action) const
{
    const auto buttons = m_trailing->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolButton *button : buttons) {
        if (button->defaultAction() == action)
            return button;
    }
    return nullptr;
}

// Gives both side boxes the width that the actions need. Buttons 40 and 100 wide with the gap of 4
// make both boxes 144; without actions they stay at 40. The hint comes from the row's layout, not
// from the width fixed last time, so the boxes shrink again when an action is hidden.
void ScreenPage::balanceBar()
{
    // Style sheet sizes count in the size hint only after polishing.
    m_trailing->ensurePolished();
    for (QToolButton *button : m_trailing->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        button->ensurePolished();
    const int width = std::max(barButtonSize, m_trailing->sizeHint().width());
    m_leading->setFixedWidth(width);
    m_trailing->setFixedWidth(width);
}

QString ScreenPage::title() const
{
    return m_title->text();
}

void ScreenPage::setTitle(const QString &title)
{
    m_title->setText(title);
}

void ScreenPage::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
}

void ScreenPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The bar buttons have their styled size once the page is polished.
    balanceBar();
}

// The page takes over the new body and deletes the old one at once, so pointers into the old body
// end here. Passing the current body again changes nothing.
void ScreenPage::setBody(QWidget *body)
{
    if (body == m_body)
        return;
    // replaceWidget hands back the old widget's layout item: ours to delete.
    delete m_layout->replaceWidget(m_body, body);
    delete m_body;
    m_body = body;
    m_layout->setStretchFactor(m_body, 1);
}

// Sets the child a little above the middle: of 300 spare pixels, 100 go above it and 200 below.
// The column's name is made from the child's at this moment, so name the child first.
QWidget *ScreenPage::centred(QWidget *child)
{
    auto *column = new QWidget;
    column->setObjectName(child->objectName() + QStringLiteral("Column"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(child);
    layout->addStretch(2);
    return column;
}

// Does nothing when the screen is in no router.
void ScreenPage::popRoute(QWidget *screen)
{
    if (Router *router = Router::of(screen))
        router->pop();
}

// Only the first call counts; later ones keep the first footer, even with another router.
void ScreenPage::showFooter(SharedData &data, Router *router)
{
    if (m_footer)
        return;
    m_footer = makeFooterNav(this, data, router);
    m_layout->addWidget(m_footer);
}

// A snapshot of what the menu depends on. Without a user or a business, the role or the modules
// keep their defaults.
FooterNavInputs footerNavInputs(SharedData &data)
{
    FooterNavInputs inputs;
    const AppStateNotifier *state = data.appStateProvider();
    inputs.signedIn = state && state->state().status == AuthStatus::authenticated;
    if (const auto &user = data.currentUserProvider())
        inputs.role = user->role;
    if (const auto &business = data.businessProvider())
        inputs.modules = business->modules;
    try {
        inputs.pinnedToWarehouse = data.pinnedWarehouseProvider().has_value();
    } catch (...) {
        inputs.pinnedToWarehouse = false; // an unreadable location list pins nobody
    }
    return inputs;
}

AppFooterNav *makeFooterNav(QWidget *screen, SharedData &data, Router *router)
{
    auto *footer = new AppFooterNav(screen);
    QPointer<Router> given(router);
    QPointer<QWidget> owner(screen);
    // The given router is used while it lives. Otherwise the screen's own is looked up at the tap,
    // not now, so the footer may be made before the screen is in a router.
    QObject::connect(footer, &AppFooterNav::navigate, footer, [given, owner](const QString &route) {
        Router *to = given ? given.data() : (owner ? Router::of(owner) : nullptr);
        if (to)
            to->go(route);
    });
    // Holds `data` by reference, so it must outlive the footer. The connections below have the
    // footer as context and end with it.
    const auto update = [footer, &data] { footer->setInputs(footerNavInputs(data)); };
    QObject::connect(&data, &SharedData::businessChanged, footer, update);
    QObject::connect(&data, &SharedData::currentUserChanged, footer, update);
    QObject::connect(&data.locationsProvider(), &SharedValue::changed, footer, update);
    if (AppStateNotifier *state = data.appStateProvider())
        QObject::connect(state, &AppStateNotifier::changed, footer, update);
    // The signals only tell of later changes; this fills the menu for the first time.
    update();
    return footer;
}
