/*
 * Tests the rules behind the stock movement log, its CSV export and the warehouse page, through
 * the free functions of the movementlog and warehouserules namespaces. Small builders make plain
 * records in memory, a rule turns them into text, rows or totals, and the result is compared with
 * values written out by hand. Rules that refuse their input throw AppError, which errorOf turns
 * into a string so that refusals and successes can share one table. The table-driven tests come as
 * pairs: a slot with the suffix _data fills rows that Qt Test feeds to the slot of the same name.
 * No fixture is shared between slots, so they do not depend on the order they run in.
 */
#include "features/warehouse/stock_movement_rules.h"
#include "features/warehouse/warehouse_rules.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/waybill.h"
#include "shared/utils/app_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds an event of item i1 with no location and no staff name; tests that need those set them
// afterwards. The time text must parse, since the result is dereferenced without a check. The unit
// is the singular "Bag", so that a card showing "Bags" proves the plural is made by the rule.
StockMovement movement(const QString &kind, int qty, const QString &createdAt, const QString &note = {})
{
    StockMovement m;
    m.itemId = QStringLiteral("i1");
    m.itemName = QStringLiteral("Rice");
    m.itemUnit = QStringLiteral("Bag");
    m.kind = kind;
    m.qty = qty;
    m.note = note;
    m.createdAt = *DateTime::parse(createdAt);
    return m;
}

// A move of stock at loc-a to loc-b.
StockMovement moved(StockMovement m)
{
    // Takes the movement by value and returns the changed copy, so it can wrap a call to
    // movement() inside a list initialiser.
    m.fromLocationId = QStringLiteral("loc-a");
    m.toLocationId = QStringLiteral("loc-b");
    return m;
}

// The defaults matter to the callers: the unit "Carton" is what receiveLines expects back for a
// picked product, and an alert of 5 is the level the warehouse figures are worked out against.
InventoryItem heldItem(const QString &id, const QString &name, int qty, double cost = 0, int lowAlert = 5)
{
    InventoryItem i;
    i.id = id;
    i.name = name;
    i.qty = qty;
    i.costPrice = cost;
    i.lowAlert = lowAlert;
    i.unit = QStringLiteral("Carton");
    return i;
}

// The fields are filled by position, so the order here has to follow that of StockMovementLine. An
// absent user is passed as nullopt, which the export shows as a dash.
bizdocs::StockMovementLine csvLine(const QString &date, const QString &item, const QString &label, qint64 qty,
                                   const QString &reference, const std::optional<QString> &user)
{
    return bizdocs::StockMovementLine{*DateTime::parse(date), item, label, qty, reference, user};
}

// Runs the call and gives the message of the AppError it throws, or an empty string when it
// returns normally. An empty expected error in a table therefore means "must succeed". Exceptions
// of other types are not caught here and fail the test.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Qt Test finds the tests by way of the meta-object, so a test must be a private slot to run. A
// _data slot is taken as the table of its namesake and is not run as a test itself.
class TestWarehouseRules : public QObject
{
    Q_OBJECT
private slots:
    // --- the movement log ---

    void kindTable_data()
    {
        // The column names and types have to match the QFETCH lines of kindTable, because values
        // are looked up by name at run time.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QString>("label");
        QTest::newRow("received") << "received" << "📥" << "Stocked in";
        QTest::newRow("transferred") << "transferred" << "🔁" << "Transferred";
        QTest::newRow("adjusted") << "adjusted" << "✏️" << "Adjusted";
        QTest::newRow("damaged") << "damaged" << "⚠️" << "Damaged";
        QTest::newRow("written_off") << "written_off" << "🗑️" << "Written off";
        QTest::newRow("sold") << "sold" << "🧾" << "Sold";
        // A kind outside the table still gets a card: the box emoji, with the raw kind as its
        // label.
        QTest::newRow("unknown") << "returned" << "📦" << "returned";
    }

    // With no location on the movement the detail is the label alone, and the title joins name,
    // quantity and pluralised unit.
    void kindTable()
    {
        QFETCH(QString, kind);
        QFETCH(QString, emoji);
        QFETCH(QString, label);
        const movementlog::MovementCardText card = movementlog::movementCard(movement(kind, 5, "2025-01-01T09:00:00.000"), {});
        QCOMPARE(card.emoji, emoji);
        QCOMPARE(card.detail, label);
        QCOMPARE(card.title, QStringLiteral("Rice · 5 Bags"));
    }

