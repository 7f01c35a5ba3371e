/*
 * Builds the home dashboard's pieces as widget trees and later puts new figures into them without
 * building them again. The building functions name each label whose text can change, and the show
 * functions look the labels up by those names, so a name changed on one side must change on the
 * other. Where the rows of a piece can vary, its show function compares the shape first and
 * returns false before touching anything. Wording and colours come from helpers shared by both
 * sides, so a refreshed piece reads like a new one. Callbacks are kept by the button or frame that
 * calls them, and a refresh leaves them as they were.
 */
#include "features/home/home_cards.h"

#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/tappable_frame.h"
#include "core/widgets/ui_helpers.h"
#include "features/home/home_style.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace home {

namespace {

// Under the stock card's rows: how many more there are, and where they are.
QString moreItemsText(int more)
{
    return QStringLiteral("+%1 more items — open the Stock tab to see all").arg(more);
}

// The face of the button is only an emoji, so `tip` also serves as its accessible name. The button
// is the context of its own connection, which keeps the callback exactly as long as the button
// lives.
QToolButton *headerButton(const QString &emoji, const QString &name, const QString &tip, Tap onTap,
                          QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("homeHeaderButton"));
    button->setProperty("action", name);
    button->setText(emoji);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(homeStyle::headerButton, homeStyle::headerButton);
    QObject::connect(button, &QToolButton::clicked, button, [onTap = std::move(onTap)] { callSafely(onTap); });
    return button;
}

// Returns the frame and hands back through `layout` the column that takes its content. The frame
// has no parent, so the caller must put it in a layout or delete it.
QFrame *card(QVBoxLayout **layout)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("homeCard"));
    *layout = new QVBoxLayout(frame);
    (*layout)->setContentsMargins(16, 14, 16, 14);
    (*layout)->setSpacing(6);
    return frame;
}

// A frame that calls `onTap` when clicked anywhere on it, or on Return,
// Enter or Space; reached by Tab it shows the keyboard's ring along its
// rounded edge (`radius`) over its own colour (`around`).
class TapFrame : public TappableFrame
{
public:
    explicit TapFrame(Tap onTap, int radius = theme::radiusCard, QRgb around = theme::white)
        : TappableFrame(std::move(onTap))
    {
        setRing(radius, around);
    }
};

// A label coloured by a `tone` the style sheet knows ("green", "amber",
// "red"), picked from the colour a rule gave.
QString toneOf(const QColor &colour)
{
    // The match is exact, alpha included. Any colour other than these three gives a null string,
    // and the label then carries none of the known tones.
    if (colour == QColor::fromRgba(homeStyle::green))
        return QStringLiteral("green");
    if (colour == QColor::fromRgba(homeStyle::amber))
        return QStringLiteral("amber");
    if (colour == QColor::fromRgba(homeStyle::red))
        return QStringLiteral("red");
    return QString();
}

// Plain setProperty is enough here because the label is new and has not been styled yet;
// showHealth, which changes a label already on screen, goes through ui::setStyleProperty instead.
QLabel *toned(const QString &text, const QString &name, const QColor &colour)
{
    auto *label = ui::label(text, name);
    label->setProperty("tone", toneOf(colour));
    return label;
}

// What a greeting card's insight rows show, to tell whether new ones differ.
QString insightsKey(const QList<Insight> &insights)
{
    // Every field of every insight goes into the key, in order, so a changed word, a swapped pair
    // or an added row all give another key. An insight without an action adds "-", which keeps the
    // number of fields at four for each.
    QStringList parts;
    for (const Insight &insight : insights)
        parts << insight.emoji << insight.title << insight.body << insight.action.value_or(QStringLiteral("-"));
    // The separator is a control character that ordinary text does not hold, so the fields "ab",
    // "c" and "a", "bc" do not run together into the same key.
    return parts.join(QChar(0x1f));
}

