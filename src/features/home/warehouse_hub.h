#pragma once

// The landing page of one warehouse: what a warehouse is for, "Manage
// Stock" and its own audit trail. Pushed as a page (no route) by whoever
// offers the warehouse; a user bound to another location sees "Access
// Restricted".
//
//     openWarehouseHub(this, data, warehouse);

#include "shared/models/location.h"

#include <QWidget>

class QVBoxLayout;
class SharedData;

class WarehouseHubScreen : public QWidget
{
    Q_OBJECT
public:
    WarehouseHubScreen(const Location &warehouse, SharedData &data, QWidget *parent = nullptr);

    bool restricted() const { return m_restricted; }

private:
    void rebuild();

    Location m_warehouse;
    SharedData &m_data;
    QVBoxLayout *m_layout = nullptr;
    bool m_restricted = false;
};

// Pushes the hub of `warehouse` over the screen holding `from`.
void openWarehouseHub(QWidget *from, SharedData &data, const Location &warehouse);
