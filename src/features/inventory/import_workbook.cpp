// The first sheet of an XLSX workbook as rows of cell texts: the package's
// relationships lead from the workbook to its first sheet, its shared
// strings and its styles (which say which numbers are dates).

#include "features/inventory/import_reader.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>

namespace importreader {

namespace {

// Thrown inside the reader for anything that is not a workbook it can read;
// readXlsx turns it into the user's message.
struct WorkbookUnreadable
{
    enum Reason { damaged, notWorkbook, oversized } reason = damaged;
};

constexpr int kMaxColumns = 16384;   // the widest sheet a spreadsheet writes (XFD)
constexpr int kMaxRows = 1048576;

class Package
{
public:
    explicit Package(const QByteArray &bytes) : m_bytes(bytes), m_buffer(&m_bytes), m_zip(&m_buffer)
    {
        if (!m_zip.open(QuaZip::mdUnzip))
            throw WorkbookUnreadable();
        const QStringList names = m_zip.getFileNameList();
        for (const QString &name : names)
            m_names.insert(name.toLower(), name);
    }

    bool has(const QString &path) const { return m_names.contains(path.toLower()); }

    // The unpacked part; a part that would unpack beyond the limit, or that
    // cannot be unpacked, makes the workbook unreadable.
    QByteArray part(const QString &path)
    {
        const auto found = m_names.constFind(path.toLower());
        if (found == m_names.constEnd() || !m_zip.setCurrentFile(*found, QuaZip::csSensitive))
            throw WorkbookUnreadable();
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            throw WorkbookUnreadable();
        QByteArray out;
        char chunk[64 * 1024];
        for (;;) {
            const qint64 read = file.read(chunk, sizeof chunk);
            if (read < 0)
                throw WorkbookUnreadable();
            if (read == 0)
                break;
            if (out.size() + read > maxPartBytes)
                throw WorkbookUnreadable{WorkbookUnreadable::oversized};
            out.append(chunk, read);
        }
        file.close();
        if (file.getZipError() != 0)
            throw WorkbookUnreadable();
        return out;
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QuaZip m_zip;
    QHash<QString, QString> m_names; // lower-cased -> as stored
};

void checkXml(const QXmlStreamReader &xml)
{
    if (xml.hasError())
        throw WorkbookUnreadable();
}

// The attribute of that local name, whatever its prefix.
QString attribute(const QXmlStreamReader &xml, QLatin1String name)
{
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        if (a.name() == name)
            return a.value().toString();
    }
    return QString();
}

struct Relationship
{
    QString type;
    QString target; // the part's path in the package
};

// The folder of a part ("xl/" for "xl/workbook.xml", "" at the top).
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString relsPathOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return folderOf(path) + QStringLiteral("_rels/") + path.mid(slash + 1) + QStringLiteral(".rels");
}

QHash<QString, Relationship> readRelationships(Package &package, const QString &source)
{
    QHash<QString, Relationship> out;
    const QString path = source.isEmpty() ? QStringLiteral("_rels/.rels") : relsPathOf(source);
    if (!package.has(path))
        return out;
    QXmlStreamReader xml(package.part(path));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
            continue;
        if (attribute(xml, QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
            continue;
        QString target = attribute(xml, QLatin1String("Target"));
        target.replace(QLatin1Char('\\'), QLatin1Char('/'));
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folderOf(source) + target;
        out.insert(attribute(xml, QLatin1String("Id")),
                   {attribute(xml, QLatin1String("Type")), QDir::cleanPath(target)});
    }
    checkXml(xml);
    return out;
}

std::optional<QString> targetOfType(const QHash<QString, Relationship> &relationships, QLatin1String typeEnd)
{
    for (const Relationship &r : relationships) {
        if (r.type.endsWith(typeEnd))
            return r.target;
    }
    return std::nullopt;
}

// Every text of the element the reader stands on, runs joined; phonetic
// guides (rPh) left out.
QString joinedText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;      // inside the element we started on
    int phonetic = 0;   // inside an rPh
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (!phonetic && xml.name() == QLatin1String("t")) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements); // ends on </t>
                continue;
            }
            ++depth;
            if (phonetic || xml.name() == QLatin1String("rPh"))
                ++phonetic;
        } else if (xml.isEndElement()) {
            --depth;
            if (phonetic)
                --phonetic;
        }
    }
    checkXml(xml);
    return text;
}

QStringList readSharedStrings(Package &package, const QString &path)
{
    QStringList out;
    if (path.isEmpty() || !package.has(path))
        return out;
    QXmlStreamReader xml(package.part(path));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            out << joinedText(xml);
    }
    checkXml(xml);
    return out;
}

enum class NumberKind { plain, date, time };

