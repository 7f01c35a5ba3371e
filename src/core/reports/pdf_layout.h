#pragma once

// Our small layout layer for PDF documents, over QPainter and QPdfWriter.
// Sizes are in points (1/72 inch). A document is a page format, an optional
// header and footer drawn on every page, and a list of blocks that flow from
// top to bottom onto as many pages as they need; a table (and a column of
// blocks) continues on the next page between rows. The text font is the
// embedded DejaVu Sans (report_fonts.h), which has "₦", "—", "…", "✓" and "⚠".
//
// A document with a header, a table and totals (the report frame's blocks are
// in report_blocks.h):
//
//     pdf::Document doc = pdf::reportDocument(header);          // A4, header and footer on every page
//     doc.add(pdf::sectionTitle(QStringLiteral("Sales")));
//     pdf::Table table = pdf::reportTable({3, 1, 1.5}, {pdf::Align::left, pdf::Align::centre, pdf::Align::right},
//                                         {QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Total")});
//     for (const Line &line : lines)
//         table.addRow({line.name, QString::number(line.qty), pdf::naira(line.total)});
//     doc.add(table.block());
//     doc.add(pdf::plRow(QStringLiteral("Total"), pdf::naira(total), {.isTotal = true}));
//     const QByteArray bytes = doc.save();                       // throws when the PDF cannot be written
//
// Gather the figures from the store on the interface thread, then lay out
// and save on a worker, and open the PDF with its document (which a print
// lays out again on the printer) in the one preview
// (core/widgets/report_preview.h) from an action:
//
//     runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
//         const ReceiptData data = gatherReceipt(m_store, business, sale);   // interface thread
//         auto layout = [data] { return pdf::layOut(receiptLayout(data)); }; // GCC 12: a named local,
//         const pdf::LaidOut laid = co_await onWorker(std::move(layout));     // never a temporary here
//         if (!self) co_return;
//         co_await showPdfPreview(this, laid, title, pdf::receiptFileName(sale.ref));
//     });
//
// Blocks are immutable and shared (BlockPtr), so a builder may hand the same
// block to several places; everything here may run on any one thread at a time.

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFont;
class QPageLayout;
class QPagedPaintDevice;
class QPainter;
class QPaintDevice;

namespace pdf {

// The palette of documents.
namespace colour {
inline constexpr QRgb primary = 0xFF1E1B4B;
inline constexpr QRgb accent = 0xFFF59E0B;
inline constexpr QRgb accentBg = 0xFFFFFBEB;
inline constexpr QRgb profit = 0xFF10B981;
inline constexpr QRgb loss = 0xFFEF4444;
inline constexpr QRgb text1 = 0xFF0F172A;
inline constexpr QRgb text3 = 0xFF64748B;
inline constexpr QRgb text4 = 0xFF94A3B8;
inline constexpr QRgb border = 0xFFE2E8F0;
inline constexpr QRgb surface = 0xFFF8FAFC;
inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;
} // namespace colour

enum class Align { left, centre, right };

// How a text looks. An aggregate, so `{.size = 9, .bold = true, .colour = pdf::colour::text3}`.
struct TextStyle
{
    double size = 9; // points
    bool bold = false;
    bool italic = false;
    QRgb colour = colour::text1;
    Align align = Align::left;
    // Points between letters. PDF readers then take each letter for a word
    // ("S A L E S"), so documents leave it at 0.
    double letterSpacing = 0;
    bool singleLine = false;  // never wraps: a longer text ends in "…" at the edge of its width
};

// What blocks measure and paint with. While a document is measured the
// painter is null; sizes in and out are points.
class Canvas
{
public:
    Canvas(QPaintDevice *device, QPainter *painter);

    QFont font(const TextStyle &style) const;
    // The width of `text` on one line (its widest line when it has breaks).
    double textWidth(const QString &text, const TextStyle &style) const;
    // The height of `text` wrapped at `width` (one line's height for an empty text).
    double textHeight(const QString &text, const TextStyle &style, double width) const;

    void drawText(const QRectF &area, const QString &text, const TextStyle &style) const;
    void fillRect(const QRectF &area, QRgb fill) const;
    // A box with rounded corners; a border width of 0 draws no border.
    void drawBox(const QRectF &area, std::optional<QRgb> fill, QRgb border, double borderWidth, double radius) const;
    void drawLine(QPointF from, QPointF to, QRgb colour, double width) const;

