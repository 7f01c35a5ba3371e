#include "core/widgets/card_list.h"

#include "core/theme/theme.h"
#include "core/widgets/keyed_list_model.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

constexpr int cardPadding = 14;
constexpr int glyphColumn = 34;
constexpr int dotSize = 8;
constexpr int dotColumn = 18;
constexpr int cardLineGap = 4;
constexpr int columnGap = 12;
constexpr int blockGap = 6;
constexpr int flatActionHeight = 30;
constexpr int boxedActionHeight = 40;
constexpr int cornerActionSize = 32;
constexpr int pillPixelSize = 12;

// The base font at a pixel size and weight, made once: a card is measured
// often (every row at each layout), and a new font each time would be
// resolved each time.
const QFont &cardFont(const QFont &base, int pixelSize, bool bold)
{
    static QFont madeFrom;
    static QHash<int, QFont> made;
    if (!(base == madeFrom)) {
        made.clear();
        madeFrom = base;
    }
    const int key = pixelSize * 2 + (bold ? 1 : 0);
    auto found = made.find(key);
    if (found == made.end()) {
        QFont font = base;
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        found = made.insert(key, font);
    }
    return found.value();
}

const QFont &lineFont(const QFont &base, const CardLine &line)
{
    return cardFont(base, line.pixelSize, line.bold);
}

const QFont &actionFont(const QFont &base)
{
    return cardFont(base, 13, true);
}

const QFont &pillFont(const QFont &base)
{
    return cardFont(base, pillPixelSize, true);
}

bool needsDocument(const CardLine &line)
{
    return line.rich || line.lineHeightPercent != 100;
}

// A rich line (or one with its own line height) laid out at `width`.
void prepareDocument(QTextDocument &doc, const CardLine &line, const QFont &base, int width)
{
    doc.setDefaultFont(lineFont(base, line));
    doc.setDocumentMargin(0);
    const QString body = line.rich ? line.text : line.text.toHtmlEscaped();
    doc.setHtml(QStringLiteral("<span style=\"color: %1\">%2</span>").arg(theme::css(line.colour), body));
    if (line.lineHeightPercent != 100) {
        QTextCursor cursor(&doc);
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(line.lineHeightPercent, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(format);
    }
    doc.setTextWidth(width);
}

// Whether every digit of the font has the same advance, so that a text's
// layout does not depend on which digits it holds.
bool digitsAlike(const QFont &font)
{
    static QHash<QString, bool> known;
    const QString key = font.key();
    const auto found = known.constFind(key);
    if (found != known.cend())
        return found.value();
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    bool alike = true;
    for (char digit = '1'; digit <= '9'; ++digit)
        alike = alike && metrics.horizontalAdvance(QLatin1Char(digit)) == zero;
    known.insert(key, alike);
    return alike;
}

// The text with each digit of its words made 0; the digits of its tags and
// character references stay (a size, a colour, a character).
QString digitsAsZeros(const QString &text)
{
    QString out = text;
    bool inTag = false;
    bool inReference = false;
    for (QChar &c : out) {
        if (inTag) {
            inTag = c != QLatin1Char('>');
        } else if (inReference) {
            inReference = c != QLatin1Char(';');
        } else if (c == QLatin1Char('<')) {
            inTag = true;
        } else if (c == QLatin1Char('&')) {
            inReference = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            c = QLatin1Char('0');
        }
    }
    return out;
}

// A rich line's height at `width`. Laying out a document is dear and the
// cards of a long list repeat the same words around other amounts ("Total
// ₦5,000  Paid ₦2,000"): where every digit has the same advance, the height
// is kept by the text with its digits made 0.
int documentHeight(const CardLine &line, const QFont &base, int width)
{
    static QHash<QString, int> kept;
    const QFont &font = lineFont(base, line);
    QString key;
    if (digitsAlike(font) && digitsAlike(cardFont(base, line.pixelSize, true))) {
        key = font.key() + QLatin1Char('\n') + QString::number(width) + QLatin1Char('\n')
              + QString::number(line.lineHeightPercent) + (line.rich ? QLatin1Char('r') : QLatin1Char('p'))
              + digitsAsZeros(line.text);
        const auto found = kept.constFind(key);
        if (found != kept.cend())
            return found.value();
    }
    QTextDocument doc;
    prepareDocument(doc, line, base, width);
    const int height = int(std::ceil(doc.size().height()));
    if (!key.isEmpty()) {
        if (kept.size() > 4096)
            kept.clear();
        kept.insert(key, height);
    }
    return height;
}

int lineHeight(const CardLine &line, const QFont &base, int width)
{
    if (needsDocument(line))
        return documentHeight(line, base, width);
    const QFontMetrics metrics(lineFont(base, line));
    if (!line.wrap || line.text.isEmpty() || metrics.horizontalAdvance(line.text) <= width)
        return metrics.height();
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, line.text).height();
}

