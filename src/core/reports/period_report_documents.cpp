/*
 * Turns gathered figures into printable business reports: sales, profit and loss, cash flow,
 * stock, combined locations, customers, expenses, production and POS. Each layout function starts
 * a document from the copied header, then appends summary cards, section titles, rows and tables
 * in reading order, so the order of the add calls is the order on the page. Totals come ready from
 * the data struct or its methods; little is worked out here beyond a few products, sums and
 * margins. The Pdf functions run the matching layout and save it to bytes. Nothing is shared
 * between calls, as each works only from its argument and a local document.
 */
#include "core/reports/period_report_documents.h"

#include "core/reports/period_report_data.h"
#include "core/reports/report_blocks.h"
#include "shared/utils/helpers.h"

namespace {

using pdf::Align;

// Copies field by field from the gathered header to the one the PDF frame takes, so a field added
// to both structs still stays off the page until it is copied here.
pdf::HeaderInfo frameHeader(const ReportHeader &header)
{
    pdf::HeaderInfo info;
    info.businessName = header.businessName;
    info.address = header.businessAddress;
    info.phone = header.phone;
    info.title = header.title;
    info.period = header.periodText;
    info.locationName = header.locationName;
    info.locationAddress = header.locationAddress;
    info.locationPhone = header.locationPhone;
    info.page = header.page;
    return info;
}

// Expects a value already scaled to percent and prints one decimal: 12.34 gives "12.3%", while a
// ratio of 0.5 would read "0.5%", not "50%".
QString percentText(double value)
{
    return QString::number(value, 'f', 1) + QLatin1Char('%');
}

// Plain digits with no grouping, so 12500 reads "12500". Taking qint64 lets list sizes and unit
// counts share it.
QString countText(qint64 value)
{
    return QString::number(value);
}

// Used in ledgers where the time of day tells rows apart; expense and production batch rows print
// formatDate alone.
QString dateTimeCell(const DateTime &time)
{
    return formatDate(time) + QLatin1Char(' ') + formatTime(time);
}

pdf::BlockPtr smallNote(const QString &text)
{
    return pdf::text(text, {.size = 8, .italic = true, .colour = pdf::colour::text4});
}

// Colours by the unrounded value, with the threshold itself counting as green. With greenFrom 20,
// a margin of 19.96 prints as "20.0%" but keeps the grey text colour.
pdf::BlockPtr marginNote(const QString &label, double value, double greenFrom)
{
    return pdf::text(label + percentText(value),
                     {.size = 9, .colour = value >= greenFrom ? pdf::colour::profit : pdf::colour::text3});
}

} // namespace

