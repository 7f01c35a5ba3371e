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

#include <memory>

#include "shared/models/business.h"

class AppButton;
class QLineEdit;
class QWidget;
class ToggleSwitch;

// Asks for the business address and saves it. Answers nothing; failures
// of the local write end it quietly.
void editBusinessAddress(QWidget *screen, const Business &business);

class SettingsCard : public QFrame
{
    Q_OBJECT
public:
    explicit SettingsCard(const Business &business, QWidget *parent = nullptr);
    // A fresher business to save from; the card's own values stay.
    void setBusiness(const Business &business) { m_business = business; }
    const Business &business() const { return m_business; }

protected:
    Business m_business;
};

class VatSettingsCard : public SettingsCard
{
    Q_OBJECT
public:
    explicit VatSettingsCard(const Business &business, QWidget *parent = nullptr);
    void save();

private:
    bool m_enabled;
    ToggleSwitch *m_switch;
    QWidget *m_rateRow;
    QLineEdit *m_rate;
    AppButton *m_save;
};

class PriceOverrideSettingsCard : public SettingsCard
{
    Q_OBJECT
public:
    explicit PriceOverrideSettingsCard(const Business &business, QWidget *parent = nullptr);
    void toggle(bool value);

private:
    bool m_enabled;
    ToggleSwitch *m_switch;
    QWidget *m_spinner;
};

class StockFieldSettingsCard : public SettingsCard
{
    Q_OBJECT
public:
    explicit StockFieldSettingsCard(const Business &business, QWidget *parent = nullptr);
    void save();
    const QMap<QString, bool> &values() const { return m_values; }

private:
    QMap<QString, bool> m_values;
    AppButton *m_save;
};

class RestaurantAdvancedModeCard : public SettingsCard
{
    Q_OBJECT
public:
    explicit RestaurantAdvancedModeCard(const Business &business, QWidget *parent = nullptr);
    void toggle(bool value);

private:
    bool m_enabled;
    ToggleSwitch *m_switch;
    QWidget *m_spinner;
};
