#pragma once

// The rules of the returns screen, the unit and goods return forms and the
// exchange screen, without widgets: what each search finds, what the log
// rows say, how typed amounts and quantities are read and refused, and the
// balance of an exchange.

#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

namespace returns {

// The kinds of a unit's return and of a return of goods.
inline const QString kindRefund = QStringLiteral("refund");
inline const QString kindSwap = QStringLiteral("swap");
inline const QString kindExchange = QStringLiteral("exchange");
inline const QString kindRepairHold = QStringLiteral("repair_hold");
inline const QString kindReturn = QStringLiteral("return");

// --- typed amounts and quantities ---

// A decimal number of naira typed into a field ("1500", " 99.5 "); none
// when the text does not read as one (blank, letters, "1,500").
std::optional<double> readAmount(const QString &typed);
// The refund typed: a number of 0 or more. A blank field, text that is not
// a number or a negative amount is refused with an AppError, so that
// nothing is recorded as a refund of 0 by mistake.
double refundAmount(const QString &typed);
// A trade-in value offered to the exchange: the typed number, else
// `fallback` (the price) when the text does not read as one.
double tradeInOffer(const QString &typed, double fallback);
// The trade-in value on the exchange screen: blank counts as 0; text that
// is not a number, or a negative amount, is refused with an AppError.
double tradeInValue(const QString &typed);
// A whole quantity typed; 0 when the text is not a whole number.
int readQuantity(const QString &typed);

// --- the search view ---

// Whether a search runs: two characters or more once trimmed.
bool searchable(const QString &typed);
// The goods a search finds: the first 20 items not tracked unit by unit
// whose name holds the text (ignoring case) or whose barcode holds it
// exactly as typed.
QList<InventoryItem> productMatches(const QList<InventoryItem> &inventory, const QString &typed);
// "12 Carton(s) in stock".
QString stockLine(const InventoryItem &item);
// "SN-1 is currently "In Stock" — nothing to return."
QString nothingToReturn(const DeviceUnit &unit);

// --- the log ---

struct LogRow
{
    QString key;       // the return's id
    DateTime at;
    QString badge;     // "Refund", "Swap", "Exchange", "Repair Hold", "Return"
    QRgb colour = 0;
    QString title;     // a goods return's quantity and item; the reason for a unit (may be empty)
    QString line;      // "Bola · 5 Mar 2025 · ₦5,000"

    friend bool operator==(const LogRow &, const LogRow &) = default;
};
// Both kinds of return joined, newest first.
QList<LogRow> logRows(const QList<DeviceReturn> &units, const QList<ProductReturn> &goods);

// --- the unit form ---

QStringList unitReasons();    // "Defective", "Wrong item", "Changed mind", "Damaged in use", "Other"
QStringList productReasons(); // "Defective", "Wrong item", "Changed mind", "Damaged", "Expired", "Other"
// The unit's own selling price, else the item's.
double unitPrice(const InventoryItem &item, const DeviceUnit &unit);
// "Confirm Refund", "Confirm Swap", "Choose the Replacement Item →", "Hold for Repair".
QString confirmLabel(const QString &kind);
// "Refund recorded", "Swap complete", "Marked as in repair" (empty for an exchange).
QString successText(const QString &kind);
// What the person at the counter hands back when a refund first came off the
// customer's debt: successText plus "₦X taken off the customer's balance"
// and what is left to hand back ("nothing to hand back" when none).
// successText alone when nothing came off a debt.
QString successText(const QString &kind, double refund, double offDebt);

// --- the goods form ---

// The refund a goods return starts with while its field is untouched: the
// unit price times the quantity typed (none typed yet: one piece).
QString defaultRefund(double unitPrice, const QString &qtyTyped);
// Refuses a quantity of 0 or less ("Enter how many came back") or more than
// is left on the sale's line ("Only <n> left on that sale").
void checkQuantity(int qty, std::optional<int> maxQty);
// "<n> left on that sale".
QString leftOnSale(int maxQty);

// --- the exchange ---

struct ExchangeFigures
{
    double replacement = 0; // what the replacement is worth
    double tradeIn = 0;     // the trade-in value
    double owed = 0;        // what the customer still pays
    double excess = 0;      // what is paid back
    double credit = 0;      // the trade-in value, 0 to the replacement's worth
};
ExchangeFigures exchangeFigures(double replacement, double tradeIn);
// The replacement's worth: a plain item's price times the quantity; a
// unit's own price (else the item's), 0 while no unit is chosen.
double replacementTotal(const InventoryItem &item, const std::optional<DeviceUnit> &unit, int qty);
// The bold row of the summary: "Customer pays", "Refund to customer" or
// "Balance" with its value.
std::pair<QString, QString> balanceRow(const ExchangeFigures &figures);
// The replacements a search finds: up to 20 items but the trade-in itself
// whose name holds the text (ignoring case) or whose barcode holds it as
// typed.
QList<InventoryItem> replacementMatches(const QList<InventoryItem> &inventory, const QString &typed,
                                        const QString &tradeInItemId);
// "2× Rice" / "Galaxy A15 (SN-1)".
QString givingUpText(const InventoryItem &item, const std::optional<DeviceUnit> &unit, int qty);

} // namespace returns
