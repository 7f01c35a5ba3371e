#pragma once

// The sheets of the restaurant day: opening it (each countable item's
// prepped portions, each pot or tray dish's batch cost) and closing it
// (what is physically left, what is carried over, what is left of each
// batch), ending on the day's summary. Each answers true once it has done
// its work, so the banner reads the day again.

#include "core/router/router.h"
#include "core/widgets/bottom_sheet.h"
#include "features/restaurant/day_rules.h"
#include "shared/models/menu.h"
#include "shared/models/server_records.h"

#include <QCoro/QCoroFwd>
#include <QHash>
#include <QSet>

#include <optional>

class AffixField;
class AppButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SharedData;
struct InventoryItem;

class RestaurantOpenDaySheet : public BottomSheet
{
    Q_OBJECT
public:
    RestaurantOpenDaySheet(QWidget *from, SharedData &data);

    bool isLoading() const { return m_loading; }
    AppButton *openButton() const { return m_button; }
    // The fields of an item or a dish listed (null when it is not listed).
    QLineEdit *qtyField(const QString &itemId) const { return m_qty.value(itemId); }
    QLineEdit *costField(const QString &itemId) const { return m_cost.value(itemId); }
    QLineEdit *dishCostField(const QString &serviceId) const { return m_dishCost.value(serviceId); }

private:
    QCoro::Task<void> loadOpenBatches(QPointer<RestaurantOpenDaySheet> self);
    void build();
    void openDay();

    SharedData &m_data;
    QPointer<QWidget> m_from;
    QVBoxLayout *m_list;
    QWidget *m_scroll;
    QWidget *m_loadingLabel;
    QWidget *m_empty;
    AppButton *m_button;
    QSet<QString> m_dishesWithBatch;
    QList<InventoryItem> m_items;
    QList<Service> m_dishes;
    QHash<QString, QLineEdit *> m_qty;
    QHash<QString, QLineEdit *> m_cost;
    QHash<QString, QLineEdit *> m_dishCost;
    bool m_loading = true;
};

class RestaurantCloseDaySheet : public BottomSheet
{
    Q_OBJECT
public:
    RestaurantCloseDaySheet(QWidget *from, SharedData &data);

    bool hasLoaded() const { return m_lines.has_value() && m_batches.has_value(); }
    AppButton *closeButton() const { return m_button; }
    QLineEdit *countField(const QString &lineId) const { return m_count.value(lineId); }
    QCheckBox *carryBox(const QString &lineId) const { return m_carry.value(lineId); }
    QLineEdit *valueLeftField(const QString &batchId) const { return m_valueLeft.value(batchId); }
    // The summary once the day is closed.
    bool showsSummary() const { return m_summary.has_value(); }
    const QList<dayrules::DaySummaryLine> &summaryLines() const { return *m_summary; }
    const QList<dayrules::BatchSummaryLine> &batchSummaryLines() const { return m_batchSummary; }

protected:
    bool hasUnsavedChanges() const override;

private:
    QCoro::Task<void> load(QPointer<RestaurantCloseDaySheet> self);
    void buildForm();
    void buildSummary();
    void closeDay();
    // When a listed line is no longer open here (the service's copy, read
    // just now, is closed), lists the open lines again, keeping what was
    // typed for those still listed, and answers true.
    bool showOpenLinesIfClosedMeanwhile(const QString &bizId);
    const InventoryItem *itemFor(const DayLine &line) const;

    SharedData &m_data;
    QVBoxLayout *m_page;
    AppButton *m_button = nullptr;
    std::optional<QList<DayLine>> m_lines;
    std::optional<QList<MenuBatchValue>> m_batches;
    QList<InventoryItem> m_items; // the item list as last read
    QHash<QString, QLineEdit *> m_count;
    QHash<QString, QCheckBox *> m_carry;
    QHash<QString, QLineEdit *> m_valueLeft;
    std::optional<QList<dayrules::DaySummaryLine>> m_summary;
    QList<dayrules::BatchSummaryLine> m_batchSummary;
};

namespace daysheets {
// Each answers true when the sheet closed after doing its work.
QCoro::Task<bool> openDay(QWidget *from, SharedData &data);
QCoro::Task<bool> closeDay(QWidget *from, SharedData &data);
} // namespace daysheets
