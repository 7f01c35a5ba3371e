/*
 * Lays blocks out on pages and draws them to PDF bytes or to a printer. Sizes are in points
 * throughout; Canvas turns them into device dots, and one without a painter only measures. A block
 * answers its height for a width, may split itself at a page's foot, and paints into the area it
 * is given. Document::paginate() measures its blocks and deals them out to pages, then paintPage()
 * draws one page from that result. Measuring and painting must use the same device resolution and
 * the same widths, or text wraps differently from the height reserved for it.
 */
#include "core/reports/pdf_layout.h"

#include "core/reports/report_fonts.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <deque>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace pdf {

namespace {

// Room for rounding between a measured width and the same text drawn in it.
constexpr double widthSlack = 0.5;
// Documents are written at this resolution; text is measured at it too.
constexpr int writerDpi = 1200;

Qt::Alignment qtAlign(Align align)
{
    switch (align) {
    case Align::centre:
        return Qt::AlignHCenter;
    case Align::right:
        return Qt::AlignRight;
    case Align::left:
        break;
    }
    return Qt::AlignLeft;
}

// With 40 used of 100 available from 10, centre gives 40 and right gives 70. Nothing is clamped,
// so content wider than its room starts left of it when centred or set right.
double placeX(Align align, double left, double available, double used)
{
    switch (align) {
    case Align::centre:
        return left + (available - used) / 2;
    case Align::right:
        return left + available - used;
    case Align::left:
        break;
    }
    return left;
}

// A word wider than its line is set smaller, down to this share of its size;
// beyond that it is broken where the line ends.
constexpr double smallestShare = 0.7;

// A text as it is set in a width (device units): one line in its own font
// when it fits there, else wrapped between words in a font made smaller
// when one word alone is wider than the line, so no text runs past its
// width or is cut.
struct SetText
{
    QFont font;
    bool oneLine = false;
    QString text; // for a text layout: line breaks as line separators
};

// The metrics must be those of the same font on the target device, as the width is in device
// units. When the text fits on one line the answer carries no text, and the caller draws the one
// it already has.
SetText setIn(const QFont &font, const QFontMetricsF &metrics, const QString &text, double width)
{
    const bool breaks = text.contains(QLatin1Char('\n'));
    if (!breaks && metrics.horizontalAdvance(text) <= width)
        return {font, true, {}};
    double widest = 0;
    qsizetype start = -1;
    // Finds the widest single word. The loop goes one step past the end so that a word closing the
    // text is measured too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text[i].isSpace();
        if (!blank && start < 0)
            start = i;
        else if (blank && start >= 0) {
            widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, i - start)));
            start = -1;
        }
    }
    SetText set{font, false, text};
    // QTextLayout does not break at a newline character, only at a line separator.
    set.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (widest > width) {
        // A little under the exact share, so the word fits after rounding.
        const double share = std::max(smallestShare, width / widest * 0.99);
        // The whole text is set smaller, not just the wide word. A word of 200 in a width of 150
        // gives 0.7425 of the size; a word of 300 would need 0.495, so it stays at 0.7 and
        // layOutLines() breaks it.
        set.font.setPointSizeF(font.pointSizeF() * share);
    }
    return set;
}

