#pragma once

// "New Product": a stock item with its description, unit, prices and
// barcode, how it is tracked ("None", "Quick" or "Full" serial tracking)
// and its opening stock as a first batch. The optional groups the business
// keeps up front stand in the form, the others under "More options". A name
// already in use asks first ("Item already exists"): add the opening stock
// to that item, or create a separate one.

#include "core/router/router.h"
#include "core/widgets/bottom_sheet.h"
#include "features/inventory/product_form_rules.h"
#include "shared/utils/date_time.h"

#include <QMap>

#include <optional>

class AffixField;
class AmountField;
class AppButton;
class NamePicker;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SegmentToggle;
class SharedData;
class SuggestionChips;
class ToggleSwitch;
struct StockView;

class NewProductSheet : public BottomSheet
{
    Q_OBJECT
public:
    // `stock`: what the stock screen read, for the suggestions (none: the
    // shared item list).
    NewProductSheet(QWidget *from, const ScreenArgs &args, const QString &initialBarcode = {},
                    const StockView *stock = nullptr);

    // Saves (asking first about a name in use); closes on success.
    void save();
    void setSerialMode(productform::SerialMode mode);
    productform::SerialMode serialMode() const { return m_mode; }
    void setExpiry(const std::optional<DateTime> &expiry);
    void setMoreOptionsOpen(bool open);
    bool moreOptionsOpen() const;
    // The location the opening batch goes to (none: the default location).
    std::optional<QString> location() const { return m_location; }

    // After the sheet closed: the serialized item whose units come next.
    std::optional<QString> addUnitsFor() const { return m_addUnitsFor; }

    // Whether a group's fields stand up front ("type", "sizeColor", ...).
    bool upFront(const QString &key) const { return m_config.value(key); }

private:
    productform::NewProductInput input() const;
    void updateSerialBox();
    void updateExpiryTile();
    void pickExpiry();

    ScreenArgs m_args;
    SharedData &m_data;
    QMap<QString, bool> m_config;
    productform::SerialMode m_mode = productform::SerialMode::none;
    std::optional<DateTime> m_expiry;
    std::optional<QString> m_location;
    std::optional<QString> m_addUnitsFor;

    QLineEdit *m_name = nullptr;
    NamePicker *m_category = nullptr;
    QLineEdit *m_brand = nullptr;
    QPlainTextEdit *m_description = nullptr;
    NamePicker *m_unit = nullptr;
    AffixField *m_openingQty = nullptr;
    AmountField *m_cost = nullptr;
    AmountField *m_selling = nullptr;
    QLineEdit *m_barcode = nullptr;
    QLineEdit *m_type = nullptr;
    QLineEdit *m_size = nullptr;
    QLineEdit *m_color = nullptr;
    AmountField *m_wholesale = nullptr;
    AffixField *m_piecesPerCarton = nullptr;
    QPushButton *m_expiryFront = nullptr;
    QPushButton *m_expiryFolded = nullptr;
    QPushButton *m_foldToggle = nullptr;
    QWidget *m_fold = nullptr;
    QWidget *m_serialBox = nullptr;
    SegmentToggle *m_serialToggle = nullptr;
    QLabel *m_serialNote = nullptr;
    QWidget *m_requireRow = nullptr;
    ToggleSwitch *m_require = nullptr;
    QComboBox *m_locationBox = nullptr;
    AppButton *m_saveButton = nullptr;
};
