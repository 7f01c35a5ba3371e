/*
 * Turns stock movements into what a movement log shows and exports: cards, a ledger with running
 * balances, filter chips, and CSV text with its file name. The functions work from their arguments
 * and keep no records between calls. For an export, movementLines() picks the period and
 * movementCsv() sorts and writes such lines; for a ledger, the labels from kindChips() are what
 * keepsRow() compares with the rows of buildLedger().
 */
#include "features/warehouse/stock_movement_rules.h"
#include "shared/utils/number_text.h"

#include "shared/models/inventory_item.h"
#include "shared/utils/helpers.h"
#include "shared/utils/spreadsheet_text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace movementlog {

QString kindEmoji(const QString &kind)
{
    if (kind == u"received")
        return QStringLiteral("📥");
    if (kind == u"transferred")
        return QStringLiteral("🔁");
    if (kind == u"adjusted")
        return QStringLiteral("✏️");
    if (kind == u"damaged")
        return QStringLiteral("⚠️");
    if (kind == u"written_off")
        return QStringLiteral("🗑️");
    if (kind == u"sold")
        return QStringLiteral("🧾");
    // Takes in a kind not named above; the opening row of the ledger uses the same emoji.
    return QStringLiteral("📦");
}

MovementCardText movementCard(const StockMovement &movement, const QHash<QString, QString> &names)
{
    MovementCardText card;
    card.emoji = kindEmoji(movement.kind);
    card.title = movement.itemName + QStringLiteral(" · ") + countedUnits(movement.qty, movement.itemUnit);
    QStringList route;
    // From comes before to, so the route reads in the direction of the move. With one place set it
    // shows that one alone, and with none it is left out; an id without a name shows as Unknown.
    for (const std::optional<QString> &id : {movement.fromLocationId, movement.toLocationId}) {
        if (id)
            route << names.value(*id, QStringLiteral("Unknown"));
    }
    card.detail = bizdocs::movementLabel(movement.kind);
    if (!route.isEmpty())
        card.detail += QStringLiteral(" · ") + route.join(QStringLiteral(" → "));
    card.note = movement.note;
    card.when = timeAgo(movement.createdAt);
    card.staff = movement.staffName.value_or(QString());
    return card;
}

// Works back from the stock held now. With currentQty 12 and changes of +10 and -3 the sum is 7,
// so the opening is 5 and the balances run 5, 15, 12: the last one meets currentQty. The movements
// must come oldest first, as the opening takes its date from the first and the balance runs
// forward.
QList<LedgerRow> buildLedger(const QList<StockMovement> &movements, qint64 currentQty,
                             const std::optional<QString> &place)
{
    QList<qint64> changes;
    qint64 sum = 0;
    for (const StockMovement &m : movements) {
        changes << m.change(place);
        sum += changes.last();
    }
    const qint64 opening = currentQty - sum;
    QList<LedgerRow> rows;
    // Without movements there is no date for an opening row, so the ledger stays empty even when
    // stock is held.
    if (opening != 0 && !movements.isEmpty()) {
        LedgerRow row;
        row.opening = true;
        row.date = movements.first().createdAt;
        row.label = QStringLiteral("Opening Stock");
        row.emoji = QStringLiteral("📦");
        row.change = opening;
        row.balance = opening;
        row.reference = QStringLiteral("First Stock");
        rows << row;
    }
    qint64 balance = opening;
    for (int i = 0; i < movements.size(); ++i) {
        const bizdocs::StockMovementLine line = bizdocs::stockMovementLine(movements.at(i), place);
        LedgerRow row;
        row.date = line.date;
        row.label = line.movement;
        row.emoji = kindEmoji(movements.at(i).kind);
        row.change = changes.at(i);
        balance += row.change;
        row.balance = balance;
        row.reference = line.reference;
        row.user = line.user;
        rows << row;
    }
    return rows;
}

