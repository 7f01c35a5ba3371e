#pragma once

// The agent settings ("/pos/settings"): the commission rate and flat fees,
// the float accounts, and the network and biller names the entry sheet
// offers. Only users who may manage the settings see more than a note.

#include "shared/models/pos_transaction.h"

#include <QWidget>

class QLineEdit;
class QVBoxLayout;
class SharedData;
struct ScreenArgs;

class PosSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PosSettingsScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    // A fee text as saved: the number it reads as, else `stored`.
    static double feeValue(const QString &text, double stored);

private:
    void rebuild();
    void fillAccounts();
    void fillOptions(const QString &kind);
    void saveFees();
    void addAccount();
    void removeAccount(const QString &name);
    void addOption(const QString &kind);
    void removeOption(const QString &kind, const QString &id);
    // The settings the screen holds now (stored, else the defaults).
    POSSettings held() const;
    // Saves what changed from `opened` to `edited` over the stored settings.
    void save(const POSSettings &opened, const POSSettings &edited);

    SharedData &m_data;
    QVBoxLayout *m_content = nullptr;
    bool m_optionsWatched = false;
    // The settings the fee fields were filled from.
    POSSettings m_feesOpened;
    QLineEdit *m_rate = nullptr;
    QLineEdit *m_withdrawal = nullptr;
    QLineEdit *m_atm = nullptr;
    QLineEdit *m_airtime = nullptr;
    QLineEdit *m_bills = nullptr;
    QVBoxLayout *m_accountRows = nullptr;
    QLineEdit *m_accountName = nullptr;
    QVBoxLayout *m_networkRows = nullptr;
    QVBoxLayout *m_billerRows = nullptr;
    QLineEdit *m_networkName = nullptr;
    QLineEdit *m_billerName = nullptr;
};
