#pragma once

// The "Sales" tab: the sales of today, this week or this month, newest
// first, with the period's totals split into received and owed, a search
// by customer or item, the receipt of each sale and, for a user who may,
// its void.

#include "shared/models/sale.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class EmptyState;
class PeriodTabBar;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class Router;
class QAction;
class ScreenPage;
class SharedData;
struct ScreenArgs;

class SalesScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SalesScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    QString period() const { return m_period; }
    void setPeriod(const QString &period);
    // The sales the cards show, newest first.
    const QList<Sale> &shownSales() const { return m_shown; }
    // Reads the period's sales again.
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void rebuild();
    void updateTitleAction();
    QWidget *makeCard(const Sale &sale, bool isOwner, bool mayVoid);
    void voidSale(const Sale &sale);
    void openReceipt(const Sale &sale, bool forPrinting);

    SharedData &m_data;
    QPointer<Router> m_router;
    QString m_period = QStringLiteral("today");
    QString m_search;
    QList<Sale> m_periodSales;
    QList<Sale> m_shown;
    quint64 m_loadedAt = 0;

    ScreenPage *m_page = nullptr;
    QAction *m_barAction = nullptr;
    PeriodTabBar *m_tabs = nullptr;
    QLabel *m_totalValue = nullptr;
    QLabel *m_totalSub = nullptr;
    QLabel *m_receivedValue = nullptr;
    QLabel *m_receivedSub = nullptr;
    QLabel *m_creditValue = nullptr;
    QLabel *m_creditSub = nullptr;
    QLineEdit *m_searchField = nullptr;
    QVBoxLayout *m_cards = nullptr;
};