// Lays `layout` out in lines `width` wide, breaking inside a word only where
// the word alone is wider than the line; answers the height, lines `leading`
// apart as QPainter::drawText sets them.
double layOutLines(QTextLayout &layout, Qt::Alignment align, double width, double leading)
{
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (int n = 0;; ++n) {
        QTextLine line = layout.createLine();
        // createLine() answers an invalid line once the text is used up, which ends the loop.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The leading goes between lines only, so three lines carry it twice.
        if (n > 0)
            y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// A text has no split of its own, so a long paragraph moves to the next page as a whole. Text
// meant to run across pages has to be given as several blocks.
class TextBlock final : public Block
{
public:
    TextBlock(QString text, TextStyle style) : m_text(std::move(text)), m_style(style) {}
    double height(const Canvas &canvas, double width) const override
    {
        return canvas.textHeight(m_text, m_style, width);
    }
    double naturalWidth(const Canvas &canvas, double maxWidth) const override
    {
        // The slack keeps a text on one line when it is later drawn in exactly the width answered
        // here; without it rounding could wrap the last word.
        return std::min(maxWidth, canvas.textWidth(m_text, m_style) + widthSlack);
    }
    void paint(const Canvas &canvas, const QRectF &area) const override { canvas.drawText(area, m_text, m_style); }

private:
    QString m_text;
    TextStyle m_style;
};

class GapBlock final : public Block
{
public:
    explicit GapBlock(double height) : m_height(height) {}
    double height(const Canvas &, double) const override { return m_height; }
    // A width of 0 is what marks a gap as empty for showsSomething(). A column made only of gaps
    // also comes to 0.
    double naturalWidth(const Canvas &, double) const override { return 0; }
    void paint(const Canvas &, const QRectF &) const override {}
    // Space at the foot of a page is not carried to the next one.
    std::optional<Split> split(const Canvas &, double, double available) const override
    {
        // The tail is null, so the rest of the gap is dropped: a gap of 50 with 30 left fills the
        // 30 and the next page starts without it. The room can be a hair below 0 because
        // paginate() lets a page run over by 0.001.
        return Split{std::make_shared<GapBlock>(std::max(0.0, available)), nullptr};
    }

private:
    double m_height;
};

// The band is the height taken on the page and the line runs through its middle, so the thickness
// does not move what follows.
class RuleBlock final : public Block
{
public:
    RuleBlock(double thickness, QRgb colour, double band) : m_thickness(thickness), m_colour(colour), m_band(band) {}
    double height(const Canvas &, double) const override { return m_band; }
    void paint(const Canvas &canvas, const QRectF &area) const override
    {
        const double y = area.top() + m_band / 2;
        canvas.drawLine({area.left(), y}, {area.right(), y}, m_colour, m_thickness);
    }

private:
    double m_thickness;
    QRgb m_colour;
    double m_band;
};

class ColumnBlock final : public Block
{
public:
    explicit ColumnBlock(QList<BlockPtr> blocks) : m_blocks(std::move(blocks)) {}
    double height(const Canvas &canvas, double width) const override
    {
        double sum = 0;
        for (const BlockPtr &b : m_blocks)
            sum += b->height(canvas, width);
        return sum;
    }
    // The widest child decides, which lets a column shrink to its content inside an aligned block,
    // a box or a spread.
    double naturalWidth(const Canvas &canvas, double maxWidth) const override
    {
        double widest = 0;
        for (const BlockPtr &b : m_blocks)
            widest = std::max(widest, b->naturalWidth(canvas, maxWidth));
        return widest;
    }
    void paint(const Canvas &canvas, const QRectF &area) const override
    {
        double y = area.top();
        for (const BlockPtr &b : m_blocks) {
            const double h = b->height(canvas, area.width());
            b->paint(canvas, QRectF(area.left(), y, area.width(), h));
            y += h;
        }
    }
    std::optional<Split> split(const Canvas &canvas, double width, double available) const override
    {
        // Keeps the children that fit whole, then offers the first that does not the room that
        // remains. With heights 20, 30 and 40 in 60, the third is asked to split at 10; if it
        // cannot, the head is the first two and the tail the third.
        double used = 0;
        for (qsizetype i = 0; i < m_blocks.size(); ++i) {
            const double h = m_blocks[i]->height(canvas, width);
            if (used + h <= available)
                used += h;
            else {
                QList<BlockPtr> head = m_blocks.mid(0, i);
                QList<BlockPtr> tail = m_blocks.mid(i + 1);
                if (auto inner = m_blocks[i]->split(canvas, width, available - used)) {
                    if (inner->head)
                        head.append(inner->head);
                    if (inner->tail)
                        tail.prepend(inner->tail);
                } else {
                    tail.prepend(m_blocks[i]);
                }
                // Nothing can stay on this page. Answering none tells the caller to move the whole
                // column on, instead of leaving an empty part behind.
                if (head.isEmpty())
                    return std::nullopt;
                return Split{std::make_shared<ColumnBlock>(head),
                             tail.isEmpty() ? nullptr : std::make_shared<ColumnBlock>(tail)};
            }
        }
        return Split{std::make_shared<ColumnBlock>(m_blocks), nullptr};
    }

private:
    QList<BlockPtr> m_blocks;
};

// Gives the inner block just its natural width and places it in the area. Height and painting both
// measure at that same width, so the text inside wraps alike in both.
class AlignedBlock final : public Block
{
public:
    AlignedBlock(BlockPtr inner, Align align) : m_inner(std::move(inner)), m_align(align) {}
    double height(const Canvas &canvas, double width) const override
    {
        return m_inner->height(canvas, m_inner->naturalWidth(canvas, width));
    }
    double naturalWidth(const Canvas &canvas, double maxWidth) const override
    {
        return m_inner->naturalWidth(canvas, maxWidth);
    }
    void paint(const Canvas &canvas, const QRectF &area) const override
    {
        const double w = m_inner->naturalWidth(canvas, area.width());
        const double x = placeX(m_align, area.left(), area.width(), w);
        m_inner->paint(canvas, QRectF(x, area.top(), w, m_inner->height(canvas, w)));
    }

private:
    BlockPtr m_inner;
    Align m_align;
};

class SpreadBlock final : public Block
{
public:
    SpreadBlock(BlockPtr left, BlockPtr right, double spacing, double rightShare)
        : m_left(std::move(left)), m_right(std::move(right)), m_spacing(spacing), m_rightShare(rightShare)
    {
    }
    // Either side may be null; the taller one sets the height and both start at the top.
    double height(const Canvas &canvas, double width) const override
    {
        const auto [lw, rw] = widths(canvas, width);
        return std::max(m_left ? m_left->height(canvas, lw) : 0.0, m_right ? m_right->height(canvas, rw) : 0.0);
    }
    double naturalWidth(const Canvas &canvas, double maxWidth) const override
    {
        const double lw = m_left ? m_left->naturalWidth(canvas, maxWidth) : 0;
        const double rw = m_right ? m_right->naturalWidth(canvas, maxWidth) : 0;
        return std::min(maxWidth, lw + rw + (m_left && m_right ? m_spacing : 0));
    }
    void paint(const Canvas &canvas, const QRectF &area) const override
    {
        const auto [lw, rw] = widths(canvas, area.width());
        if (m_left)
            m_left->paint(canvas, QRectF(area.left(), area.top(), lw, m_left->height(canvas, lw)));
        if (m_right)
            m_right->paint(canvas, QRectF(area.right() - rw, area.top(), rw, m_right->height(canvas, rw)));
    }

private:
    std::pair<double, double> widths(const Canvas &canvas, double width) const
    {
        // The right side is measured first and capped at its share; the left takes what remains.
        // In a width of 500 with a share of 0.6 and a spacing of 12, a right side of 120 leaves
        // 368 for the left, and one that wants 400 gets at most 300.
        const double rw = m_right ? m_right->naturalWidth(canvas, width * std::clamp(m_rightShare, 0.0, 1.0)) : 0;
        const double lw = std::max(0.0, width - rw - (m_left && m_right ? m_spacing : 0));
        return {lw, rw};
    }

    BlockPtr m_left;
    BlockPtr m_right;
    double m_spacing;
    double m_rightShare;
};

class FlowBlock final : public Block
{
public:
    FlowBlock(QList<BlockPtr> blocks, double spacing, double lineSpacing)
        : m_blocks(std::move(blocks)), m_spacing(spacing), m_lineSpacing(lineSpacing)
    {
    }
    double height(const Canvas &canvas, double width) const override
    {
        double total = 0;
        for (const Line &line : lines(canvas, width))
            total += line.height;
        // The line spacing goes between lines only, so a single line adds none.
        const qsizetype count = lines(canvas, width).size();
        return total + (count > 1 ? double(count - 1) * m_lineSpacing : 0.0);
    }
    // This is the width with everything on one line, cut to the room there is.
    double naturalWidth(const Canvas &canvas, double maxWidth) const override
    {
        double sum = 0;
        for (const BlockPtr &b : m_blocks)
            sum += b->naturalWidth(canvas, maxWidth);
        sum += m_blocks.size() > 1 ? double(m_blocks.size() - 1) * m_spacing : 0.0;
        return std::min(maxWidth, sum);
    }
    void paint(const Canvas &canvas, const QRectF &area) const override
    {
        double y = area.top();
        for (const Line &line : lines(canvas, area.width())) {
            double x = area.left();
            for (const auto &[block, w] : line.items) {
                block->paint(canvas, QRectF(x, y, w, block->height(canvas, w)));
                x += w + m_spacing;
            }
            y += line.height + m_lineSpacing;
        }
    }

private:
    struct Line
    {
        QList<std::pair<BlockPtr, double>> items;
        // The width taken so far, including the spacing between the items.
        double used = 0;
        double height = 0;
    };
    // Fills lines from the left and starts a new one when the next block no longer fits. Three
    // blocks of 60 with a spacing of 10 in a width of 140 give a line of two (130) and a line of
    // one. Height and painting both call this, so they agree on the breaks.
    QList<Line> lines(const Canvas &canvas, double width) const
    {
        QList<Line> result;
        for (const BlockPtr &b : m_blocks) {
            const double w = b->naturalWidth(canvas, width);
            // The first block on a line is placed without a test, so a block as wide as the room
            // still gets a line. The 0.01 absorbs rounding in the summed widths.
            if (result.isEmpty() || (!result.last().items.isEmpty() && result.last().used + m_spacing + w > width + 0.01))
                result.append(Line{});
            Line &line = result.last();
            if (!line.items.isEmpty())
                line.used += m_spacing;
            line.items.append({b, w});
            line.used += w;
            line.height = std::max(line.height, b->height(canvas, w));
        }
        return result;
    }

    QList<BlockPtr> m_blocks;
    double m_spacing;
    double m_lineSpacing;
};

// Takes no room itself. It acts when paginate() takes it from the queue, so it has to be added to
// the document directly and not inside a column, which looks at heights alone.
class PageBreakBlock final : public Block
{
public:
    double height(const Canvas &, double) const override { return 0; }
    void paint(const Canvas &, const QRectF &) const override {}
    bool breaksPage() const override { return true; }
};

// Whether `block` shows anything (empty space shows nothing).
bool showsSomething(const Canvas &canvas, const BlockPtr &block, double width)
{
    // Judged by natural width and not by height, because a gap has height but no width. A block
    // that keeps the default natural width counts as showing something.
    return block && block->naturalWidth(canvas, width) > 0;
}

class KeepWithNextBlock final : public Block
{
public:
    explicit KeepWithNextBlock(BlockPtr inner) : m_inner(std::move(inner)) {}
    double height(const Canvas &canvas, double width) const override { return m_inner->height(canvas, width); }
    double naturalWidth(const Canvas &canvas, double maxWidth) const override
    {
        return m_inner->naturalWidth(canvas, maxWidth);
    }
    void paint(const Canvas &canvas, const QRectF &area) const override { m_inner->paint(canvas, area); }
    // It never ends a page itself: only the space at its top stays behind,
    // and the rest goes on with what follows it.
    std::optional<Split> split(const Canvas &canvas, double width, double) const override
    {
        // Asking with no room at all lets only leading space go to the head. A column of a 12
        // point gap and a heading gives an empty gap as head and the heading as tail, so the next
        // page starts with the heading and not with the gap.
        auto parts = m_inner->split(canvas, width, 0);
        // Refuses when nothing is left to carry on, or when the head would leave a visible part of
        // the heading behind. paginate() then moves the block whole.
        if (!parts || !parts->tail || showsSomething(canvas, parts->head, width))
            return std::nullopt;
        // Wrapped again, or the heading would lose its tie to what follows once it is back in the
        // queue.
        parts->tail = std::make_shared<KeepWithNextBlock>(parts->tail);
        return parts;
    }
    bool keepsWithNext() const override { return true; }

private:
    BlockPtr m_inner;
};

// Draws a frame and puts the inner block inside its padding; without an inner block only the frame
// is drawn. A box does not split, so it moves to the next page as one piece.
class BoxBlock final : public Block
{
public:
    BoxBlock(BlockPtr inner, BoxStyle style) : m_inner(std::move(inner)), m_style(std::move(style)) {}
    double height(const Canvas &canvas, double width) const override
    {
        // A fixed height wins over the content, which is then not measured here.
        if (m_style.height > 0)
            return m_style.height;
        const double outer = outerWidth(canvas, width);
        return innerHeight(canvas, outer) + m_style.padding.top() + m_style.padding.bottom();
    }
    double naturalWidth(const Canvas &canvas, double maxWidth) const override
    {
        if (m_style.width > 0)
            return std::min(maxWidth, m_style.width);
        const double pads = m_style.padding.left() + m_style.padding.right();
        // The padding is taken off before the content is measured and added back after, so the
        // content wraps as it will inside the frame.
        return std::min(maxWidth, (m_inner ? m_inner->naturalWidth(canvas, maxWidth - pads) : 0) + pads);
    }
    void paint(const Canvas &canvas, const QRectF &area) const override
    {
        const double outer = outerWidth(canvas, area.width());
        const double h = height(canvas, area.width());
        const QRectF boxArea(placeX(m_style.align, area.left(), area.width(), outer), area.top(), outer, h);
        canvas.drawBox(boxArea, m_style.fill, m_style.border, m_style.borderWidth, m_style.radius);
        if (!m_inner)
            return;
        const QRectF inside = boxArea.marginsRemoved(m_style.padding);
        const double ih = m_inner->height(canvas, inside.width());
        // In a fixed height the content is centred: 20 points of text in 40 points of inside start
        // 10 down. Otherwise the box was sized to its content, which starts at the top.
        const double y = m_style.height > 0 ? inside.top() + (inside.height() - ih) / 2 : inside.top();
        m_inner->paint(canvas, QRectF(inside.left(), y, inside.width(), ih));
    }

private:
    // A left-aligned box without a width fills the line. A centred or right-aligned one shrinks to
    // its content, since at full width there would be nothing to align.
    double outerWidth(const Canvas &canvas, double width) const
    {
        if (m_style.width > 0)
            return std::min(width, m_style.width);
        if (m_style.align == Align::left)
            return width;
        return naturalWidth(canvas, width);
    }
    double innerHeight(const Canvas &canvas, double outer) const
    {
        const double innerWidth = outer - m_style.padding.left() - m_style.padding.right();
        return m_inner ? m_inner->height(canvas, innerWidth) : 0;
    }

    BlockPtr m_inner;
    BoxStyle m_style;
};

// Both functions are kept and called later, the height one possibly several times. It must give
// the same answer for the same canvas and width, and whatever the functions capture has to live as
// long as the block.
class CustomBlock final : public Block
{
public:
    CustomBlock(std::function<double(const Canvas &, double)> height,
                std::function<void(const Canvas &, const QRectF &)> paint)
        : m_height(std::move(height)), m_paint(std::move(paint))
    {
    }
    double height(const Canvas &canvas, double width) const override { return m_height(canvas, width); }
    void paint(const Canvas &canvas, const QRectF &area) const override { m_paint(canvas, area); }

private:
    std::function<double(const Canvas &, double)> m_height;
    std::function<void(const Canvas &, const QRectF &)> m_paint;
};

// The rows [from, to) of a table, with its header row when `withHeader`.
class TableBlock final : public Block
{
public:
    // Held once and shared by all the parts split() makes of a table, so a part costs two row
    // numbers and not a copy of its rows.
    struct Data
    {
        // Relative weights and not points; columnWidths() scales them to the width of the table.
        QList<double> widths;
        QList<Align> aligns;
        TableLook look;
        QStringList header;
        QList<QList<Cell>> rows;

        // The rows as measured at one width and scale (every page of a
        // document lays a table out at the same ones): each row is measured
        // once, the tops of the rows summed, so that the height of any run
        // of rows, and so a page, costs the same whatever page it is.
        // Blocks run on one thread at a time, so this needs no lock.
        struct Measured
        {
            // No real table has a width of -1, so the first call of measure() is sure to do the
            // work.
            double width = -1;
            double scale = 0;
            double header = 0;
            std::vector<double> tops; // tops[r]: the rows above row r together; one more than the rows
        };
        // The parts hold the data as const, yet measuring happens in const methods, so this member
        // alone may change.
        mutable Measured measured;
    };
    // The header test reads m_data and not the argument, which has been moved from by then. This
    // needs m_data to stay the first member declared, as members are set in that order.
    TableBlock(std::shared_ptr<const Data> data, qsizetype from, qsizetype to, bool withHeader)
        : m_data(std::move(data)), m_from(from), m_to(to), m_withHeader(withHeader && !m_data->header.isEmpty())
    {
    }

    double height(const Canvas &canvas, double width) const override
    {
        const Data::Measured &m = measure(canvas, width);
        // Rows of 10, 12 and 14 have the tops 0, 10, 22 and 36, so rows 1 and 2 together take 36 -
        // 10 = 26 without a loop.
        return (m_withHeader ? m.header : 0) + (m.tops[size_t(m_to)] - m.tops[size_t(m_from)]);
    }

    void paint(const Canvas &canvas, const QRectF &area) const override
    {
        const QList<double> cols = columnWidths(area.width());
        const TableLook &look = m_data->look;
        double y = area.top();
        // Collects the tops while painting, because the grid goes over the fills and the text and
        // so has to be drawn last.
        QList<double> rowTops;
        if (m_withHeader) {
            const double h = measure(canvas, area.width()).header;
            if (look.headerFill)
                canvas.fillRect(QRectF(area.left(), y, area.width(), h), *look.headerFill);
            paintCells(canvas, area.left(), y, cols, headerCells(), h, true);
            rowTops.append(y);
            y += h;
        }
        const Data::Measured &m = measure(canvas, area.width());
        for (qsizetype r = m_from; r < m_to; ++r) {
            const double h = m.tops[size_t(r) + 1] - m.tops[size_t(r)];
            // The row number is counted from the start of the whole table, so the shading
            // alternates on across a page break and does not start over.
            if (look.shaded && (r % 2) == 1)
                canvas.fillRect(QRectF(area.left(), y, area.width(), h), look.shade);
            paintCells(canvas, area.left(), y, cols, m_data->rows[r], h, false);
            rowTops.append(y);
            y += h;
        }
        if (!look.ruled || rowTops.isEmpty())
            return;
        // The grid: every row's top, the bottom, and every column's sides.
        for (double top : rowTops)
            canvas.drawLine({area.left(), top}, {area.right(), top}, look.rule, look.ruleWidth);
        canvas.drawLine({area.left(), y}, {area.right(), y}, look.rule, look.ruleWidth);
        double x = area.left();
        canvas.drawLine({x, rowTops.first()}, {x, y}, look.rule, look.ruleWidth);
        // The weights fill the full width, so the last of these lines falls on the table's right
        // edge.
        for (double w : cols) {
            x += w;
            canvas.drawLine({x, rowTops.first()}, {x, y}, look.rule, look.ruleWidth);
        }
    }

    std::optional<Split> split(const Canvas &canvas, double width, double available) const override
    {
        const Data::Measured &m = measure(canvas, width);
        // The header counts against the room, so a page takes only the rows that fit below it.
        // Rows are not divided.
        double used = m_withHeader ? m.header : 0;
        qsizetype r = m_from;
        while (r < m_to) {
            const double h = m.tops[size_t(r) + 1] - m.tops[size_t(r)];
            if (used + h > available)
                break;
            used += h;
            ++r;
        }
        if (r == m_from)
            return std::nullopt; // not even one row: the whole table moves on
        // The head keeps its own setting, while the tail asks for the header again so that it
        // repeats on the next page. The constructor turns that off for a table without a header.
        return Split{std::make_shared<TableBlock>(m_data, m_from, r, m_withHeader),
                     r < m_to ? std::make_shared<TableBlock>(m_data, r, m_to, true) : nullptr};
    }

private:
    // Weights of 2, 1 and 1 in a width of 400 give 200, 100 and 100. Weights that sum to 0 give
    // columns of 0 instead of a division by zero.
    QList<double> columnWidths(double width) const
    {
        const double sum = std::accumulate(m_data->widths.begin(), m_data->widths.end(), 0.0);
        QList<double> cols;
        for (double w : m_data->widths)
            cols.append(sum > 0 ? width * w / sum : 0);
        return cols;
    }
    QList<Cell> headerCells() const
    {
        QList<Cell> cells;
        for (const QString &h : m_data->header)
            cells.append(Cell(m_data->look.upperCaseHeader ? h.toUpper() : h));
        return cells;
    }
    // A cell's own style replaces the table's as a whole, except for the alignment, which comes
    // from the column. A column without an alignment is set left.
    TextStyle cellStyle(const Cell &cell, qsizetype column, bool header) const
    {
        TextStyle style = cell.style ? *cell.style : (header ? m_data->look.header : m_data->look.cell);
        style.align = column < m_data->aligns.size() ? m_data->aligns[column] : Align::left;
        return style;
    }
    // Goes through the columns and not the cells. A missing cell is measured as empty text, which
    // is one line high, so a short row keeps a full line's height; cells beyond the last column
    // are ignored.
    double cellsHeight(const Canvas &canvas, double width, const QList<Cell> &cells, bool header) const
    {
        const QList<double> cols = columnWidths(width);
        const TableLook &look = m_data->look;
        double tallest = 0;
        for (qsizetype c = 0; c < cols.size(); ++c) {
            const QString text = c < cells.size() ? cells[c].text : QString();
            const TextStyle style = c < cells.size() ? cellStyle(cells[c], c, header) : look.cell;
            // Must be the same inner width as in paintCells(), or the text would wrap to more
            // lines than the row has room for.
            tallest = std::max(tallest, canvas.textHeight(text, style, std::max(1.0, cols[c] - 2 * look.padH)));
        }
        return tallest + 2 * look.padV;
    }
    // The reference points into the shared data: a later call with another width or scale
    // overwrites what it shows, so it should not be kept past such a call.
    const Data::Measured &measure(const Canvas &canvas, double width) const
    {
        Data::Measured &m = m_data->measured;
        // Exact comparison is enough, as a small difference merely costs one more measuring. The
        // scale belongs to the key because text measures a little differently at another
        // resolution.
        if (m.width == width && m.scale == canvas.scale() && m.tops.size() == size_t(m_data->rows.size()) + 1)
            return m;
        m.width = width;
        m.scale = canvas.scale();
        m.header = m_data->header.isEmpty() ? 0 : cellsHeight(canvas, width, headerCells(), true);
        m.tops.assign(size_t(m_data->rows.size()) + 1, 0.0);
        // Each top is the one before plus the height of its row, so the last entry is the height
        // of all the rows together.
        for (qsizetype r = 0; r < m_data->rows.size(); ++r)
            m.tops[size_t(r) + 1] = m.tops[size_t(r)] + cellsHeight(canvas, width, m_data->rows[r], false);
        return m;
    }
    void paintCells(const Canvas &canvas, double left, double top, const QList<double> &cols,
                    const QList<Cell> &cells, double height, bool header) const
    {
        const TableLook &look = m_data->look;
        double x = left;
        for (qsizetype c = 0; c < cols.size(); ++c) {
            if (c < cells.size()) {
                const QRectF area(x + look.padH, top + look.padV, std::max(1.0, cols[c] - 2 * look.padH),
                                  height - 2 * look.padV);
                canvas.drawText(area, cells[c].text, cellStyle(cells[c], c, header));
            }
            // Moves on for a missing cell too, so the cells after it stay in their own columns.
            x += cols[c];
        }
    }

    std::shared_ptr<const Data> m_data;
    // The range is half open: m_to is the first row that is not part of this block.
    qsizetype m_from;
    qsizetype m_to;
    bool m_withHeader;
};

} // namespace

// Canvas

struct Canvas::Styled
{
    // These four values are the key of the cache. Colour, alignment and the single-line setting
    // are left out because they change neither the font nor its metrics.
    double size;
    bool bold;
    bool italic;
    double letterSpacing;
    QFont font;
    QFontMetricsF metrics;
};

struct Canvas::Fonts
{
    // Held by pointer so that a reference from styled() stays good when a new style makes the
    // vector grow.
    std::vector<std::unique_ptr<Styled>> styles;
};

// The scale is device dots per point: 1200 dpi gives 1200 / 72, about 16.67. The painter may be
// null; the drawing methods then do nothing.
Canvas::Canvas(QPaintDevice *device, QPainter *painter)
    : m_device(device), m_painter(painter), m_scale(device->logicalDpiY() / 72.0), m_fonts(std::make_shared<Fonts>())
{
}

const Canvas::Styled &Canvas::styled(const TextStyle &style) const
{
    // A plain search will do, as a document uses few distinct styles. It comes before the font is
    // built because making metrics is the costly part.
    for (const auto &s : m_fonts->styles) {
        if (s->size == style.size && s->bold == style.bold && s->italic == style.italic
            && s->letterSpacing == style.letterSpacing)
            return *s;
    }
    const QFont f = font(style);
    // The metrics are made for the device itself, so they are in its dots. Metrics made without it
    // would follow the screen's resolution and not match the drawn text.
    m_fonts->styles.push_back(std::unique_ptr<Styled>(
        new Styled{style.size, style.bold, style.italic, style.letterSpacing, f, QFontMetricsF(f, m_device)}));
    return *m_fonts->styles.back();
}

QFont Canvas::font(const TextStyle &style) const
{
    loadFonts();
    QFont f(fontFamily());
    f.setPointSizeF(style.size);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    // Hinting fits glyphs to the dot grid and so changes their widths with the resolution; without
    // it the text keeps its proportions on any device.
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: a reader of the PDF would find "ﬀ" in "Staff".
    f.setStyleStrategy(QFont::PreferNoShaping);
    // Absolute spacing is counted in device dots, so points are scaled first: 0.5 points at 1200
    // dpi are about 8.3 dots.
    if (style.letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing * m_scale);
    return f;
}

double Canvas::textWidth(const QString &text, const TextStyle &style) const
{
    const QFontMetricsF &metrics = styled(style).metrics;
    double widest = 0;
    // Only line breaks in the text itself count here; nothing is wrapped. The widest line decides,
    // and the result goes back from dots to points.
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest / m_scale;
}

double Canvas::textHeight(const QString &text, const TextStyle &style, double width) const
{
    const Styled &styledFont = styled(style);
    const QFontMetricsF &metrics = styledFont.metrics;
    // Empty text still measures one line, although drawText() draws nothing for it. Table rows
    // with blank cells rely on this to keep their height.
    if (style.singleLine || text.isEmpty())
        return metrics.height() / m_scale;
    // Keeps the width above zero for the layout when a column or the side of a spread has shrunk
    // to nothing.
    const double room = std::max(1.0, width) * m_scale;
    const SetText set = setIn(styledFont.font, metrics, text, room);
    if (set.oneLine)
        return metrics.height() / m_scale;
    QTextLayout layout(set.text, set.font, m_device);
    // The leading is that of the font as set, which may be the smaller one. The result is at least
    // one line of the full size, so a text that was only made smaller keeps the height of its
    // neighbours.
    return std::max(layOutLines(layout, qtAlign(style.align), room, QFontMetricsF(set.font, m_device).leading()),
                    metrics.height()) / m_scale;
}

QRectF Canvas::toDevice(const QRectF &area) const
{
    return QRectF(area.left() * m_scale, area.top() * m_scale, area.width() * m_scale, area.height() * m_scale);
}

// Takes the same steps as textHeight(), with the same font, width and leading, so the lines break
// where they were measured. A change to one of the two has to be made in the other.
void Canvas::drawText(const QRectF &area, const QString &text, const TextStyle &style) const
{
    if (!m_painter || text.isEmpty())
        return;
    const Styled &styledFont = styled(style);
    const QFontMetricsF &metrics = styledFont.metrics;
    m_painter->save();
    // This is the full-size font; a wrapped text is drawn through its layout, which carries its
    // own and perhaps smaller one.
    m_painter->setFont(styledFont.font);
    m_painter->setPen(QColor::fromRgba(style.colour));
    const QRectF target = toDevice(area);
    const int flags = int(qtAlign(style.align) | Qt::AlignTop);
    if (style.singleLine) {
        // A line too long for its width ends in "…" at its right edge.
        m_painter->drawText(target, flags | Qt::TextSingleLine,
                            metrics.elidedText(text, Qt::ElideRight, target.width()));
        m_painter->restore();
        return;
    }
    const SetText set = setIn(styledFont.font, metrics, text, std::max(1.0, target.width()));
    if (set.oneLine) {
        // Wrapped text may need a little more height than measured at the end.
        QRectF room = target;
        room.setHeight(target.height() + 1000 * m_scale);
        // Draws the text as passed in, since setIn() leaves its own text empty for a single line.
        m_painter->drawText(room, flags | Qt::TextSingleLine, text);
    } else {
        QTextLayout layout(set.text, set.font, m_device);
        layOutLines(layout, qtAlign(style.align), std::max(1.0, target.width()),
                    QFontMetricsF(set.font, m_device).leading());
        // The alignment is already inside the layout, which was given the full width, so it is
        // drawn from the left edge for centred and right-aligned text too.
        layout.draw(m_painter, target.topLeft());
    }
    m_painter->restore();
}

void Canvas::fillRect(const QRectF &area, QRgb fill) const
{
    if (m_painter)
        m_painter->fillRect(toDevice(area), QColor::fromRgba(fill));
}

void Canvas::drawBox(const QRectF &area, std::optional<QRgb> fill, QRgb border, double borderWidth,
                     double radius) const
{
    if (!m_painter)
        return;
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing);
    m_painter->setBrush(fill ? QBrush(QColor::fromRgba(*fill)) : QBrush(Qt::NoBrush));
    // A pen of width 0 would still draw a hairline in Qt, so having no border needs an explicit
    // empty pen.
    if (borderWidth > 0)
        m_painter->setPen(QPen(QColor::fromRgba(border), borderWidth * m_scale));
    else
        m_painter->setPen(Qt::NoPen);
    // The border lies inside the area.
    const double inset = borderWidth / 2;
    // A stroke is centred on its path, so the path moves in by half the border: a box 100 wide
    // with a border of 2 is stroked along 98 and its outer edge falls on 100.
    const QRectF target = toDevice(area.adjusted(inset, inset, -inset, -inset));
    if (radius > 0)
        m_painter->drawRoundedRect(target, radius * m_scale, radius * m_scale);
    else
        m_painter->drawRect(target);
    m_painter->restore();
}