// The savings card's line: the two amounts amber and bold, in the theme's
// amber.
QString savingsLine(double monthProfit)
{
    // The amounts are HTML, so the label that shows this line has to be in rich text format.
    const QString amount = QStringLiteral("<b style=\"color:%1\">%2</b>");
    const QString amber = theme::css(homeStyle::amber);
    // Both amounts go in through one arg() call, which fills the two places at once and never
    // searches an inserted amount for place markers. The percent sign in "20% (" is left alone
    // because no digit follows it.
    return QStringLiteral("Month profit: %1. Save 20% (%2) toward business goals automatically.")
        .arg(amount.arg(amber, formatNaira(profitShown(monthProfit))),
             amount.arg(amber, formatNaira(profitToSave(monthProfit))));
}

// Indexed by the integer value of stockRank(), so the order must follow that enum's values and a
// new rank needs its word here too. The words end up in the "rank" property of the quantity
// labels.
const char *const kStockRanks[] = {"out", "low", "fine"};

// Searches the whole tree under `root` and takes the first label with the name; if there is none,
// nothing happens. QLabel ignores a text equal to the one it has, so an unchanged figure causes no
// new layout.
void setChildText(QWidget *root, const QString &name, const QString &text)
{
    if (auto *label = root->findChild<QLabel *>(name))
        label->setText(text);
}

} // namespace

WrapLabel::WrapLabel(const QString &text, const QString &objectName, QWidget *parent) : QLabel(text, parent)
{
    setObjectName(objectName);
    setWordWrap(true);
}

// Looks the width up among the four remembered answers and asks QLabel only on a miss. With widths
// 300, 280, 300 the third call is answered from memory; a fifth different width overwrites the
// oldest entry.
int WrapLabel::heightForWidth(int width) const
{
    // QLabel::setText is not virtual, so a new text cannot be caught when it is set. Comparing it
    // on each question drops the old heights before any of them can be returned.
    if (text() != m_measured) {
        m_known.fill(Known{});
        m_measured = text();
    }
    for (const Known &known : m_known) {
        if (known.width == width)
            return known.height;
    }
    const int height = QLabel::heightForWidth(width);
    m_known[m_next] = Known{width, height};
    // Steps through the slots 0, 1, 2, 3 and back to 0. Clearing the heights need not reset it,
    // since filling can start at any slot once all are empty.
    m_next = (m_next + 1) % m_known.size();
    return height;
}

// Covers the changes that alter the height of the same text at the same width; a change of the
// text itself is noticed in heightForWidth.
void WrapLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        // Cleared before QLabel handles the event, so a height asked for during that handling is
        // already measured afresh.
        m_known.fill(Known{});
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

// The share is limited to 0 to 1 here and in setShare, so paintEvent can multiply by it unchecked:
// 1.2 becomes a full bar and -0.5 an empty one.
ShareBar::ShareBar(double share, const QColor &colour, int height, QWidget *parent)
    : QWidget(parent), m_share(std::clamp(share, 0.0, 1.0)), m_colour(colour)
{
    setObjectName(QStringLiteral("shareBar"));
    setFixedHeight(height);
    setMinimumWidth(24);
}

void ShareBar::setShare(double share, const QColor &colour)
{
    // Limited before the comparison, so that 1.3 given to a bar already full counts as no change
    // and causes no repaint.
    share = std::clamp(share, 0.0, 1.0);
    if (share == m_share && colour == m_colour)
        return;
    m_share = share;
    m_colour = colour;
    update();
}

void ShareBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Half the height makes the ends of the track full half circles, whatever height the bar was
    // given.
    const qreal radius = height() / 2.0;
    painter.setBrush(QColor::fromRgba(homeStyle::track));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // An empty share leaves the bare track. Otherwise the fill starts at the left edge over the
    // track: at a width of 80 a share of 0.25 paints 20 pixels.
    if (m_share > 0) {
        painter.setBrush(m_colour);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), radius, radius);
    }
}

