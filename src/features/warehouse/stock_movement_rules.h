#pragma once

// The rules of the stock movement log: each kind's emoji and label, the
// text of one event's card, an item's ledger with its opening row and
// running balance, the date range, and the CSV file of an export. Plain
// functions, driven by the tests without pixels.

#include "core/reports/business_documents.h"
#include "shared/utils/date_time.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct StockMovement;

namespace movementlog {

// "📥" received, "🔁" transferred, "✏️" adjusted, "⚠️" damaged, "🗑️"
// written off, "🧾" sold, "📦" anything else.
QString kindEmoji(const QString &kind);

// The texts of one event's card.
struct MovementCardText
{
    QString emoji;
    QString title;  // "Rice · 5 Bag(s)"
    QString detail; // "Transferred · Main Warehouse → Ikeja", or the label alone
    QString note;   // empty: no note line
    QString when;   // timeAgo of the event
    QString staff;  // empty without a staff name
};
// `names` maps location ids to names; an id it lacks reads "Unknown".
MovementCardText movementCard(const StockMovement &movement, const QHash<QString, QString> &names);

// One line of an item's ledger.
struct LedgerRow
{
    bool opening = false;
    DateTime date;
    QString label;
    QString emoji;
    qint64 change = 0;
    qint64 balance = 0;
    QString reference;
    std::optional<QString> user;
};
// The item's events (oldest first) as ledger rows: an "Opening Stock" row
// for whatever the events do not explain, then each event's signed change
// (to the whole business's stock, or to `place`'s) and the running
// balance, which ends at `currentQty`.
QList<LedgerRow> buildLedger(const QList<StockMovement> &movements, qint64 currentQty,
                             const std::optional<QString> &place);
// The kinds' labels in the order they first occur, after "All".
QStringList kindChips(const QList<StockMovement> &movements);
// A row the kind chip `kind` keeps ("All" keeps all; the opening row always stays).
bool keepsRow(const LedgerRow &row, const QString &kind);

// Both days included, from midnight to the last millisecond; no range holds every time.
struct DayRange
{
    QDate first;
    QDate last;
};
bool inRange(const DateTime &time, const std::optional<DayRange> &range);
// "All Time", or "1 Mar 2026 — 31 Mar 2026".
QString periodLabel(const std::optional<DayRange> &range);

// --- the CSV export ---

// The CSV text (UTF-8, one record per line, "\n" after each, newest first):
// "Date,Item,Movement,Qty,Reference,User" for every item, without the Item
// column for one. A field never breaks its record or the columns: commas
// and line breaks become blanks, and a text that a spreadsheet would run as
// a formula is written as text.
QByteArray movementCsv(const QList<bizdocs::StockMovementLine> &lines, bool oneItem);
// One text field of the CSV as written.
QString csvText(const QString &text);
// "Tovra_StockMovement_<item or All>[_<place>]_<yyyy-MM-dd>.csv", the item and
// the place in letters and digits only.
QString movementCsvFileName(const std::optional<QString> &itemName, const std::optional<QString> &placeName,
                            QDate today);

// The export's lines of the movements in `range`, in their order, with
// the change each made to the stock of the business or of `place`.
QList<bizdocs::StockMovementLine> movementLines(const QList<StockMovement> &movements,
                                                const std::optional<QString> &place,
                                                const std::optional<DayRange> &range);

// The line over an overview that shows `shown` of the `total` movements of
// its scope (and of the period picked, `ranged`): "Showing the newest 300
// of 330 movements: pick a period to see older ones."; empty when it shows
// them all.
QString capLine(qsizetype shown, qint64 total, bool ranged);

} // namespace movementlog
