/*
 * Keeps the entry sheet's state and works out the figures and texts of the desk and its reports,
 * without touching a widget or the store. In EntryRules the keypad text, the type, the option and
 * the commission field are separate state, and the checks and labels are derived from them on each
 * call. The free functions take what they need as arguments: periodWindow gives a broad range to
 * read, inPeriod trims what was read, and countsByType counts the result. For a single day,
 * txnsForSession picks the transactions and dayFigures sums them. isBalanced is the one test of a
 * zero variance, shared by signedVariance and variancePill.
 */
#include "features/agent_desk/agent_desk_rules.h"

#include "shared/utils/helpers.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace agentdesk {

namespace {

// Once the amount text holds this many characters, handleKey ignores further digit keys; backspace
// still works.
constexpr int maxAmountDigits = 8;
constexpr qint64 minimumAmount = 100;

} // namespace

void EntryRules::selectType(const QString &type)
{
    // The commission text itself stays for now; clearing the flag is what lets the next
    // followComputed overwrite it. The option goes because a network name means nothing to a bill,
    // and the reverse.
    m_type = type;
    m_option.reset();
    m_commissionEdited = false;
}

void EntryRules::handleKey(const QString &key)
{
    // The text never becomes empty: "12" goes to "1", and the next backspace gives "0".
    if (key == QStringLiteral("backspace")) {
        if (m_amount.size() <= 1)
            m_amount = QStringLiteral("0");
        else
            m_amount.chop(1);
        return;
    }
    if (m_amount == QStringLiteral("0")) {
        m_amount = key;
        return;
    }
    if (m_amount.size() < maxAmountDigits)
        m_amount += key;
}

qint64 EntryRules::amountInt() const
{
    bool ok = false;
    // Works on a copy, because remove() changes the string in place and the keypad text must stay
    // as typed.
    const qint64 value = QString(m_amount).remove(QLatin1Char(',')).toLongLong(&ok);
    return ok ? value : 0;
}

// An empty result means the type needs no option. canConfirm and confirmLabel both rely on that,
// and confirmLabel also puts the returned word into the button text.
QString EntryRules::optionKind() const
{
    if (m_type == POSTransaction::typeAirtime)
        return PosOption::kindNetwork;
    if (m_type == POSTransaction::typeBills)
        return PosOption::kindBiller;
    return {};
}

void EntryRules::typeCommission(const QString &text)
{
    m_commission = text;
    m_commissionEdited = true;
}

double EntryRules::computedCommission(const std::optional<POSSettings> &settings) const
{
    return settings ? settings->calcCommission(m_type, double(amountInt())) : 0;
}

// No setter here calls this, so it has to be called after the type, the amount or the settings
// change. Halves round away from zero: a computed 12.5 puts "13" in the field.
void EntryRules::followComputed(const std::optional<POSSettings> &settings)
{
    if (!m_commissionEdited)
        m_commission = QString::number(std::llround(computedCommission(settings)));
}

double EntryRules::commissionToRecord(const POSSettings &settings) const
{
    bool ok = false;
    // "1,250" is recorded as 1250 and a typed "0" as 0. Only text that is no number, such as an
    // emptied field, falls back to the settings, and then unrounded.
    const double typed = QString(m_commission).remove(QLatin1Char(',')).toDouble(&ok);
    return ok ? typed : settings.calcCommission(m_type, double(amountInt()));
}

bool EntryRules::canConfirm() const
{
    return amountInt() >= minimumAmount && !m_saving && (optionKind().isEmpty() || m_option.has_value());
}

QString EntryRules::confirmLabel() const
{
    const QString kind = optionKind();
    if (!kind.isEmpty() && !m_option)
        return QStringLiteral("Select ") + kind + QStringLiteral(" first");
    return QStringLiteral("Record Transaction");
}

QString EntryRules::description() const
{
    const QString label = POSTransaction::typeLabel(m_type);
    if (m_option)
        return QStringLiteral("POS ") + label + QStringLiteral(" (") + *m_option + QStringLiteral(")");
    return QStringLiteral("POS ") + label + QStringLiteral(" commission");
}

POSSettings fallbackSettings(const QString &bizId)
{
    // Only the business id is set; the other fields keep the defaults of the struct.
    POSSettings settings;
    settings.bizId = bizId;
    return settings;
}

QString groupedAmount(qint64 amount)
{
    QString digits = QString::number(std::llabs(amount));
    // Goes from the right so that an inserted comma does not shift the places still to come:
    // 1234567 becomes "1234,567" at 4, then "1,234,567" at 1, and -2 ends the loop. The sign is
    // put back last, so it never counts as a digit.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return amount < 0 ? QStringLiteral("-") + digits : digits;
}