pdf::Document salesReportLayout(const SalesReportData &data)
{
    pdf::Document doc = pdf::reportDocument(frameHeader(data.header));
    // Kept as a named, non-const list because the commission item may still be appended before the
    // card is built. The empty third field is the small line under a figure, and the true after it
    // picks out the item.
    QList<pdf::SummaryItem> card = {{QStringLiteral("Total Revenue"), pdf::naira(data.totalRevenue), {}, true},
                                    {QStringLiteral("Cash Sales"), pdf::naira(data.cashTotal)},
                                    {QStringLiteral("Credit Sales"), pdf::naira(data.creditTotal)},
                                    {QStringLiteral("Transactions"), countText(data.salesCount)}};
    // One flag decides both the extra card item here and the POS section further down, so the two
    // appear together. It is also what makes dereferencing agentCommission valid in both places: a
    // missing or zero commission leaves it false.
    const bool commission = data.agentCommission && *data.agentCommission > 0;
    if (commission)
        card.append({QStringLiteral("POS Commission"), pdf::naira(*data.agentCommission)});
    // Must come after the append above, since the card is built from the list as it stands at this
    // call.
    doc.add(pdf::summaryCard(card));

    // The staff breakdown needs the owner flag as well as rows; for anyone else it is left out
    // with no sign that it exists.
    if (data.owner && !data.staff.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Sales by Staff")));
        pdf::Table table = pdf::reportTable({3, 1.5, 1.5}, {Align::left, Align::centre, Align::right},
                                            {QStringLiteral("Staff"), QStringLiteral("Transactions"),
                                             QStringLiteral("Revenue")});
        for (const ReportStaffStat &s : data.staff)
            table.addTextRow({s.staff, countText(s.transactions), pdf::naira(s.amount)});
        doc.add(table.block());
    }
    if (!data.topItems.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Top Items by Revenue")));
        pdf::Table table = pdf::reportTable({3, 1.5, 1.5}, {Align::left, Align::centre, Align::right},
                                            {QStringLiteral("Item"), QStringLiteral("Qty Sold"), QStringLiteral("Revenue")});
        for (const TopItem &item : data.topItems)
            table.addTextRow({item.name, countText(item.qty), pdf::naira(item.revenue)});
        doc.add(table.block());
    }
    // Reached only with a commission above zero. The transaction count is optional on its own, so
    // a missing one prints as 0 instead of hiding the section.
    if (commission) {
        doc.add(pdf::sectionTitle(QStringLiteral("POS / Agent Banking")));
        doc.add(pdf::summaryCard({{QStringLiteral("Transactions"), countText(data.agentTransactions.value_or(0))},
                                  {QStringLiteral("Commission Earned"), pdf::naira(*data.agentCommission), {}, true}}));
    }
    if (!data.ledger.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Sales Ledger")));
        // Widths, alignments and headings are matched by position, five of each, and every row
        // below must supply its five cells in the same order.
        pdf::Table table = pdf::reportTable(
            {1.8, 1.2, 3, 1.4, 0.8}, {Align::left, Align::left, Align::left, Align::right, Align::centre},
            {QStringLiteral("Date"), QStringLiteral("Ref"), QStringLiteral("Items"), QStringLiteral("Total"),
             QStringLiteral("Type")});
        // A row can grow to several lines: the Type and Ref cells get extra text joined with
        // newlines, so one sale stays one row.
        for (const ReportSaleLine &line : data.ledger) {
            QString type = paymentTypeLabel(line.paymentType);
            // A sale paid whole one way has that one part: the label says it all.
            const bool onePart = line.payments.size() == 1 && line.payments.first().mode == line.paymentType;
            // The label comes first, then one line per payment part. A sale of 5,000 paid as 3,000
            // and 2,000 in two modes shows its own label and then both modes with their amounts. A
            // single part whose mode differs from the sale's type is still listed. In the one-part
            // case the loop runs over an empty temporary list, which the range-for keeps alive.
            for (const SalePayment &part : onePart ? QList<SalePayment>() : line.payments)
                type += QLatin1Char('\n') + paymentTypeLabel(part.mode) + QLatin1Char(' ') + pdf::naira(part.amount);
            QString ref = line.ref;
            // Marks the row only. The sale's total still prints in full, in line with the note
            // below the table saying each one counts until it is voided.
            if (line.doubledWith)
                ref += QStringLiteral("\nPossible double sale");
            table.addTextRow({dateTimeCell(line.time), ref, line.itemsText, pdf::naira(line.total), type});
        }
        doc.add(table.block());
        // Stays inside the ledger branch because its text points to rows "marked above". The
        // number is taken from the data, not counted in the loop, so it has to agree with how many
        // lines carry doubledWith.
        if (data.doubledSales > 0)
            doc.add(smallNote(QStringLiteral("Possible double sale (%1 marked above): a phone held by two sales, "
                                             "sold on two computers. Each is counted until one is voided; void one "
                                             "if the customer paid only once.")
                                  .arg(data.doubledSales)));
    }
    return doc;
}

