#pragma once

// "/stock-table": the item list of the location scope as one wide table,
// one row per product (raw materials left out) and one column per field,
// the owner seeing cost and margin as well; a search by name, the summary
// of what is out of stock or low, and the export of the listed rows as a
// CSV file. Read off the interface thread (StockReader).

#include "core/router/router.h"

#include <QAbstractTableModel>
#include <QList>
#include <QWidget>

#include "shared/models/inventory_item.h"
#include "shared/utils/record_ref.h"

class EmptyState;
class QAction;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;
class ScreenPage;
class SharedData;
class StockReader;

// Every product of the last read, in the table's order, of which the rows
// whose name holds the search are listed. A new search or a new read
// changes the listed rows in place (one layout change, never a reset), so
// the view keeps its place: the current cell follows its row, and is
// cleared when its row is no longer listed.
class StockTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A new read: every product in the table's order (stockrules::tableRows
    // with no search); the search stays.
    void setItems(QList<RecordRef<InventoryItem>> products, bool owner);
    // Lists the products whose name holds `search` (ignoring case).
    void setSearch(const QString &search);
    const QString &search() const { return m_search; }
    // The listed rows, in order.
    QList<InventoryItem> rows() const;
    const InventoryItem &at(int row) const { return *m_all.at(m_shown.at(row)); }
    bool owner() const { return m_owner; }
    // "<n> products · <o> out of stock · <l> low stock" of the listed rows.
    QString summary() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "Product", "Category", ... ("Cost Price" and "Margin" for the owner).
    static QStringList headings(bool owner);

private:
    // The positions in `all` of the products the search lists.
    QList<int> matching(const QList<RecordRef<InventoryItem>> &all) const;
    // Lists `next` (positions in m_all, or in `all` when given, which then
    // replaces m_all); `rowAfter` holds the row each listed row moves to,
    // -1 when it goes.
    void relist(QList<int> next, const QList<int> &rowAfter, QList<RecordRef<InventoryItem>> *all = nullptr);

    // The records of the stock read, by pointer.
    QList<RecordRef<InventoryItem>> m_all;
    QList<int> m_shown;
    QString m_search;
    bool m_owner = false;
};

class StockTableScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StockTableScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    StockTableModel *model() const { return m_model; }
    StockReader &reader() const { return *m_reader; }
    QString summary() const;
    // Writes the listed rows as a CSV file where the user chooses.
    void exportRows();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A new read (or another user): the model takes the products.
    void rebuild();
    // The empty state, the loading line and the summary.
    void showRows();

    ScreenArgs m_args;
    SharedData &m_data;
    StockReader *m_reader;
    ScreenPage *m_page = nullptr;
    QAction *m_exportAction = nullptr;
    QLineEdit *m_searchField = nullptr;
    QStackedWidget *m_body = nullptr;
    QTableView *m_table = nullptr;
    StockTableModel *m_model = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_loading = nullptr;
};
