#pragma once

// The stock page of one warehouse: its figures, quick actions (receive,
// dispatch), its latest stock events, what it holds, and its waybill log
// with the receipt of shipments sent to it. A page without a route (see
// warehouse_pages.h).

#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/waybill.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <optional>

class AppButton;
class CardList;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ScreenPage;
class SharedData;
class StatCard;
struct StockMovement;
template<typename T>
class KeyedListModel;

class WarehouseInventoryScreen : public QWidget
{
    Q_OBJECT
public:
    WarehouseInventoryScreen(SharedData &data, const Location &warehouse, QWidget *parent = nullptr);
    ~WarehouseInventoryScreen() override;

    // Reads the items, batches, waybills and latest events again.
    void load();
    bool loaded() const { return m_loaded; }
    const QList<InventoryItem> &itemsHere() const { return m_items; }
    const QList<Waybill> &logShown() const;
    void setDirection(const QString &direction);
    void confirmReceipt(const Waybill &waybill);

    void receive();
    void dispatch();
    void manage(const InventoryItem &item);

signals:
    // A load ended with new lists on screen.
    void loadedChanged();

private:
    void show();
    void showMovements(const QList<StockMovement> &movements);

    SharedData &m_data;
    Location m_warehouse;
    bool m_loaded = false;
    quint64 m_loadGeneration = 0;
    // The store's change counter when the last load began: a refresh that
    // wrote stock events or waybills since (a pull) loads again.
    quint64 m_loadedAt = 0;
    QList<InventoryItem> m_items;
    QList<Waybill> m_waybills;
    QString m_direction;
    QSet<QString> m_confirming;

    ScreenPage *m_page = nullptr;
    QWidget *m_stats = nullptr;
    StatCard *m_value = nullptr;
    StatCard *m_products = nullptr;
    StatCard *m_low = nullptr;
    StatCard *m_out = nullptr;
    AppButton *m_receive = nullptr;
    AppButton *m_dispatch = nullptr;
    QVBoxLayout *m_movements = nullptr;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_stockHolder = nullptr;
    KeyedListModel<InventoryItem> *m_stockModel = nullptr;
    CardList *m_stockList = nullptr;
    QWidget *m_stockEmpty = nullptr;
    QWidget *m_stockLoading = nullptr;
    QList<QPushButton *> m_directionChips;
    KeyedListModel<Waybill> *m_logModel = nullptr;
    CardList *m_logList = nullptr;
    QWidget *m_logEmpty = nullptr;
};
