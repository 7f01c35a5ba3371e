#pragma once

// The daily sales book: every sale of one chosen day in the order it was
// recorded, with the day's takings by payment mode.

#include "shared/models/sale.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

class EmptyState;
class ListStateView;
class QToolButton;
class QVBoxLayout;
class Router;
class SharedData;
struct ScreenArgs;

class DailySalesBookScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DailySalesBookScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    QDate day() const { return m_day; }
    void setDay(QDate day);
    // The day's sales, earliest first.
    const QList<Sale> &daySales() const { return m_sales; }
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void rebuild();
    void chooseDay();
    static EmptyState *emptyFor(QDate day);

    SharedData &m_data;
    QPointer<Router> m_router;
    QDate m_day;
    QList<Sale> m_sales;
    QString m_failure; // why the last read failed; empty after a good one
    quint64 m_loadedAt = 0;
    QToolButton *m_chip = nullptr;
    QVBoxLayout *m_content = nullptr;
    ListStateView *m_state = nullptr;
};
