/*
 * Builds the shared page frame and the sales marks on cards, and reads sales for the screens. A
 * window read ends in either sales or a sentence of failure, and the doubled sales, looked up by
 * the units on the sale lines, then decide which cards are marked. The choice of badge and the
 * wording come from saleslist, so this code adds colours, widgets and error handling.
 */
#include "features/sales/sales_list_parts.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/sales/sales_style.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "features/sales/sales_list_rules.h"
#include "shared/models/sale.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QScrollArea>
#include <QVBoxLayout>

QScrollArea *makeSalesScroll(QWidget *column)
{
    column->setObjectName(QStringLiteral("salesColumn"));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("salesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the wrapper; the scroll area itself has no parent yet, so
    // the caller must place it.
    scroll->setWidget(new DesktopMaxWidth(column, salesStyle::salesMaxWidth));
    return scroll;
}

QVBoxLayout *makePageLayout(QWidget *screen)
{
    screen->setObjectName(QStringLiteral("page"));
    // A plain QWidget subclass paints a style sheet's background only with this attribute set.
    screen->setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    return outer;
}

void reloadOnSalesRefresh(QWidget *screen, SharedData &data, std::function<quint64()> loadedAt,
                          std::function<void()> reload)
{
    // With the screen as context, the connection ends when the screen is destroyed, so reload
    // never runs on a dead screen.
    QObject::connect(&data, &SharedData::refreshed, screen,
                     [&data, loadedAt = std::move(loadedAt), reload = std::move(reload)] {
                         // loadedAt is asked at each refresh, not once, so it must return the mark
                         // of the latest load; a stale mark would reload again for changes already
                         // shown.
                         if (data.store().tablesChangedSince(loadedAt()).contains(QStringLiteral("sales")))
                             reload();
                     });
}

CardPill paymentPill(const QString &type, const QString &text)
{
    const QString kind = saleslist::badgeKind(type);
    if (kind == PaymentMode::pos)
        return {text, salesStyle::posFill, salesStyle::posText};
    if (kind == PaymentMode::transfer)
        return {text, salesStyle::transferFill, salesStyle::transferText};
    if (kind == PaymentMode::credit)
        return {text, salesStyle::creditFill, salesStyle::creditText};
    // Cash and every type badgeKind does not single out, a split among them, end here.
    return {text, theme::cashFill, theme::cashText};
}

QHash<QString, DoubledSale> readDoubledSales(AppDatabase &store, const QList<Sale> &sales)
{
    try {
        return store.doubledSales(saleslist::saleUnits(sales));
    } catch (const std::exception &error) {
        qWarning() << "the sales holding one phone twice were not read:" << error.what();
        // An empty result leaves the list usable, its cards just unmarked.
        return {};
    }
}

void markDoubledSale(CardContent &card, const Sale &sale, const QHash<QString, DoubledSale> &doubled)
{
    if (const std::optional<QString> mark = saleslist::doubleSaleMark(sale, doubled)) {
        card.below.append({*mark, 13, theme::errorText});
        card.outline = theme::error;
    }
}

// The id and the window are taken by value because the coroutine outlives the caller's temporaries
// while it waits; the store is a reference and must outlive the read.
QCoro::Task<SalesWindowRead> readSalesWindow(AppDatabase &store, QString bizId, saleslist::ReadWindow window)
{
    SalesWindowRead got;
    try {
        // Assigned only once the read has succeeded, so a failure leaves sales empty beside its
        // sentence.
        got.sales = co_await store.getSalesOffThread(bizId, window.from, window.to);
    } catch (const std::exception &error) {
        got.failure = saleslist::withoutExceptionPrefix(QString::fromUtf8(error.what()));
    } catch (...) {
        got.failure = QStringLiteral("Unknown error");
    }
    co_return got;
}
