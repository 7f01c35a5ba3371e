#pragma once

// "Edit <item>": the description and prices of a stock item. Stock, batches,
// tracking and the raw-material flag are not touched; the item is saved
// over its stored row read again. Answers true after a save.

#include "core/router/router.h"
#include "core/widgets/bottom_sheet.h"
#include "features/inventory/stock_detail_rules.h"
#include "shared/models/inventory_item.h"

#include <QCoro/QCoroFwd>

class AffixField;
class AppButton;
class NamePicker;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class EditItemSheet : public BottomSheet
{
    Q_OBJECT
public:
    EditItemSheet(QWidget *from, const ScreenArgs &args, const InventoryItem &item);

    stockdetail::EditItemForm form() const;
    bool foldOpen() const { return m_foldOpen; }
    // Named "editName", "editCategory", "editBrand", "editDescription",
    // "editBarcode", "editGenerateBarcode", "editType", "editSize",
    // "editColor", "editWholesale", "editPiecesPerCarton", "editUnit",
    // "editLowAlert", "editCost", "editSell", "editFold", "editSave".
    void save();

private:
    void setFold(bool open);

    ScreenArgs m_args;
    InventoryItem m_item;
    stockdetail::EditItemForm m_opened;
    bool m_foldOpen = false;
    QLineEdit *m_name;
    NamePicker *m_category;
    QLineEdit *m_brand;
    QPlainTextEdit *m_description;
    QLineEdit *m_barcode;
    QLineEdit *m_type;
    QLineEdit *m_size;
    QLineEdit *m_color;
    AffixField *m_wholesale;
    AffixField *m_pieces;
    NamePicker *m_unit;
    AffixField *m_low;
    AffixField *m_cost;
    AffixField *m_sell;
    QPushButton *m_fold;
    QWidget *m_foldHost;
    AppButton *m_save;
};

namespace inventory {
// Whether the item was saved.
QCoro::Task<bool> openEditItem(QWidget *from, ScreenArgs args, InventoryItem item);
} // namespace inventory
