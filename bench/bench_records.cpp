// How long the records take to read a stored sale and to write the texts that
// every list on screen shows, for the lists of thousands of rows the screens
// rebuild after each refresh.

#include "shared/models/sale.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

// The figures agree with each other: a line is 2 × 1500 = 3000, and with no discount or VAT the
// sale's total is 3000 per line, so 20 lines give 60,000.
QJsonObject saleRow(int lines)
{
    QJsonArray items;
    for (int i = 0; i < lines; ++i) {
        items.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("item-%1").arg(i)},
            {QStringLiteral("name"), QStringLiteral("Peak Milk 400g")},
            {QStringLiteral("qty"), 2},
            {QStringLiteral("price"), 1500.0},
            {QStringLiteral("cost_price"), 1200.0},
            {QStringLiteral("total"), 3000.0},
            {QStringLiteral("is_service"), false},
        });
    }
    return QJsonObject{
        {QStringLiteral("id"), generateId()},
        {QStringLiteral("biz_id"), QStringLiteral("biz-1")},
        {QStringLiteral("ref"), QStringLiteral("QV12345678ABC")},
        {QStringLiteral("items"), items},
        {QStringLiteral("total"), 3000.0 * lines},
        {QStringLiteral("discount"), 0.0},
        {QStringLiteral("vat_amount"), 0.0},
        {QStringLiteral("type"), QStringLiteral("cash")},
        {QStringLiteral("payments"), QJsonArray()},
        {QStringLiteral("staff_id"), QStringLiteral("u-1")},
        {QStringLiteral("voided"), 0},
        {QStringLiteral("created_at"), QStringLiteral("2025-03-05T09:07:00.000")},
    };
}

void BM_SaleFromRow(benchmark::State &state)
{
    // Built once before the loop, so the cost of making the JSON and the new id stays out of the
    // timing; each pass reads the same row.
    const QJsonObject row = saleRow(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Sale::fromJson(row));
}
// One line against twenty: the difference between the two times, divided by 19, is roughly what
// one more line costs to read.
BENCHMARK(BM_SaleFromRow)->Arg(1)->Arg(20);

void BM_FormatNaira(benchmark::State &state)
{
    double amount = 1234567.89;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatNaira(amount));
        // Each pass formats a different amount (1234567.89, then 1234568.89), so a remembered last
        // result could not answer for the work.
        amount += 1;
    }
}
BENCHMARK(BM_FormatNaira);

void BM_ParseTime(benchmark::State &state)
{
    // Six fraction digits, where the sale row's `created_at` has three.
    const QString text = QStringLiteral("2025-03-05T09:07:00.000123");
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTime::parse(text));
}
BENCHMARK(BM_ParseTime);

} // namespace

BENCHMARK_MAIN();
