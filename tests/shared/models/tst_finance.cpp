/*
 * Checks how income, expense, expense head and supplier records are read from JSON rows and
 * written back. Each reader case starts from a small valid base row, changes or removes a few keys
 * through changedRow, and runs fromJson. Accepted rows are mostly judged on the JSON that toJson
 * then gives, so reader and writer are tested together, while rejected rows must throw ReadError.
 * The round trip tests go the other way: they fill a record in code, pin the exact set of keys it
 * writes, and require that reading the row back and writing it again changes nothing.
 */
#include "shared/models/finance.h"
#include "shared/models/json_read.h"

#include "support/record_rows.h"

#include <QTest>

namespace {

// The base row for both kinds. Its id, description, date and created_at are required, as
// entryReaderRefuses shows by removing each in turn; amount is optional and falls back to 0. Keys
// that have a default, such as category or voided, are left out so that a case with no changes
// sees the default.
const QJsonObject entryRow{
    {"id", "inc-1"},
    {"description", "Sale QV12345678ABC"},
    {"amount", 1500},
    {"date", "2025-03-05T09:07:00.000"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

const QJsonObject headRow{
    {"id", "head-1"},
    {"name", "Generator fuel"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// Holds required keys only, so an unchanged row shows what the reader does for each optional
// supplier field.
const QJsonObject supplierRow{
    {"id", "sup-1"},
    {"name", "Dangote Depot"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// Income and expenses share one row form: every reader case runs on both.
QJsonObject readBack(const QString &kind, const QJsonObject &row)
{
    // The kind must be exactly "income" or "expense": whatever is not "income" goes to
    // ExpenseRecord.
    return kind == "income" ? IncomeRecord::fromJson(row).toJson() : ExpenseRecord::fromJson(row).toJson();
}

// Adds one case twice, once per kind, so the name "voided 2" becomes the rows "income: voided 2"
// and "expense: voided 2". The typed parameters turn plain literals into QJsonValue and
// QJsonObject here, because QTest requires the streamed values to match the declared column types.
void addKinds(const char *name, const QJsonObject &set, const QStringList &removed, const char *field,
              const QJsonValue &expected)
{
    for (const char *kind : {"income", "expense"})
        QTest::addRow("%s: %s", kind, name) << QString::fromLatin1(kind) << set << removed << QString::fromLatin1(field)
                                            << expected;
}

} // namespace

// QTest runs the private slots as tests, and calls a slot ending in _data first to fill the table
// for the slot of the same name. The two must therefore keep matching names, and QFETCH must use
// the column names and types declared there.
class TestFinance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // ---- IncomeRecord and ExpenseRecord ------------------------------------

    void entryReader_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        const QStringList keep;
        const QJsonValue null(QJsonValue::Null);
        addKinds("biz default", none, keep, "biz_id", "");
        addKinds("bizId", {{"bizId", "b2"}}, keep, "biz_id", "b2");
        addKinds("location absent", none, keep, "location_id", null);
        addKinds("location short name", {{"location", "loc-2"}}, keep, "location_id", "loc-2");
        // With the next two cases this fixes the order of the keys: location_id, then location,
        // then locationId. Here both short forms are present and loc-2 wins over loc-3.
        addKinds("location before locationId", {{"location", "loc-2"}, {"locationId", "loc-3"}}, keep, "location_id",
                 "loc-2");
        addKinds("locationId", {{"locationId", "loc-3"}}, keep, "location_id", "loc-3");
        addKinds("location_id first", {{"location_id", "loc-1"}, {"location", "loc-2"}}, keep, "location_id", "loc-1");
        // A null counts as absent when the keys are tried in order, so the reader goes on to
        // locationId and gives loc-3 instead of stopping at null.
        addKinds("null location_id falls through", {{"location_id", QJsonValue::Null}, {"locationId", "loc-3"}}, keep,
                 "location_id", "loc-3");
        addKinds("category default", none, keep, "category", "Other");
        addKinds("null category", {{"category", QJsonValue::Null}}, keep, "category", "Other");
        addKinds("category kept", {{"category", "Sales"}}, keep, "category", "Sales");
        // The base row has an amount of 1500, so the key has to be removed before the default can
        // show.
        addKinds("amount default", none, {"amount"}, "amount", 0);
        addKinds("amount real", {{"amount", 99.99}}, keep, "amount", 99.99);
        // created_at is removed so that createdAt is the only source. A date without a time reads
        // as midnight and is written with milliseconds.
        addKinds("createdAt", {{"createdAt", "2025-01-02"}}, {"created_at"}, "created_at", "2025-01-02T00:00:00.000");
        // The expected text is built from the epoch milliseconds of 08:07 UTC and formatted by
        // DateTime itself, so the case compares the instant and does not fix the clock digits in a
        // literal.
        addKinds("date with zone is the instant", {{"date", "2025-03-05T08:07:00Z"}}, keep, "date",
                 DateTime::fromMSecsSinceEpoch(QDateTime(QDate(2025, 3, 5), QTime(8, 7), Qt::UTC).toMSecsSinceEpoch())
                     .toIso());

        // voided is the integer 1 only.
        addKinds("voided missing", none, keep, "voided", 0);
        addKinds("voided 1", {{"voided", 1}}, keep, "voided", 1);
        addKinds("voided 0", {{"voided", 0}}, keep, "voided", 0);
        // Another integer is not an error; it reads as not voided and is written back as 0.
        // Booleans and text are refused instead, see entryReaderRefuses_data.
        addKinds("voided 2", {{"voided", 2}}, keep, "voided", 0);
        addKinds("voided_at absent", none, keep, "voided_at", null);
        // The fraction .5 is half a second and comes back padded to three digits, .500.
        addKinds("voided_at kept", {{"voided", 1}, {"voided_at", "2025-03-06T10:00:00.5"}}, keep, "voided_at",
                 "2025-03-06T10:00:00.500");
    }
    void entryReader()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        // A missing key would give an undefined value, which does not equal null, so the cases
        // that expect null also prove that the column is written.
        QCOMPARE(readBack(kind, changedRow(entryRow, set, removed)).value(field), expected);
    }

    void entryReaderRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        for (const char *kind : {"income", "expense"}) {
            const QString k = QString::fromLatin1(kind);
            // Even false is refused, although 0 is accepted: the type is checked before the value.
            QTest::addRow("%s: voided true", kind) << k << QJsonObject{{"voided", true}} << QStringList();
            QTest::addRow("%s: voided false", kind) << k << QJsonObject{{"voided", false}} << QStringList();
            QTest::addRow("%s: voided text", kind) << k << QJsonObject{{"voided", "1"}} << QStringList();
            QTest::addRow("%s: no id", kind) << k << QJsonObject() << QStringList{"id"};
            QTest::addRow("%s: no description", kind) << k << QJsonObject() << QStringList{"description"};
            QTest::addRow("%s: no date", kind) << k << QJsonObject() << QStringList{"date"};
            QTest::addRow("%s: unreadable date", kind) << k << QJsonObject{{"date", "05/03/2025"}} << QStringList();
            QTest::addRow("%s: no created_at", kind) << k << QJsonObject() << QStringList{"created_at"};
            QTest::addRow("%s: amount as text", kind) << k << QJsonObject{{"amount", "1500"}} << QStringList();
            QTest::addRow("%s: unreadable voided_at", kind) << k << QJsonObject{{"voided_at", "x"}} << QStringList();
            // A category of the wrong type is refused, while a missing or null one becomes
            // "Other".
            QTest::addRow("%s: category as number", kind) << k << QJsonObject{{"category", 3}} << QStringList();
        }
    }
    void entryReaderRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        // Passes only when ReadError is thrown; a normal return or an exception of another type
        // fails the row.
        QVERIFY_THROWS_EXCEPTION(ReadError, readBack(kind, changedRow(entryRow, set, removed)));
    }

    void entryRoundTrip()
    {
        IncomeRecord income;
        income.id = "inc-9";
        income.bizId = "biz-1";
        income.locationId = "loc-1";
        income.description = "POS commission QV1";
        income.category = IncomeRecord::categoryPosCommission;
        income.amount = 150;
        // The microseconds matter: the row must keep 09:07:00.000123 in full, where a time with
        // whole milliseconds is written with three digits.
        income.date = at("2025-03-05T09:07:00.000123");
        income.voided = true;
        income.voidedAt = at("2025-03-05T10:00:00");
        income.createdAt = at("2025-03-05T09:07:00.000123");

        // QJsonObject returns its keys sorted, so the expected list is alphabetical and does not
        // follow the order of the fields.
        const QJsonObject row = income.toJson();
        // The columns of the income and expenses tables except synced.
        QCOMPARE(row.keys(), (QStringList{"amount", "biz_id", "category", "created_at", "date", "description", "id",
                                          "location_id", "voided", "voided_at"}));
        // The bool is written as the number 1. Written as true it would be refused by the record's
        // own reader.
        QCOMPARE(row.value("voided"), QJsonValue(1));
        QCOMPARE(row.value("date"), QJsonValue("2025-03-05T09:07:00.000123"));
        QCOMPARE(IncomeRecord::fromJson(row).toJson(), row);

        // Location, category, voided and voidedAt are left unset to show what a fresh record
        // writes. The key list still equals that of the full income row, since empty fields are
        // written as null and not dropped.
        ExpenseRecord expense;
        expense.id = "exp-1";
        expense.bizId = "biz-1";
        expense.description = "Diesel";
        expense.amount = 20000;
        expense.date = at("2025-03-05T09:07:00");
        expense.createdAt = at("2025-03-05T09:07:00");
        const QJsonObject expenseRow = expense.toJson();
        QCOMPARE(expenseRow.keys(), row.keys());
        QCOMPARE(expenseRow.value("category"), QJsonValue("Other"));
        QCOMPARE(expenseRow.value("voided"), QJsonValue(0));
        QCOMPARE(expenseRow.value("voided_at"), QJsonValue(QJsonValue::Null));
        QCOMPARE(expenseRow.value("location_id"), QJsonValue(QJsonValue::Null));
        QCOMPARE(ExpenseRecord::fromJson(expenseRow).toJson(), expenseRow);
    }

    // ---- ExpenseHead -------------------------------------------------------

    void headReader()
    {
        const ExpenseHead plain = ExpenseHead::fromJson(headRow);
        QCOMPARE(plain.icon, QStringLiteral("📝"));
        QCOMPARE(plain.bizId, QString());

        const ExpenseHead full = ExpenseHead::fromJson(
            changedRow(headRow, {{"icon", "⛽"}, {"bizId", "b2"}, {"createdAt", "2025-01-01"}}, {"created_at"}));
        QCOMPARE(full.icon, QStringLiteral("⛽"));
        QCOMPARE(full.bizId, QStringLiteral("b2"));
        QCOMPARE(full.createdAt, at("2025-01-01T00:00:00"));

        // A null icon gets the same default as a missing one, but a number in its place is refused
        // below.
        QCOMPARE(ExpenseHead::fromJson(changedRow(headRow, {{"icon", QJsonValue::Null}})).icon, QStringLiteral("📝"));
        QVERIFY_THROWS_EXCEPTION(ReadError, ExpenseHead::fromJson(changedRow(headRow, {}, {"name"})));
        QVERIFY_THROWS_EXCEPTION(ReadError, ExpenseHead::fromJson(changedRow(headRow, {}, {"created_at"})));
        QVERIFY_THROWS_EXCEPTION(ReadError, ExpenseHead::fromJson(changedRow(headRow, {{"icon", 1}})));
    }

    void headRoundTrip()
    {
        ExpenseHead h;
        h.id = "head-2";
        h.bizId = "biz-1";
        h.name = "Rent";
        h.icon = "🏠";
        h.createdAt = at("2025-03-05T09:07:00");
        const QJsonObject row = h.toJson();
        // expense_heads has no synced column; the row form is the whole table.
        QCOMPARE(row.keys(), (QStringList{"biz_id", "created_at", "icon", "id", "name"}));
        QCOMPARE(ExpenseHead::fromJson(row).toJson(), row);
    }

    // ---- Supplier ----------------------------------------------------------

    void supplierReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        // These rows are streamed straight into the table, so the expected values are wrapped in
        // QJsonValue by hand to match the column type.
        const QJsonObject none;
        const QStringList keep;
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("biz default") << none << keep << "biz_id" << QJsonValue("");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b2");
        QTest::newRow("contact absent") << none << keep << "contact" << null;
        QTest::newRow("contact") << QJsonObject{{"contact", "Musa"}} << keep << "contact" << QJsonValue("Musa");
        QTest::newRow("phone") << QJsonObject{{"phone", "0803"}} << keep << "phone" << QJsonValue("0803");
        QTest::newRow("items") << QJsonObject{{"items", "Cement, rods"}} << keep << "items" << QJsonValue("Cement, rods");
        QTest::newRow("note absent") << none << keep << "note" << null;
        QTest::newRow("no last order is null") << none << keep << "last_order" << null;
        QTest::newRow("null last order is null")
            << QJsonObject{{"last_order", QJsonValue::Null}} << keep << "last_order" << null;
        QTest::newRow("last order")
            << QJsonObject{{"last_order", "2025-02-28"}} << keep << "last_order" << QJsonValue("2025-02-28T00:00:00.000");
        QTest::newRow("createdAt")
            << QJsonObject{{"createdAt", "2025-01-02T03:04:05"}} << QStringList{"created_at"} << "created_at"
            << QJsonValue("2025-01-02T03:04:05.000");
    }
    void supplierReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = Supplier::fromJson(changedRow(supplierRow, set, removed)).toJson();
        // Tells a column written as null apart from one left out, and reports the latter as its
        // own failure.
        QVERIFY(written.contains(field));
        QCOMPARE(written.value(field), expected);
    }

    // Looks at the record itself: the table above sees only the written null, while here the
    // optional must be empty and hold no placeholder date.
    void supplierWithoutLastOrder()
    {
        const Supplier s = Supplier::fromJson(supplierRow);
        QVERIFY(!s.lastOrder.has_value());
    }

    void supplierReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no name") << QJsonObject() << QStringList{"name"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        // Text that is present but is not a date is an error; only a missing or null last_order
        // means that there is none.
        QTest::newRow("unreadable last order") << QJsonObject{{"last_order", "last week"}} << QStringList();
        // A number is not turned into text, so a phone stored as 803 is refused where "0803" is
        // kept.
        QTest::newRow("phone as number") << QJsonObject{{"phone", 803.0}} << QStringList();
    }
    void supplierReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Supplier::fromJson(changedRow(supplierRow, set, removed)));
    }

    void supplierRoundTrip()
    {
        Supplier s;
        s.id = "sup-2";
        s.bizId = "biz-1";
        s.name = "Ikeja Wholesale";
        s.contact = "Mr Ade";
        s.phone = "08030000000";
        s.items = "Indomie, Peak Milk";
        s.note = "Delivers Tuesdays";
        s.lastOrder = at("2025-03-01T12:30:00");
        s.createdAt = at("2025-01-01T08:00:00");
        const QJsonObject row = s.toJson();
        QCOMPARE(row.keys(), (QStringList{"biz_id", "contact", "created_at", "id", "items", "last_order", "name", "note",
                                          "phone"}));
        QCOMPARE(row.value("last_order"), QJsonValue("2025-03-01T12:30:00.000"));
        QCOMPARE(Supplier::fromJson(row).toJson(), row);
    }
};

// Runs on QCoreApplication, so the tests need no display. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFinance)
#include "tst_finance.moc"
