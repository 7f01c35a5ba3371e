/*
 * Shows the menu as a scrolling column and turns a tap on a tile into a route push or the pinned
 * warehouse's hub. The constructor builds the page and an empty column once; rebuild() then fills
 * it, and runs again when the business, the user or the location list reports a change. rebuild()
 * gathers the inputs, asks menuEntries() for the list and swaps the widgets when that list differs
 * from the one in m_entries. A tile knows nothing of routes: it emits tapped(), and the connection
 * made in rebuild() hands its entry to open().
 */
#include "features/menu/menu_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "features/menu/menu_style.h"
#include "shared/models/business.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/placeholder_screen.h"
#include "features/home/warehouse_hub.h"
#include "core/widgets/screen_page.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

// The emoji on a rounded square tinted with the entry's own colour.
class MenuTileIcon : public QLabel
{
public:
    MenuTileIcon(const QString &emoji, QRgb colour, QWidget *parent) : QLabel(emoji, parent), m_colour(colour)
    {
        setObjectName(QStringLiteral("menuTileIcon"));
        setAlignment(Qt::AlignCenter);
        setFixedSize(menuStyle::menuIconSize, menuStyle::menuIconSize);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before QLabel's own paintEvent() starts one, as a
            // widget can have one active painter at a time. The label then draws the emoji over
            // the square.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            QColor tint = QColor::fromRgba(m_colour);
            // Replaces the alpha the colour came with: 0xFF2563EB keeps its red, green and blue
            // while its alpha drops from 255 to 31.
            tint.setAlpha(menuStyle::menuTintAlpha);
            painter.setBrush(tint);
            painter.drawRoundedRect(QRectF(rect()), menuStyle::menuIconRadius, menuStyle::menuIconRadius);
        }
        QLabel::paintEvent(event);
    }

private:
    QRgb m_colour;
};

// One tile: the tinted emoji square, title and subtitle, and a chevron; the
// whole card takes the tap (mouse, or Return/Space with focus).
class MenuTile : public QFrame
{
    Q_OBJECT
public:
    MenuTile(const MenuEntry &entry, QWidget *parent) : QFrame(parent)
    {
        setObjectName(entry.name);
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        // Lets the tile take focus by Tab as well as by click; without focus keyPressEvent() would
        // get no keys.
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(entry.title);

        auto *icon = new MenuTileIcon(entry.emoji, entry.color, this);

        auto *title = new QLabel(entry.title, this);
        title->setObjectName(QStringLiteral("menuTileTitle"));
        auto *subtitle = new QLabel(this);
        subtitle->setObjectName(QStringLiteral("menuTileSubtitle"));
        subtitle->setWordWrap(true);
        // The full text is kept apart from the label, whose text may be cut. Each resize starts
        // again from it, so a wider tile gets its words back, and the tooltip shows it whole.
        m_subtitle = entry.subtitle;
        subtitle->setText(m_subtitle);
        subtitle->setToolTip(m_subtitle);
        m_subtitleLabel = subtitle;

        auto *chevron = new QLabel(QStringLiteral("›"), this);
        chevron->setObjectName(QStringLiteral("menuChevron"));

        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(title);
        text->addWidget(subtitle);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(14);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        row->addLayout(text, 1);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the tile and let go outside does not count as a tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            emit tapped();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Other keys go to the base class, which leaves them unaccepted so that a parent can still
        // handle them.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            emit tapped();
        else
            QFrame::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        // The layout has already placed the labels for the new size when this runs, so
        // elideSubtitle() measures the current width.
        QFrame::resizeEvent(event);
        elideSubtitle();
    }

private:
    // At most two lines, cut with an ellipsis.
    void elideSubtitle()
    {
        const QFontMetrics metrics(m_subtitleLabel->font());
        const int width = m_subtitleLabel->width();
        // Without a width there is nothing to wrap to; the text stays as it is until the next
        // resize.
        if (width <= 0)
            return;
        QString shown = m_subtitle;
        // Counts lines by dividing the wrapped height by the line spacing: 45 pixels at a spacing
        // of 15 are 3 lines. The lower bound of 1 keeps a font without spacing from dividing by
        // zero.
        const auto lines = [&](const QString &t) {
            return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, t).height() /
                   std::max(1, metrics.lineSpacing());
        };
        // Drops one character at a time and measures with the ellipsis added, since the ellipsis
        // itself can push a word onto a third line. The empty check ends the loop on a very narrow
        // tile, which then shows the ellipsis alone.
        if (lines(shown) > 2) {
            while (!shown.isEmpty() && lines(shown + QStringLiteral("…")) > 2)
                shown.chop(1);
            shown = shown.trimmed() + QStringLiteral("…");
        }
        if (m_subtitleLabel->text() != shown)
            m_subtitleLabel->setText(shown);
    }

    QString m_subtitle;
    QLabel *m_subtitleLabel = nullptr;
};