void paintLine(QPainter *painter, const CardLine &line, const QFont &base, const QRect &rect, Qt::Alignment align)
{
    if (needsDocument(line)) {
        QTextDocument doc;
        prepareDocument(doc, line, base, rect.width());
        painter->save();
        painter->translate(rect.topLeft());
        doc.drawContents(painter);
        painter->restore();
        return;
    }
    const QFont &font = lineFont(base, line);
    painter->setFont(font);
    painter->setPen(QColor::fromRgba(line.colour ? line.colour : theme::text));
    if (line.wrap) {
        painter->drawText(rect, int(align | Qt::AlignTop | Qt::TextWordWrap), line.text);
    } else {
        const QString shown = QFontMetrics(font).elidedText(line.text, Qt::ElideRight, rect.width());
        painter->drawText(rect, int(align | Qt::AlignTop | Qt::TextSingleLine), shown);
    }
}

bool boxed(const CardAction &action)
{
    return action.fill || action.outline;
}

} // namespace

// Where each part of a card goes in its rectangle.
struct CardDelegate::Layout
{
    int height = 0;
    QRect glyph;
    QRect dot;
    QList<QRect> lines;
    QRect pill;
    QList<QRect> side;
    QList<QRect> below;
    QList<QRect> actions; // in the order of CardContent::actions
};

CardDelegate::CardDelegate(ContentOf content, QObject *parent)
    : QStyledItemDelegate(parent), m_content(std::move(content))
{
}

