#pragma once

// The menu item form: adds or edits one entry of the restaurant's menu.
// An entry is a dish cooked from a recipe (an item with ingredient lines,
// cooked now or later), a "Countable" item whose stock is one figure, or a
// "Not Countable" dish (a service) whose cost is followed as menu batches
// held by the service. An entry keeps its kind once saved: the kind switch
// is offered for a new entry only.

#include "core/router/router.h"
#include "core/widgets/bottom_sheet.h"
#include "features/restaurant/menu_rules.h"
#include "shared/models/server_records.h"
#include "shared/utils/date_time.h"

#include <QCoro/QCoroFwd>
#include <QPointer>

#include <optional>

class AffixField;
class AppButton;
class IngredientLines;
class NamePicker;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SegmentToggle;

class MenuItemForm : public BottomSheet
{
    Q_OBJECT
public:
    MenuItemForm(QWidget *from, const ScreenArgs &args, std::optional<MenuRow> existing);

    bool isEdit() const { return m_existing.has_value(); }
    bool isRecipe() const { return m_isRecipe; }
    bool isCountable() const { return m_hasQty; }
    QString unit() const;
    const QList<MenuBatchValue> &batchHistory() const { return m_batchHistory; }
    // The batch panel's state: "loading", "failed" or "ready".
    QString batchState() const { return m_batchState; }

    void setKind(const QString &kind);
    void setCostKind(const QString &kind);
    void setBatchDate(const QDate &day);

    void save();
    void addIngredient();
    void openNewBatch();
    void closeBatch();
    // Reads the entry's menu batches from the service again.
    void reloadBatches();

private:
    void build();
    void loadExisting();
    void updateMode();
    void updateUnitCost();
    void rebuildBatchPanel();
    void pickDate();
    QCoro::Task<void> loadBatchHistory(QPointer<QWidget> self);
    bool stockTouched() const;
    InventoryItem itemToSave(const Business &business, const DateTime &now, double price) const;

    ScreenArgs m_args;
    SharedData &m_data;
    std::optional<MenuRow> m_existing;
    bool m_hasQty = false;
    bool m_cooked = true;
    bool m_isRecipe = false;
    double m_existingCost = 0;
    DateTime m_batchDate;
    bool m_datePicked = false;
    QString m_loadedBatchNo;
    QString m_initialQty;
    QString m_initialUnitCost;
    std::optional<DishRecipe> m_existingRecipe;
    QList<MenuBatchValue> m_batchHistory;
    bool m_batchBusy = false;
    QString m_batchState = QStringLiteral("ready");

    QLabel *m_title = nullptr;
    SegmentToggle *m_kind = nullptr;
    QLabel *m_kindNote = nullptr;
    QLineEdit *m_name = nullptr;
    QWidget *m_batchRow = nullptr;
    QPushButton *m_dateButton = nullptr;
    QLineEdit *m_batchNo = nullptr;
    NamePicker *m_unit = nullptr;
    AffixField *m_price = nullptr;
    QWidget *m_recipeSection = nullptr;
    IngredientLines *m_lines = nullptr;
    QLabel *m_perUnitNote = nullptr;
    AffixField *m_cookNow = nullptr;
    AffixField *m_laborCost = nullptr;
    QWidget *m_countableSection = nullptr;
    AffixField *m_qty = nullptr;
    SegmentToggle *m_costKind = nullptr;
    QWidget *m_cookedBox = nullptr;
    AffixField *m_batchCost = nullptr;
    QLabel *m_unitCostLine = nullptr;
    QWidget *m_boughtBox = nullptr;
    AffixField *m_unitCostDirect = nullptr;
    QWidget *m_notCountableSection = nullptr;
    QWidget *m_batchPanel = nullptr;
    QVBoxLayout *m_batchPanelLayout = nullptr;
    AffixField *m_newBatchCost = nullptr;
    AppButton *m_save = nullptr;
};
