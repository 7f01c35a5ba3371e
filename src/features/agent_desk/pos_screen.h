#pragma once

// The agent desk ("/pos"): whether an agent day is open, what the desk
// earned today and the float available now, the transactions of the chosen
// period (read by the period's bounds, never the whole history), and the
// ways to start and close the day, record a transaction and void one.

#include "shared/models/pos_transaction.h"

#include <QList>
#include <QPointer>
#include <QWidget>

template<typename T>
class KeyedListModel;
class AppButton;
class CardList;
class ListStateView;
class PeriodTabBar;
class QAction;
class QLabel;
class QVBoxLayout;
class ScreenPage;
class SharedData;
class StatCard;
struct ScreenArgs;

class POSScreen : public QWidget
{
    Q_OBJECT
public:
    explicit POSScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~POSScreen() override;

    const QString &period() const { return m_period; }
    // The period's transactions on screen, voided ones included, newest first.
    const QList<POSTransaction> &periodTransactions() const { return m_periodRows; }

private:
    void reload();
    void rebuildHeader();
    void showPeriod();
    void updateBarActions();
    void startDay();
    void closeDay();
    void openEntry();
    void voidTransaction(const POSTransaction &transaction);
    void go(const QString &route);

    SharedData &m_data;
    ScreenPage *m_page = nullptr;
    QAction *m_reportsAction = nullptr;
    QAction *m_transactionReportAction = nullptr;
    QAction *m_settingsAction = nullptr;
    QVBoxLayout *m_header = nullptr;
    QWidget *m_column = nullptr; // the page under the bar, in whose order Tab goes
    AppButton *m_recordButton = nullptr;
    QLabel *m_emptyMessage = nullptr; // the empty list's sentence
    QPointer<AppButton> m_startButton; // the band's "Start Your Day", while it is there
    PeriodTabBar *m_periodBar = nullptr;
    StatCard *m_commissionCard = nullptr;
    StatCard *m_volumeCard = nullptr;
    StatCard *m_countCard = nullptr;
    KeyedListModel<POSTransaction> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_listState = nullptr;
    QString m_period = QStringLiteral("today");
    QList<POSTransaction> m_read;       // the window's transactions at the location
    QList<POSTransaction> m_periodRows; // those of the period
    quint64 m_loadedAt = 0;
};
