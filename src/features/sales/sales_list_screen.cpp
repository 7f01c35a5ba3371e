#include "features/sales/sales_list_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_fields.h"
#include "features/sales/sales_list_parts.h"
#include "shared/widgets/ui_helpers.h"
#include "shared/widgets/screen_page.h"
#include "features/sales/sales_list_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "shared/widgets/action.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/desktop_max_width.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/period_tab_bar.h"
#include "shared/widgets/report_preview.h"
#include "shared/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using ui::label;

using ui::setKind;

} // namespace

SalesScreen::SalesScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    build();

    reloadOnSalesRefresh(this, m_data, [this] { return m_loadedAt; }, [this] { reload(); });
    connect(&m_data, &SharedData::businessChanged, this, &SalesScreen::reload);
    connect(&m_data, &SharedData::effectiveLocationChanged, this, &SalesScreen::reload);
    connect(&m_data, &SharedData::currentUserChanged, this, [this] {
        updateTitleAction();
        rebuild();
    });
    updateTitleAction();
    reload();
}

void SalesScreen::build()
{
    m_page = new ScreenPage(tr("Sales"), this);
    m_barAction = m_page->addBarAction(QStringLiteral("salesShortcutAction"), QString());

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(12);

    m_tabs = new PeriodTabBar(m_period, column);
    m_tabs->setObjectName(QStringLiteral("periodTabs"));
    connect(m_tabs, &PeriodTabBar::changed, this, &SalesScreen::setPeriod);
    layout->addWidget(m_tabs);

    auto *totals = new QFrame(column);
    totals->setObjectName(QStringLiteral("totalsCard"));
    auto *totalsRow = new QHBoxLayout(totals);
    totalsRow->setContentsMargins(12, 14, 12, 14);
    const auto sumCol = [totalsRow](const QString &caption, const QString &kind, QLabel *&value,
                                            QLabel *&sub) {
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(label(caption, QStringLiteral("sumLabel")), 0, Qt::AlignHCenter);
        value = label(QString(), QStringLiteral("sumValue"));
        value->setProperty("kind", kind);
        value->setObjectName(QStringLiteral("sumValue"));
        col->addWidget(value, 0, Qt::AlignHCenter);
        sub = label(QString(), QStringLiteral("sumSub"));
        col->addWidget(sub, 0, Qt::AlignHCenter);
        totalsRow->addLayout(col, 1);
    };
    const auto rule = [totals, totalsRow] {
        auto *line = new QFrame(totals);
        line->setObjectName(QStringLiteral("totalsRule"));
        line->setFixedWidth(1);
        totalsRow->addWidget(line);
    };
    sumCol(tr("Total"), QStringLiteral("total"), m_totalValue, m_totalSub);
    rule();
    sumCol(tr("Received"), QStringLiteral("received"), m_receivedValue, m_receivedSub);
    rule();
    sumCol(tr("Credit"), QStringLiteral("credit"), m_creditValue, m_creditSub);
    m_totalValue->setAccessibleName(QStringLiteral("totalValue"));
    m_receivedValue->setAccessibleName(QStringLiteral("receivedValue"));
    m_creditValue->setAccessibleName(QStringLiteral("creditValue"));
    layout->addWidget(totals);

    m_searchField = checkoutui::searchField(QStringLiteral("salesSearch"), tr("Search by customer or item…"), column);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        rebuild();
    });
    layout->addWidget(m_searchField);

    auto *cardsHolder = new QWidget(column);
    m_cards = new QVBoxLayout(cardsHolder);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(10);
    layout->addWidget(cardsHolder);
    layout->addStretch(1);

    m_page->setBody(makeSalesScroll(column));
    makePageLayout(this)->addWidget(m_page);

    connect(m_barAction, &QAction::triggered, this, [this] {
        if (!m_router)
            return;
        const auto &user = m_data.currentUserProvider();
        if (user && user->role == UserRole::cashier)
            m_router->go(QStringLiteral("/counter"));
        else
            m_router->push(QStringLiteral("/proforma"));
    });
}

void SalesScreen::updateTitleAction()
{
    const auto &user = m_data.currentUserProvider();
    const bool cashier = user && user->role == UserRole::cashier;
    m_barAction->setText(cashier ? QStringLiteral("🛒") : QStringLiteral("📄"));
    m_barAction->setToolTip(cashier ? tr("Counter Sale") : tr("Proforma Invoices"));
}

void SalesScreen::setPeriod(const QString &period)
{
    m_tabs->setSelected(period);
    if (period == m_period)
        return;
    m_period = period;
    reload();
}

void SalesScreen::reload()
{
    m_loadedAt = m_data.store().changeCounter();
    m_periodSales.clear();
    if (const auto &business = m_data.businessProvider()) {
        try {
            m_periodSales = saleslist::readPeriod(m_data.store(), business->id, m_data.effectiveLocationIdProvider(),
                                                  m_period);
        } catch (...) {
            // A failed read shows as an empty list.
            m_periodSales.clear();
        }
    }
    rebuild();
}

void SalesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // "Today" moves on at midnight; other computers' sales arrive by pull.
    reload();
}