    // Covers the optional parts of a card. A location id missing from the name map reads
    // "Unknown", while a movement with neither location shows no route at all.
    void cardRouteAndNote()
    {
        StockMovement m = movement(QStringLiteral("transferred"), 3, "2025-01-01T09:00:00.000", QStringLiteral("weekly run"));
        m.fromLocationId = QStringLiteral("gone");
        m.toLocationId = QStringLiteral("shop");
        m.staffName = QStringLiteral("Bola");
        const auto card = movementlog::movementCard(m, {{QStringLiteral("shop"), QStringLiteral("Main Shop")}});
        QCOMPARE(card.detail, QStringLiteral("Transferred · Unknown → Main Shop"));
        QCOMPARE(card.note, QStringLiteral("weekly run"));
        QCOMPARE(card.staff, QStringLiteral("Bola"));
        // The same movement is stripped of its route and note, so the second card differs from the
        // first through these fields alone, apart from the empty name map.
        m.fromLocationId.reset();
        m.toLocationId.reset();
        m.note.clear();
        const auto bare = movementlog::movementCard(m, {});
        QCOMPARE(bare.detail, QStringLiteral("Transferred"));
        QVERIFY(bare.note.isEmpty());
    }

    // The running balance ends at the stock; what the events do not explain
    // opens the ledger.
    void ledger_data()
    {
        QTest::addColumn<QList<StockMovement>>("events");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<QString>("place"); // empty: the whole business
        QTest::addColumn<QList<qint64>>("changes");
        QTest::addColumn<QList<qint64>>("balances");
        QTest::addColumn<bool>("opening");
        // Adjustments carry a quantity of 0 and state their change in the note: "3 → 7" gives +4
        // and "8->5" gives -3, so both arrow forms have to be read. "counted again" holds no pair
        // of numbers and gives 0.
        const QList<StockMovement> mixed{movement("received", 5, "2025-01-01T09:00:00.000"),
                                         movement("sold", 2, "2025-01-02T09:00:00.000"),
                                         movement("adjusted", 0, "2025-01-03T09:00:00.000", "Stock correction: 3 → 7"),
                                         movement("adjusted", 0, "2025-01-04T09:00:00.000", "8->5"),
                                         movement("adjusted", 0, "2025-01-05T09:00:00.000", "counted again"),
                                         moved(movement("transferred", 1, "2025-01-06T09:00:00.000"))};
        // The events add up to 5 - 2 + 4 - 3 = 4. The stock is 10, so 10 - 4 = 6 must have been
        // there before, and the running balance goes 6, 11, 9, 13, 10, 10, 10. The transfer counts
        // 0, as it leaves the total of the business unchanged.
        QTest::newRow("opening of 6") << mixed << qint64(10) << QString() << QList<qint64>{6, 5, -2, 4, -3, 0, 0}
                                      << QList<qint64>{6, 11, 9, 13, 10, 10, 10} << true;
        // Seen from loc-a the transfer takes 1 away, so the events add up to 3 and a stock of 6
        // opens at 3. The sender's side shows as -1 in the last row.
        QTest::newRow("a transfer counts at a location") << mixed << qint64(6) << QStringLiteral("loc-a")
                                                         << QList<qint64>{3, 5, -2, 4, -3, 0, -1}
                                                         << QList<qint64>{3, 8, 6, 10, 7, 7, 6} << true;
        // The single event accounts for the whole stock, so nothing is left over and no opening
        // row appears.
        QTest::newRow("explained whole") << QList<StockMovement>{movement("received", 10, "2025-01-01T09:00:00.000")}
                                         << qint64(10) << QString() << QList<qint64>{10} << QList<qint64>{10} << false;
        // Without events there are no rows, not even an opening row for the 4 in stock.
        QTest::newRow("no events") << QList<StockMovement>{} << qint64(4) << QString() << QList<qint64>{} << QList<qint64>{}
                                   << false;
    }

