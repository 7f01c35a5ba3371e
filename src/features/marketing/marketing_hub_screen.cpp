/*
 * Builds the marketing hub once in its constructor, then lets three shared lists keep it current.
 * The readiness score, stats and leads lists each have a show method that reads the list's present
 * status and redraws its own part, so loading, failure and refresh all take the same path. The
 * constructor creates the widgets those methods write to before it connects and starts the lists,
 * and that order has to stay. Tiles come from a table, and a tap passes the tile's title on to
 * pick the page to open.
 */
#include "features/marketing/marketing_hub_screen.h"

#include "core/providers/shared_data.h"
#include "core/theme/theme.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/ui_helpers.h"
#include "features/marketing/marketing_lists.h"
#include "features/marketing/marketing_pages.h"
#include "features/marketing/marketing_style.h"
#include "features/marketing/marketing_widgets.h"
#include "shared/models/marketing.h"
#include "shared/models/server_records.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace marketingStyle;

// The score in its ring: the ring's colour at 18 % inside, a 3-wide border,
// the score and "%"; a turning arc while it loads, a dash when it failed.
class ScoreRing : public QWidget
{
public:
    // `score` is the one state in which the number passed to show() is drawn or affects the
    // colour.
    enum class State { loading, score, failed };

    ScoreRing()
    {
        setObjectName(QStringLiteral("scoreRing"));
        setFixedSize(76, 76);
        // 40 ms a step and 12 degrees a step make 30 steps, so one turn takes about 1.2 seconds.
        m_spin.setInterval(40);
        connect(&m_spin, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 12) % 360;
            update();
        });
    }

    // Takes the place of QWidget::show() for callers that hold a ScoreRing: it changes what is
    // drawn, not whether the widget is visible.
    void show(State state, qint64 score = 0)
    {
        m_state = state;
        m_score = score;
        // The timer runs only while loading, so a ring at rest does not repaint 25 times a second.
        state == State::loading ? m_spin.start() : m_spin.stop();
        // The text is painted, not held in a label, so the property is how it can be read from
        // outside.
        setProperty("scoreText", text());
        update();
    }
    QString text() const
    {
        switch (m_state) {
        case State::loading: return QString();
        case State::failed: return QStringLiteral("–");
        case State::score: return QString::number(m_score) + QLatin1Char('%');
        }
        return QString();
    }
    // Loading and failed share grey, so neither looks like a good or a bad score.
    QRgb colour() const { return m_state == State::score ? MarketingHubScreen::scoreColour(m_score) : grey; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ring = QColor::fromRgba(colour());
        QColor fill = ring;
        fill.setAlpha(tint18);
        // The pen is centred on the outline, so 1.5 of its 3 pixels fall outside it; the inset of
        // 2 keeps them within the 76-pixel widget.
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setBrush(fill);
        p.setPen(QPen(ring, 3));
        p.drawEllipse(r);
        if (m_state == State::loading) {
            p.setPen(QPen(QColor(Qt::white), 2.5));
            p.setBrush(Qt::NoBrush);
            // Qt counts arcs in sixteenths of a degree, anticlockwise. The minus makes the arc
            // turn clockwise, and 270 * 16 draws three quarters of a circle. The 18-pixel square
            // is centred: 76 / 2 - 9 puts its corner at 29.
            p.drawArc(QRectF(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18), -m_angle * 16, 270 * 16);
            return;
        }
        QFont f = font();
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ring);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    State m_state = State::loading;
    qint64 m_score = 0;
    int m_angle = 0;
    QTimer m_spin;
};

namespace {

// `name` becomes the tile's object name and is read as Latin-1, while the emoji and the texts are
// read as UTF-8.
struct HubTile
{
    const char *name;
    const char *emoji;
    QRgb colour;
    const char *title;
    const char *subtitle;
};

// The title is more than a caption: openTile() hands it to marketing::makePage() to choose the
// page, so a new wording here has to be known there too. The name "leadsTile" is also looked for
// when the badge is made.
const HubTile hubTiles[] = {
    {"businessPageTile", "🌐", sky, "My Tovra Business",
     "Your public storefront page — go live, edit your link, manage products"},
    {"leadsTile", "📇", green, "Leads", "Everyone who's reached out through your business page"},
    {"createPostTile", "✨", amber, "Create a Post", "Templates, AI captions and a ready-to-share flyer"},
    {"calendarTile", "📅", sky, "Marketing Calendar", "What to post this week, based on your real sales"},
    {"profileTile", "🏬", indigo, "Business Profile & Socials",
     "Logo, description, WhatsApp, Facebook, Instagram, TikTok"},
    {"setupHelpTile", "🤝", green, "Get Help Setting Up",
     "Have our team create your Facebook Page, Instagram & WhatsApp Business for you"},
};

} // namespace

