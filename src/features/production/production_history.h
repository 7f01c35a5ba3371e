#pragma once

// The run history: runs awaiting output first, then the others, newest
// first, with a search; output recorded, pending runs deleted and completed
// runs voided from their rows. It reads a page of the newest runs and every
// run still waiting, never the whole history.

#include "core/widgets/bottom_sheet.h"
#include "shared/models/production_batch.h"

#include <QWidget>

#include <optional>

class AffixField;
class AppButton;
class CardList;
class ListStateView;
class QLineEdit;
class QPushButton;
class SharedData;
template<typename T>
class KeyedListModel;

class ProductionHistoryList : public QWidget
{
    Q_OBJECT
public:
    // How many of the newest runs the list reads.
    static constexpr int pageSize = 200;

    explicit ProductionHistoryList(SharedData &data, QWidget *parent = nullptr);
    ~ProductionHistoryList() override;

    const QList<ProductionBatch> &shown() const;
    CardList *list() const { return m_list; }
    void reload();
    void recordOutput(const ProductionBatch &run);
    void deleteRun(const ProductionBatch &run);
    void voidRun(const ProductionBatch &run);

private:
    void showList();

    SharedData &m_data;
    QString m_search;
    QList<ProductionBatch> m_runs;
    quint64 m_loadedAt = 0;
    QLineEdit *m_searchField = nullptr;
    KeyedListModel<ProductionBatch> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
};

// "Production History": the list as a page of its own.
class ProductionHistoryScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ProductionHistoryScreen(SharedData &data, QWidget *parent = nullptr);
    ProductionHistoryList *history() const { return m_history; }

private:
    ProductionHistoryList *m_history = nullptr;
};

// "Record Output": the quantity a pending run made, its costs, price and dates.
class RecordOutputSheet : public BottomSheet
{
    Q_OBJECT
public:
    RecordOutputSheet(QWidget *from, SharedData &data, const ProductionBatch &run);

    void save();

private:
    void recomputeCost();
    void showDates();

    SharedData &m_data;
    ProductionBatch m_run;
    DateTime m_made;
    std::optional<QDate> m_expiry;
    QLineEdit *m_qty = nullptr;
    AffixField *m_otherCost = nullptr;
    AffixField *m_unitCost = nullptr;
    AffixField *m_price = nullptr;
    QPushButton *m_madeRow = nullptr;
    QPushButton *m_expiryRow = nullptr;
    QPushButton *m_expiryClear = nullptr;
    AppButton *m_save = nullptr;
};