// Runs from revenue through cost of goods to expenses and the net bar. Lines and sections with
// nothing in them drop out, while the totals for revenue and net always print.
pdf::Document profitLossLayout(const ProfitLossData &data)
{
    pdf::Document doc = pdf::reportDocument(frameHeader(data.header));
    // Both are worked out once and reused in the card, the gross box and the closing bar, so the
    // same figure and the same sign test show in each place.
    const double gross = data.grossProfit();
    const double net = data.netProfit();
    // A loss reads in brackets wherever it shows, never as a plain figure.
    doc.add(pdf::summaryCard(
        {{QStringLiteral("Total Revenue"), pdf::naira(data.totalRevenue())},
         {QStringLiteral("Gross Profit"), pdf::signedNaira(gross), QStringLiteral("Margin: ") + percentText(data.grossMargin())},
         {QStringLiteral("Net Profit"), pdf::signedNaira(net), QStringLiteral("Margin: ") + percentText(data.netMargin()),
          net >= 0}}));

    doc.add(pdf::sectionTitle(QStringLiteral("Revenue")));
    // The three revenue rows print only when above zero. The Total Revenue row below has no such
    // test, so a period without income still shows a total.
    if (data.salesRevenue > 0)
        doc.add(pdf::plRow(QStringLiteral("Sales"), pdf::naira(data.salesRevenue)));
    if (data.agentCommission > 0)
        doc.add(pdf::plRow(QStringLiteral("POS Commission"), pdf::naira(data.agentCommission)));
    if (data.otherIncome > 0)
        doc.add(pdf::plRow(QStringLiteral("Other Income"), pdf::naira(data.otherIncome)));
    doc.add(pdf::thinDivider());
    doc.add(pdf::plRow(QStringLiteral("Total Revenue"), pdf::naira(data.totalRevenue()), {.isTotal = true}));
    doc.add(pdf::gap(8));

    // With no cost of goods the whole block goes, including the Gross Profit box and the Gross
    // Margin note. The gross figure is then seen only in the summary card.
    if (data.costOfGoods > 0) {
        doc.add(pdf::sectionTitle(QStringLiteral("Cost of Goods Sold (COGS)")));
        doc.add(pdf::plRow(QStringLiteral("Cost of items sold"), pdf::naira(data.costOfGoods)));
        doc.add(pdf::thinDivider());
        doc.add(pdf::plRow(QStringLiteral("Total COGS"), pdf::naira(data.costOfGoods), {.isTotal = true}));
        doc.add(pdf::gap(4));
        pdf::BoxStyle box;
        // Break-even counts as profit here: a gross of exactly 0 gets the accent fill and
        // isProfit, and only a figure below 0 gets the plain surface and isLoss.
        box.fill = gross >= 0 ? pdf::colour::accentBg : pdf::colour::surface;
        box.padding = QMarginsF(8, 5, 8, 5);
        doc.add(pdf::box(pdf::plRow(QStringLiteral("Gross Profit"), pdf::signedNaira(gross),
                                    {.isTotal = true, .isProfit = gross >= 0, .isLoss = gross < 0}),
                         box));
        doc.add(pdf::gap(4));
        // Gross margin turns green from 20 percent; the net margin at the end of the report uses a
        // lower bar of 10.
        doc.add(marginNote(QStringLiteral("Gross Margin: "), data.grossMargin(), 20));
        doc.add(pdf::gap(8));
    }
    // Rows keep the order of the data. The total is asked of operatingExpenses() and not summed
    // from the rows printed here.
    if (!data.expensesByCategory.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Operating Expenses")));
        for (const ReportAmount &row : data.expensesByCategory)
            doc.add(pdf::plRow(row.label, pdf::naira(row.amount)));
        doc.add(pdf::thinDivider());
        doc.add(pdf::plRow(QStringLiteral("Total Operating Expenses"), pdf::naira(data.operatingExpenses()),
                           {.isTotal = true}));
    }
    // Outside the expenses branch, so the closing bar keeps its spacing whether or not expenses
    // were listed.
    doc.add(pdf::gap(8));
    doc.add(pdf::accentDivider());
    doc.add(pdf::gap(4));
    // The caption covers both outcomes, so the bar relies on signedNaira and the net >= 0 flag to
    // tell a loss from a profit. A net of 0 is shown as profit.
    doc.add(pdf::netBar(QStringLiteral("NET PROFIT / (LOSS)"), pdf::signedNaira(net), net >= 0));
    doc.add(pdf::gap(4));
    doc.add(marginNote(QStringLiteral("Net Margin: "), data.netMargin(), 10));
    return doc;
}

