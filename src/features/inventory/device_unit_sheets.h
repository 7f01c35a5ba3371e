#pragma once

// The sheets of serialized units: adding units to an item, a unit's detail
// with its history and actions, and the edit of a unit's description.

#include "core/router/router.h"
#include "core/widgets/bottom_sheet.h"
#include "features/inventory/stock_detail_rules.h"
#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"

#include <QCoro/QCoroFwd>
#include <QList>

class AppButton;
class AffixField;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SegmentToggle;
class SpecRowsEditor;

// "Add Units — <item>": serials scanned or typed one after another into a
// list, stored together by "Save All". A save that failed half way stores
// only the units still waiting when tried again.
class AddUnitsSheet : public BottomSheet
{
    Q_OBJECT
public:
    AddUnitsSheet(QWidget *from, const ScreenArgs &args, const InventoryItem &item);
    const stockdetail::AddUnitsList &list() const { return m_list; }
    std::optional<QString> targetLocation() const { return m_target; }

    // Named "unitSerial", "unitModel", "unitCondition", "unitCost",
    // "unitSell", "unitAddToList", "unitsSaveAll", "unitsCancel"; the spec
    // chips "specChip" (text "+ RAM" ...).
    void addToList();
    void saveAll();

protected:
    // A unit put on the list and not stored yet is a change, though the
    // fields were cleared for the next one.
    bool hasUnsavedChanges() const override;

private:
    void showList();

    ScreenArgs m_args;
    InventoryItem m_item;
    std::optional<QString> m_target;
    stockdetail::AddUnitsList m_list;
    QLineEdit *m_serial;
    QLineEdit *m_model;
    SegmentToggle *m_condition;
    SpecRowsEditor *m_specs;
    AffixField *m_cost;
    AffixField *m_sell;
    QVBoxLayout *m_prepared;
    AppButton *m_save;
};

// "Edit Unit — <item>": serial, model, condition, specs and the unit's own
// prices. Answers true after a save.
class EditUnitSheet : public BottomSheet
{
    Q_OBJECT
public:
    EditUnitSheet(QWidget *from, const ScreenArgs &args, const InventoryItem &item, const DeviceUnit &unit);
    // Named "editUnitSerial", "editUnitModel", "editUnitCondition",
    // "editUnitCost", "editUnitSell", "editUnitSave".
    void save();

private:
    ScreenArgs m_args;
    DeviceUnit m_unit;
    QString m_conditionValue;
    QString m_costOpened;
    QString m_sellOpened;
    QLineEdit *m_serial;
    QLineEdit *m_model;
    SegmentToggle *m_condition;
    SpecRowsEditor *m_specs;
    AffixField *m_cost;
    AffixField *m_sell;
    AppButton *m_save;
};

// A unit's figures, specs, history and the actions its status allows.
class UnitDetailSheet : public BottomSheet
{
    Q_OBJECT
public:
    UnitDetailSheet(QWidget *from, const ScreenArgs &args, const InventoryItem &item, const DeviceUnit &unit);
    const DeviceUnit &unit() const { return m_unit; }
    // The user chose "Process Return / Swap": the caller opens the returns screen.
    bool wantsReturn() const { return m_wantsReturn; }
    // The action buttons shown, by object name (stockdetail::unitActionName).
    QList<AppButton *> actionButtons() const { return m_actions; }

private:
    void rebuild();
    void loadHistory();
    void runStatusAction(stockdetail::UnitAction action);
    void transfer();
    void edit();

    ScreenArgs m_args;
    InventoryItem m_item;
    DeviceUnit m_unit;
    QList<DeviceUnitEvent> m_events;
    bool m_loading = true;
    bool m_wantsReturn = false;
    QVBoxLayout *m_column = nullptr;
    QList<AppButton *> m_actions;
};

namespace inventory {

QCoro::Task<void> openAddUnits(QWidget *from, ScreenArgs args, InventoryItem item);
// Answers true when the unit detail asked for the returns screen.
QCoro::Task<bool> openUnitDetail(QWidget *from, ScreenArgs args, InventoryItem item, DeviceUnit unit);

} // namespace inventory
