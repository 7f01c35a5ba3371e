#pragma once

// Moving a quantity of one batch, or one serialized unit, to another branch,
// then the offer of a waybill for the goods on the way.
//
//     const bool moved = co_await inventory::transferStock(this, args, batch, std::nullopt);
//
// Answers true once the stock moved; the waybill offer runs on after that,
// over the window.

#include "core/router/router.h"
#include "core/widgets/bottom_sheet.h"
#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QString>

#include <optional>

class AppButton;
class QLabel;
class QLineEdit;
class QPushButton;
struct Business;
struct Waybill;

class TransferStockSheet : public BottomSheet
{
    Q_OBJECT
public:
    TransferStockSheet(QWidget *from, const ScreenArgs &args, std::optional<InventoryBatch> batch,
                       std::optional<DeviceUnit> unit);

    std::optional<QString> fromLocationId() const;
    // After a completed transfer: the destination and the quantity moved.
    const QString &destination() const { return m_destination; }
    int movedQty() const { return m_moved; }
    // The key the batch's move went with (empty for a unit): its waybill
    // is tied to it.
    const QString &requestKey() const { return m_requestKey; }
    QString note() const;

    // Named "transferQty" (batch mode), "transferNote" and "transferSubmit";
    // the chips "locationChip", each with the property "locationId".
    void choose(const QString &locationId);

private:
    void submit();
    // The batch as stored now, its maximum shown.
    void followBatch();

    ScreenArgs m_args;
    std::optional<InventoryBatch> m_batch;
    std::optional<DeviceUnit> m_unit;
    QLineEdit *m_qty = nullptr;
    QLabel *m_maxLabel = nullptr;
    QLineEdit *m_note = nullptr;
    AppButton *m_submit = nullptr;
    QList<QPushButton *> m_chips;
    QString m_destination;
    int m_moved = 0;
    QString m_requestKey;
};

namespace inventory {

QCoro::Task<bool> transferStock(QWidget *from, ScreenArgs args, std::optional<InventoryBatch> batch,
                                std::optional<DeviceUnit> unit);


} // namespace inventory
