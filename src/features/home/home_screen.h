#pragma once

// The Home tab: what the business has done today in the device's location
// scope, what customers owe, the tip of the day, the stock and one tap to
// the till. Rebuilt from the shared lists whenever one of them changes;
// today's sales and income are read by the day's bounds, never the whole
// history, the sales off the interface thread.

#include "shared/models/finance.h"
#include "shared/models/sale.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroFwd>

class QVBoxLayout;
class Router;
class SharedData;
struct ScreenArgs;

class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HomeScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    // Today's sales as last read (all types, not voided), and whether a read
    // is still on its way.
    const QList<Sale> &todaySales() const { return m_todaySales; }
    bool reading() const { return m_taken != m_generation; }

    // "Record Sale" and "💰 Sell": the quick sale, the counter screen, the
    // agent desk, or a toast, by the business's modules.
    void openSale();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    QCoro::Task<void> readToday(QPointer<HomeScreen> self, quint64 generation, QString bizId,
                                std::optional<QString> locationId);
    void scheduleRebuild();
    void rebuild();
    void push(const QString &route);
    void go(const QString &route);

    SharedData &m_data;
    QPointer<Router> m_router;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QList<Sale> m_todaySales;
    QList<IncomeRecord> m_todayIncome;
    quint64 m_generation = 0;
    quint64 m_taken = 0;
    quint64 m_loadedAt = 0;
    bool m_rebuildQueued = false;
};
