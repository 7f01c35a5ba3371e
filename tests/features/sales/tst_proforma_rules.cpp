/*
 * Checks the draft behind a proforma invoice: how taps become lines, how discount and tax texts
 * become amounts, and when building an invoice is refused. Taps and texts go into a ProformaDraft,
 * and build() turns its present state into a ProformaInvoice or throws an AppError with the
 * message for the user. A draft takes on a fixed id, reference and creation time once it is marked
 * as stored or is opened from a stored quote. The status of a finished quote is checked separately
 * against a fixed clock.
 */
#include "features/sales/proforma_rules.h"
#include "shared/utils/app_error.h"
#include "support/record_rows.h"

#include <QTest>

namespace {

const DateTime kOpened = at("2025-03-05T10:15:00.000");

// Each pair stands for one tap that adds a single unit, so a quantity of 3 is written as three
// equal pairs.
ProformaDraft draftWith(const QList<std::pair<QString, double>> &taps)
{
    ProformaDraft draft(kOpened);
    draft.customerName = QStringLiteral("Ada");
    for (const auto &[name, price] : taps)
        draft.addItem(name, price);
    return draft;
}

} // namespace

class TestProformaRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesMergeByNameAndTheLastPriceWins()
    {
        // The third "Rice" comes after "Soap" and still joins the first line, so merging does not
        // depend on neighbouring taps.
        ProformaDraft draft = draftWith({{"Rice", 500}, {"Rice", 500}, {"Soap", 300}, {"Rice", 500}});
        QCOMPARE(draft.items().size(), 2);
        QCOMPARE(draft.items().at(0).name, QStringLiteral("Rice"));
        QCOMPARE(draft.items().at(0).qty, 3);
        // A service with the same name shares the line; its price wins.
        draft.addItem(QStringLiteral("Soap"), 350);
        QCOMPARE(draft.items().at(1).qty, 2);
        // The new price replaces the old one for the whole line: two units at 350, not one at 300
        // and one at 350.
        QCOMPARE(draft.items().at(1).price, 350.0);
        // Names compare exactly.
        draft.addItem(QStringLiteral("rice"), 100);
        QCOMPARE(draft.items().size(), 3);

        // Removing a name that is not on the draft changes nothing.
        draft.removeItem(QStringLiteral("Nothing"));
        QCOMPARE(draft.items().size(), 3);
        // Each call takes off one unit. The third brings the quantity from 3 to 0 and drops the
        // line, so "Soap" moves up to index 0; "rice" in lower case is untouched.
        for (int i = 0; i < 3; ++i)
            draft.removeItem(QStringLiteral("Rice"));
        QCOMPARE(draft.items().size(), 2);
        QCOMPARE(draft.items().at(0).name, QStringLiteral("Soap"));
        QCOMPARE(draft.items().at(0).price, 350.0);
    }

    void arithmetic_data()
    {
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<double>("taxAmount");
        QTest::addColumn<double>("total");
        QTest::newRow("nothing off, no tax") << "0" << "0" << 0.0 << 10000.0;
        // The discount comes off first: 10,000 − 1,000 = 9,000, of which 10 % is 900, giving
        // 9,900. Tax on the full subtotal would give 1,000 instead.
        QTest::newRow("tax on the discounted amount") << "1000" << "10" << 900.0 << 9900.0;
        QTest::newRow("cleared discount counts as 0") << "" << "10" << 1000.0 << 11000.0;
        QTest::newRow("unreadable text counts as 0") << "abc" << "x" << 0.0 << 10000.0;
        QTest::newRow("a whole tax rate") << "0" << "7" << 700.0 << 10700.0;
    }
    // The subtotal is 2 × 2,500 + 5,000 = 10,000 in every row. The stored total is compared only
    // while the discount fits into the subtotal, because build() throws otherwise.
    void arithmetic()
    {
        QFETCH(QString, discount);
        QFETCH(QString, tax);
        ProformaDraft draft = draftWith({{"Rice", 2500}, {"Rice", 2500}, {"Oil", 5000}});
        draft.discountText = discount;
        draft.taxText = tax;
        QCOMPARE(draft.subtotal(), 10000.0);
        QTEST(draft.taxAmount(), "taxAmount");
        QTEST(draft.total(), "total");
        // The stored quote computes the same total.
        if (draft.discount() <= draft.subtotal())
            QCOMPARE(draft.build(QStringLiteral("biz"), kOpened).total(), draft.total());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withLine");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank name") << "   " << true << "0" << "Enter customer name";
        QTest::newRow("no line") << "Ada" << false << "0" << "Add at least one item";
        // The one line is worth 1,000, so 1,001 is the smallest whole discount that goes over it.
        QTest::newRow("discount above the subtotal")
            << "Ada" << true << "1001" << "Discount cannot be more than the subtotal";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, withLine);
        QFETCH(QString, discount);
        QFETCH(QString, message);
        ProformaDraft draft(kOpened);
        draft.customerName = name;
        draft.discountText = discount;
        if (withLine)
            draft.addItem(QStringLiteral("Rice"), 1000);
        // Caught by hand so that the exact message can be compared; each row breaks one rule and
        // leaves the others satisfied.
        try {
            draft.build(QStringLiteral("biz"), kOpened);
            QFAIL("built");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void aStoredQuoteKeepsItsIdAndRef()
    {
        ProformaDraft draft = draftWith({{"Rice", 500}});
        // The outer spaces are trimmed from the name, and a phone of spaces only is stored as no
        // phone at all.
        draft.customerName = QStringLiteral("  Ada Obi ");
        draft.customerPhone = QStringLiteral("  ");
        const ProformaInvoice first = draft.build(QStringLiteral("biz"), kOpened);
        QCOMPARE(first.customerName, QStringLiteral("Ada Obi"));
        QCOMPARE(first.customerPhone, std::nullopt);
        // 604,800 seconds are 7 × 86,400, so a new quote is valid for seven days from when the
        // draft was opened.
        QCOMPARE(first.validUntil, kOpened.addSecs(604800));
        QCOMPARE(first.createdAt, kOpened);
        QVERIFY(!first.converted);
        // Not stored yet: another press would be another quote.
        QVERIFY(draft.build(QStringLiteral("biz"), kOpened).id != first.id);
        // Stored, then its document failed: the retry replaces it.
        draft.markStored(first);
        // Built a minute later, yet the creation time must stay that of the first build, along
        // with the id and reference.
        const ProformaInvoice retry = draft.build(QStringLiteral("biz"), kOpened.addSecs(60));
        QCOMPARE(retry.id, first.id);
        QCOMPARE(retry.ref, first.ref);
        QCOMPARE(retry.createdAt, first.createdAt);
    }

    void anEditStartsFromTheStoredQuote()
    {
        ProformaInvoice stored;
        stored.id = QStringLiteral("pf-1");
        stored.bizId = QStringLiteral("biz");
        stored.ref = QStringLiteral("QV1");
        stored.customerName = QStringLiteral("Ada");
        stored.customerPhone = QStringLiteral("0803");
        stored.items = {ProformaItem{QStringLiteral("Rice"), 2, 500}};
        stored.discount = 100;
        stored.taxRate = 7.5;
        stored.validUntil = at("2025-03-01T00:00:00.000");
        stored.createdAt = at("2025-02-20T09:00:00.000");
        ProformaDraft draft(stored);
        QVERIFY(draft.isEdit());
        QCOMPARE(draft.discountText, QStringLiteral("100"));
        QCOMPARE(draft.taxText, QStringLiteral("8")); // stored with decimals, shown rounded
        // The save happens in March, but the quote keeps its creation time from February.
        const ProformaInvoice saved = draft.build(QStringLiteral("biz"), kOpened);
        QCOMPARE(saved.id, stored.id);
        QCOMPARE(saved.ref, stored.ref);
        QCOMPARE(saved.createdAt, stored.createdAt);
        // build() takes the rate from the text field, so the rounded 8 is saved and not the 7.5
        // the quote came with.
        QCOMPARE(saved.taxRate, 8.0);
        QCOMPARE(saved.customerPhone, std::optional<QString>(QStringLiteral("0803")));
        // A picked day becomes midnight at its start.
        QCOMPARE(ProformaDraft::pickedDay(QDate(2025, 3, 9)), at("2025-03-09T00:00:00.000"));
    }

    void status()
    {
        // The status depends on the current time, so the clock must stand still for the checks at
        // the exact limit.
        fixClock(at("2025-03-05T10:00:00.000"));
        ProformaInvoice quote;
        quote.validUntil = at("2025-03-05T10:00:00.000");
        QCOMPARE(proformaStatus(quote), ProformaStatus::active); // not yet after
        // One millisecond earlier than the clock is enough to expire the quote.
        quote.validUntil = at("2025-03-05T09:59:59.999");
        QCOMPARE(proformaStatus(quote), ProformaStatus::expired);
        QCOMPARE(proformaStatusLabel(proformaStatus(quote)), QStringLiteral("Expired"));
        // The quote is still past its validity here, so this shows that converted takes precedence
        // over expired.
        quote.converted = true;
        QCOMPARE(proformaStatus(quote), ProformaStatus::converted);
        QCOMPARE(proformatext::filename(QStringLiteral("QV1")), QStringLiteral("Tovra_Proforma_QV1"));
        setClockForTesting(nullptr);
    }
};

QTEST_MAIN(TestProformaRules)
#include "tst_proforma_rules.moc"