// Laid out like the profit and loss report, but from money received and paid out: credit sales do
// not appear as such, only the payments received against credit.
pdf::Document cashFlowLayout(const CashFlowData &data)
{
    pdf::Document doc = pdf::reportDocument(frameHeader(data.header));
    const double net = data.net();
    doc.add(pdf::summaryCard({{QStringLiteral("Total Cash In"), pdf::naira(data.totalIn())},
                              {QStringLiteral("Total Cash Out"), pdf::naira(data.totalOut())},
                              {QStringLiteral("Net Cash Flow"), pdf::signedNaira(net),
                               net >= 0 ? QStringLiteral("Positive ✓") : QStringLiteral("Negative ⚠"), net >= 0}}));

    doc.add(pdf::sectionTitle(QStringLiteral("Cash Inflows (Operating Activities)")));
    // The fixed list sets the print order. The loop then drops any source that is not above zero,
    // so a shop without POS income gets no empty POS row.
    const QList<ReportAmount> inflows = {{QStringLiteral("Cash Sales"), data.cashSales},
                                         {QStringLiteral("Credit Payments Received"), data.creditPayments},
                                         {QStringLiteral("POS Commission"), data.agentCommission},
                                         {QStringLiteral("Other Income"), data.otherIncome}};
    for (const ReportAmount &row : inflows) {
        if (row.amount > 0)
            doc.add(pdf::plRow(row.label, pdf::naira(row.amount)));
    }
    doc.add(pdf::thinDivider());
    // Prints even when no inflow row did. The profit styling needs a total above zero, so an empty
    // period shows its zero plainly.
    doc.add(pdf::plRow(QStringLiteral("Total Cash Inflows"), pdf::naira(data.totalIn()),
                       {.isTotal = true, .isProfit = data.totalIn() > 0}));
    doc.add(pdf::gap(8));
    // No expense categories means no outflow section at all, not even its total; Total Cash Out in
    // the summary card still carries the figure.
    if (!data.expensesByCategory.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Cash Outflows (Operating Activities)")));
        for (const ReportAmount &row : data.expensesByCategory)
            doc.add(pdf::plRow(row.label, pdf::naira(row.amount)));
        doc.add(pdf::thinDivider());
        doc.add(pdf::plRow(QStringLiteral("Total Cash Outflows"), pdf::naira(data.totalOut()), {.isTotal = true}));
    }
    doc.add(pdf::gap(8));
    doc.add(pdf::accentDivider());
    doc.add(pdf::gap(4));
    doc.add(pdf::netBar(QStringLiteral("NET CASH FLOW"), pdf::signedNaira(net), net >= 0));
    doc.add(pdf::gap(12));
    // Padding and a thin border set the closing note apart from the figures. It is added on every
    // cash flow report, whatever the amounts.
    pdf::BoxStyle note;
    note.fill = pdf::colour::surface;
    note.borderWidth = 0.5;
    note.padding = QMarginsF(8, 8, 8, 8);
    doc.add(pdf::box(smallNote(QStringLiteral("Note: This is a simplified operating cash flow statement. Capital "
                                              "expenditure and financing activities are not tracked.")),
                     note));
    return doc;
}

