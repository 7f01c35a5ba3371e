/*
 * Builds and updates the catalogue tiles of a checkout, keeps its header controls in step with the
 * shared data, and supplies the stock of the place a sale is booked at. The two tile factories
 * create different labels, so the later updates test each label pointer before using it. A tile's
 * name goes through setName and fitName, which cut it again when the width or the badge changes.
 * Changes in the shared data are merged by a zero-delay timer into one rebuild. SalePlaceProducts
 * keeps its last count until the place, the database or the shared list changes.
 */
#include "features/sales/checkout_widgets.h"

#include "core/providers/shared_data.h"
#include "core/providers/stock_scope.h"
#include "core/storage/app_database.h"
#include "shared/models/business.h"
#include "features/checkout/checkout_math.h"
#include "features/sales/counter_sale_cart.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/segment_toggle.h"
#include "shared/utils/helpers.h"
#include "shared/utils/number_text.h"
#include "core/widgets/action.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QTextLayout>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>


CatalogueTile::CatalogueTile(QObject *context, std::function<void()> onTap)
    : m_context(context), m_onTap(std::move(onTap))
{
    setProperty("tile", true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
}

namespace {

// `text` in at most two lines as a word-wrapped label `width` wide lays it
// out, the first line no wider than `firstWidth` (room left beside a badge
// in the corner), the second line ending in "…" when the text runs on.
// A first line kept narrower than the label ends in a line break of its
// own, so that the label does not wrap it again at its full width.
QString catalogueTwoLines(const QString &text, const QFont &font, int firstWidth, int width)
{
    // A tile that has not been laid out may have no usable width yet; the text then stays whole
    // until a later resize fits it.
    if (width <= 0 || text.isEmpty())
        return text;
    // Beside a badge the room can come out negative: a full width of 20 leaves 20 - 22 - 4 = -6,
    // which becomes 1.
    firstWidth = std::clamp(firstWidth, 1, width);
    QTextLayout layout(text, font);
    QTextOption option;
    // A single word longer than the line is broken inside the word instead of running past the
    // edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(firstWidth);
    QTextLine second = layout.createLine();
    if (second.isValid())
        second.setLineWidth(width);
    // The third line is made only to learn whether any text is left after two; it has to be asked
    // for before endLayout().
    const bool more = second.isValid() && layout.createLine().isValid();
    layout.endLayout();
    // The label's own wrapping gives the same result when the text fits one line, or fits two with
    // the first at full width, so no line break is put in.
    if (!second.isValid() || (!more && firstWidth == width))
        return text;
    // textLength() includes the space at the break; trimming keeps it from showing at the end of
    // one line or the start of the next.
    const QString head = text.left(first.textLength()).trimmed();
    const QString rest = text.mid(first.textLength()).trimmed();
    return head + QLatin1Char('\n') + (more ? QFontMetrics(font).elidedText(rest, Qt::ElideRight, width) : rest);
}

} // namespace

void CatalogueTile::setName(const QString &name)
{
    // The label may hold a shortened text, so the whole name is kept here for fitting again and
    // for telling whether a row's name changed.
    m_fullName = name;
    if (!m_name)
        return;
    m_name->setToolTip(name);
    fitName();
}

void CatalogueTile::fitName()
{
    if (!m_name)
        return;
    int width = m_name->width();
    if (QLayout *column = layout()) {
        // The label's width before the layout has placed it.
        const QMargins outer = column->contentsMargins();
        // For an item's tile with margins of 10, a contents width of 140 leaves 120 for the label.
        width = contentsRect().width() - outer.left() - outer.right();
    }
    const QMargins inner = m_name->contentsMargins();
    const int full = width - inner.left() - inner.right();
    // Only the first line is beside the badge; the second has the whole width.
    const bool badged = m_badge && !m_badge->isHidden() && m_name == m_topName;
    // With 120 in full and a badge 22 wide, the first line gets 120 - 22 - 4 = 94; the 4 is the
    // gap between them.
    const int first = badged ? full - m_badge->width() - 4 : full;
    const QString shown = catalogueTwoLines(m_fullName, m_name->font(), first, full);
    // This runs on every resize, and setting a label's text can itself start a new layout, so an
    // unchanged text is left alone.
    if (m_name->text() != shown)
        m_name->setText(shown);
}

void CatalogueTile::setInCart(int count)
{
    ui::setStyleProperty(this, "inCart", count > 0);
    // The badge is made at the first count above 0 and from then on only hidden, so a tile that
    // never enters the cart has none.
    if (count > 0 && !m_badge) {
        m_badge = ui::label(QString(), QStringLiteral("tileBadge"), this);
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->setFixedSize(22, 22);
        // The badge is outside the layout and is placed by hand: on a tile 150 wide it sits at 150
        // - 22 - 6 = 122. resizeEvent places it again.
        m_badge->move(width() - m_badge->width() - 6, 6);
    }
    if (m_badge) {
        m_badge->setText(QString::number(count));
        // This has to come before fitName(), which looks at whether the badge is hidden to choose
        // the first line's width.
        m_badge->setVisible(count > 0);
    }
    // The badge sits in the top right corner: the name's first line ends
    // before it.
    if (m_topName)
        fitName();
}

void CatalogueTile::showItem(const InventoryItem &item, double price)
{
    if (m_fullName != item.name)
        setName(item.name);
    if (m_price)
        m_price->setText(formatNaira(price));
    if (m_stock) {
        m_stock->setText(countedUnits(item.qty, item.unit));
        ui::setStyleProperty(m_stock, "low", item.qty <= item.lowAlert);
    }
}

void CatalogueTile::showNamed(const QString &emoji, const QString &name, double price)
{
    if (m_emoji)
        m_emoji->setText(emoji);
    if (m_fullName != name)
        setName(name);
    if (m_price)
        m_price->setText(formatNaira(price));
}

CatalogueTile *CatalogueTile::forItem(QObject *context, const InventoryItem &item, double price,
                                      std::function<void()> onTap)
{
    auto *tile = new CatalogueTile(context, std::move(onTap));
    tile->setObjectName(QStringLiteral("tile_") + item.id);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(4);
    auto *name = ui::label(item.name, QStringLiteral("tileName"), tile);
    name->setWordWrap(true);
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(name);
    tile->m_topName = name;
    tile->m_name = name;
    // m_name has to be set by now; without it setName would store the name but set no tooltip and
    // fit nothing.
    tile->setName(item.name);
    // The stretch takes the spare height, so price and stock stay at the bottom whether the name
    // has one line or two.
    column->addStretch(1);
    tile->m_price = ui::label(formatNaira(price), QStringLiteral("tilePrice"), tile);
    column->addWidget(tile->m_price);
    auto *stock = ui::label(countedUnits(item.qty, item.unit), QStringLiteral("tileStock"), tile);
    stock->setProperty("low", item.qty <= item.lowAlert);
    column->addWidget(stock);
    tile->m_stock = stock;
    return tile;
}

CatalogueTile *CatalogueTile::forNamed(QObject *context, const QString &emoji, const QString &name, double price,
                                       std::function<void()> onTap)
{
    auto *tile = new CatalogueTile(context, std::move(onTap));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(8, 8, 8, 8);
    tile->m_emoji = ui::label(emoji, QStringLiteral("tileEmoji"), tile);
    column->addWidget(tile->m_emoji, 0, Qt::AlignHCenter);
    auto *caption = ui::label(name, QStringLiteral("tileName"), tile);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignCenter);
    caption->setMaximumHeight(caption->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(caption);
    // m_topName stays null here: the caption sits below the emoji and needs no room beside the
    // badge.
    tile->m_name = caption;
    tile->setName(name);
    tile->m_price = ui::label(formatNaira(price), QStringLiteral("tilePrice"), tile);
    column->addWidget(tile->m_price, 0, Qt::AlignHCenter);
    return tile;
}

void CatalogueTile::tap()
{
    // The callback is copied into the timer's function, so it survives the deletion of this tile.
    // With the context as receiver, Qt drops the call if that object is destroyed first.
    if (m_context)
        QTimer::singleShot(0, m_context, [onTap = m_onTap] { callSafely(onTap); });
}

void CatalogueTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the tile does not count as a tap, so a press can be cancelled by dragging
    // away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void CatalogueTile::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A key held down taps once; its repeats are swallowed by the return below.
        if (!event->isAutoRepeat())
            tap();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void CatalogueTile::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (m_badge)
        m_badge->move(width() - m_badge->width() - 6, 6);
    fitName();
}

