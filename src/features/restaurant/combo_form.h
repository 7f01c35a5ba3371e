#pragma once

// The restaurant's combos: the Combos tab (each combo with its components,
// how many the stock in scope allows, its price, "Hidden" when switched off)
// and the combo form that adds or edits one.

#include "core/widgets/bottom_sheet.h"
#include "shared/models/menu.h"

#include <QHash>
#include <QWidget>

#include <optional>

template<typename T>
class KeyedListModel;
class AppButton;
class CardList;
class IngredientLines;
class ListStateView;
class QLineEdit;
class SharedData;
class ToggleSwitch;
class AffixField;

class CombosTab : public QWidget
{
    Q_OBJECT
public:
    // `canRemove`: the user may delete inventory items (the delete icon).
    CombosTab(SharedData &data, bool canRemove, QWidget *parent = nullptr);
    ~CombosTab() override;

    void setCanRemove(bool canRemove);
    CardList *list() const { return m_list; }
    const QList<Combo> &shown() const;
    // How many of the combo the stock in scope allows.
    int available(const QString &comboId) const { return m_available.value(comboId, 0); }

    void open(const Combo &combo);
    void remove(const Combo &combo);

private:
    void showList();

    SharedData &m_data;
    bool m_canRemove = false;
    KeyedListModel<Combo> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    QHash<QString, int> m_available;
};

class ComboFormSheet : public BottomSheet
{
    Q_OBJECT
public:
    ComboFormSheet(QWidget *from, SharedData &data, std::optional<Combo> existing);

    IngredientLines *lines() const { return m_lines; }
    void addComponent();
    void save();

private:
    SharedData &m_data;
    std::optional<Combo> m_existing;
    QLineEdit *m_name = nullptr;
    AffixField *m_price = nullptr;
    ToggleSwitch *m_active = nullptr;
    IngredientLines *m_lines = nullptr;
    AppButton *m_save = nullptr;
};
