#pragma once

// The footer tab bar of the screens pushed outside the tab shell: Home,
// Stock (or Services), Sales and Menu, by role; absent unless someone is
// signed in. Its caller gives it the signed-in state, the user's role, the
// business's modules and whether the user is pinned to a warehouse, and
// answers navigate(route) by going to that route (replacing the current
// location, not pushing).

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "shared/models/app_user.h"

struct FooterNavInputs
{
    bool signedIn = false;          // the application's status is authenticated
    std::optional<UserRole> role;   // none: no user (counts as not a cashier)
    QStringList modules;            // the business's modules; empty: none given
    bool pinnedToWarehouse = false; // the user's own location is an active warehouse
};

struct FooterTab
{
    QString icon;
    QString caption;
    QString route;
    QString name; // object name of its button

    friend bool operator==(const FooterTab &, const FooterTab &) = default;
};

// Set (true) on a screen stacked inside the tab shell, which shows the tabs
// itself: a footer tab bar within that screen stays hidden.
inline constexpr char insideShellProperty[] = "tovraInsideShell";

// The tabs shown for these inputs, in order; none unless signed in.
QList<FooterTab> footerTabs(const FooterNavInputs &inputs);

class AppFooterNav : public QFrame
{
    Q_OBJECT
public:
    explicit AppFooterNav(QWidget *parent = nullptr);

    void setInputs(const FooterNavInputs &inputs);
    const FooterNavInputs &inputs() const { return m_inputs; }
    // Shown or hidden again: hidden with nobody signed in, and inside a
    // screen marked with insideShellProperty.
    void applyVisibility();
    // A screen may hide its bar for a while (a form over its list) and show
    // it again; inside the tab shell, or with nobody signed in, it stays
    // hidden all the same: the shell's own tabs are the one bar there.
    void setVisible(bool visible) override;
    const QList<FooterTab> &tabs() const { return m_tabs; }

signals:
    void navigate(const QString &route);

protected:
    bool event(QEvent *event) override;

private:
    bool mayShow() const;
    void rebuild();
    void rebuildButtons();

    FooterNavInputs m_inputs;
    QList<FooterTab> m_tabs;
};
