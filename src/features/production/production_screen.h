#pragma once

// "/production": the producer's chain as one pipeline of five cards, from
// suppliers to sales, each with its live figure and a tap to where that
// stage is managed; and the produce page (finished products to produce,
// and the run history) that its PRODUCE card opens.

#include "core/router/router.h"

#include <QFrame>
#include <QWidget>

class ProductionHistoryList;
class QLabel;
class QStackedWidget;
class SegmentToggle;
class SharedData;
class CardList;
class ListStateView;
struct InventoryItem;
template<typename T>
class KeyedListModel;

// One stage of the pipeline; the whole card is one tap (Enter or Space
// when it has the focus).
class PipelineCard : public QFrame
{
    Q_OBJECT
public:
    // `name` ("suppliers", "materials", ...) picks the stage's colour.
    PipelineCard(const QString &name, const QString &emoji, const QString &title, const QString &subtitle,
                 QWidget *parent = nullptr);
    void setFigure(const QString &figure);
    QString figure() const;

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_figure = nullptr;
};

class ProductionScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ProductionScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    PipelineCard *card(const QString &name) const;
    void showFigures();

private:
    ScreenArgs m_args;
    SharedData &m_data;
    quint64 m_runsReadAt = 0;
};

// "Produce": the finished products with "New Finished Product", and the history.
class ProduceScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ProduceScreen(SharedData &data, QWidget *parent = nullptr);
    ~ProduceScreen() override;

    void selectTab(const QString &tab);
    void newProduct();
    void produce(const InventoryItem &item);
    const QList<InventoryItem> &shownProducts() const;
    ProductionHistoryList *history() const { return m_history; }

private:
    void showProducts();

    SharedData &m_data;
    SegmentToggle *m_tabs = nullptr;
    QStackedWidget *m_stack = nullptr;
    KeyedListModel<InventoryItem> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    ProductionHistoryList *m_history = nullptr;
};
