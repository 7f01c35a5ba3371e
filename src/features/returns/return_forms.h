#pragma once

// The two forms of the returns screen: what happens to a sold unit brought
// back (refund, swap, exchange, repair hold) and to goods sold by quantity
// (return, exchange). Each records through the store, or opens the exchange
// screen, and calls `done` once something was recorded.
//
// Named controls: tiles "kindTile" (property kind), chips "reasonChip",
// "reasonField", "refundField", "noteField", "confirmReturn"; the unit form's
// replacement rows "replacementUnit" (property unitId); the goods form's
// "qtyField", "qtyLeft" and "restockSwitch".

#include "core/router/router.h"
#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"
#include "shared/models/sale.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AffixField;
class AppButton;
class KindTile;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;
class ToggleSwitch;

class UnitOutcomeForm : public QWidget
{
    Q_OBJECT
public:
    UnitOutcomeForm(const ScreenArgs &args, const InventoryItem &item, const DeviceUnit &unit,
                    std::function<void()> done, QWidget *parent = nullptr);

    const QString &kind() const { return m_kind; }
    void setKind(const QString &kind);
    void confirm();

private:
    void loadReplacements();
    void showReplacements();

    ScreenArgs m_args;
    InventoryItem m_item;
    DeviceUnit m_unit;
    std::function<void()> m_done;
    QString m_kind;
    QList<KindTile *> m_tiles;
    QLineEdit *m_reason = nullptr;
    QWidget *m_refundBox = nullptr;
    AffixField *m_refund = nullptr;
    QWidget *m_swapBox = nullptr;
    QVBoxLayout *m_replacements = nullptr;
    QPlainTextEdit *m_note = nullptr;
    AppButton *m_confirm = nullptr;
    QList<DeviceUnit> m_candidates;
    std::optional<DeviceUnit> m_replacement;
};

class ProductOutcomeForm : public QWidget
{
    Q_OBJECT
public:
    // `maxQty`: what is left of the sale's line (known before the form
    // shows); none for goods found by search.
    ProductOutcomeForm(const ScreenArgs &args, const InventoryItem &item, const std::optional<Sale> &sale,
                       std::optional<int> line, std::optional<int> maxQty, std::function<void()> done,
                       QWidget *parent = nullptr);

    const QString &kind() const { return m_kind; }
    void setKind(const QString &kind);
    void confirm();

private:
    void showKind();

    ScreenArgs m_args;
    InventoryItem m_item;
    std::optional<Sale> m_sale;
    std::optional<int> m_line;
    std::optional<int> m_max;
    std::function<void()> m_done;
    double m_unitPrice = 0;
    bool m_refundTouched = false;
    QString m_kind;
    QList<KindTile *> m_tiles;
    QLineEdit *m_qty = nullptr;
    QLineEdit *m_reason = nullptr;
    QLabel *m_refundLabel = nullptr;
    AffixField *m_refund = nullptr;
    QFrame *m_restockBox = nullptr;
    ToggleSwitch *m_restock = nullptr;
    QLabel *m_restockCaption = nullptr;
    QPlainTextEdit *m_note = nullptr;
    AppButton *m_confirm = nullptr;
};