QStringList kindChips(const QList<StockMovement> &movements)
{
    QStringList chips{QStringLiteral("All")};
    for (const StockMovement &m : movements) {
        const QString label = bizdocs::movementLabel(m.kind);
        // Tested by label, so two kinds with one label share a chip, and the chips keep the order
        // of first appearance.
        if (!chips.contains(label))
            chips << label;
    }
    return chips;
}

bool keepsRow(const LedgerRow &row, const QString &kind)
{
    // kind holds a chip's label here, not a movement's kind. The opening row passes whatever the
    // filter, since the balances below it start from it.
    return kind == u"All" || row.opening || row.label == kind;
}

bool inRange(const DateTime &time, const std::optional<DayRange> &range)
{
    if (!range)
        return true;
    const DateTime from = DateTime::fromDate(range->first);
    // The end is the start of the day after the last one and is itself left out, so a range of one
    // day covers that whole day.
    const DateTime until = DateTime::fromDate(range->last.addDays(1));
    return !(time < from) && time < until;
}

QString periodLabel(const std::optional<DayRange> &range)
{
    if (!range)
        return QStringLiteral("All Time");
    return formatDate(DateTime::fromDate(range->first)) + QStringLiteral(" — ")
           + formatDate(DateTime::fromDate(range->last));
}

QString csvText(const QString &text)
{
    QString out = text;
    // One record per line and one column per field: the file's fields are
    // never quoted, so a comma or a line break inside one becomes a blank.
    for (QChar &c : out) {
        if (c == u',' || c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == u'\v'
            || c == u'\f')
            c = u' ';
    }
    return spreadsheetSafeText(out);
}

QByteArray movementCsv(const QList<bizdocs::StockMovementLine> &lines, bool oneItem)
{
    // sortNewestFirst() works in place; the copy leaves the caller's list in its order.
    QList<bizdocs::StockMovementLine> sorted = lines;
    bizdocs::sortNewestFirst(sorted);
    QString text = oneItem ? QStringLiteral("Date,Movement,Qty,Reference,User\n")
                           : QStringLiteral("Date,Item,Movement,Qty,Reference,User\n");
    for (const bizdocs::StockMovementLine &line : sorted) {
        QStringList fields;
        fields << line.date.date().toString(Qt::ISODate);
        // Header and fields drop the item under the same flag; a change to one alone would shift
        // the columns.
        if (!oneItem)
            fields << csvText(line.itemName);
        fields << csvText(line.movement) << bizdocs::signedText(line.qty) << csvText(line.reference)
               << csvText(line.user.value_or(QStringLiteral("—")));
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QString movementCsvFileName(const std::optional<QString> &itemName, const std::optional<QString> &placeName,
                            QDate today)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9]+"));
    QString stem = itemName.value_or(QStringLiteral("All"));
    if (placeName)
        stem += QLatin1Char('_') + *placeName;
    // Done after joining, so item and place are both covered. A run of other characters becomes
    // one underscore: "Rice 5 kg" and "Main St. #2" give Rice_5_kg_Main_St_2.
    stem.replace(unsafe, QStringLiteral("_"));
    return QStringLiteral("Tovra_StockMovement_") + stem + QLatin1Char('_') + today.toString(Qt::ISODate)
           + QStringLiteral(".csv");
}

QList<bizdocs::StockMovementLine> movementLines(const QList<StockMovement> &movements,
                                                const std::optional<QString> &place,
                                                const std::optional<DayRange> &range)
{
    QList<bizdocs::StockMovementLine> lines;
    lines.reserve(movements.size());
    for (const StockMovement &m : movements) {
        if (inRange(m.createdAt, range))
            lines << bizdocs::stockMovementLine(m, place);
    }
    return lines;
}

QString capLine(qsizetype shown, qint64 total, bool ranged)
{
    if (total <= shown)
        return {};
    const QString counts = QStringLiteral("Showing the newest %1 of %2 movements")
                               .arg(groupedDigits(QString::number(shown)), groupedDigits(QString::number(total)));
    return counts + (ranged ? QStringLiteral(" in this period: export it to see them all.")
                            : QStringLiteral(": pick a period to see older ones."));
}

} // namespace movementlog