// Each key is looked up in the score result's breakdown, so it must match the service's spelling;
// the label is free to change. The list is static, so the returned reference stays valid.
const QList<std::pair<QString, QString>> &MarketingHubScreen::readinessChecks()
{
    static const QList<std::pair<QString, QString>> checks{
        {QStringLiteral("business_info_complete"), QStringLiteral("Business information complete")},
        {QStringLiteral("logo_uploaded"), QStringLiteral("Logo uploaded")},
        {QStringLiteral("whatsapp_connected"), QStringLiteral("WhatsApp connected")},
        {QStringLiteral("facebook_page"), QStringLiteral("Facebook page linked")},
        {QStringLiteral("products_available"), QStringLiteral("Products in stock")},
        {QStringLiteral("promotional_post_created"), QStringLiteral("Posted in the last 30 days")},
    };
    return checks;
}

// Both limits belong to the better band: 80 is green, 79 and 50 are amber, 49 is red.
QRgb MarketingHubScreen::scoreColour(qint64 score)
{
    if (score >= 80)
        return green;
    if (score >= 50)
        return amber;
    return red;
}

int MarketingHubScreen::newLeadCount(const QList<Lead> &leads)
{
    return int(std::count_if(leads.begin(), leads.end(), [](const Lead &l) { return l.status == Lead::statusNew; }));
}

// `args.data` must not be null, since it is dereferenced before the body runs.
MarketingHubScreen::MarketingHubScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("marketingHubScreen"));
    marketingui::scope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScreenPage(QStringLiteral("Marketing"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });

    QVBoxLayout *column = nullptr;
    // Lets the refresh callback capture the container itself and not the screen.
    SharedData &data = m_data;
    QScrollArea *scroll =
        marketingui::scrollingColumn(this, maxWidth, &column, [&data] { marketing::refreshMarketing(data); });

    // The score card.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("scoreCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 16, 18, 16);
    cardLayout->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    m_ring = new ScoreRing;
    top->addWidget(m_ring);
    auto *titles = new QVBoxLayout;
    titles->addWidget(ui::label(QStringLiteral("Marketing Readiness"), QStringLiteral("scoreTitle")));
    m_scoreNote = ui::label(QString(), QStringLiteral("scoreNote"));
    m_scoreNote->setWordWrap(true);
    titles->addWidget(m_scoreNote);
    top->addLayout(titles, 1);
    cardLayout->addLayout(top);
    // Stays empty here; showScore() fills it with one row per check.
    m_checks = new QVBoxLayout;
    m_checks->setSpacing(4);
    cardLayout->addLayout(m_checks);
    column->addWidget(card);

    // The figures.
    m_statsRow = new QWidget;
    m_statsRow->setObjectName(QStringLiteral("statsRow"));
    auto *stats = new QHBoxLayout(m_statsRow);
    stats->setContentsMargins(0, 2, 0, 0);
    stats->setSpacing(10);
    // The order of these captions is the order of the values in showStats(), which pairs them by
    // position. Change both together.
    for (const char *label : {"Views (7d)", "WhatsApp clicks", "Leads (7d)"}) {
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("statBox"));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(10, 10, 10, 10);
        auto *number = ui::label(QStringLiteral("0"), QStringLiteral("statNumber"));
        number->setAlignment(Qt::AlignCenter);
        auto *caption = ui::label(QString::fromUtf8(label), QStringLiteral("statLabel"));
        caption->setAlignment(Qt::AlignCenter);
        boxLayout->addWidget(number);
        boxLayout->addWidget(caption);
        stats->addWidget(box, 1);
        m_statNumbers << number;
    }
    // Hidden until the figures are loaded, so the starting zeros are not taken for real counts.
    m_statsRow->hide();
    column->addWidget(m_statsRow);

    // The tiles.
    for (const HubTile &t : hubTiles) {
        marketingui::TintLabel *icon = nullptr;
        const QString title = QString::fromUtf8(t.title);
        auto *tile = marketingui::actionTile(QString::fromLatin1(t.name), QString::fromUtf8(t.emoji), t.colour, title,
                                             QString::fromUtf8(t.subtitle), &icon);
        // The title is captured by value because the loop's variable is gone by the time of a tap.
        connect(tile, &marketingui::TapCard::tapped, this, [this, title] { openTile(title); });
        column->addWidget(tile);
        if (QLatin1String(t.name) == QLatin1String("leadsTile")) {
            m_leadsIcon = icon;
            // The badge is a child of the icon but in no layout, so showBadge() has to size and
            // place it by hand.
            m_badge = ui::label(QString(), QStringLiteral("leadsBadge"), icon);
            m_badge->setAlignment(Qt::AlignCenter);
            m_badge->hide();
        }
    }
    column->addStretch(1);
    page->setBody(scroll);
    page->showFooter(m_data, args.router);
    layout->addWidget(page);

    auto &score = marketing::readinessScoreList(data);
    auto &statsList = marketing::statsList(data);
    auto &leads = marketing::leadsList(data);
    // Connected before ensure() so that no change is missed once reading starts. The three direct
    // calls at the end then draw whatever state the lists are in now, including lists that another
    // screen has already loaded.
    connect(&score, &SharedValue::changed, this, &MarketingHubScreen::showScore);
    connect(&statsList, &SharedValue::changed, this, &MarketingHubScreen::showStats);
    connect(&leads, &SharedValue::changed, this, &MarketingHubScreen::showBadge);
    score.ensure();
    statsList.ensure();
    leads.ensure();
    showScore();
    showStats();
    showBadge();
}

