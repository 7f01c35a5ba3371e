/*
 * Checks the readers for records that arrive as server replies: table tabs with their order
 * rounds, menu batches, readiness scores and campaigns. Each test starts from a small valid reply
 * or map, changes it with changedRow or a helper, and compares the members that fromJson fills;
 * nothing is written back. Tabs nest rounds, which nest lines, so a tab test runs three readers
 * and the totals built on them. Tables of faulty replies require a ReadError, and they also mark
 * where the readers differ in how strictly they treat ids, fractions and flags.
 */
#include "shared/models/json_read.h"
#include "shared/models/server_records.h"

#include "support/record_rows.h"

#include <QTest>

namespace {

// A tab with neither number nor rounds, which shows the defaults. This time and the one in
// roundReply end in Z, while the batch and campaign replies have no zone mark, so the readers meet
// both forms.
const QJsonObject tabReply{
    {"id", "tab-1"},
    {"opened_at", "2025-03-07T19:00:00Z"},
};

// Leaves out the status, which roundReader expects to read as "pending", and has a time with six
// decimals.
const QJsonObject roundReply{
    {"id", "round-1"},
    {"created_at", "2025-03-07T19:05:00.123456Z"},
};

// A batch that has only been opened. Keep value_left and closed_at out of it, since
// menuBatchReader checks that their absence is read as no value.
const QJsonObject batchReply{
    {"id", "batch-1"},
    {"opened_at", "2025-03-01T08:00:00"},
};

// The three keys a campaign must have; campaignRefuses removes each in turn.
const QJsonObject campaignReply{
    {"id", "cmp-1"},
    {"message", "Fresh bread every morning!"},
    {"created_at", "2025-03-01T08:00:00"},
};

// Makes a round that differs from roundReply only in status and items. The id is the same for each
// one, so tests tell rounds apart by their totals.
QJsonObject round(const char *status, QJsonArray items)
{
    return changedRow(roundReply, {{"status", status}, {"items", items}});
}

// The quantity is a double, as JSON numbers are. Id and name are fixed because the totals depend
// on quantity and price alone.
QJsonObject line(double qty, double price)
{
    return {{"id", "m1"}, {"name", "Suya"}, {"qty", qty}, {"price", price}};
}

} // namespace

class TestServerRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A missing list of rounds reads as an empty one, so the filters and the sum work without a
    // special case and give nothing and 0.
    void tabWithoutRounds()
    {
        const TableTab tab = TableTab::fromJson(tabReply);
        QCOMPARE(tab.id, QStringLiteral("tab-1"));
        QCOMPARE(tab.tableNumber, QString(""));
        QVERIFY(tab.rounds.isEmpty());
        QVERIFY(tab.acceptedRounds().isEmpty());
        QVERIFY(tab.pendingRounds().isEmpty());
        QCOMPARE(tab.acceptedTotal(), 0.0);
    }

    // Gives the rounds unlike totals (700, 1500, 10000, 2500 and 9999), so picking a wrong one
    // changes the figures below.
    void roundsByStatus()
    {
        const QJsonArray rounds{
            round("pending", {line(1, 700)}),
            round("accepted", {line(3, 500)}),
            round("rejected", {line(10, 1000)}),
            round("accepted", {line(1, 1000), line(2, 750)}),
            round("Accepted", {line(1, 9999)}),
        };
        const TableTab tab = TableTab::fromJson(changedRow(tabReply, {{"table_number", "5"}, {"rounds", rounds}}));
        QCOMPARE(tab.tableNumber, QStringLiteral("5"));
        // Reading drops nothing: the rejected round and the one with an unknown status stay in the
        // list, and only the filters leave them out.
        QCOMPARE(tab.rounds.size(), 5);
        QCOMPARE(tab.pendingRounds().size(), 1);
        QCOMPARE(tab.pendingRounds()[0].total(), 700.0);
        const QList<OrderRound> accepted = tab.acceptedRounds();
        QCOMPARE(accepted.size(), 2);
        // The accepted rounds keep the order of the reply: 3 × 500 = 1500 first, then 1 × 1000 + 2
        // × 750 = 2500. Together they make the accepted total of 4000.
        QCOMPARE(accepted[0].total(), 1500.0);
        QCOMPARE(accepted[1].total(), 2500.0);
        // Neither the rejected round nor the capitalised status counts.
        QCOMPARE(tab.acceptedTotal(), 4000.0);
    }

    // A round needs no status, name or items. With no status it counts as pending, so it waits for
    // a decision and adds nothing to the accepted total.
    void roundReader()
    {
        const OrderRound bare = OrderRound::fromJson(roundReply);
        QCOMPARE(bare.status, QStringLiteral("pending"));
        QCOMPARE(bare.customerName, QString(""));
        QVERIFY(bare.items.isEmpty());
        QCOMPARE(bare.total(), 0.0);

        // The note and an empty rejection reason are there to show that the reader accepts them as
        // text; tableReadersRefuse_data holds the wrong types.
        const OrderRound named = OrderRound::fromJson(changedRow(
            roundReply, {{"customer_name", "Table 5 guest"}, {"note", "no pepper"}, {"rejection_reason", ""}}));
        QCOMPARE(named.customerName, QStringLiteral("Table 5 guest"));
    }

    // Each row is the whole map, not a change to a base, because a round's line has no required
    // key.
    void roundLineReader_data()
    {
        QTest::addColumn<QJsonObject>("map");
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("qty");
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("isService");
        // The quantity defaults to 0 here, whereas a sale line without one counts as 1.
        QTest::newRow("empty") << QJsonObject() << "" << qint64(0) << 0.0 << false;
        QTest::newRow("qty 2.9 reads 2") << QJsonObject{{"id", "m1"}, {"qty", 2.9}, {"price", 500}} << "m1" << qint64(2)
                                         << 500.0 << false;
        // An id sent as a number is turned into its text, 15 into "15".
        QTest::newRow("numeric id") << QJsonObject{{"id", 15}, {"qty", 1}} << "15" << qint64(1) << 0.0 << false;
        QTest::newRow("service true") << QJsonObject{{"id", "s1"}, {"is_service", true}} << "s1" << qint64(0) << 0.0
                                      << true;
        // Only a JSON true sets the flag; a 1 is read as false without an error.
        QTest::newRow("service 1 is not a service")
            << QJsonObject{{"id", "s1"}, {"is_service", 1}} << "s1" << qint64(0) << 0.0 << false;
    }
    void roundLineReader()
    {
        QFETCH(QJsonObject, map);
        QFETCH(QString, id);
        QFETCH(qint64, qty);
        QFETCH(double, price);
        QFETCH(bool, isService);
        const OrderRoundItem item = OrderRoundItem::fromJson(map);
        QCOMPARE(item.id, id);
        QCOMPARE(item.qty, qty);
        QCOMPARE(item.price, price);
        QCOMPARE(item.isService, isService);
    }

    // The second line has a quantity of 3 but no price, so it counts 3 × 0. The total stays at 2 ×
    // 400 = 800 and the round is still readable.
    void lineWithoutPriceAddsNothing()
    {
        const OrderRound r = OrderRound::fromJson(
            changedRow(roundReply, {{"items", QJsonArray{line(2, 400), QJsonObject{{"id", "m2"}, {"qty", 3}}}}}));
        QCOMPARE(r.total(), 800.0);
    }

    // Tabs, rounds and batches take an id as number or text and keep it as text. Campaigns do not:
    // there a numeric id is refused.
    void numericIdsReadAsText()
    {
        QCOMPARE(TableTab::fromJson(changedRow(tabReply, {{"id", 15}})).id, QStringLiteral("15"));
        QCOMPARE(OrderRound::fromJson(changedRow(roundReply, {{"id", 42}})).id, QStringLiteral("42"));
        QCOMPARE(MenuBatchValue::fromJson(changedRow(batchReply, {{"id", 3}})).id, QStringLiteral("3"));
    }

    // Rows hold a complete tab, since the fault may sit in the tab, a round or a line. All go
    // through TableTab::fromJson, which shows that an error deep inside fails the whole tab.
    void tableReadersRefuse_data()
    {
        QTest::addColumn<QJsonObject>("tab");
        QTest::newRow("no opened_at") << changedRow(tabReply, {}, {"opened_at"});
        QTest::newRow("unreadable opened_at") << changedRow(tabReply, {{"opened_at", "tonight"}});
        QTest::newRow("status as number") << changedRow(tabReply, {{"status", 1}});
        // Only the id may be a number. The table number must be text, although it usually looks
        // like a number.
        QTest::newRow("table number as number") << changedRow(tabReply, {{"table_number", 5}});
        QTest::newRow("round not a map") << changedRow(tabReply, {{"rounds", QJsonArray{"round-1"}}});
        QTest::newRow("round without created_at")
            << changedRow(tabReply, {{"rounds", QJsonArray{changedRow(roundReply, {}, {"created_at"})}}});
        QTest::newRow("round note as number")
            << changedRow(tabReply, {{"rounds", QJsonArray{changedRow(roundReply, {{"note", 1}})}}});
        QTest::newRow("round rejection reason as list")
            << changedRow(tabReply, {{"rounds", QJsonArray{changedRow(roundReply, {{"rejection_reason", QJsonArray()}})}}});
        QTest::newRow("line not a map")
            << changedRow(tabReply, {{"rounds", QJsonArray{changedRow(roundReply, {{"items", QJsonArray{1}}})}}});
        // The line has no id or name, which is allowed, so the quoted quantity is the only thing
        // that can cause the error.
        QTest::newRow("line qty as text")
            << changedRow(tabReply, {{"rounds", QJsonArray{round("accepted", {QJsonObject{{"qty", "2"}}})}}});
        QTest::newRow("line price as text")
            << changedRow(tabReply, {{"rounds", QJsonArray{round("accepted", {QJsonObject{{"price", "500"}}})}}});
    }
    void tableReadersRefuse()
    {
        QFETCH(QJsonObject, tab);
        QVERIFY_THROWS_EXCEPTION(ReadError, TableTab::fromJson(tab));
    }

    // Reads the bare batch first for the defaults, then a filled one to see that each value lands
    // in its own member.
    void menuBatchReader()
    {
        const MenuBatchValue open = MenuBatchValue::fromJson(batchReply);
        QCOMPARE(open.valueLeft, std::nullopt); // absent, not 0
        QCOMPARE(open.itemId, QString(""));
        QCOMPARE(open.itemName, QString(""));
        QCOMPARE(open.batchNo, qint64(0));
        QCOMPARE(open.totalCost, 0.0);
        QCOMPARE(open.status, QStringLiteral("open"));
        // parse() gives an optional, and openedAt is a plain time, so the result is dereferenced.
        // closedAt is optional itself and is compared further down without the star.
        QCOMPARE(open.openedAt, *DateTime::parse(u"2025-03-01T08:00:00"));
        QCOMPARE(open.closedAt, std::nullopt);

        const MenuBatchValue closed = MenuBatchValue::fromJson(changedRow(
            batchReply, {{"item_id", "dish-1"},
                         {"item_name", "Fried rice"},
                         {"batch_no", 4},
                         {"starting_value", 2000},
                         {"cost_added", 15000},
                         {"value_left", 0},
                         {"total_cost", 17000},
                         {"status", "closed"},
                         {"closed_at", "2025-03-01T22:00:00"}}));
        // A batch with nothing left holds the value 0, which must stay distinct from the open
        // batch above, where no value was sent.
        QCOMPARE(closed.valueLeft, std::optional<double>(0.0));
        QCOMPARE(closed.itemId, QStringLiteral("dish-1"));
        QCOMPARE(closed.batchNo, qint64(4));
        QCOMPARE(closed.totalCost, 17000.0);
        QCOMPARE(closed.status, QStringLiteral("closed"));
        QCOMPARE(closed.closedAt, DateTime::parse(u"2025-03-01T22:00:00"));
        QCOMPARE(MenuBatchValue::fromJson(changedRow(batchReply, {{"value_left", 1250.5}})).valueLeft,
                 std::optional<double>(1250.5));
    }

    // closed_at may be missing, but if it is there it must parse. The batch number must be whole:
    // 1.5 is refused, not cut as a line's quantity would be.
    void menuBatchRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no opened_at") << QJsonObject() << QStringList{"opened_at"};
        QTest::newRow("unreadable closed_at") << QJsonObject{{"closed_at", "later"}} << QStringList();
        QTest::newRow("batch_no fraction") << QJsonObject{{"batch_no", 1.5}} << QStringList();
        QTest::newRow("batch_no text") << QJsonObject{{"batch_no", "1"}} << QStringList();
        QTest::newRow("starting_value text") << QJsonObject{{"starting_value", "2000"}} << QStringList();
        QTest::newRow("cost_added text") << QJsonObject{{"cost_added", "15000"}} << QStringList();
        QTest::newRow("value_left text") << QJsonObject{{"value_left", "0"}} << QStringList();
        QTest::newRow("total_cost text") << QJsonObject{{"total_cost", "17000"}} << QStringList();
        // The item's id has to be text, although the batch's own id may be a number.
        QTest::newRow("item_id number") << QJsonObject{{"item_id", 4}} << QStringList();
    }
    void menuBatchRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, MenuBatchValue::fromJson(changedRow(batchReply, set, removed)));
    }

    // An empty map is a valid answer here: score 0 and no breakdown.
    void readinessReader()
    {
        const ReadinessScoreResult bare = ReadinessScoreResult::fromJson({});
        QCOMPARE(bare.score, qint64(0));
        QVERIFY(bare.breakdown.isEmpty());

        const ReadinessScoreResult r = ReadinessScoreResult::fromJson(
            {{"score", 72.6}, {"breakdown", QJsonObject{{"has_logo", true}, {"has_products", false}}}});
        // The score is cut to a whole number; rounding 72.6 would give 73.
        QCOMPARE(r.score, qint64(72));
        QCOMPARE(r.breakdown.size(), 2);
        QCOMPARE(r.breakdown.value("has_logo"), true);
        // The fallback is true, the opposite of what is expected, so a lost key would fail here
        // instead of passing as false.
        QCOMPARE(r.breakdown.value("has_products", true), false);

        // A breakdown flag must be a real boolean: a 1 is refused, where is_service on a line
        // would quietly read it as false. The breakdown itself must be a map, not a list.
        QVERIFY_THROWS_EXCEPTION(ReadError, ReadinessScoreResult::fromJson({{"score", "72"}}));
        QVERIFY_THROWS_EXCEPTION(ReadError,
                                 ReadinessScoreResult::fromJson({{"breakdown", QJsonObject{{"has_logo", 1}}}}));
        QVERIFY_THROWS_EXCEPTION(ReadError, ReadinessScoreResult::fromJson({{"breakdown", QJsonArray{true}}}));
    }

    // Without a segment the campaign counts as sent to "all", with no parameters and with counts
    // of 0.
    void campaignReader()
    {
        const Campaign bare = Campaign::fromJson(campaignReply);
        QCOMPARE(bare.message, QStringLiteral("Fresh bread every morning!"));
        QCOMPARE(bare.segment, QStringLiteral("all"));
        QVERIFY(bare.segmentParams.isEmpty());
        QCOMPARE(bare.recipientCount, qint64(0));
        QCOMPARE(bare.failedCount, qint64(0));

        // The counts are all different (120 = 100 + 15 + 5), so two swapped members would be
        // noticed.
        const Campaign inactive = Campaign::fromJson(changedRow(
            campaignReply, {{"segment", "inactive"},
                            {"segment_params", QJsonObject{{"days", 30}}},
                            {"recipient_count", 120},
                            {"sent_count", 100},
                            {"blocked_count", 15},
                            {"failed_count", 5},
                            {"created_by_name", "Ada"}}));
        QCOMPARE(inactive.segment, QStringLiteral("inactive"));
        QCOMPARE(inactive.segmentParams.value("days"), QJsonValue(30));
        QCOMPARE(inactive.recipientCount, qint64(120));
        QCOMPARE(inactive.sentCount, qint64(100));
        QCOMPARE(inactive.blockedCount, qint64(15));
        QCOMPARE(inactive.failedCount, qint64(5));
        QCOMPARE(inactive.createdAt, *DateTime::parse(u"2025-03-01T08:00:00"));
    }

    // Counts must be whole numbers, and even an empty list is refused for the segment parameters,
    // because they have to be a map.
    void campaignRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("numeric id") << QJsonObject{{"id", 5}} << QStringList();
        QTest::newRow("no message") << QJsonObject() << QStringList{"message"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("count fraction") << QJsonObject{{"sent_count", 2.5}} << QStringList();
        QTest::newRow("count text") << QJsonObject{{"recipient_count", "120"}} << QStringList();
        QTest::newRow("params as list") << QJsonObject{{"segment_params", QJsonArray()}} << QStringList();
        QTest::newRow("creator as number") << QJsonObject{{"created_by_name", 1}} << QStringList();
    }
    void campaignRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Campaign::fromJson(changedRow(campaignReply, set, removed)));
    }
};

// Runs without a display, on a QCoreApplication. The .moc include has to follow, as the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestServerRecords)
#include "tst_server_records.moc"
