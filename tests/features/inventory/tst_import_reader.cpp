/*
 * Checks the inventory import reader from raw file bytes to import rows, mostly through
 * parseInventoryFile and, for single cells, through readCsv, readXlsx and parseRows. CSV input is
 * written as plain strings, while workbooks are built in memory as XML parts packed into a zip, so
 * a test can shape details such as a missing reference or an odd relationship target. Table-driven
 * tests name one field of the first row, or one failure message, and compare it as text. Other
 * tests read back the reader's own template, the output of the inventory export, and workbooks
 * stored on disk beside their expected rows.
 */
#include "features/inventory/import_reader.h"
#include "features/inventory/inventory_export.h"
#include "shared/models/inventory_item.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

using importreader::SheetRow;

// A zip of the given parts, written as a spreadsheet program packs one.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>> &parts)
{
    // The zip is written through the buffer into this array, which must therefore outlive both the
    // buffer and the archive object.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    {
        // The inner scope ends the archive object's life before the bytes are returned. The parts
        // are added in list order, which lets a test put a decoy sheet first in the package.
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            qFatal("cannot make a zip");
        for (const auto &[name, content] : parts) {
            QuaZipFile file(&zip);
            // No password is given, and the part is deflated at level 1, the fastest. Deflating
            // matters for the oversized part test, where a long run of spaces packs down to a
            // small archive.
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, 1))
                qFatal("cannot add a part");
            file.write(content);
            file.close();
        }
        // Closing writes the zip's central directory after the last part. Without it the bytes
        // would hold the parts but no index to find them by.
        zip.close();
    }
    return bytes;
}

// Attributes for the root element of a spreadsheet part. The first makes the spreadsheet namespace
// the default, so elements need no prefix; the second binds "r", which the r:id of each sheet
// element needs.
const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
using Rel = std::pair<QByteArray, QByteArray>;

// Serves both as the namespace of r:id and as the start of every relationship type, to which a
// slash and a short name such as "worksheet" are added.
const QByteArray kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Builds a relationships part. Ids are given by position, so the first pair becomes rId1 and the
// second rId2; Book::bytes counts on this when it writes the r:id of its sheets.
QByteArray relationships(const QList<std::pair<QByteArray, QByteArray>> &typeAndTarget)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 1;
    for (const auto &[type, target] : typeAndTarget)
        xml += "<Relationship Id=\"rId" + QByteArray::number(id++) + "\" Type=\"" + kRelNs + "/" + type
               + "\" Target=\"" + target + "\"/>";
    return xml + "</Relationships>";
}

// A workbook whose sheets are the given sheetData bodies, in order, with
// the shared strings and the cell styles (number format ids) given.
struct Book
{
    // Each entry is put between the sheetData tags as it stands, so a test can pass broken XML on
    // purpose. An empty list gives a workbook that lists no sheets.
    QList<QByteArray> sheets;
    // A cell of type "s" holds an index into this list, counted from 0. The texts are escaped when
    // written, so tests give them plain.
    QStringList shared;
    // A cell's s attribute is an index into this list, not a format id: with {0, 14}, s="1" means
    // format 14. The default holds one entry, so style 0 exists in every book.
    QList<int> styles{0};
    QByteArray customFormats;   // <numFmt .../> elements
    bool date1904 = false;

    // Assembles the whole package on each call and changes nothing in the book. The names of the
    // parts, the relationship targets and the ids must agree with each other, since a reader goes
    // from the root relationship to the workbook and from there to its sheets, strings and styles.
    QByteArray bytes() const
    {
        QList<std::pair<QString, QByteArray>> parts;
        parts.append({QStringLiteral("[Content_Types].xml"),
                      "<?xml version=\"1.0\"?><Types "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
        // The target is relative to the root of the package, so the main part is xl/workbook.xml.
        // Targets in the workbook's own relationships are relative to xl/ instead.
        parts.append({QStringLiteral("_rels/.rels"), relationships({Rel("officeDocument", "xl/workbook.xml")})});
        QByteArray workbook = "<?xml version=\"1.0\"?><workbook " + kMain + ">";
        if (date1904)
            workbook += "<workbookPr date1904=\"1\"/>";
        workbook += "<sheets>";
        QList<std::pair<QByteArray, QByteArray>> rels;
        // Sheet i gets the id i + 1 here, and its relationship is appended in the same turn, so
        // both sides count alike. Strings and styles must be appended after the loop: with two
        // sheets they become rId3 and rId4, and putting them earlier would point the sheets at the
        // wrong parts.
        for (int i = 0; i < sheets.size(); ++i) {
            workbook += "<sheet name=\"Sheet" + QByteArray::number(i + 1) + "\" sheetId=\"" + QByteArray::number(i + 1)
                        + "\" r:id=\"rId" + QByteArray::number(i + 1) + "\"/>";
            rels.append(Rel("worksheet", "worksheets/sheet" + QByteArray::number(i + 1) + ".xml"));
        }
        workbook += "</sheets></workbook>";
        rels.append(Rel("sharedStrings", "sharedStrings.xml"));
        rels.append(Rel("styles", "styles.xml"));
        parts.append({QStringLiteral("xl/workbook.xml"), workbook});
        parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"), relationships(rels)});
        for (int i = 0; i < sheets.size(); ++i)
            parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                          "<?xml version=\"1.0\"?><worksheet " + kMain + "><sheetData>" + sheets.at(i)
                              + "</sheetData></worksheet>"});
        QByteArray strings = "<?xml version=\"1.0\"?><sst " + kMain + ">";
        // Escaping turns "Rice & Beans" into valid XML, and xml:space keeps spaces at the ends of
        // a text.
        for (const QString &s : shared)
            strings += "<si><t xml:space=\"preserve\">" + s.toHtmlEscaped().toUtf8() + "</t></si>";
        parts.append({QStringLiteral("xl/sharedStrings.xml"), strings + "</sst>"});
        // The xf inside cellStyleXfs is a decoy. Cells index the list in cellXfs, and a reader
        // that counted this xf too would shift every style by one, making format 14, a date, of
        // style 0.
        QByteArray styleXml = "<?xml version=\"1.0\"?><styleSheet " + kMain + "><numFmts>" + customFormats
                              + "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>";
        for (int id : styles)
            styleXml += "<xf numFmtId=\"" + QByteArray::number(id) + "\"/>";
        parts.append({QStringLiteral("xl/styles.xml"), styleXml + "</cellXfs></styleSheet>"});
        return zipOf(parts);
    }
};