    // Changes and balances are compared as whole lists, which also checks the number and order of
    // the rows.
    void ledger()
    {
        QFETCH(QList<StockMovement>, events);
        QFETCH(qint64, current);
        QFETCH(QString, place);
        QFETCH(QList<qint64>, changes);
        QFETCH(QList<qint64>, balances);
        QFETCH(bool, opening);
        // The table holds the place as a plain string, so an empty one is turned into nullopt
        // here: the ledger is then asked for the whole business and not for a location with an
        // empty id.
        const QList<movementlog::LedgerRow> rows = movementlog::buildLedger(
            events, current, place.isEmpty() ? std::nullopt : std::optional<QString>(place));
        QList<qint64> gotChanges;
        QList<qint64> gotBalances;
        for (const auto &row : rows) {
            gotChanges << row.change;
            gotBalances << row.balance;
        }
        QCOMPARE(gotChanges, changes);
        QCOMPARE(gotBalances, balances);
        // The emptiness test comes first because first() must not be called on an empty list, as
        // happens in the "no events" row.
        QCOMPARE(!rows.isEmpty() && rows.first().opening, opening);
        // Both tables with an opening row use the mixed events, so the fixed indexes below hold:
        // row 0 is the opening, row 1 the receipt and row 2 the sale. With no note, a receipt
        // falls back to "Qty Added" and a sale to a dash.
        if (opening) {
            QCOMPARE(rows.first().label, QStringLiteral("Opening Stock"));
            QCOMPARE(rows.first().reference, QStringLiteral("First Stock"));
            QCOMPARE(rows.at(1).reference, QStringLiteral("Qty Added"));
            QCOMPARE(rows.at(2).reference, QStringLiteral("—"));
            // The three adjustments yield a single chip, and the chips come in the order in which
            // the kinds first occur, after "All".
            QCOMPARE(movementlog::kindChips(events),
                     QStringList({"All", "Stocked in", "Sold", "Adjusted", "Transferred"}));
            // A kind filter keeps the opening row and the balances.
            QList<qint64> soldBalances;
            for (const auto &row : rows) {
                if (movementlog::keepsRow(row, QStringLiteral("Sold")))
                    soldBalances << row.balance;
            }
            // For the whole business this is 6 and 9. The sale keeps the balance worked out over
            // all the events, because filtering happens after the ledger is built. The extra
            // parentheses stop the macro from splitting the list at its comma.
            QCOMPARE(soldBalances, (QList<qint64>{rows.at(0).balance, rows.at(2).balance}));
        }
    }

    // A range covers both of its end days in full, so one from a day to the same day runs from
    // 00:00:00.000 to 23:59:59.999. The times just outside are a millisecond before and midnight
    // after. No range lets even an old date through.
    void dayRange()
    {
        const movementlog::DayRange day{QDate(2025, 3, 5), QDate(2025, 3, 5)};
        QVERIFY(!movementlog::inRange(*DateTime::parse(u"2025-03-04T23:59:59.999"), day));
        QVERIFY(movementlog::inRange(*DateTime::parse(u"2025-03-05T00:00:00.000"), day));
        QVERIFY(movementlog::inRange(*DateTime::parse(u"2025-03-05T23:59:59.999"), day));
        QVERIFY(!movementlog::inRange(*DateTime::parse(u"2025-03-06T00:00:00.000"), day));
        QVERIFY(movementlog::inRange(*DateTime::parse(u"2001-01-01T00:00:00.000"), std::nullopt));
        QCOMPARE(movementlog::periodLabel(std::nullopt), QStringLiteral("All Time"));
        QCOMPARE(movementlog::periodLabel(movementlog::DayRange{QDate(2025, 3, 1), QDate(2025, 3, 31)}),
                 QStringLiteral("1 Mar 2025 — 31 Mar 2025"));
    }

    // --- the CSV export ---

