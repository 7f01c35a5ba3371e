// Whole-number fields read only values their type can hold: a number past
// the 64-bit range, or past the range of an int field, fails the read with
// the field's name instead of reading as garbage.

#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/models/waybill.h"

#include <QJsonObject>
#include <QTest>

#include <functional>
#include <limits>

namespace {

using Reader = std::function<qint64(const QJsonObject &)>;

// The rows in kind() leave these two fields out and with() adds them, so a reader that asks for
// timestamps finds valid ones, and a refusal in the test points to the whole-number field instead.
const QJsonObject kTimes{{"created_at", "2025-03-05T09:07:00.000"}, {"updated_at", "2025-03-05T09:07:00.000"}};

QJsonObject with(QJsonObject row, const QString &field, const QJsonValue &value)
{
    for (auto it = kTimes.begin(); it != kTimes.end(); ++it)
        row.insert(it.key(), it.value());
    // The tested field goes in after everything else. QJsonObject::insert replaces the value of a
    // key that is already there, so the item row's qty of 3 gives way to, say, 4294967297 and the
    // row still has one qty.
    row.insert(field, value);
    return row;
}

// A row and the function that reads it travel together. with() has to complete base before read
// gets it, and read returns one field widened to qint64, so one test body can compare int fields
// and 64-bit fields alike.
struct Kind
{
    QJsonObject base;
    Reader read;
};

// Each record kind with a whole-number field, a row it reads from and the
// field's value once read.
Kind kind(const QString &name)
{
    // Shared by the three item kinds, which differ only in the field they return. When low_alert
    // or pieces_per_carton is under test, qty stays at 3, a value an int can hold, so it gives no
    // reason for a refusal.
    const QJsonObject item{{"id", "i-1"}, {"biz_id", "b-1"}, {"name", "Rice"}, {"qty", 3}};
    if (name == "proforma line")
        return {{{"name", "Rice"}}, [](const QJsonObject &o) { return ProformaItem::fromJson(o).qty; }};
    if (name == "sale line")
        return {{{"id", "i-1"}, {"name", "Rice"}}, [](const QJsonObject &o) { return SaleItem::fromJson(o).qty; }};
    if (name == "batch")
        return {{{"id", "b-1"}, {"item_id", "i-1"}, {"qty", 1}},
                [](const QJsonObject &o) { return qint64(InventoryBatch::fromJson(o).qty); }};
    if (name == "item qty")
        return {item, [](const QJsonObject &o) { return qint64(InventoryItem::fromJson(o).qty); }};
    if (name == "item pieces per carton")
        return {item, [](const QJsonObject &o) { return qint64(InventoryItem::fromJson(o).piecesPerCarton); }};
    if (name == "item low alert")
        return {item, [](const QJsonObject &o) { return qint64(InventoryItem::fromJson(o).lowAlert); }};
    if (name == "stock movement")
        return {{{"item_id", "i-1"}, {"kind", "restock"}},
                [](const QJsonObject &o) { return qint64(StockMovement::fromJson(o).qty); }};
    if (name == "product return qty")
        return {{{"id", "r-1"}}, [](const QJsonObject &o) { return qint64(ProductReturn::fromJson(o).qty); }};
    // The index is optional, and an absent one is returned as -1. A reader that dropped the field
    // silently would therefore give -1 where the test expects 2.
    if (name == "product return line index")
        return {{{"id", "r-1"}},
                [](const QJsonObject &o) { return qint64(ProductReturn::fromJson(o).originalSaleItemIndex.value_or(-1)); }};
    if (name == "production run")
        return {{{"id", "p-1"}},
                [](const QJsonObject &o) { return qint64(ProductionBatch::fromJson(o).qtyProduced.value_or(-1)); }};
    if (name == "waybill line")
        return {{{"name", "Rice"}}, [](const QJsonObject &o) { return qint64(WaybillItem::fromJson(o).qty); }};
    // qFatal ends the process, so no return has to follow it, and a misspelt kind in the data rows
    // cannot run against another kind's reader.
    qFatal("unknown record kind");
}

} // namespace

