#pragma once

// The item detail sheet: one item's figures and its batches or units, with
// the actions the signed-in user may take (losses, batch edits and moves,
// units, label, edit, remove). Its figures follow the shared lists.

#include "core/router/router.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/rebuild_guard.h"
#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"

#include <QCoro/QCoroFwd>
#include <QList>

class AppButton;
class QComboBox;
class QDate;
class QPushButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// "Record Damage/Loss": reason, quantity and note.
class LossDialog : public BottomSheet
{
    Q_OBJECT
public:
    LossDialog(QWidget *from, const InventoryItem &item);
    // Named "lossReason", "lossQty", "lossNote", "lossRecord".
    QString reason() const;
    QString typedQty() const;
    QString note() const;

private:
    QComboBox *m_reason;
    QLineEdit *m_qty;
    QLineEdit *m_note;
};

// "Edit batch": quantity and expiry date.
class BatchEditDialog : public BottomSheet
{
    Q_OBJECT
public:
    BatchEditDialog(QWidget *from, const InventoryBatch &batch);
    // Named "batchQty", "batchExpiry" (the date line), "batchSave".
    QString typedQty() const;
    std::optional<DateTime> expiry() const { return m_expiry; }
    void setExpiry(const QDate &day);

private:
    void showExpiry();

    std::optional<DateTime> m_expiry;
    QLineEdit *m_qty;
    QPushButton *m_date;
};

class ItemDetailSheet : public BottomSheet
{
    Q_OBJECT
public:
    ItemDetailSheet(QWidget *from, const ScreenArgs &args, const InventoryItem &item);

    // The item as shown: the in-scope copy of the shared list, else as opened.
    InventoryItem shownItem() const;
    const QList<DeviceUnit> &units() const { return m_units; }

    enum class Next { none, returns };
    Next next() const { return m_next; }
    const QString &returnUnitId() const { return m_returnUnitId; }

    // The actions, as their buttons do them. Named "detailRecordLoss",
    // "detailAddUnits", "detailPrintLabel", "detailEditItem",
    // "detailRemoveItem", "detailClose"; batch lines carry tool buttons with
    // accessible names "batchTransfer", "batchEdit", "batchDelete".
    void recordLoss();
    void removeItem();
    // The edit item form over this sheet: Escape from it comes back here,
    // to "Edit Item"; a saved item closes this sheet too.
    void editItem(AppButton *button);
    void editBatch(const InventoryBatch &batch);
    void deleteBatch(const InventoryBatch &batch);
    void transferBatch(const InventoryBatch &batch);
    void addUnits();
    void openUnit(const DeviceUnit &unit);

private:
    void rebuild();
    void build();
    void loadUnits();

    ScreenArgs m_args;
    InventoryItem m_item;
    QList<DeviceUnit> m_units;
    bool m_unitsLoading = false;
    Next m_next = Next::none;
    QString m_returnUnitId;
    QVBoxLayout *m_column = nullptr;
    RebuildGuard m_rebuild;
};
