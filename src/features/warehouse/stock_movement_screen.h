#pragma once

// "/stock-movement": the stock event log. The overview lists the newest 300
// events of a location (the route's extra, else the effective location) or
// of all, or of a chosen range of days, with a line saying so when the
// scope holds more; an item's ledger shows its events with a signed change
// and the running balance ending at its stock. Both export as the PDF
// report or a CSV file: an export holds every event of its scope and range,
// read and written on workers under a progress bar.

#include "core/router/router.h"
#include "features/warehouse/stock_movement_rules.h"
#include "shared/models/inventory_item.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class CardList;
class ListStateView;
class QAction;
class QLabel;
class QProgressBar;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;
class ScreenPage;
class SharedData;
class SuggestionKeys;
template<typename T>
class KeyedListModel;

namespace movementlog {
// One event of the overview with a key of its own (events have no id).
struct Entry
{
    QString key;
    StockMovement movement;
    // The key holds everything the event shows.
    friend bool operator==(const Entry &a, const Entry &b) { return a.key == b.key; }
};
} // namespace movementlog

class StockMovementScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StockMovementScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~StockMovementScreen() override;

    const std::optional<QString> &locationFilter() const { return m_locationFilter; }
    void setLocationFilter(const std::optional<QString> &locationId);
    void setRange(const std::optional<movementlog::DayRange> &range);
    void selectItem(const InventoryItem &item);
    void backToOverview();
    // The overview's events shown, newest first.
    QList<StockMovement> shownMovements() const;
    // The item ledger's rows shown (after the kind filter and the range).
    QList<movementlog::LedgerRow> shownLedger() const;
    void setKindFilter(const QString &kind);
    const std::optional<InventoryItem> &selectedItem() const { return m_item; }

    // "Download as PDF" (true) or "Download as CSV" (false).
    void exportLog(bool pdf);
    // The most events the overview lists.
    static constexpr int shownAtMost = 300;

signals:
    // The overview's newest read has ended (its rows shown, or failed).
    void overviewRead();

private:
    void load();
    void refreshIfStale();
    void loadItem();
    void showOverview();
    void showMatches();
    void showLocationChips();
    void showLedger();
    void updateBar();
    // The selected item's name now (its current copy in the scoped list).
    QString itemName() const;
    // The name of the location in scope now; none for all locations.
    std::optional<QString> placeName() const;
    // Whether the overview's held read holds every event of `range`.
    bool heldCovers(const std::optional<movementlog::DayRange> &range) const;

    SharedData &m_data;
    Router *m_router = nullptr;
    std::optional<QString> m_locationFilter;
    std::optional<QList<StockMovement>> m_movements;
    qint64 m_total = 0;                              // the events of the held read's scope and range
    std::optional<movementlog::DayRange> m_heldRange; // the held read's range
    quint64 m_loadGeneration = 0; // the newest read of the overview asked for
    std::optional<InventoryItem> m_item;
    std::optional<QList<StockMovement>> m_itemMovements;
    std::optional<qint64> m_scopedQty;
    QString m_kind = QStringLiteral("All");
    std::optional<movementlog::DayRange> m_range;
    bool m_exporting = false;
    QPointer<QWidget> m_openedBy; // what the ledger shown was opened from, on the overview
    bool m_openedByKeys = false;

    ScreenPage *m_page = nullptr;
    QAction *m_dateAction = nullptr;
    QAction *m_clearDateAction = nullptr;
    QAction *m_pdfAction = nullptr;
    QAction *m_csvAction = nullptr;
    QStackedWidget *m_views = nullptr;
    QLineEdit *m_search = nullptr;
    SuggestionKeys *m_searchKeys = nullptr;
    QVBoxLayout *m_matches = nullptr;
    QWidget *m_chipsHost = nullptr;
    QVBoxLayout *m_chips = nullptr;
    KeyedListModel<movementlog::Entry> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    QLabel *m_capLine = nullptr;
    QProgressBar *m_exportProgress = nullptr;
    QVBoxLayout *m_ledger = nullptr;
};