    QPainter *painter() const { return m_painter; }
    // Device units per point; a painter coordinate is a point times this.
    double scale() const { return m_scale; }
    QRectF toDevice(const QRectF &area) const;

private:
    // Each style's font and its metrics on the device, made once per canvas
    // (a table asks them for every cell).
    struct Styled;
    struct Fonts;
    const Styled &styled(const TextStyle &style) const;

    QPaintDevice *m_device;
    QPainter *m_painter;
    double m_scale;
    std::shared_ptr<Fonts> m_fonts;
};

class Block;
using BlockPtr = std::shared_ptr<const Block>;

// One piece of a page: measured at a width, painted into an area.
class Block
{
public:
    virtual ~Block() = default;
    virtual double height(const Canvas &canvas, double width) const = 0;
    // The width it needs when it need not fill `maxWidth` (a text: its line);
    // blocks that fill their width answer `maxWidth`.
    virtual double naturalWidth(const Canvas &canvas, double maxWidth) const;
    virtual void paint(const Canvas &canvas, const QRectF &area) const = 0;

    // A block that may continue on the next page gives the part that fits in
    // `available` and the rest; none when nothing of it fits there (or it
    // never splits) and it moves to the next page whole.
    struct Split
    {
        BlockPtr head;
        BlockPtr tail;
    };
    virtual std::optional<Split> split(const Canvas &canvas, double width, double available) const;
    // Whether this is a page break.
    virtual bool breaksPage() const { return false; }
    // Whether it goes to the next page rather than end a page without the
    // start of the block after it (a heading and its table).
    virtual bool keepsWithNext() const { return false; }
};

// Text, wrapped at the width unless the style says single line; an explicit
// "\n" starts a new line. A word wider than the width is set smaller (to
// 70% of its size at least) and beyond that broken, never cut.
BlockPtr text(const QString &text, const TextStyle &style = {});
// Empty space.
BlockPtr gap(double height);
// A horizontal rule of `thickness`, centred in a band `band` high.
BlockPtr rule(double thickness, QRgb colour, double band = 16);
// Blocks one under the other; continues on the next page between them.
BlockPtr column(const QList<BlockPtr> &blocks);
// Blocks one under the other, each as wide as it needs, aligned within the width.
BlockPtr aligned(const BlockPtr &block, Align align);
// Two blocks side by side, tops aligned: `right` as wide as it needs (at
// most `rightShare` of the width, wrapping beyond), `left` the rest. Either
// may be null.
BlockPtr spread(const BlockPtr &left, const BlockPtr &right, double spacing = 8, double rightShare = 1.0);
// Two texts at the two ends of one row, in one style (either may be empty).
BlockPtr spreadText(const QString &left, const QString &right, const TextStyle &style);
// Blocks left to right at their natural widths, wrapping onto further lines.
BlockPtr flow(const QList<BlockPtr> &blocks, double spacing, double lineSpacing);
// A new page.
BlockPtr pageBreak();
// `block` kept on one page with the start of the block that follows it (at
// least the first row of a table): where that start would not fit below it,
// it begins the next page. Space at its top stays behind when it moves on.
BlockPtr keepWithNext(const BlockPtr &block);

struct BoxStyle
{
    std::optional<QRgb> fill;
    QRgb border = colour::border;
    double borderWidth = 0;
    double radius = 0;
    QMarginsF padding;
    // left: as wide as the width given; centre or right: as wide as its
    // content needs, placed so.
    Align align = Align::left;
    double width = 0;  // a fixed outer width when above 0
    double height = 0; // a fixed outer height when above 0 (content centred vertically)
};
// A block inside a box (fill, border, padding).
BlockPtr box(const BlockPtr &inner, const BoxStyle &style);

// A block that paints itself: its height at a width, and its painting.
BlockPtr custom(std::function<double(const Canvas &, double width)> height,
                std::function<void(const Canvas &, const QRectF &area)> paint);

// One cell of a table row, with its own style where it differs from the table's.
struct Cell
{
    QString text;
    std::optional<TextStyle> style;
    Cell(const QString &t) : text(t) {}
    Cell(const char *t) : text(QString::fromUtf8(t)) {}
    Cell(const QString &t, const TextStyle &s) : text(t), style(s) {}
};

// How a table looks; the report table is reportTable() in report_blocks.h.
struct TableLook
{
    bool ruled = true;               // grid lines on all sides and between all cells
    QRgb rule = colour::border;
    double ruleWidth = 0.5;
    std::optional<QRgb> headerFill = colour::primary;
    TextStyle header{.size = 9, .bold = true, .colour = colour::white};
    bool upperCaseHeader = true;
    TextStyle cell{.size = 9};
    bool shaded = true;              // every second data row filled `shade`
    QRgb shade = colour::surface;
    double padH = 6;
    double padV = 4;
};

// A table: relative column widths, one alignment per column (further cells
// are left-aligned), an optional header row (drawn again at the top of each
// page the table continues on), data rows that wrap their texts and split
// between pages.
class Table
{
public:
    Table(QList<double> widths, QList<Align> aligns, const TableLook &look = {});
    Table &setHeader(const QStringList &headers);
    Table &addRow(const QList<Cell> &cells);
    Table &addTextRow(const QStringList &cells);
    int rowCount() const { return int(m_rows.size()); }
    BlockPtr block() const;

private:
    QList<double> m_widths;
    QList<Align> m_aligns;
    TableLook m_look;
    QStringList m_header;
    QList<QList<Cell>> m_rows;
};

// A page: its size and margins. A roll page is as wide as the paper and as
// tall as its content.
// The sheet a document is laid out on: A4 or US Letter, upright or turned.
struct PageShape
{
    bool letter = false;
    bool landscape = false;
    friend bool operator==(const PageShape &, const PageShape &) = default;
};

struct PageFormat
{
    QSizeF size;
    QMarginsF margins;
    bool growsWithContent = false;

