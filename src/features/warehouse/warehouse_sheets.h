#pragma once

// The sheets of a warehouse's stock page: receiving a delivery, dispatching
// goods to another location, and setting an item's counted quantity. Each
// opener answers whether something was recorded (the dispatch: its waybill).
//
//     const bool received = co_await warehouse::receiveGoods(this, m_data, m_warehouse);

#include "core/storage/stock_lines.h"
#include "core/widgets/bottom_sheet.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/waybill.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class AppButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SharedData;
class SuggestionKeys;

// A search over a list of items with up to 6 candidates under it; a
// candidate picked shows in a box with "Change". By keys as every search
// with suggestions (SuggestionKeys): Down to the candidates, Enter picks;
// Enter in the search with nothing to pick never sends the sheet (see
// setFinish).
class WarehouseItemPicker : public QWidget
{
    Q_OBJECT
public:
    // `withQuantity`: candidates and the pick show the quantity here.
    WarehouseItemPicker(const QString &searchName, const QString &hint, bool withQuantity, QWidget *parent = nullptr);

    void setItems(const QList<InventoryItem> &items);
    const std::optional<InventoryItem> &picked() const { return m_picked; }
    void clear();
    QLineEdit *search() const { return m_search; }
    // Where the keys go once a candidate is picked (the quantity).
    void setNext(QWidget *next) { m_next = next; }
    // Where Enter in an empty search hands the keys once `ready` (lines
    // made): the sheet's own button, which the next Enter presses.
    void setFinish(QWidget *button, std::function<bool()> ready);

signals:
    void changed();

private:
    void rebuild();

    bool m_withQuantity;
    QList<InventoryItem> m_items;
    std::optional<InventoryItem> m_picked;
    QLineEdit *m_search;
    QWidget *m_pickedBox;
    QLabel *m_pickedText;
    QVBoxLayout *m_candidates;
    SuggestionKeys *m_keys = nullptr;
    QPointer<QWidget> m_next;
    QPointer<QWidget> m_finish;
    std::function<bool()> m_ready;
};

class ReceiveGoodsSheet : public BottomSheet
{
    Q_OBJECT
public:
    ReceiveGoodsSheet(QWidget *from, SharedData &data, const Location &warehouse);

    const QList<WarehouseCartLine> &lines() const { return m_lines; }
    void addLine();
    void submit();

protected:
    // A line added to the delivery is a change, though it has no field.
    bool hasUnsavedChanges() const override;

private:
    void setNewProduct(bool on);
    void showLines();

    SharedData &m_data;
    Location m_warehouse;
    QList<WarehouseCartLine> m_lines;
    bool m_newProduct = false;
    QVBoxLayout *m_lineRows = nullptr;
    WarehouseItemPicker *m_picker = nullptr;
    QWidget *m_pickBlock = nullptr;
    QWidget *m_newBlock = nullptr;
    QLineEdit *m_productName = nullptr;
    QLineEdit *m_category = nullptr;
    QLineEdit *m_unit = nullptr;
    QLineEdit *m_qty = nullptr;
    QLineEdit *m_cost = nullptr;
    QLineEdit *m_supplier = nullptr;
    QLineEdit *m_note = nullptr;
    AppButton *m_submit = nullptr;
};

class DispatchSheet : public BottomSheet
{
    Q_OBJECT
public:
    DispatchSheet(QWidget *from, SharedData &data, const Location &warehouse, const QList<InventoryItem> &held);

    const QList<WarehouseDispatchLine> &lines() const { return m_lines; }
    const std::optional<Waybill> &waybill() const { return m_waybill; }
    void choose(const QString &locationId);
    void addLine();
    void submit();

protected:
    // A line added to the dispatch is a change, though it has no field.
    bool hasUnsavedChanges() const override;

private:
    void showLines();

    SharedData &m_data;
    Location m_warehouse;
    QList<WarehouseDispatchLine> m_lines;
    QString m_destination;
    std::optional<Waybill> m_waybill;
    QList<QPushButton *> m_chips;
    QVBoxLayout *m_lineRows = nullptr;
    WarehouseItemPicker *m_picker = nullptr;
    QLineEdit *m_qty = nullptr;
    QLineEdit *m_note = nullptr;
    AppButton *m_submit = nullptr;
};

class ManageStockSheet : public BottomSheet
{
    Q_OBJECT
public:
    ManageStockSheet(QWidget *from, SharedData &data, const Location &warehouse, const InventoryItem &item);

    void save();

private:
    SharedData &m_data;
    Location m_warehouse;
    InventoryItem m_item;
    QLineEdit *m_qty = nullptr;
    AppButton *m_save = nullptr;
};

namespace warehouse {

QCoro::Task<bool> receiveGoods(QWidget *from, SharedData &data, Location warehouse);
// The waybill of the goods sent, or nothing.
QCoro::Task<std::optional<Waybill>> dispatchGoods(QWidget *from, SharedData &data, Location warehouse,
                                                  QList<InventoryItem> held);
QCoro::Task<bool> manageStock(QWidget *from, SharedData &data, Location warehouse, InventoryItem item);
// Books a shipment's receipt at its destination by the signed-in user (once:
// the store reads the waybill's status again; online the service is asked
// first) and refreshes the lists. A refusal (received on another computer,
// cancelled) is its sentence; any other failure is "Failed. Try again.".
QCoro::Task<void> receiveShipment(SharedData &data, Waybill waybill);

} // namespace warehouse
