#pragma once

// The sheet in which the agent desk records one transaction: its type, the
// network or biller where the type needs one, the amount on a keypad, the
// commission (computed from the desk's rates until the user types another)
// and the float account. Confirming records the transaction, its
// commission income and the float change in one step of the store, closes
// the sheet and says so on the screen beneath:
//
//     co_await agentdesk::openTransactionEntry(this, m_data);

#include "core/widgets/bottom_sheet.h"
#include "features/agent_desk/agent_desk_rules.h"

#include <QCoro/QCoroFwd>
#include <QPointer>
#include <QSet>

class AppButton;
class NumPad;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SharedData;

class POSEntrySheet : public BottomSheet
{
    Q_OBJECT
public:
    POSEntrySheet(QWidget *from, SharedData &data);

    const agentdesk::EntryRules &rules() const { return m_rules; }
    AppButton *confirmButton() const { return m_confirm; }

protected:
    // Digits and Backspace typed anywhere but the commission field go to the amount.
    void keyPressEvent(QKeyEvent *event) override;
    // An amount keyed in or a commission typed over; the type chosen alone
    // loses nothing.
    bool hasUnsavedChanges() const override;

private:
    void refresh();
    void rebuildOptions();
    void confirm();
    void addOption();
    // Records the attempt; throws what the store throws.
    POSTransaction record();

    SharedData &m_data;
    QPointer<QWidget> m_from;
    agentdesk::EntryRules m_rules;
    // One attempt's identity: a repeated confirmation never records twice.
    QString m_attemptId;
    QString m_attemptRef;
    std::optional<QString> m_account;
    QSet<QString> m_watchedKinds;
    QList<QPushButton *> m_typeTiles;
    QWidget *m_feeBox = nullptr;
    QPushButton *m_feeBank = nullptr;
    QPushButton *m_feeCash = nullptr;
    QWidget *m_optionBox = nullptr;
    QLabel *m_optionCaption = nullptr;
    QWidget *m_optionChips = nullptr;
    QWidget *m_page = nullptr; // the scrolled form, in whose order Tab goes
    QLabel *m_optionHint = nullptr;
    QLabel *m_amount = nullptr;
    QLineEdit *m_commission = nullptr;
    QToolButton *m_commissionReset = nullptr;
    QWidget *m_accountBox = nullptr;
    QComboBox *m_accounts = nullptr;
    AppButton *m_confirm = nullptr;
};

namespace agentdesk {
// The answer of the network or biller dialog: the trimmed name, or nothing.
QCoro::Task<std::optional<QString>> promptOptionName(QWidget *from, const QString &kind);
} // namespace agentdesk