    void csvOfEveryItem()
    {
        // The lines are given out of date order on purpose: the export has to put the newest
        // first. Their texts hold commas, quotes, a line break and leading signs that a
        // spreadsheet would take for a formula.
        const QList<bizdocs::StockMovementLine> lines{
            csvLine("2025-01-01T09:00:00.000", "Rice, 50kg", "Stocked in", 5, "Qty Added", QStringLiteral("Ada")),
            csvLine("2025-01-03T09:00:00.000", "=HYPERLINK(\"x\")", "Sold", -2, "-5 short\r\nsee note", std::nullopt),
            csvLine("2025-01-02T09:00:00.000", "Oil", "Transferred", 0, "@ref", QStringLiteral("+Bola")),
        };
        // The flag is false for an export over several items. There is no byte order mark, and
        // lines end in a bare line feed, the last one included.
        const QByteArray csv = movementlog::movementCsv(lines, false);
        QVERIFY(!csv.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!csv.contains('\r'));
        QVERIFY(csv.endsWith('\n'));
        // Splitting on the line feed leaves an empty string after the final one, which is why the
        // expected list ends with QString().
        const QStringList records = QString::fromUtf8(csv).split(QLatin1Char('\n'));
        // Commas, carriage returns and line feeds each become one space, so "Rice, 50kg" gets two
        // spaces and so does the "\r\n" in the note. Text starting with =, -, + or @ gets a
        // leading apostrophe. The quantity is exempt: it stays a number, written -2, 0 or +5.
        QCOMPARE(records, (QStringList{
                              QStringLiteral("Date,Item,Movement,Qty,Reference,User"),
                              QStringLiteral("2025-01-03,'=HYPERLINK(\"x\"),Sold,-2,'-5 short  see note,—"),
                              QStringLiteral("2025-01-02,Oil,Transferred,0,'@ref,'+Bola"),
                              QStringLiteral("2025-01-01,Rice  50kg,Stocked in,+5,Qty Added,Ada"),
                              QString(),
                          }));
        QVERIFY(csv.contains("\xE2\x80\x94")); // the em dash, in UTF-8

        // With the flag set the Item column is dropped from the header and the rows alike.
        const QByteArray one = movementlog::movementCsv(lines.mid(0, 1), true);
        QCOMPARE(one, QByteArray("Date,Movement,Qty,Reference,User\n2025-01-01,Stocked in,+5,Qty Added,Ada\n"));
    }

    // A standard CSV reader reads one record per line, each with the
    // header's columns, and the text as written.
    void csvReadsBackInPython()
    {
        // Depends on a python3 in the search path. Where there is none the test is skipped and not
        // failed.
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        // These names contain quotes in the middle and at the start. A quote at the start of a
        // field would make a CSV reader treat the field as quoted and swallow the marks.
        const QList<bizdocs::StockMovementLine> lines{
            csvLine("2025-01-01T09:00:00.000", "Rice, \"50kg\"", "Stocked in", 5, "Qty Added", QStringLiteral("Ada")),
            csvLine("2025-01-02T09:00:00.000", "\"Quoted\" oil", "Adjusted", -3, "Stock correction: 8 → 5\nrecount",
                    std::nullopt),
            csvLine("2025-01-03T09:00:00.000", "Garri ₦ bag", "Sold", -1, "—", QStringLiteral("=1+1")),
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("movements.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(movementlog::movementCsv(lines, false));
        // Closing flushes the buffered bytes, so that the other process reads the complete file.
        file.close();
        QProcess py;
        // newline='' hands line ends to the csv module untouched, so a stray one would show up as
        // an extra record. json.dumps escapes non-ASCII characters by default, which keeps the
        // naira sign and the arrow intact whatever the encoding of the output pipe.
        py.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import csv,json,sys\n"
                                         "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                         "    rows = list(csv.reader(f))\n"
                                         "print(json.dumps(rows))\n"),
                          path});
        // Fails if the process could not be started or runs longer than 20 seconds.
        QVERIFY(py.waitForFinished(20000));
        QCOMPARE(py.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
        // The header and three lines. Rows are newest first, so index 1 is the line of 3 January
        // and index 3 that of 1 January.
        QCOMPARE(rows.size(), 4);
        for (const QJsonValue &row : rows)
            QCOMPARE(row.toArray().size(), 6);
        QCOMPARE(rows.at(1).toArray().at(1).toString(), QStringLiteral("Garri ₦ bag"));
        QCOMPARE(rows.at(1).toArray().at(3).toString(), QStringLiteral("-1"));
        QCOMPARE(rows.at(1).toArray().at(5).toString(), QStringLiteral("'=1+1"));
        // The apostrophe put before the leading quote makes it an ordinary character inside the
        // field, so the reader returns both quotes as they were written.
        QCOMPARE(rows.at(2).toArray().at(1).toString(), QStringLiteral("'\"Quoted\" oil"));
        QCOMPARE(rows.at(2).toArray().at(4).toString(), QStringLiteral("Stock correction: 8 → 5 recount"));
        QCOMPARE(rows.at(2).toArray().at(5).toString(), QStringLiteral("—"));
        QCOMPARE(rows.at(3).toArray().at(1).toString(), QStringLiteral("Rice  \"50kg\""));
        QCOMPARE(rows.at(3).toArray().at(3).toString(), QStringLiteral("+5"));
    }