CardDelegate::Layout CardDelegate::layout(const CardContent &content, const QFont &font, const QRect &rect) const
{
    Layout out;
    out.actions.resize(content.actions.size());
    const int left = rect.left() + cardPadding;
    const int right = rect.right() + 1 - cardPadding;
    const int top = rect.top() + cardPadding;

    // The right column: the pill and the corner actions on one row, then
    // the side lines.
    const QFontMetrics pillMetrics(pillFont(font));
    int rightWidth = 0;
    int rightHeight = 0;
    int topRowWidth = 0;
    int topRowHeight = 0;
    if (content.pill) {
        const int w = textWidth(pillFont(font), content.pill->text) + 20;
        const int h = pillMetrics.height() + 6;
        out.pill = QRect(0, 0, w, h);
        topRowWidth += w;
        topRowHeight = h;
    }
    QList<int> corners;
    for (int i = 0; i < content.actions.size(); ++i) {
        if (content.actions.at(i).place == CardAction::Place::corner)
            corners << i;
    }
    topRowWidth += int(corners.size()) * cornerActionSize + (content.pill && !corners.isEmpty() ? 4 : 0);
    if (!corners.isEmpty())
        topRowHeight = std::max(topRowHeight, cornerActionSize);
    rightWidth = topRowWidth;
    rightHeight = topRowHeight;
    QList<int> sideHeights;
    for (const CardLine &line : content.side) {
        rightWidth = std::max(rightWidth, textWidth(lineFont(font, line), line.text));
        const int h = QFontMetrics(lineFont(font, line)).height();
        sideHeights << h;
        rightHeight += (rightHeight ? cardLineGap : 0) + h;
    }
    rightWidth = std::min(rightWidth, std::max(0, (right - left) / 2));

    int textLeft = left;
    if (!content.glyph.isEmpty()) {
        out.glyph = QRect(left, top - 2, glyphColumn - 6, 26);
        textLeft += glyphColumn;
    } else if (content.dot) {
        textLeft += dotColumn;
    }
    if (content.dot)
        out.dot = QRect(left, top + 5, dotSize, dotSize);
    const int textRight = rightWidth > 0 ? right - rightWidth - columnGap : right;
    const int columnWidth = std::max(40, textRight - textLeft);

    int y = top;
    for (int i = 0; i < content.lines.size(); ++i) {
        if (i)
            y += cardLineGap;
        const int h = lineHeight(content.lines.at(i), font, columnWidth);
        out.lines << QRect(textLeft, y, columnWidth, h);
        y += h;
    }
    const int leftBottom = y;

    // The right column, placed.
    int x = right - topRowWidth;
    if (content.pill) {
        out.pill.moveTopLeft(QPoint(x, top));
        x += out.pill.width() + (corners.isEmpty() ? 0 : 4);
    }
    for (int i : corners) {
        out.actions[i] = QRect(x, top - 6, cornerActionSize, cornerActionSize);
        x += cornerActionSize;
    }
    int sideY = top + topRowHeight + (topRowHeight ? cardLineGap : 0);
    for (int i = 0; i < content.side.size(); ++i) {
        out.side << QRect(right - rightWidth, sideY, rightWidth, sideHeights.at(i));
        sideY += sideHeights.at(i) + cardLineGap;
    }
    y = std::max(leftBottom, top + rightHeight);

    // Full-width lines below.
    const int belowLeft = content.glyph.isEmpty() && !content.dot ? left : textLeft;
    for (const CardLine &line : content.below) {
        y += blockGap;
        const int h = lineHeight(line, font, right - belowLeft);
        out.below << QRect(belowLeft, y, right - belowLeft, h);
        y += h;
    }

    // The actions row.
    QList<int> starts, ends, fills;
    bool anyBoxed = false;
    for (int i = 0; i < content.actions.size(); ++i) {
        const CardAction &action = content.actions.at(i);
        switch (action.place) {
        case CardAction::Place::start:
            starts << i;
            break;
        case CardAction::Place::end:
            ends << i;
            break;
        case CardAction::Place::fill:
            fills << i;
            break;
        case CardAction::Place::corner:
            continue;
        }
        anyBoxed = anyBoxed || boxed(action);
    }
    int bottomPadding = cardPadding;
    if (!starts.isEmpty() || !ends.isEmpty() || !fills.isEmpty()) {
        const int rowHeight = anyBoxed ? boxedActionHeight : flatActionHeight;
        const int gap = anyBoxed ? 10 : 4;
        y += anyBoxed ? 10 : blockGap;
        const QFont &captionFont = actionFont(font);
        const auto widthOf = [&](int i) { return textWidth(captionFont, content.actions.at(i).text) + 16; };
        int startX = belowLeft - (anyBoxed ? 0 : 8); // flat captions line up with the text
        for (int i : starts) {
            out.actions[i] = QRect(startX, y, widthOf(i), rowHeight);
            startX += widthOf(i) + gap;
        }
        int endX = right + (anyBoxed ? 0 : 8);
        for (int i : ends) {
            endX -= widthOf(i);
            out.actions[i] = QRect(endX, y, widthOf(i), rowHeight);
            endX -= gap;
        }
        if (!fills.isEmpty()) {
            const int room = std::max(0, endX - startX);
            const int each = (room - gap * int(fills.size() - 1)) / int(fills.size());
            for (int i : fills) {
                out.actions[i] = QRect(startX, y, std::max(each, widthOf(i) / 2), rowHeight);
                startX += each + gap;
            }
        }
        y += rowHeight;
        bottomPadding = anyBoxed ? cardPadding : 8;
    }
    out.height = y + bottomPadding - rect.top();
    return out;
}

int CardDelegate::textWidth(const QFont &font, const QString &text) const
{
    // Captions and pills repeat from card to card, and measuring an emoji
    // is dear (its bitmap is decoded): each text is measured once.
    const QString key = font.key() + QLatin1Char('\n') + text;
    const auto kept = m_widths.constFind(key);
    if (kept != m_widths.cend())
        return kept.value();
    if (m_widths.size() > 4096)
        m_widths.clear();
    // Rounded up: a text given its rounded-down width is elided when drawn.
    const int width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    m_widths.insert(key, width);
    return width;
}

int CardDelegate::cardWidth(const QStyleOptionViewItem &option) const
{
    // The list lays rows out at its viewport's width. The room of the
    // scroll bar is kept whether or not it shows, so the heights measured
    // stay good when it comes or goes (text measured a little narrower
    // than it is drawn never needs more lines).
    if (const auto *view = qobject_cast<const QAbstractScrollArea *>(option.widget)) {
        const QScrollBar *bar = view->verticalScrollBar();
        return view->viewport()->width() - (bar->isVisible() ? 0 : bar->sizeHint().width());
    }
    return option.rect.width() > 0 ? option.rect.width() : 400;
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = cardWidth(option);
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int rowWidth = view ? view->viewport()->width() : width;
    if (width != m_heightsWidth) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    const QString key = index.data(keyedListKeyRole).toString();
    if (!key.isEmpty()) {
        const auto kept = m_heights.constFind(key);
        if (kept != m_heights.cend())
            return QSize(rowWidth, kept.value());
    }
    const Layout l = layout(m_content(index), option.font, QRect(0, 0, width, 0));
    const int height = l.height + theme::listCardGap;
    if (!key.isEmpty())
        m_heights.insert(key, height);
    return QSize(rowWidth, height);
}

