#pragma once

// The "Sales" tab: the sales of today, this week or this month, newest
// first, with the period's totals split into received and owed, a search
// by customer or item, the receipt of each sale and, for a user who may,
// its void.

#include "shared/models/sale.h"

#include <QCoro/QCoroFwd>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class CardList;
class EmptyState;
class ListStateView;
class PeriodTabBar;
struct CardContent;
template<typename T>
class KeyedListModel;
class QLabel;
class QLineEdit;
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
    // Reads the period's sales again, off the interface thread; the list
    // shows what it read once the read is back (a read overtaken by a later
    // one is dropped).
    void reload();
    // Whether a read is on its way.
    bool reading() const { return m_taken != m_generation; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    // Shows the search's sales of those read, without building widgets.
    void rebuild();
    void showTotals();
    void updateTitleAction();
    EmptyState *emptyState() const;
    CardContent cardOf(const Sale &sale) const;
    void runCardAction(int row, const QString &action);
    void voidSale(const Sale &sale);
    void openReceipt(const Sale &sale);
    static QCoro::Task<void> read(QPointer<SalesScreen> self, quint64 generation, QString bizId,
                              std::optional<QString> locationId, QString period);
    void takeRead(quint64 generation, QList<Sale> sales, const QString &failure);

    SharedData &m_data;
    QPointer<Router> m_router;
    QString m_period = QStringLiteral("today");
    QString m_search;
    QList<Sale> m_periodSales;
    // The period's sales that hold a phone another sale holds too.
    QHash<QString, DoubledSale> m_doubled;
    QList<Sale> m_shown;
    quint64 m_loadedAt = 0;
    quint64 m_generation = 0; // of the latest read
    quint64 m_taken = 0;      // of the read shown
    bool m_failed = false;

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
    KeyedListModel<Sale> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
};
