#pragma once

// "/payroll-history": the payslips made today, this week, this month or
// this year, paid and pending alike, with their count and net sum; the
// period's payroll report ("🖨️ Print All") and each payslip as PDF.

#include <QWidget>

#include "shared/models/payslip.h"

template<typename T>
class KeyedListModel;
class CardList;
class ListStateView;
class QLabel;
class QPushButton;
class Router;
class SegmentToggle;
class SharedData;
struct ScreenArgs;

class PayrollHistoryScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PayrollHistoryScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~PayrollHistoryScreen() override;

    // "today", "week", "month" or "year".
    QString period() const { return m_period; }
    void setPeriod(const QString &period);
    QList<Payslip> listed() const;

private:
    void showList();
    void printAll();
    void printOne(const Payslip &payslip);

    SharedData &m_data;
    Router *m_router;
    QString m_period;
    bool m_generating = false;
    SegmentToggle *m_chips = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_printAll = nullptr;
    KeyedListModel<Payslip> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
};