namespace {

// Shared by the out of stock, low stock and full lists so that their columns match. Six widths,
// alignments and headings line up by position with six cells per row, so a new column means a
// change in all four.
pdf::BlockPtr stockTable(const QList<ReportStockLine> &lines)
{
    pdf::Table table = pdf::reportTable(
        {2.4, 1.6, 1.3, 1.3, 1.3, 1.5},
        {Align::left, Align::left, Align::centre, Align::right, Align::right, Align::right},
        {QStringLiteral("Product"), QStringLiteral("Category"), QStringLiteral("Qty"), QStringLiteral("Cost"),
         QStringLiteral("Selling"), QStringLiteral("Stock Value")});
    // Stock value is quantity times cost price, not selling price: 12 units costing 250 and
    // selling at 300 show 3,000. The unit is joined to the quantity as in "12 carton(s)".
    for (const ReportStockLine &line : lines)
        table.addTextRow({line.name, line.category, countText(line.qty) + QLatin1Char(' ') + line.unit + QStringLiteral("(s)"),
                          pdf::naira(line.costPrice), pdf::naira(line.sellingPrice), pdf::naira(line.qty * line.costPrice)});
    return table.block();
}

} // namespace

// Puts the lists that need action first, then the full list. Products in the card counts the rows
// of that full list, while Total Units comes from the data's own method.
pdf::Document stockReportLayout(const StockReportData &data)
{
    pdf::Document doc = pdf::reportDocument(frameHeader(data.header));
    doc.add(pdf::summaryCard({{QStringLiteral("Products"), countText(data.lines.size())},
                              {QStringLiteral("Total Units"), countText(data.totalUnits())},
                              {QStringLiteral("Stock Value (Cost)"), pdf::naira(data.valueAtCost()), {}, true},
                              {QStringLiteral("Stock Value (Selling)"), pdf::naira(data.valueAtSelling())}}));
    // The heading carries the row count. This section and the low stock one vanish when their
    // lists are empty, whereas the full list below is added regardless.
    if (!data.out.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Out of Stock (") + countText(data.out.size()) + QLatin1Char(')')));
        doc.add(stockTable(data.out));
    }
    if (!data.low.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Low Stock (") + countText(data.low.size()) + QLatin1Char(')')));
        doc.add(stockTable(data.low));
    }
    doc.add(pdf::sectionTitle(QStringLiteral("Full Stock List")));
    doc.add(stockTable(data.lines));
    return doc;
}

namespace {

// Money figures may be negative and go through signedNaira. Others are stored as a double but
// shown as counts, and the cast drops any fraction toward zero, so 7.9 would read "7". The
// highlight flag applies to the whole list, not to chosen items.
QList<pdf::SummaryItem> figureItems(const QList<ReportFigure> &figures, bool highlight)
{
    QList<pdf::SummaryItem> items;
    for (const ReportFigure &f : figures)
        items.append({f.label, f.money ? pdf::signedNaira(f.value) : countText(qint64(f.value)), {}, highlight});
    return items;
}

} // namespace

pdf::Document cascadedReportLayout(const CascadedReportData &data)
{
    pdf::Document doc = pdf::reportDocument(frameHeader(data.header));
    // One title and one card per section, in the order the data holds them, with the figures left
    // unhighlighted so that the grand total stands out.
    for (const ReportSection &section : data.sections) {
        doc.add(pdf::sectionTitle(section.name));
        // The presence test must come before the dereference. A missing line and an empty one are
        // treated alike, and the gap is added only with the text, so sections without it stay
        // tight.
        if (section.subLine && !section.subLine->isEmpty()) {
            doc.add(pdf::text(*section.subLine, {.size = 8, .colour = pdf::colour::text4}));
            doc.add(pdf::gap(4));
        }
        doc.add(pdf::summaryCard(figureItems(section.figures, false)));
    }
    // Printed even when there are no sections. Its figures are taken from grandTotal as gathered;
    // the sections above are not added up here.
    doc.add(pdf::sectionTitle(QStringLiteral("Grand Total — All Locations")));
    doc.add(pdf::summaryCard(figureItems(data.grandTotal, true)));
    return doc;
}

// Moves from the overall debt to its age, then to who owes it and what was paid in the period. The
// Debtors count is the length of the list printed below.
pdf::Document customerReportLayout(const CustomerReportData &data)
{
    pdf::Document doc = pdf::reportDocument(frameHeader(data.header));
    doc.add(pdf::summaryCard({{QStringLiteral("Total Outstanding"), pdf::naira(data.totalOutstanding), {}, true},
                              {QStringLiteral("Payments Received"), pdf::naira(data.paymentsReceived)},
                              {QStringLiteral("Debtors"), countText(data.debtors.size())}}));
    doc.add(pdf::sectionTitle(QStringLiteral("Aging Breakdown")));
    pdf::Table ageing = pdf::reportTable({3, 1.5, 1.5}, {Align::left, Align::centre, Align::right},
                                         {QStringLiteral("Bucket"), QStringLiteral("Customers"), QStringLiteral("Amount")});
    // The buckets arrive already grouped and labelled, so their limits are not decided here. The
    // table is added even when nobody owes anything.
    for (const ReportBucket &bucket : data.buckets)
        ageing.addTextRow({bucket.label, countText(bucket.customers), pdf::naira(bucket.amount)});
    doc.add(ageing.block());
    if (!data.debtors.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Debtors — Who Owes What")));
        pdf::Table table = pdf::reportTable(
            {2.5, 1.8, 0.9, 1.3, 1.5}, {Align::left, Align::left, Align::centre, Align::centre, Align::right},
            {QStringLiteral("Customer"), QStringLiteral("Phone"), QStringLiteral("Days"), QStringLiteral("Status"),
             QStringLiteral("Amount Owed")});
        // The phone is optional, and a dash fills its cell so that the later cells stay under
        // their own headings.
        for (const ReportDebtorLine &d : data.debtors)
            table.addTextRow({d.name, d.phone.value_or(QStringLiteral("—")), countText(d.days), d.status, pdf::naira(d.owed)});
        doc.add(table.block());
    }
    // The heading repeats the period because these rows belong to it.
    if (!data.payments.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Payments Received — ") + data.header.periodText));
        pdf::Table table = pdf::reportTable({1.8, 2.5, 1.2, 1.5}, {Align::left, Align::left, Align::centre, Align::right},
                                            {QStringLiteral("Date"), QStringLiteral("Customer"), QStringLiteral("Mode"),
                                             QStringLiteral("Amount")});
        for (const ReportCustomerPaymentLine &p : data.payments)
            table.addTextRow({dateTimeCell(p.time), p.customerName, paymentTypeLabel(p.mode), pdf::naira(p.amount)});
        doc.add(table.block());
    }
    return doc;
}

pdf::Document expenseReportLayout(const ExpenseReportData &data)
{
    pdf::Document doc = pdf::reportDocument(frameHeader(data.header));
    // Transactions and Categories are the lengths of the two lists below, so the card matches the
    // rows printed. The total is a separate field of the data.
    doc.add(pdf::summaryCard({{QStringLiteral("Total Expenses"), pdf::naira(data.total), {}, true},
                              {QStringLiteral("Transactions"), countText(data.lines.size())},
                              {QStringLiteral("Categories"), countText(data.categories.size())}}));
    if (!data.categories.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("By Category")));
        pdf::Table table = pdf::reportTable({3, 1.5}, {Align::left, Align::right},
                                            {QStringLiteral("Category"), QStringLiteral("Amount")});
        for (const ReportAmount &row : data.categories)
            table.addTextRow({row.label, pdf::naira(row.amount)});
        doc.add(table.block());
    }
    if (!data.lines.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Expense Ledger — ") + data.header.periodText));
        pdf::Table table = pdf::reportTable({1.3, 2.8, 1.6, 1.5}, {Align::left, Align::left, Align::left, Align::right},
                                            {QStringLiteral("Date"), QStringLiteral("Description"),
                                             QStringLiteral("Category"), QStringLiteral("Amount")});
        // Shows the date without a time of day, unlike the sales and POS ledgers.
        for (const ReportExpenseLine &line : data.lines)
            table.addTextRow({formatDate(line.date), line.description, line.category, pdf::naira(line.amount)});
        doc.add(table.block());
    }
    return doc;
}