void CardDelegate::forgetHeights(const QStringList &keys)
{
    if (keys.isEmpty()) {
        m_heights.clear();
        return;
    }
    for (const QString &key : keys)
        m_heights.remove(key);
}

void CardDelegate::setPressed(const QModelIndex &index, const QString &action)
{
    m_pressedIndex = index;
    m_pressedAction = action;
}

void CardDelegate::setKeyAction(const QModelIndex &index, const QString &action)
{
    m_keyIndex = index;
    m_keyAction = action;
}

QString CardDelegate::actionAt(const QStyleOptionViewItem &option, const QModelIndex &index, QPoint pos) const
{
    const CardContent content = m_content(index);
    const Layout l = layout(content, option.font, option.rect);
    for (int i = 0; i < l.actions.size(); ++i) {
        if (l.actions.at(i).contains(pos))
            return content.actions.at(i).name;
    }
    return {};
}

QRect CardDelegate::actionRect(const QStyleOptionViewItem &option, const QModelIndex &index,
                               const QString &action) const
{
    const CardContent content = m_content(index);
    const Layout l = layout(content, option.font, option.rect);
    for (int i = 0; i < l.actions.size(); ++i) {
        if (content.actions.at(i).name == action)
            return l.actions.at(i);
    }
    return {};
}

void CardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CardContent content = m_content(index);
    const QRect cardRect = option.rect.adjusted(0, 0, 0, -theme::listCardGap);
    const Layout l = layout(content, option.font, option.rect);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(content.opacity);
    // The ring follows the keyboard: a card that is current after a click
    // shows none.
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active)
                         && option.widget && option.widget->property("keyboardFocus").toBool();
    QString keyAction = focused && m_keyIndex.isValid() && m_keyIndex == index ? m_keyAction : QString();
    // An action the card no longer offers (the act it started took it
    // away): the card holds the keys.
    if (!keyAction.isEmpty()
        && std::none_of(content.actions.cbegin(), content.actions.cend(),
                        [&keyAction](const CardAction &action) { return action.name == keyAction; }))
        keyAction.clear();
    const QRectF card = QRectF(cardRect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, theme::radiusCard, theme::radiusCard);
    painter->fillPath(path, QColor::fromRgba(content.fill ? content.fill : theme::white));
    // The ring shows over a card's own coloured edge: indigo where that
    // edge is amber ("30–60 days"), and a little wider than the edge. With
    // the keys on one of its actions, that action alone is ringed.
    const bool ringed = focused && keyAction.isEmpty();
    const QRgb ownEdge = content.outline ? content.outline : theme::border;
    const QRgb outline = ringed ? theme::keyRingOn(ownEdge) : ownEdge;
    painter->setPen(QPen(QColor::fromRgba(outline),
                         ringed ? std::max<qreal>(theme::keyRingWidth, content.outlineWidth + 1) : content.outlineWidth));
    painter->drawPath(path);

    if (!content.glyph.isEmpty() && content.glyphFill) {
        // A round badge with the glyph (initials), white unless given.
        const QRectF badge(l.glyph.left(), l.glyph.top(), l.glyph.height(), l.glyph.height());
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(content.glyphFill));
        painter->drawEllipse(badge);
        QFont badgeFont = option.font;
        badgeFont.setPixelSize(11);
        badgeFont.setBold(true);
        painter->setFont(badgeFont);
        painter->setPen(QColor::fromRgba(content.glyphText ? content.glyphText : theme::white));
        painter->drawText(badge, Qt::AlignCenter, content.glyph);
    } else if (!content.glyph.isEmpty()) {
        QFont glyphFont = option.font;
        glyphFont.setPixelSize(18);
        painter->setFont(glyphFont);
        painter->setPen(QColor::fromRgba(theme::text));
        painter->drawText(l.glyph, Qt::AlignLeft | Qt::AlignTop, content.glyph);
    }
    if (content.dot) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(theme::unreadDot));
        painter->drawEllipse(QRectF(l.dot));
    }
    for (int i = 0; i < content.lines.size(); ++i)
        paintLine(painter, content.lines.at(i), option.font, l.lines.at(i), Qt::AlignLeft);
    if (content.pill) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(content.pill->fill));
        painter->drawRoundedRect(QRectF(l.pill), 10, 10);
        painter->setFont(pillFont(option.font));
        painter->setPen(QColor::fromRgba(content.pill->colour));
        painter->drawText(l.pill, Qt::AlignCenter, content.pill->text);
    }
    for (int i = 0; i < content.side.size(); ++i)
        paintLine(painter, content.side.at(i), option.font, l.side.at(i), Qt::AlignRight);
    for (int i = 0; i < content.below.size(); ++i)
        paintLine(painter, content.below.at(i), option.font, l.below.at(i), Qt::AlignLeft);

    const bool pressedCard = m_pressedIndex.isValid() && m_pressedIndex == index;
    for (int i = 0; i < content.actions.size(); ++i) {
        const CardAction &action = content.actions.at(i);
        const QRect r = l.actions.at(i);
        const bool pressed = pressedCard && m_pressedAction == action.name;
        QColor fill = action.fill ? QColor::fromRgba(action.fill) : QColor(Qt::transparent);
        if (pressed)
            fill = action.fill ? fill.darker(115) : QColor::fromRgba(theme::ghost);
        painter->setBrush(fill);
        painter->setPen(action.outline ? QPen(QColor::fromRgba(action.outline), 1.5) : QPen(Qt::NoPen));
        const qreal radius = boxed(action) ? theme::radiusField : 8;
        painter->drawRoundedRect(QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
        painter->setFont(action.place == CardAction::Place::corner ? cardFont(option.font, 16, true)
                                                                   : actionFont(option.font));
        painter->setPen(QColor::fromRgba(action.colour ? action.colour : theme::ghostText));
        painter->drawText(r, Qt::AlignCenter, action.text);
        if (!keyAction.isEmpty() && keyAction == action.name) {
            // The theme's ring, in the colour that shows on what it goes
            // round: the action's own fill, else the card's.
            const QRgb under = action.fill ? action.fill : (content.fill ? content.fill : theme::white);
            theme::drawKeyRing(*painter, QRectF(r), radius, under);
        }
    }
    painter->restore();
}