// The business name and the badge are only finished in resizeEvent: the name is cut to the width
// it gets, and the badge, which is in no layout, is placed by hand. The badge exists only if there
// was text for it at construction, so m_badge may stay null.
Header::Header(const Business &business, const AppUser &user, int unread, Tap onNotifications, Tap onProfile,
               Tap onAnalytics, Tap onSearch, QWidget *parent)
    : QFrame(parent), m_fullName(business.name)
{
    setObjectName(QStringLiteral("homeHeader"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(8);

    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(ui::label(moduleIcons(business.modules), QStringLiteral("homeModules"), this));
    m_name = ui::label(business.name, QStringLiteral("homeBusinessName"), this);
    // With its size hint ignored, a long name cannot force the header wider, and setting a
    // shortened text in resizeEvent does not change the width it was shortened for. The minimum
    // keeps 40 pixels for it in a narrow window.
    m_name->setMinimumWidth(40);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    left->addWidget(m_name);
    row->addLayout(left, 1);

    row->addWidget(headerButton(QStringLiteral("🔍"), QStringLiteral("search"), tr("Search"), onSearch, this));
    row->addWidget(headerButton(QStringLiteral("📈"), QStringLiteral("analytics"), tr("Analytics"), onAnalytics, this));
    m_bell = headerButton(QStringLiteral("🔔"), QStringLiteral("notifications"), tr("Notifications"),
                          onNotifications, this);
    row->addWidget(m_bell);

    auto *avatar = new QToolButton(this);
    avatar->setObjectName(QStringLiteral("homeAvatar"));
    avatar->setText(getInitials(user.name));
    avatar->setToolTip(tr("Profile"));
    avatar->setCursor(Qt::PointingHandCursor);
    avatar->setFixedSize(homeStyle::avatar, homeStyle::avatar);
    ui::ringOverAmberFill(avatar, homeStyle::avatar / 2.0);
    connect(avatar, &QToolButton::clicked, avatar, [onProfile = std::move(onProfile)] { callSafely(onProfile); });
    row->addSpacing(4);
    row->addWidget(avatar);

    const QString badge = badgeText(unread);
    if (!badge.isEmpty()) {
        m_badge = ui::label(badge, QStringLiteral("homeBadge"), this);
        m_badge->setAlignment(Qt::AlignCenter);
        // A single character gets a 16 by 16 badge; anything longer, such as "12", gets 22 pixels
        // of width.
        m_badge->setFixedSize(badge.size() > 1 ? 22 : 16, 16);
        // The badge lies over the corner of the bell, so clicks on it have to pass through to the
        // button below.
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Qt lets the layout place the children before this handler runs, so the name's width and the
// bell's position are already the new ones. The text is always cut from m_fullName, not from the
// label, so letters lost in a narrow window return when it widens.
void Header::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_name->setText(m_name->fontMetrics().elidedText(m_fullName, Qt::ElideRight, m_name->width()));
    placeBadge();
}

void Header::placeBadge()
{
    if (!m_badge)
        return;
    // Both rectangles are in the header's coordinates, as the bell and the badge are its direct
    // children. For a bell whose right edge is at 139, a badge 16 wide starts at 139 - 8 - 2 = 129
    // and reaches past that edge, 5 pixels above the bell's top.
    const QRect bell = m_bell->geometry();
    m_badge->move(bell.right() - m_badge->width() / 2 - 2, bell.top() - 5);
    m_badge->raise();
}

// The amount and caption labels are the two that showTodayStrip rewrites later. The strip is
// returned without a parent, for the caller to place.
QFrame *todayStrip(double cashToday, const QString &caption, Tap onSell)
{
    auto *strip = new QFrame;
    strip->setObjectName(QStringLiteral("homeStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(20, 14, 20, 16);
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(ui::label(QStringLiteral("TODAY'S CASH SALES"), QStringLiteral("homeStripTitle")));
    left->addWidget(ui::label(formatNaira(cashToday), QStringLiteral("homeStripAmount")));
    left->addWidget(ui::label(caption, QStringLiteral("homeStripCaption")));
    row->addLayout(left, 1);
    auto *sell = new QPushButton(QStringLiteral("💰 Sell"), strip);
    sell->setObjectName(QStringLiteral("homeSell"));
    ui::ringOverAmberFill(sell, homeStyle::sellRadius);
    sell->setCursor(Qt::PointingHandCursor);
    QObject::connect(sell, &QPushButton::clicked, sell, [onSell = std::move(onSell)] { callSafely(onSell); });
    row->addWidget(sell, 0, Qt::AlignBottom);
    return strip;
}

// Builds the greeting lines first and the insight rows below a divider; without insights the card
// ends after the two lines. `onInsight` is copied into each tappable row, so the rows do not
// depend on the caller keeping it.
QFrame *greetingCard(const QString &userName, double salesToday, int salesCount, QTime now,
                     const QList<Insight> &insights, std::function<void(const QString &)> onInsight)
{
    QVBoxLayout *layout = nullptr;
    QFrame *frame = card(&layout);
    frame->setProperty("card", QStringLiteral("greeting"));
    layout->addWidget(ui::label(greetingLine(now, userName), QStringLiteral("homeGreeting")));
    auto *soFar = new WrapLabel(soFarToday(salesToday, salesCount), QStringLiteral("homeSoFar"));
    layout->addWidget(soFar);
    // Kept on the card itself so that showGreeting can later tell whether the rows still match the
    // insights it is given.
    frame->setProperty("insights", insightsKey(insights));
    if (insights.isEmpty())
        return frame;
    auto *divider = new QFrame;
    divider->setObjectName(QStringLiteral("homeDivider"));
    divider->setFixedHeight(1);
    layout->addSpacing(4);
    layout->addWidget(divider);
    for (const Insight &insight : insights) {
        QFrame *row = nullptr;
        // A row can be tapped only if its insight has an action and a callback was given. The key
        // is captured by value because the list of insights need not outlive this call.
        if (insight.action && onInsight)
            row = new TapFrame([onInsight, key = *insight.action] { onInsight(key); }, homeStyle::insightRadius);
        else
            row = new QFrame;
        row->setObjectName(QStringLiteral("homeInsight"));
        row->setProperty("action", insight.action.value_or(QString()));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(10);
        line->addWidget(ui::label(insight.emoji, QStringLiteral("homeInsightEmoji")), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(ui::label(insight.title, QStringLiteral("homeInsightTitle")));
        auto *body = new WrapLabel(insight.body, QStringLiteral("homeInsightBody"));
        texts->addWidget(body);
        line->addLayout(texts, 1);
        if (insight.action)
            line->addWidget(ui::label(QStringLiteral("›"), QStringLiteral("homeInsightChevron")), 0, Qt::AlignVCenter);
        layout->addWidget(row);
    }
    return frame;
}

// showHealth finds its way by the names and the order of the children made here: the overall bar
// first, then for each part a label, a bar and its points. Keep that order when adding to the
// card.
QFrame *healthCard(const HealthScore &health, Tap onTap)
{
    auto *frame = new TapFrame(std::move(onTap));
    frame->setObjectName(QStringLiteral("homeCard"));
    frame->setProperty("card", QStringLiteral("health"));
    frame->setAccessibleName(QStringLiteral("Business Health"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    const QColor colour = healthColour(health.score);

    auto *top = new QHBoxLayout;
    top->addWidget(ui::label(QStringLiteral("Business Health"), QStringLiteral("healthTitle")), 1);
    top->addWidget(ui::label(QStringLiteral("Full Report →"), QStringLiteral("healthMore")));
    layout->addLayout(top);

    auto *scoreRow = new QHBoxLayout;
    auto *scoreColumn = new QVBoxLayout;
    scoreColumn->setSpacing(0);
    scoreColumn->addWidget(ui::label(QStringLiteral("OVERALL SCORE"), QStringLiteral("healthCaption")));
    scoreColumn->addWidget(toned(QString::number(health.score), QStringLiteral("healthScore"), colour));
    scoreRow->addLayout(scoreColumn, 1);
    scoreRow->addWidget(toned(QStringLiteral("Grade ") + health.grade, QStringLiteral("healthGrade"), colour), 0,
                        Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(scoreRow);
    // Must stay the first ShareBar in the card, since showHealth takes the first one it finds as
    // the overall score. A score of 72 fills it to 0.72.
    layout->addWidget(new ShareBar(health.score / 100.0, colour, 8));

    for (const HealthBreakdown &part : health.breakdown) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(ui::label(part.label, QStringLiteral("healthPart")), 1);
        // Twenty points fill the bar, so 15 points give 0.75, which is 60 of the 80 pixels set
        // below.
        auto *bar = new ShareBar(part.points / 20.0, partBarColour(part.points), 6);
        bar->setFixedWidth(80);
        row->addWidget(bar, 0, Qt::AlignVCenter);
        auto *points = ui::label(QStringLiteral("%1/%2").arg(part.points).arg(part.maxPoints),
                                 QStringLiteral("healthPoints"));
        points->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        points->setMinimumWidth(40);
        row->addWidget(points);
        layout->addLayout(row);
    }
    return frame;
}

QFrame *savingsCard(double monthProfit, Tap onNotify)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("homeSavings"));
    frame->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(ui::label(QStringLiteral("🔗"), QStringLiteral("savingsIcon")), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(ui::label(QStringLiteral("Save from your profits"), QStringLiteral("savingsTitle")));
    titles->addWidget(ui::label(QStringLiteral("Connect Tovra → Brimwell"), QStringLiteral("savingsSub")));
    top->addLayout(titles, 1);
    layout->addLayout(top);
    // The format is fixed before the text goes in, so the bold amounts do not depend on Qt
    // guessing that the text is markup. It stays in force when showSavings sets a new line.
    auto *text = new WrapLabel(QString(), QStringLiteral("savingsText"));
    text->setTextFormat(Qt::RichText);
    text->setText(savingsLine(monthProfit));
    layout->addWidget(text);
    auto *notify = new QPushButton(QStringLiteral("Notify Me When Ready →"));
    notify->setObjectName(QStringLiteral("savingsNotify"));
    notify->setCursor(Qt::PointingHandCursor);
    QObject::connect(notify, &QPushButton::clicked, notify, [onNotify = std::move(onNotify)] { callSafely(onNotify); });
    layout->addWidget(notify);
    return frame;
}

// The whole card is the button, so it takes the warehouse name as its accessible name.
QFrame *warehouseCard(const QString &warehouseName, Tap onTap)
{
    // The ring needs this card's own radius and band colour, because TapFrame's defaults are those
    // of a white card.
    auto *frame = new TapFrame(std::move(onTap), homeStyle::warehouseCardRadius, homeStyle::headerBand);
    frame->setObjectName(QStringLiteral("homeWarehouseCard"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setAccessibleName(warehouseName);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(12);
    row->addWidget(ui::label(QStringLiteral("🏭"), QStringLiteral("warehouseCardIcon")));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(ui::label(warehouseName, QStringLiteral("warehouseCardName")));
    auto *line = ui::label(QStringLiteral("Receive goods, dispatch to a branch, stock on hand"),
                           QStringLiteral("warehouseCardLine"));
    line->setWordWrap(true);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    row->addWidget(ui::label(QStringLiteral("›"), QStringLiteral("warehouseCardChevron")));
    return frame;
}

// The emoji is part of the button's text, so the plain label is set separately as the accessible
// name.
QWidget *bigButton(const QString &emoji, const QString &label, const QString &kind, Tap onTap)
{
    auto *button = new QPushButton(emoji + QStringLiteral("  ") + label);
    button->setObjectName(QStringLiteral("homeBigButton"));
    ui::ringOverAmberFill(button, homeStyle::bigButtonRadius);
    button->setProperty("kind", kind);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(homeStyle::bigButtonHeight);
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] { callSafely(onTap); });
    return button;
}

// Emoji and label are one text with a line break between them, so the tile needs no icon or inner
// layout.
QWidget *quickButton(const QString &emoji, const QString &label, Tap onTap)
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("homeQuickButton"));
    button->setText(emoji + QLatin1Char('\n') + label);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    // Lets the tiles placed side by side grow to share the width of their row.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setMinimumHeight(64);
    QObject::connect(button, &QToolButton::clicked, button, [onTap = std::move(onTap)] { callSafely(onTap); });
    return button;
}

// Heading and rows are separate widgets, not a grid; their columns line up because both go through
// addCells with the same stretches and have the same side margins.
QFrame *stockTable(const QList<InventoryItem> &items, bool showPrice)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("homeCard"));
    frame->setProperty("card", QStringLiteral("stock"));
    auto *layout = new QVBoxLayout(frame);
    // One pixel on each side keeps the backgrounds of the heading and rows off the frame's outer
    // edge.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    // Takes over all three labels. Name, quantity and price get 5, 2 and 2 shares of the width;
    // without the price the first two split it 5 to 2. The unused price label has no parent yet,
    // so it has to be deleted here or it would leak.
    const auto addCells = [showPrice](QHBoxLayout *row, QLabel *name, QLabel *qty, QLabel *price) {
        row->addWidget(name, 5);
        qty->setAlignment(Qt::AlignCenter);
        row->addWidget(qty, 2);
        if (showPrice) {
            price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(price, 2);
        } else {
            delete price;
        }
    };
    auto *head = new QWidget;
    head->setObjectName(QStringLiteral("stockHeadRow"));
    head->setAttribute(Qt::WA_StyledBackground);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(14, 9, 14, 9);
    addCells(headRow, ui::label(QStringLiteral("PRODUCT"), QStringLiteral("stockHead")),
             ui::label(QStringLiteral("QTY"), QStringLiteral("stockHead")),
             ui::label(QStringLiteral("SELL ₦"), QStringLiteral("stockHead")));
    layout->addWidget(head);

    int more = 0;
    const QList<InventoryItem> rows = stockTableRows(items, &more, homeStyle::stockRowsShown);
    for (int i = 0; i < rows.size(); ++i) {
        const InventoryItem &item = rows[i];
        auto *rowWidget = new QWidget;
        rowWidget->setObjectName(QStringLiteral("stockRow"));
        rowWidget->setAttribute(Qt::WA_StyledBackground);
        // Marks the second, fourth and every other row after. It belongs to the position and not
        // to the item, so showStockTable can put other items into the rows without touching it.
        rowWidget->setProperty("alt", i % 2 == 1);
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(14, 8, 14, 8);
        auto *name = ui::label(item.name, QStringLiteral("stockName"));
        // A long product name is cut off at its column and cannot widen the table or push the
        // quantity out of line.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *qty = ui::label(QString::number(item.qty), QStringLiteral("stockQty"));
        qty->setProperty("rank", QString::fromLatin1(kStockRanks[int(stockRank(item))]));
        addCells(row, name, qty, ui::label(formatNaira(item.sellingPrice), QStringLiteral("stockPrice")));
        layout->addWidget(rowWidget);
    }
    // The line exists only when items were left out; showStockTable treats its presence as part of
    // the table's shape.
    if (more > 0) {
        auto *extra = ui::label(moreItemsText(more),
                                QStringLiteral("stockMore"));
        extra->setAlignment(Qt::AlignCenter);
        layout->addWidget(extra);
    }
    return frame;
}

void showTodayStrip(QFrame *strip, double cashToday, const QString &caption)
{
    setChildText(strip, QStringLiteral("homeStripAmount"), formatNaira(cashToday));
    setChildText(strip, QStringLiteral("homeStripCaption"), caption);
}

// Only the two greeting lines are rewritten. An equal key means the insight rows already show the
// right content, so they and their callbacks stay; a different key leaves the card as it was and
// returns false.
bool showGreeting(QFrame *card, const QString &userName, double salesToday, int salesCount, QTime now,
                  const QList<Insight> &insights)
{
    if (card->property("insights").toString() != insightsKey(insights))
        return false;
    setChildText(card, QStringLiteral("homeGreeting"), greetingLine(now, userName));
    setChildText(card, QStringLiteral("homeSoFar"), soFarToday(salesToday, salesCount));
    return true;
}

// Relies on findChildren returning the widgets in the order healthCard added them, so that the
// same index means the same part in all the lists.
bool showHealth(QFrame *card, const HealthScore &health)
{
    const QList<QLabel *> parts = card->findChildren<QLabel *>(QStringLiteral("healthPart"));
    const QList<QLabel *> points = card->findChildren<QLabel *>(QStringLiteral("healthPoints"));
    const QList<ShareBar *> bars = card->findChildren<ShareBar *>();
    auto *score = card->findChild<QLabel *>(QStringLiteral("healthScore"));
    auto *grade = card->findChild<QLabel *>(QStringLiteral("healthGrade"));
    // All counts are checked before the first change, so a false return leaves the card whole.
    // There is one bar more than there are parts because of the overall score: five parts need
    // five labels, five points and six bars.
    if (!score || !grade || parts.size() != health.breakdown.size() || points.size() != parts.size()
        || bars.size() != parts.size() + 1)
        return false;
    const QColor colour = healthColour(health.score);
    score->setText(QString::number(health.score));
    // A style sheet does not look at a property again just because it changed, so the new tone
    // goes through the helper and not through setProperty.
    ui::setStyleProperty(score, "tone", toneOf(colour));
    grade->setText(QStringLiteral("Grade ") + health.grade);
    ui::setStyleProperty(grade, "tone", toneOf(colour));
    bars.first()->setShare(health.score / 100.0, colour);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const HealthBreakdown &part = health.breakdown.at(i);
        parts.at(i)->setText(part.label);
        // Index 0 is the overall bar, so part 0 has bar 1, part 1 has bar 2, and so on.
        bars.at(i + 1)->setShare(part.points / 20.0, partBarColour(part.points));
        points.at(i)->setText(QStringLiteral("%1/%2").arg(part.points).arg(part.maxPoints));
    }
    return true;
}

void showSavings(QFrame *card, double monthProfit)
{
    setChildText(card, QStringLiteral("savingsText"), savingsLine(monthProfit));
}

// Picks the rows with the same call and limit as stockTable, then reuses the existing row widgets
// by position. An item that moves from the third place to the first only has its texts written
// into another row.
bool showStockTable(QFrame *table, const QList<InventoryItem> &items, bool showPrice)
{
    int more = 0;
    const QList<InventoryItem> rows = stockTableRows(items, &more, homeStyle::stockRowsShown);
    const QList<QWidget *> shown = table->findChildren<QWidget *>(QStringLiteral("stockRow"), Qt::FindDirectChildrenOnly);
    auto *extra = table->findChild<QLabel *>(QStringLiteral("stockMore"), Qt::FindDirectChildrenOnly);
    // The table fits only if it has as many rows as are needed now, and has the line for further
    // items exactly when some are left out.
    if (shown.size() != rows.size() || (extra != nullptr) != (more > 0))
        return false;
    // Rows built without a price have no label to fill, and rows built with one would go on
    // showing it, so a change of `showPrice` seen here calls for a new table. This runs before any
    // row is altered.
    for (QWidget *row : shown) {
        if ((row->findChild<QLabel *>(QStringLiteral("stockPrice")) != nullptr) != showPrice)
            return false;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const InventoryItem &item = rows.at(i);
        QWidget *row = shown.at(i);
        setChildText(row, QStringLiteral("stockName"), item.name);
        auto *qty = row->findChild<QLabel *>(QStringLiteral("stockQty"));
        qty->setText(QString::number(item.qty));
        // The rank is set along with the number, since an item that sells out changes both, and a
        // reused row may still carry the rank of the item it showed before.
        ui::setStyleProperty(qty, "rank", QString::fromLatin1(kStockRanks[int(stockRank(item))]));
        if (showPrice)
            setChildText(row, QStringLiteral("stockPrice"), formatNaira(item.sellingPrice));
    }
    // The check above guarantees that `more` is above zero whenever this label exists.
    if (extra)
        extra->setText(moreItemsText(more));
    return true;
}

} // namespace home
