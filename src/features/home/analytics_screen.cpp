/*
 * Shows the business owner a scrolling column of cards with profit, forecast, sales, rankings and
 * a health score; other users get a locked page and nothing is read for them. Changes in the
 * shared data call reload(), which takes a new generation number and starts readFigures(). That
 * coroutine reads records from the store, waits for the menu batches, has the figures computed
 * through onWorker and keeps them in m_figures. rebuild() then clears the column and draws it anew
 * from them. A newer reload makes an older read give up at its next check, so late results do not
 * overwrite fresh ones. The figuresRead signal lets refresh() wait for the outcome.
 */
#include "features/home/analytics_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/ui_helpers.h"
#include "features/home/home_cards.h"
#include "features/home/home_figures.h"
#include "features/home/home_rules.h"
#include "features/home/home_style.h"
#include "features/reports/report_generation.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/business_health.h"
#include "shared/models/customer.h"
#include "shared/models/dashboard_records.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/server_records.h"
#include "shared/utils/helpers.h"
#include "shared/utils/object_wait.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Seven columns of the last seven days, oldest on the left: the weekday
// under a bar of its share of the best day, the amount above it; today's
// bar amber, the others indigo.
class WeekChart : public QWidget
{
public:
    // The days do not change after construction, so the peak is found once here and not on each
    // paint. It starts at 0 and stays there for a week without sales, in which case barShare is
    // given a peak of 0.
    explicit WeekChart(QList<DaySales> days) : m_days(std::move(days))
    {
        setObjectName(QStringLiteral("weekChart"));
        setFixedHeight(homeStyle::weekChartHeight);
        for (const DaySales &day : m_days)
            m_peak = std::max(m_peak, day.amount);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int count = int(m_days.size());
        if (count == 0)
            return;
        QFont small = font();
        small.setPixelSize(11);
        painter.setFont(small);
        const int labelHeight = 18;
        const int amountHeight = 16;
        // The strips for the weekday and the amount are taken off first, so even the best day's
        // bar leaves room for its amount above it. A chart 150 pixels high would leave 116 for the
        // bars.
        const qreal free = height() - labelHeight - amountHeight;
        const qreal columnWidth = qreal(width()) / count;
        for (int i = 0; i < count; ++i) {
            const DaySales &day = m_days[i];
            // Relies on the order of the list: the last entry is taken to be today, and no date is
            // compared.
            const bool today = i == count - 1;
            const QRectF column(i * columnWidth, 0, columnWidth, height());
            painter.setPen(QColor::fromRgba(theme::hint));
            painter.drawText(QRectF(column.left(), height() - labelHeight, columnWidth, labelHeight), Qt::AlignCenter,
                             day.label);
            const qreal barHeight = free * home::barShare(day.amount, m_peak);
            // A bar takes 60 percent of its column up to 36 pixels. A chart 350 wide with seven
            // days has columns of 50 and bars of 30; from a column width of 60 on, the bars stop
            // growing.
            const qreal barWidth = std::min<qreal>(36, columnWidth * 0.6);
            const QRectF bar(column.center().x() - barWidth / 2, height() - labelHeight - barHeight, barWidth,
                             barHeight);
            // Rounded at the top only: a rounded bar with its lower corners
            // squared off by a plain rectangle.
            const qreal radius = std::min<qreal>(5, bar.height() / 2);
            // Without a pen, as an outline would show where the two overlapping shapes meet. A bar
            // 40 high has a radius of 5 and its rectangle covers the lower 35; a bar 6 high has a
            // radius of 3, so the corners cannot exceed the bar.
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(today ? homeStyle::amber : homeStyle::headerBand));
            painter.drawRoundedRect(bar, radius, radius);
            painter.drawRect(QRectF(bar.left(), bar.top() + radius, bar.width(), bar.height() - radius));
            // A day without sales keeps its weekday but gets no amount. The pen has to be set
            // again here because the bar was drawn without one, and text needs it.
            if (day.amount > 0) {
                painter.setPen(QColor::fromRgba(today ? homeStyle::tipText : homeStyle::slate));
                painter.drawText(QRectF(column.left(), bar.top() - amountHeight, columnWidth, amountHeight),
                                 Qt::AlignCenter, formatNairaCompact(day.amount));
            }
        }
    }