    static PageFormat a4(const QMarginsF &margins);
    // The sheet of `shape` with `margins` on every side.
    static PageFormat sheet(const PageShape &shape, const QMarginsF &margins);
    static PageFormat a4(double margin) { return a4(QMarginsF(margin, margin, margin, margin)); }
    // widthMm × 72 / 25.4 points wide, margins of 3 mm.
    static PageFormat roll(int widthMm);
};

inline constexpr double a4Width = 595.28;
inline constexpr double a4Height = 841.89;
inline constexpr double letterWidth = 612;
inline constexpr double letterHeight = 792;

class Document
{
public:
    explicit Document(const PageFormat &format);

    // Made for each page with its number (from 1) and the page count.
    using PagePart = std::function<BlockPtr(int page, int pageCount)>;
    void setHeader(PagePart header);
    void setFooter(PagePart footer);

    void add(const BlockPtr &block);
    void add(const QList<BlockPtr> &blocks);

    // Lays the document out and writes it; throws std::runtime_error when
    // it cannot. Slow for long documents: call it on a worker.
    QByteArray save() const;
    // The pages of the last save.
    int pageCount() const { return m_pageCount; }

    // The sheet a printer takes for this document: its page (A4 or Letter
    // when it is one, turned when wider than tall; a roll page as tall as
    // its content), with no margins of its own, since the document's pages
    // carry theirs.
    QPageLayout printLayout() const;
    // Lays the document out again on `printer` at the printer's resolution
    // and paints its pages `first` to `last` (from 1; `last` 0: to the end)
    // there as text and lines, as the saved PDF has them, each page scaled
    // down where the printer's sheet is smaller than it. Throws
    // std::runtime_error when the printer cannot be painted on. Slow for
    // long documents, as save() is: a worker may run it.
    void print(QPagedPaintDevice &printer, int first = 1, int last = 0) const;

private:
    // The blocks of each page and the page's size, as laid out on one device.
    struct Pages;
    Pages paginate(const Canvas &measure) const;
    void paintPage(const Canvas &canvas, const Pages &pages, int page) const;
    // save() without letting go of the thread's document fonts.
    QByteArray write() const;

    PageFormat m_format;
    PagePart m_header;
    PagePart m_footer;
    QList<BlockPtr> m_blocks;
    mutable int m_pageCount = 0;
};

// A document as written: its PDF, and the layout it was written from, which
// a printer lays out again at its own resolution (printing the PDF itself
// could only paint pictures of its pages).
struct LaidOut
{
    QByteArray pdf;
    std::shared_ptr<const Document> document;
};
// Writes `document` (as Document::save) and keeps it beside the bytes.
LaidOut layOut(const Document &document);

} // namespace pdf
