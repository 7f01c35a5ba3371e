/*
 * Draws list rows as rounded cards and measures how tall each one must be. For every row the
 * content function supplies a CardContent; sizeHint lays its lines out to get the height, and
 * paint lays them out again to draw them. Both go through prepare and textWidth, and they have to
 * keep agreeing on width, padding and gaps, or text would be cut off or leave empty space. No
 * layout is kept between calls.
 */
#include "features/menu/card_delegate.h"

#include "core/theme/theme.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Pixel measures used by both sizeHint and paint. The glyph and dot columns are alternatives: a
// card with both reserves only the glyph column.
constexpr int padding = 14;
constexpr int glyphColumn = 34;
constexpr int dotSize = 8;
constexpr int dotColumn = 18;
constexpr int lineGap = 4;

// One line laid out at `width`.
void prepare(QTextDocument &doc, const CardLine &line, const QFont &base, int width)
{
    QFont font = base;
    font.setPixelSize(line.pixelSize);
    if (line.bold)
        font.setBold(true);
    doc.setDefaultFont(font);
    // A document has a margin of its own by default, which would add to the padding and to every
    // line gap.
    doc.setDocumentMargin(0);
    // This colour is the line's default; a span inside the line's html can override it.
    doc.setHtml(QStringLiteral("<span style=\"color: %1\">%2</span>").arg(theme::css(line.colour), line.html));
    // Set after setHtml, which replaces the document's contents and with them the block format.
    if (line.lineHeightPercent != 100) {
        QTextCursor cursor(&doc);
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(line.lineHeightPercent, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(format);
    }
    doc.setTextWidth(width);
}

} // namespace

// The function is called on every measure and every paint, so it should be quick, and it must not
// be empty: calling an empty std::function throws.
CardDelegate::CardDelegate(ContentOf content, QObject *parent)
    : QStyledItemDelegate(parent), m_content(std::move(content))
{
}

// A 400 wide card leaves 338 for text beside a glyph (400 - 14 - 34 - 14), 354 beside a dot alone
// and 372 with neither. The floor of 40 keeps the width positive in a very narrow list.
int CardDelegate::textWidth(const CardContent &content, int cardWidth)
{
    int left = padding;
    if (!content.glyph.isEmpty())
        left += glyphColumn;
    else if (content.dot)
        left += dotColumn;
    return std::max(40, cardWidth - left - padding);
}

// Serves measuring only; paint uses the width of the row it is given. The two must match for the
// measured height to fit.
int CardDelegate::cardWidth(const QStyleOptionViewItem &option) const
{
    // The list lays rows out at its viewport's width.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width() > 0 ? option.rect.width() : 400;
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CardContent content = m_content(index);
    const int width = cardWidth(option);
    const int textW = textWidth(content, width);
    qreal height = 0;
    for (int i = 0; i < content.lines.size(); ++i) {
        QTextDocument doc;
        prepare(doc, content.lines.at(i), option.font, textW);
        height += doc.size().height() + (i ? lineGap : 0);
    }
    return QSize(width, int(std::ceil(height)) + 2 * padding + theme::listCardGap);
}

void CardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CardContent content = m_content(index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the 1 pixel border on whole pixels. The gap between cards is part
    // of the row, left unpainted at its bottom.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5 - theme::listCardGap);
    QPainterPath path;
    path.addRoundedRect(card, theme::radiusCard, theme::radiusCard);
    painter->fillPath(path, QColor::fromRgba(theme::white));
    painter->setPen(QPen(QColor::fromRgba(theme::border), 1));
    painter->drawPath(path);

    int left = option.rect.left() + padding;
    const int top = option.rect.top() + padding;
    if (!content.glyph.isEmpty()) {
        QFont glyphFont = option.font;
        glyphFont.setPixelSize(18);
        painter->setFont(glyphFont);
        painter->setPen(QColor::fromRgba(theme::text));
        painter->drawText(QRect(left, top - 2, glyphColumn - 6, 26), Qt::AlignLeft | Qt::AlignTop, content.glyph);
        left += glyphColumn;
    } else if (content.dot) {
        left += dotColumn;
    }
    // With a glyph present the dot is painted over the left of the glyph column, and the text does
    // not move.
    if (content.dot) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(theme::unreadDot));
        painter->drawEllipse(QRectF(option.rect.left() + padding, top + 5, dotSize, dotSize));
    }

    const int textW = textWidth(content, option.rect.width());
    qreal y = top;
    for (int i = 0; i < content.lines.size(); ++i) {
        if (i)
            y += lineGap;
        QTextDocument doc;
        prepare(doc, content.lines.at(i), option.font, textW);
        painter->save();
        // A document draws from its own origin, so the painter is moved to the line and put back
        // afterwards.
        painter->translate(left, y);
        doc.drawContents(painter);
        painter->restore();
        y += doc.size().height();
    }
    painter->restore();
}

// The list comes back without a parent, so the caller has to give it one or delete it. It owns the
// delegate but not the model, which has to stay alive while the list uses it.
QListView *makeCardList(const QString &name, QAbstractItemModel *model, CardDelegate::ContentOf content)
{
    auto *list = new QListView;
    list->setObjectName(name);
    list->setModel(model);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setResizeMode(QListView::Adjust);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
    list->setItemDelegate(new CardDelegate(std::move(content), list));
    return list;
}
