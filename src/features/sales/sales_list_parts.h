#pragma once

// Small pieces the sales list, the day book and the proforma screens share:
// the scrolling column, the page layout and the reload after a refresh.

#include "core/widgets/ui_helpers.h"

#include <QCoro/QCoroFwd>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class AppDatabase;
struct CardContent;
struct CardPill;
struct DoubledSale;
struct Sale;
namespace saleslist {
struct ReadWindow;
}
class QLabel;
class QLayout;
class QScrollArea;
class QVBoxLayout;
class SharedData;

// The content column, at most 900 wide and centred, in a frameless scroll
// area.
QScrollArea *makeSalesScroll(QWidget *column);
// The screen's outer column: no margins, no gaps.
QVBoxLayout *makePageLayout(QWidget *screen);
using ui::clearLayout;
// After each refresh step that wrote sales since `loadedAt()`, calls reload.
void reloadOnSalesRefresh(QWidget *screen, SharedData &data, std::function<quint64()> loadedAt,
                          std::function<void()> reload);
// A card's payment-type pill showing `text`, in the colours of the type it
// looks like (credit amber, card terminal blue, transfer indigo, else green).
CardPill paymentPill(const QString &type, const QString &text);

// The sales among `sales` that hold a phone another sale holds too
// (AppDatabase::doubledSales); none, logged, when they cannot be read.
QHash<QString, DoubledSale> readDoubledSales(AppDatabase &store, const QList<Sale> &sales);
// A doubled sale's card: its mark (saleslist::doubleSaleMark) under the
// rest, and a red edge.
void markDoubledSale(CardContent &card, const Sale &sale, const QHash<QString, DoubledSale> &doubled);

// What a read of a window of the business's sales gave: the sales, or the
// sentence that says why there are none (a failed read is never an empty
// list).
struct SalesWindowRead
{
    QList<Sale> sales;
    QString failure;
};
// Reads the window off the interface thread; never throws.
QCoro::Task<SalesWindowRead> readSalesWindow(AppDatabase &store, QString bizId, saleslist::ReadWindow window);