class TestWholeNumbers : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a name known to kind(), the JSON key to set, its value, whether the read
    // succeeds and the number it yields. Where readable is false the test does not look at
    // expected, so the 0 there is only a filler.
    void readsOnlyWhatTheFieldHolds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("expected");

        // Kept as qint64 although the limits are those of int: intMax + 1 below has to be
        // 2147483648, and in int arithmetic that sum would overflow.
        const qint64 intMax = std::numeric_limits<int>::max();
        const qint64 intMin = std::numeric_limits<int>::min();

        // Past the 64-bit range: undefined as a conversion, so refused.
        QTest::newRow("proforma line 1e19") << "proforma line" << "qty" << QJsonValue(1e19) << false << qint64(0);
        QTest::newRow("proforma line -1e19") << "proforma line" << "qty" << QJsonValue(-1e19) << false << qint64(0);
        QTest::newRow("sale line 1e19") << "sale line" << "qty" << QJsonValue(1e19) << false << qint64(0);
        // 2^63 is one more than the largest qint64. That largest value has no exact double and
        // rounds up to 2^63, so a range check written as value > double(max) would let this number
        // through.
        QTest::newRow("sale line 2^63") << "sale line" << "qty" << QJsonValue(9223372036854775808.0) << false
                                        << qint64(0);
        QTest::newRow("batch 1e19") << "batch" << "qty" << QJsonValue(1e19) << false << qint64(0);
        QTest::newRow("batch -1e300") << "batch" << "qty" << QJsonValue(-1e300) << false << qint64(0);
        // Truncation toward zero of a number in range stays.
        QTest::newRow("proforma line 12.9") << "proforma line" << "qty" << QJsonValue(12.9) << true << qint64(12);
        QTest::newRow("proforma line -12.9") << "proforma line" << "qty" << QJsonValue(-12.9) << true << qint64(-12);
        QTest::newRow("sale line -2^63") << "sale line" << "qty" << QJsonValue(-9223372036854775808.0) << true
                                         << std::numeric_limits<qint64>::min();
        // A whole number beyond 2^53 keeps every digit.
        QTest::newRow("sale line 2^53 + 1") << "sale line" << "qty" << QJsonValue(qint64(9007199254740993LL)) << true
                                            << qint64(9007199254740993LL);

        // Fields held in an int: 4294967297 would wrap to 1.
        const QJsonValue wraps(qint64(4294967297LL));
        QTest::newRow("batch wraps") << "batch" << "qty" << wraps << false << qint64(0);
        QTest::newRow("batch int max") << "batch" << "qty" << QJsonValue(intMax) << true << intMax;
        QTest::newRow("batch int min") << "batch" << "qty" << QJsonValue(intMin) << true << intMin;
        QTest::newRow("batch int max + 1") << "batch" << "qty" << QJsonValue(intMax + 1) << false << qint64(0);
        QTest::newRow("batch int min - 1") << "batch" << "qty" << QJsonValue(intMin - 1) << false << qint64(0);
        QTest::newRow("item qty wraps") << "item qty" << "qty" << wraps << false << qint64(0);
        QTest::newRow("item pieces per carton wraps") << "item pieces per carton" << "pieces_per_carton" << wraps
                                                      << false << qint64(0);
        QTest::newRow("item low alert 1e19") << "item low alert" << "low_alert" << QJsonValue(1e19) << false
                                             << qint64(0);
        QTest::newRow("stock movement wraps") << "stock movement" << "qty" << wraps << false << qint64(0);
        QTest::newRow("product return qty wraps") << "product return qty" << "qty" << wraps << false << qint64(0);
        // 2^32 would wrap to 0, which looks like a proper index, so only the refusal shows that
        // the number was not cut down.
        QTest::newRow("product return line index wraps")
            << "product return line index" << "original_sale_item_index" << QJsonValue(qint64(4294967296LL)) << false
            << qint64(0);
        QTest::newRow("product return line index 2") << "product return line index" << "original_sale_item_index"
                                                     << QJsonValue(2) << true << qint64(2);
        QTest::newRow("production run wraps") << "production run" << "qty_produced" << wraps << false << qint64(0);
        QTest::newRow("production run 40") << "production run" << "qty_produced" << QJsonValue(40) << true
                                           << qint64(40);
        QTest::newRow("waybill line wraps") << "waybill line" << "qty" << wraps << false << qint64(0);
        QTest::newRow("waybill line 1e19") << "waybill line" << "qty" << QJsonValue(1e19) << false << qint64(0);
        QTest::newRow("waybill line 7") << "waybill line" << "qty" << QJsonValue(7) << true << qint64(7);
    }

    void readsOnlyWhatTheFieldHolds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(bool, readable);
        QFETCH(qint64, expected);

        // The fetched variable kind hides the function of that name, hence the leading colons.
        const Kind k = ::kind(kind);
        const QJsonObject row = with(k.base, field, value);
        if (readable) {
            QCOMPARE(k.read(row), expected);
            return;
        }
        // The first read should throw and so skip QFAIL. If it returns instead, the row is read
        // again just to put the number into the failure message.
        try {
            k.read(row);
            QFAIL(qPrintable(QStringLiteral("read as %1").arg(k.read(row))));
        } catch (const ReadError &error) {
            // The name is looked for with its quotes, so a message about "qty_produced" does not
            // pass for one about "qty".
            QVERIFY2(QString::fromUtf8(error.what()).contains(QLatin1Char('"') + field + QLatin1Char('"')), error.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestWholeNumbers)
#include "tst_whole_numbers.moc"
