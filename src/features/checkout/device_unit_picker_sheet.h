#pragma once

// The unit being sold of a serialized item, chosen from the units in stock,
// then its model and specifications completed when it has neither:
//
//     std::optional<DeviceUnit> unit = co_await pickDeviceUnit(this, item);
//     if (!self || !unit) co_return;
//     const DeviceUnit ready = co_await maybeCaptureMissingSpecs(this, *unit);
//     if (!self) co_return;
//
// maybeCaptureMissingSpecs answers the stored unit after "Save", the given
// unit after "Skip" or a dismissal, and the given unit at once when it
// already has a model or a specification. A save that fails is said in a
// toast and the sheet stays open: details that were not stored never reach
// the cart as if they were.

#include "features/checkout/device_spec_rows.h"
#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"
#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

class AppButton;
class AppDatabase;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SharedData;

class UnitPickerRules
{
public:
    // Trimmed, lower-cased query in the serial or the model; empty keeps all.
    static QList<DeviceUnit> filter(const QList<DeviceUnit> &units, const QString &search);
    // "No units in stock." without any unit, else "No match.".
    static QString emptyText(bool anyUnits);
    // The serial, or "(no serial)".
    static QString rowTitle(const DeviceUnit &unit);
    // "<model> · <condition>", or the condition alone.
    static QString rowSub(const DeviceUnit &unit);
    static QString statusLabel(DeviceUnitStatus status);
    // The style sheet's name for the status's colour (the row's
    // "unitStatus" property).
    static QString statusKind(DeviceUnitStatus status);
};

class MissingSpecRules
{
public:
    static QStringList chipWords(); // RAM, Storage, Processor, Screen Size, Color, Battery
    // Neither a model nor any specification.
    static bool needsSheet(const DeviceUnit &unit);
    static QString title(const DeviceUnit &unit);
    // The unit with the trimmed model, the specs of the rows and updated now;
    // everything else kept.
    static DeviceUnit updated(const DeviceUnit &unit, const QString &model, const QList<SpecRow> &rows,
                              const DateTime &now);
};

// Lists the item's units in stock, read again whenever the shared lists'
// refresh step follows a write of the units (a pull that brought a unit sold
// on the other computer, a sale here): an open picker never offers a unit
// that is gone.
class DeviceUnitPickerSheet : public BottomSheet
{
    Q_OBJECT
public:
    DeviceUnitPickerSheet(QWidget *from, SharedData &data, const InventoryItem &item);
    const DeviceUnit &chosen() const { return m_chosen; }
    bool isLoading() const { return m_loading; }

private:
    void load();
    void rebuild();

    AppDatabase &m_store;
    InventoryItem m_item;
    quint64 m_readAt = 0; // the store's change counter when the units were read
    QLineEdit *m_search;
    QWidget *m_listHost;
    QVBoxLayout *m_list;
    QList<DeviceUnit> m_units;
    bool m_loading = true;
    DeviceUnit m_chosen;
};

class MissingSpecSheet : public BottomSheet
{
    Q_OBJECT
public:
    MissingSpecSheet(QWidget *from, AppDatabase &store, SharedData &data, const DeviceUnit &unit);
    const DeviceUnit &saved() const { return m_saved; }

private:
    void save();

    AppDatabase &m_store;
    SharedData &m_data;
    DeviceUnit m_unit;
    DeviceUnit m_saved;
    QLineEdit *m_model;
    SpecRowsEditor *m_specs;
    AppButton *m_save;
};

QCoro::Task<std::optional<DeviceUnit>> pickDeviceUnit(QWidget *from, SharedData &data, const InventoryItem &item);
QCoro::Task<DeviceUnit> maybeCaptureMissingSpecs(QWidget *from, SharedData &data, const DeviceUnit &unit);
// Both steps for a unit going into a cart: the unit picked and completed,
// or none when the picker was dismissed or `from` went meanwhile.
QCoro::Task<std::optional<DeviceUnit>> pickUnitForSale(QWidget *from, SharedData &data, InventoryItem item);