// ---- the list --------------------------------------------------------------

CardList::CardList(const QString &name, QAbstractItemModel *model, CardDelegate::ContentOf content, QWidget *parent)
    : QListView(parent)
{
    setObjectName(name);
    setModel(model);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The cards that show first are laid out at once, the rest a batch per
    // turn of the event loop: a list of thousands opens at the cost of a
    // screenful and never holds a frame for long.
    setLayoutMode(QListView::Batched);
    setBatchSize(60);
    viewport()->setAutoFillBackground(false);
    m_delegate = new CardDelegate(std::move(content), this);
    setItemDelegate(m_delegate);

    // A row whose content changed is measured again.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                QStringList keys;
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    keys << this->model()->index(row, 0).data(keyedListKeyRole).toString();
                keys.removeAll(QString());
                m_delegate->forgetHeights(keys); // none: every row
                scheduleDelayedItemsLayout();
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_delegate->forgetHeights(); });
    // The act an action started may take it away from its card (a run's
    // output recorded, a proforma converted): the keys go back to the card.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { dropGoneKeyAction(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { dropGoneKeyAction(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { dropGoneKeyAction(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { dropGoneKeyAction(); });
}

void CardList::dropGoneKeyAction()
{
    if (!m_keyAction.isEmpty() && !currentActions().contains(m_keyAction))
        setKeyAction({});
}

