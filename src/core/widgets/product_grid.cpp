#include "core/widgets/product_grid.h"

#include "core/widgets/ui_helpers.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>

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
    if (tileHeight > 0)
        return {tileWidth, double(tileHeight)};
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

ProductGridDelegate rowListDelegate(int rowHeight, int spacing)
{
    // A tile wider than any screen: always one column.
    return ProductGridDelegate{1, 1 << 20, spacing, rowHeight};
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
    linkTabStops(int(m_tiles.size()) - 1);
    tile->show();
    place();
    updateGeometry();
}

void ProductGrid::setTiles(int count, TileFactory factory)
{
    clear();
    m_factory = std::move(factory);
    m_tiles.fill(nullptr, std::max(0, count));
    updateGeometry();
    fillVisible();
}

void ProductGrid::setKeyedTiles(QStringList keys, TileFactory factory, const TileUpdate &update)
{
    // The tiles made so far, by key (a few screens' worth at most).
    QHash<QString, QWidget *> made;
    if (m_keys.size() == m_tiles.size()) {
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            if (QWidget *tile = m_tiles.at(i))
                made.insert(m_keys.at(i), tile);
        }
    }
    if (made.isEmpty()) {
        setTiles(int(keys.size()), std::move(factory));
        m_keys = std::move(keys);
        return;
    }
    // The tile with the keys, and whether the keyboard gave them.
    const int hadKeys = focusedTile();
    const bool ringed = hadKeys >= 0 && m_tiles.at(hadKeys)->property("keyboardFocus").toBool();
    m_factory = std::move(factory);
    m_tiles.fill(nullptr, keys.size());
    for (qsizetype i = 0; i < keys.size() && !made.isEmpty(); ++i) {
        QWidget *tile = made.take(keys.at(i));
        if (!tile)
            continue;
        m_tiles[i] = tile;
        if (update)
            update(int(i), tile);
        tile->setGeometry(m_delegate.tileRect(int(i), width()));
    }
    qDeleteAll(made);
    m_keys = std::move(keys);
    // Kept tiles may have changed places: Tab follows the new order, from
    // where the grid sits, one pass over the tiles made.
    QWidget *after = focusPolicy() != Qt::NoFocus ? this : ui::tabStopBefore(this);
    for (QWidget *tile : std::as_const(m_tiles))
        if (tile)
            after = ui::tabAfter(after, tile);
    updateGeometry();
    fillVisible();
    // Its row gone, or no longer taking the keys (a line voided has no
    // "Void"), the tile gave them up: the tile now in its place has them,
    // else the nearest before it, as a list's selection moves on.
    if (hadKeys >= 0 && focusedTile() < 0) {
        const Qt::FocusReason reason = ringed ? Qt::TabFocusReason : Qt::OtherFocusReason;
        bool given = false;
        for (int i = std::min(hadKeys, count() - 1); i < count() && !given; ++i)
            given = focusTile(i, reason);
        for (int i = std::min(hadKeys, count()) - 1; i >= 0 && !given; --i)
            given = focusTile(i, reason);
    }
}

void ProductGrid::clear()
{
    m_factory = nullptr;
    qDeleteAll(m_tiles);
    m_tiles.clear();
    m_keys.clear();
    updateGeometry();
}

int ProductGrid::madeCount() const
{
    return int(std::count_if(m_tiles.begin(), m_tiles.end(), [](QWidget *tile) { return tile != nullptr; }));
}

QWidget *ProductGrid::ensureTile(int index)
{
    if (index < 0 || index >= m_tiles.size())
        return nullptr;
    if (!m_tiles.at(index) && m_factory) {
        QWidget *tile = m_factory(index);
        tile->setParent(this);
        tile->setGeometry(m_delegate.tileRect(index, width()));
        m_tiles[index] = tile;
        linkTabStops(index);
        tile->show();
    }
    return m_tiles.at(index);
}

