#pragma once

// The stock the stock screens show, read off the interface thread: the
// business's items and batches are read on a worker with a connection of
// their own, scoped to the location there and worked into the product list
// (stock and expiry status, options, counts) there too; the screen takes the
// finished value. It reads again when it is asked to, when the business or
// the location scope changes, and after a refresh that wrote the stock
// tables. When the shared lists already hold that stock as the store has
// it, their records are taken (not read a second time) and only the
// product list is made on a worker. While a read runs the last value stays
// shown, and a read overtaken by a later one is dropped.

#include "features/inventory/stock_rules.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroFwd>

class SharedData;

struct StockView
{
    // The in-scope items (raw materials included) and batches.
    QList<InventoryItem> scoped;
    QList<InventoryBatch> batches;
    // The product list of the stock screen.
    stockrules::Overview overview;
};

class StockReader : public QObject
{
    Q_OBJECT
public:
    explicit StockReader(SharedData &data, QObject *parent = nullptr);

    const StockView &view() const { return m_view; }
    // A value was read at least once (for this business).
    bool hasValue() const { return m_hasValue; }
    // A read is on its way.
    bool reading() const { return m_taken != m_generation; }
    // The last read failed (its reason); the last value stays.
    const QString &failure() const { return m_failure; }

    // Reads again (off the interface thread).
    void reload();
    // Reads again only when the stock tables were written since the last
    // read (a show of the screen).
    void reloadIfChanged();

signals:
    // A read ended: view(), hasValue() or failure() changed.
    void changed();

private:
    // Reads the stock, or takes `shared` (the items in scope and batches
    // the shared lists hold), and makes the view on a worker.
    static QCoro::Task<void> read(QPointer<StockReader> self, quint64 generation, QString bizId,
                                  std::optional<QString> location, QSet<QString> warehouses,
                                  std::optional<std::pair<QList<InventoryItem>, QList<InventoryBatch>>> shared);
    void take(quint64 generation, StockView view, const QString &failure);

    SharedData &m_data;
    StockView m_view;
    bool m_hasValue = false;
    QString m_failure;
    quint64 m_loadedAt = 0;
    quint64 m_generation = 0;
    quint64 m_taken = 0;
};
