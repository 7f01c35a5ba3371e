#pragma once

// The rules of the agent desk's screens and sheets, without pixels: what
// the entry sheet holds and allows, the texts the desk, its day sheets and
// the daily reports show, and which transactions a period or a day holds.

#include "shared/models/pos_transaction.h"
#include "shared/utils/date_time.h"

#include <QList>
#include <QString>

#include <optional>

namespace agentdesk {

// What the entry sheet holds while it is open.
class EntryRules
{
public:
    const QString &type() const { return m_type; }
    // Another type: the chosen option and a typed commission are dropped;
    // the amount, the float account and the fee way stay.
    void selectType(const QString &type);

    const QString &amountText() const { return m_amount; }
    // One keypad key: "0" to "9", "000" or "backspace".
    void handleKey(const QString &key);
    // The amount as a whole number; 0 when it does not read as one.
    qint64 amountInt() const;

    // "network" for airtime, "biller" for bills, else empty.
    QString optionKind() const;
    const std::optional<QString> &option() const { return m_option; }
    void chooseOption(const QString &name) { m_option = name; }

    const QString &feeWay() const { return m_feeWay; }
    void setFeeWay(const QString &way) { m_feeWay = way; }

    // The commission field: it follows the computed commission (whole
    // naira) until the user types into it.
    bool commissionEdited() const { return m_commissionEdited; }
    void typeCommission(const QString &text);
    void resetCommission() { m_commissionEdited = false; }
    const QString &commissionText() const { return m_commission; }
    // The computed commission of the settings (0 without them), unrounded.
    double computedCommission(const std::optional<POSSettings> &settings) const;
    // Puts the computed commission into the field unless the user typed one.
    void followComputed(const std::optional<POSSettings> &settings);
    // What is recorded: the field's number, else the computed commission.
    double commissionToRecord(const POSSettings &settings) const;

    bool saving() const { return m_saving; }
    void setSaving(bool on) { m_saving = on; }

    // At least 100, not saving, and an option chosen where the type needs one.
    bool canConfirm() const;
    // "Select network first", "Select biller first" or "Record Transaction".
    QString confirmLabel() const;
    // The commission income's description.
    QString description() const;

private:
    QString m_type = POSTransaction::typeTransfer;
    QString m_amount = QStringLiteral("0");
    std::optional<QString> m_option;
    QString m_feeWay = POSTransaction::viaBank;
    QString m_commission;
    bool m_commissionEdited = false;
    bool m_saving = false;
};

// The settings a confirmation uses when none are stored for the business:
// the defaults, with "Cash Float" as the only account.
POSSettings fallbackSettings(const QString &bizId);

// "10,000": whole number with "," between groups, no currency sign.
QString groupedAmount(qint64 amount);
// A variance in naira with its sign: "+₦500", "-₦500", "₦0".
QString signedVariance(double variance);
// Whether a variance reads "₦0" as shown, kobo left out: then the day is
// balanced in colour, label and message alike.
bool isBalanced(double variance);
// "1 transaction", "3 transactions".
QString transactionCount(int count);
// The void dialog's text for the transaction.
QString voidMessage(const POSTransaction &transaction);
// The second line of a transaction row: time, amount, account, and the
// staff name when `showStaff`.
QString rowDetail(const POSTransaction &transaction, bool showStaff);

// What a period ("today", "week", "month") is read by: a window that
// holds it up to the end of today.
struct ReadWindow
{
    DateTime from;
    DateTime to;
};
ReadWindow periodWindow(const QString &period);
// The transactions of the period at the location (all without one),
// voided ones included, in the order given.
QList<POSTransaction> inPeriod(const QList<POSTransaction> &read, const QString &period,
                               const std::optional<QString> &locationId);
// Today's count of each type, in the type table's order.
QList<int> countsByType(const QList<POSTransaction> &transactions);

// A day's transactions: not voided, created from its opening to its closing
// (both included; without a closing, from its opening on), in the order given.
QList<POSTransaction> txnsForSession(const QList<POSTransaction> &transactions, const PosDaySession &day);

struct DayFigures
{
    double commission = 0;
    double volume = 0;
    int count = 0;
    double variance = 0;
};
DayFigures dayFigures(const QList<POSTransaction> &dayTransactions, const PosDaySession &day);
// The day card's pill: "Balanced" for a balanced day, else the signed variance.
QString variancePill(double variance);

// The empty list's sentence, naming the button above it as it reads: with a
// day open "Record POS Transaction", else "Start Your Day" for whoever may
// start the day; anyone else waits for one who may.
QString emptyListText(bool dayOpen, bool canStartDay);

} // namespace agentdesk
