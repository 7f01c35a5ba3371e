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

class EmptyState;
class QAction;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;
class ScreenPage;
class SharedData;
class StockReader;

class StockTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<InventoryItem> rows, bool owner);
    const QList<InventoryItem> &rows() const { return m_rows; }
    bool owner() const { return m_owner; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "Product", "Category", ... ("Cost Price" and "Margin" for the owner).
    static QStringList headings(bool owner);

private:
    QList<InventoryItem> m_rows;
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
    void rebuild();

    ScreenArgs m_args;
    SharedData &m_data;
    StockReader *m_reader;
    QString m_search;
    ScreenPage *m_page = nullptr;
    QAction *m_exportAction = nullptr;
    QLineEdit *m_searchField = nullptr;
    QStackedWidget *m_body = nullptr;
    QTableView *m_table = nullptr;
    StockTableModel *m_model = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_loading = nullptr;
};
