#pragma once

// "/stock-count": the shelves of one branch counted against what is stored
// there, and the differences corrected in one step.

#include "core/router/router.h"
#include "core/widgets/rebuild_guard.h"
#include "shared/utils/record_ref.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class EmptyState;
class QLabel;
class QLineEdit;
class ProductGrid;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class SharedData;
class AppDatabase;
struct InventoryItem;

class StockCountScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StockCountScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~StockCountScreen() override;

    std::optional<QString> selectedLocation() const { return m_location; }
    void selectLocation(const QString &id);
    // The figure of an item at the selected branch (0 without one).
    int systemFigure(const QString &itemId) const { return m_figures.value(itemId, 0); }
    const QHash<QString, QString> &counts() const { return m_counts; }

    // Named "countSearch", "countSubmit", "countList" (the scroll area over
    // "countGrid"); chips "locationChip" with the property "locationId";
    // each row "countRow" and its field "countField" with the property
    // "itemId". Rows are made as they come into view; the typed counts are
    // kept by item id, not in the rows.
    void submit();
    // The row of a shown item, made now if it was not yet (null when the
    // item is not shown).
    QWidget *rowOf(const QString &itemId);

protected:
    // Tab and Shift+Tab from a count go to the next and previous row's
    // count (from the search to the first, back from the button to the
    // last), made and scrolled to.
    bool focusNextPrevChild(bool next) override;

private:
    void showChips();
    void refreshFigures();
    void showRows();
    void buildRows();
    // Gives the keyboard to the count of the shown row `index`.
    void focusCount(int index);
    // The shown row whose count holds the focus, or -1.
    int focusedRow() const;
    void updateSubmit();
    // The countable items, sorted again only when the item list changed.
    const QList<RecordRef<InventoryItem>> &countableItems();

    ScreenArgs m_args;
    SharedData &m_data;
    std::optional<QString> m_location;
    QHash<QString, QString> m_counts;
    QHash<QString, int> m_figures;
    QWidget *m_chipHost;
    QLineEdit *m_search;
    QStackedWidget *m_stack;
    EmptyState *m_noLocation;
    EmptyState *m_noItems;
    QScrollArea *m_scroll;
    ProductGrid *m_grid;
    // The items of the list m_countableFrom, by pointer.
    QList<RecordRef<InventoryItem>> m_shown;
    QList<RecordRef<InventoryItem>> m_countable;
    QList<InventoryItem> m_countableFrom; // the item list m_countable was made from
    AppButton *m_submit;
    QList<QPushButton *> m_chips;
    RebuildGuard m_rebuild;
};