void ProductGrid::linkTabStops(int index)
{
    // A tile made after what follows the grid (a cart's lines) would come
    // after them: it goes after the made tile before it instead, or where
    // the grid sits when there is none. (Rows without stops cost nothing.)
    if (!ui::tabAfter(nullptr, m_tiles.at(index)))
        return;
    QWidget *after = nullptr;
    for (int i = index - 1; i >= 0 && !after; --i)
        if (QWidget *before = m_tiles.at(i))
            after = ui::tabAfter(nullptr, before);
    if (!after)
        after = focusPolicy() != Qt::NoFocus ? this : ui::tabStopBefore(this);
    ui::tabAfter(after, m_tiles.at(index));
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
    fillVisible();
}

void ProductGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fillVisible();
}

bool ProductGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_viewport && watched == m_viewport)
        fillVisible();
    return QWidget::eventFilter(watched, event);
}

int ProductGrid::focusedTile() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? int(m_tiles.indexOf(focus)) : -1;
}

bool ProductGrid::focusTile(int index, Qt::FocusReason reason)
{
    QWidget *tile = ensureTile(index);
    if (!tile || !tile->isVisible() || !tile->isEnabled() || !(tile->focusPolicy() & Qt::TabFocus))
        return false;
    if (auto *area = qobject_cast<QScrollArea *>(m_area.data()))
        area->ensureWidgetVisible(tile, 0, 0);
    tile->setFocus(reason);
    return true;
}

void ProductGrid::keyPressEvent(QKeyEvent *event)
{
    const int at = focusedTile();
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -m_delegate.columns(width());
        break;
    case Qt::Key_Down:
        step = m_delegate.columns(width());
        break;
    default:
        break;
    }
    if (at < 0 || step == 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // At an edge the keys stay where they are. The ring follows the keys
    // (a move from the keyboard, as Tab is).
    const int to = at + step;
    if (to >= 0 && to < m_tiles.size())
        focusTile(to, step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    event->accept();
}

void ProductGrid::followScrollArea()
{
    QAbstractScrollArea *area = nullptr;
    for (QWidget *up = parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(up);
    if (area == m_area)
        return;
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    disconnect(m_scrolled);
    m_area = area;
    m_viewport = m_area ? m_area->viewport() : nullptr;
    if (m_area) {
        m_viewport->installEventFilter(this);
        m_scrolled = connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillVisible(); });
    }
}

void ProductGrid::fillVisible()
{
    if (!m_factory || m_tiles.isEmpty())
        return;
    followScrollArea();
    if (!m_area || !m_viewport) {
        for (int i = 0; i < m_tiles.size(); ++i)
            ensureTile(i);
        return;
    }
    // The viewport in this widget's coordinates, with one more screen below
    // and half a screen above, so a short scroll finds its tiles made.
    const QWidget *viewport = m_viewport;
    const int top = mapFrom(viewport, QPoint(0, 0)).y();
    const int screen = std::max(viewport->height(), 1);
    const int from = top - screen / 2;
    const int to = top + 2 * screen;
    const int columns = m_delegate.columns(width());
    const double rowHeight = m_delegate.tileSize(width()).height() + m_delegate.spacing;
    if (rowHeight <= 0)
        return;
    const int firstRow = std::max(0, int(std::floor(from / rowHeight)));
    const int lastRow = std::max(firstRow, int(std::floor(to / rowHeight)));
    const int last = std::min(int(m_tiles.size()), (lastRow + 1) * columns);
    for (int i = firstRow * columns; i < last; ++i)
        ensureTile(i);
    if (m_releaseFar)
        releaseOutside(std::max(0, (firstRow - (lastRow - firstRow + 1)) * columns),
                       (lastRow + 1 + (lastRow - firstRow + 1)) * columns);
}

void ProductGrid::releaseOutside(int from, int to)
{
    // Outside the rows made for the view and as many again on each side.
    // Deleted later: the event being handled may have come through one.
    const QWidget *focus = QApplication::focusWidget();
    for (int i = 0; i < m_tiles.size(); ++i) {
        if (i == from) {
            i = to - 1;
            continue;
        }
        QWidget *tile = m_tiles.at(i);
        if (!tile || (focus && (tile == focus || tile->isAncestorOf(focus))))
            continue;
        m_tiles[i] = nullptr;
        tile->hide();
        tile->deleteLater();
    }
}

void ProductGrid::place()
{
    for (int i = 0; i < m_tiles.size(); ++i)
        if (QWidget *tile = m_tiles.at(i))
            tile->setGeometry(m_delegate.tileRect(i, width()));
}
