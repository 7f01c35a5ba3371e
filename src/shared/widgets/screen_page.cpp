/*
 * Builds the frame around a screen's content and the footer tab bar that follows the shared state.
 * The constructor stacks the title bar over an empty body, setBody() swaps that body, and
 * setFooterVisible() adds or deletes the footer below it. makeFooterNav() connects the footer to
 * the shared data's signals, and on every signal footerNavInputs() reads the state afresh instead
 * of patching the old inputs.
 */
#include "shared/widgets/screen_page.h"

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/widgets/app_footer_nav.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

ScreenPage::ScreenPage(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(56);
    auto *barLayout = new QHBoxLayout(bar);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("titleBarBack"));
    back->setText(QStringLiteral("‹"));
    back->setFixedSize(40, 40);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &ScreenPage::backRequested);
    m_back = back;
    // The same room at the right keeps the title centred.
    auto *balance = new QWidget(bar);
    balance->setFixedSize(40, 40);
    m_title = new QLabel(title, bar);
    m_title->setObjectName(QStringLiteral("titleBarText"));
    m_title->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(back);
    barLayout->addWidget(m_title, 1);
    barLayout->addWidget(balance);
    back->setVisible(false);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(bar);
    // An empty widget holds the place, so setBody() has something to replace from the first call
    // on.
    m_body = new QWidget(this);
    m_layout->addWidget(m_body, 1);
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

void ScreenPage::setBody(QWidget *body)
{
    // Without this check, setting the current body again would delete the widget that is meant to
    // stay.
    if (body == m_body)
        return;
    m_layout->replaceWidget(m_body, body);
    // The old body goes at once, so a pointer kept from body() is invalid after this call.
    delete m_body;
    m_body = body;
    m_layout->setStretchFactor(m_body, 1);
}

QWidget *ScreenPage::centred(QWidget *child)
{
    auto *column = new QWidget;
    column->setObjectName(child->objectName() + QStringLiteral("Column"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // The spare height is split one to two: with 300 pixels left over, 100 go above the child and
    // 200 below.
    layout->addStretch(1);
    layout->addWidget(child);
    layout->addStretch(2);
    return column;
}

void ScreenPage::popRoute(QWidget *screen)
{
    if (Router *router = Router::of(screen))
        router->pop();
}

void ScreenPage::setFooterVisible(bool visible)
{
    if (!visible) {
        // Deleting the footer also takes it out of the layout and ends its connections, as it is
        // their receiver.
        delete m_footer;
        m_footer = nullptr;
        return;
    }
    if (m_footer)
        return;
    m_footer = makeFooterNav(this, SharedData::instance());
    m_layout->addWidget(m_footer);
}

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
        // This read can throw. Catching it here keeps the exception out of the signal handlers
        // that call this function.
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
    QObject::connect(footer, &AppFooterNav::navigate, footer, [given, owner](const QString &route) {
        // The router is looked up at the tap, so a footer may be made before its screen is placed
        // under a router. A given router that has since been destroyed reads as null, and the
        // screen's own is used.
        Router *to = given ? given.data() : (owner ? Router::of(owner) : nullptr);
        if (to)
            to->go(route);
    });
    const auto update = [footer, &data] { footer->setInputs(footerNavInputs(data)); };
    QObject::connect(&data, &SharedData::businessChanged, footer, update);
    QObject::connect(&data, &SharedData::currentUserChanged, footer, update);
    QObject::connect(&data.locationsProvider(), &SharedValue::changed, footer, update);
    if (AppStateNotifier *state = data.appStateProvider())
        QObject::connect(state, &AppStateNotifier::changed, footer, update);
    // The signals report later changes only, so the first inputs are set by hand.
    update();
    return footer;
}
