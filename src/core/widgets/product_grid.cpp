#include "core/widgets/product_grid.h"

#include <algorithm>
#include <cmath>

int ProductGridDelegate::columns(int width) const
{
    const int cell = maxTileWidth + spacing;
    if (width <= 0 || cell <= 0)
        return 1;
    return std::max(1, (width + cell - 1) / cell);
}

QSizeF ProductGridDelegate::tileSize(int width) const
{
    const int n = columns(width);
    const double tileWidth = std::max(0.0, double(width - spacing * (n - 1)) / n);
    const double ratio = childAspectRatio > 0 ? childAspectRatio : 1;
    return {tileWidth, tileWidth / ratio};
}

QRect ProductGridDelegate::tileRect(int index, int width) const
{
    const int n = columns(width);
    const QSizeF size = tileSize(width);
    const int column = index % n;
    const int row = index / n;
    const double left = column * (size.width() + spacing);
    const double top = row * (size.height() + spacing);
    // Rounded edges, so neighbouring tiles keep exactly `spacing` apart.
    const int x0 = int(std::lround(left));
    const int y0 = int(std::lround(top));
    const int x1 = int(std::lround(left + size.width()));
    const int y1 = int(std::lround(top + size.height()));
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

int ProductGridDelegate::heightFor(int count, int width) const
{
    if (count <= 0)
        return 0;
    const int rows = (count + columns(width) - 1) / columns(width);
    return int(std::lround(rows * tileSize(width).height() + (rows - 1) * spacing));
}

ProductGridDelegate productGridDelegate(double childAspectRatio, int maxTileWidth)
{
    return ProductGridDelegate{childAspectRatio, maxTileWidth, 10};
}

ProductGrid::ProductGrid(ProductGridDelegate delegate, QWidget *parent) : QWidget(parent), m_delegate(delegate)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ProductGrid::addTile(QWidget *tile)
{
    tile->setParent(this);
    m_tiles.append(tile);
    tile->show();
    place();
    updateGeometry();
}

void ProductGrid::clear()
{
    qDeleteAll(m_tiles);
    m_tiles.clear();
    updateGeometry();
}

int ProductGrid::heightForWidth(int width) const
{
    return m_delegate.heightFor(int(m_tiles.size()), width);
}

QSize ProductGrid::sizeHint() const
{
    const int width = m_delegate.maxTileWidth * 4 + m_delegate.spacing * 3;
    return {width, heightForWidth(width)};
}

void ProductGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ProductGrid::place()
{
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setGeometry(m_delegate.tileRect(i, width()));
}