void CardList::refreshCards()
{
    dropGoneKeyAction();
    m_delegate->forgetHeights();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

QStyleOptionViewItem CardList::optionFor(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return option;
}

QRect CardList::actionRect(int row, const QString &action) const
{
    const QModelIndex index = model()->index(row, 0);
    if (!index.isValid())
        return {};
    return m_delegate->actionRect(optionFor(index), index, action);
}

void CardList::mousePressEvent(QMouseEvent *event)
{
    QListView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressed = index;
    m_pressedAction = index.isValid() ? m_delegate->actionAt(optionFor(index), index, event->position().toPoint())
                                      : QString();
    m_delegate->setPressed(index, m_pressedAction);
    if (index.isValid())
        viewport()->update(visualRect(index));
}

void CardList::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const bool onAction = index.isValid() && !m_delegate->actionAt(optionFor(index), index, pos).isEmpty();
    viewport()->setCursor(onAction ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CardList::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPersistentModelIndex pressed = m_pressed;
    const QString pressedAction = m_pressedAction;
    m_pressed = QPersistentModelIndex();
    m_pressedAction.clear();
    m_delegate->setPressed({}, {});
    if (!pressed.isValid())
        return;
    viewport()->update(visualRect(pressed));
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index != pressed)
        return; // released over another card: nothing
    const QString action = m_delegate->actionAt(optionFor(index), index, pos);
    if (action != pressedAction)
        return;
    if (action.isEmpty())
        emit tapped(index.row());
    else
        emit actionTriggered(index.row(), action);
}

void CardList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second click is a second press, not an edit.
    mousePressEvent(event);
}

void CardList::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (current.isValid()) {
            event->accept();
            if (event->isAutoRepeat())
                return;
            if (!m_keyAction.isEmpty() && currentActions().contains(m_keyAction))
                emit actionTriggered(current.row(), m_keyAction);
            else
                emit tapped(current.row());
            return;
        }
        break;
    case Qt::Key_Right:
    case Qt::Key_Left:
        if (current.isValid()) {
            event->accept();
            stepAction(event->key() == Qt::Key_Right);
            return;
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (current.isValid() && !event->isAutoRepeat()) {
            for (const QString &name : currentActions()) {
                if (name == QLatin1String("void") || name == QLatin1String("delete") || name == QLatin1String("remove")) {
                    event->accept();
                    setKeyAction(name);
                    emit actionTriggered(current.row(), name);
                    return;
                }
            }
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
    // The arrows moved the current card: the keyboard is in use.
    if (event->isAccepted() && currentIndex().isValid() && !property("keyboardFocus").toBool()) {
        setProperty("keyboardFocus", true);
        viewport()->update();
    }
}

bool CardList::focusNextPrevChild(bool next)
{
    // Tab goes on from the current card to its actions before it leaves.
    if (hasFocus() && isVisible() && currentIndex().isValid() && stepAction(next))
        return true;
    setKeyAction({});
    return QListView::focusNextPrevChild(next);
}

void CardList::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Come back to from what follows: the keys land on the current card's
    // last action, so Shift+Tab goes through the actions as Tab did.
    if (event->reason() == Qt::BacktabFocusReason && currentIndex().isValid()) {
        const QStringList names = currentActions();
        setKeyAction(names.isEmpty() ? QString() : names.last());
    }
}

void CardList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    m_keyAction.clear();
    if (m_delegate) // null while the constructor sets the model
        m_delegate->setKeyAction(current, {});
}

QStringList CardList::currentActions() const
{
    QStringList names;
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return names;
    // Tab and the arrows meet them as the card reads: row by row from the
    // top (a corner button before the bottom row), each row from the left.
    struct Placed
    {
        QString name;
        QRect rect;
    };
    QList<Placed> placed;
    const QStyleOptionViewItem option = optionFor(current);
    for (const CardAction &action : m_delegate->contentOf(current).actions)
        placed.append({action.name, m_delegate->actionRect(option, current, action.name)});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        const bool sameRow = a.rect.top() <= b.rect.bottom() && b.rect.top() <= a.rect.bottom();
        return sameRow ? a.rect.left() < b.rect.left() : a.rect.top() < b.rect.top();
    });
    for (const Placed &p : placed)
        names << p.name;
    return names;
}

void CardList::setKeyAction(const QString &action)
{
    m_keyAction = action;
    const QModelIndex current = currentIndex();
    m_delegate->setKeyAction(current, action);
    if (!current.isValid())
        return;
    if (!action.isEmpty()) {
        setProperty("keyboardFocus", true);
        scrollTo(current);
    }
    viewport()->update(visualRect(current));
}

bool CardList::stepAction(bool forward)
{
    const QStringList names = currentActions();
    const int at = m_keyAction.isEmpty() ? -1 : int(names.indexOf(m_keyAction));
    const int to = forward ? at + 1 : at - 1;
    if (to >= names.size() || (!forward && at < 0))
        return false;
    setKeyAction(to < 0 ? QString() : names.at(to));
    return true;
}

void CardList::setBottomSpace(int pixels)
{
    setViewportMargins(0, 0, 0, pixels);
}