private:
    QList<DaySales> m_days;
    double m_peak = 0;
};

// A white card with a title, an optional subtitle and its content.
QFrame *analyticsCard(const QString &title, const QString &subtitle, QVBoxLayout **content)
{
    // Hands the card's own layout back through content, which must not be null, so the caller adds
    // its widgets below the title. The card has no parent yet; it gets one when the caller puts it
    // into a layout.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("analyticsCard"));
    card->setProperty("title", title);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    layout->addWidget(ui::label(title, QStringLiteral("analyticsCardTitle")));
    if (!subtitle.isEmpty())
        layout->addWidget(ui::label(subtitle, QStringLiteral("analyticsCardSub")));
    layout->addSpacing(4);
    *content = layout;
    return card;
}

// Turns the colour into a "tone" property that a style sheet can match, instead of colouring the
// label itself. The comparison is exact, so a colour other than the green and amber of homeStyle
// comes out as red.
QLabel *tonedLabel(const QString &text, const QString &name, const QColor &colour)
{
    auto *label = ui::label(text, name);
    if (colour == QColor::fromRgba(homeStyle::green))
        label->setProperty("tone", QStringLiteral("green"));
    else if (colour == QColor::fromRgba(homeStyle::amber))
        label->setProperty("tone", QStringLiteral("amber"));
    else
        label->setProperty("tone", QStringLiteral("red"));
    return label;
}

// The rank mark, the text taking the free width and the value in green.
QWidget *topRow(int index, const QString &text, const QString &value)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("topRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    auto *mark = ui::label(home::rankMark(index), QStringLiteral("topRowMark"));
    theme::preferEmojiFont(mark);
    line->addWidget(mark);
    auto *label = ui::label(text, QStringLiteral("topRowText"));
    // The width the text would like is ignored, so a long name cannot push the row wider than the
    // card. The stretch factor then gives the label whatever the mark and the value leave over.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(label, 1);
    line->addWidget(ui::label(value, QStringLiteral("topRowValue")));
    return row;
}

QFrame *posCell(const QString &label, const QString &value)
{
    auto *cell = new QFrame;
    cell->setObjectName(QStringLiteral("posCell"));
    // The same width for each cell, so the tiles line up however long their amounts are.
    cell->setFixedWidth(homeStyle::posCellWidth);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(2);
    layout->addWidget(ui::label(label, QStringLiteral("posCellLabel")));
    layout->addWidget(ui::label(value, QStringLiteral("posCellValue")));
    return cell;
}

} // namespace

AnalyticsScreen::~AnalyticsScreen() = default;