pdf::Document productionReportLayout(const ProductionReportData &data)
{
    pdf::Document doc = pdf::reportDocument(frameHeader(data.header));
    const double revenue = data.totalRevenue();
    const double gross = data.grossProfit();
    // Stays empty without revenue, which avoids dividing by zero and leaves the card with no
    // margin line. With revenue of 200,000 and gross of 50,000 it reads "Margin: 25.0%".
    std::optional<QString> margin;
    if (revenue > 0)
        margin = QStringLiteral("Margin: ") + percentText(gross / revenue * 100);
    doc.add(pdf::summaryCard(
        {{QStringLiteral("Batches"), countText(data.runs.size())},
         {QStringLiteral("Units Produced"), countText(data.unitsProduced)},
         {QStringLiteral("Production Cost"), pdf::naira(data.productionCost()),
          QStringLiteral("Materials ") + pdf::naira(data.materials) + QStringLiteral(" + Other ") + pdf::naira(data.other)},
         {QStringLiteral("Gross Profit"), pdf::signedNaira(gross), margin, gross >= 0}}));
    if (!data.runs.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Production Batches")));
        pdf::Table table = pdf::reportTable(
            {1.6, 1.1, 1.8, 0.7, 1.2, 1.1, 1.2, 1.2, 1.3},
            {Align::left, Align::left, Align::left, Align::centre, Align::right, Align::right, Align::right,
             Align::right, Align::centre},
            {QStringLiteral("Batch No"), QStringLiteral("Date"), QStringLiteral("Item"), QStringLiteral("Qty"),
             QStringLiteral("Materials"), QStringLiteral("Other"), QStringLiteral("Total"), QStringLiteral("Cost/Unit"),
             QStringLiteral("Status")});
        for (const ReportProductionRunLine &run : data.runs) {
            // Awaiting means no quantity has been recorded; a recorded 0 is not awaiting and
            // prints as "0". The flag guards both the dereference and the costPerUnit() call, so a
            // batch without a quantity shows "-" in those cells while its costs so far still
            // print.
            const bool awaiting = !run.qtyProduced;
            table.addTextRow({run.batchNo, formatDate(run.date), run.itemName,
                              awaiting ? QStringLiteral("-") : countText(*run.qtyProduced), pdf::naira(run.materialsCost),
                              pdf::naira(run.otherCost), pdf::naira(run.materialsCost + run.otherCost),
                              awaiting ? QStringLiteral("-") : pdf::naira(run.costPerUnit()), run.status});
        }
        doc.add(table.block());
    }
    if (!data.products.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Production Cost vs Sales Revenue, by Product")));
        // Placed before the table because production cost and COGS sit side by side there and need
        // not agree.
        doc.add(smallNote(QStringLiteral("Cost of goods sold is tracked per product (its cost price at the time of sale), "
                                         "not traced to one specific batch — so this compares total production cost "
                                         "against total sales for each product in the period, not a batch-by-batch "
                                         "match.")));
        doc.add(pdf::gap(6));
        pdf::Table table = pdf::reportTable(
            {2.0, 1.0, 1.3, 0.8, 1.3, 1.2, 1.4, 1.0},
            {Align::left, Align::centre, Align::right, Align::centre, Align::right, Align::right, Align::right,
             Align::centre},
            {QStringLiteral("Product"), QStringLiteral("Produced"), QStringLiteral("Prod. Cost"), QStringLiteral("Sold"),
             QStringLiteral("Revenue"), QStringLiteral("COGS"), QStringLiteral("Gross Profit"), QStringLiteral("Margin")});
        // Gross profit subtracts the cost of goods sold, not the production cost. With revenue
        // 10,000, COGS 6,000 and production cost 9,000 the row shows 4,000, since units made in
        // the period may not all have been sold in it.
        for (const ReportProductCostLine &line : data.products)
            table.addTextRow({line.name, countText(line.unitsProduced), pdf::naira(line.productionCost),
                              countText(line.unitsSold), pdf::naira(line.revenue), pdf::naira(line.costOfGoods),
                              pdf::signedNaira(line.revenue - line.costOfGoods), percentText(line.marginPercent())});
        doc.add(table.block());
    }
    return doc;
}

