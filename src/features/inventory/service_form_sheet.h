#pragma once

// "Add Service" / "Edit Service": name, emoji, price, category (with the
// business's service categories as chips) and, when editing, the "Active"
// switch. Saving writes one service through the store and refreshes.

#include "core/widgets/bottom_sheet.h"
#include "shared/models/menu.h"

#include <optional>

class AmountField;
class AppButton;
class QLineEdit;
class QWidget;
class SharedData;
class ToggleSwitch;
class QLabel;

class ServiceFormSheet : public BottomSheet
{
    Q_OBJECT
public:
    ServiceFormSheet(QWidget *from, SharedData &data, std::optional<Service> service);

    bool isEdit() const { return m_service.has_value(); }
    // Validates and saves; the sheet closes itself on success.
    void submit();

    // Named "serviceName", "serviceEmojiField", "servicePriceField",
    // "serviceCategoryField", "serviceActive", "serviceSave".
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *emojiField() const { return m_emoji; }
    AmountField *priceField() const { return m_price; }
    QLineEdit *categoryField() const { return m_category; }
    ToggleSwitch *activeSwitch() const { return m_active; }
    AppButton *saveButton() const { return m_save; }

private:
    void updateActiveNote();
    void markCategoryChips();

    SharedData &m_data;
    std::optional<Service> m_service;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_emoji = nullptr;
    AmountField *m_price = nullptr;
    QLineEdit *m_category = nullptr;
    QWidget *m_categoryChips = nullptr;
    ToggleSwitch *m_active = nullptr;
    QLabel *m_activeNote = nullptr;
    AppButton *m_save = nullptr;
};
