#pragma once

// The daily sales book: every sale of one chosen day in the order it was
// recorded, with the day's takings by payment mode.

#include "shared/models/sale.h"

#include <QCoro/QCoroFwd>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class CardList;
struct CardContent;
class EmptyState;
class ListStateView;
class QToolButton;
class QVBoxLayout;
class Router;
class SharedData;
struct ScreenArgs;
template<typename T>
class KeyedListModel;

class DailySalesBookScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DailySalesBookScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    QDate day() const { return m_day; }
    void setDay(QDate day);
    // The day's sales, earliest first.
    const QList<Sale> &daySales() const { return m_sales; }
    // Reads the day again, off the interface thread; a read overtaken by a
    // later one is dropped.
    void reload();
    // Whether a read is on its way.
    bool reading() const { return m_taken != m_generation; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void rebuild();
    void showTakings();
    void chooseDay();
    CardContent cardOf(const Sale &sale) const;
    static EmptyState *emptyFor(QDate day);
    static QCoro::Task<void> read(QPointer<DailySalesBookScreen> self, quint64 generation, QString bizId,
                                  std::optional<QString> locationId, QDate day);
    void takeRead(quint64 generation, QList<Sale> sales, const QString &failure);

    SharedData &m_data;
    QPointer<Router> m_router;
    QDate m_day;
    QList<Sale> m_sales;
    // The day's sales that hold a phone another sale holds too.
    QHash<QString, DoubledSale> m_doubled;
    QString m_failure; // why the last read failed; empty after a good one
    quint64 m_loadedAt = 0;
    quint64 m_generation = 0; // of the latest read
    quint64 m_taken = 0;      // of the read shown
    QToolButton *m_chip = nullptr;
    KeyedListModel<Sale> *m_model = nullptr;
    CardList *m_list = nullptr;
    QVBoxLayout *m_takings = nullptr;
    ListStateView *m_state = nullptr;
};
