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

// One row of the file as read: its number (the first row is 1) and its
// cells, an absent cell being an empty one of the workbook.
struct SheetRow
{
    int number = 0;
    QList<std::optional<QString>> cells;
};

// Rows and cells by the CSV rules (comma, double quotes, a doubled quote
// inside quotes), any line end; strict UTF-8, a leading byte-order mark
// dropped. Bytes that are not UTF-8 throw std::runtime_error.
QList<SheetRow> readCsv(const QByteArray &bytes);

// The first sheet of an XLSX workbook, row by row (rows missing from the
// sheet are not listed; their numbers are skipped), each cell written out as
// text: shared and inline strings as they are, a whole number in digits,
// another number in its shortest form, true or false, a date or date-time
// as "yyyy-MM-ddThh:mm:ss.zzzZ", a time of day as "hh:mm:ss". Throws
// ImportParseError when the bytes are not a workbook it can read (an old
// .xls, a damaged or oversized part) or the workbook has no sheet.
QList<SheetRow> readXlsx(const QByteArray &bytes);
// The most one part of a workbook may unpack to.
inline constexpr qint64 maxPartBytes = 64 * 1024 * 1024;

// The field keys and the header names that find each field's column, tried
// in this order ("name" first).
const QList<std::pair<QString, QStringList>> &headerAliases();
// The column of each field key found in `header` (cells compared trimmed and
// lower-cased; the first alias that equals a cell wins, its leftmost cell).
QHash<QString, int> findColumns(const QList<std::optional<QString>> &header);

// The import rows of the file: "csv", "xlsx" or "xls" by `extension` (any
// case). Never empty; throws as above.
QList<ImportRow> parseInventoryFile(const QByteArray &bytes, const QString &extension);
// The rows read, the first being the header.
QList<ImportRow> parseRows(const QList<SheetRow> &rows);

// An expiry date typed in a cell: ISO ("2027-06-01", a date-time), or three
// numbers split by "/", "-" or "." (month first when the first is 12 or less,
// else day first; a two-digit year in the 2000s; days and months beyond
// their range carry over). Anything else is no date.
std::optional<QDate> parseDate(const QString &text);

// The sample file offered to a user who has none yet (UTF-8, five lines).
QString templateCsv();

// The messages of a file that cannot be used.
QString unsupportedTypeMessage(const QString &extension);
QString unreadableWorkbookMessage();
QString noSheetsMessage();
QString emptyFileMessage();
QString missingNameColumnMessage();
QString noRowsMessage();

} // namespace importreader
