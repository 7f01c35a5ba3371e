#pragma once

// The Menu tab: one scrolling column of section labels and tiles, chosen by
// menuEntries() for the signed-in user, the business and the pinned
// warehouse, and rebuilt whenever one of them changes. A tile pushes its
// route; the warehouse tile stacks the pinned warehouse's hub on the Menu
// tab, whose back arrow returns to the menu.

#include "features/menu/menu_rules.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class Router;
class SharedData;
class ScreenPage;
struct ScreenArgs;

class MenuScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MenuScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    // The entries shown now.
    const QList<MenuEntry> &entries() const { return m_entries; }

private:
    void rebuild();
    void open(const MenuEntry &entry);
    void openWarehouseHub(const Location &warehouse);

    SharedData &m_data;
    QPointer<Router> m_router;
    ScreenPage *m_page = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QList<MenuEntry> m_entries;
    bool m_built = false;
};
