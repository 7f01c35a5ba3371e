#pragma once

// Grids of tiles (stock items, services, combos): as many columns as the
// width divided by (maxTileWidth + 10), rounded up, at least one; the
// columns share the width equally with 10 between columns and rows; each
// tile is childAspectRatio times as wide as it is high.

#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

struct ProductGridDelegate
{
    double childAspectRatio = 1;
    int maxTileWidth = 160;
    int spacing = 10;
    // Not 0: every tile is this high, whatever its width.
    int tileHeight = 0;

    int columns(int width) const;
    QSizeF tileSize(int width) const;
    // Where tile `index` goes in a grid `width` wide.
    QRect tileRect(int index, int width) const;
    // The height of `count` tiles in a grid `width` wide.
    int heightFor(int count, int width) const;
};

// The values in use: 0.9 with 130 (stock items), 0.9 with 160 (services and
// combos), 0.85 with 160 (the stock screen's services).
ProductGridDelegate productGridDelegate(double childAspectRatio, int maxTileWidth);
// One column of rows `rowHeight` high, `spacing` apart, as wide as the grid.
ProductGridDelegate rowListDelegate(int rowHeight, int spacing);

// A widget that places its tiles by a delegate; put it in a scroll area
// (its height follows its width). Tiles given by a count and a factory are
// made only for the rows in or near the scroll area's viewport, and more as
// it scrolls or grows, so a long catalogue costs what is on screen.
class ProductGrid : public QWidget
{
    Q_OBJECT
public:
    using TileFactory = std::function<QWidget *(int index)>;
    // Brings a kept tile up to date with the row now at `index`.
    using TileUpdate = std::function<void(int index, QWidget *tile)>;

    explicit ProductGrid(ProductGridDelegate delegate, QWidget *parent = nullptr);

    const ProductGridDelegate &delegate() const { return m_delegate; }
    // Takes the tile; tiles keep the order they were added in.
    void addTile(QWidget *tile);
    // Deletes every tile, then holds `count` places whose tiles `factory`
    // makes when they come near the viewport (all of them at once outside
    // a scroll area).
    void setTiles(int count, TileFactory factory);
    // The same for places named by `keys` (a row's id), keeping each tile
    // made so far whose key comes again: it moves to its new place and
    // `update` shows its row's figures; the other tiles are deleted. So a
    // change of a few rows touches only their tiles.
    void setKeyedTiles(QStringList keys, TileFactory factory, const TileUpdate &update);
    // Deletes every tile.
    void clear();
    // One entry per place; null where the tile is not made yet.
    const QList<QWidget *> &tiles() const { return m_tiles; }
    int count() const { return int(m_tiles.size()); }
    // The tiles made so far.
    int madeCount() const;
    // The tile at `index`, made now if it was not yet (null out of range).
    QWidget *ensureTile(int index);
    // On: tiles well away from the viewport are deleted as it scrolls (the
    // one holding the keyboard focus stays) and made again when they come
    // back, so a long list holds a few screens of tiles however far it is
    // scrolled. What a tile shows must then live outside it, by its key.
    void setReleaseFarTiles(bool on) { m_releaseFar = on; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The arrows on a tile that takes the keys move them to its neighbour
    // (made first when it was not yet, and scrolled into view): Left and
    // Right the tile before or after it in reading order, Up and Down the
    // one above or below it. Tab goes through the tiles in the same order,
    // where the grid sits in the window's Tab chain, whichever order the
    // tiles were made in.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The place of the tile the keys are on itself; -1 when none is.
    int focusedTile() const;
    // Gives the keys to the tile at `index` that takes them (made first),
    // scrolled into view, from the keyboard; false when it does not.
    bool focusTile(int index, Qt::FocusReason reason);
    void place();
    // Puts the Tab stops of the tile at `index` right after those of the
    // made tile before it, or of the widget before the grid.
    void linkTabStops(int index);
    // Makes the tiles of the rows in and near the viewport.
    void fillVisible();
    // Deletes the tiles out of [from, to) but the one holding the focus.
    void releaseOutside(int from, int to);
    void followScrollArea();

    ProductGridDelegate m_delegate;
    QList<QWidget *> m_tiles;
    // Each place's key, when the tiles were given by setKeyedTiles.
    QStringList m_keys;
    TileFactory m_factory;
    QPointer<QAbstractScrollArea> m_area;
    // The area's viewport and scroll bar, kept when the area is followed: an
    // event the viewport gets while the area is being destroyed must not
    // call into the half-destroyed area.
    QPointer<QWidget> m_viewport;
    QMetaObject::Connection m_scrolled;
    bool m_releaseFar = false;
};