void MarketingHubScreen::showScore()
{
    auto &list = marketing::readinessScoreList(m_data);
    // The rows are built anew on each call. Clearing before the status is checked also removes an
    // old checklist when the list is loading or has failed.
    ui::clearLayout(m_checks);
    if (list.status() == LoadStatus::loading) {
        m_ring->show(ScoreRing::State::loading);
        m_scoreNote->setText(QString());
        return;
    }
    if (list.status() == LoadStatus::failed) {
        // Not a score of 0: the score is unknown.
        m_ring->show(ScoreRing::State::failed);
        m_scoreNote->setText(QStringLiteral("Your score could not be loaded. ") + list.error());
        return;
    }
    const ReadinessScoreResult &result = list.current();
    m_ring->show(ScoreRing::State::score, result.score);
    m_scoreNote->setText(QString());
    // With no breakdown the score stands alone; going on would mark all the checks as open.
    if (result.breakdown.isEmpty())
        return;
    for (const auto &[key, label] : readinessChecks()) {
        // A check the service did not mention counts as not done.
        const bool done = result.breakdown.value(key, false);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *mark = ui::label(done ? QStringLiteral("✓") : QStringLiteral("⚠"), QStringLiteral("checkMark"));
        ui::setKind(mark, done ? QStringLiteral("done") : QStringLiteral("open"));
        auto *text = ui::label(label, QStringLiteral("checkLabel"));
        ui::setKind(text, done ? QStringLiteral("done") : QStringLiteral("open"));
        text->setProperty("checkKey", key);
        row->addWidget(mark);
        row->addWidget(text, 1);
        m_checks->addLayout(row);
    }
}

void MarketingHubScreen::showStats()
{
    auto &list = marketing::statsList(m_data);
    // Loading and failure look the same here: the row goes away and no old figures stay up.
    if (list.status() != LoadStatus::loaded) {
        m_statsRow->hide();
        return;
    }
    const MarketingStats &s = list.current();
    const qint64 values[] = {s.pageViews, s.whatsappClicks, s.leads7d};
    for (int i = 0; i < 3; ++i)
        m_statNumbers[i]->setText(QString::number(values[i]));
    m_statsRow->show();
}

void MarketingHubScreen::showBadge()
{
    auto &list = marketing::leadsList(m_data);
    // Without loaded leads the count is 0, which hides the badge.
    const int count = list.status() == LoadStatus::loaded ? newLeadCount(list.current()) : 0;
    m_badge->setVisible(count > 0);
    m_badge->setText(QString::number(count));
    // The text must be set before the size is taken, and the size settled before the move below,
    // which needs the final width. The minimum of 18 keeps a one-digit badge from being narrower
    // than it is high; a longer number widens it.
    m_badge->adjustSize();
    m_badge->setMinimumWidth(18);
    m_badge->setFixedHeight(18);
    // Lines up the right edges: in an icon 44 wide, a badge 18 wide goes to x = 26.
    m_badge->move(m_leadsIcon->width() - m_badge->width(), 0);
    m_badge->raise();
}

void MarketingHubScreen::openTile(const QString &title)
{
    QWidget *page = marketing::makePage(title, m_args);
    // No page for this title, so the tap does nothing.
    if (!page)
        return;
    QPointer<QWidget> self(this);
    // The opened page's answer is ignored; the hub redraws from the lists' change signals instead.
    QCoro::connect(Router::openPage(this, page), this, [](const QVariant &) {});
}