void Canvas::drawLine(QPointF from, QPointF to, QRgb colour, double width) const
{
    if (!m_painter)
        return;
    m_painter->save();
    // Flat ends stop the line exactly at its two points; Qt's default square ends would stick out
    // by half the width at a table's corners.
    m_painter->setPen(QPen(QColor::fromRgba(colour), width * m_scale, Qt::SolidLine, Qt::FlatCap));
    m_painter->drawLine(QPointF(from.x() * m_scale, from.y() * m_scale), QPointF(to.x() * m_scale, to.y() * m_scale));
    m_painter->restore();
}

// Blocks

double Block::naturalWidth(const Canvas &, double maxWidth) const
{
    // By default a block wants all the width there is. Inside a flow such a block therefore takes
    // a line of its own.
    return maxWidth;
}

std::optional<Block::Split> Block::split(const Canvas &, double, double) const
{
    // By default a block cannot be divided, so paginate() moves it to the next page as a whole.
    return std::nullopt;
}

BlockPtr text(const QString &text, const TextStyle &style)
{
    return std::make_shared<TextBlock>(text, style);
}

BlockPtr gap(double height)
{
    return std::make_shared<GapBlock>(height);
}

BlockPtr rule(double thickness, QRgb colour, double band)
{
    return std::make_shared<RuleBlock>(thickness, colour, band);
}

