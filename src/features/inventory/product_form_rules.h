#pragma once

// The rules the product forms share (the new product form here, the edit
// item form beside it): which optional groups stand up front, the names the
// unit and category pickers offer, the suggestions of types, sizes and
// colours, how the forms read their numbers, and the flags of each serial
// tracking mode.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct Business;
struct InventoryItem;
struct InventoryBatch;
class DateTime;

namespace productform {

inline const QString defaultUnit = QStringLiteral("Piece");
inline const QString uncategorized = QStringLiteral("Uncategorized");

// The five switches ("type", "sizeColor", "wholesale", "expiry",
// "piecesPerCarton") of the business; all off without one.
QMap<QString, bool> fieldConfig(const std::optional<Business> &business);

// "Piece", "Pack", "Carton", "Kg", "Litre", "Dozen", "Bag", "Box".
const QStringList &defaultUnits();
// The chips of a picker: the fixed names, the custom names, then the
// current value when it is not empty, each name once (exact comparison).
QStringList chipNames(const QStringList &fixed, const QStringList &custom, const QString &current);

// The distinct non-empty types, sizes or colours of `items`, first seen
// first (exact comparison).
QStringList typeSuggestions(const QList<InventoryItem> &items);
QStringList sizeSuggestions(const QList<InventoryItem> &items);
QStringList colorSuggestions(const QList<InventoryItem> &items);

// A whole number typed in a digits field; `fallback` when blank or not a
// number.
int wholeNumber(const QString &text, int fallback = 0);
// An amount typed in a field; 0 when blank or not a number.
double amount(const QString &text);
// An optional amount: none when blank or not a number.
std::optional<double> optionalAmount(const QString &text);
// Pieces per carton: 1 when blank or not a number, held within 1 to 999,999.
int piecesPerCarton(const QString &text);

enum class SerialMode { none, quick, full };
QString serialModeName(SerialMode mode); // "None", "Quick", "Full"
SerialMode serialModeFrom(const QString &name);
QString serialModeNote(SerialMode mode);

// What the new product form holds when saved.
struct NewProductInput
{
    QString name;
    QString category = uncategorized;
    QString unit = defaultUnit;
    QString brand;
    QString type;
    QString size;
    QString color;
    QString barcode;
    QString description;
    QString openingQty;
    QString costPrice;
    QString sellingPrice;
    QString wholesalePrice;
    QString piecesPerCarton;
    SerialMode serialMode = SerialMode::none;
    bool requireSerial = false;
};
// The new item (quantity 0, low-stock alert 5, flags by the serial mode).
InventoryItem newItem(const NewProductInput &input, const QString &id, const QString &bizId, const DateTime &now);
// The opening batch of `qty` for `itemId`, or none when the mode is "Full"
// or the quantity is not above 0. No cost (left blank) stays none, so that
// the item's average cost leaves the batch out.
std::optional<InventoryBatch> openingBatch(const QString &itemId, int qty, SerialMode mode, std::optional<double> cost,
                                           const std::optional<QString> &locationId,
                                           const std::optional<DateTime> &expiry, const DateTime &now);
// A batch added to an existing item ("Add to Existing", the restock sheet).
InventoryBatch newBatch(const QString &itemId, int qty, std::optional<double> cost,
                        const std::optional<QString> &locationId, const std::optional<DateTime> &expiry,
                        const DateTime &now);

// The "Item already exists" question about `existing`.
QString existsMessage(const InventoryItem &existing);

// A new product without a selling price would sell for ₦0: the form and
// the import ask first, in the same words. `verb` says what the answer does
// ("Save", "Import"), `count` of how many products.
QString unpricedTitle(const QString &verb, int count); // "Save without a price?", "Import without prices?"
QString unpricedOutcome(int count);                    // "It would be made at ₦0 and sell for ₦0 until ..."
QString unpricedConfirmText(const QString &verb);      // "Save at ₦0"
// The form's question about the product named `name`.
QString unpricedMessage(const QString &name);

// The remove confirmation of a custom chip ("unit" or "category").
QString removeChipTitle(const QString &name);
QString removeChipMessage(const QString &kind, const QString &name);

} // namespace productform