pdf::Document posReportLayout(const PosReportData &data)
{
    pdf::Document doc = pdf::reportDocument(frameHeader(data.header));
    // Commission is the highlighted figure because it is what the business earns; volume is the
    // money that passed through.
    doc.add(pdf::summaryCard({{QStringLiteral("Commission Earned"), pdf::naira(data.commission), {}, true},
                              {QStringLiteral("Volume Transacted"), pdf::naira(data.volume)},
                              {QStringLiteral("Transactions"), countText(data.lines.size())}}));
    if (!data.types.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("By Transaction Type")));
        pdf::Table table = pdf::reportTable({2.2, 1.0, 1.6, 1.6}, {Align::left, Align::centre, Align::right, Align::right},
                                            {QStringLiteral("Type"), QStringLiteral("Count"), QStringLiteral("Volume"),
                                             QStringLiteral("Commission")});
        for (const ReportPosTypeStat &t : data.types)
            table.addTextRow({t.label, countText(t.count), pdf::naira(t.volume), pdf::naira(t.commission)});
        doc.add(table.block());
    }
    // Same owner rule as the sales report. Here the shared amount field holds commission, where
    // the sales report prints it as revenue.
    if (data.owner && !data.staff.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("By Staff")));
        pdf::Table table = pdf::reportTable({3, 1.5, 1.5}, {Align::left, Align::centre, Align::right},
                                            {QStringLiteral("Staff"), QStringLiteral("Transactions"),
                                             QStringLiteral("Commission")});
        for (const ReportStaffStat &s : data.staff)
            table.addTextRow({s.staff, countText(s.transactions), pdf::naira(s.amount)});
        doc.add(table.block());
    }
    if (!data.lines.isEmpty()) {
        doc.add(pdf::sectionTitle(QStringLiteral("Transaction Ledger — ") + data.header.periodText));
        pdf::Table table = pdf::reportTable(
            {1.8, 1.6, 1.6, 1.3, 1.3}, {Align::left, Align::left, Align::left, Align::right, Align::right},
            {QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Details"), QStringLiteral("Amount"),
             QStringLiteral("Commission")});
        // Detail is optional and falls back to "-", which keeps the five cells in step with the
        // headings.
        for (const ReportPosLine &line : data.lines)
            table.addTextRow({dateTimeCell(line.time), line.typeLabel, line.detail.value_or(QStringLiteral("-")),
                              pdf::naira(line.amount), pdf::naira(line.commission)});
        doc.add(table.block());
    }
    return doc;
}

// Like the other Pdf functions below, it saves a temporary layout and keeps only the bytes. A
// caller that also needs the document, say for a preview, should call the layout function and save
// that, which avoids laying it out twice.
QByteArray salesReportPdf(const SalesReportData &data)
{
    return salesReportLayout(data).save();
}

QByteArray profitLossPdf(const ProfitLossData &data)
{
    return profitLossLayout(data).save();
}

QByteArray cashFlowPdf(const CashFlowData &data)
{
    return cashFlowLayout(data).save();
}

QByteArray stockReportPdf(const StockReportData &data)
{
    return stockReportLayout(data).save();
}

QByteArray cascadedReportPdf(const CascadedReportData &data)
{
    return cascadedReportLayout(data).save();
}

QByteArray customerReportPdf(const CustomerReportData &data)
{
    return customerReportLayout(data).save();
}

QByteArray expenseReportPdf(const ExpenseReportData &data)
{
    return expenseReportLayout(data).save();
}

QByteArray productionReportPdf(const ProductionReportData &data)
{
    return productionReportLayout(data).save();
}

QByteArray posReportPdf(const PosReportData &data)
{
    return posReportLayout(data).save();
}