// Whether a number format shows a date, a time of day, or neither: the
// built-in formats by their id, the workbook's own by their code.
NumberKind kindOfFormat(int id, const QString &code)
{
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberKind::time;
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return NumberKind::date;
    if (code.isEmpty())
        return NumberKind::plain;
    // Quoted text, escaped characters and bracketed parts ([Red], [$-409])
    // say nothing about dates; elapsed time ([h]) is a time.
    static const QRegularExpression noise(QStringLiteral("\"[^\"]*\"|\\\\.|_.|\\*.|\\[[^\\]]*\\]"));
    QString bare = code;
    const bool elapsed = code.contains(QRegularExpression(QStringLiteral("\\[(h+|m+|s+)\\]"),
                                                          QRegularExpression::CaseInsensitiveOption));
    bare.remove(noise);
    bare = bare.section(QLatin1Char(';'), 0, 0).toLower();
    if (bare.contains(QLatin1Char('y')) || bare.contains(QLatin1Char('d')))
        return NumberKind::date;
    if (elapsed || bare.contains(QLatin1Char('h')) || bare.contains(QLatin1Char('s')))
        return NumberKind::time;
    if (bare.contains(QLatin1Char('m')))
        return NumberKind::date;
    return NumberKind::plain;
}

// The kind of number each cell style shows, by the style's index.
QList<NumberKind> readStyles(Package &package, const QString &path)
{
    QList<NumberKind> out;
    if (path.isEmpty() || !package.has(path))
        return out;
    QXmlStreamReader xml(package.part(path));
    QHash<int, QString> codes;
    QList<int> formatIds;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("numFmt"))
                codes.insert(attribute(xml, QLatin1String("numFmtId")).toInt(),
                             attribute(xml, QLatin1String("formatCode")));
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf"))
                formatIds << attribute(xml, QLatin1String("numFmtId")).toInt();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    checkXml(xml);
    for (int id : std::as_const(formatIds))
        out << kindOfFormat(id, codes.value(id));
    return out;
}

// "A1" -> 0, "AB7" -> 27; -1 when the reference has no letters.
int columnOf(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        column = column * 26 + (u - u'A' + 1);
        ++letters;
        if (column > kMaxColumns)
            throw WorkbookUnreadable();
    }
    return letters ? column - 1 : -1;
}

// Absent when the stored value is not a number a double holds.
std::optional<QString> numberText(const QString &raw)
{
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]{1,15}$"));
    if (digits.match(raw).hasMatch())
        return raw;
    bool ok = false;
    const double value = raw.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    if (value == std::floor(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0);
    const double size = std::fabs(value);
    if (size >= 1e-6 && size < 1e21)
        return QString::number(value, 'f', QLocale::FloatingPointShortest);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A spreadsheet's day number as the moment it names, written in UTC; absent
// when it names no moment (beyond the year 9999, or not a number).
std::optional<QString> serialText(const QString &raw, NumberKind kind, bool from1904)
{
    bool ok = false;
    double serial = raw.toDouble(&ok);
    if (!ok || !std::isfinite(serial) || std::fabs(serial) > 3e6)
        return std::nullopt;
    qint64 msecs = qint64(std::llround(serial * 86400000.0));
    if (kind == NumberKind::time) {
        qint64 ofDay = msecs % 86400000;
        if (ofDay < 0)
            ofDay += 86400000;
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(ofDay));
        return time.toString(QStringLiteral("HH:mm:ss"));
    }
    // Day 1 is 1 January 1900, and day 60 the 29 February 1900 that the first
    // spreadsheets counted; from day 61 on, day 0 is 30 December 1899.
    QDate epoch = from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    if (!from1904 && serial < 61)
        epoch = epoch.addDays(1);
    const QDateTime moment = QDateTime(epoch, QTime(0, 0), Qt::UTC).addMSecs(msecs);
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

struct Cell
{
    QString type;
    int style = -1;
    QString value;       // <v>
    QString inlineText;  // <is>
    bool hasValue = false;
    bool hasInline = false;
};

// "D5" for the fourth column of row 5.
QString cellName(int column, int row)
{
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(row);
}

// The cell as the import reads it, or absent for an empty one; a number
// that cannot be read is kept as stored with its problem.
std::optional<SheetCell> cellValue(const Cell &cell, int column, int row, const QStringList &shared,
                                   const QList<NumberKind> &styles, bool from1904)
{
    auto text = [column](const QString &value) { return SheetCell{column, value, std::nullopt}; };
    if (cell.type == QLatin1String("inlineStr"))
        return cell.hasInline ? std::optional<SheetCell>(text(cell.inlineText)) : std::nullopt;
    if (!cell.hasValue)
        return std::nullopt;
    if (cell.type == QLatin1String("s")) {
        bool ok = false;
        const int index = cell.value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= shared.size())
            throw WorkbookUnreadable();
        return text(shared.at(index));
    }
    if (cell.type == QLatin1String("b"))
        return text(cell.value.trimmed() == QLatin1String("1") || cell.value.trimmed() == QLatin1String("true")
                        ? QStringLiteral("true")
                        : QStringLiteral("false"));
    if (cell.type == QLatin1String("str") || cell.type == QLatin1String("e") || cell.type == QLatin1String("d"))
        return text(cell.value);
    const QString raw = cell.value.trimmed();
    if (raw.isEmpty())
        return std::nullopt;
    const NumberKind kind = cell.style >= 0 && cell.style < styles.size() ? styles.at(cell.style) : NumberKind::plain;
    const std::optional<QString> value = kind != NumberKind::plain ? serialText(raw, kind, from1904) : numberText(raw);
    if (value)
        return text(*value);
    const QString what = kind == NumberKind::plain ? QStringLiteral(" isn't a number") : QStringLiteral(" isn't a date");
    return SheetCell{column, raw,
                     QStringLiteral("Cell ") + cellName(column, row) + QStringLiteral(" \"") + raw + QLatin1Char('"') + what};
}

