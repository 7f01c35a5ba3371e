#pragma once

// The serial number, model, condition and specifications of each unit sold
// of an item that captures them at sale:
//
//     const std::optional<CapturedUnits> captured = co_await captureDeviceDetails(this, lines, inventory);
//     // nothing: no line needed it; otherwise the new units by product id
//     // (possibly none, when every card was left blank)
//
// One card per unit of each cart line without a unit whose item has
// captureSerialAtSale. "Continue" is the only way out; a missing serial of
// an item that requires one is refused with a toast.

#include "features/checkout/checkout_math.h"
#include "features/checkout/device_spec_rows.h"
#include "shared/models/inventory_item.h"
#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QString>

#include <optional>

class QLineEdit;
struct CartItem;
class DateTime;

struct DeviceSlot
{
    QString productId;
    InventoryItem item;
    int number = 1; // from 1
    int count = 1;  // the line's qty
    QString serial;
    QString model;
    QString condition = QStringLiteral("new");
    QList<SpecRow> specs;
    bool modelTyped = false;

    // The name, or "<name> — unit 2 of 3" for lines of more than one.
    QString title() const;
};

class DeviceCaptureRules
{
public:
    static QStringList conditions(); // "new", "refurbished", "used"
    // The cards of the lines to capture, in cart order; empty: no sheet.
    static QList<DeviceSlot> buildSlots(const QList<CartItem> &lines, const QList<InventoryItem> &inventory);

    explicit DeviceCaptureRules(QList<DeviceSlot> cards);
    QList<DeviceSlot> &cards() { return m_slots; }
    const QList<DeviceSlot> &cards() const { return m_slots; }

    // The user edited the model of slot `index`: marks it typed and copies
    // the text to the next slot of the same product unless that one was
    // typed by hand. Returns the slot copied into, or -1.
    int modelEdited(int index, const QString &text);
    // The toast for the first slot that lacks a required serial, else empty.
    QString validate() const;
    // The units of the cards that hold anything, all stamped `now`.
    CapturedUnits build(const DateTime &now) const;

private:
    QList<DeviceSlot> m_slots;
};

class DeviceDetailsSheet : public BottomSheet
{
    Q_OBJECT
public:
    DeviceDetailsSheet(QWidget *from, QList<DeviceSlot> cards);
    const CapturedUnits &result() const { return m_result; }
    const DeviceCaptureRules &rules() const { return m_rules; }

protected:
    // Neither a click outside nor Escape closes it.
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makeCard(int index);
    void onContinue();

    DeviceCaptureRules m_rules;
    QList<QLineEdit *> m_modelFields;
    CapturedUnits m_result;
};

QCoro::Task<std::optional<CapturedUnits>> captureDeviceDetails(QWidget *from, const QList<CartItem> &lines,
                                                               const QList<InventoryItem> &inventory);
