/*
 * Checks a list model whose rows are known by a key: apply() is given a whole new list, and the
 * model must end up holding it while telling its views no more than what changed. Most tests build
 * a model through one of the two factories, apply a first list, take persistent indexes or signal
 * spies, apply a second list and compare. Spies are made after the first apply, so that they count
 * the later ones alone. A QAbstractItemModelTester is attached before the first apply and turns
 * inconsistent signals into test failures.
 */
#include "core/widgets/keyed_list_model.h"
#include "shared/utils/record_ref.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QListView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <numeric>

namespace {

// Equality covers all three fields, the note too, so comparing whole lists also notices a row
// whose card looks the same but whose record differs.
struct Row
{
    QString id;
    QString text;
    QString note; // not on the card
    friend bool operator==(const Row &, const Row &) = default;
};

using Rows = QList<Row>;
using Change = std::function<Rows(Rows)>;

// The number in the key is also the position: numbered(3) gives r0, r1 and r2. The tests count on
// this when they edit rows[40] and expect r40 to change.
Rows numbered(int count)
{
    Rows rows;
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("r%1").arg(i), QStringLiteral("Row %1").arg(i)});
    return rows;
}

// The first function gives a row's key, the second its data for a role. The model is a QObject,
// which can't be copied or moved, hence the pointer.
std::unique_ptr<KeyedListModel<Row>> makeModel()
{
    return std::make_unique<KeyedListModel<Row>>([](const Row &r) { return r.id; },
                                                 [](const Row &r, int role) -> QVariant {
                                                     // Roles other than the display role get an invalid
                                                     // QVariant, which a view takes as nothing set.
                                                     return role == Qt::DisplayRole ? QVariant(r.text) : QVariant();
                                                 });
}

QStringList keys(const Rows &rows)
{
    QStringList list;
    for (const Row &r : rows)
        list.append(r.id);
    return list;
}

// Each change in the table below has to keep this key, or there would be no row left to stay
// selected.
const QString kSelected = QStringLiteral("r40");

// Rows that point at the records of a list read elsewhere: a row is the same
// while its card is (the text), whatever its note.
using RefModel = KeyedListModel<RecordRef<Row>>;
// Key, text and comparison are all read through the reference. The third function leaves the note
// out, so a record that differs in its note alone counts as the same card.
std::unique_ptr<RefModel> makeRefModel()
{
    return std::make_unique<RefModel>([](const RecordRef<Row> &r) { return r->id; },
                                      [](const RecordRef<Row> &r, int role) -> QVariant {
                                          return role == Qt::DisplayRole ? QVariant(r->text) : QVariant();
                                      },
                                      [](const RecordRef<Row> &a, const RecordRef<Row> &b) { return a->text == b->text; });
}

} // namespace

// Needed for the types to be used as test data columns. The macro specializes a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<int>)

class TestKeyedListModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What a refresh brings, applied to a shown list: the selected row stays
    // current and selected, and the view does not jump.
    void applyKeepsCurrentSelectionAndScroll_data()
    {
        // `change` turns the first list into the second. `selectedText` is what r40 must show
        // afterwards, which differs from "Row 40" where the change edits it.
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("selectedText");

        // The lambda is wrapped in Change because the type streamed in must be exactly that of the
        // column.
        QTest::newRow("row added on top") << Change([](Rows rows) {
            rows.prepend({QStringLiteral("new"), QStringLiteral("New sale")});
            return rows;
        }) << QStringLiteral("Row 40");
        // r40 goes from row 40 to row 39, so an index that stayed on its row number would now show
        // r41.
        QTest::newRow("row above removed") << Change([](Rows rows) {
            rows.removeAt(10);
            return rows;
        }) << QStringLiteral("Row 40");
        QTest::newRow("row below removed") << Change([](Rows rows) {
            rows.removeAt(70);
            return rows;
        }) << QStringLiteral("Row 40");
        QTest::newRow("selected row edited") << Change([](Rows rows) {
            rows[40].text = QStringLiteral("Row 40 (voided)");
            return rows;
        }) << QStringLiteral("Row 40 (voided)");
        // r5 goes to row 60 and the rows between move up by one, which puts r40 at row 39.
        QTest::newRow("another row moved past it") << Change([](Rows rows) {
            rows.move(5, 60);
            return rows;
        }) << QStringLiteral("Row 40");
        // Of 100 rows, the one at 40 ends up at 99 - 40 = 59.
        QTest::newRow("rows reversed") << Change([](Rows rows) {
            std::reverse(rows.begin(), rows.end());
            return rows;
        }) << QStringLiteral("Row 40");
        QTest::newRow("rows reversed, the selected one edited") << Change([](Rows rows) {
            rows[40].text = QStringLiteral("Row 40 (voided)");
            std::reverse(rows.begin(), rows.end());
            return rows;
        }) << QStringLiteral("Row 40 (voided)");
        // The insert at 41 comes first, while that is still the place right below r40. The two at
        // 30 then push r40 down to row 42.
        QTest::newRow("rows inserted in the middle") << Change([](Rows rows) {
            rows.insert(41, {QStringLiteral("a"), QStringLiteral("A")});
            rows.insert(30, {QStringLiteral("b"), QStringLiteral("B")});
            rows.insert(30, {QStringLiteral("c"), QStringLiteral("C")});
            return rows;
        }) << QStringLiteral("Row 40");
        // Removals, inserts, a new order and an edit all mixed. For i = 98 the old row is dropped
        // (98 % 3 is 2) and n98 takes its place (98 % 7 is 0); r40 is kept, as 40 % 3 is 1.
        QTest::newRow("reversed, thinned and edited") << Change([](Rows rows) {
            rows[40].text = QStringLiteral("edited");
            Rows kept;
            for (int i = int(rows.size()) - 1; i >= 0; --i) {
                if (i % 3 != 2)
                    kept.append(rows.at(i));
                if (i % 7 == 0)
                    kept.append({QStringLiteral("n%1").arg(i), QStringLiteral("New %1").arg(i)});
            }
            return kept;
        }) << QStringLiteral("edited");
        // Fourteen rows above r40 go, 0, 3 and so on up to 39, each a gap of its own, so r40 moves
        // from row 40 to row 26.
        QTest::newRow("every third row filtered out") << Change([](Rows rows) {
            Rows kept;
            for (int i = 0; i < rows.size(); ++i) {
                if (i % 3 != 0 || i == 40)
                    kept.append(rows.at(i));
            }
            return kept;
        }) << QStringLiteral("Row 40");
        // r40 is pushed to row 41 by the move, back to 40 when r19 is removed from position 20,
        // and to 41 again by the new top row.
        QTest::newRow("all four at once") << Change([](Rows rows) {
            rows[40].text = QStringLiteral("edited");
            rows.move(70, 2);
            rows.removeAt(20);
            rows.prepend({QStringLiteral("new"), QStringLiteral("New sale")});
            return rows;
        }) << QStringLiteral("edited");
    }

    void applyKeepsCurrentSelectionAndScroll()
    {
        QFETCH(Change, change);
        QFETCH(QString, selectedText);

        auto model = makeModel();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const Rows before = numbered(100);
        model->apply(before);

        QListView view;
        view.setModel(model.get());
        view.resize(300, 200);
        view.show();
        // The view has to be laid out before its scroll bar has a range to scroll in.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex selected = model->index(model->rowOf(kSelected));
        view.setCurrentIndex(selected);
        // Leaves exactly one row selected, which the check on the selection's size relies on.
        view.selectionModel()->select(selected, QItemSelectionModel::ClearAndSelect);
        view.scrollTo(selected, QAbstractItemView::PositionAtTop);
        const int scroll = view.verticalScrollBar()->value();
        // Guards the test itself: in a view that could not scroll, the value would be 0 before and
        // after, and the last check would prove nothing.
        QVERIFY(scroll > 0);

        // A reset would make the view drop its current row and selection, so none may happen.
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        const Rows after = change(before);
        model->apply(after);

        QCOMPARE(model->rows(), after);
        QCOMPARE(resets.count(), 0);
        // rowOf() finds the key in the new list, while the view's index was carried along by the
        // model's signals. Both must name the same row.
        QCOMPARE(view.currentIndex().row(), model->rowOf(kSelected));
        QCOMPARE(view.currentIndex().data().toString(), selectedText);
        const QModelIndexList selection = view.selectionModel()->selectedIndexes();
        QCOMPARE(selection.size(), 1);
        QCOMPARE(selection.first().row(), model->rowOf(kSelected));
        // It is the value of the scroll bar that must stay, not the row at the top: after "row
        // added on top" the same value shows r40 one row lower.
        QCOMPARE(view.verticalScrollBar()->value(), scroll);
    }

    // Only what changed is signalled: an edit is one dataChanged of its row,
    // an unchanged list is no signal at all.
    void applySignalsOnlyTheChange()
    {
        auto model = makeModel();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        Rows rows = numbered(10);
        model->apply(rows);

        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
        // The same list again: the four counts are summed, so a single signal of any of these
        // kinds fails the check.
        model->apply(rows);
        QCOMPARE(changed.count() + inserted.count() + removed.count() + moved.count(), 0);

        rows[3].text = QStringLiteral("changed");
        model->apply(rows);
        // The spies need no clearing, as their counts were just shown to be 0.
        QCOMPARE(changed.count(), 1);
        // The first argument of dataChanged is the top left index, here the edited row.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 3);
        QCOMPARE(inserted.count() + removed.count() + moved.count(), 0);
    }

    // A new order of many rows is one layout change, not a move per row, and
    // the rows a view holds on to (current row, selection) follow their keys.
    void reorderingIsOneLayoutChange()
    {
        auto model = makeModel();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        Rows rows = numbered(5000);
        model->apply(rows);
        // Persistent indexes stand in for what a view holds on to: r10 stays in the list, r11 is
        // taken out below.
        const QPersistentModelIndex held(model->index(model->rowOf(QStringLiteral("r10"))));
        const QPersistentModelIndex gone(model->index(model->rowOf(QStringLiteral("r11"))));

        QSignalSpy layouts(model.get(), &QAbstractItemModel::layoutChanged);
        QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        std::reverse(rows.begin(), rows.end());
        // After the reversal r11 is at 4999 - 11 = 4988, which is size - 12.
        rows.removeAt(rows.size() - 12); // r11
        rows.prepend({QStringLiteral("top"), QStringLiteral("Top")});
        model->apply(rows);

        QCOMPARE(model->rows(), rows);
        // The one lost row and the one new row get their own signals, and the turned order of all
        // the others is told in a single layout change.
        QCOMPARE(layouts.count(), 1);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QVERIFY(held.isValid());
        // r10 ends at row 4989: it is there after the reversal, moves up one as r11 goes and down
        // one as the new top row comes in.
        QCOMPARE(held.row(), model->rowOf(QStringLiteral("r10")));
        QCOMPARE(held.data().toString(), QStringLiteral("Row 10"));
        QVERIFY(!gone.isValid());

        // In order again: no layout change at all.
        layouts.clear();
        Rows again = rows;
        // Just the top row goes and the rest keep the order the model already has, so a plain
        // removal is enough.
        again.removeAt(0);
        model->apply(again);
        QCOMPARE(layouts.count(), 0);
        QCOMPARE(model->rows(), again);
    }

    // A search typed or taken back leaves gone or new rows in many runs:
    // one layout change takes them all (a signal per run shifts the rows
    // below each), kept rows that were edited are signalled, and indexes
    // held on gone rows become invalid.
    void manyRunsAreOneLayoutChange()
    {
        auto model = makeModel();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const Rows rows = numbered(5000);
        model->apply(rows);
        // r4001 is odd and survives the filter below; its neighbour r4000 is even and does not.
        const QPersistentModelIndex held(model->index(4001));
        const QPersistentModelIndex gone(model->index(4000));

        QSignalSpy layouts(model.get(), &QAbstractItemModel::layoutChanged);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        Rows kept;
        // Keeps the odd rows, so 2500 single rows go, no two of them next to each other.
        for (int i = 0; i < rows.size(); ++i) {
            if (i % 2 == 1)
                kept.append(rows.at(i));
        }
        // Position 3 of the kept rows is r7. The edit must be signalled at its new row 3, not at
        // its old row 7.
        kept[3].text = QStringLiteral("edited");
        model->apply(kept);

        QCOMPARE(model->rows(), kept);
        QCOMPARE(layouts.count(), 1);
        // 2500 rows are gone, yet neither a removal nor a reset is signalled: the layout change
        // alone accounts for them.
        QCOMPARE(removed.count() + resets.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 3);
        QVERIFY(held.isValid());
        // Of the rows up to r4001 the odd ones remain, which puts it at (4001 - 1) / 2 = 2000.
        QCOMPARE(held.row(), 2000);
        QCOMPARE(held.data().toString(), QStringLiteral("Row 4001"));
        QVERIFY(!gone.isValid());

        // Taken back: the rows come again in many runs, in one layout change.
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        layouts.clear();
        model->apply(rows);
        QCOMPARE(model->rows(), rows);
        QCOMPARE(layouts.count(), 1);
        QCOMPARE(inserted.count() + resets.count(), 0);
        // The same persistent index has now lived through both layout changes and is back on its
        // first row.
        QCOMPARE(held.row(), 4001);

        // One run gone is still one removal, one run new one insert.
        layouts.clear();
        Rows fewer = rows;
        // r10 to r14 go as one block, and the new top row is one block too. Signals are counted
        // per run, so five rows gone are one rowsRemoved.
        fewer.remove(10, 5);
        fewer.prepend({QStringLiteral("top"), QStringLiteral("Top")});
        model->apply(fewer);
        QCOMPARE(model->rows(), fewer);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(layouts.count(), 0);
    }

    // Whatever the new list, the model ends up holding exactly it, with
    // consistent signals on the way (checked by the model tester).
    void applyReachesAnyList_data()
    {
        // Covers the edges, such as empty on either side, no key in common or a key given twice,
        // and then five mixed lists.
        QTest::addColumn<Rows>("before");
        QTest::addColumn<Rows>("after");

        QTest::newRow("empty to rows") << Rows() << numbered(5);
        QTest::newRow("rows to empty") << numbered(5) << Rows();
        QTest::newRow("nothing kept") << numbered(5) << Rows{{QStringLiteral("x"), QStringLiteral("X")}};
        Rows reversed = numbered(8);
        std::reverse(reversed.begin(), reversed.end());
        QTest::newRow("reversed") << numbered(8) << reversed;
        // The list is r0, r1, r2, r0: the model must hold three rows, with r0 at the top.
        Rows repeated = numbered(3);
        repeated.append(repeated.first());
        QTest::newRow("repeated key keeps its first row") << numbered(2) << repeated;
        for (int round = 0; round < 5; ++round) {
            // The seed is fixed per round, so a failing shuffle comes out the same on the next
            // run.
            QRandomGenerator random(round + 1);
            Rows from = numbered(30);
            Rows to;
            // Starts from 40 rows where the model holds 30, so r30 to r39 can come in as new.
            // About a third are left out and about a quarter of the rest get a changed text, so
            // one apply has to remove, insert, edit and reorder.
            for (const Row &r : numbered(40)) {
                if (random.bounded(3) != 0)
                    to.append(random.bounded(4) == 0 ? Row{r.id, r.text + QStringLiteral("*")} : r);
            }
            std::shuffle(to.begin(), to.end(), random);
            QTest::addRow("shuffled %d", round) << from << to;
        }
    }

    void applyReachesAnyList()
    {
        QFETCH(Rows, before);
        QFETCH(Rows, after);
        auto model = makeModel();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->apply(before);
        model->apply(after);

        // Works out the expected rows apart from the model: the first row of each key, in the
        // order of the new list.
        Rows expected;
        QStringList seen;
        for (const Row &r : after) {
            if (!seen.contains(r.id)) {
                seen.append(r.id);
                expected.append(r);
            }
        }
        // Keys are compared first, as a failure then names the ids that differ, which a list of
        // Row can't do.
        QCOMPARE(keys(model->rows()), keys(expected));
        QCOMPARE(model->rows(), expected);
        QCOMPARE(model->rowCount(), expected.size());
    }

    // A list read again replaces the one the rows point at: every row then
    // points at the new list's record, the rows whose card did not change
    // too (a tap reads the newest record), and the old list is let go,
    // whichever way the rows were brought in line.
    void rowsPointAtTheNewestList_data()
    {
        QTest::addColumn<int>("before");      // rows of the first read
        QTest::addColumn<QList<int>>("next"); // positions in the second
        QTest::addColumn<int>("edited");      // a row whose card changes, or -1

        // Positions 0 to 11, standing for all twelve rows of the second read.
        QList<int> all(12);
        std::iota(all.begin(), all.end(), 0);
        QTest::newRow("the same rows") << 12 << all << -1;
        QTest::newRow("one card changed") << 12 << all << 4;
        QList<int> oneGone = all;
        oneGone.removeAt(3);
        QTest::newRow("one row gone") << 12 << oneGone << -1;
        // The first read has r0 to r10, so r11 is the new one.
        QTest::newRow("one row new") << 11 << all << -1;
        QList<int> reversed = all;
        std::reverse(reversed.begin(), reversed.end());
        QTest::newRow("reversed") << 12 << reversed << -1;
        // The rows left out form six separate runs: 0, 2, 4, 6, 8 and 10 to 11.
        QTest::newRow("a search typed") << 12 << QList<int>{1, 3, 5, 7, 9} << -1;
    }

    void rowsPointAtTheNewestList()
    {
        QFETCH(int, before);
        QFETCH(QList<int>, next);
        QFETCH(int, edited);
        auto model = makeRefModel();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A weak pointer watches the record without keeping it alive.
        std::weak_ptr<const Row> firstRead;
        {
            // The block lets the test's own list and references go, so that after it the model
            // alone can keep the first read alive.
            const Rows read = numbered(before);
            const QList<RecordRef<Row>> shown = records::refs(read);
            firstRead = shown.first();
            model->apply(shown);
        }
        // Were the record already gone here, the last check would pass without proving anything.
        QVERIFY(!firstRead.expired()); // the rows hold it

        // The list read again: the same rows with a new note, one card edited.
        const Rows reread = numbered(12);
        Rows picked;
        // `edited` is compared with the position in the second read, not with the place in
        // `picked`: 4 means r4, and -1 matches no row.
        for (int at : std::as_const(next)) {
            Row row = reread.at(at);
            // The new note makes each record differ from its first read while its card stays
            // equal, so a model that kept old records for unchanged cards would be found out.
            row.note = QStringLiteral("read again");
            if (at == edited)
                row.text = QStringLiteral("edited");
            picked.append(row);
        }
        const QList<RecordRef<Row>> nextRefs = records::refs(picked);
        model->apply(nextRefs);

        QCOMPARE(model->rowCount(), nextRefs.size());
        for (int row = 0; row < model->rowCount(); ++row) {
            // Compares addresses, since an equal copy or the old record with the same text would
            // pass a comparison of values.
            QVERIFY2(model->at(row).get() == nextRefs.at(row).get(), qPrintable(model->at(row)->id));
            QCOMPARE(model->at(row)->note, QStringLiteral("read again"));
            QCOMPARE(model->data(model->index(row)).toString(), picked.at(row).text);
        }
        // Holds after the rows were replaced as well as after they were removed: nothing in the
        // model may still refer to the first record of the old read.
        QVERIFY(firstRead.expired());
    }
};

QTEST_MAIN(TestKeyedListModel)
#include "tst_keyed_list_model.moc"
