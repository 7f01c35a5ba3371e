#pragma once

// The agent daily reports ("/pos/reports"): one card per closed agent day,
// newest first, with its opening balance, commission, volume, count and
// variance; a tap shows the day's whole closing record. Each day's figures
// come from the transactions of its own span (read by its bounds, at the
// location in scope), never from every transaction of the business.

#include "features/agent_desk/agent_desk_rules.h"

#include <QHash>
#include <QWidget>

template<typename T>
class KeyedListModel;
class CardList;
class ListStateView;
class SharedData;
struct ScreenArgs;

class PosDailyReportsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PosDailyReportsScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~PosDailyReportsScreen() override;

    // The figures of a listed day (zeros for a day not listed).
    agentdesk::DayFigures figuresOf(const QString &dayId) const { return m_figures.value(dayId); }
    int dayCount() const;

private:
    void reload();
    void showDetail(const PosDaySession &day);

    SharedData &m_data;
    KeyedListModel<PosDaySession> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    QHash<QString, agentdesk::DayFigures> m_figures;
    quint64 m_loadedAt = 0;
};