QList<SheetRow> readSheet(Package &package, const QString &path, const QStringList &shared,
                          const QList<NumberKind> &styles, bool from1904)
{
    SheetRowKeeper rows;
    QXmlStreamReader xml(package.part(path));
    int lastRow = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("row"))
            continue;
        SheetRow row;
        const QString number = attribute(xml, QLatin1String("r"));
        row.number = number.isEmpty() ? lastRow + 1 : number.toInt();
        if (row.number <= lastRow || row.number > kMaxRows)
            throw WorkbookUnreadable();
        lastRow = row.number;
        int nextColumn = 0;
        // The cells of the row.
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("c")) {
                xml.skipCurrentElement();
                continue;
            }
            Cell cell;
            cell.type = attribute(xml, QLatin1String("t"));
            const QString style = attribute(xml, QLatin1String("s"));
            cell.style = style.isEmpty() ? 0 : style.toInt();
            int column = columnOf(attribute(xml, QLatin1String("r")));
            if (column < 0)
                column = nextColumn;
            if (column < nextColumn || column >= kMaxColumns)
                throw WorkbookUnreadable();
            nextColumn = column + 1;
            if (!rows.keeps(column)) {
                xml.skipCurrentElement(); // a column the import does not read costs nothing
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    cell.value = xml.readElementText();
                    cell.hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    cell.inlineText = joinedText(xml);
                    cell.hasInline = true;
                } else {
                    xml.skipCurrentElement();
                }
            }
            checkXml(xml);
            if (std::optional<SheetCell> value = cellValue(cell, column, row.number, shared, styles, from1904)) {
                if (!value->text.isEmpty() || value->problem)
                    row.cells.append(std::move(*value));
            }
        }
        checkXml(xml);
        rows.add(std::move(row));
    }
    checkXml(xml);
    return rows.take();
}

} // namespace

QList<SheetRow> readXlsx(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw ImportParseError(emptyFileMessage());
    // An old .xls (and a workbook saved with a password) is a compound
    // document; a workbook is a zip, whose bytes begin with the header of
    // its first part.
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw ImportParseError(unreadableWorkbookMessage());
    if (!bytes.startsWith("PK\x03\x04"))
        throw ImportParseError(notWorkbookMessage());
    try {
        Package package(bytes);
        const QString workbook = targetOfType(readRelationships(package, QString()), QLatin1String("/officeDocument"))
                                     .value_or(QStringLiteral("xl/workbook.xml"));
        if (!package.has(workbook))
            throw WorkbookUnreadable{WorkbookUnreadable::notWorkbook};
        // The sheets in the order the workbook shows them, and its date system.
        QString firstSheetId;
        bool anySheet = false;
        bool from1904 = false;
        {
            QXmlStreamReader xml(package.part(workbook));
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("workbookPr")) {
                    const QString flag = attribute(xml, QLatin1String("date1904"));
                    from1904 = flag == QLatin1String("1") || flag == QLatin1String("true");
                } else if (xml.name() == QLatin1String("sheet") && !anySheet) {
                    anySheet = true;
                    firstSheetId = attribute(xml, QLatin1String("id"));
                }
            }
            checkXml(xml);
        }
        if (!anySheet)
            throw ImportParseError(noSheetsMessage());
        const QHash<QString, Relationship> relationships = readRelationships(package, workbook);
        const auto sheet = relationships.constFind(firstSheetId);
        if (sheet == relationships.constEnd())
            throw WorkbookUnreadable();
        const QString folder = folderOf(workbook);
        const QStringList shared = readSharedStrings(
            package, targetOfType(relationships, QLatin1String("/sharedStrings")).value_or(folder + QStringLiteral("sharedStrings.xml")));
        const QList<NumberKind> styles = readStyles(
            package, targetOfType(relationships, QLatin1String("/styles")).value_or(folder + QStringLiteral("styles.xml")));
        return readSheet(package, sheet->target, shared, styles, from1904);
    } catch (const WorkbookUnreadable &unreadable) {
        switch (unreadable.reason) {
        case WorkbookUnreadable::notWorkbook:
            throw ImportParseError(notWorkbookMessage());
        case WorkbookUnreadable::oversized:
            throw ImportParseError(oversizedWorkbookMessage());
        case WorkbookUnreadable::damaged:
            break;
        }
        throw ImportParseError(damagedWorkbookMessage());
    }
}

} // namespace importreader
