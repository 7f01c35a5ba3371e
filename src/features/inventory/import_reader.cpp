/*
 * Turns the bytes of a CSV file or a workbook into import rows, each with its values or the first
 * reason it cannot be imported. The extension picks the reader, both readers deliver rows of
 * cells, and the header row decides which column feeds which field. From there CSV and Excel share
 * one path. Trouble with the whole file is thrown, while trouble in one row stays in that row, so
 * the others can still be imported. The alias table ties the steps together: its keys name the
 * fields in the column map, the row reader and the notes on unread columns.
 */
#include "features/inventory/import_reader.h"

#include "shared/utils/spreadsheet_text.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace importreader {

namespace {

const QChar kQuote = QLatin1Char('"');

// A whole number: an optional sign, then digits.
std::optional<qint64> readWhole(const QString &text)
{
    // The pattern settles the form and toLongLong() the range: "12.0" fails the first, and twenty
    // nines pass it but overflow the second. Both come back as no value.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A decimal number: a sign, digits with an optional fraction, an optional
// exponent. Infinity, not-a-number and hexadecimal are not numbers here.
std::optional<double> readDecimal(const QString &text)
{
    // Accepts "5.", ".5" and "1e3". A comma is refused here, so thousands separators have to be
    // removed beforehand, as plainAmount() does for prices.
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "1e999" has the right form but is too large for a double, so it is refused here and not by
    // the pattern.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Passes a missing value through, so it can be wrapped directly around readWhole(). 3000000000 is
// a whole number but no int, and gives no value instead of a wrapped one.
std::optional<int> asInt(std::optional<qint64> value)
{
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

QString notWhole(const QString &label, const QString &text)
{
    return label + QLatin1Char(' ') + kQuote + text + kQuote + QStringLiteral(" isn't a whole number");
}

QString notNumber(const QString &label, const QString &text)
{
    return label + QLatin1Char(' ') + kQuote + text + kQuote + QStringLiteral(" isn't a number");
}

// A calendar date from numbers that may lie beyond their range: they carry
// into the following (or previous) months and years.
std::optional<QDate> carriedDate(qint64 year, qint64 month, qint64 day)
{
    // Keeps the narrowing to int and the date arithmetic below within range, however long the
    // digits in the file are.
    constexpr qint64 reach = 1000000;
    if (year < 1 || year > 9999 || std::llabs(month) > reach || std::llabs(day) > reach)
        return std::nullopt;
    // Starts from 1 January and steps forward, so months are added to the first of a month and are
    // not cut to a shorter one. Month 14 of 2026 gives February 2027, and 31 February 2026 gives 1
    // February plus 30 days, 3 March.
    const QDate date = QDate(int(year), 1, 1).addMonths(int(month - 1)).addDays(day - 1);
    // The carry can leave the range the year was tested for above: month 13 of 9999 falls in the
    // year 10000.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return date;
}

// Reads the form that starts with the year, and yields only a date: a time or zone counts just as
// far as it moves the day.
std::optional<QDate> isoDate(const QString &text)
{
    // yyyy-MM-dd (dashes optional), then an optional time and zone.
    static const QRegularExpression iso(
        QStringLiteral("^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "( ?[zZ]| ?([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?$"));
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Parts missing from the text are captured as empty and convert to 0, so a date alone has zero
    // seconds and stays on its day.
    const std::optional<QDate> date =
        carriedDate(m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong());
    if (!date)
        return std::nullopt;
    // The time of day may carry into the next day (24:00), and a zone moves
    // the moment to its UTC date.
    qint64 seconds = m.captured(4).toLongLong() * 3600 + m.captured(5).toLongLong() * 60 + m.captured(6).toLongLong();
    // Group 9 is the sign of a numeric zone. It is empty for "Z" and for no zone at all, and both
    // are then taken as UTC.
    if (!m.captured(9).isEmpty()) {
        const qint64 offset = m.captured(10).toLongLong() * 3600 + m.captured(11).toLongLong() * 60;
        // A zone ahead of UTC is subtracted and one behind it is added: 00:30 at +01:00 becomes
        // 1800 - 3600 = -1800 seconds.
        seconds += m.captured(9) == QLatin1String("-") ? offset : -offset;
    }
    // Rounds down for negative values too, where plain integer division would round towards zero.
    // -1800 seconds gives -((1800 + 86399) / 86400) = -1, the day before, and 24:00 gives 86400 /
    // 86400 = 1, the day after.
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const QDate moved = date->addDays(days);
    if (!moved.isValid())
        return std::nullopt;
    return moved;
}

// A field without a column is asked for as column -1, which matches no cell and so reads as empty
// text, just like an empty cell.
QString cellText(const SheetRow &row, int column)
{
    const SheetCell *cell = row.cell(column);
    return cell ? cell->text.trimmed() : QString();
}

// A cell with a problem counts as content even when its text is empty, so its row is not dropped
// without a word.
bool blankRow(const SheetRow &row)
{
    for (const SheetCell &cell : row.cells) {
        if (!cell.text.trimmed().isEmpty() || cell.problem)
            return false;
    }
    return true;
}

// A price as a spreadsheet shows it, reduced to its number: the naira sign
// (or "NGN", "N") before it, spaces and "," between thousands go:
// "₦1,500" and "N 1,500.50" read as 1500 and 1500.5.
QString plainAmount(const QString &text)
{
    QString plain = text.trimmed();
    QString sign;
    // The sign is set aside so that the currency behind it can be found: "-₦500" becomes "-500".
    if (plain.startsWith(QLatin1Char('-')) || plain.startsWith(QLatin1Char('+'))) {
        sign = plain.left(1);
        plain.remove(0, 1);
    }
    // The order matters: tried before "NGN", the plain "N" would take the first letter of "NGN
    // 500" and leave "GN 500". At most one prefix is removed.
    for (const QString &currency : {QStringLiteral("₦"), QStringLiteral("NGN"), QStringLiteral("N")}) {
        if (plain.startsWith(currency, Qt::CaseInsensitive)) {
            plain.remove(0, currency.size());
            break;
        }
    }
    QString out = sign;
    for (const QChar c : plain) {
        if (c != QLatin1Char(',') && !c.isSpace())
            out += c;
    }
    return out;
}

// The separator of a CSV file: of ",", ";" and a tab, the one its first line
// holds most often outside quotes ("," when none, or on a tie with it). A
// spreadsheet set to a decimal comma saves with ";".
QChar csvSeparator(const QString &text)
{
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    // A doubled quote flips this twice and so changes nothing. A line break inside a quoted header
    // does not end the count.
    bool quoted = false;
    for (const QChar c : text) {
        if (c == kQuote)
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\n'))
            break;
        else if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char(';'))
            ++semicolons;
        else if (c == QLatin1Char('\t'))
            ++tabs;
    }
    // A semicolon has to beat the comma outright but wins a tie with the tab. "Name;Qty;Cost" has
    // 0 commas and 2 semicolons, so it is split at ";".
    if (semicolons > commas && semicolons >= tabs)
        return QLatin1Char(';');
    if (tabs > commas && tabs > semicolons)
        return QLatin1Char('\t');
    return QLatin1Char(',');
}

// Does not throw for bad content: the reason goes into the row's error, and the fields that could
// be read keep their values for the preview.
ImportRow readRow(const SheetRow &row, const QHash<QString, int> &columns)
{
    auto field = [&](const char *key) { return cellText(row, columns.value(QLatin1String(key), -1)); };
    // A text field as the user typed it: an export writes a text that a
    // spreadsheet would run as a formula with an apostrophe before it.
    auto text = [&](const char *key) { return spreadsheetPlainText(field(key)).trimmed(); };
    ImportRow out;
    out.rowNumber = row.number;
    out.name = text("name");
    // Nothing further is read for a row without a name, so its other fields keep their defaults
    // and this is the one error it reports.
    if (out.name.isEmpty()) {
        out.error = QStringLiteral("Missing product name");
        return out;
    }
    out.category = text("category");
    if (out.category.isEmpty())
        out.category = QStringLiteral("Uncategorized");
    out.brand = text("brand");
    out.type = text("type");
    out.size = text("size");
    out.color = text("color");
    out.barcode = text("barcode");
    out.unit = text("unit");
    if (out.unit.isEmpty())
        out.unit = QStringLiteral("Unit");

    QStringList problems; // in the order the row reports them
    // A workbook cell whose value could not be read comes first, whatever
    // its field: its text is not what the sheet shows.
    for (const auto &[key, aliases] : headerAliases()) {
        // Fields are visited in the order of the alias table, and one find is enough because a row
        // reports a single problem. With unreadable cells under both cost and expiry, the cost
        // cell is the one named.
        const SheetCell *cell = row.cell(columns.value(key, -1));
        if (cell && cell->problem) {
            problems << *cell->problem;
            break;
        }
    }
    const QString qty = field("qty");
    if (!qty.isEmpty()) {
        // Whole numbers are tried first, then decimals are rounded: "12.5" gives 13, "-2.5" gives
        // -3 and "1e3" gives 1000. The strict limit keeps the rounded value inside an int, as
        // 2147483646.7 still rounds to 2147483647.
        std::optional<int> value = asInt(readWhole(qty));
        if (!value) {
            const std::optional<double> decimal = readDecimal(qty);
            if (decimal && std::fabs(*decimal) < 2147483647.0)
                value = int(std::round(*decimal)); // halves away from zero
        }
        if (value)
            out.qty = *value;
        else
            problems << notWhole(QStringLiteral("Qty"), qty);
    }
    // Empty text leaves the price at its default and is no error. Text that is no number leaves
    // the default too, but adds a problem under the given label.
    auto price = [&](const QString &text, const QString &label, double *target) {
        if (text.isEmpty())
            return;
        if (const std::optional<double> value = readDecimal(plainAmount(text)))
            *target = *value;
        else
            problems << notNumber(label, text);
    };
    price(field("cost"), QStringLiteral("Cost price"), &out.costPrice);
    price(field("sell"), QStringLiteral("Selling price"), &out.sellingPrice);
    const QString lowAlert = field("low_alert");
    if (!lowAlert.isEmpty()) {
        if (const std::optional<int> value = asInt(readWhole(lowAlert)))
            out.lowAlert = *value;
        else
            problems << notWhole(QStringLiteral("Low alert"), lowAlert);
    }
    const QString perCarton = field("pieces_per_carton");
    if (!perCarton.isEmpty()) {
        // Zero and negative counts become 1, so a row read here does not hold a carton of no
        // pieces.
        if (const std::optional<int> value = asInt(readWhole(perCarton)))
            out.piecesPerCarton = std::max(1, *value);
        else
            problems << notWhole(QStringLiteral("Pieces per carton"), perCarton);
    }
    // Text that is not a date adds no problem: the row stays importable and has no expiry date.
    out.expiryDate = parseDate(field("expiry"));
    // The list follows the order of the checks above, so a row with both a bad quantity and a bad
    // cost price reports the quantity, and the price comes up once that is fixed.
    if (!problems.isEmpty())
        out.error = problems.first();
    return out;
}

} // namespace

QString unsupportedTypeMessage(const QString &extension)
{
    return QStringLiteral("Unsupported file type \".") + extension
           + QStringLiteral("\" — please choose a CSV or Excel file.");
}

QString unreadableWorkbookMessage()
{
    return QStringLiteral(
        "Couldn't read that Excel file — old .xls files aren't supported. Please save it as .xlsx or .csv and try "
        "again.");
}

QString notWorkbookMessage()
{
    return QStringLiteral(
        "That file isn't an Excel workbook — it may be a text or other file named .xlsx. Please save it as .xlsx or "
        ".csv and try again.");
}

QString damagedWorkbookMessage()
{
    return QStringLiteral(
        "That Excel file is damaged and can't be read. Please open it in your spreadsheet, save it again as .xlsx "
        "or .csv and try again.");
}

// The limit in the text is worked out from maxPartBytes in whole megabytes, so it follows a change
// of that constant.
QString oversizedWorkbookMessage()
{
    return QStringLiteral("That Excel file is too large to read — part of it unpacks to more than %1 MB. Please "
                          "split it into smaller files and try again.")
        .arg(maxPartBytes / (1024 * 1024));
}

QString noSheetsMessage()
{
    return QStringLiteral("That Excel file has no sheets.");
}

QString emptyFileMessage()
{
    return QStringLiteral("That file is empty.");
}

QString missingNameColumnMessage()
{
    return QStringLiteral("Couldn't find a \"Name\" column. The first row must be a header with a \"Name\" column — "
                          "download the sample template for the expected format.");
}

QString noRowsMessage()
{
    return QStringLiteral("No product rows found below the header.");
}

// Walks the text once, character by character, with `quoted` deciding whether separators and line
// ends count. The first row goes to the keeper as the header, and from then on cells of columns
// that feed no field are not stored.
QList<SheetRow> readCsv(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error, instead of being held
    // back for a next call that does not come.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // The decoder converts when its result is assigned to the string above, so the error can only
    // be asked for after that.
    if (decoder.hasError())
        throw std::runtime_error("the file is not UTF-8 text");
    // A byte order mark left in place would become part of the first header, and "Name" would then
    // not be recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The pairs have to go first. Replacing the single returns first would turn each "\r\n" into
    // two line ends, and an empty row would follow each real one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QChar separator = csvSeparator(text);

    SheetRowKeeper rows;
    SheetRow row;
    int number = 0;         // of the row being read
    int column = 0;         // of the cell being read
    QString cell;
    bool quoted = false;    // inside a quoted part of the cell
    bool rowOpen = false;   // something of the current row has been read
    // An empty cell is not stored, but its column is still counted: "Rice,,5" gives cells at
    // columns 0 and 2. The cells thus stay in rising column order, which SheetRow::cell() depends
    // on.
    auto endCell = [&] {
        if (!cell.isEmpty() && rows.keeps(column))
            row.cells.append(SheetCell{column, cell, std::nullopt});
        cell.clear();
        ++column;
    };
    auto endRow = [&] {
        endCell();
        // Counts blank rows as well, even though the keeper drops them, so later rows keep their
        // place in the file. A line break inside quotes does not start a new number.
        row.number = ++number;
        rows.add(std::move(row));
        row = SheetRow();
        column = 0;
        rowOpen = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == kQuote) {
                // Two quotes inside a quoted part stand for one, and the second is skipped: "5""
                // pipe" in quotes reads as 5" pipe.
                if (i + 1 < n && text.at(i + 1) == kQuote) {
                    cell += kQuote;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        rowOpen = true;
        // A quote opens a quoted part only at the start of a cell. In an unquoted 5" pipe it is
        // ordinary text and hides no separator after it.
        if (c == kQuote && cell.isEmpty())
            quoted = true;
        else if (c == separator)
            endCell();
        else if (c == QLatin1Char('\n'))
            endRow();
        else
            cell += c; // a quote inside an unquoted cell stays as it is
    }
    // A last line without its line end (or an unclosed quote, which runs to
    // the end of the file).
    if (rowOpen || quoted || !row.cells.isEmpty())
        endRow();
    return rows.take();
}

// A binary search, so the cells must be sorted by column. The pointer leads into this row and
// holds only as long as its cells are not changed; null means there is no such cell.
const SheetCell *SheetRow::cell(int column) const
{
    const auto at = std::lower_bound(cells.cbegin(), cells.cend(), column,
                                     [](const SheetCell &c, int wanted) { return c.column < wanted; });
    return at != cells.cend() && at->column == column ? &*at : nullptr;
}

// Until the header has been added each column is kept, because it is not yet known which ones
// matter. After it, only the columns that feed a field are.
bool SheetRowKeeper::keeps(int column) const
{
    return !m_afterHeader || std::binary_search(m_columns.cbegin(), m_columns.cend(), column);
}

void SheetRowKeeper::add(SheetRow row)
{
    // The first row is the header and is kept even when it has no cells. Dropped, it would make
    // the next row, a product, be taken for the header.
    if (!m_afterHeader) {
        m_afterHeader = true;
        const QHash<QString, int> columns = findColumns(row);
        m_columns = columns.values();
        // Sorted because keeps() searches by halves, while a hash gives its values in no set
        // order.
        std::sort(m_columns.begin(), m_columns.end());
        m_rows.append(std::move(row));
        return;
    }
    // Drops rows without a stored cell. Rows holding nothing but spaces still get through and are
    // left out later by blankRow().
    if (!row.cells.isEmpty())
        m_rows.append(std::move(row));
}

// The names a header may use for each field. They must be lower-case, since findColumns() lowers
// the header before comparing. Order counts twice: within a field an earlier name wins, and
// between fields the earlier one has its cell problem reported first. A new key also needs its
// reading in readRow() and an entry in kFieldWords.
const QList<std::pair<QString, QStringList>> &headerAliases()
{
    static const QList<std::pair<QString, QStringList>> aliases{
        {QStringLiteral("name"),
         {QStringLiteral("name"), QStringLiteral("product name"), QStringLiteral("product"), QStringLiteral("item"),
          QStringLiteral("item name")}},
        {QStringLiteral("category"), {QStringLiteral("category"), QStringLiteral("cat")}},
        {QStringLiteral("brand"), {QStringLiteral("brand"), QStringLiteral("manufacturer")}},
        {QStringLiteral("type"), {QStringLiteral("type"), QStringLiteral("form"), QStringLiteral("dosage form")}},
        {QStringLiteral("size"), {QStringLiteral("size")}},
        {QStringLiteral("color"), {QStringLiteral("color"), QStringLiteral("colour")}},
        {QStringLiteral("barcode"),
         {QStringLiteral("barcode"), QStringLiteral("upc"), QStringLiteral("ean"), QStringLiteral("sku")}},
        {QStringLiteral("pieces_per_carton"),
         {QStringLiteral("pieces per carton"), QStringLiteral("pieces/carton"), QStringLiteral("pcs per carton"),
          QStringLiteral("carton size")}},
        {QStringLiteral("unit"), {QStringLiteral("unit"), QStringLiteral("units"), QStringLiteral("uom")}},
        {QStringLiteral("qty"),
         {QStringLiteral("qty"), QStringLiteral("quantity"), QStringLiteral("stock"), QStringLiteral("qty in stock"),
          QStringLiteral("opening qty"), QStringLiteral("opening stock")}},
        {QStringLiteral("cost"),
         {QStringLiteral("cost price"), QStringLiteral("cost"), QStringLiteral("buying price"),
          QStringLiteral("unit cost")}},
        {QStringLiteral("sell"),
         {QStringLiteral("selling price"), QStringLiteral("sell price"), QStringLiteral("sell"),
          QStringLiteral("price"), QStringLiteral("unit price")}},
        {QStringLiteral("low_alert"),
         {QStringLiteral("low alert"), QStringLiteral("low stock alert"), QStringLiteral("reorder level"),
          QStringLiteral("low_alert")}},
        {QStringLiteral("expiry"),
         {QStringLiteral("expiry date"), QStringLiteral("expiry"), QStringLiteral("expires"),
          QStringLiteral("exp date")}},
    };
    return aliases;
}

QHash<QString, int> findColumns(const SheetRow &header)
{
    // Each name's leftmost column.
    QHash<QString, int> columnOfName;
    // Goes from right to left so that a later insert, which replaces the earlier one, leaves the
    // leftmost of two equal names.
    for (auto at = header.cells.crbegin(); at != header.cells.crend(); ++at)
        columnOfName.insert(at->text.trimmed().toLower(), at->column);
    QHash<QString, int> columns;
    for (const auto &[key, aliases] : headerAliases()) {
        // The order of the names decides, not the position in the file: with "Price" left of
        // "Selling Price", the selling price is read from "Selling Price". A field with no
        // matching header gets no entry at all.
        for (const QString &alias : aliases) {
            const auto at = columnOfName.constFind(alias);
            if (at != columnOfName.constEnd()) {
                columns.insert(key, *at);
                break;
            }
        }
    }
    return columns;
}

namespace {

// A header name with only its letters and digits, lower-cased: "Cost_Price",
// "cost price" and "CostPrice" are one name.
QString looseName(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            out += c.toLower();
    }
    return out;
}

// How the preview names a field in a sentence, and the sample file's
// header for it.
struct FieldWords
{
    // Has to be spelled exactly as in headerAliases(); otherwise an unread column of that field is
    // reported as belonging to no field.
    const char *key;
    const char *words;
    const char *header;
};

// Each header here, lower-cased, is one of its field's aliases, so a user who renames a column as
// the note says gets it read.
constexpr FieldWords kFieldWords[] = {
    {"name", "the name", "Name"},
    {"category", "the category", "Category"},
    {"brand", "the brand", "Brand"},
    {"type", "the type", "Type"},
    {"size", "the size", "Size"},
    {"color", "the colour", "Color"},
    {"barcode", "the barcode", "Barcode"},
    {"pieces_per_carton", "the pieces per carton", "Pieces Per Carton"},
    {"unit", "the unit", "Unit"},
    {"qty", "the quantity", "Qty"},
    {"cost", "the cost price", "Cost Price"},
    {"sell", "the selling price", "Selling Price"},
    {"low_alert", "the low alert", "Low Alert"},
    {"expiry", "the expiry date", "Expiry Date"},
};

// Null for a key not in the table, including the empty one looseField() returns for a header it
// cannot place.
const FieldWords *wordsOf(const QString &key)
{
    for (const FieldWords &field : kFieldWords) {
        if (key == QLatin1String(field.key))
            return &field;
    }
    return nullptr;
}

// The field whose names `text` spells, with other spaces, capitals or
// punctuation; empty when none.
QString looseField(const QString &text)
{
    // Used for the notes only: a column called "Cost_Price" is not read, but this recognises it
    // well enough to tell the user which name would be.
    const QString loose = looseName(text);
    if (loose.isEmpty())
        return QString();
    for (const auto &[key, aliases] : headerAliases()) {
        for (const QString &alias : aliases) {
            if (looseName(alias) == loose)
                return key;
        }
    }
    return QString();
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Writes one sentence for each named column that feeds no field, in the order of the header cells.
// Columns without a heading are passed over.
QStringList unreadColumns(const SheetRow &header)
{
    const QHash<QString, int> columns = findColumns(header);
    QSet<int> read;
    for (const int column : columns)
        read.insert(column);
    QStringList out;
    for (const SheetCell &cell : header.cells) {
        const QString text = cell.text.trimmed();
        if (text.isEmpty() || read.contains(cell.column))
            continue;
        const QString key = looseField(text);
        const FieldWords *field = wordsOf(key);
        QString sentence = quoted(text) + QStringLiteral(" was not read: ");
        // "Supplier", for one, matches no alias even loosely and ends here.
        if (!field) {
            sentence += QStringLiteral("no field of a product goes by that name.");
        } else if (const auto at = columns.constFind(key); at != columns.constEnd()) {
            const SheetCell *used = header.cell(*at);
            const QString usedText = used ? used->text.trimmed() : QString();
            // The field already has a column. A second "Name" is told that the first "Name" column
            // is read, while "Price" beside "Selling Price" is told that "Selling Price" is.
            // Capitals make no difference to which wording is chosen.
            sentence += QString::fromLatin1(field->words) + QStringLiteral(" is read from ")
                        + (usedText.compare(text, Qt::CaseInsensitive) == 0
                               ? QStringLiteral("the first ") + quoted(usedText) + QStringLiteral(" column.")
                               : quoted(usedText) + QLatin1Char('.'));
        } else {
            // The field has no column at all, so the note gives the heading to use: "Cost_Price"
            // alone is answered with "Cost Price".
            sentence += QString::fromLatin1(field->words) + QStringLiteral(" is read from a column named ")
                        + quoted(QString::fromLatin1(field->header)) + QLatin1Char('.');
        }
        out << sentence;
    }
    return out;
}

// Throws when nothing can be shown: no rows, no name column, or no product below the header.
// `unread` may be null, and is filled before the products are read.
QList<ImportRow> parseRows(const QList<SheetRow> &rows, QStringList *unread)
{
    if (rows.isEmpty())
        throw ImportParseError(emptyFileMessage());
    const QHash<QString, int> columns = findColumns(rows.first());
    if (!columns.contains(QStringLiteral("name")))
        throw ImportParseError(missingNameColumnMessage());
    if (unread)
        *unread = unreadColumns(rows.first());
    QList<ImportRow> out;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        // Only blank rows are left out. A row with an error is added too, so the preview can show
        // what needs fixing.
        if (!blankRow(rows.at(i)))
            out.append(readRow(rows.at(i), columns));
    }
    if (out.isEmpty())
        throw ImportParseError(noRowsMessage());
    return out;
}

// Expects the extension without its dot, in capitals or not. An .xls is handed to the workbook
// reader like an .xlsx and is not refused for its name alone.
QList<ImportRow> parseInventoryFile(const QByteArray &bytes, const QString &extension, QStringList *unread)
{
    const QString kind = extension.toLower();
    if (kind == QLatin1String("csv"))
        return parseRows(readCsv(bytes), unread);
    if (kind == QLatin1String("xlsx") || kind == QLatin1String("xls"))
        return parseRows(readXlsx(bytes), unread);
    throw ImportParseError(unsupportedTypeMessage(kind));
}

std::optional<QDate> parseDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Tried first, because the split below takes the last part for the year and would misread a
    // date that begins with it.
    if (const std::optional<QDate> iso = isoDate(trimmed))
        return iso;
    static const QRegularExpression separators(QStringLiteral("[/.-]"));
    const QStringList parts = trimmed.split(separators);
    if (parts.size() != 3)
        return std::nullopt;
    qint64 numbers[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<qint64> value = readWhole(parts.at(i).trimmed());
        if (!value)
            return std::nullopt;
        numbers[i] = *value;
    }
    qint64 year = numbers[2];
    // Two-digit years fall in this century: 27 becomes 2027.
    if (year <= 99)
        year += 2000;
    // Month first when it can be a month (the American order), else the day.
    if (numbers[0] <= 12)
        return carriedDate(year, numbers[0], numbers[1]);
    // Reached when the first number is above 12: 25/12/2026 is 25 December, while 05/06/2027 was
    // already taken as 6 May. The second number is not tested, so 25/13/2026 carries over to 25
    // January 2027.
    return carriedDate(year, numbers[1], numbers[0]);
}

// The headings are the ones kFieldWords names, so the sample reads back with a column for each
// field. Each line has 14 values, an empty last one included, which is why some end in a comma. No
// value holds a comma or a quote; one that did would have to be quoted.
QString templateCsv()
{
    return QStringLiteral(
        "Name,Category,Brand,Type,Size,Color,Barcode,Pieces Per Carton,Unit,Qty,Cost Price,Selling Price,Low "
        "Alert,Expiry Date\n"
        "Coca-Cola 50cl,Drinks,Coca-Cola,,,,6001240733303,24,Bottle,48,150,250,10,\n"
        "Rice (Bag),Provisions,,,,,,,Bag,10,32000,38000,2,2027-01-01\n"
        "Paracetamol 500mg,Analgesics,Panadol,Tablet,,,,,Pack,20,800,1200,5,2027-06-01\n"
        "Ankara Gown,Clothes,Zara,,M,Blue,,,Piece,5,8000,15000,2,\n");
}

} // namespace importreader