namespace checkoutui {

QPushButton *flatButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    return b;
}

SegmentToggle *syncTabs(SegmentToggle *current, QWidget *holder, const QStringList &tabs, const QString &tab,
                        std::function<void(const QString &)> chosen)
{
    // The old switch is deleted here, so the caller must replace its pointer with the returned
    // one. On the first call current is null and the delete does nothing. The holder must already
    // have a layout.
    if (!current || current->options() != tabs) {
        delete current;
        current = new SegmentToggle(tabs, tab, holder);
        current->setObjectName(QStringLiteral("catalogueTabs"));
        holder->layout()->addWidget(current);
        // Made after the rest of the screen: Tab still reaches it where the
        // holder sits.
        ui::tabAfter(ui::tabStopBefore(holder), current);
        // Connected only when the switch is made: a switch that is kept goes on calling the
        // function it was made with, and the one passed in this call is dropped.
        QObject::connect(current, &SegmentToggle::changed, holder, std::move(chosen));
    } else if (current->selected() != tab) {
        current->setSelected(tab);
    }
    holder->setVisible(tabs.size() >= 2);
    return current;
}

void showCustomer(QPushButton *button, const std::optional<Customer> &customer)
{
    button->setText(QStringLiteral("👤  ") + (customer ? ui::literalCaption(customer->name) : QStringLiteral("Walk-in customer")) +
                    QStringLiteral("  ›"));
}

