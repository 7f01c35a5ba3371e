/*
 * Lays items out left to right at their size hints and starts a new row when the next one would
 * pass the right edge. heightForWidth() and setGeometry() both go through place(), so the height
 * promised for a width matches the rows then made. The layout owns its items until takeAt() gives
 * them up.
 */
#include "core/widgets/chip_flow.h"

#include <QWidget>

#include <algorithm>

ChipFlow::ChipFlow(QWidget *parent, int gap) : QLayout(parent), m_gap(gap)
{
    setContentsMargins(0, 0, 0, 0);
}

ChipFlow::~ChipFlow()
{
    // takeAt(0) returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ChipFlow::addItem(QLayoutItem *item)
{
    m_items << item;
}

int ChipFlow::count() const
{
    return int(m_items.size());
}

QLayoutItem *ChipFlow::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *ChipFlow::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations ChipFlow::expandingDirections() const
{
    return {};
}

bool ChipFlow::hasHeightForWidth() const
{
    return true;
}

int ChipFlow::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

void ChipFlow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize ChipFlow::sizeHint() const
{
    return minimumSize();
}

// Big enough for the largest single item, not a whole row; heightForWidth() accounts for wrapping.
QSize ChipFlow::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int ChipFlow::place(const QRect &rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // With width 100, gap 8 and chips 40, 40 and 30 wide, the third would span 96 to 126, so
        // it wraps. A row's first item never wraps, however wide.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_gap;
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y();
}
