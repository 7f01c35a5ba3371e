#pragma once

// "Restock": the user picks an item that came in (search by name, category
// or barcode; each with its figure in stock in the location scope), enters
// the quantity (in pieces, or in cartons for an item sold by the carton),
// optionally the cost, the batch's expiry date and, with the warehouse
// module, the supplier; "+ Add to Stock" adds one batch at the default
// restock location. A serialized item goes on to its add units sheet.

#include "core/router/router.h"
#include "core/widgets/bottom_sheet.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/date_time.h"

#include <QHash>

#include <optional>

class AffixField;
class AppButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SegmentToggle;
class SharedData;
struct StockView;

class RestockSheet : public BottomSheet
{
    Q_OBJECT
public:
    static inline const QString cartons = QStringLiteral("Cartons");
    static inline const QString pieces = QStringLiteral("Pieces");

    // `stock`: what the stock screen read (none: the shared lists).
    RestockSheet(QWidget *from, const ScreenArgs &args, const StockView *stock = nullptr);

    // The item the form is for (none: the picker shows).
    const std::optional<InventoryItem> &selected() const { return m_selected; }
    void select(const InventoryItem &item);
    // "Change": back to the picker.
    void changeItem();
    // "+ Add to Stock".
    void confirm();
    void setEntryMode(const QString &mode);
    QString entryMode() const { return m_mode; }
    void setExpiry(const std::optional<DateTime> &expiry);
    std::optional<QString> location() const { return m_location; }
    // The items the picker lists now.
    QList<InventoryItem> listed() const { return m_listed; }

    // After the sheet closed: the serialized item whose units come next.
    std::optional<QString> addUnitsFor() const { return m_addUnitsFor; }

protected:
    // Only the form of a picked item holds something typed; the search of
    // the picker is no change.
    bool hasUnsavedChanges() const override;

private:
    void rebuildPicker();
    void buildForm();
    void pickExpiry();
    void updateExpiryLine();
    std::optional<QString> defaultLocation() const;

    ScreenArgs m_args;
    SharedData &m_data;
    QList<InventoryItem> m_items;
    QHash<QString, qint64> m_stock;
    QList<InventoryItem> m_listed;
    std::optional<InventoryItem> m_selected;
    std::optional<DateTime> m_expiry;
    std::optional<QString> m_location;
    std::optional<QString> m_addUnitsFor;
    QString m_mode = cartons;

    QStackedWidget *m_faces = nullptr;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_list = nullptr;
    AppButton *m_cancel = nullptr;
    QWidget *m_form = nullptr;
    QVBoxLayout *m_formLayout = nullptr;
    AffixField *m_qty = nullptr;
    AffixField *m_cost = nullptr;
    QLabel *m_qtyCaption = nullptr;
    QLabel *m_costCaption = nullptr;
    QLineEdit *m_supplier = nullptr;
    QPushButton *m_expiryLine = nullptr;
    SegmentToggle *m_modeToggle = nullptr;
    AppButton *m_addButton = nullptr;
};
