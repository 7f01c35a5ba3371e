#include "features/home/home_cards.h"

#include "core/widgets/action.h"
#include "core/widgets/ui_helpers.h"
#include "features/home/home_style.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace home {

namespace {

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

QFrame *card(QVBoxLayout **layout)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("homeCard"));
    *layout = new QVBoxLayout(frame);
    (*layout)->setContentsMargins(16, 14, 16, 14);
    (*layout)->setSpacing(6);
    return frame;
}

} // namespace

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
    connect(avatar, &QToolButton::clicked, avatar, [onProfile = std::move(onProfile)] { callSafely(onProfile); });
    row->addSpacing(4);
    row->addWidget(avatar);

    const QString badge = badgeText(unread);
    if (!badge.isEmpty()) {
        m_badge = ui::label(badge, QStringLiteral("homeBadge"), this);
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->setFixedSize(badge.size() > 1 ? 22 : 16, 16);
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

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
    const QRect bell = m_bell->geometry();
    m_badge->move(bell.right() - m_badge->width() / 2 - 2, bell.top() - 5);
    m_badge->raise();
}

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
    sell->setCursor(Qt::PointingHandCursor);
    QObject::connect(sell, &QPushButton::clicked, sell, [onSell = std::move(onSell)] { callSafely(onSell); });
    row->addWidget(sell, 0, Qt::AlignBottom);
    return strip;
}

QFrame *greetingCard(const QString &userName, double salesToday, int salesCount, QTime now)
{
    QVBoxLayout *layout = nullptr;
    QFrame *frame = card(&layout);
    frame->setProperty("card", QStringLiteral("greeting"));
    layout->addWidget(ui::label(greetingLine(now, userName), QStringLiteral("homeGreeting")));
    auto *soFar = ui::label(soFarToday(salesToday, salesCount), QStringLiteral("homeSoFar"));
    soFar->setWordWrap(true);
    layout->addWidget(soFar);
    return frame;
}

QWidget *bigButton(const QString &emoji, const QString &label, const QString &kind, Tap onTap)
{
    auto *button = new QPushButton(emoji + QStringLiteral("  ") + label);
    button->setObjectName(QStringLiteral("homeBigButton"));
    button->setProperty("kind", kind);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(homeStyle::bigButtonHeight);
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] { callSafely(onTap); });
    return button;
}

QWidget *quickButton(const QString &emoji, const QString &label, Tap onTap)
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("homeQuickButton"));
    button->setText(emoji + QLatin1Char('\n') + label);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setMinimumHeight(64);
    QObject::connect(button, &QToolButton::clicked, button, [onTap = std::move(onTap)] { callSafely(onTap); });
    return button;
}

QFrame *stockTable(const QList<InventoryItem> &items, bool showPrice)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("homeCard"));
    frame->setProperty("card", QStringLiteral("stock"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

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
        rowWidget->setProperty("alt", i % 2 == 1);
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(14, 8, 14, 8);
        auto *name = ui::label(item.name, QStringLiteral("stockName"));
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *qty = ui::label(QString::number(item.qty), QStringLiteral("stockQty"));
        static const char *const ranks[] = {"out", "low", "fine"};
        qty->setProperty("rank", QString::fromLatin1(ranks[int(stockRank(item))]));
        addCells(row, name, qty, ui::label(formatNaira(item.sellingPrice), QStringLiteral("stockPrice")));
        layout->addWidget(rowWidget);
    }
    if (more > 0) {
        auto *extra = ui::label(QStringLiteral("+%1 more items — tap Stock tab to see all").arg(more),
                                QStringLiteral("stockMore"));
        extra->setAlignment(Qt::AlignCenter);
        layout->addWidget(extra);
    }
    return frame;
}

} // namespace home
