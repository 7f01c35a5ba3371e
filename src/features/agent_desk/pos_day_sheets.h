#pragma once

// The sheets that open and close an agent day. Each writes through the
// store when its button is pressed, refreshes the shared lists, closes and
// says how it went on the screen beneath; a failure is said in a toast and
// the sheet stays open.

#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QPointer>

#include <optional>

class AffixField;
class AppButton;
class QLabel;
class QLineEdit;
class SharedData;
struct PosDaySession;

class StartDaySheet : public BottomSheet
{
    Q_OBJECT
public:
    StartDaySheet(QWidget *from, SharedData &data);
    AffixField *amountField() const { return m_amount; }

private:
    void start();

    SharedData &m_data;
    QPointer<QWidget> m_from;
    AffixField *m_amount;
    AppButton *m_button;
};

class CloseDaySheet : public BottomSheet
{
    Q_OBJECT
public:
    CloseDaySheet(QWidget *from, SharedData &data, const PosDaySession &day);
    AffixField *countedField() const { return m_counted; }
    QLabel *varianceLabel() const { return m_variance; }

private:
    double counted() const;
    void showVariance();
    void closeDay();

    SharedData &m_data;
    QPointer<QWidget> m_from;
    QString m_dayId;
    double m_expected = 0;
    AffixField *m_counted;
    QLabel *m_variance;
    QLineEdit *m_note;
    AppButton *m_button;
};

namespace agentdesk {
QCoro::Task<void> openStartDay(QWidget *from, SharedData &data);
QCoro::Task<void> openCloseDay(QWidget *from, SharedData &data, PosDaySession day);
} // namespace agentdesk