BlockPtr column(const QList<BlockPtr> &blocks)
{
    // Null entries are dropped here, so callers may pass an optional part as null. ColumnBlock
    // itself uses each entry without a check.
    QList<BlockPtr> present;
    for (const BlockPtr &b : blocks)
        if (b)
            present.append(b);
    return std::make_shared<ColumnBlock>(present);
}

// The block must not be null, as AlignedBlock uses it unchecked.
BlockPtr aligned(const BlockPtr &block, Align align)
{
    return std::make_shared<AlignedBlock>(block, align);
}

BlockPtr spread(const BlockPtr &left, const BlockPtr &right, double spacing, double rightShare)
{
    return std::make_shared<SpreadBlock>(left, right, spacing, rightShare);
}

// The style's own alignment is replaced on both sides. An empty text becomes a null side, which
// takes no width and no spacing from the other.
BlockPtr spreadText(const QString &left, const QString &right, const TextStyle &style)
{
    TextStyle l = style;
    l.align = Align::left;
    TextStyle r = style;
    r.align = Align::right;
    return spread(left.isEmpty() ? nullptr : text(left, l), right.isEmpty() ? nullptr : text(right, r));
}

// Unlike column() this drops nothing, so the list must hold no null entries.
BlockPtr flow(const QList<BlockPtr> &blocks, double spacing, double lineSpacing)
{
    return std::make_shared<FlowBlock>(blocks, spacing, lineSpacing);
}