    void csvFileName_data()
    {
        using Text = std::optional<QString>;
        // The alias names the same type that csvFileName fetches, so the lookup by type succeeds.
        QTest::addColumn<Text>("item");
        QTest::addColumn<Text>("place");
        QTest::addColumn<QString>("name");
        QTest::newRow("all") << Text() << Text() << "Tovra_StockMovement_All_2025-03-05.csv";
        // A run of characters that cannot stay becomes a single underscore: " (" gives one and "),
        // " gives one.
        QTest::newRow("blanks and brackets") << Text(QStringLiteral("Rice (50kg), Bag")) << Text()
                                             << "Tovra_StockMovement_Rice_50kg_Bag_2025-03-05.csv";
        // The leading "../../" shrinks to one underscore, which follows the one that joins the
        // parts, hence the double underscore. No slash or dot of the item is left, so the name
        // cannot point to another folder.
        QTest::newRow("a path") << Text(QStringLiteral("../../etc/passwd")) << Text()
                                << "Tovra_StockMovement__etc_passwd_2025-03-05.csv";
        // Letters outside ASCII are replaced too: "é ₦" is one run and yields "Caf_500".
        QTest::newRow("naira and accents") << Text(QStringLiteral("Café ₦500")) << Text()
                                           << "Tovra_StockMovement_Caf_500_2025-03-05.csv";
        // A place's export names the place.
        QTest::newRow("all at a place") << Text() << Text(QStringLiteral("Apapa Warehouse"))
                                        << "Tovra_StockMovement_All_Apapa_Warehouse_2025-03-05.csv";
        // The item comes before the place, and both are cleaned in the same way.
        QTest::newRow("an item at a place") << Text(QStringLiteral("Rice 50kg")) << Text(QStringLiteral("Ikeja (Depot) 2"))
                                            << "Tovra_StockMovement_Rice_50kg_Ikeja_Depot_2_2025-03-05.csv";
    }

    // The date is passed in, so the expected names do not depend on the day the test runs.
    void csvFileName()
    {
        QFETCH(std::optional<QString>, item);
        QFETCH(std::optional<QString>, place);
        QFETCH(QString, name);
        QCOMPARE(movementlog::movementCsvFileName(item, place, QDate(2025, 3, 5)), name);
    }