// The data and store pointers in args are dereferenced at once and kept as references, so both
// must be set and must outlive the screen.
AnalyticsScreen::AnalyticsScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_store(*args.store)
{
    setObjectName(QStringLiteral("analyticsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new ScreenPage(QStringLiteral("Analytics & Forecast"), this);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    layout->addWidget(m_page);

    const auto &user = m_data.currentUserProvider();
    // A missing user counts as not being the owner. The choice is made while the screen is built.
    m_locked = !user || user->role != UserRole::owner;
    if (m_locked) {
        m_page->setBody(new EmptyState(QStringLiteral("🔒"), QStringLiteral("Owner Access Only"),
                                       QStringLiteral("Only the business owner can see analytics and profit forecasts.")));
        // Leaving here means that the PDF action, the column and the signal connections are not
        // made. That is why refresh() and rebuild() test m_locked before they do anything.
        return;
    }

    // The doubled ampersand shows as a single one; Qt would read a lone ampersand in an action's
    // text as a shortcut marker.
    m_pdf = m_page->addBarAction(QStringLiteral("analyticsPdfAction"), QStringLiteral("Generate && View PDF"),
                                 QStringLiteral("This month's profit and loss as a PDF"));
    connect(m_pdf, &QAction::triggered, this, &AnalyticsScreen::generatePdf);

    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("analyticsColumn"));
    m_columnLayout = new QVBoxLayout(m_column);
    // No margin at the bottom, because rebuild() ends the column with a space of its own.
    m_columnLayout->setContentsMargins(16, 16, 16, 0);
    m_columnLayout->setSpacing(12);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(new DesktopMaxWidth(m_column, homeStyle::analyticsMaxWidth));
    m_page->setBody(m_scroll);
    addAwaitedPullToRefresh(this, m_scroll, [this] { return refresh(); })->setObjectName(QStringLiteral("analyticsRefreshAction"));
    m_page->showFooter(m_data, args.router);

    SharedData &data = m_data;
    connect(&data, &SharedData::businessChanged, this, &AnalyticsScreen::reload);
    connect(&data, &SharedData::effectiveLocationChanged, this, &AnalyticsScreen::reload);
    // The two lists are handled through their common base SharedValue, whose changed signal is all
    // that is needed here.
    for (SharedValue *list : std::initializer_list<SharedValue *>{&data.scopedInventoryProvider(),
                                                                   &data.customersProvider()})
        connect(list, &SharedValue::changed, this, &AnalyticsScreen::reload);
    // A refresh alone does not cause a new read. The tables changed since m_loadedAt are looked up
    // first, and figuresStale decides whether they matter to these figures.
    connect(&data, &SharedData::refreshed, this, [this] {
        if (home::figuresStale(m_store.tablesChangedSince(m_loadedAt)))
            reload();
    });
    // Comes last because the read ends in rebuild(), which needs m_columnLayout.
    reload();
}

// Calls reload() itself instead of relying on a change signal, since refreshing the shared data
// may change nothing and then there would be no read to wait for. The wait is a loop because
// another reload may have started by the time this coroutine goes on.
QCoro::Task<void> AnalyticsScreen::refresh()
{
    if (m_locked)
        co_return;
    m_data.refreshAll();
    reload();
    while (reading()) {
        // The wait in a local of its own (GCC 12 and an awaited temporary
        // in a condition).
        const bool read = co_await nextSignal(this, &AnalyticsScreen::figuresRead);
        // A false answer ends the wait at once, without going back to reading() or another member
        // of the screen.
        if (!read)
            co_return;
    }
}

void AnalyticsScreen::reload()
{
    // Taken before the read starts. A change written while the records are being read then counts
    // as later than m_loadedAt, and the next refreshed signal can find it.
    m_loadedAt = m_store.changeCounter();
    const quint64 generation = ++m_generation;
    const auto &business = m_data.businessProvider();
    // Without a business there is nothing to read, so this generation is marked as taken right
    // away and the old figures are dropped. The raised generation also stops a read still under
    // way. figuresRead goes out before the queued rebuild has run.
    if (!business) {
        m_taken = generation;
        m_figures.reset();
        scheduleRebuild();
        emit figuresRead();
        return;
    }
    readFigures(QPointer<AnalyticsScreen>(this), generation, business->id, m_data.effectiveLocationIdProvider());
}

// reload() does not keep the returned task, so the coroutine runs on by itself. It therefore takes
// its ids by value and the screen as a QPointer. Up to the first wait it runs inside reload(),
// which is why self may be used there without a check.
QCoro::Task<void> AnalyticsScreen::readFigures(QPointer<AnalyticsScreen> self, quint64 generation, QString bizId,
                                               std::optional<QString> locationId)
{
    DashboardRequest request = home::dashboardRequest(bizId, locationId, true);
    std::shared_ptr<home::AnalyticsFigures> figures;
    try {
        DashboardRecords records = co_await self->m_store.getDashboardRecordsOffThread(std::move(request));
        // Each wait may outlast the screen or be overtaken. If reload() starts generation 4 while
        // 3 is waiting, 3 stops here without drawing or emitting, and the outcome is left to 4.
        if (!self || generation != self->m_generation)
            co_return;
        // The same test in the form of a callback, so the wait for the menu batches can ask
        // whether the read is still wanted. The screen is used right after a true answer without
        // another check, so true has to mean that it still exists.
        std::function<bool()> wanted = [self, generation] { return self && generation == self->m_generation; };
        if (!co_await home::menuBatchesArrived(self->m_data, std::move(wanted)))
            co_return;
        SharedData &data = self->m_data;
        const auto &business = data.businessProvider();
        const bool restaurant = business && business->type == QStringLiteral("restaurant");
        // The lists are taken out of the shared data here, before the work is handed over, so the
        // computation uses its own QList values and does not reach into SharedData. Copying a
        // QList shares its contents, which keeps this cheap.
        const QList<InventoryItem> items = data.scopedInventoryProvider().value();
        const QList<Customer> customers = data.customersProvider().value();
        const QList<MenuBatchValue> menuBatches =
            restaurant ? data.allMenuBatchesProvider().value() : QList<MenuBatchValue>();
        // The records are moved into the closure, as they are not needed here any more. The result
        // comes back as a shared pointer, so taking it into m_figures copies no figures.
        auto work = [records = std::move(records), items, customers, menuBatches] {
            return std::make_shared<home::AnalyticsFigures>(home::analyticsFigures(records, items, customers, menuBatches));
        };
        figures = co_await onWorker(std::move(work));
    } catch (const std::exception &error) {
        // The code goes on with figures still null. A failed read is thus taken like a finished
        // one: rebuild() draws from default figures and a waiting refresh() comes to its end.
        qWarning("analytics: the figures could not be read: %s", error.what());
    }
    if (!self || generation != self->m_generation)
        co_return;
    // The figures are stored and the column is drawn before the signal, so a listener finds both
    // up to date. The signal comes last, and nothing touches the screen after its listeners have
    // run.
    self->m_taken = generation;
    self->m_figures = std::move(figures);
    self->rebuild();
    emit self->figuresRead();
}

void AnalyticsScreen::scheduleRebuild()
{
    // Several requests before the event loop runs again lead to a single rebuild. The flag is
    // cleared before rebuild() is called, so a request made during the drawing is queued and not
    // lost. With the screen as context object, the queued call is dropped if the screen is
    // destroyed first.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void AnalyticsScreen::generatePdf()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
        const auto &business = m_data.businessProvider();
        if (!business)
            co_return;
        ReportJob job;
        job.type = ReportType::profitLoss;
        // The business is copied into the job, which therefore does not depend on the shared data
        // staying the same while the report is made.
        job.request.business = *business;
        job.request.period = ReportPeriod::month;
        // May be set without a test, because the PDF action is added only after the constructor
        // has found the user to be the owner.
        job.request.owner = true;
        job.request.locationId = m_data.effectiveLocationIdProvider();
        // The id alone goes into the request first; the full location is added if the current list
        // holds it. With no effective location both are left as they are.
        if (job.request.locationId) {
            for (const Location &location : m_data.locationsProvider().current()) {
                if (location.id == *job.request.locationId)
                    job.request.location = location;
            }
        }
        co_await generateReport(this, m_store, job);
        (void)self;
    });
}