BlockPtr pageBreak()
{
    return std::make_shared<PageBreakBlock>();
}

BlockPtr keepWithNext(const BlockPtr &block)
{
    // Null passes through, as column() and Document::add() leave it out.
    return block ? std::make_shared<KeepWithNextBlock>(block) : nullptr;
}

BlockPtr box(const BlockPtr &inner, const BoxStyle &style)
{
    return std::make_shared<BoxBlock>(inner, style);
}

BlockPtr custom(std::function<double(const Canvas &, double)> height,
                std::function<void(const Canvas &, const QRectF &)> paint)
{
    return std::make_shared<CustomBlock>(std::move(height), std::move(paint));
}

// Table

Table::Table(QList<double> widths, QList<Align> aligns, const TableLook &look)
    : m_widths(std::move(widths)), m_aligns(std::move(aligns)), m_look(look)
{
}

Table &Table::setHeader(const QStringList &headers)
{
    m_header = headers;
    return *this;
}

Table &Table::addRow(const QList<Cell> &cells)
{
    m_rows.append(cells);
    return *this;
}

Table &Table::addTextRow(const QStringList &cells)
{
    QList<Cell> row;
    for (const QString &c : cells)
        row.append(Cell(c));
    return addRow(row);
}

// Copies the table into the block's data, so rows added afterwards do not appear in a block
// already made, and one Table can serve for several blocks.
BlockPtr Table::block() const
{
    auto data = std::make_shared<TableBlock::Data>(TableBlock::Data{m_widths, m_aligns, m_look, m_header, m_rows});
    return std::make_shared<TableBlock>(data, 0, data->rows.size(), true);
}

