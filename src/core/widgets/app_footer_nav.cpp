/*
 * Turns the session inputs into a row of tab buttons and emits each press as a route, leaving the
 * navigation to whoever is connected. New inputs pass through footerTabs, and the buttons are
 * remade only when its list differs from the one held. Visibility is decided apart from that:
 * show() goes through setVisible, where mayShow can turn it down.
 */
#include "core/widgets/app_footer_nav.h"

#include "core/router/shell_tabs.h"
#include "core/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QList<FooterTab> footerTabs(const FooterNavInputs &inputs)
{
    if (!inputs.signedIn)
        return {};
    // The same captions and icons as the tab shell's tabs.
    const auto tab = [&inputs](int branch, const QString &route, const QString &name) {
        // The branch and modules decide only the icon and caption; the route and object name stay
        // as passed.
        const ShellTab look = shellTab(branch, inputs.modules);
        return FooterTab{look.icon, look.label, route, name};
    };
    const FooterTab home = tab(0, QStringLiteral("/home"), QStringLiteral("footerHome"));
    const FooterTab stock = tab(1, QStringLiteral("/stock"), QStringLiteral("footerStock"));
    const FooterTab sales = tab(2, QStringLiteral("/sales"), QStringLiteral("footerSales"));
    const FooterTab menu = tab(3, QStringLiteral("/menu"), QStringLiteral("footerMenu"));

    // Tested first, so a cashier pinned to a warehouse gets sales and menu, not home and stock.
    // With no role set this is false and the later cases apply.
    if (inputs.role == UserRole::cashier)
        return {sales, menu};
    if (inputs.pinnedToWarehouse)
        return {home, stock, menu};
    return {home, stock, sales, menu};
}

AppFooterNav::AppFooterNav(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("footerNav"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(theme::footerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    rebuild();
}

void AppFooterNav::setInputs(const FooterNavInputs &inputs)
{
    m_inputs = inputs;
    rebuild();
}

void AppFooterNav::rebuild()
{
    const QList<FooterTab> tabs = footerTabs(m_inputs);
    if (tabs != m_tabs || layout()->count() != tabs.size()) {
        m_tabs = tabs;
        rebuildButtons();
    }
    applyVisibility();
}

void AppFooterNav::applyVisibility()
{
    // Nobody signed in: the bar takes no space. A bar without a parent is
    // only hidden, never shown as a window of its own; it shows once it has
    // one. Inside the tab shell the shell's own tabs show.
    if (!mayShow())
        hide();
    else if (parentWidget())
        show();
}

bool AppFooterNav::mayShow() const
{
    bool insideShell = false;
    // Starts at the parent and climbs, so a mark at any height above the bar counts.
    for (const QWidget *w = parentWidget(); w && !insideShell; w = w->parentWidget())
        insideShell = w->property(insideShellProperty).toBool();
    return !m_tabs.isEmpty() && !insideShell && parentWidget();
}

void AppFooterNav::setVisible(bool visible)
{
    QFrame::setVisible(visible && mayShow());
}

bool AppFooterNav::event(QEvent *event)
{
    const bool handled = QFrame::event(event);
    // Qt hides a widget as it changes parent, so the bar has to be shown again here if it may.
    if (event->type() == QEvent::ParentChange)
        applyVisibility();
    return handled;
}

void AppFooterNav::rebuildButtons()
{
    // takeAt hands over the item, and the button is reached through it, so the button goes first,
    // taking its labels and column along.
    while (QLayoutItem *item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const FooterTab &tab : m_tabs) {
        auto *button = new QPushButton(this);
        button->setObjectName(tab.name);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The button has no text of its own, as the caption is a child label, so screen readers
        // need this name.
        button->setAccessibleName(tab.caption);
        auto *column = new QVBoxLayout(button);
        column->setContentsMargins(0, 6, 0, 6);
        column->setSpacing(2);
        auto *icon = new QLabel(tab.icon, button);
        icon->setObjectName(QStringLiteral("footerIcon"));
        auto *caption = new QLabel(tab.caption, button);
        caption->setObjectName(QStringLiteral("footerCaption"));
        for (QLabel *label : {icon, caption}) {
            label->setAlignment(Qt::AlignCenter);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(label);
        }
        // Equal stretch shares the width evenly: four tabs in a 400 px bar get 100 px each.
        static_cast<QHBoxLayout *>(layout())->addWidget(button, 1);
        // The handler keeps its own copy, because `tab` refers into m_tabs, which a later rebuild
        // replaces.
        const QString route = tab.route;
        connect(button, &QPushButton::clicked, this, [this, route] { emit navigate(route); });
    }
}
