/*
 * Checks how sales, their lines and payments, and proforma invoices are read from JSON rows and
 * written back. Most cases take a minimal valid row, lay changed or removed keys over it with
 * changedRow, read it with a fromJson and then compare one key of what toJson writes, so a table
 * row exercises reader and writer together. Sibling tables list input for which the reader must
 * throw ReadError. Two round trips send a filled record through JSON text, and the remaining quote
 * tests work out totals and expiry, the latter on a fixed clock that cleanup takes off again.
 */
#include "shared/models/json_read.h"
#include "shared/models/sale.h"

#include "support/record_rows.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Holds just the keys a sale cannot be read without; saleReaderRefuses removes each in turn and
// expects ReadError. The default rows in saleReader_data rely on the other keys being absent, so
// an optional key added here would change what they test.
const QJsonObject saleRow{
    {"id", "sale-1"},
    {"ref", "QV12345678ABC"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// The two keys a sale line must have. Quantity, price and the rest are left out so that
// lineReader_data can check what the reader fills in.
const QJsonObject lineRow{
    {"id", "item-1"},
    {"name", "Peak Milk"},
};

// The four keys a proforma invoice must have. The customer name is not among them: without it the
// reader gives an empty text.
const QJsonObject proformaRow{
    {"id", "pf-1"},
    {"ref", "QV87654321XYZ"},
    {"valid_until", "2025-03-12T09:07:00.000"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// Builds a line without a total, because a quote line's total is worked out from quantity and
// price.
ProformaItem quoteLine(const char *name, qint64 qty, double price)
{
    // No id is set either: unlike a sale line, a quote line is read by its name alone.
    ProformaItem line;
    line.name = QString::fromLatin1(name);
    line.qty = qty;
    line.price = price;
    return line;
}

// What the store does between writing and reading: the lists go through JSON
// text in the row.
QJsonObject throughStoredText(QJsonObject row, const QStringList &listKeys)
{
    // The row was passed by value, so the caller's copy keeps its lists and can still be compared
    // with what is read back. Name only keys the row has: toArray() gives an empty array for a
    // missing key, and the insert would then add that key as [].
    for (const QString &key : listKeys) {
        // Going through text shows up anything that survives only in memory. The parsed array goes
        // back under the same key, since the readers expect a list there and refuse text.
        const QByteArray text = QJsonDocument(row.value(key).toArray()).toJson(QJsonDocument::Compact);
        row.insert(key, QJsonDocument::fromJson(text).array());
    }
    return row;
}

} // namespace

class TestSales : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and after each data row, even a failed one, so a
    // clock fixed in one test cannot decide the outcome of the next.
    void cleanup() { setClockForTesting(nullptr); }

    // Qt Test calls this before saleReader and then runs saleReader once per row. QFETCH finds the
    // columns by name and type, so a column and its fetch have to be changed together.
    void saleReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        // Stand for "nothing set" and "nothing removed", which leaves the minimal row as it is and
        // so brings out the defaults.
        const QJsonObject none;
        const QStringList kept;
        QTest::newRow("biz default") << none << kept << "biz_id" << QJsonValue("");
        QTest::newRow("type default") << none << kept << "type" << QJsonValue("cash");
        QTest::newRow("staff default") << none << kept << "staff_id" << QJsonValue("");
        QTest::newRow("total default") << none << kept << "total" << QJsonValue(0);
        // An absent customer is written as a null, not left out. The comparison tells the two
        // apart, because value() on a missing key gives Undefined, which does not equal Null.
        QTest::newRow("customer absent") << none << kept << "customer_id" << QJsonValue(QJsonValue::Null);
        QTest::newRow("items default") << none << kept << "items" << QJsonValue(QJsonArray());
        QTest::newRow("payments default") << none << kept << "payments" << QJsonValue(QJsonArray());

        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << kept << "biz_id" << QJsonValue("b2");
        // With both spellings in the row the underscore one wins, so b1 is expected and b2
        // ignored.
        QTest::newRow("biz_id before bizId")
            << QJsonObject{{"biz_id", "b1"}, {"bizId", "b2"}} << kept << "biz_id" << QJsonValue("b1");
        QTest::newRow("vatAmount") << QJsonObject{{"vatAmount", 375}} << kept << "vat_amount" << QJsonValue(375);
        // A null counts as missing when the spelling is chosen: vat_amount is there but null, so
        // the 375 under vatAmount is used.
        QTest::newRow("null vat_amount falls to vatAmount")
            << QJsonObject{{"vat_amount", QJsonValue::Null}, {"vatAmount", 375}} << kept << "vat_amount"
            << QJsonValue(375);
        QTest::newRow("customerId") << QJsonObject{{"customerId", "c1"}} << kept << "customer_id" << QJsonValue("c1");
        QTest::newRow("customer_name before customerName")
            << QJsonObject{{"customer_name", "Ada"}, {"customerName", "Bola"}} << kept << "customer_name"
            << QJsonValue("Ada");
        QTest::newRow("locationId") << QJsonObject{{"locationId", "l1"}} << kept << "location_id" << QJsonValue("l1");
        QTest::newRow("locationName") << QJsonObject{{"locationName", "Ikeja"}} << kept << "location_name"
                                      << QJsonValue("Ikeja");
        QTest::newRow("staffId") << QJsonObject{{"staffId", "u1"}} << kept << "staff_id" << QJsonValue("u1");
        QTest::newRow("staffName") << QJsonObject{{"staffName", "Tunde"}} << kept << "staff_name" << QJsonValue("Tunde");
        // The minimal row already has created_at, which would win over createdAt, so it has to be
        // removed here. A date without a time reads as midnight and is written with three
        // decimals.
        QTest::newRow("createdAt") << QJsonObject{{"createdAt", "2025-01-02"}} << QStringList{"created_at"}
                                   << "created_at" << QJsonValue("2025-01-02T00:00:00.000");
        // Six decimals come back as six. Cutting them to milliseconds would turn .000123 into .000
        // and lose the difference between two close sales.
        QTest::newRow("micros kept") << QJsonObject{{"created_at", "2025-01-02T03:04:05.000123"}} << kept
                                     << "created_at" << QJsonValue("2025-01-02T03:04:05.000123");

        // Only local rows reach this reader: the server's names are not read.
        QTest::newRow("server customer ignored")
            << QJsonObject{{"customer", "c1"}} << kept << "customer_id" << QJsonValue(QJsonValue::Null);
        QTest::newRow("server location ignored")
            << QJsonObject{{"location", "l1"}} << kept << "location_id" << QJsonValue(QJsonValue::Null);
        QTest::newRow("server staff ignored") << QJsonObject{{"staff", "u1"}} << kept << "staff_id" << QJsonValue("");

        // Only the number 1 among these marks a sale as voided. Another number such as 2, a null
        // or a missing key reads as not voided, while a JSON true or false is refused altogether,
        // as saleReaderRefuses_data lists.
        QTest::newRow("voided 1") << QJsonObject{{"voided", 1}} << kept << "voided" << QJsonValue(1);
        QTest::newRow("voided 0") << QJsonObject{{"voided", 0}} << kept << "voided" << QJsonValue(0);
        QTest::newRow("voided 2") << QJsonObject{{"voided", 2}} << kept << "voided" << QJsonValue(0);
        QTest::newRow("voided null") << QJsonObject{{"voided", QJsonValue::Null}} << kept << "voided" << QJsonValue(0);
        QTest::newRow("voided missing") << none << kept << "voided" << QJsonValue(0);
    }
    void saleReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        // Comparing the written key, not the member, also pins the column name and the JSON type
        // that the writer chooses.
        const QJsonObject written = Sale::fromJson(changedRow(saleRow, set, removed)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    // Each row spoils one thing in an otherwise valid sale, so a throw can be put down to that one
    // change.
    void saleReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no ref") << QJsonObject() << QStringList{"ref"};
        // Null is as good as missing for a required key, so it does not slip through as an empty
        // reference.
        QTest::newRow("null ref") << QJsonObject{{"ref", QJsonValue::Null}} << QStringList();
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("unreadable date") << QJsonObject{{"created_at", "last Tuesday"}} << QStringList();
        // Both booleans are refused because this column holds a number. The converted column of a
        // proforma is more lenient and takes either form.
        QTest::newRow("voided true") << QJsonObject{{"voided", true}} << QStringList();
        QTest::newRow("voided false") << QJsonObject{{"voided", false}} << QStringList();
        QTest::newRow("total as text") << QJsonObject{{"total", "1000"}} << QStringList();
        QTest::newRow("type as number") << QJsonObject{{"type", 1}} << QStringList();
        // The lists must be parsed before the reader sees them. Even "[]", which would parse to an
        // empty list, is refused as text.
        QTest::newRow("items as text") << QJsonObject{{"items", "[]"}} << QStringList();
        // A bad entry inside a list fails the whole sale; it is not skipped, which would leave a
        // sale whose lines no longer match its total.
        QTest::newRow("line not a map") << QJsonObject{{"items", QJsonArray{"item-1"}}} << QStringList();
        QTest::newRow("payment not a map") << QJsonObject{{"payments", QJsonArray{500}}} << QStringList();
        QTest::newRow("line without name")
            << QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "i1"}}}}} << QStringList();
    }
    void saleReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        // Passes only when a ReadError, or a type derived from it, is thrown. No exception or one
        // of another type fails the row.
        QVERIFY_THROWS_EXCEPTION(ReadError, Sale::fromJson(changedRow(saleRow, set, removed)));
    }

    // There is no "removed" column here: both keys of the minimal line are required, so the
    // defaults show without taking anything away.
    void lineReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        QTest::newRow("qty default 1") << none << "qty" << QJsonValue(1);
        // The fraction is cut off, not rounded: rounding would give 3.
        QTest::newRow("qty 2.9 reads 2") << QJsonObject{{"qty", 2.9}} << "qty" << QJsonValue(2);
        QTest::newRow("price default") << none << "price" << QJsonValue(0);
        QTest::newRow("costPrice") << QJsonObject{{"costPrice", 300}} << "cost_price" << QJsonValue(300);
        QTest::newRow("cost_price before costPrice")
            << QJsonObject{{"cost_price", 250}, {"costPrice", 300}} << "cost_price" << QJsonValue(250);
        QTest::newRow("staffId") << QJsonObject{{"staffId", "u1"}} << "staff_id" << QJsonValue("u1");
        QTest::newRow("unitId") << QJsonObject{{"unitId", "du1"}} << "unit_id" << QJsonValue("du1");
        QTest::newRow("serialNo") << QJsonObject{{"serialNo", "3567"}} << "serial_no" << QJsonValue("3567");
        QTest::newRow("modelNo") << QJsonObject{{"modelNo", "X6711"}} << "model_no" << QJsonValue("X6711");
        QTest::newRow("specsSummary") << QJsonObject{{"specsSummary", "8GB"}} << "specs_summary" << QJsonValue("8GB");

        // Inside the line's JSON text only a JSON true sets a flag.
        QTest::newRow("is_service true") << QJsonObject{{"is_service", true}} << "is_service" << QJsonValue(true);
        QTest::newRow("isService true") << QJsonObject{{"isService", true}} << "is_service" << QJsonValue(true);
        QTest::newRow("is_service 1") << QJsonObject{{"is_service", 1}} << "is_service" << QJsonValue(false);
        QTest::newRow("is_service text") << QJsonObject{{"is_service", "true"}} << "is_service" << QJsonValue(false);
        QTest::newRow("is_service false") << QJsonObject{{"is_service", false}} << "is_service" << QJsonValue(false);
        // The first spelling present decides, even if its value does not count as true. Here
        // is_service holds 1, which reads as false, and the true under isService is never reached;
        // only a null or missing key passes the choice on.
        QTest::newRow("is_service 1 hides isService")
            << QJsonObject{{"is_service", 1}, {"isService", true}} << "is_service" << QJsonValue(false);
        QTest::newRow("price_overridden true")
            << QJsonObject{{"price_overridden", true}} << "price_overridden" << QJsonValue(true);
        QTest::newRow("priceOverridden true")
            << QJsonObject{{"priceOverridden", true}} << "price_overridden" << QJsonValue(true);
        // Undefined is what value() gives for a missing key, so this expects the flag to be left
        // out of the written line. is_service differs: it is written as false.
        QTest::newRow("price_overridden 1")
            << QJsonObject{{"price_overridden", 1}} << "price_overridden" << QJsonValue(QJsonValue::Undefined);
    }
    void lineReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = SaleItem::fromJson(changedRow(lineRow, set)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    // Text is not converted to a number, nor a number to text: a quoted "2" for the quantity and a
    // bare 3567 for the serial number are both refused.
    void lineReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no name") << QJsonObject() << QStringList{"name"};
        QTest::newRow("qty as text") << QJsonObject{{"qty", "2"}} << QStringList();
        QTest::newRow("price as text") << QJsonObject{{"price", "500"}} << QStringList();
        QTest::newRow("serial as number") << QJsonObject{{"serial_no", 3567}} << QStringList();
    }
    void lineReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, SaleItem::fromJson(changedRow(lineRow, set, removed)));
    }

    // Pins the exact set of keys of an ordinary stock line, so that a new optional key cannot
    // creep into lines that have no use for it.
    void plainLineWritesNineKeys()
    {
        SaleItem line;
        line.id = "item-1";
        line.name = "Peak Milk";
        line.qty = 2;
        line.price = 500;
        line.total = 1000;
        line.costPrice = 400;
        // Sets the optional to an empty text instead of leaving it without a value. The
        // description key must still be left out, unlike model_no, which is written even when
        // empty.
        line.description = QString();

        const QJsonObject map = line.toJson();
        // keys() returns the names in sorted order, so this list has to stay alphabetical.
        const QStringList keys{"cost_price", "id", "is_service", "name", "price", "qty", "staff_id", "staff_name", "total"};
        QCOMPARE(map.keys(), keys);
        // Inside a line the flag stays a JSON boolean, whereas the voided column of the sale row
        // is written as 0 or 1.
        QVERIFY(map.value("is_service").isBool());
        // isNull() is false for a missing key, so these checks also need the staff keys to be
        // present.
        QVERIFY(map.value("staff_id").isNull());
        QVERIFY(map.value("staff_name").isNull());
    }

    // The opposite of the plain line: with everything filled in, the optional keys appear too.
    void deviceLineWritesItsUnit()
    {
        SaleItem line;
        line.id = "item-9";
        line.name = "Infinix Hot 40";
        line.price = 215000;
        line.total = 215000;
        line.isService = false;
        line.unitId = "du-1";
        line.serialNo = "356789012345678";
        line.modelNo = QString(); // present though empty: written as it is
        line.specsSummary = "8GB · 256GB";
        line.description = "Dual SIM";
        line.priceOverridden = true;

        const QJsonObject map = line.toJson();
        // The nine keys of a plain line plus unit_id, serial_no, model_no, specs_summary,
        // description and price_overridden make 15.
        QCOMPARE(map.size(), 15);
        QCOMPARE(map.value("unit_id"), QJsonValue("du-1"));
        QCOMPARE(map.value("model_no"), QJsonValue(""));
        QCOMPARE(map.value("description"), QJsonValue("Dual SIM"));
        QCOMPARE(map.value("price_overridden"), QJsonValue(true));
        QCOMPARE(map.value("is_service"), QJsonValue(false));
    }

    // A payment has no required key: an empty map reads as cash of 0. A wrong type is still
    // refused, as the quoted amount at the end shows.
    void paymentReader()
    {
        const SalePayment empty = SalePayment::fromJson({});
        QCOMPARE(empty.mode, PaymentMode::cash);
        QCOMPARE(empty.amount, 0.0);
        const SalePayment part = SalePayment::fromJson({{"mode", "credit"}, {"amount", 2000}});
        QCOMPARE(part.mode, PaymentMode::credit);
        QCOMPARE(part.amount, 2000.0);
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping; without them the commas in the list would split it into further macro
        // arguments.
        QCOMPARE(part.toJson(), (QJsonObject{{"mode", "credit"}, {"amount", 2000}}));
        QVERIFY_THROWS_EXCEPTION(ReadError, SalePayment::fromJson({{"amount", "2000"}}));
    }

    // Fills a sale with two unlike lines and two payments, so that a value leaking from one entry
    // into the other would show. Some optional members stay unset on purpose, to follow an absent
    // value there and back as well.
    void saleRoundTrip()
    {
        Sale sale;
        sale.id = "sale-7";
        sale.bizId = "biz-1";
        sale.ref = "QV12345678ABC";
        SaleItem stock;
        stock.id = "item-1";
        stock.name = "Peak Milk";
        stock.qty = 3;
        stock.price = 500;
        stock.total = 1500;
        stock.costPrice = 420;
        stock.description = "400g tin";
        SaleItem haircut;
        haircut.id = "svc-1";
        haircut.name = "Haircut";
        haircut.price = 2000;
        haircut.total = 2000;
        haircut.isService = true;
        haircut.staffId = "u2";
        haircut.staffName = "Kemi";
        haircut.priceOverridden = true;
        sale.items = {stock, haircut};
        // The figures agree with each other: 3 × 500 + 2000 = 3500, VAT of 262.5 (7.5 %) makes
        // 3762.5, and the payments of 2000 and 1762.5 add up to the same.
        sale.total = 3762.5;
        sale.discount = 0;
        sale.vatAmount = 262.5;
        sale.type = PaymentMode::split;
        sale.payments = {SalePayment{PaymentMode::cash, 2000}, SalePayment{PaymentMode::credit, 1762.5}};
        sale.customerId = "c1";
        sale.customerName = "Ada";
        sale.staffId = "u1";
        sale.voided = true;
        sale.createdAt = at("2025-03-05T09:07:00.000123");

        const QJsonObject row = sale.toJson();
        QCOMPARE(row.size(), 17); // every column but synced
        QVERIFY(!row.contains("synced"));
        QCOMPARE(row.value("voided"), QJsonValue(1));
        QCOMPARE(row.value("created_at"), QJsonValue("2025-03-05T09:07:00.000123"));
        // Members without a value keep their column and hold null, so the row has the same keys
        // whatever the sale contains.
        QVERIFY(row.value("location_id").isNull());
        QVERIFY(row.value("location_name").isNull());
        QVERIFY(row.value("staff_name").isNull());
        // The writer hands over real lists; turning them into text is the store's part, which
        // throughStoredText plays below.
        QVERIFY(row.value("items").isArray());

        const Sale back = Sale::fromJson(throughStoredText(row, {"items", "payments"}));
        // Equal rows prove only that what is written survives. The checks after this look at the
        // members themselves and so catch a value that was read into the wrong place or type.
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.items.size(), 2);
        QCOMPARE(back.items[0].isService, false);
        QCOMPARE(back.items[0].description, std::optional<QString>("400g tin"));
        QCOMPARE(back.items[1].isService, true);
        QCOMPARE(back.items[1].priceOverridden, true);
        QCOMPARE(back.items[1].staffId, std::optional<QString>("u2"));
        // A line without a unit has no unit_id key, and the missing key has to come back as no
        // value, not as an empty text.
        QCOMPARE(back.items[1].unitId, std::nullopt);
        QCOMPARE(back.payments.size(), 2);
        QCOMPARE(back.payments[1].mode, PaymentMode::credit);
        QCOMPARE(back.payments[1].amount, 1762.5);
        QCOMPARE(back.locationId, std::nullopt);
        QCOMPARE(back.createdAt, sale.createdAt);
        QCOMPARE(back.voided, true);
    }

    // Works like saleReader_data, but without a column for removed keys, so a required key is put
    // out of the way by setting it to null.
    void proformaReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        QTest::newRow("biz default") << none << "biz_id" << QJsonValue("");
        // The two customer fields differ when absent: the name becomes an empty text, the phone a
        // null.
        QTest::newRow("customer default") << none << "customer_name" << QJsonValue("");
        QTest::newRow("phone absent") << none << "customer_phone" << QJsonValue(QJsonValue::Null);
        QTest::newRow("tax default") << none << "tax_rate" << QJsonValue(0);
        QTest::newRow("customerName") << QJsonObject{{"customerName", "Ada"}} << "customer_name" << QJsonValue("Ada");
        QTest::newRow("customerPhone")
            << QJsonObject{{"customerPhone", "0803"}} << "customer_phone" << QJsonValue("0803");
        QTest::newRow("taxRate") << QJsonObject{{"taxRate", 7.5}} << "tax_rate" << QJsonValue(7.5);
        QTest::newRow("tax_rate before taxRate")
            << QJsonObject{{"tax_rate", 5}, {"taxRate", 7.5}} << "tax_rate" << QJsonValue(5);
        // Null makes the reader pass over valid_until and take validUntil; otherwise the date of
        // the minimal row would win.
        QTest::newRow("validUntil") << QJsonObject{{"valid_until", QJsonValue::Null}, {"validUntil", "2025-04-01"}}
                                    << "valid_until" << QJsonValue("2025-04-01T00:00:00.000");
        QTest::newRow("convertedSaleId")
            << QJsonObject{{"convertedSaleId", "sale-3"}} << "converted_sale_id" << QJsonValue("sale-3");

        // Number and boolean are both understood here and are both written as 0 or 1. Text is
        // neither refused nor understood: "1" reads as not converted.
        QTest::newRow("converted 1") << QJsonObject{{"converted", 1}} << "converted" << QJsonValue(1);
        QTest::newRow("converted true") << QJsonObject{{"converted", true}} << "converted" << QJsonValue(1);
        QTest::newRow("converted 0") << QJsonObject{{"converted", 0}} << "converted" << QJsonValue(0);
        QTest::newRow("converted false") << QJsonObject{{"converted", false}} << "converted" << QJsonValue(0);
        QTest::newRow("converted null") << QJsonObject{{"converted", QJsonValue::Null}} << "converted" << QJsonValue(0);
        QTest::newRow("converted missing") << none << "converted" << QJsonValue(0);
        QTest::newRow("converted text") << QJsonObject{{"converted", "1"}} << "converted" << QJsonValue(0);
    }
    void proformaReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = ProformaInvoice::fromJson(changedRow(proformaRow, set)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    // Each row breaks one rule for an otherwise valid quote. Both dates are required and must
    // parse, and a faulty line fails the whole quote.
    void proformaReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no ref") << QJsonObject() << QStringList{"ref"};
        QTest::newRow("no valid_until") << QJsonObject() << QStringList{"valid_until"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("unreadable valid_until") << QJsonObject{{"valid_until", "next week"}} << QStringList();
        QTest::newRow("discount as text") << QJsonObject{{"discount", "100"}} << QStringList();
        QTest::newRow("line not a map") << QJsonObject{{"items", QJsonArray{"Cement"}}} << QStringList();
        QTest::newRow("line without name")
            << QJsonObject{{"items", QJsonArray{QJsonObject{{"qty", 2}}}}} << QStringList();
    }
    void proformaReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, ProformaInvoice::fromJson(changedRow(proformaRow, set, removed)));
    }

    void quoteLineReader()
    {
        const ProformaItem bare = ProformaItem::fromJson({{"name", "Cement"}});
        QCOMPARE(bare.qty, 1);
        QCOMPARE(bare.price, 0.0);
        const ProformaItem cut = ProformaItem::fromJson({{"name", "Cement"}, {"qty", 2.9}, {"price", 4500}});
        QCOMPARE(cut.qty, 2);
        // The total follows from the quantity after it was cut: 2 × 4500 = 9000, not 2.9 × 4500 =
        // 13050.
        QCOMPARE(cut.toJson(), (QJsonObject{{"name", "Cement"}, {"qty", 2}, {"price", 4500}, {"total", 9000}}));
    }

    // The row claims 999 for a line of 2 × 500. Both the subtotal and the line written back must
    // say 1000, so a stale stored total cannot reach a quote.
    void storedLineTotalIsIgnored()
    {
        const ProformaInvoice quote = ProformaInvoice::fromJson(changedRow(
            proformaRow, {{"items", QJsonArray{QJsonObject{{"name", "Rice"}, {"qty", 2}, {"price", 500}, {"total", 999}}}}}));
        QCOMPARE(quote.subtotal(), 1000.0);
        QCOMPARE(quote.items[0].toJson().value("total"), QJsonValue(1000));
    }

    void quoteFigures_data()
    {
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("taxRate");
        QTest::addColumn<double>("taxAmount");
        QTest::addColumn<double>("total");
        // Lines of 10,000 in all.
        QTest::newRow("tax on the discounted amount") << 1000.0 << 7.5 << 675.0 << 9675.0;
        QTest::newRow("no tax") << 1000.0 << 0.0 << 0.0 << 9000.0;
        QTest::newRow("no discount") << 0.0 << 7.5 << 750.0 << 10750.0;
        // 10000 - 12000 = -2000, and 10 % of that is -200, so the tax turns negative along with
        // the total of -2200.
        QTest::newRow("discount above subtotal is not clamped") << 12000.0 << 10.0 << -200.0 << -2200.0;
    }
    void quoteFigures()
    {
        QFETCH(double, discount);
        QFETCH(double, taxRate);
        QFETCH(double, taxAmount);
        QFETCH(double, total);
        ProformaInvoice quote;
        // 2 × 4500 + 1 × 1000 = 10000, the sum that the expected figures in the table are based
        // on. Changing these lines means working out the table again.
        quote.items = {quoteLine("Cement", 2, 4500), quoteLine("Sand", 1, 1000)};
        quote.discount = discount;
        quote.taxRate = taxRate;
        QCOMPARE(quote.subtotal(), 10000.0);
        // QCOMPARE allows doubles a tiny relative difference, so a percentage need not be exact to
        // the last bit.
        QCOMPARE(quote.taxAmount(), taxAmount);
        QCOMPARE(quote.total(), total);
    }

    // The tax rate is set so that the total of 0 shows a percentage of nothing, not just a rate of
    // nothing.
    void emptyQuoteHasNoFigures()
    {
        ProformaInvoice quote;
        quote.taxRate = 7.5;
        QCOMPARE(quote.subtotal(), 0.0);
        QCOMPARE(quote.total(), 0.0);
    }

    // Tries the deadline itself and one millisecond (1000 microseconds) to each side. At
    // 09:07:00.000 the quote still holds and at 09:07:00.001 it has expired, so the comparison
    // must be strict.
    void expiresStrictlyAfterValidUntil()
    {
        ProformaInvoice quote;
        quote.validUntil = at("2025-03-12T09:07:00.000");
        fixClock(quote.validUntil);
        QVERIFY(!quote.isExpired());
        fixClock(quote.validUntil.addUsecs(1000));
        QVERIFY(quote.isExpired());
        fixClock(quote.validUntil.addUsecs(-1000));
        QVERIFY(!quote.isExpired());
    }

    // Does for a quote what saleRoundTrip does for a sale, with a fractional price and both a
    // discount and a tax so that the total depends on every figure.
    void proformaRoundTrip()
    {
        ProformaInvoice quote;
        quote.id = "pf-2";
        quote.bizId = "biz-1";
        quote.ref = "QV87654321XYZ";
        quote.customerName = "Ada Stores";
        quote.customerPhone = "08031234567";
        quote.items = {quoteLine("Cement", 20, 4500), quoteLine("Iron rod 12mm", 15, 8200.5)};
        quote.discount = 5000;
        quote.taxRate = 7.5;
        quote.validUntil = at("2025-03-19T18:00:00");
        quote.converted = true;
        quote.convertedSaleId = "sale-9";
        quote.createdAt = at("2025-03-05T09:07:00.000123");

        const QJsonObject row = quote.toJson();
        QCOMPARE(row.size(), 12); // every column but synced
        QCOMPARE(row.value("converted"), QJsonValue(1));
        // The time was given without decimals; the writer adds three, so whole seconds have one
        // fixed form.
        QCOMPARE(row.value("valid_until"), QJsonValue("2025-03-19T18:00:00.000"));
        // The line total was never set on the item. The writer works it out as 15 × 8200.5 =
        // 123007.5.
        QCOMPARE(row.value("items").toArray().at(1).toObject().value("total"), QJsonValue(15 * 8200.5));

        // Only items is named, as a quote has no payments; naming them would add an empty list to
        // the row.
        const ProformaInvoice back = ProformaInvoice::fromJson(throughStoredText(row, {"items"}));
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.items.size(), 2);
        // Lines of 90000 and 123007.5 less 5000 leave 208007.5; with 15600.5625 tax the total is
        // 223608.0625. It is not stored, so equality shows that the lines, discount and rate all
        // came back.
        QCOMPARE(back.total(), quote.total());
        QCOMPARE(back.createdAt, quote.createdAt);
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSales)
#include "tst_sales.moc"
