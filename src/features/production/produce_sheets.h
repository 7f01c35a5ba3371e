#pragma once

// Producing: the new finished product form, the produce sheet with the raw
// materials going into a run, and the raw material picker.

#include "core/widgets/bottom_sheet.h"
#include "shared/models/inventory_item.h"
#include "shared/models/production_batch.h"

#include <QList>

#include <optional>

class AffixField;
class AppButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SharedData;

class FinishedProductSheet : public BottomSheet
{
    Q_OBJECT
public:
    FinishedProductSheet(QWidget *from, SharedData &data);

    void save(bool startProducing);
    // The stored product once saved, and whether producing follows.
    const std::optional<InventoryItem> &saved() const { return m_saved; }
    bool startProducing() const { return m_startProducing; }

private:
    SharedData &m_data;
    std::optional<InventoryItem> m_saved;
    bool m_startProducing = false;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_unit = nullptr;
    QLineEdit *m_opening = nullptr;
    AffixField *m_cost = nullptr;
    AffixField *m_price = nullptr;
    QLineEdit *m_barcode = nullptr;
    AppButton *m_saveOnly = nullptr;
    AppButton *m_saveAndProduce = nullptr;
};

class ProduceSheet : public BottomSheet
{
    Q_OBJECT
public:
    ProduceSheet(QWidget *from, SharedData &data, const InventoryItem &item);

    void addMaterial();
    void addLine(const InventoryItem &material);
    void confirm();
    int lineCount() const { return int(m_lines.size()); }
    // The run once started.
    const std::optional<ProductionBatch> &started() const { return m_started; }

private:
    struct Line
    {
        InventoryItem material;
        QWidget *row = nullptr;
        AffixField *qty = nullptr; // followed by the material's unit
        QLabel *stock = nullptr;
    };
    void showLines();
    void markShort(const Line &line);

    SharedData &m_data;
    InventoryItem m_item;
    std::optional<ProductionBatch> m_started;
    QList<Line> m_lines;
    QVBoxLayout *m_lineRows = nullptr;
    QLabel *m_noLines = nullptr;
    AffixField *m_otherCost = nullptr;
    QLineEdit *m_note = nullptr;
    AppButton *m_start = nullptr;
};

class MaterialPickerSheet : public BottomSheet
{
    Q_OBJECT
public:
    MaterialPickerSheet(QWidget *from, const QList<InventoryItem> &materials);
    const std::optional<InventoryItem> &chosen() const { return m_chosen; }

private:
    std::optional<InventoryItem> m_chosen;
};

namespace production {

// The new product form; the stored product when saved, with whether
// producing follows.
QCoro::Task<std::optional<std::pair<InventoryItem, bool>>> openNewProduct(QWidget *from, SharedData &data);
// The produce sheet; the run started, or nothing.
QCoro::Task<std::optional<ProductionBatch>> openProduce(QWidget *from, SharedData &data, InventoryItem item);

} // namespace production