QString signedVariance(double variance)
{
    // formatNaira drops the sign; a shortage and a surplus must not read alike.
    if (isBalanced(variance))
        return formatNaira(0);
    return (variance > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + formatNaira(variance);
}

bool isBalanced(double variance)
{
    // Rounded as formatNaira rounds the figure shown.
    return std::llround(variance) == 0;
}

QString transactionCount(int count)
{
    // Only exactly 1 takes the singular; 0 reads "0 transactions".
    return QString::number(count) + (count == 1 ? QStringLiteral(" transaction") : QStringLiteral(" transactions"));
}

QString voidMessage(const POSTransaction &transaction)
{
    QString text = QStringLiteral("This marks the ") + formatNaira(transaction.amount) + QLatin1Char(' ')
                   + POSTransaction::typeLabel(transaction.type) + QStringLiteral(" as voided");
    if (transaction.type == POSTransaction::typeWithdrawal || transaction.type == POSTransaction::typeAtm)
        text += QStringLiteral(" and restores the amount to your available float");
    return text + QStringLiteral(". Its commission is removed from your income too.");
}

QString rowDetail(const POSTransaction &transaction, bool showStaff)
{
    QString text = formatTime(transaction.createdAt) + QStringLiteral(" · ") + formatNaira(transaction.amount)
                   + QStringLiteral(" transacted");
    if (transaction.accountName && !transaction.accountName->isEmpty())
        text += QStringLiteral(" · ") + *transaction.accountName;
    if (showStaff && transaction.staffName && !transaction.staffName->isEmpty())
        text += QStringLiteral(" · ") + *transaction.staffName;
    return text;
}

ReadWindow periodWindow(const QString &period)
{
    // Wide enough for any of the three periods (the month and the last
    // seven days), so isInPeriod decides the edges.
    const QDate today = nowLocal().date();
    QDate from = today;
    // The earlier of the two starts wins: on 3 April it is 27 March, seven days back, while on 20
    // April it is 1 April. The window ends one microsecond before tomorrow, so the whole of today
    // is inside.
    if (period != QStringLiteral("today"))
        from = std::min(QDate(today.year(), today.month(), 1), today.addDays(-7));
    const DateTime tomorrow = DateTime::fromDate(today.addDays(1));
    return {DateTime::fromDate(from), tomorrow.addUsecs(-1)};
}

QList<POSTransaction> inPeriod(const QList<POSTransaction> &read, const QString &period,
                               const std::optional<QString> &locationId)
{
    QList<POSTransaction> kept;
    for (const POSTransaction &t : read) {
        if (locationId && t.locationId != locationId)
            continue;
        if (isInPeriod(t.createdAt, period))
            kept << t;
    }
    return kept;
}

QList<int> countsByType(const QList<POSTransaction> &transactions)
{
    const auto &types = POSTransaction::types();
    // One slot per entry of the type table, zeros included, so position i in the result belongs to
    // types()[i]. A transaction whose type is not in the table is counted nowhere.
    QList<int> counts(types.size(), 0);
    for (const POSTransaction &t : transactions) {
        if (t.voided)
            continue;
        for (qsizetype i = 0; i < types.size(); ++i) {
            if (types[i].key == t.type)
                ++counts[i];
        }
    }
    return counts;
}

QList<POSTransaction> txnsForSession(const QList<POSTransaction> &transactions, const PosDaySession &day)
{
    QList<POSTransaction> kept;
    for (const POSTransaction &t : transactions) {
        // Both tests are strict, which keeps the edges: with a day closed at 18:00:00, a
        // transaction of that very moment counts and one a second later does not.
        if (t.voided || t.createdAt < day.openedAt)
            continue;
        if (day.closedAt && *day.closedAt < t.createdAt)
            continue;
        kept << t;
    }
    return kept;
}

// Sums whatever it is given, so voided or foreign transactions must be filtered out first, as
// txnsForSession does. The variance is the one stored with the day, not computed from the
// transactions, and reads 0 when none is stored.
DayFigures dayFigures(const QList<POSTransaction> &dayTransactions, const PosDaySession &day)
{
    DayFigures figures;
    for (const POSTransaction &t : dayTransactions) {
        figures.commission += t.commission;
        figures.volume += t.amount;
        ++figures.count;
    }
    figures.variance = day.variance.value_or(0);
    return figures;
}

QString variancePill(double variance)
{
    return isBalanced(variance) ? QStringLiteral("Balanced") : signedVariance(variance);
}

QString emptyListText(bool dayOpen, bool canStartDay)
{
    if (dayOpen)
        return QStringLiteral("Click \"Record POS Transaction\" above to record your first POS transaction.");
    if (canStartDay)
        return QStringLiteral("Click \"Start Your Day\" above, then record your first POS transaction.");
    return QStringLiteral("Your POS transactions show here once the owner or a manager starts today's POS day.");
}

} // namespace agentdesk