// Draws the whole column anew instead of updating single cards, so the widgets hold no state that
// has to survive. Card order is simply the order in which they are added below.
void AnalyticsScreen::rebuild()
{
    if (m_locked)
        return;
    ui::clearLayout(m_columnLayout);
    // May be empty, since reload() also asks for a rebuild when there is no business. The POS card
    // tests it for that reason.
    const auto &business = m_data.businessProvider();
    // Used while there are no figures, so the code below needs no null checks. It is static so
    // that the reference bound to it stays valid, and binding a reference avoids copying the
    // lists.
    static const home::AnalyticsFigures noFigures;
    const home::AnalyticsFigures &figures = m_figures ? *m_figures : noFigures;

    // 1. Profit or loss this month.
    const home::ProfitBanner banner = home::profitBanner(figures.month.revenue, figures.month.costs, figures.net);
    auto *bannerFrame = new QFrame;
    bannerFrame->setObjectName(QStringLiteral("analyticsBanner"));
    bannerFrame->setAttribute(Qt::WA_StyledBackground);
    // Set while the frame is new and not yet in the column, so a style sheet rule on this property
    // applies from the first display without restyling.
    bannerFrame->setProperty("loss", !banner.inProfit);
    auto *bannerLayout = new QVBoxLayout(bannerFrame);
    bannerLayout->setContentsMargins(18, 16, 18, 16);
    bannerLayout->setSpacing(6);
    bannerLayout->addWidget(ui::label(banner.title, QStringLiteral("bannerTitle")));
    auto *sentence = new home::WrapLabel(banner.sentence, QStringLiteral("bannerSentence"));
    bannerLayout->addWidget(sentence);
    auto *netRow = new QHBoxLayout;
    netRow->addWidget(ui::label(QStringLiteral("NET PROFIT"), QStringLiteral("bannerNetCaption")), 1,
                      Qt::AlignVCenter);
    netRow->addWidget(ui::label(banner.net, QStringLiteral("bannerNet")));
    bannerLayout->addLayout(netRow);
    m_columnLayout->addWidget(bannerFrame);

    // 2. Where the month is heading.
    QVBoxLayout *content = nullptr;
    const RevenueForecast &forecast = figures.forecast;
    // Each call to analyticsCard points content at the new card's layout. What is added to content
    // afterwards lands in the latest card, so a card's rows must be added before the next card is
    // made.
    m_columnLayout->addWidget(analyticsCard(QStringLiteral("Where This Month Is Heading"), QString(), &content));
    auto *pace = ui::label(QStringLiteral("If you keep selling at this pace, you'll likely make about <b>%1</b> by the "
                                          "end of the month.")
                               .arg(formatNaira(forecast.projected)),
                           QStringLiteral("analyticsText"));
    pace->setTextFormat(Qt::RichText);
    pace->setWordWrap(true);
    content->addWidget(pace);
    content->addWidget(ui::label(QStringLiteral("%1 of %2 days in · averaging %3 a day")
                                     .arg(forecast.daysElapsed)
                                     .arg(forecast.daysInMonth)
                                     .arg(formatNaira(forecast.dailyAverage)),
                                 QStringLiteral("analyticsSmall")));

    // 3. The last seven days.
    m_columnLayout->addWidget(analyticsCard(QStringLiteral("Sales This Week"),
                                            QStringLiteral("Daily cash sales — today is highlighted"), &content));
    // With no days the chart paints nothing but keeps its fixed height, so the card does not
    // collapse.
    content->addWidget(new WeekChart(figures.week));

    // 4. Best sellers, all time.
    if (!figures.bestSellers.isEmpty()) {
        // Left out altogether when there are no sellers, so no card stands there with a title and
        // no rows. The customers below follow the same rule.
        m_columnLayout->addWidget(analyticsCard(QStringLiteral("Your Best-Selling Items"),
                                                QStringLiteral("By money earned, all time"), &content));
        for (int i = 0; i < figures.bestSellers.size(); ++i)
            content->addWidget(topRow(i, figures.bestSellers[i].name, formatNaira(figures.bestSellers[i].revenue)));
    }

    // 5. Top customers, all time.
    if (!figures.topCustomers.isEmpty()) {
        m_columnLayout->addWidget(analyticsCard(QStringLiteral("Your Top Customers"),
                                                QStringLiteral("By money spent, all time"), &content));
        for (int i = 0; i < figures.topCustomers.size(); ++i) {
            const TopCustomer &c = figures.topCustomers[i];
            content->addWidget(topRow(i, QStringLiteral("%1 (%2)").arg(c.name).arg(c.salesCount),
                                      formatNaira(c.totalSpent)));
        }
    }

    // 6. The busiest weekdays.
    m_columnLayout->addWidget(analyticsCard(QStringLiteral("Your Busiest Days"),
                                            QStringLiteral("Prepare more stock/staff for these"), &content));
    const QList<PeakDay> &peaks = figures.busiest;
    // Takes the first three in the order the figures give them. With fewer entries there are fewer
    // rows, and with none the card keeps just its title and subtitle.
    for (int i = 0; i < 3 && i < peaks.size(); ++i)
        content->addWidget(topRow(i, peaks[i].day, formatNaira(peaks[i].average) + QStringLiteral(" avg")));

    // 7. The agent desk's month.
    if (business && business->modules.contains(QStringLiteral("pos"))) {
        m_columnLayout->addWidget(analyticsCard(QStringLiteral("POS Activity This Month"),
                                                QStringLiteral("Agent banking summary"), &content));
        auto *cells = new QWidget;
        auto *grid = new QGridLayout(cells);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(10);
        const QList<QFrame *> tiles = {posCell(QStringLiteral("Commission"), formatNaira(figures.agentCommission)),
                                       posCell(QStringLiteral("Volume"), formatNaira(figures.agentVolume)),
                                       posCell(QStringLiteral("Transfers"), QString::number(figures.transfers)),
                                       posCell(QStringLiteral("Withdrawals"), QString::number(figures.withdrawals))};
        for (int i = 0; i < tiles.size(); ++i)
            grid->addWidget(tiles[i], 0, i, Qt::AlignLeft);
        // The four tiles fill columns 0 to 3, and the empty column 4 takes all the spare width.
        // Without it the grid would spread the tiles across the card.
        grid->setColumnStretch(int(tiles.size()), 1);
        content->addWidget(cells);
    }

    // 8. The health report card.
    const HealthScore &health = figures.health;
    // One colour from the overall score serves the number, the verdict, the grade and the bar, so
    // the four agree.
    const QColor colour = home::healthColour(health.score);
    m_columnLayout->addWidget(analyticsCard(QStringLiteral("Business Health Report Card"),
                                            QStringLiteral("How your business is doing overall"), &content));
    auto *scoreRow = new QHBoxLayout;
    auto *scoreColumn = new QVBoxLayout;
    scoreColumn->setSpacing(0);
    scoreColumn->addWidget(tonedLabel(QStringLiteral("%1/100").arg(health.score), QStringLiteral("reportScore"), colour));
    scoreColumn->addWidget(tonedLabel(home::healthVerdict(health.score), QStringLiteral("reportVerdict"), colour));
    scoreRow->addLayout(scoreColumn, 1);
    scoreRow->addWidget(tonedLabel(QStringLiteral("Grade ") + health.grade, QStringLiteral("reportGrade"), colour), 0,
                        Qt::AlignRight | Qt::AlignVCenter);
    content->addLayout(scoreRow);
    // The bar takes a share and not a percentage: a score of 72 becomes 0.72. The divisor is
    // written as 100.0 to keep the division in floating point.
    content->addWidget(new home::ShareBar(health.score / 100.0, colour, 8));
    for (const HealthBreakdown &part : health.breakdown) {
        auto *labelRow = new QHBoxLayout;
        labelRow->addWidget(ui::label(part.label, QStringLiteral("partLabel")), 1);
        // Judged by the part's own points and not by the overall score, so a part may have a
        // different colour from the grade above it.
        const home::ColouredText pill = home::partPill(part.points);
        labelRow->addWidget(tonedLabel(pill.text, QStringLiteral("partPill"), pill.colour));
        content->addSpacing(6);
        content->addLayout(labelRow);
        auto *advice = new home::WrapLabel(part.message, QStringLiteral("partAdvice"));
        content->addWidget(advice);
    }

    m_columnLayout->addSpacing(homeStyle::analyticsEndSpace);
    // Takes up the spare height when the cards are shorter than the view, so they stay at the top
    // at their natural size.
    m_columnLayout->addStretch(1);
}
