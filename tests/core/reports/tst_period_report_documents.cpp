/*
 * Builds reports from hand-filled data, turns them into PDF bytes and reads those bytes back
 * through poppler, so what is checked is the text, word positions and page sizes a reader would
 * meet. The fixture functions fill one data struct each and pass it to its PDF builder; the main
 * read-back test picks among them by a kind string. No records are queried here: totals, bucket
 * counts and marks are typed in beside the rows they belong to, so a changed row usually needs its
 * totals and the expected text changed too. Two other tests build their own sales or stock data to
 * force a page break or a sheet size.
 */
#include "core/reports/period_report_data.h"
#include "core/reports/period_report_documents.h"
#include "support/record_rows.h"
#include "pdf_read.h"

#include <QTest>

namespace {

// Gives the fixtures one shared shop and a default month. The period is more than a line at the
// top: the expected texts hold it again in capitals inside section titles, such as "EXPENSE LEDGER
// — MONTH: MAR 2025", so a new default breaks those rows as well. A report of a single day passes
// its own text, as the stock list does with "As of 15 Mar 2025".
ReportHeader docHeader(const QString &title, const QString &period = QStringLiteral("Month: Mar 2025"))
{
    ReportHeader h;
    h.title = title;
    h.periodText = period;
    h.businessName = QStringLiteral("Mama Put Stores");
    h.businessAddress = QStringLiteral("12 Allen Avenue, Ikeja");
    h.phone = QStringLiteral("08030000001");
    return h;
}

QByteArray salesDocument()
{
    SalesReportData d;
    d.header = docHeader(QStringLiteral("Sales Report"));
    d.header.locationName = QStringLiteral("Allen Branch");
    d.owner = true;
    // The totals cover only the ledger's first two sales. QV-1 is 10000, split into 6000 cash and
    // 4000 credit, and QV-2 is 3000 on credit, which gives 6000 cash, 7000 credit and 13000 in all
    // from 2 sales. The later rows are there for how they are printed and are not added in.
    d.cashTotal = 6000;
    d.creditTotal = 7000;
    d.totalRevenue = 13000;
    d.salesCount = 2;
    d.agentCommission = 150;
    d.agentTransactions = 1;
    d.staff = {{QStringLiteral("Bola"), 1, 6000}, {QStringLiteral("staff-1"), 1, 0}};
    d.topItems = {{QStringLiteral("Rice"), 3, 8000}};
    d.ledger = {{at("2025-03-14T09:00:00"), QStringLiteral("QV-1"), QStringLiteral("Rice ×2, Oil ×1…"), 10000,
                 QStringLiteral("split"), {{QStringLiteral("cash"), 6000}, {QStringLiteral("credit"), 4000}}, {}},
                {at("2025-03-01T00:00:00"), QStringLiteral("QV-2"), QStringLiteral("Rice ×1"), 3000,
                 QStringLiteral("credit"), {}, {}},
                // Paid whole by one card: its one part would only repeat the type.
                {at("2025-03-01T00:00:00"), QStringLiteral("QV-3"), QStringLiteral("Oil ×1"), 2500,
                 QStringLiteral("pos"), {{QStringLiteral("pos"), 2500}}, {}},
                // One phone sold on two computers: both sales are marked.
                {at("2025-03-01T00:00:00"), QStringLiteral("QV-4"), QStringLiteral("Tecno Spark ×1"), 90000,
                 QStringLiteral("cash"), {}, QStringLiteral("QV-5")},
                {at("2025-03-01T00:00:00"), QStringLiteral("QV-5"), QStringLiteral("Tecno Spark ×1"), 90000,
                 QStringLiteral("cash"), {}, QStringLiteral("QV-4")}};
    // Matches the two rows that name each other, QV-4 and QV-5. The read-back test looks for this
    // number in "Possible double sale (2 marked above)", so marking another pair in the ledger
    // means raising it by hand.
    d.doubledSales = 2;
    return salesReportPdf(d);
}

QByteArray profitLossDocument()
{
    // A loss on purpose, to bring out the brackets. Revenue of 100000 + 2000 = 102000 less goods
    // of 70000 leaves a gross profit of 32000, which is 31.4% of 102000. Expenses of 35000 + 10000
    // = 45000 then turn it into -13000, or -12.7%. Both margins are taken on total revenue, other
    // income included.
    ProfitLossData d;
    d.header = docHeader(QStringLiteral("Statement of Profit & Loss"));
    d.salesRevenue = 100000;
    d.otherIncome = 2000;
    d.costOfGoods = 70000;
    d.expensesByCategory = {{QStringLiteral("Rent"), 35000}, {QStringLiteral("Fuel"), 10000}};
    return profitLossPdf(d);
}

QByteArray cashFlowDocument()
{
    CashFlowData d;
    d.header = docHeader(QStringLiteral("Statement of Cash Flows"));
    // Inflows of 50000 + 5000 = 55000 against 60000 paid out give -5000, expected as "(5,000)"
    // together with the "Negative ⚠" mark. No credit payments are filled in, and the test wants
    // their line left out.
    d.cashSales = 50000;
    d.otherIncome = 5000;
    d.expensesByCategory = {{QStringLiteral("POS Float"), 60000}};
    return cashFlowPdf(d);
}

QByteArray stockDocument()
{
    StockReportData d;
    d.header = docHeader(QStringLiteral("Stock / Inventory List"), QStringLiteral("As of 15 Mar 2025"));
    const ReportStockLine bread{QStringLiteral("Bread"), QStringLiteral("Bakery"), 0, QStringLiteral("Loaf"), 400, 600};
    const ReportStockLine juice{QStringLiteral("apple juice"), QStringLiteral("Drinks"), 5, QStringLiteral("Pack"), 50, 100};
    const ReportStockLine crisps{QStringLiteral("Zebra crisps"), QStringLiteral("Snacks"), 12, QStringLiteral("Pack"), 100, 200};
    // The out and low lists are filled by hand with the same lines, not worked out from the
    // quantities. Bread at 0 goes in one and juice at 5 in the other, while crisps at 12 are in
    // neither, so each section title must count exactly 1.
    d.lines = {bread, crisps, juice};
    d.out = {bread};
    d.low = {juice};
    return stockReportPdf(d);
}

QByteArray cascadedDocument()
{
    CascadedReportData d;
    d.header = docHeader(QStringLiteral("Profit & Loss — Cascaded"));
    // One section at a loss and one in profit, so brackets are needed in a section and in the
    // grand total: -6000 + 2000 = -4000, on revenue of 5000 + 3000 = 8000. The second section has
    // no address and takes its name from noBranchSectionName(), which the test expects in capitals
    // as "NO BRANCH".
    d.sections = {{QStringLiteral("Allen"), QStringLiteral("3 Market Road"),
                   {{QStringLiteral("Revenue"), 5000}, {QStringLiteral("Net Profit"), -6000}}},
                  {noBranchSectionName(), std::nullopt, {{QStringLiteral("Revenue"), 3000}, {QStringLiteral("Net Profit"), 2000}}}};
    d.grandTotal = {{QStringLiteral("Revenue"), 8000}, {QStringLiteral("Net Profit"), -4000},
                    {QStringLiteral("Transactions"), 3, false}};
    return cascadedReportPdf(d);
}

QByteArray customerDocument()
{
    CustomerReportData d;
    d.header = docHeader(QStringLiteral("Customer / Debt Report"));
    // Both ages sit exactly on a boundary and belong to the higher bucket: 30 days counts under
    // 30–60 and 60 days under 60+. The debts add up to the outstanding 7000 + 5000 = 12000. Bayo
    // has no phone, and the test expects a dash in its place, "Bayo —".
    d.debtors = {{QStringLiteral("Bayo"), std::nullopt, 7000, 60, QStringLiteral("Critical")},
                 {QStringLiteral("Ada"), QStringLiteral("0803"), 5000, 30, QStringLiteral("Warning")}};
    // The first bucket is empty on purpose: its label is still expected in the breakdown.
    d.buckets = {{QStringLiteral("0–30 days (Fresh)"), 0, 0},
                 {QStringLiteral("30–60 days (Warning)"), 1, 5000},
                 {QStringLiteral("60+ days (Critical)"), 1, 7000}};
    d.payments = {{at("2025-03-14T10:00:00"), QStringLiteral("Dayo"), 1500, QStringLiteral("transfer")}};
    d.totalOutstanding = 12000;
    d.paymentsReceived = 1500;
    return customerReportPdf(d);
}

QByteArray expenseDocument()
{
    ExpenseReportData d;
    d.header = docHeader(QStringLiteral("Expenses Report"));
    d.lines = {{at("2025-03-05T08:00:00"), QStringLiteral("Shop rent"), QStringLiteral("Rent"), 5000},
               {at("2025-03-02T08:00:00"), QStringLiteral("Generator"), QStringLiteral("Fuel"), 3000}};
    d.categories = {{QStringLiteral("Rent"), 5000}, {QStringLiteral("Fuel"), 3000}};
    d.total = 8000;
    return expenseReportPdf(d);
}

QByteArray productionDocument()
{
    ProductionReportData d;
    d.header = docHeader(QStringLiteral("Production Report"));
    // B3 has no output yet, so it carries no quantity, and its costs of 900 and 500 stay out of
    // the totals below. Those hold B1 alone: 10 units, 4500 of materials and 500 of other costs.
    d.runs = {{QStringLiteral("B3"), at("2025-03-06T10:00:00"), QStringLiteral("Bread"), std::nullopt, 900, 500,
               QStringLiteral("Awaiting Output")},
              {QStringLiteral("B1"), at("2025-03-02T10:00:00"), QStringLiteral("Bread"), 10, 4500, 500,
               QStringLiteral("Completed")}};
    // Ten loaves cost 5000 to make and four were sold for 4000. The margin of 40.0% that the test
    // looks for is (4000 - 2400) / 4000, so it rests on the 2400 given here and not on the full
    // 5000.
    d.products = {{QStringLiteral("Bread"), 10, 5000, 4, 4000, 2400}};
    d.unitsProduced = 10;
    d.materials = 4500;
    d.other = 500;
    return productionReportPdf(d);
}

QByteArray posDocument()
{
    PosReportData d;
    d.header = docHeader(QStringLiteral("POS Transaction Report"));
    d.owner = true;
    // Volume is 500 + 20000 = 20500 and commission 300 + 200 = 500. The first line has no value in
    // its third place, so the row is also built with that cell empty.
    d.lines = {{at("2025-03-11T10:00:00"), QStringLiteral("lottery"), std::nullopt, 500, 300},
               {at("2025-03-10T10:00:00"), QStringLiteral("Withdrawal"), QStringLiteral("MTN"), 20000, 200}};
    d.types = {{QStringLiteral("lottery"), 1, 500, 300}, {QStringLiteral("Withdrawal"), 1, 20000, 200}};
    d.staff = {{QStringLiteral("Tunde"), 1, 200}};
    d.volume = 20500;
    d.commission = 500;
    return posReportPdf(d);
}

// A reference as generateRef makes them ("QV", eight digits, a suffix).
const QString kLongRef = QStringLiteral("QV656383254K7");

// Reports whose narrow columns hold values wider than the column.
QByteArray longValuesDocument(const QString &kind)
{
    // Only "sales" is told apart; another kind gives the production report, which serves the batch
    // and the product table alike.
    if (kind == u"sales") {
        SalesReportData d;
        d.header = docHeader(QStringLiteral("Sales Report"));
        d.salesCount = 1;
        d.ledger = {{at("2025-03-14T09:00:00"), kLongRef, QStringLiteral("Rice ×2"), 1000, QStringLiteral("cash"), {}}};
        return salesReportPdf(d);
    }
    ProductionReportData d;
    d.header = docHeader(QStringLiteral("Production Report"));
    d.runs = {{kLongRef, at("2025-03-02T10:00:00"), QStringLiteral("Bread"), 10, 4500, 500, QStringLiteral("Completed")}};
    d.products = {{QStringLiteral("Bread"), 10, 5000, 4, 4000, 2400}};
    return productionReportPdf(d);
}

// The left and right edges (points) of column `column` of a report table
// with these relative widths, on the report frame's A4 page (28 pt margins).
std::pair<double, double> columnEdges(const QList<double> &widths, int column)
{
    // Each column gets its share of the width between the margins, 539.28 pt. For the sales ledger
    // the widths add up to 8.2, so column 1 (counted from 0) starts at 28 + 539.28 × 1.8 / 8.2 =
    // 146.4 and ends 78.9 further on, at 225.3. The column index must lie within the list, since
    // it is not checked.
    const double inner = 595.28 - 2 * 28;
    double sum = 0;
    for (double w : widths)
        sum += w;
    double left = 28;
    for (int c = 0; c < column; ++c)
        left += inner * widths[c] / sum;
    return {left, left + inner * widths[column] / sum};
}

QByteArray documentOf(const QString &kind)
{
    if (kind == u"sales")
        return salesDocument();
    if (kind == u"profit_loss")
        return profitLossDocument();
    if (kind == u"cash_flow")
        return cashFlowDocument();
    if (kind == u"stock")
        return stockDocument();
    if (kind == u"cascaded")
        return cascadedDocument();
    if (kind == u"customers")
        return customerDocument();
    if (kind == u"expenses")
        return expenseDocument();
    if (kind == u"production")
        return productionDocument();
    // "pos" has no test of its own and arrives here, as would a misspelt kind. A new report
    // therefore needs its own branch above, or its row would be checked against the POS document.
    return posDocument();
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data". QFETCH finds a
// column by its name and type, so these must agree with addColumn, and the values streamed into a
// row must follow the order in which the columns were added.
class TestPeriodReportDocuments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each row, with cleanup after it, so no row depends on a clock left by another.
    // The fixed day is the 15 Mar 2025 that the stock fixtures name in their period text.
    void init() { fixClock(at("2025-03-15T10:00:00")); }
    void cleanup() { setClockForTesting(nullptr); }

    // Each report as poppler reads it: its title, sections and totals, and
    // a loss in brackets wherever it shows.
    void readBackByPoppler_data()
    {
        // The texts are matched as parts of the whole document after blanks are collapsed. An
        // entry may thus join neighbouring cells, as in "Rent 35,000", which proves that label and
        // amount are read together, but it must use single spaces and the printed form of numbers,
        // capitals and dates.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        // The absent texts guard two things about QV-3. "POS 2,500" would mean its single card
        // payment was listed again as a part, and "POS Possible double sale" would mean the mark
        // had slipped onto it from the pair below. "Page 1 of 1" also holds this fixture to a
        // single page.
        QTest::newRow("sales") << "sales"
                               << QStringList{"Sales Report", "Allen Branch", "Month: Mar 2025", "TOTAL REVENUE", "13,000",
                                              "SALES BY STAFF", "TOP ITEMS BY REVENUE", "POS / AGENT BANKING",
                                              "COMMISSION EARNED", "SALES LEDGER", "Rice ×2, Oil ×1…", "Split",
                                              "Cash 6,000", "Credit 4,000", "QV-3", "QV-4 Tecno Spark ×1 90,000 Cash Possible double sale",
                                              "QV-5 Tecno Spark ×1 90,000 Cash Possible double sale",
                                              "Possible double sale (2 marked above): a phone held by two sales",
                                              "Page 1 of 1"}
                               << QStringList{"POS 2,500", "POS Possible double sale"};
        // Money below zero is expected in brackets but a margin with a minus sign, so both forms
        // appear here. No agent commission is filled in, hence its line must be missing.
        QTest::newRow("profit and loss at a loss")
            << "profit_loss"
            << QStringList{"Statement of Profit & Loss", "REVENUE", "Other Income 2,000", "Total Revenue 102,000",
                           "COST OF GOODS SOLD (COGS)", "Total COGS 70,000", "Gross Profit 32,000",
                           "Gross Margin: 31.4%", "OPERATING EXPENSES", "Rent 35,000", "Total Operating Expenses 45,000",
                           "NET PROFIT / (LOSS) (13,000)", "Net Margin: -12.7%", "Margin: -12.7%"}
            << QStringList{"POS Commission"};
        QTest::newRow("cash flow") << "cash_flow"
                                   << QStringList{"Statement of Cash Flows", "CASH INFLOWS (OPERATING ACTIVITIES)",
                                                  "Cash Sales 50,000", "Other Income 5,000", "Total Cash Inflows 55,000",
                                                  "CASH OUTFLOWS (OPERATING ACTIVITIES)", "POS Float 60,000",
                                                  "Negative ⚠", "NET CASH FLOW (5,000)", "Note: This is a simplified"}
                                   << QStringList{"Credit Payments Received"};
        QTest::newRow("stock") << "stock"
                               << QStringList{"Stock / Inventory List", "As of 15 Mar 2025", "OUT OF STOCK (1)",
                                              "LOW STOCK (1)", "FULL STOCK LIST", "12 Pack(s)", "0 Loaf(s)",
                                              "STOCK VALUE (COST)"}
                               << QStringList{};
        QTest::newRow("cascaded") << "cascaded"
                                  << QStringList{"Profit & Loss — Cascaded", "ALLEN", "3 Market Road", "NO BRANCH",
                                                 "(6,000)", "GRAND TOTAL — ALL LOCATIONS", "(4,000)"}
                                  << QStringList{};
        QTest::newRow("customers") << "customers"
                                   << QStringList{"Customer / Debt Report", "TOTAL OUTSTANDING", "12,000",
                                                  "AGING BREAKDOWN", "0–30 days (Fresh)", "60+ days (Critical)",
                                                  "DEBTORS — WHO OWES WHAT", "Bayo —", "PAYMENTS RECEIVED — MONTH: MAR 2025",
                                                  "Transfer 1,500"}
                                   << QStringList{};
        QTest::newRow("expenses") << "expenses"
                                  << QStringList{"Expenses Report", "TOTAL EXPENSES", "8,000", "BY CATEGORY",
                                                 "EXPENSE LEDGER — MONTH: MAR 2025", "5 Mar 2025 Shop rent Rent 5,000"}
                                  << QStringList{};
        QTest::newRow("production") << "production"
                                    << QStringList{"Production Report", "PRODUCTION BATCHES", "Awaiting",
                                                   "Materials 4,500 + Other 500", "Margin: 40.0%",
                                                   "PRODUCTION COST VS SALES REVENUE, BY PRODUCT", "40.0%"}
                                    << QStringList{};
        QTest::newRow("agent desk") << "pos"
                                    << QStringList{"POS Transaction Report", "COMMISSION EARNED", "500",
                                                   "BY TRANSACTION TYPE", "BY STAFF", "Tunde",
                                                   "TRANSACTION LEDGER — MONTH: MAR 2025", "lottery", "MTN"}
                                    << QStringList{};
    }
    void readBackByPoppler()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        const QByteArray bytes = documentOf(kind);
        // Checked before poppler is called, so a builder that returned nothing or something other
        // than a PDF fails here and not as a puzzling missing text.
        QVERIFY(bytes.startsWith("%PDF"));
        // Ligatures read as their letters, and a cell's text that wraps reads
        // as one line: all blanks and line ends become one space.
        QString text = pdfread::popplerText(bytes);
        text.replace(QStringLiteral("ﬁ"), QStringLiteral("fi")).replace(QStringLiteral("ﬀ"), QStringLiteral("ff"));
        text.replace(QStringLiteral("ﬂ"), QStringLiteral("fl"));
        text = text.simplified();
        QVERIFY2(!text.trimmed().isEmpty(), "poppler read no text");
        for (const QString &line : expected)
            QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" is missing from:\n") + text));
        for (const QString &line : absent)
            QVERIFY2(!text.contains(line), qPrintable(line + QStringLiteral(" should not be there")));
        // Text can be read from a page that cannot be drawn, so the first page has to render as
        // well.
        QVERIFY(!pdfread::render(bytes, 0, 80, QStringLiteral("report_") + kind).isNull());
    }

    // A value wider than its column (a reference, a batch number, a header
    // word) is written whole inside its own column, never running into the
    // next one where it would be hidden or cut.
    void longValuesStayInTheirColumns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<double>>("widths");
        QTest::addColumn<int>("column");
        // These lists must equal the relative widths the reports give their tables. They are
        // written out again here, and if a table's widths change without them, the edges computed
        // below belong to no real column.
        const QList<double> ledger{1.8, 1.2, 3, 1.4, 0.8};
        const QList<double> batches{1.6, 1.1, 1.8, 0.7, 1.2, 1.1, 1.2, 1.2, 1.3};
        const QList<double> products{2.0, 1.0, 1.3, 0.8, 1.3, 1.2, 1.4, 1.0};
        QTest::newRow("sales ledger's reference") << "sales" << kLongRef << ledger << 1;
        QTest::newRow("production batch number") << "production" << kLongRef << batches << 0;
        QTest::newRow("production header, right aligned") << "production" << "MATERIALS" << batches << 4;
        QTest::newRow("production header, centred") << "production" << "PRODUCED" << products << 1;
        QTest::newRow("production header, last column") << "production" << "COST/UNIT" << batches << 7;
    }
    void longValuesStayInTheirColumns()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QList<double>, widths);
        QFETCH(int, column);
        const QByteArray bytes = longValuesDocument(kind);
        const QList<pdfread::Word> words = pdfread::words(bytes);
        QVERIFY2(!words.isEmpty(), "poppler read no words");
        // The edges count from the left of an upright A4 page, which holds because
        // longValuesDocument leaves the header's page settings at their defaults.
        const auto [left, right] = columnEdges(widths, column);
        // The table's occurrence: the last, below a summary card's label.
        const auto found = std::find_if(words.rbegin(), words.rend(),
                                        [&value](const pdfread::Word &w) { return w.text == value; });
        // The comparison is with one whole word as poppler splits them. A reference broken over
        // two lines or cut short matches nothing and fails here, before its position is looked at.
        QVERIFY2(found != words.rend(), qPrintable(value + QStringLiteral(" is not written whole")));
        // Half a point of slack on each side allows for rounding in the measured box. For the
        // sales reference the word must lie between about 145.9 and 225.8.
        QVERIFY2(found->box.left() >= left - 0.5 && found->box.right() <= right + 0.5,
                 qPrintable(QStringLiteral("%1 spans %2-%3, its column %4-%5")
                                .arg(value)
                                .arg(found->box.left())
                                .arg(found->box.right())
                                .arg(left)
                                .arg(right)));
        pdfread::render(bytes, 0, 100, QStringLiteral("report_long_values_") + kind);
    }

    // A report asked for on a turned or Letter sheet is laid out on it: the
    // page is that sheet, and the table runs across its width.
    void reportsLayOutOnTheSheetAsked_data()
    {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSize>("size");
        // Sizes are in whole points, since the test rounds what it reads: A4 is 595.28 by 841.89
        // pt and becomes 595 by 842. A turned sheet swaps the two, and Letter is 612 by 792.
        QTest::newRow("A4 upright") << false << false << QSize(595, 842);
        QTest::newRow("A4 turned") << false << true << QSize(842, 595);
        QTest::newRow("Letter turned") << true << true << QSize(792, 612);
    }
    void reportsLayOutOnTheSheetAsked()
    {
        QFETCH(bool, letter);
        QFETCH(bool, landscape);
        QFETCH(QSize, size);
        StockReportData d;
        d.header = docHeader(QStringLiteral("Stock / Inventory List"), QStringLiteral("As of 15 Mar 2025"));
        d.header.page = {.letter = letter, .landscape = landscape};
        d.lines = {{QStringLiteral("Bread"), QStringLiteral("Bakery"), 3, QStringLiteral("Loaf"), 400, 600}};
        const QByteArray bytes = stockReportPdf(d);
        const QList<pdfread::Page> pages = pdfread::pages(bytes);
        QVERIFY(!pages.isEmpty());
        QCOMPARE(pages.first().size.toSize(), size);
        // The generated line at the foot's right ends near the sheet's right edge.
        const QList<pdfread::Word> words = pdfread::words(bytes);
        const auto pageNo = std::find_if(words.begin(), words.end(),
                                         [](const pdfread::Word &w) { return w.text == QStringLiteral("Page"); });
        QVERIFY(pageNo != words.end());
        // This shows that the layout used the sheet's width and not just that the page was
        // resized. On turned A4 the word must end beyond 842 - 120 = 722, which a foot laid out
        // for an upright sheet 595 wide could not reach.
        QVERIFY2(pageNo->box.right() > size.width() - 120, qPrintable(QString::number(pageNo->box.right())));
        pdfread::render(bytes, 0, 50,
                        QStringLiteral("report_sheet_%1_%2").arg(letter ? "letter" : "a4", landscape ? "landscape" : "portrait"));
    }

    // A turned sales report whose staff table grows row by row: wherever
    // "SALES LEDGER" falls near the first page's foot, the ledger's header
    // row and first sale are on its page.
    void theLedgerHeadingStaysWithTheLedger()
    {
        SalesReportData d;
        d.header = docHeader(QStringLiteral("Sales Report"));
        d.header.page = {.landscape = true};
        d.owner = true;
        d.totalRevenue = 13000;
        d.salesCount = 40;
        // References run from QV-101 to QV-140, all of the same length, so a search for "QV-101"
        // cannot match the start of another one. The factor is 1000.0 because a braced list
        // refuses to narrow a run-time int to a floating-point amount.
        for (int i = 1; i <= 40; ++i)
            d.ledger.append({at("2025-03-14T09:00:00"), QStringLiteral("QV-%1").arg(100 + i), QStringLiteral("Rice ×2"),
                             1000.0 * i, QStringLiteral("cash"), {}});
        QByteArray moved;
        // The staff list is kept between rounds and gains one row each time, which pushes the
        // ledger's heading a step further down. Going through the sizes one by one finds the break
        // wherever it falls, without the test having to know row heights.
        for (int staff = 1; staff <= 24; ++staff) {
            d.staff.append({QStringLiteral("Staff %1").arg(staff), 1, 1000});
            const QByteArray bytes = salesReportPdf(d);
            const QList<pdfread::Page> pages = pdfread::pages(bytes);
            // Takes the first page that holds the heading; -1 means it was not found at all.
            qsizetype heading = -1;
            for (qsizetype p = 0; p < pages.size() && heading < 0; ++p)
                if (pages[p].text.contains(QStringLiteral("SALES LEDGER")))
                    heading = p;
            QVERIFY(heading >= 0);
            // QV-101 is the first sale, so finding it on the heading's page proves that heading
            // and table were not parted. A heading left alone at a page's foot would have the sale
            // on the following page.
            QVERIFY2(pages[heading].text.contains(QStringLiteral("QV-101")),
                     qPrintable(QStringLiteral("%1 staff: the ledger's heading ends page %2").arg(staff).arg(heading + 1)));
            if (heading > 0 && moved.isEmpty())
                moved = bytes;
        }
        // Without this the test could pass while the heading never left the first page. If a
        // layout change makes all 24 staff rows fit above it, the loop has to run further. It also
        // ensures that the document drawn below has a second page.
        QVERIFY(!moved.isEmpty());
        pdfread::render(moved, 0, 50, QStringLiteral("report_ledger_heading_moved_page1"));
        pdfread::render(moved, 1, 50, QStringLiteral("report_ledger_heading_moved_page2"));
    }
};

// The class with Q_OBJECT is declared in this source and not in a header, so the generated moc
// code has to be included after it; without that the test's meta-object would be undefined at link
// time.
QTEST_MAIN(TestPeriodReportDocuments)
#include "tst_period_report_documents.moc"