    // The overview says when it shows only the newest of its movements.
    void capLine_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("ranged");
        QTest::addColumn<QString>("line");
        QTest::newRow("all shown") << 300 << qint64(300) << false << "";
        // The line depends on whether the total exceeds the number shown: 12 of 12 and 300 of 300
        // both give an empty line.
        QTest::newRow("fewer than the cap") << 12 << qint64(12) << true << "";
        QTest::newRow("more than the cap")
            << 300 << qint64(330) << false << "Showing the newest 300 of 330 movements: pick a period to see older ones.";
        // With a period already chosen the advice changes to exporting, and the total gets a
        // thousands separator.
        QTest::newRow("a period with more")
            << 300 << qint64(4512) << true
            << "Showing the newest 300 of 4,512 movements in this period: export it to see them all.";
    }

    void capLine()
    {
        QFETCH(int, shown);
        QFETCH(qint64, total);
        QFETCH(bool, ranged);
        QFETCH(QString, line);
        QCOMPARE(movementlog::capLine(shown, total, ranged), line);
    }

    // --- the warehouse page ---

    void figuresOfTheWarehouse()
    {
        // Ten items, each claiming 99 in stock at a cost of 100. The 99 belongs to the item as a
        // whole and must not leak into the figures of one warehouse, which come from the batches.
        QList<InventoryItem> items;
        for (int i = 0; i < 10; ++i)
            items << heldItem(QStringLiteral("i%1").arg(i), QStringLiteral("Item %1").arg(i), 99, 100, 5);
        QList<InventoryBatch> batches;
        auto add = [&batches](const QString &item, int qty, const std::optional<QString> &location) {
            InventoryBatch b;
            // The running count in the id keeps the two batches of i0 apart, as i00 and i01.
            b.id = item + QString::number(batches.size());
            b.itemId = item;
            b.qty = qty;
            b.locationId = location;
            batches << b;
        };
        add(QStringLiteral("i0"), 3, QStringLiteral("wh"));
        add(QStringLiteral("i0"), 2, QStringLiteral("wh")); // 5: at its alert, low
        add(QStringLiteral("i1"), 12, QStringLiteral("wh"));
        add(QStringLiteral("i2"), 1, QStringLiteral("wh"));
        add(QStringLiteral("i3"), 40, QStringLiteral("shop")); // elsewhere only
        // A batch with no location counts for no particular warehouse, so i4 is out of stock at
        // "wh" despite its 7.
        add(QStringLiteral("i4"), 7, std::nullopt);
        items[1].costPrice = 0;
        // Items come back in the order given, with the quantity replaced by the sum of their
        // batches at "wh": i0 gets 3 + 2 = 5, and i3, held in the shop, gets 0. Items without
        // stock here are kept, which the "out" figure needs.
        const QList<InventoryItem> here = warehouserules::itemsAtWarehouse(items, batches, QStringLiteral("wh"));
        QCOMPARE(here.size(), 10);
        QCOMPARE(here.at(0).qty, 5);
        QCOMPARE(here.at(3).qty, 0);
        // Three items have stock and seven are out. Low are i0, with 5 at an alert of 5, and i2
        // with 1; items at 0 count as out and not as low. The value is 5 × 100 + 12 × 0 + 1 × 100
        // = 600.
        const auto f = warehouserules::stockFigures(here);
        QCOMPARE(f.products, 3);
        QCOMPARE(f.out, 7);
        QCOMPARE(f.low, 2);
        QCOMPARE(f.stockValue, 600.0);

        // The search trims the text and ignores case. With no search text the list holds the three
        // items in stock.
        QCOMPARE(warehouserules::shownStock(here, QStringLiteral("  ITEM 1 ")).size(), 1);
        QCOMPARE(warehouserules::shownStock(here, QString()).size(), 3);
        // All ten names match, yet six come back, so the suggestions are capped. A blank search
        // suggests nothing, unlike the stock list above.
        QCOMPARE(warehouserules::candidates(items, QStringLiteral("item")).size(), 6);
        QVERIFY(warehouserules::candidates(items, QStringLiteral("  ")).isEmpty());
    }

    // Four waybills cover a supplier delivery into "wh", a dispatch out of it, a transfer arriving
    // there and one that does not touch it. The delivery is altered between the checks, so their
    // order matters.
    void waybillTexts()
    {
        Waybill delivery;
        delivery.id = QStringLiteral("w1");
        delivery.toLocationId = QStringLiteral("wh");
        delivery.status = Waybill::statusReceived;
        delivery.staffName = QStringLiteral("Ada");
        // The second line has no item id and no cost, which a waybill line may lack; its text is
        // built from name, quantity and unit.
        delivery.items = {WaybillItem{QStringLiteral("i1"), QStringLiteral("Rice"), 12, QStringLiteral("Carton"), 100},
                          WaybillItem{std::nullopt, QStringLiteral("Oil"), 1, QStringLiteral("Unit"), std::nullopt}};
        Waybill sent;
        sent.id = QStringLiteral("w2");
        sent.fromLocationId = QStringLiteral("wh");
        sent.toLocationId = QStringLiteral("gone");
        Waybill toHere;
        toHere.id = QStringLiteral("w3");
        toHere.fromLocationId = QStringLiteral("wh2");
        toHere.toLocationId = QStringLiteral("wh");
        Waybill elsewhere;
        elsewhere.id = QStringLiteral("w4");
        elsewhere.fromLocationId = QStringLiteral("shop");
        elsewhere.toLocationId = QStringLiteral("wh2");
        const QList<Waybill> all{delivery, sent, toHere, elsewhere};
        auto ids = [](const QList<Waybill> &list) {
            QStringList out;
            for (const Waybill &w : list)
                out << w.id;
            return out;
        };
        QCOMPARE(ids(warehouserules::waybillsOf(all, QStringLiteral("wh"))), QStringList({"w1", "w2", "w3"}));
        QCOMPARE(ids(warehouserules::waybillsOf(all, QStringLiteral("wh"), warehouserules::logIncoming)),
                 QStringList({"w1", "w3"}));
        QCOMPARE(ids(warehouserules::waybillsOf(all, QStringLiteral("wh"), warehouserules::logOutgoing)),
                 QStringList({"w2"}));
        // No location means no filter, so the waybill between the other two places is listed as
        // well.
        QCOMPARE(ids(warehouserules::waybillsOf(all, std::nullopt)), QStringList({"w1", "w2", "w3", "w4"}));

        const QHash<QString, QString> names{{QStringLiteral("wh"), QStringLiteral("Apapa")}};
        // An origin without a location reads "Vendor" until a supplier name is set. That differs
        // from a location id that has no name, which reads "Unknown".
        QCOMPARE(warehouserules::originName(delivery, names), QStringLiteral("Vendor"));
        delivery.fromSupplierName = QStringLiteral("Dangote");
        QCOMPARE(warehouserules::originName(delivery, names), QStringLiteral("Dangote"));
        QCOMPARE(warehouserules::destinationName(sent, names), QStringLiteral("Unknown"));
        QCOMPARE(warehouserules::originName(sent, names), QStringLiteral("Apapa"));
        Waybill loose;
        // A waybill with no destination gives the fallback passed by the caller.
        QCOMPARE(warehouserules::destinationName(loose, names, QStringLiteral("—")), QStringLiteral("—"));
        QCOMPARE(warehouserules::linesText(delivery), QStringLiteral("12 Cartons Rice, 1 Unit Oil"));
        // A received waybill with no named receiver credits the staff member who recorded it; once
        // a receiver is set, that name is used instead.
        QCOMPARE(warehouserules::peopleText(delivery), QStringLiteral("By Ada · Received by Ada"));
        delivery.receivedByStaffName = QStringLiteral("Chidi");
        QCOMPARE(warehouserules::peopleText(delivery), QStringLiteral("By Ada · Received by Chidi"));
        QCOMPARE(warehouserules::peopleText(sent), QStringLiteral("Dispatched by —"));

        // A waybill already received cannot be confirmed again, and a pending one can be confirmed
        // at its destination but not at the place that sent it. One with no destination is refused
        // as well.
        QVERIFY(!warehouserules::canConfirm(delivery));
        QVERIFY(warehouserules::canConfirm(toHere, QStringLiteral("wh")));
        QVERIFY(!warehouserules::canConfirm(sent, QStringLiteral("wh")));
        QVERIFY(!warehouserules::canConfirm(loose));
    }

    // One item takes the singular, while zero takes the plural.
    void captions()
    {
        QCOMPARE(warehouserules::countedCaption(QStringLiteral("Record Delivery"), 0),
                 QStringLiteral("Record Delivery (0 items)"));
        QCOMPARE(warehouserules::countedCaption(QStringLiteral("Dispatch"), 1), QStringLiteral("Dispatch (1 item)"));
        QCOMPARE(warehouserules::countedCaption(QStringLiteral("Dispatch"), 2), QStringLiteral("Dispatch (2 items)"));
    }

    // An item held 10 times with 6 already on a line.
    void dispatchLines()
    {
        const InventoryItem rice = heldItem(QStringLiteral("i1"), QStringLiteral("Rice"), 10);
        QList<WarehouseDispatchLine> lines{{QStringLiteral("i1"), QStringLiteral("Rice"), QStringLiteral("Carton"), 6}};
        // A missing product is reported before the quantity is looked at.
        QCOMPARE(errorOf([&] { warehouserules::dispatchLine(std::nullopt, QStringLiteral("1"), lines); }),
                 QStringLiteral("Pick a product first"));
        // The limit is what is held less what the lines already take: 10 - 6 = 4, so 5 is refused.
        QCOMPARE(errorOf([&] { warehouserules::dispatchLine(rice, QStringLiteral("5"), lines); }),
                 QStringLiteral("Enter a valid quantity (max 4)"));
        QCOMPARE(errorOf([&] { warehouserules::dispatchLine(rice, QString(), lines); }),
                 QStringLiteral("Enter a valid quantity (max 4)"));
        // dispatchLine returns the line without adding it. The caller has to append it, or the
        // next check would still allow 4 where the limit is now 0.
        lines << warehouserules::dispatchLine(rice, QStringLiteral("4"), lines);
        QCOMPARE(lines.last().qty, 4);
        QCOMPARE(errorOf([&] { warehouserules::dispatchLine(rice, QStringLiteral("1"), lines); }),
                 QStringLiteral("Enter a valid quantity (max 0)"));
        // Putting an item on a line takes nothing from its stock; the limit is worked out from the
        // lines each time.
        QCOMPARE(rice.qty, 10);

        QList<Location> active;
        for (const char *id : {"wh", "shop", "wh2"}) {
            Location l;
            l.id = QString::fromLatin1(id);
            active << l;
        }
        // The sending warehouse is left out of its own destinations, leaving two of the three.
        QCOMPARE(warehouserules::destinations(active, QStringLiteral("wh")).size(), 2);
    }

    void receiveLines_data()
    {
        QTest::addColumn<bool>("newProduct");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("error");
        // Nothing is picked here either, so the message shows that the quantity is checked before
        // the product.
        QTest::newRow("quantity first") << false << false << "" << "0" << "Enter a valid quantity";
        QTest::newRow("empty quantity") << true << false << "Oil" << "" << "Enter a valid quantity";
        QTest::newRow("no name") << true << false << "   " << "3" << "Enter a product name";
        QTest::newRow("nothing picked") << false << false << "" << "3" << "Pick a product first";
        QTest::newRow("picked") << false << true << "" << "3" << "";
        QTest::newRow("new") << true << false << " Palm Oil " << "3" << "";
    }

    // Rows with an expected error stop after the message; the others go on to check the line that
    // was built.
    void receiveLines()
    {
        QFETCH(bool, newProduct);
        QFETCH(bool, picked);
        QFETCH(QString, name);
        QFETCH(QString, qty);
        QFETCH(QString, error);
        warehouserules::ReceiveFields fields;
        fields.newProduct = newProduct;
        if (picked)
            fields.picked = heldItem(QStringLiteral("i1"), QStringLiteral("Rice"), 0);
        fields.productName = name;
        fields.quantity = qty;
        // An empty expected text equals the null string errorOf gives on success, as QString
        // compares the two as equal.
        QCOMPARE(errorOf([&] { warehouserules::receiveLine(fields); }), error);
        if (!error.isEmpty())
            return;
        const WarehouseCartLine line = warehouserules::receiveLine(fields);
        QCOMPARE(line.qty, 3);
        // An empty cost field means "not given", which is kept apart from a cost of 0, checked at
        // the end.
        QVERIFY(!line.costPrice);
        // A picked product passes on its id and its unit; a new one has no id yet and falls back
        // to "Unit".
        QCOMPARE(line.itemId.has_value(), picked);
        QCOMPARE(line.unit, picked ? QStringLiteral("Carton") : QStringLiteral("Unit"));
        QVERIFY(!line.category);
        if (newProduct)
            QCOMPARE(line.name, QStringLiteral("Palm Oil"));
        fields.cost = QStringLiteral("0");
        QCOMPARE(warehouserules::receiveLine(fields).costPrice, std::optional<double>(0));
    }

    // A count may be 0, since a shelf can be found empty, whereas a received line refuses 0.
    // Spaces around the number are ignored; empty and negative input is refused.
    void countedQuantities()
    {
        QCOMPARE(warehouserules::countedQuantity(QStringLiteral("0")), 0);
        QCOMPARE(warehouserules::countedQuantity(QStringLiteral(" 15 ")), 15);
        QCOMPARE(errorOf([] { warehouserules::countedQuantity(QString()); }), QStringLiteral("Enter a valid quantity"));
        QCOMPARE(errorOf([] { warehouserules::countedQuantity(QStringLiteral("-2")); }),
                 QStringLiteral("Enter a valid quantity"));
    }
};

QTEST_GUILESS_MAIN(TestWarehouseRules)
#include "tst_warehouse_rules.moc"
