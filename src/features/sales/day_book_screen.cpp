#include "features/sales/day_book_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/sales/day_book_rules.h"
#include "features/sales/sales_list_parts.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/screen_page.h"
#include "features/sales/sales_list_rules.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"
#include "core/widgets/action.h"
#include "core/widgets/app_footer_nav.h"
#include "core/widgets/date_picker_sheet.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/list_state_view.h"

#include <QCoro/QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *label(const QString &text, const QString &name, const QString &kind = QString())
{
    QLabel *l = ui::label(text, name);
    if (!kind.isEmpty())
        l->setProperty("kind", kind);
    return l;
}

} // namespace

DailySalesBookScreen::DailySalesBookScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router), m_day(nowLocal().date())
{
    build();
    reloadOnSalesRefresh(this, m_data, [this] { return m_loadedAt; }, [this] { reload(); });
    connect(&m_data, &SharedData::businessChanged, this, &DailySalesBookScreen::reload);
    connect(&m_data, &SharedData::effectiveLocationChanged, this, &DailySalesBookScreen::reload);
    reload();
}

void DailySalesBookScreen::build()
{
    auto *page = new ScreenPage(tr("Daily Sales Book"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] {
        if (m_router)
            m_router->pop();
    });

    auto *band = new QFrame;
    band->setObjectName(QStringLiteral("dayBand"));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 4, 16, 14);
    m_chip = new QToolButton(band);
    m_chip->setObjectName(QStringLiteral("dayChip"));
    m_chip->setCursor(Qt::PointingHandCursor);
    connect(m_chip, &QToolButton::clicked, this, &DailySalesBookScreen::chooseDay);
    bandRow->addWidget(m_chip);
    bandRow->addStretch(1);

    auto *column = new QWidget;
    m_content = new QVBoxLayout(column);
    m_content->setContentsMargins(16, 16, 16, 24);
    m_content->setSpacing(0);

    m_state = new ListStateView(makeSalesScroll(column), emptyFor(m_day));
    connect(m_state, &ListStateView::retryRequested, this, &DailySalesBookScreen::reload);

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(band);
    bodyLayout->addWidget(m_state, 1);
    page->setBody(body);
    page->showFooter(m_data, m_router);
    makePageLayout(this)->addWidget(page);
}

EmptyState *DailySalesBookScreen::emptyFor(QDate day)
{
    auto *empty = new EmptyState(QStringLiteral("📒"), tr("No sales recorded"), daybook::emptyMessage(day));
    empty->setObjectName(QStringLiteral("dayBookEmpty"));
    return empty;
}

void DailySalesBookScreen::setDay(QDate day)
{
    if (day != m_day)
        m_state->setEmptyState(emptyFor(day));
    m_day = day;
    reload();
}

void DailySalesBookScreen::reload()
{
    m_loadedAt = m_data.store().changeCounter();
    m_sales.clear();
    m_failure.clear();
    if (const auto &business = m_data.businessProvider()) {
        try {
            m_sales = saleslist::readDay(m_data.store(), business->id, m_data.effectiveLocationIdProvider(), m_day);
        } catch (const std::exception &error) {
            // Said so, never shown as a day without sales.
            m_failure = saleslist::withoutExceptionPrefix(QString::fromUtf8(error.what()));
        } catch (...) {
            m_failure = QStringLiteral("Unknown error");
        }
    }
    rebuild();
}

void DailySalesBookScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reload();
}

void DailySalesBookScreen::rebuild()
{
    m_chip->setText(QStringLiteral("📅  ") + formatDate(DateTime::fromDate(m_day)) + QStringLiteral("  ▾"));
    clearLayout(m_content);
    if (!m_failure.isEmpty()) {
        m_state->showFailed(tr("The sales could not be read: ") + m_failure);
        return;
    }
    m_state->showRows(int(m_sales.size()));
    if (m_sales.isEmpty())
        return;

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("dayBookCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);

    auto *rows = new QGridLayout;
    rows->setContentsMargins(14, 12, 14, 12);
    rows->setHorizontalSpacing(10);
    rows->setVerticalSpacing(12);
    rows->setColumnMinimumWidth(0, theme::dayBookTimeWidth);
    rows->setColumnStretch(1, 2);
    rows->setColumnMinimumWidth(2, theme::dayBookTypeWidth);
    rows->setColumnMinimumWidth(3, theme::dayBookAmountWidth);
    const QStringList captions{tr("TIME"), tr("CUSTOMER / ITEMS"), tr("TYPE"), tr("AMOUNT")};
    for (int c = 0; c < captions.size(); ++c)
        rows->addWidget(label(captions[c], QStringLiteral("dayBookCaption")), 0, c,
                        c == 3 ? Qt::AlignRight : Qt::AlignLeft);
    int r = 1;
    for (const Sale &sale : m_sales) {
        rows->addWidget(label(formatTime(sale.createdAt), QStringLiteral("dayBookTime")), r, 0, Qt::AlignTop);
        auto *who = new QVBoxLayout;
        who->setSpacing(2);
        who->addWidget(label(daybook::customerLabel(sale), QStringLiteral("dayBookCustomer")));
        auto *items = label(daybook::itemsSummary(sale), QStringLiteral("dayBookItems"));
        items->setMinimumWidth(1);
        items->setToolTip(items->text());
        who->addWidget(items);
        rows->addLayout(who, r, 1);
        rows->addWidget(label(paymentTypeLabel(sale.type), QStringLiteral("dayBookType"),
                              saleslist::badgeKind(sale.type)),
                        r, 2, Qt::AlignTop);
        rows->addWidget(label(formatNaira(sale.total), QStringLiteral("dayBookAmount")), r, 3,
                        Qt::AlignRight | Qt::AlignTop);
        ++r;
    }
    cardLayout->addLayout(rows);

    auto *takings = new QFrame;
    takings->setObjectName(QStringLiteral("takings"));
    auto *takingsLayout = new QVBoxLayout(takings);
    takingsLayout->setContentsMargins(14, 12, 14, 14);
    takingsLayout->setSpacing(6);
    for (const daybook::TakingsLine &line : daybook::takings(m_sales)) {
        const bool total = line.kind == QStringLiteral("total");
        if (total) {
            auto *divider = new QFrame;
            divider->setObjectName(QStringLiteral("totalsRule"));
            divider->setFixedHeight(1);
            takingsLayout->addWidget(divider);
        }
        auto *row = new QHBoxLayout;
        auto *caption = label(line.label, QStringLiteral("takingsLabel"));
        auto *amount = label(formatNaira(line.amount), QStringLiteral("takingsAmount"), line.kind);
        caption->setProperty("emphasis", total);
        amount->setProperty("emphasis", total);
        amount->setAccessibleName(line.label);
        row->addWidget(caption, 1);
        row->addWidget(amount);
        takingsLayout->addLayout(row);
    }
    cardLayout->addWidget(takings);
    m_content->addWidget(card);
    m_content->addStretch(1);
}

void DailySalesBookScreen::chooseDay()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QDate today = nowLocal().date();
        const QDate earliest = daybook::earliestDay(today);
        const auto picked = co_await pickDate(this, m_day, earliest, today);
        if (!self || !picked)
            co_return;
        setDay(*picked);
    });
}
