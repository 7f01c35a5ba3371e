#pragma once

// The reader of an item list chosen for import: a CSV file, or the first
// sheet of an XLSX workbook, whose first row is a header. Columns are found
// by name (several names each, any case, any order); only a name column is
// required. Each data row becomes an ImportRow, ready or carrying the first
// problem found in it. Plain functions, no widgets: the screen runs
// parseInventoryFile on a worker.
//
//     const QList<ImportRow> rows = importreader::parseInventoryFile(bytes, QStringLiteral("csv"));
//     // throws ImportParseError (its message for the user) when the file as
//     // a whole cannot be used, std::runtime_error for bytes it cannot decode

#include "shared/utils/app_error.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct ImportRow
{
    int rowNumber = 0; // the header is row 1; blank rows are counted
    QString name;
    QString category;
    QString brand;
    QString type;
    QString size;
    QString color;
    QString barcode;
    int piecesPerCarton = 1;
    QString unit;
    int qty = 0;
    double costPrice = 0;
    double sellingPrice = 0;
    int lowAlert = 5;
    std::optional<QDate> expiryDate;
    std::optional<QString> error; // absent: the row can be imported

    bool valid() const { return !error.has_value(); }
    friend bool operator==(const ImportRow &, const ImportRow &) = default;
};

// The file as a whole cannot be used; message() is for the user.
class ImportParseError : public AppError
{
public:
    using AppError::AppError;
};

namespace importreader {

// One cell of a row as read: its column (the first is 0) and its text.
struct SheetCell
{
    int column = 0;
    QString text;
    // Set for a workbook cell whose value cannot be read (a number beyond
    // what a double holds, not a number, a day number beyond any date): what
    // is wrong with it, for the user; `text` is then the stored value.
    std::optional<QString> problem;

    friend bool operator==(const SheetCell &, const SheetCell &) = default;
};

// One row of the file as read: its number (the first row is 1) and the
// cells it holds, left to right. A column not listed is an empty cell, so a
// row costs what it holds however far to the right its last cell lies.
struct SheetRow
{
    int number = 0;
    QList<SheetCell> cells;

    // The cell of that column, or null for an empty one.
    const SheetCell *cell(int column) const;
};

// Both readers keep the first row (the header) whole and, of every later
// row, only the cells in the columns the header names for a field
// (findColumns) that are not empty; a later row left with none is not
// listed. So what a file costs follows the cells the import reads, not the
// width or length of the sheet.
class SheetRowKeeper
{
public:
    // Whether a cell in that column of the row being read is kept.
    bool keeps(int column) const;
    // The row read, with the cells kept, left to right.
    void add(SheetRow row);
    QList<SheetRow> take() { return std::move(m_rows); }

private:
    QList<SheetRow> m_rows;
    QList<int> m_columns; // the header's field columns, sorted
    bool m_afterHeader = false;
};

// Rows and cells by the CSV rules (double quotes, a doubled quote inside
// quotes), any line end; the cells split by ",", or by ";" or a tab when the
// first line holds more of those (a spreadsheet set to a decimal comma saves
// with ";"); strict UTF-8, a leading byte-order mark dropped. Bytes that are
// not UTF-8 throw std::runtime_error.
QList<SheetRow> readCsv(const QByteArray &bytes);

// The first sheet of an XLSX workbook, row by row (rows missing from the
// sheet are not listed; their numbers are skipped), each cell written out as
// text: shared and inline strings as they are, a whole number in digits,
// another number in its shortest form, true or false, a date or date-time
// as "yyyy-MM-ddThh:mm:ss.zzzZ", a time of day as "hh:mm:ss". A cell whose
// value cannot be read carries its problem. Throws ImportParseError with a
// message that says what is wrong when the bytes are not a workbook it can
// read (empty, an old .xls, another kind of file, a damaged or oversized
// part) or the workbook has no sheet.
QList<SheetRow> readXlsx(const QByteArray &bytes);
// The most one part of a workbook may unpack to.
inline constexpr qint64 maxPartBytes = 64 * 1024 * 1024;

// The field keys and the header names that find each field's column, tried
// in this order ("name" first).
const QList<std::pair<QString, QStringList>> &headerAliases();
// The column of each field key found in `header` (cells compared trimmed and
// lower-cased; the first alias that equals a cell wins, its leftmost cell).
QHash<QString, int> findColumns(const SheetRow &header);

// One sentence for each header cell whose column the import does not read,
// in the file's order, saying what it reads instead:
//   "cost_price" was not read: the cost price is read from a column named "Cost Price".
//   "Price" was not read: the selling price is read from "Selling Price".
//   "Supplier" was not read: no field of a product goes by that name.
// A header is taken for a field's when it spells one of the field's names
// with other spaces, capitals or punctuation ("cost_price", "CostPrice").
// Blank header cells are left out.
QStringList unreadColumns(const SheetRow &header);

// The import rows of the file: "csv", "xlsx" or "xls" by `extension` (any
// case). Never empty; throws as above. `unread`, when given, receives
// unreadColumns of the file's header.
QList<ImportRow> parseInventoryFile(const QByteArray &bytes, const QString &extension,
                                    QStringList *unread = nullptr);
// The rows read, the first being the header.
QList<ImportRow> parseRows(const QList<SheetRow> &rows, QStringList *unread = nullptr);

// An expiry date typed in a cell: ISO ("2027-06-01", a date-time), or three
// numbers split by "/", "-" or "." (month first when the first is 12 or less,
// else day first; a two-digit year in the 2000s; days and months beyond
// their range carry over). Anything else is no date.
std::optional<QDate> parseDate(const QString &text);

// The sample file offered to a user who has none yet (UTF-8, five lines).
QString templateCsv();

// The messages of a file that cannot be used.
QString unsupportedTypeMessage(const QString &extension);
QString unreadableWorkbookMessage();   // an old .xls (or another compound document)
QString notWorkbookMessage();          // text or another kind of file named .xlsx
QString damagedWorkbookMessage();      // a workbook whose package or XML is broken
QString oversizedWorkbookMessage();    // a part that unpacks beyond maxPartBytes
QString noSheetsMessage();
QString emptyFileMessage();
QString missingNameColumnMessage();
QString noRowsMessage();

} // namespace importreader
