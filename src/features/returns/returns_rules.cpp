/*
 * Makes the decisions behind the returns and exchange screens: reading typed input, filtering
 * inventory, building log rows, wording labels and working out who owes whom. The functions keep
 * no state between calls and work from their arguments alone. Input is handled in two ways:
 * readAmount and readQuantity report unusable text through their result, while refundAmount,
 * tradeInValue and checkQuantity throw an AppError whose message is worded for the person typing.
 */
#include "features/returns/returns_rules.h"
#include "shared/utils/number_text.h"

#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <algorithm>
#include <cmath>

namespace returns {

namespace {

constexpr int kMaxProducts = 20;
constexpr int kMaxReplacements = 20;

constexpr QRgb kRed = 0xFFEF4444;
constexpr QRgb kBlue = 0xFF0369A1;
constexpr QRgb kDarkAmber = 0xFFD97706;
constexpr QRgb kAmber = 0xFFF59E0B;

QString staffOrDefault(const std::optional<QString> &name)
{
    // A missing name and an empty one are treated alike.
    return name && !name->isEmpty() ? *name : QStringLiteral("Staff");
}

} // namespace

// --- typed amounts and quantities ---

std::optional<double> readAmount(const QString &typed)
{
    bool ok = false;
    const double value = withoutGrouping(typed).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double refundAmount(const QString &typed)
{
    const std::optional<double> amount = readAmount(typed);
    // Blank text is refused here, but a typed 0 is a valid refund.
    if (!amount || *amount < 0)
        throw AppError(QStringLiteral("Enter a refund amount of 0 or more"));
    return *amount;
}

double tradeInOffer(const QString &typed, double fallback)
{
    // Falls back on blank or unreadable text instead of throwing. A readable amount, 0 included,
    // replaces the fallback, and its sign is not checked here.
    return readAmount(typed).value_or(fallback);
}

double tradeInValue(const QString &typed)
{
    // Unlike a refund, a blank trade-in is accepted and counts as 0; unreadable text still throws.
    if (typed.trimmed().isEmpty())
        return 0;
    const std::optional<double> amount = readAmount(typed);
    if (!amount || *amount < 0)
        throw AppError(QStringLiteral("Enter a trade-in value of 0 or more"));
    return *amount;
}

int readQuantity(const QString &typed)
{
    bool ok = false;
    const int qty = typed.trimmed().toInt(&ok);
    // Text such as "abc", "2.5" or a number too large for int becomes 0, which checkQuantity
    // rejects. A negative number comes back as typed.
    return ok ? qty : 0;
}

// --- the search view ---

bool searchable(const QString &typed)
{
    return typed.trimmed().size() >= 2;
}

QList<InventoryItem> productMatches(const QList<InventoryItem> &inventory, const QString &typed)
{
    const QString text = typed.trimmed();
    const QString lower = text.toLower();
    QList<InventoryItem> out;
    for (const InventoryItem &item : inventory) {
        // Stops at the cap, so the result is the first 20 matches in inventory order. Blank text
        // is contained in any name and therefore matches all the goods, whereas replacementMatches
        // returns nothing for it.
        if (out.size() >= kMaxProducts)
            break;
        // Serialized items come back as single units, not by quantity.
        if (item.isSerialized)
            continue;
        if (item.name.toLower().contains(lower) || (!item.barcode.isEmpty() && item.barcode.contains(text)))
            out.append(item);
    }
    return out;
}

QString stockLine(const InventoryItem &item)
{
    return countedUnits(item.qty, item.unit) + QStringLiteral(" in stock");
}

QString nothingToReturn(const DeviceUnit &unit)
{
    // Stays empty if the status has no case below, so a new status needs its own label.
    QString label;
    switch (unit.status) {
    case DeviceUnitStatus::inStock: label = QStringLiteral("In Stock"); break;
    case DeviceUnitStatus::reserved: label = QStringLiteral("Reserved"); break;
    case DeviceUnitStatus::sold: label = QStringLiteral("Sold"); break;
    case DeviceUnitStatus::returned: label = QStringLiteral("Returned"); break;
    case DeviceUnitStatus::inRepair: label = QStringLiteral("In Repair"); break;
    case DeviceUnitStatus::swappedOut: label = QStringLiteral("Swapped Out"); break;
    case DeviceUnitStatus::damaged: label = QStringLiteral("Damaged"); break;
    case DeviceUnitStatus::writtenOff: label = QStringLiteral("Written Off"); break;
    }
    return unit.serialNo + QStringLiteral(" is currently \"") + label + QStringLiteral("\" — nothing to return.");
}

// --- the log ---

QList<LogRow> logRows(const QList<DeviceReturn> &units, const QList<ProductReturn> &goods)
{
    QList<LogRow> rows;
    rows.reserve(units.size() + goods.size());
    for (const DeviceReturn &r : units) {
        LogRow row;
        row.key = r.id;
        row.at = r.createdAt;
        // A kind that matches none of the first three is shown as a repair hold.
        if (r.kind == kindRefund)
            row.badge = QStringLiteral("Refund"), row.colour = kRed;
        else if (r.kind == kindSwap)
            row.badge = QStringLiteral("Swap"), row.colour = kBlue;
        else if (r.kind == kindExchange)
            row.badge = QStringLiteral("Exchange"), row.colour = kDarkAmber;
        else
            row.badge = QStringLiteral("Repair Hold"), row.colour = kAmber;
        row.title = r.reason;
        row.line = staffOrDefault(r.staffName) + QStringLiteral(" · ") + formatDate(r.createdAt);
        // For units the amount appears on refunds alone; the goods rows below show it for any
        // kind.
        if (r.kind == kindRefund && r.refundAmount > 0)
            row.line += QStringLiteral(" · ") + formatNaira(r.refundAmount);
        rows.append(row);
    }
    for (const ProductReturn &r : goods) {
        LogRow row;
        row.key = r.id;
        row.at = r.createdAt;
        // Any kind other than an exchange reads as a return, with the colour telling restocked
        // goods (red) from those kept out of stock (amber).
        if (r.kind == kindExchange)
            row.badge = QStringLiteral("Exchange"), row.colour = kDarkAmber;
        else
            row.badge = QStringLiteral("Return"), row.colour = r.restocked ? kRed : kAmber;
        row.title = QString::number(r.qty) + QStringLiteral(" × ") + r.itemName;
        if (!r.reason.isEmpty())
            row.title += QStringLiteral(" — ") + r.reason;
        row.line = staffOrDefault(r.staffName) + QStringLiteral(" · ") + formatDate(r.createdAt);
        if (r.refundAmount > 0)
            row.line += QStringLiteral(" · ") + formatNaira(r.refundAmount);
        if (!r.restocked)
            row.line += QStringLiteral(" · not restocked");
        rows.append(row);
    }
    // Newest first. The sort is stable, so rows with the same time keep their order, units before
    // goods.
    std::stable_sort(rows.begin(), rows.end(), [](const LogRow &a, const LogRow &b) { return a.at > b.at; });
    return rows;
}

// --- the unit form ---

QStringList unitReasons()
{
    return {QStringLiteral("Defective"), QStringLiteral("Wrong item"), QStringLiteral("Changed mind"),
            QStringLiteral("Damaged in use"), QStringLiteral("Other")};
}

QStringList productReasons()
{
    return {QStringLiteral("Defective"), QStringLiteral("Wrong item"), QStringLiteral("Changed mind"),
            QStringLiteral("Damaged"),   QStringLiteral("Expired"),    QStringLiteral("Other")};
}

double unitPrice(const InventoryItem &item, const DeviceUnit &unit)
{
    // The unit's own price wins over the item's, even when it is 0.
    return unit.sellingPrice.value_or(item.sellingPrice);
}

QString confirmLabel(const QString &kind)
{
    if (kind == kindRefund)
        return QStringLiteral("Confirm Refund");
    if (kind == kindSwap)
        return QStringLiteral("Confirm Swap");
    if (kind == kindExchange)
        return QStringLiteral("Choose the Replacement Item →");
    if (kind == kindRepairHold)
        return QStringLiteral("Hold for Repair");
    // Reached by a plain return of goods and by any unknown kind.
    return QStringLiteral("Confirm Return");
}

QString successText(const QString &kind)
{
    if (kind == kindRefund)
        return QStringLiteral("Refund recorded");
    if (kind == kindSwap)
        return QStringLiteral("Swap complete");
    if (kind == kindRepairHold)
        return QStringLiteral("Marked as in repair");
    if (kind == kindReturn)
        return QStringLiteral("Return recorded");
    // An exchange ends here with no text, since its form leads on to choosing a replacement.
    return {};
}

QString successText(const QString &kind, double refund, double offDebt)
{
    const QString done = successText(kind);
    // Half of a hundredth is the threshold, so rounding residue in the doubles does not count as
    // money.
    if (offDebt < 0.005)
        return done;
    // With a refund of 5000 and 2000 taken off the debt, 3000 is left to hand back. When both are
    // equal, the text says there is nothing to hand back.
    const double handBack = refund - offDebt;
    QString text = done + QStringLiteral(" — ") + formatNaira(offDebt) +
                   QStringLiteral(" taken off the customer's balance, ");
    text += handBack >= 0.005 ? formatNaira(handBack) + QStringLiteral(" to hand back")
                              : QStringLiteral("nothing to hand back");
    return text;
}

// --- the goods form ---

QString defaultRefund(double unitPrice, const QString &qtyTyped)
{
    const QString typed = qtyTyped.trimmed();
    // Blank counts as one piece, while unreadable or negative text counts as none. At a price of
    // 1500, "3" suggests 4500, a blank field 1500 and "abc" 0.
    const int qty = typed.isEmpty() ? 1 : std::max(readQuantity(typed), 0);
    return amountFieldText(std::max(unitPrice, 0.0) * qty);
}

void checkQuantity(int qty, std::optional<int> maxQty)
{
    if (qty <= 0)
        throw AppError(QStringLiteral("Enter how many came back"));
    // Without a maximum there is no upper limit. Taking exactly what is left passes: with 2 left,
    // 2 is accepted and 3 throws.
    if (maxQty && *maxQty < qty)
        throw AppError(QStringLiteral("Only ") + QString::number(*maxQty) + QStringLiteral(" left on that sale"));
}

QString leftOnSale(int maxQty)
{
    return QString::number(maxQty) + QStringLiteral(" left on that sale");
}

// --- the exchange ---

ExchangeFigures exchangeFigures(double replacement, double tradeIn)
{
    ExchangeFigures f;
    f.replacement = replacement;
    f.tradeIn = tradeIn;
    // At most one of owed and excess is above 0. A replacement of 50000 against a trade-in of
    // 30000 gives 20000 owed and a credit of 30000; swapped round, it gives 20000 excess and a
    // credit of 30000.
    f.owed = std::max(replacement - tradeIn, 0.0);
    f.excess = std::max(tradeIn - replacement, 0.0);
    // The credit is the part of the trade-in that the replacement uses up. The inner max keeps the
    // upper bound from falling below 0, because std::clamp is undefined when its bounds are
    // reversed.
    f.credit = std::clamp(tradeIn, 0.0, std::max(replacement, 0.0));
    return f;
}

double replacementTotal(const InventoryItem &item, const std::optional<DeviceUnit> &unit, int qty)
{
    // A serialized item is priced by the chosen unit and ignores qty; until a unit is chosen the
    // total is 0.
    if (item.isSerialized)
        return unit ? unit->sellingPrice.value_or(item.sellingPrice) : 0.0;
    return item.sellingPrice * qty;
}

std::pair<QString, QString> balanceRow(const ExchangeFigures &figures)
{
    // Zero in both figures falls through to the even exchange below.
    if (figures.owed > 0)
        return {QStringLiteral("Customer pays"), formatNaira(figures.owed)};
    if (figures.excess > 0)
        return {QStringLiteral("Refund to customer"), formatNaira(figures.excess)};
    return {QStringLiteral("Balance"), QStringLiteral("₦0 — even exchange")};
}

QList<InventoryItem> replacementMatches(const QList<InventoryItem> &inventory, const QString &typed,
                                        const QString &tradeInItemId)
{
    const QString text = typed.trimmed();
    const QString lower = text.toLower();
    QList<InventoryItem> out;
    if (text.isEmpty())
        return out;
    for (const InventoryItem &item : inventory) {
        if (out.size() >= kMaxReplacements)
            break;
        // The item being traded in is not offered as its own replacement. Serialized items stay
        // in, unlike in productMatches.
        if (item.id == tradeInItemId)
            continue;
        // A barcode is compared as typed: scanners and labels keep its case.
        if (item.name.toLower().contains(lower) || (!item.barcode.isEmpty() && item.barcode.contains(text)))
            out.append(item);
    }
    return out;
}

QString givingUpText(const InventoryItem &item, const std::optional<DeviceUnit> &unit, int qty)
{
    QString text;
    // The count is shown from 2 upwards, as in "2× Cable"; a single unit reads like "Phone (SN1)".
    if (qty >= 2)
        text = QString::number(qty) + QStringLiteral("× ");
    text += item.name;
    if (unit)
        text += QStringLiteral(" (") + unit->serialNo + u')';
    return text;
}

} // namespace returns