// Pages

PageFormat PageFormat::a4(const QMarginsF &margins)
{
    return PageFormat{QSizeF(a4Width, a4Height), margins, false};
}

PageFormat PageFormat::sheet(const PageShape &shape, const QMarginsF &margins)
{
    // The named sizes are upright; a landscape sheet swaps the two sides before the margins apply,
    // so the body gets the longer side as its width.
    QSizeF size = shape.letter ? QSizeF(letterWidth, letterHeight) : QSizeF(a4Width, a4Height);
    if (shape.landscape)
        size.transpose();
    return PageFormat{size, margins, false};
}

PageFormat PageFormat::roll(int widthMm)
{
    // Millimetres become points at 72 to the 25.4 mm of an inch: the margin of 3 mm is about 8.5
    // points and a roll of 80 mm is about 226.8 wide. The height of 0 stands until paginate()
    // knows how long the content is.
    const double margin = 3 * 72 / 25.4;
    return PageFormat{QSizeF(widthMm * 72 / 25.4, 0), QMarginsF(margin, margin, margin, margin), true};
}

Document::Document(const PageFormat &format) : m_format(format) {}

void Document::setHeader(PagePart header)
{
    m_header = std::move(header);
}

void Document::setFooter(PagePart footer)
{
    m_footer = std::move(footer);
}

