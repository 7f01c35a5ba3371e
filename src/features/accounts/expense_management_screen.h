#pragma once

// "/expenses": the expense book of the business for today, this week or
// this month (voided expenses shown struck through), a search, the
// period's total, recording and correcting expenses through the expense
// sheet, voiding them, and the custom expense heads.

#include "shared/models/finance.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QPointer>
#include <QWidget>

class CardList;
class ListStateView;
class PeriodTabBar;
class QAction;
class QLabel;
class QLineEdit;
class Router;
class ScreenPage;
class SharedData;
struct CardContent;
struct ScreenArgs;
template<typename T>
class KeyedListModel;

class ExpenseManagementScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ExpenseManagementScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    QString period() const { return m_period; }
    void setPeriod(const QString &period);
    // The expenses the rows show, newest first.
    const QList<ExpenseRecord> &shownExpenses() const { return m_shown; }
    // Reads the period's expenses again, off the interface thread.
    void reload();
    bool reading() const { return m_taken != m_generation; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void rebuild();
    CardContent cardOf(const ExpenseRecord &expense) const;
    void openAdd();
    void openEdit(const ExpenseRecord &expense);
    void voidExpense(const ExpenseRecord &expense);
    void manageHeads();
    static QCoro::Task<void> read(QPointer<ExpenseManagementScreen> self, quint64 generation, QString bizId,
                                  QString period);
    void takeRead(quint64 generation, QList<ExpenseRecord> expenses, const QString &failure);

    SharedData &m_data;
    QPointer<Router> m_router;
    QString m_period = QStringLiteral("month");
    QString m_search;
    QList<ExpenseRecord> m_read;
    QList<ExpenseRecord> m_shown;
    bool m_anyExpense = false;
    // Whether the empty state shown is the one for a business with expenses.
    bool m_emptyFor = true;
    quint64 m_loadedAt = 0;
    quint64 m_generation = 0;
    quint64 m_taken = 0;
    bool m_failed = false;

    ScreenPage *m_page = nullptr;
    PeriodTabBar *m_tabs = nullptr;
    QLineEdit *m_searchField = nullptr;
    QLabel *m_total = nullptr;
    QWidget *m_header = nullptr;
    KeyedListModel<ExpenseRecord> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
};
