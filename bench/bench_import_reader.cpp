// What one workbook costs the import's reader: rows of a name and a
// quantity, with one more value in column B or far right in the last column
// a sheet has (XFD), which a reader that pads its rows pays for in every row.
// The goal: the 1,000 rows with the value in XFD (a 13 KB file) read well
// under a second and within 100 MB. `peak_rss_mb` is the process's peak
// resident memory after the case (run one case alone with
// --benchmark_filter to read it for that case).

#include "features/inventory/import_reader.h"

#include <benchmark/benchmark.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QBuffer>

#include <sys/resource.h>

namespace {

QByteArray zipped(const QList<std::pair<QString, QByteArray>> &parts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        qFatal("cannot make a zip");
    for (const auto &[name, content] : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, 9))
            qFatal("cannot add a part");
        file.write(content);
        file.close();
    }
    zip.close();
    return bytes;
}

// A workbook of `rows` data rows under a "Name,Qty" header, each with a
// third value in column `extra` ("C" or "XFD").
QByteArray workbook(int rows, const QByteArray &extra)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray sheet = "<?xml version=\"1.0\"?><worksheet " + ns
                       + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c>"
                         "<c r=\"B1\" t=\"inlineStr\"><is><t>Qty</t></is></c></row>";
    for (int r = 2; r <= rows + 1; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>Item " + n + "</t></is></c><c r=\"B"
                 + n + "\"><v>" + n + "</v></c><c r=\"" + extra + n + "\"><v>1</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    return zipped(
        {{QStringLiteral("_rels/.rels"),
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {QStringLiteral("xl/workbook.xml"), "<?xml version=\"1.0\"?><workbook " + ns
                                                 + "><sheets><sheet name=\"Items\" sheetId=\"1\" r:id=\"rId1\"/>"
                                                   "</sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_ReadWorkbook(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const bool far = state.range(1) != 0;
    const QByteArray bytes = workbook(rows, far ? QByteArray("XFD") : QByteArray("C"));
    state.SetLabel(QStringLiteral("%1 rows, value in %2, %3 KB")
                       .arg(rows)
                       .arg(far ? QStringLiteral("XFD") : QStringLiteral("C"))
                       .arg(bytes.size() / 1024)
                       .toStdString());
    for (auto _ : state) {
        const QList<ImportRow> read = importreader::parseInventoryFile(bytes, QStringLiteral("xlsx"));
        // The benchmark checks its own work: every row read, the last one whole.
        if (read.size() != rows || read.last().qty != rows + 1 || !read.last().valid()) {
            state.SkipWithError("the workbook was not read whole");
            break;
        }
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_ReadWorkbook)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