// args.data must not be null, and what it points to must outlive the screen, which keeps a
// reference. The router may be null; open() then looks for one.
MenuScreen::MenuScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    setObjectName(QStringLiteral("menuScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_page = new ScreenPage(QStringLiteral("Menu"), this);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("menuColumn"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(16, 16, 16, 24);
    m_columnLayout->setSpacing(menuStyle::menuTileGap);
    auto *scroll = new QScrollArea(m_page);
    scroll->setObjectName(QStringLiteral("menuScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new DesktopMaxWidth(m_column, menuStyle::menuMaxWidth));
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns the widget's background fill on and would undo an
    // earlier call.
    scroll->widget()->setAutoFillBackground(false);
    // The tiles are the stops, the scrolled page none (it would hold the
    // keys with nothing to show, as after a page opened from it closed); a
    // click still gives it the keys that scroll it.
    scroll->setFocusPolicy(Qt::ClickFocus);
    m_page->setBody(scroll);
    layout->addWidget(m_page);

    SharedData &data = m_data;
    connect(&data, &SharedData::businessChanged, this, &MenuScreen::rebuild);
    connect(&data, &SharedData::currentUserChanged, this, &MenuScreen::rebuild);
    // The pinned warehouse follows the location list.
    connect(&data.locationsProvider(), &SharedValue::changed, this, &MenuScreen::rebuild);
    // The first fill; the connections above only bring later changes.
    rebuild();
}

void MenuScreen::rebuild()
{
    SharedData &data = m_data;
    MenuInputs inputs;
    inputs.user = data.currentUserProvider();
    if (const auto &business = data.businessProvider()) {
        inputs.hasBusiness = true;
        inputs.modules = business->modules;
    }
    inputs.pinnedWarehouse = data.pinnedWarehouseProvider();
    QList<MenuEntry> entries = menuEntries(inputs);
    // m_built lets the first run through even when the list is empty: it would otherwise equal the
    // initial m_entries and return early. Later runs with an equal list keep the tiles, and with
    // them the focus.
    if (m_built && entries == m_entries)
        return;
    m_built = true;
    m_entries = std::move(entries);

    // takeAt() hands the item over to the caller, so both it and its widget are deleted here.
    // Spacers have no widget, and deleting null does nothing. The tiles go at once, so this must
    // not run inside a tile's own event handler.
    while (QLayoutItem *item = m_columnLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MenuEntry &entry : std::as_const(m_entries)) {
        // The layout already puts 8 pixels between rows, so the spacer adds 20 - 8 = 12 to reach
        // the section gap of 20.
        if (entry.gapBefore)
            m_columnLayout->addSpacing(menuStyle::menuSectionGap - menuStyle::menuTileGap);
        if (entry.kind == MenuEntry::Kind::label) {
            auto *label = new QLabel(entry.title, m_column);
            label->setObjectName(QStringLiteral("menuSectionLabel"));
            QFont font = label->font();
            font.setLetterSpacing(QFont::AbsoluteSpacing, menuStyle::menuLabelSpacing);
            label->setFont(font);
            label->setContentsMargins(4, 0, 0, 0);
            m_columnLayout->addWidget(label);
            continue;
        }
        auto *tile = new MenuTile(entry, m_column);
        // The entry is captured by value, because the loop's reference points into m_entries,
        // which the next rebuild replaces.
        connect(tile, &MenuTile::tapped, this, [this, entry] { open(entry); });
        m_columnLayout->addWidget(tile);
    }
    m_columnLayout->addStretch(1);
}

void MenuScreen::open(const MenuEntry &entry)
{
    if (entry.warehouse) {
        // Read again at the tap; if no warehouse is pinned by then, nothing opens.
        if (const auto warehouse = m_data.pinnedWarehouseProvider())
            openWarehouseHub(*warehouse);
        return;
    }
    // Queued: the push may replace this screen, and the tile that was tapped
    // must not be deleted under its own event handler.
    QMetaObject::invokeMethod(
        this,
        [this, route = entry.route] {
            // The route was copied because a rebuild before this runs would destroy the tile's
            // connection and the entry in it. m_router turns null by itself when the router is
            // destroyed; if Router::of() finds none either, the tap does nothing.
            if (Router *router = m_router ? m_router.data() : Router::of(this))
                router->push(route);
        },
        Qt::QueuedConnection);
}

void MenuScreen::openWarehouseHub(const Location &warehouse)
{
    ::openWarehouseHub(this, m_data, warehouse);
}

#include "menu_screen.moc"