void SalesScreen::rebuild()
{
    m_shown = saleslist::matching(m_periodSales, m_search);
    const saleslist::Totals totals = saleslist::totals(m_shown);
    m_totalValue->setText(formatNaira(totals.total));
    m_totalSub->setText(saleslist::countText(totals.count));
    m_receivedValue->setText(formatNaira(totals.received));
    m_receivedSub->setText(QString::number(totals.receivedCount));
    m_creditValue->setText(formatNaira(totals.credit));
    m_creditSub->setText(QString::number(totals.creditCount));

    clearLayout(m_cards);
    if (m_shown.isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("💰"), tr("No sales yet"), saleslist::emptyMessage(m_period));
        empty->setObjectName(QStringLiteral("salesEmpty"));
        m_cards->addWidget(empty);
        return;
    }
    const auto &user = m_data.currentUserProvider();
    const bool isOwner = user && user->role == UserRole::owner;
    const bool mayVoid = user && user->canVoidSale();
    for (const Sale &sale : m_shown)
        m_cards->addWidget(makeCard(sale, isOwner, mayVoid));
}

QWidget *SalesScreen::makeCard(const Sale &sale, bool isOwner, bool mayVoid)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("saleCard"));
    card->setProperty("saleId", sale.id);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::saleCardPadding, 14, theme::saleCardPadding, 8);
    layout->setSpacing(6);

    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(label(formatNaira(sale.total), QStringLiteral("saleTotal")));
    left->addWidget(label(formatDateTime(sale.createdAt), QStringLiteral("saleTime")));
    top->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    auto *badge = label(saleslist::badgeText(sale), QStringLiteral("typeBadge"));
    setKind(badge, saleslist::badgeKind(sale.type));
    right->addWidget(badge, 0, Qt::AlignRight);
    if (isOwner && sale.staffName && !sale.staffName->isEmpty())
        right->addWidget(label(*sale.staffName, QStringLiteral("saleStaff")), 0, Qt::AlignRight);
    right->addStretch(1);
    top->addLayout(right);
    layout->addLayout(top);

    auto *lines = label(saleslist::lineSummary(sale), QStringLiteral("saleLines"));
    lines->setWordWrap(true);
    layout->addWidget(lines);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(4);
    const auto action = [card, actions](const QString &text, const QString &name) {
        auto *button = new QPushButton(text, card);
        button->setObjectName(QStringLiteral("saleAction"));
        button->setProperty("action", name);
        button->setCursor(Qt::PointingHandCursor);
        actions->addWidget(button);
        return button;
    };
    connect(action(QStringLiteral("🖨️ ") + tr("Print"), QStringLiteral("print")), &QPushButton::clicked, this,
            [this, sale] { openReceipt(sale, true); });
    connect(action(QStringLiteral("🧾 ") + tr("Receipt"), QStringLiteral("receipt")), &QPushButton::clicked, this,
            [this, sale] { openReceipt(sale, false); });
    actions->addStretch(1);
    if (mayVoid) {
        QPushButton *voidButton = action(tr("Request Void"), QStringLiteral("void"));
        setKind(voidButton, QStringLiteral("void"));
        connect(voidButton, &QPushButton::clicked, this, [this, sale] { voidSale(sale); });
    }
    layout->addLayout(actions);
    return card;
}

void SalesScreen::voidSale(const Sale &sale)
{
    runAction(this, [this, sale](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = tr("Void this sale?");
        const QString message = saleslist::voidMessage(sale);
        const QString confirm = tr("Void");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        if (!self || !yes)
            co_return;
        const auto user = m_data.currentUserProvider();
        if (!user) {
            TovraToast::show(this, tr("Could not identify the current user — please sign in again."),
                             ToastType::Error);
            co_return;
        }
        try {
            m_data.store().voidSale(sale.id, user->id, user->name);
        } catch (const AppError &error) {
            TovraToast::show(this, tr("Could not void sale: ") + saleslist::withoutExceptionPrefix(error.message()),
                             ToastType::Error);
            co_return;
        } catch (const std::exception &error) {
            TovraToast::show(this,
                             tr("Could not void sale: ")
                                 + saleslist::withoutExceptionPrefix(QString::fromUtf8(error.what())),
                             ToastType::Error);
            co_return;
        }
        m_data.refreshAll();
        TovraToast::show(this, tr("Sale voided"), ToastType::Success);
    });
}

void SalesScreen::openReceipt(const Sale &sale, bool forPrinting)
{
    runAction(this, [this, sale, forPrinting](QPointer<QWidget> self) -> QCoro::Task<> {
        const auto business = m_data.businessProvider();
        if (!business)
            co_return;
        QString text;
        try {
            text = saleslist::receiptText(business->name, sale);
        } catch (...) {
            TovraToast::show(this, tr("Could not generate receipt."), ToastType::Error);
            co_return;
        }
        // The roll printer comes later: printing shows the same receipt.
        const QString title = saleslist::receiptTitle(sale);
        const QString file = saleslist::receiptFilename(sale);
        Q_UNUSED(forPrinting);
        co_await showReportPreview(this, title, file, text);
        Q_UNUSED(self);
    });
}
