/*
 * Turns the item list into CSV bytes and saves them where the user chooses. csvText puts header()
 * first and then a row per item, with texts passed through field() and prices through decimal().
 * The column order is written twice, in header() and in the row's list, and the two must be
 * changed together. exportInventoryCsv asks for the path first and then hands both the conversion
 * and the write to a worker, so a cancelled dialog costs no work.
 */
#include "features/inventory/inventory_export.h"

#include <QCoro/QCoroTask>

#include "core/widgets/on_worker.h"
#include "core/widgets/platform_services.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/spreadsheet_text.h"

#include <QDate>
#include <QSaveFile>

#include <functional>

#include <cmath>

namespace inventoryexport {

QString header()
{
    return QStringLiteral(
        "Name,Category,Brand,Type,Size,Color,Barcode,Pieces Per Carton,Unit,Qty,Cost Price,Selling Price,Low Alert");
}

QString field(const QString &plain)
{
    // The formula check comes before the quoting, so an added apostrophe lands inside the quotes.
    // A text 5" pipe, red that needs no apostrophe comes out as "5"" pipe, red".
    const QString text = spreadsheetSafeText(plain);
    const bool quote = text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(','))
                       || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quote)
        return text;
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString decimal(double value)
{
    // NaN and infinity have no plain decimal form, so they are written as zero.
    if (!std::isfinite(value))
        return QStringLiteral("0.0");
    // The shortest text that reads back as the same double.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // A value that comes out as 1e+22 is written again as 10000000000000000000000, and the step
    // below adds ".0".
    if (text.contains(QLatin1Char('e')) || text.contains(QLatin1Char('E'))) {
        // Very large or very small: written out in full.
        text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    }
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString csvText(const QList<InventoryItem> &items)
{
    QString out = header() + QLatin1Char('\n');
    const QChar comma = QLatin1Char(',');
    for (const InventoryItem &item : items) {
        // A carton size under 2 leaves its field empty, but the comma stays, so the later columns
        // keep their places.
        const QStringList fields{field(item.name),
                                 field(item.category),
                                 field(item.brand),
                                 field(item.type),
                                 field(item.size),
                                 field(item.color),
                                 field(item.barcode),
                                 item.piecesPerCarton < 2 ? QString() : QString::number(item.piecesPerCarton),
                                 field(item.unit),
                                 QString::number(item.qty),
                                 decimal(item.costPrice),
                                 decimal(item.sellingPrice),
                                 QString::number(item.lowAlert)};
        out += fields.join(comma) + QLatin1Char('\n');
    }
    return out;
}

QByteArray csvBytes(const QList<InventoryItem> &items)
{
    return csvText(items).toUtf8();
}

QString fileName(const QDate &date)
{
    return QStringLiteral("Tovra_Inventory_") + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv");
}

QString subject(const QString &businessName)
{
    return businessName + QStringLiteral(" — Inventory Export");
}

QCoro::Task<QString> exportInventoryCsv(QWidget *from, QList<InventoryItem> items, QString businessName)
{
    const QString path = platform::fileDialogs().saveFile(from, subject(businessName), fileName(nowLocal().date()),
                                                          QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        co_return QString();
    // Building and writing thousands of lines is the worker's.
    std::function<void()> write = [path, items = std::move(items)] {
        // QSaveFile writes to a temporary file and puts it in place at commit, so a failure leaves
        // a file already at the path as it was. commit() also fails after a failed write, which is
        // why the result of write() is not read.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw AppError(QStringLiteral("Could not write the file: ") + file.errorString());
        file.write(csvBytes(items));
        if (!file.commit())
            throw AppError(QStringLiteral("Could not write the file: ") + file.errorString());
    };
    auto writing = onWorker(std::move(write));
    co_await writing;
    co_return path;
}

} // namespace inventoryexport