void Document::add(const BlockPtr &block)
{
    // Null blocks are skipped, so a section that is absent can be added without a test, and
    // paginate() may use each block unchecked.
    if (block)
        m_blocks.append(block);
}

void Document::add(const QList<BlockPtr> &blocks)
{
    for (const BlockPtr &b : blocks)
        add(b);
}

QByteArray Document::save() const
{
    // The writer's fonts at its 1,200 dpi are made for documents alone:
    // once the document is written (or failed), a worker lets them go.
    struct Release
    {
        ~Release() { releaseThreadFonts(); }
    } release;
    // By the time the fonts are let go, write() has returned or thrown, and its painter, writer
    // and canvas are gone. Releasing inside write() would come while they still hold fonts.
    return write();
}

namespace {

// Whether the start of `block` (all of it, or the part it gives up to a
// page's foot) fits in `room`. Empty space counts as no start.
bool startsIn(const Canvas &measure, const BlockPtr &block, double width, double room)
{
    // A page break counts as fitting, since nothing has to stand below the heading then. The 0.001
    // is the same allowance paginate() gives.
    if (block->breaksPage() || block->height(measure, width) <= room + 0.001)
        return true;
    // For a table this asks for room for its header and first row, the least it can leave on a
    // page.
    const auto parts = block->split(measure, width, room);
    return parts && showsSomething(measure, parts->head, width);
}

} // namespace

// The result of paginate(): what stands on each page and how high it is. It is valid for the
// resolution it was measured at.
struct Document::Pages
{
    struct Placed
    {
        BlockPtr block;
        // Kept from measuring, so paintPage() places the blocks by the same heights that decided
        // the page breaks.
        double height;
    };
    QList<QList<Placed>> pages;
    double width = 0;
    double headerHeight = 0;
    // The final page size, which for a roll includes the height found by laying it out.
    QSizeF size;
};

Document::Pages Document::paginate(const Canvas &measure) const
{
    Pages laid;
    const double width = m_format.size.width() - m_format.margins.left() - m_format.margins.right();
    laid.width = width;
    // The number of pages is not known yet, so header and footer are measured as page 1 of 1 and
    // this height is set aside on each page. They should come out equally high for any page
    // number, or they meet the body.
    laid.headerHeight = m_header ? m_header(1, 1)->height(measure, width) : 0;
    const double footerHeight = m_footer ? m_footer(1, 1)->height(measure, width) : 0;
    // A roll has no foot to reach, so its content does not break by itself.
    const double bodyHeight = m_format.growsWithContent
                                  ? std::numeric_limits<double>::max()
                                  : m_format.size.height() - m_format.margins.top() - m_format.margins.bottom() -
                                        laid.headerHeight - footerHeight;

    QList<QList<Pages::Placed>> &pages = laid.pages;
    pages.append(QList<Pages::Placed>());
    double used = 0;
    // A queue open at the front: the tail of a split block goes back there and is the next one
    // laid, which keeps the order.
    std::deque<BlockPtr> queue(m_blocks.begin(), m_blocks.end());
    const auto newPage = [&] {
        pages.append(QList<Pages::Placed>());
        used = 0;
    };
    while (!queue.empty()) {
        const BlockPtr block = queue.front();
        queue.pop_front();
        if (block->breaksPage()) {
            // A break on a page that is still empty is ignored, so a break at the start of the
            // document or two in a row leave no blank page.
            if (!pages.last().isEmpty())
                newPage();
            continue;
        }
        const double h = block->height(measure, width);
        // The small allowance keeps a block that fills the page exactly from being pushed on by
        // rounding in the sum.
        if (used + h <= bodyHeight + 0.001) {
            // Looks ahead by one block. The test for a page with content is what ends this: on the
            // new page the same block comes first and is placed even if its follower does not fit,
            // where it would otherwise be moved on without end.
            if (block->keepsWithNext() && !queue.empty() && !pages.last().isEmpty()
                && !startsIn(measure, queue.front(), width, bodyHeight - used - h)) {
                // A heading never ends a page without what it heads: it
                // begins the next one, its space above left behind here.
                const auto parts = block->split(measure, width, bodyHeight - used);
                if (parts && parts->tail) {
                    if (parts->head)
                        pages.last().append({parts->head, parts->head->height(measure, width)});
                    // The tail is the heading without its leading space, and it still keeps with
                    // the next block.
                    queue.push_front(parts->tail);
                } else {
                    queue.push_front(block);
                }
                newPage();
                continue;
            }
            pages.last().append({block, h});
            used += h;
            continue;
        }
        if (auto parts = block->split(measure, width, bodyHeight - used)) {
            if (parts->head) {
                const double headHeight = parts->head->height(measure, width);
                pages.last().append({parts->head, headHeight});
                used += headHeight;
            }
            // The tail is measured again on the new page and may split again, which is how a long
            // table runs over many pages.
            if (parts->tail)
                queue.push_front(parts->tail);
            newPage();
            continue;
        }
        if (pages.last().isEmpty()) {
            // Taller than a whole page and no way to split it: it is cut at the foot.
            pages.last().append({block, h});
            newPage();
            continue;
        }
        // On the fresh page the block gets one more try: it fits, it splits, or it is taller than
        // the page and is placed above as it is. So it is not put back here a second time.
        newPage();
        queue.push_front(block);
    }
    // A split gap or a page break at the end leaves an empty last page, which is dropped. The
    // first page stays, so even a document without blocks has one page.
    while (pages.size() > 1 && pages.last().isEmpty())
        pages.removeLast();

    laid.size = m_format.size;
    // Only now is the length of a roll known: 400 points of content between margins of 8.5,
    // without header or footer, make a page 417 high.
    if (m_format.growsWithContent)
        laid.size.setHeight(m_format.margins.top() + laid.headerHeight + used + footerHeight + m_format.margins.bottom());
    return laid;
}

