#pragma once

// The business settings of the profile screen, for those who may change
// them: the address (a dialog), VAT, the custom price at checkout, the
// fields of the product forms and, for restaurants, the advanced menu
// mode. Each card takes its values from the business once and keeps them
// across refreshes; a save works on the business the card was last given.

#include <QFrame>
#include <QMap>
#include <QString>

#include <QCoro/QCoroFwd>

#include <functional>
#include <memory>

#include "shared/models/business.h"

class AppButton;
class QLineEdit;
class SharedData;
class QWidget;
class ToggleSwitch;

// Asks for the business address and saves it. Answers nothing; failures
// of the local write end it quietly.
void editBusinessAddress(QWidget *screen, SharedData &data, const Business &business);

class SettingsCard : public QFrame
{
    Q_OBJECT
public:
    SettingsCard(SharedData &data, const Business &business, QWidget *parent = nullptr);
    // A fresher business to save from; the card's own values stay.
    void setBusiness(const Business &business) { m_business = business; }
    const Business &business() const { return m_business; }

protected:
    SharedData &m_data;
    Business m_business;
};

class VatSettingsCard : public SettingsCard
{
    Q_OBJECT
public:
    VatSettingsCard(SharedData &data, const Business &business, QWidget *parent = nullptr);
    void save();

private:
    bool m_enabled;
    ToggleSwitch *m_switch;
    QWidget *m_rateRow;
    QLineEdit *m_rate;
    AppButton *m_save;
};

// A card whose switch saves at once: a spinner stands in for the switch
// while it saves, and a failure puts the switch back.
class ToggleSettingsCard : public SettingsCard
{
    Q_OBJECT
public:
    ToggleSettingsCard(SharedData &data, const Business &business, QWidget *parent = nullptr);
    bool isOn() const { return m_enabled; }

protected:
    // The header row with the switch (named `switchName`) showing `on`.
    void addSwitchHeader(const QString &emoji, const QString &title, const QString &switchName, bool on);
    // Sets the value, runs `save` on the card's business, then keeps
    // `changed` as the card's business and says `savedText` (or that the
    // change will be sent).
    void toggleAndSave(bool value, std::function<QCoro::Task<void>(Business)> save, Business changed,
                       QString savedText);

    bool m_enabled = false;
    ToggleSwitch *m_switch = nullptr;
    QWidget *m_spinner = nullptr;
};

class PriceOverrideSettingsCard : public ToggleSettingsCard
{
    Q_OBJECT
public:
    PriceOverrideSettingsCard(SharedData &data, const Business &business, QWidget *parent = nullptr);
    void toggle(bool value);
};

class StockFieldSettingsCard : public SettingsCard
{
    Q_OBJECT
public:
    StockFieldSettingsCard(SharedData &data, const Business &business, QWidget *parent = nullptr);
    void save();
    const QMap<QString, bool> &values() const { return m_values; }

private:
    QMap<QString, bool> m_values;
    AppButton *m_save;
};

class RestaurantAdvancedModeCard : public ToggleSettingsCard
{
    Q_OBJECT
public:
    RestaurantAdvancedModeCard(SharedData &data, const Business &business, QWidget *parent = nullptr);
    void toggle(bool value);
};
