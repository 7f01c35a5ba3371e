#pragma once

// The item list as a CSV file that the import reads back: a header line,
// then one line of 13 fields per item, each line ending in "\n", UTF-8
// without a byte-order mark. A field that holds a double quote, a comma or
// a line break is quoted, its quotes doubled; a text that a spreadsheet
// would run as a formula gets an apostrophe before it (spreadsheetSafeText),
// which the import takes off again.

#include <QCoro/QCoroFwd>
#include <QByteArray>
#include <QList>
#include <QString>

class QWidget;
class QDate;
struct InventoryItem;

namespace inventoryexport {

// "Name,Category,Brand,Type,Size,Color,Barcode,Pieces Per Carton,Unit,Qty,Cost Price,Selling Price,Low Alert".
QString header();
// The whole file's text, items in the given order.
QString csvText(const QList<InventoryItem> &items);
// The UTF-8 bytes of csvText.
QByteArray csvBytes(const QList<InventoryItem> &items);
// One text field as written: kept from running as a formula, and quoted
// when it must be.
QString field(const QString &text);
// A decimal amount in its shortest form that reads back the same, with a
// decimal point even when whole ("1500.0", "99.5").
QString decimal(double value);
// "Tovra_Inventory_" and the date as yyyy-MM-dd, then ".csv".
QString fileName(const QDate &date);
// The business name and " — Inventory Export".
QString subject(const QString &businessName);

// Writes the items' file where the user chooses (the machine's save dialog,
// titled with the subject and starting at the file name). Completes with the
// path written, or an empty text when the user cancelled; a write that fails
// throws its reason.
QCoro::Task<QString> exportInventoryCsv(QWidget *from, QList<InventoryItem> items, QString businessName);

} // namespace inventoryexport