// The page is counted from 0 here, while the header and footer functions get it counted from 1.
// The canvas must have the resolution the pages were laid out at.
void Document::paintPage(const Canvas &canvas, const Pages &laid, int page) const
{
    const double left = m_format.margins.left();
    const double width = laid.width;
    const int count = int(laid.pages.size());
    if (m_header) {
        // Built anew for each page, now with the real number and count. The body starts below the
        // height measured in paginate(), not below this header's own.
        const BlockPtr header = m_header(page + 1, count);
        header->paint(canvas, QRectF(left, m_format.margins.top(), width, header->height(canvas, width)));
    }
    double y = m_format.margins.top() + laid.headerHeight;
    for (const Pages::Placed &placed : laid.pages[page]) {
        placed.block->paint(canvas, QRectF(left, y, width, placed.height));
        y += placed.height;
    }
    if (m_footer) {
        const BlockPtr footer = m_footer(page + 1, count);
        const double fh = footer->height(canvas, width);
        // Measured from the foot of the page upwards, so the footer rests on the bottom margin
        // however little the page holds.
        footer->paint(canvas, QRectF(left, laid.size.height() - m_format.margins.bottom() - fh, width, fh));
    }
}

QByteArray Document::write() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Set before the first Canvas is made, because the canvas takes its scale from the device
    // once, in its constructor.
    writer.setResolution(writerDpi);
    writer.setCreator(QString());
    // The margins are part of the page format and are added by paintPage(); margins of the writer
    // would shift everything a second time.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Laid out without a painter, because the page size has to be set before painting begins and a
    // roll's height comes out of this step.
    const Pages laid = paginate(Canvas(&writer, nullptr));
    m_pageCount = int(laid.pages.size());

    // The writer keeps the page's size in whole points.
    writer.setPageSize(QPageSize(laid.size, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));

    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("The document could not be written.");
    // A second canvas on the same writer has the same resolution and metrics as the one that
    // measured, so the heights in `laid` hold.
    const Canvas canvas(&writer, &painter);
    for (int p = 0; p < m_pageCount; ++p) {
        // Starting the painter opens the first page, so only the later ones are asked for.
        if (p > 0)
            writer.newPage();
        paintPage(canvas, laid, p);
    }
    // Ending the painter finishes the PDF, so the bytes are complete only after this, and a
    // failure here must not pass as a document.
    if (!painter.end())
        throw std::runtime_error("The document could not be written.");
    buffer.close();
    return bytes;
}

QPageLayout Document::printLayout() const
{
    loadFonts();
    QSizeF size = m_format.size;
    // Other formats know their size already; only a roll is laid out here, on a writer that is
    // measured with and not painted on.
    if (m_format.growsWithContent) {
        // The content's height as the saved PDF has it.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(writerDpi);
        size = paginate(Canvas(&writer, nullptr)).size;
    }
    const bool turned = size.width() > size.height();
    // Page sizes are named upright, so a turned sheet is matched by its swapped sides and the
    // orientation given apart: 842 x 595 is looked up as 595 x 842, found to be A4 and answered as
    // landscape.
    const QSizeF upright = turned ? size.transposed() : size;
    // A4 and Letter by name, so the printer picks its own sheet; any other
    // page (a roll) exactly as it is.
    const QPageSize named(upright, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    const bool standard = named.id() == QPageSize::A4 || named.id() == QPageSize::Letter;
    const QPageSize page = standard ? named : QPageSize(upright, QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(page, turned ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

// Pages are counted from 1 and both ends are included; a `last` of 0 or less means up to the end.
void Document::print(QPagedPaintDevice &printer, int first, int last) const
{
    // As for save(): a worker lets go of the fonts it made at the printer's resolution.
    struct Release
    {
        ~Release() { releaseThreadFonts(); }
    } release;
    loadFonts();
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not be started.");
    const Canvas canvas(&printer, &painter);
    // Laid out afresh at the printer's resolution; a result measured at the writer's 1200 dpi
    // would not match the text widths here.
    const Pages laid = paginate(canvas);
    m_pageCount = int(laid.pages.size());
    // Of 5 pages, 3 and 0 print 3 to 5, while 4 and 2 print page 4 alone. `first` is settled
    // before it serves as the lower bound for `last`, and paginate() leaves at least one page, so
    // neither range is ever reversed.
    first = std::clamp(first, 1, m_pageCount);
    last = last <= 0 ? m_pageCount : std::clamp(last, first, m_pageCount);

    // The page where the printer paints, in its dots; the document's page
    // in the same dots at the printer's resolution.
    const QRectF sheet = printer.pageLayout().paintRectPixels(printer.logicalDpiX());
    const QSizeF page(laid.size.width() * canvas.scale(), laid.size.height() * canvas.scale());
    // One factor for both directions keeps the proportions, and the 1.0 keeps a small page from
    // being enlarged. A page 4960 dots wide on 4720 printable ones is drawn at about 0.95.
    const double fit = std::min({1.0, sheet.width() / page.width(), sheet.height() / page.height()});
    for (int p = first; p <= last; ++p) {
        if (p > first && !printer.newPage())
            throw std::runtime_error("The printer could not start a new page.");
        // Saved and restored around each page, or the scale would multiply from one page to the
        // next.
        painter.save();
        // A difference below a thousandth comes from rounding and is left alone.
        if (fit < 0.999)
            painter.scale(fit, fit);
        paintPage(canvas, laid, p - 1);
        painter.restore();
    }
    // The last of the output may be sent only here, so a failure at the end is reported too.
    if (!painter.end())
        throw std::runtime_error("The document could not be printed.");
}

LaidOut layOut(const Document &document)
{
    // Saving comes before the copy, so the copy below already carries the page count that write()
    // has set. The copy shares the blocks themselves, which are held by shared pointers.
    LaidOut laid{document.save(), nullptr};
    laid.document = std::make_shared<const Document>(document);
    return laid;
}

} // namespace pdf