void showSellingFrom(QPushButton *button, SharedData &data, bool shown)
{
    const QList<Location> &locations = data.locationsProvider().value();
    const bool selector =
        shown && CounterSaleCart::showsLocationSelector(data.businessProvider(), data.currentUserProvider(), locations);
    // The caption is worked out only for a visible button. The resolved place is passed as the
    // selected one with no effective one, so without a place the text names the default branch.
    button->setVisible(selector);
    // It names the place the sale is booked at.
    if (selector)
        button->setText(QStringLiteral("🏪  ")
                        + CounterSaleCart::sellingFromText(locations, CheckoutMath::resolveSaleLocation(data).id,
                                                           std::nullopt)
                        + QStringLiteral("  ▾"));
}

void followCatalogue(QObject *owner, SharedData &data, std::function<void()> rebuild)
{
    // Each change starts the timer again, and it fires once control is back in the event loop, so
    // inventory and combos changing together cause one rebuild. A second call for the same owner
    // would add a second timer and rebuild twice.
    auto *pending = new QTimer(owner);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, owner, std::move(rebuild));
    const auto start = qOverload<>(&QTimer::start);
    for (SharedValue *value : std::initializer_list<SharedValue *>{
             &data.finishedProductsProvider(), &data.inventoryProvider(), &data.servicesProvider(),
             &data.combosProvider(), &data.employeesProvider(), &data.locationsProvider(),
             &data.selectedLocationProvider()})
        QObject::connect(value, &SharedValue::changed, pending, start);
    QObject::connect(&data, &SharedData::businessChanged, pending, start);
    QObject::connect(&data, &SharedData::currentUserChanged, pending, start);
    QObject::connect(&data, &SharedData::effectiveLocationChanged, pending, start);
}

} // namespace checkoutui

// One count together with what it is valid for: the place, the database's change counter and the
// source list.
struct SalePlaceProducts::Counted
{
    QString place;
    quint64 generation = 0;
    // Keeping the list also keeps its storage alive, so no other list can take the same address
    // while the two are compared by pointer.
    QList<InventoryItem> from; // the shared list they were counted from
    QList<InventoryItem> items;
};

// Defined here, where Counted is complete, since the unique_ptr needs the whole type to delete it.
SalePlaceProducts::SalePlaceProducts() = default;
SalePlaceProducts::~SalePlaceProducts() = default;

// The reference points either into the shared data or into m_counted, so it should not be held
// past the next call or a change of the shared list.
const QList<InventoryItem> &SalePlaceProducts::products(SharedData &data)
{
    const QList<InventoryItem> &scoped = data.finishedProductsProvider().value();
    const std::optional<QString> place = CheckoutMath::resolveSaleLocation(data).id;
    const std::optional<Business> &business = data.businessProvider();
    // Both ids are needed to read stock, so a missing place or business also falls back to the
    // shared list.
    if (!place || !business || place == data.effectiveLocationIdProvider()) {
        m_counted.reset();
        return scoped;
    }
    // Another place than the location in scope: its own stock, counted
    // again whenever the file changed.
    AppDatabase &store = data.store();
    // Read before the stock: a write that lands in between raises the counter, and the next call
    // counts again.
    const quint64 generation = store.changeCounter();
    // Comparing constData() tells whether it is still the same implicitly shared list without
    // going through its items.
    if (!m_counted || m_counted->place != *place || m_counted->generation != generation
        || m_counted->from.constData() != scoped.constData()) {
        // The entry is stored with its keys before the reads, so after a failed read the list is
        // empty until one of the keys changes.
        m_counted = std::make_unique<Counted>(Counted{*place, generation, scoped, {}});
        try {
            const QMap<QString, int> units = store.inStockUnitsAt(business->id, *place);
            m_counted->items = stockscope::scopedItems(scoped, store.getBatchesAt(business->id, *place), &units);
        } catch (const std::exception &error) {
            qWarning("the stock at the selling location could not be read: %s", error.what());
        }
    }
    return m_counted->items;
}
