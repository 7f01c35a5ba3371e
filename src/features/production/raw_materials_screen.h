#pragma once

// The producer's raw materials: a searchable list with each material's
// level, a removal for those allowed, and the receive sheet that creates a
// raw material or books a delivery of one.

#include "core/widgets/bottom_sheet.h"
#include "shared/models/inventory_item.h"

#include <QWidget>

#include <optional>

class AffixField;
class AppButton;
class CardList;
class ListStateView;
class QComboBox;
class QLineEdit;
class SharedData;
template<typename T>
class KeyedListModel;

class RawMaterialsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RawMaterialsScreen(SharedData &data, QWidget *parent = nullptr);
    ~RawMaterialsScreen() override;

    const QList<InventoryItem> &shown() const;
    void receive(const std::optional<InventoryItem> &item);
    void remove(const InventoryItem &item);

private:
    void showList();

    SharedData &m_data;
    QString m_search;
    QLineEdit *m_searchField = nullptr;
    KeyedListModel<InventoryItem> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
};

class ReceiveRawMaterialSheet : public BottomSheet
{
    Q_OBJECT
public:
    ReceiveRawMaterialSheet(QWidget *from, SharedData &data, std::optional<InventoryItem> item);

    // The stored raw material once saved.
    const std::optional<InventoryItem> &saved() const { return m_saved; }
    void save();

private:
    void fillSuppliers();

    SharedData &m_data;
    std::optional<InventoryItem> m_item;
    std::optional<InventoryItem> m_saved;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_unit = nullptr;
    QLineEdit *m_qty = nullptr;
    AffixField *m_cost = nullptr;
    QLineEdit *m_lowAlert = nullptr;
    QComboBox *m_supplier = nullptr;
    AppButton *m_save = nullptr;
};
