#pragma once

// "/stock-count": the shelves of one branch counted against what is stored
// there, and the differences corrected in one step.

#include "core/router/router.h"
#include "core/widgets/rebuild_guard.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class EmptyState;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SharedData;
class AppDatabase;
struct InventoryItem;

class StockCountScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StockCountScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    std::optional<QString> selectedLocation() const { return m_location; }
    void selectLocation(const QString &id);
    // The figure of an item at the selected branch (0 without one).
    int systemFigure(const QString &itemId) const { return m_figures.value(itemId, 0); }
    const QHash<QString, QString> &counts() const { return m_counts; }

    // Named "countSearch", "countSubmit", "countList"; chips "locationChip"
    // with the property "locationId"; each row's field "countField" with the
    // property "itemId".
    void submit();

private:
    void showChips();
    void refreshFigures();
    void showRows();
    void buildRows();
    void updateSubmit();
    QList<InventoryItem> countableItems() const;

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
    QVBoxLayout *m_rows;
    AppButton *m_submit;
    QList<QPushButton *> m_chips;
    RebuildGuard m_rebuild;
};
