/*
 * Builds each label as a box of fixed size and flows the boxes over pages in groups. The layout
 * function makes the document and the PDF function only saves it, so the layout can be examined
 * without writing bytes.
 */
#include "core/reports/barcode_labels.h"

#include "core/reports/ean13.h"
#include "core/reports/report_blocks.h"
#include "shared/utils/helpers.h"

namespace pdf {

namespace {

BlockPtr labelBlock(const LabelItem &label)
{
    const BlockPtr content = column({
        text(label.name, {.size = 8, .bold = true, .colour = colour::text1, .align = Align::centre, .singleLine = true}),
        gap(3),
        ean13(label.barcode, 150, 45, 7),
        gap(3),
        text(formatNaira(label.price), {.size = 9, .bold = true, .colour = colour::primary, .align = Align::centre}),
    });
    // The fixed size keeps the grid regular: three boxes and two gaps take 3 × 175 + 2 × 5 = 535
    // points across.
    return box(content, {.border = colour::text4,
                         .borderWidth = 1,
                         .padding = QMarginsF(6, 6, 6, 6),
                         .width = 175,
                         .height = 90});
}

} // namespace

pdf::Document barcodeLabelsLayout(const QList<LabelItem> &labels)
{
    Document doc(PageFormat::a4(20));
    // For 50 labels, first is 0, 24 and 48; mid() cuts the last group to 2.
    for (qsizetype first = 0; first < labels.size(); first += labelsPerPage) {
        QList<BlockPtr> page;
        for (const LabelItem &label : labels.mid(first, labelsPerPage))
            page.append(labelBlock(label));
        // Breaking before each later page leaves no blank page at the end.
        if (first > 0)
            doc.add(pageBreak());
        doc.add(flow(page, 5, 5));
    }
    return doc;
}

QByteArray barcodeLabelsPdf(const QList<LabelItem> &labels)
{
    return barcodeLabelsLayout(labels).save();
}

} // namespace pdf