// Cells as the reader gives them, up to the last one held, empty ones as "∅".
QStringList texts(const SheetRow &row)
{
    QStringList out;
    // Takes the width from the last cell, which relies on the row's cells being sorted by column.
    // A row with a single cell in column C gives three entries, the first two being "∅"; a row
    // without cells gives an empty list.
    const int width = row.cells.isEmpty() ? 0 : row.cells.last().column + 1;
    for (int column = 0; column < width; ++column) {
        // The lookup goes by sheet column, not by position in the list, and yields null where the
        // row holds no cell.
        const importreader::SheetCell *cell = row.cell(column);
        out << (cell ? cell->text : QStringLiteral("∅"));
    }
    return out;
}

// An inline text cell, and the header row of the given names from column A.
QByteArray textCell(const QByteArray &reference, const QByteArray &text)
{
    // The text goes into the XML unescaped, so callers must pass text without markup characters.
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Returns the message of the ImportParseError that parsing throws, or an empty string when the
// file is read without one, so a test that expects a message fails in that case. Exceptions of
// other types pass through to the caller.
QString parseFailure(const QByteArray &bytes, const QString &extension)
{
    try {
        importreader::parseInventoryFile(bytes, extension);
    } catch (const ImportParseError &error) {
        return error.message();
    }
    return QString();
}

// One field of an import row as text, for the table below.
QString fieldOf(const ImportRow &row, const QString &field)
{
    // Numbers are turned to text with QString::number, which gives a double at most six
    // significant digits: 1500.5 stays "1500.5", but 1234567.0 would become "1.23457e+06".
    // Expected prices in the tables have to be written in that form.
    if (field == QLatin1String("row"))
        return QString::number(row.rowNumber);
    if (field == QLatin1String("name"))
        return row.name;
    if (field == QLatin1String("category"))
        return row.category;
    if (field == QLatin1String("brand"))
        return row.brand;
    if (field == QLatin1String("type"))
        return row.type;
    if (field == QLatin1String("barcode"))
        return row.barcode;
    if (field == QLatin1String("unit"))
        return row.unit;
    if (field == QLatin1String("qty"))
        return QString::number(row.qty);
    if (field == QLatin1String("cost"))
        return QString::number(row.costPrice);
    if (field == QLatin1String("sell"))
        return QString::number(row.sellingPrice);
    if (field == QLatin1String("low"))
        return QString::number(row.lowAlert);
    if (field == QLatin1String("carton"))
        return QString::number(row.piecesPerCarton);
    // An absent date becomes "none", so a table row can state that no date was read. The error
    // field below follows the same rule.
    if (field == QLatin1String("expiry"))
        return row.expiryDate ? row.expiryDate->toString(Qt::ISODate) : QStringLiteral("none");
    if (field == QLatin1String("error"))
        return row.error.value_or(QStringLiteral("none"));
    // A misspelt field name in a table stops the program here, instead of comparing as an empty
    // value that might happen to match.
    qFatal("unknown field");
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without that ending, which then runs once for each table row.
class TestImportReader : public QObject
{
    Q_OBJECT

private slots:
    // Headers, numbers, dates and the problems of a row, on the first data
    // row of a small CSV file; a file that cannot be used names its message.
    void csvRows_data()
    {
        // The column names and types here must match the QFETCH lines of csvRows, which look the
        // values up by name.
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Header shared by the number and date cases. Data rows fill the seven columns by
        // position, so in "Rice,1,,,0,," the 0 is the low alert; the cells left empty take their
        // defaults.
        const QString h = QStringLiteral("Name,Qty,Cost Price,Selling Price,Low Alert,Pieces Per Carton,Expiry\n");
        // Headers: aliases, case, spaces, order; the first alias wins.
        QTest::newRow("header spaced") << " Product Name ,qty\nRice,4\n" << "name" << "Rice";
        QTest::newRow("header upper") << "ITEM,QUANTITY,UOM\nRice,4,Bag\n" << "unit" << "Bag";
        QTest::newRow("header any order") << "Qty,Unit Cost,Name\n4,150,Rice\n" << "cost" << "150";
        // The order of the aliases decides here, not the order of the columns: "Price" stands
        // further left, yet "Selling Price" wins and 20 is read.
        QTest::newRow("selling price before price") << "Name,Price,Selling Price\nRice,10,20\n" << "sell" << "20";
        // When two columns carry the same alias, the left one wins, so the quantity is 3 and not
        // 9.
        QTest::newRow("leftmost of one alias") << "Name,Qty,Qty\nRice,3,9\n" << "qty" << "3";
        QTest::newRow("colour") << "Name,Colour,Manufacturer,Dosage Form,SKU\nGown,Red,Zara,Tablet,A1\n" << "brand"
                                << "Zara";
        QTest::newRow("sku barcode") << "Name,SKU\nGown,A1\n" << "barcode" << "A1";
        // The byte-order mark sits directly before "Name". If it were kept as part of the cell,
        // the header would not match and the file would fail for want of a name column.
        QTest::newRow("bom") << QStringLiteral("\uFEFFName,Qty\nRice,2\n") << "qty" << "2";
        // A file saved with ";" (a spreadsheet set to a decimal comma) or tabs
        // between its cells, with or without a byte-order mark.
        QTest::newRow("semicolons") << "Name;Qty;Selling Price\nRice;4;1500\n" << "qty" << "4";
        // With ";" between the cells, the comma inside the price is a thousands mark, so "₦1,500"
        // is one cell and reads as 1500.
        QTest::newRow("semicolons price") << "Name;Qty;Selling Price\nRice;4;\"₦1,500\"\n" << "sell" << "1500";
        QTest::newRow("semicolons bom") << QStringLiteral("\uFEFFName;Qty\r\nRice;2\r\n") << "qty" << "2";
        QTest::newRow("semicolons quoted") << "Name;Qty\n\"Rice; Gold\";2\n" << "name" << "Rice; Gold";
        // The comma in the data row must not win over the ";" of the header, or the name would be
        // cut to "Rice".
        QTest::newRow("semicolons, a comma in a cell") << "Name;Brand\nRice, Gold;Mama's\n" << "name" << "Rice, Gold";
        QTest::newRow("tabs") << "Name\tQty\nRice\t7\n" << "qty" << "7";
        // The reverse case: the header is split by commas, so the name cell is "Rice;Gold" and the
        // brand is still found in the second column.
        QTest::newRow("commas with a semicolon in a cell") << "Name,Brand\nRice;Gold,Mama\n" << "brand" << "Mama";
        QTest::newRow("defaults") << "Name\nRice\n" << "category" << "Uncategorized";
        QTest::newRow("default unit") << "Name\nRice\n" << "unit" << "Unit";
        // An empty low alert cell gives 5, while a written 0 stays 0, as the "low zero" case
        // shows. The two must not be treated alike.
        QTest::newRow("default low") << h + "Rice,1,,,,,\n" << "low" << "5";
        // The data row ends after its first cell. Columns past the end of a row count as empty, so
        // the quantity is 0 and no error arises.
        QTest::newRow("missing cells") << "Name,Category,Qty\nRice\n" << "qty" << "0";
        // Line ends and row numbers (blank rows are counted).
        QTest::newRow("crlf") << "Name\r\n\r\nRice\r\n" << "row" << "3";
        // A carriage return alone also ends a row, and the last row needs no line end. The empty
        // second row is skipped but counted, so Rice is row 3.
        QTest::newRow("lone cr") << "Name\r\rRice" << "row" << "3";
        QTest::newRow("quoted line break") << "Name,Qty\n\"Rice\n(Bag)\",2\nBeans,1\n" << "name" << "Rice\n(Bag)";
        // Inside quotes, a doubled quote stands for one quote character and a comma is plain text.
        QTest::newRow("quoted comma and quote") << "Name\n\"Rice, \"\"Gold\"\"\"\n" << "name" << "Rice, \"Gold\"";
        // Numbers.
        QTest::newRow("qty whole") << h + "Rice,12,,,,,\n" << "qty" << "12";
        QTest::newRow("qty rounded") << h + "Rice,12.6,,,,,\n" << "qty" << "13";
        // A half is rounded away from zero, so -2.5 gives -3; rounding halves upwards would give
        // -2.
        QTest::newRow("qty half away") << h + "Rice,-2.5,,,,,\n" << "qty" << "-3";
        // Quantities refuse the thousands comma that prices accept: "1,000" is an error here,
        // while "1,500.50" as a cost reads as 1500.5.
        QTest::newRow("qty grouped") << h + "Rice,\"1,000\",,,,,\n" << "error" << "Qty \"1,000\" isn't a whole number";
        QTest::newRow("qty infinity") << h + "Rice,Infinity,,,,,\n" << "error"
                                      << "Qty \"Infinity\" isn't a whole number";
        // The value is above 2147483647, the largest 32-bit int. It must end as an error and not
        // wrap round to some other quantity.
        QTest::newRow("qty huge") << h + "Rice,99999999999,,,,,\n" << "error"
                                  << "Qty \"99999999999\" isn't a whole number";
        QTest::newRow("cost grouped") << h + "Rice,1,\"1,500.50\",,,,\n" << "cost" << "1500.5";
        QTest::newRow("cost exponent") << h + "Rice,1,1.5e3,,,,\n" << "cost" << "1500";
        // A price as a spreadsheet shows it in naira reads as its number.
        QTest::newRow("cost naira sign") << h + "Rice,1,₦1500,,,,\n" << "cost" << "1500";
        QTest::newRow("sell naira grouped") << h + "Rice,1,,\"₦1,500\",,,\n" << "sell" << "1500";
        QTest::newRow("sell naira spaced") << h + "Rice,1,,\"₦ 2,000.50\",,,\n" << "sell" << "2000.5";
        // The currency may also be written as letters, with or without a space before the number.
        // The cases below show that the error quotes the whole cell, sign included, when what
        // follows the sign is no number.
        QTest::newRow("sell NGN") << h + "Rice,1,,NGN 750,,,\n" << "sell" << "750";
        QTest::newRow("sell N") << h + "Rice,1,,N1200,,,\n" << "sell" << "1200";
        QTest::newRow("naira sign alone") << h + "Rice,1,,₦,,,\n" << "error" << "Selling price \"₦\" isn't a number";
        QTest::newRow("naira sign words") << h + "Rice,1,₦ten,,,,\n" << "error" << "Cost price \"₦ten\" isn't a number";
        QTest::newRow("sell nan") << h + "Rice,1,,NaN,,,\n" << "error" << "Selling price \"NaN\" isn't a number";
        // A cell that cannot be read leaves its field at the default, so "x" as the low alert
        // still gives 5.
        QTest::newRow("bad number keeps default") << h + "Rice,1,,,x,,\n" << "low" << "5";
        QTest::newRow("low zero") << h + "Rice,1,,,0,,\n" << "low" << "0";
        QTest::newRow("low decimal") << h + "Rice,1,,,2.5,,\n" << "error" << "Low alert \"2.5\" isn't a whole number";
        // A carton holds at least one piece: 0 and -3 both become 1, while words are an error.
        QTest::newRow("carton zero") << h + "Rice,1,,,,0,\n" << "carton" << "1";
        QTest::newRow("carton negative") << h + "Rice,1,,,,-3,\n" << "carton" << "1";
        QTest::newRow("carton bad") << h + "Rice,1,,,,a dozen,\n" << "error"
                                    << "Pieces per carton \"a dozen\" isn't a whole number";
        // Both the quantity and the cost are bad, but a row carries a single error, the one for
        // the quantity.
        QTest::newRow("first problem only") << h + "Rice,x,y,,,,\n" << "error" << "Qty \"x\" isn't a whole number";
        QTest::newRow("missing name") << "Name,Qty\n,4\n" << "error" << "Missing product name";
        // A name of spaces counts as missing, and the rest of the row is then not taken over: the
        // category is neither "Food" from the file nor the usual "Uncategorized", but empty.
        QTest::newRow("missing name keeps defaults") << "Name,Qty,Category\n  ,x,Food\n" << "category" << "";
        // Dates.
        QTest::newRow("date iso") << h + "Rice,1,,,,,2027-06-01\n" << "expiry" << "2027-06-01";
        QTest::newRow("date iso utc") << h + "Rice,1,,,,,2027-06-01T00:00:00.000Z\n" << "expiry" << "2027-06-01";
        QTest::newRow("date month first") << h + "Rice,1,,,,,05/06/27\n" << "expiry" << "2027-05-06";
        // Slashed dates are read month first, so 05/06/27 is 6 May 2027. Here 25 cannot be a
        // month, so the day is taken to come first.
        QTest::newRow("date day first") << h + "Rice,1,,,,,25/06/2027\n" << "expiry" << "2027-06-25";
        // Parts that are out of range carry over instead of failing: month 13 of 2025 becomes
        // January 2026, with the day kept at 13.
        QTest::newRow("date carried") << h + "Rice,1,,,,,13.13.2025\n" << "expiry" << "2026-01-13";
        // February 2025 has 28 days, so day 31 runs three days into March.
        QTest::newRow("date day carried") << h + "Rice,1,,,,,31-02-2025\n" << "expiry" << "2025-03-03";
        QTest::newRow("date words") << h + "Rice,1,,,,,June 2027\n" << "expiry" << "none";
        QTest::newRow("date words no error") << h + "Rice,1,,,,,June 2027\n" << "error" << "none";
    }
    void csvRows()
    {
        QFETCH(QString, csv);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // The extension is given in capitals, so each case also shows that its letter case does
        // not matter.
        const QList<ImportRow> rows = importreader::parseInventoryFile(csv.toUtf8(), QStringLiteral("CSV"));
        // Checked before the first row is taken, because first() must not be called on an empty
        // list.
        QVERIFY(!rows.isEmpty());
        QCOMPARE(fieldOf(rows.first(), field), expected);
    }

    // Every header cell the import does not read is named, with what it
    // reads instead; a cell it reads, or a blank one, is not.
    void unreadColumnsAreNamed_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QStringList>("unread");
        QTest::newRow("all read") << "Name,Qty,Cost Price,Selling Price\nRice,1,2,3\n" << QStringList();
        // Underscores are not treated as spaces, so "cost_price" matches no alias. As no other
        // column supplies the price, the sentence names the header to use instead; the sentences
        // follow the order of the columns.
        QTest::newRow("snake case prices")
            << "name,cost_price,selling_price\nRice,100,200\n"
            << QStringList{
                   "\"cost_price\" was not read: the cost price is read from a column named \"Cost Price\".",
                   "\"selling_price\" was not read: the selling price is read from a column named \"Selling Price\"."};
        // Two wordings meet here. No cost was read, so "CostPrice" is answered with a header to
        // use, whereas the name was found in another column, so "Item_Name" is answered with that
        // column.
        QTest::newRow("run together") << "Name,CostPrice,Item_Name\nRice,100,x\n"
                                      << QStringList{"\"CostPrice\" was not read: the cost price is read from a column "
                                                     "named \"Cost Price\".",
                                                     "\"Item_Name\" was not read: the name is read from \"Name\"."};
        QTest::newRow("a second name for a field read")
            << "Name,Price,Selling Price\nRice,10,20\n"
            << QStringList{"\"Price\" was not read: the selling price is read from \"Selling Price\"."};
        // Header names match whatever their case, so "qty" repeats "Qty". The sentence quotes the
        // ignored cell as it is spelt in the file.
        QTest::newRow("the same header twice") << "Name,Qty,qty\nRice,3,9\n"
                                               << QStringList{"\"qty\" was not read: the quantity is read from the "
                                                              "first \"Qty\" column."};
        // The blank header cell in the middle produces no sentence, although "Supplier" after it
        // does.
        QTest::newRow("unknown and blank") << "Name,,Supplier\nRice,,Dangote\n"
                                           << QStringList{"\"Supplier\" was not read: no field of a product goes by "
                                                          "that name."};
    }
    void unreadColumnsAreNamed()
    {
        QFETCH(QString, csv);
        QFETCH(QStringList, unread);
        // The list starts with a leftover entry, so the comparison below holds only if the reader
        // replaces what the caller passed in. The "all read" case then expects an empty list.
        QStringList said{QStringLiteral("left from before")};
        const QList<ImportRow> rows = importreader::parseInventoryFile(csv.toUtf8(), QStringLiteral("csv"), &said);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(said, unread);
        // The rows read are the same with or without the sentences asked for.
        QCOMPARE(importreader::parseInventoryFile(csv.toUtf8(), QStringLiteral("csv")), rows);
    }

    void fileFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("message");
        // The extension is given in capitals but appears in lower case in the message.
        QTest::newRow("type") << QByteArray("Name\nRice\n") << "PDF"
                              << "Unsupported file type \".pdf\" — please choose a CSV or Excel file.";
        QTest::newRow("no extension") << QByteArray("Name\nRice\n") << "items"
                                      << "Unsupported file type \".items\" — please choose a CSV or Excel file.";
        QTest::newRow("empty") << QByteArray() << "csv" << "That file is empty.";
        // This header also yields the sentence about an unread column, but without any column for
        // the name the whole file is refused.
        QTest::newRow("no name column") << QByteArray("Item_Name,Qty\nRice,2\n") << "csv"
                                        << importreader::missingNameColumnMessage();
        QTest::newRow("header only") << QByteArray("Name,Qty\n") << "csv" << "No product rows found below the header.";
        // Rows that hold just separators and spaces are blank, so this file ends in the same
        // message as one with a header alone.
        QTest::newRow("blank rows") << QByteArray("Name,Qty\n , \n,\n\n") << "csv"
                                    << "No product rows found below the header.";
        QTest::newRow("old xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 not a zip") << "xls"
                                 << importreader::unreadableWorkbookMessage();
        // Each kind of file that is not a workbook it can read says what it is.
        QTest::newRow("empty workbook") << QByteArray() << "xlsx" << "That file is empty.";
        QTest::newRow("text named xlsx") << QByteArray("Name,Qty\nRice,2\n") << "xlsx"
                                         << importreader::notWorkbookMessage();
        QTest::newRow("zip without workbook")
            << zipOf({{QStringLiteral("readme.txt"), "hello"}}) << "xlsx" << importreader::notWorkbookMessage();
        // The first 200 bytes still begin like a zip, but the central directory at the end is
        // lost. That must be told apart from a file that was no zip to begin with, which gets
        // another message.
        QTest::newRow("cut short") << Book{{"<row r=\"1\">" + textCell("A1", "Name") + "</row>"}}.bytes().left(200)
                                   << "xlsx" << importreader::damagedWorkbookMessage();
        QTest::newRow("no sheets") << Book{}.bytes() << "xlsx" << "That Excel file has no sheets.";
        // The second sheet holds a usable table. The reader must not move on to it when the first
        // sheet is empty, so the file as a whole counts as empty.
        QTest::newRow("first sheet empty")
            << Book{{QByteArray(), "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c></row>"
                                   "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Rice</t></is></c></row>"}}
                   .bytes()
            << "xlsx" << "That file is empty.";
        // The cell element is not closed before the row ends, so the XML is not well formed.
        QTest::newRow("broken xml") << Book{{"<row r=\"1\"><c r=\"A1\"><v>1</v></row>"}}.bytes() << "xlsx"
                                    << importreader::damagedWorkbookMessage();
        // The book has no shared strings, so index 7 points past the end of the table. The file is
        // refused rather than read with an empty cell.
        QTest::newRow("shared string out of range")
            << Book{{"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"}}.bytes() << "xlsx"
            << importreader::damagedWorkbookMessage();
    }
    void fileFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QFETCH(QString, message);
        QCOMPARE(parseFailure(bytes, extension), message);
    }

    // Text that is not UTF-8 is not read as something else: it fails, and
    // not with a message of its own (the screen says it in general words).
    void csvStrictUtf8()
    {
        // The byte 0xE9 is "é" in Latin-1. In UTF-8 it would open a sequence of three bytes, and
        // the comma after it cannot continue that sequence, so the text is invalid.
        const QByteArray latin1 = "Name,Qty\nCaf\xE9,2\n";
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, importreader::parseInventoryFile(latin1, QStringLiteral("csv")));
        const QList<ImportRow> rows =
            importreader::parseInventoryFile(QStringLiteral("Name\nCafé ₦\n").toUtf8(), QStringLiteral("csv"));
        QCOMPARE(rows.first().name, QStringLiteral("Café ₦"));
    }

    // The rows keep their place in the file, blank ones skipped but counted.
    void rowNumbers()
    {
        // Traced by row: 1 is the header, 2 Rice, 3 empty, 4 just spaces and a comma, 5 Beans with
        // a bad quantity, 6 a quantity without a name, 7 Gari without a line end.
        const QList<ImportRow> rows = importreader::parseInventoryFile(
            "Name,Qty\nRice,1\n\n , \nBeans,x\n,3\nGari,2", QStringLiteral("csv"));
        // Rows with a problem are returned along with the good ones, each carrying its error;
        // blank rows alone are dropped.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).rowNumber, 2);
        QCOMPARE(rows.at(1).rowNumber, 5);
        QCOMPARE(*rows.at(1).error, QStringLiteral("Qty \"x\" isn't a whole number"));
        QCOMPARE(rows.at(2).rowNumber, 6);
        QCOMPARE(*rows.at(2).error, QStringLiteral("Missing product name"));
        QCOMPARE(rows.at(3).rowNumber, 7);
        QCOMPARE(rows.at(3).name, QStringLiteral("Gari"));
    }

    void templateReadsBack()
    {
        const QByteArray bytes = importreader::templateCsv().toUtf8();
        // Fixes the last template row to the byte, including the comma before its line end that
        // marks an empty last cell.
        QVERIFY(bytes.endsWith("Ankara Gown,Clothes,Zara,,M,Blue,,,Piece,5,8000,15000,2,\n"));
        // Five line ends are one header and four product rows, the last one ended as well.
        QCOMPARE(bytes.count('\n'), 5);
        const QList<ImportRow> rows = importreader::parseInventoryFile(bytes, QStringLiteral("csv"));
        QCOMPARE(rows.size(), 4);
        // A template row that the reader itself could not accept would mislead whoever fills it
        // in, so each row must be valid; on failure its error is printed.
        for (const ImportRow &row : rows)
            QVERIFY2(row.valid(), qPrintable(row.error.value_or(QString())));
        QCOMPARE(rows.at(0).barcode, QStringLiteral("6001240733303"));
        QCOMPARE(rows.at(0).piecesPerCarton, 24);
        QCOMPARE(rows.at(0).lowAlert, 10);
        QCOMPARE(rows.at(1).expiryDate, QDate(2027, 1, 1));
        QCOMPARE(rows.at(1).sellingPrice, 38000.0);
        QCOMPARE(rows.at(2).type, QStringLiteral("Tablet"));
        QCOMPARE(rows.at(3).size, QStringLiteral("M"));
        QCOMPARE(rows.at(3).color, QStringLiteral("Blue"));
    }

    // What the stock table exports comes back as it was, with names that
    // hold quotes, commas and line breaks, and texts that a spreadsheet
    // would run as a formula (written with an apostrophe before them).
    void exportThenImport()
    {
        QList<InventoryItem> items;
        // The position in this list matters, since the loop below picks items 1, 5 and 6 for
        // special values. "'=already quoted" begins with an apostrophe of its own, which the
        // import must not mistake for one added by the export, and the apostrophe in "It's fine"
        // must be left alone.
        const QStringList names{QStringLiteral("Rice \"Gold\", 50kg"), QStringLiteral("Two\nlines"),
                                QStringLiteral("Plain"), QStringLiteral("  padded "),
                                QStringLiteral("=HYPERLINK(\"http://x\")"), QStringLiteral("-5% off"),
                                QStringLiteral("+234 Airtime"), QStringLiteral("@home"),
                                QStringLiteral("'=already quoted"), QStringLiteral("\"Gold\" rice"),
                                QStringLiteral("It's fine")};
        for (int i = 0; i < names.size(); ++i) {
            InventoryItem item;
            item.id = QStringLiteral("i%1").arg(i);
            item.name = names.at(i);
            item.category = i == 1 ? QStringLiteral("Food, dry") : QStringLiteral("Food");
            item.brand = QStringLiteral("Brand \"B\"");
            // Leading zeros show whether the barcode stays text: item 1 has "001", which would
            // come back as "1" if it passed through a number. Item 5 starts with a minus, so the
            // formula guard applies to barcodes too.
            item.barcode = i == 5 ? QStringLiteral("-0042") : QStringLiteral("00%1").arg(i);
            // Starts at 1, since a carton size of 0 would be read back as 1 and the comparison
            // would fail.
            item.piecesPerCarton = i + 1;
            item.unit = i == 6 ? QStringLiteral("=1+1") : QStringLiteral("Bag");
            item.qty = 10 * i;
            item.costPrice = 1500.5 * i;
            item.sellingPrice = 2000;
            // The first item has a low alert of 0, which has to come back as 0 and not as the
            // default of 5.
            item.lowAlert = i;
            items << item;
        }
        const QList<ImportRow> rows =
            importreader::parseInventoryFile(inventoryexport::csvBytes(items), QStringLiteral("csv"));
        QCOMPARE(rows.size(), items.size());
        for (int i = 0; i < items.size(); ++i) {
            const ImportRow &row = rows.at(i);
            const InventoryItem &item = items.at(i);
            QVERIFY(row.valid());
            // The name is the one field compared after trimming, because the import drops outer
            // spaces: "  padded " returns as "padded".
            QCOMPARE(row.name, item.name.trimmed());
            QCOMPARE(row.category, item.category);
            QCOMPARE(row.brand, item.brand);
            QCOMPARE(row.barcode, item.barcode);
            QCOMPARE(row.piecesPerCarton, item.piecesPerCarton);
            QCOMPARE(row.unit, item.unit);
            QCOMPARE(row.qty, item.qty);
            QCOMPARE(row.costPrice, item.costPrice);
            QCOMPARE(row.sellingPrice, item.sellingPrice);
            QCOMPARE(row.lowAlert, item.lowAlert);
        }
        QCOMPARE(rows.at(1).rowNumber, 3); // the line break stays inside its row
        // The item with the line break takes up two lines of text but one row. Counting lines
        // would put "Plain" at 5 instead of 4.
        QCOMPARE(rows.at(2).rowNumber, 4);
    }

    // A workbook as spreadsheet programs write one: shared and inline
    // strings, cells left out, a row left out, a date, a barcode kept as a
    // number, a formula's value, a truth value.
    void xlsxCells()
    {
        Book book;
        // Cells refer to these texts by position, so <v>4</v> in a cell of type "s" means "Rice &
        // Beans". Inserting a text in the middle would change what the later indices mean.
        book.shared = {QStringLiteral("Name"), QStringLiteral("Barcode"), QStringLiteral("Qty"),
                       QStringLiteral("Expiry Date"), QStringLiteral("Rice & Beans"), QStringLiteral("Cost")};
        // Looked up by the cells' s attribute: s="1" is format 14, s="4" is the custom format 164
        // defined below, and s="5" is format 2, a plain number format that must not turn a value
        // into a date.
        book.styles = {0, 14, 22, 21, 164, 2};
        book.customFormats = "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy;@\"/>";
        // The body leaves out row 3 and several cells, so positions must come from the r
        // attributes. Formula cells hold both the formula and its stored value: C2 must give 12,
        // not "2*6".
        book.sheets = {
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
            "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\" t=\"s\"><v>5</v></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>4</v></c><c r=\"B2\"><v>6001240733303</v></c>"
            "<c r=\"C2\"><f>2*6</f><v>12</v></c><c r=\"D2\" s=\"1\"><v>46174</v></c><c r=\"E2\"><v>1500.5</v></c></row>"
            "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><r><t>Gari </t></r><r><t>(Ijebu)</t></r></is></c>"
            "<c r=\"D4\" s=\"4\"><v>46174.75</v></c></row>"
            "<row r=\"5\"><c r=\"A5\" t=\"str\"><f>\"Beans\"</f><v>Beans</v></c><c r=\"C5\" t=\"b\"><v>1</v></c>"
            "<c r=\"E5\" s=\"5\"><v>0.1</v></c></row>"
            "<row r=\"6\"><c r=\"B6\" s=\"2\"><v>46174.5</v></c><c r=\"C6\" s=\"3\"><v>0.5</v></c></row>"};
        // The sheet is checked first as raw cells and then as import rows, so a failure shows
        // whether reading the cells or interpreting them went wrong.
        const QList<SheetRow> sheet = importreader::readXlsx(book.bytes());
        QCOMPARE(sheet.size(), 5);
        QCOMPARE(sheet.at(1).number, 2);
        // The barcode keeps all thirteen digits, with no exponent. Day 46174 is 1 June 2026, and a
        // date cell is given as text in UTC, at midnight when the number has no fraction.
        QCOMPARE(texts(sheet.at(1)), QStringList({QStringLiteral("Rice & Beans"), QStringLiteral("6001240733303"),
                                                  QStringLiteral("12"), QStringLiteral("2026-06-01T00:00:00.000Z"),
                                                  QStringLiteral("1500.5")}));
        QCOMPARE(sheet.at(2).number, 4);
        // The two text runs are joined into "Gari (Ijebu)". The fraction .75 of a day is 18 hours,
        // and the custom format is recognised as a date.
        QCOMPARE(texts(sheet.at(2)), QStringList({QStringLiteral("Gari (Ijebu)"), QStringLiteral("∅"),
                                                  QStringLiteral("∅"), QStringLiteral("2026-06-01T18:00:00.000Z")}));
        QCOMPARE(texts(sheet.at(3)), QStringList({QStringLiteral("Beans"), QStringLiteral("∅"), QStringLiteral("true"),
                                                  QStringLiteral("∅"), QStringLiteral("0.1")}));
        // With a time format, 0.5 is half a day and gives "12:00:00" without a date, while 46174.5
        // in a date and time format gives both.
        QCOMPARE(texts(sheet.at(4)), QStringList({QStringLiteral("∅"), QStringLiteral("2026-06-01T12:00:00.000Z"),
                                                  QStringLiteral("12:00:00")}));

        const QList<ImportRow> rows = importreader::parseInventoryFile(book.bytes(), QStringLiteral("xlsx"));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).barcode, QStringLiteral("6001240733303"));
        QCOMPARE(rows.at(0).qty, 12);
        QCOMPARE(rows.at(0).expiryDate, QDate(2026, 6, 1));
        QCOMPARE(rows.at(0).costPrice, 1500.5);
        QCOMPARE(rows.at(1).rowNumber, 4);
        // The cell holds 18:00 as well, but the import row keeps just the day.
        QCOMPARE(rows.at(1).expiryDate, QDate(2026, 6, 1));
        // The truth value reaches the import as the text "true", so the quantity column reports it
        // like any other word.
        QCOMPARE(*rows.at(2).error, QStringLiteral("Qty \"true\" isn't a whole number"));
        QCOMPARE(rows.at(3).rowNumber, 6);
        QCOMPARE(*rows.at(3).error, QStringLiteral("Missing product name"));
    }

    // Other shapes of the package: the first sheet the workbook lists (not
    // the first file), a target from the package's root, prefixed element
    // names, the 1904 date system, rich text with a phonetic guide, and
    // cells without references.
    void xlsxPackageShapes()
    {
        // Binds the spreadsheet namespace to the prefix "x" and leaves the default unset, so
        // elements must be matched by local name or namespace and not by the text "row" or "c"
        // alone.
        const QByteArray ns = "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"" + kRelNs + "\"";
        // Neither rows nor cells carry an r attribute, so position comes from order: the first
        // cell of a row is column A, the next one B.
        const QByteArray sheetA = "<?xml version=\"1.0\"?><x:worksheet " + ns
                                  + "><x:sheetData><x:row><x:c t=\"inlineStr\"><x:is><x:t>Name</x:t></x:is></x:c>"
                                    "<x:c t=\"inlineStr\"><x:is><x:t>Expiry</x:t></x:is></x:c></x:row>"
                                    "<x:row><x:c t=\"s\"><x:v>0</x:v></x:c><x:c s=\"1\"><x:v>44712</x:v></x:c>"
                                    "</x:row></x:sheetData></x:worksheet>";
        // The decoy sheet. Its header "Never" matches no name column, so reading it by mistake
        // would fail the import instead of passing unnoticed.
        const QByteArray sheetB = "<?xml version=\"1.0\"?><x:worksheet " + ns
                                  + "><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>Never</x:t>"
                                    "</x:is></x:c></x:row></x:sheetData></x:worksheet>";
        // "Items" is listed first although its sheetId is 2 and its relationship id is the higher
        // one. The order of the sheet elements alone decides, and r:id leads to the part.
        const QByteArray workbook = "<?xml version=\"1.0\"?><x:workbook " + ns
                                    + "><x:workbookPr date1904=\"true\"/><x:sheets>"
                                      "<x:sheet name=\"Items\" sheetId=\"2\" r:id=\"rId7\"/>"
                                      "<x:sheet name=\"Other\" sheetId=\"1\" r:id=\"rId3\"/></x:sheets></x:workbook>";
        // One target starts with a slash and counts from the package's root. The other is relative
        // to book/, and its ".." must be resolved: sheets/../sheets/items.xml leads to
        // book/sheets/items.xml.
        const QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId3\" Type=\"" + kRelNs + "/worksheet\" "
                                "Target=\"/book/sheets/first.xml\"/>"
                                "<Relationship Id=\"rId7\" Type=\"" + kRelNs + "/worksheet\" "
                                "Target=\"sheets/../sheets/items.xml\"/>"
                                "<Relationship Id=\"rId9\" Type=\"" + kRelNs + "/sharedStrings\" "
                                "Target=\"strings.xml\"/>"
                                "<Relationship Id=\"rId10\" Type=\"" + kRelNs + "/styles\" Target=\"looks.xml\"/>"
                                "</Relationships>";
        // The rPh element holds a reading aid for the text, in a t element like the real runs.
        // Taking every t would put it in the middle of the name; the result must be "Yam" and "
        // flour" joined.
        const QByteArray strings = "<?xml version=\"1.0\"?><x:sst " + ns
                                   + "><x:si><x:r><x:t>Yam</x:t></x:r><x:rPh sb=\"0\" eb=\"1\"><x:t>ヤム</x:t>"
                                     "</x:rPh><x:r><x:t xml:space=\"preserve\"> flour</x:t></x:r></x:si></x:sst>";
        // There is no cellStyleXfs or numFmts here, so the reader must cope without them. Style 1
        // is format 15, a built-in date format.
        const QByteArray looks = "<?xml version=\"1.0\"?><x:styleSheet " + ns
                                 + "><x:cellXfs><x:xf numFmtId=\"0\"/><x:xf numFmtId=\"15\"/></x:cellXfs>"
                                   "</x:styleSheet>";
        // The main part is book/main.xml, so it has to be found through the root relationship and
        // not by a fixed path. The package also has no content types part, and the decoy sheet
        // comes first in it.
        const QByteArray bytes = zipOf({{QStringLiteral("book/sheets/first.xml"), sheetB},
                                        {QStringLiteral("_rels/.rels"),
                                         relationships({Rel("officeDocument", "/book/main.xml")})},
                                        {QStringLiteral("book/main.xml"), workbook},
                                        {QStringLiteral("book/_rels/main.xml.rels"), rels},
                                        {QStringLiteral("book/sheets/items.xml"), sheetA},
                                        {QStringLiteral("book/strings.xml"), strings},
                                        {QStringLiteral("book/looks.xml"), looks}});
        const QList<ImportRow> rows = importreader::parseInventoryFile(bytes, QStringLiteral("XLSX"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().rowNumber, 2);
        QCOMPARE(rows.first().name, QStringLiteral("Yam flour"));
        // Day 44712 counted from 1 January 1904.
        QCOMPARE(rows.first().expiryDate, QDate(1904, 1, 1).addDays(44712));
    }

    // A part that unpacks beyond the limit is refused before it is held
    // whole, whatever its header says.
    void xlsxOversizedPart()
    {
        Book book;
        // The spaces stand after the row, where XML allows them, so the sheet is well formed and
        // its size is the one thing wrong with it. They take the part 1024 bytes and more past the
        // limit.
        QByteArray padding(importreader::maxPartBytes + 1024, ' ');
        book.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c></row>" + padding};
        QCOMPARE(parseFailure(book.bytes(), QStringLiteral("xlsx")), importreader::oversizedWorkbookMessage());
    }

    // A number cell the reader cannot hold makes its own row need fixing,
    // naming the cell; the other rows are read as usual, and such a cell in
    // a column the import does not read changes nothing.
    void xlsxUnreadableCells_data()
    {
        QTest::addColumn<QByteArray>("cells");
        QTest::addColumn<QString>("error");
        // 1e400 is written like a number but exceeds the largest double, about 1.8e308. The
        // message gives the cell's reference and its text as the file has it.
        QTest::newRow("beyond a double") << QByteArray("<c r=\"B3\"><v>1e400</v></c>")
                                         << "Cell B3 \"1e400\" isn't a number";
        QTest::newRow("not a number") << QByteArray("<c r=\"C3\"><v>NaN</v></c>") << "Cell C3 \"NaN\" isn't a number";
        QTest::newRow("day beyond any date") << QByteArray("<c r=\"D3\" s=\"1\"><v>1e300</v></c>")
                                             << "Cell D3 \"1e300\" isn't a date";
        // As a plain number, 5000000 would be a valid quantity. The date style makes it a day
        // count, and that day lies far beyond the year 9999.
        QTest::newRow("day in a number column") << QByteArray("<c r=\"B3\" s=\"1\"><v>5000000</v></c>")
                                                << "Cell B3 \"5000000\" isn't a date";
        // The name cell exists but cannot be read, so the error names the cell instead of saying
        // that the product name is missing.
        QTest::newRow("in the name column") << QByteArray("<c r=\"A3\"><v>-inf</v></c>")
                                            << "Cell A3 \"-inf\" isn't a number";
        // Column F is headed "Notes", which the import does not read, so the row stays valid.
        QTest::newRow("column not read") << QByteArray("<c r=\"F3\"><v>1e400</v></c>") << "none";
    }
    void xlsxUnreadableCells()
    {
        QFETCH(QByteArray, cells);
        QFETCH(QString, error);
        Book book;
        book.styles = {0, 14};
        // Column E has no header, so references and not cell order must place "Notes" in F.
        const QByteArray header = "<row r=\"1\">" + textCell("A1", "Name") + textCell("B1", "Qty")
                                  + textCell("C1", "Cost") + textCell("D1", "Expiry") + textCell("F1", "Notes")
                                  + "</row>";
        // The bad cell's row keeps a name unless the bad cell is the name.
        const QByteArray name = cells.contains("\"A3\"") ? QByteArray() : textCell("A3", "Beans");
        // Good rows stand before and after the bad one, to show that the problem stays within row
        // 3.
        book.sheets = {header + "<row r=\"2\">" + textCell("A2", "Rice") + "<c r=\"B2\"><v>4</v></c></row>"
                       + "<row r=\"3\">" + name + cells + "</row>"
                       + "<row r=\"4\">" + textCell("A4", "Gari") + "<c r=\"B4\"><v>2</v></c></row>"};
        const QList<ImportRow> rows = importreader::parseInventoryFile(book.bytes(), QStringLiteral("xlsx"));
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.at(0).valid());
        QCOMPARE(rows.at(0).qty, 4);
        QCOMPARE(rows.at(1).rowNumber, 3);
        QCOMPARE(fieldOf(rows.at(1), QStringLiteral("error")), error);
        QVERIFY(rows.at(2).valid());
        QCOMPARE(rows.at(2).qty, 2);
    }

    // A row costs the cells the import reads, however far right a cell of
    // the sheet lies: a value in the last column (XFD) of every row, or a
    // header whose name column is the last, keeps each row a cell or two.
    void sparseRows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("nameColumn");
        QTest::addColumn<int>("qtyColumn");
        QByteArray far;
        QByteArray nameFar;
        QByteArray csv = "Name,Qty\n";
        // Runs from 2 to 201, which is 200 data rows below the header. The row number is also the
        // quantity and part of the name, so each row can be checked against itself.
        for (int r = 2; r <= 201; ++r) {
            const QByteArray n = QByteArray::number(r);
            far += "<row r=\"" + n + "\">" + textCell("A" + n, "Item " + n) + "<c r=\"B" + n + "\"><v>" + n
                   + "</v></c><c r=\"XFD" + n + "\"><v>1</v></c></row>";
            nameFar += "<row r=\"" + n + "\"><c r=\"B" + n + "\"><v>" + n + "</v></c>" + textCell("XFD" + n, "Item " + n)
                       + "</row>";
            // The quantity is in column 1, and the 16382 commas after it put the final "1" in
            // column 16383, counted from 0. That is XFD, the same column the workbooks use.
            csv += "Item " + n + "," + n + QByteArray(16382, ',') + "1\n";
        }
        QTest::newRow("xlsx value in XFD")
            << Book{{"<row r=\"1\">" + textCell("A1", "Name") + textCell("B1", "Qty") + "</row>" + far}}.bytes()
            << "xlsx" << 0 << 1;
        // Here the far column is the one holding the name, so it must be kept, and the empty
        // columns between B and XFD must not be filled in.
        QTest::newRow("xlsx name in XFD")
            << Book{{"<row r=\"1\">" + textCell("B1", "Qty") + textCell("XFD1", "Name") + "</row>" + nameFar}}.bytes()
            << "xlsx" << 16383 << 1;
        QTest::newRow("csv value far right") << csv << "csv" << 0 << 1;
    }
    void sparseRows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QFETCH(int, nameColumn);
        QFETCH(int, qtyColumn);
        // Reads the cells without interpreting them, so the number of cells held in each row can
        // be checked before parseRows uses the same sheet.
        const QList<SheetRow> sheet =
            extension == QLatin1String("csv") ? importreader::readCsv(bytes) : importreader::readXlsx(bytes);
        QCOMPARE(sheet.size(), 201);
        // Starts after the header row. Two cells per row means that a far value without a header
        // was dropped, while the name and quantity were kept.
        for (qsizetype i = 1; i < sheet.size(); ++i) {
            const SheetRow &row = sheet.at(i);
            QCOMPARE(row.cells.size(), 2);
            // The pointer is checked before the next line follows it, since it is null when the
            // row has no cell in that column.
            QVERIFY(row.cell(nameColumn));
            QCOMPARE(row.cell(nameColumn)->text, QStringLiteral("Item %1").arg(row.number));
            QCOMPARE(row.cell(qtyColumn)->text, QString::number(row.number));
        }
        const QList<ImportRow> rows = importreader::parseRows(sheet);
        QCOMPARE(rows.size(), 200);
        QCOMPARE(rows.last().name, QStringLiteral("Item 201"));
        QCOMPARE(rows.last().qty, 201);
        QVERIFY(rows.last().valid());
    }

    // Each workbook written by a spreadsheet program or library, kept under
    // tests/data with the rows it must give (one line per row: its number,
    // then its name, qty, cost, selling price and expiry).
    void realWorkbooks()
    {
        // CTest names the folder; a test started by hand looks beside its source.
        // (__FILE__ alone is not enough: an object ccache kept from a checkout
        // in another folder still names that folder.)
        QString folder = qEnvironmentVariable("TOVRA_TEST_DATA");
        if (folder.isEmpty())
            folder = QFINDTESTDATA("../../data");
        // Sorted by name, so the workbooks are checked in the same order on each run.
        const QStringList books = QDir(folder).entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
        // tests/data/make_import_workbook.py wrote them with openpyxl.
        QVERIFY2(!folder.isEmpty() && !books.isEmpty(),
                 qPrintable(QStringLiteral("no workbooks in tests/data (looked in \"%1\")").arg(folder)));
        // The first workbook that differs ends the test, because a failed check returns from the
        // function; later ones are then not tried.
        for (const QString &name : books) {
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Cuts the five characters of ".xlsx" and adds the new ending, so items.xlsx is paired
            // with items.expected. A workbook without that partner fails the test.
            QFile expectedFile(QDir(folder).filePath(name.chopped(5) + QStringLiteral(".expected")));
            QVERIFY2(expectedFile.open(QIODevice::ReadOnly), qPrintable(name));
            QStringList got;
            // Each row becomes six fields joined by "|", for example "2|Rice|4|1500|2000|none".
            // Prices get at most six significant digits from QString::number, so the expected
            // files must use that form.
            for (const ImportRow &row : importreader::parseInventoryFile(file.readAll(), QStringLiteral("xlsx")))
                got << QStringList{QString::number(row.rowNumber), row.name, QString::number(row.qty),
                                   QString::number(row.costPrice), QString::number(row.sellingPrice),
                                   fieldOf(row, QStringLiteral("expiry"))}
                           .join(QLatin1Char('|'));
            // Empty lines are dropped, so a line end after the last row does not add an entry to
            // the expected list.
            const QStringList expected =
                QString::fromUtf8(expectedFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(got, expected);
        }
    }
};

// Supplies main with a QCoreApplication, so the tests run without a display. The moc output is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestImportReader)
#include "tst_import_reader.moc"
