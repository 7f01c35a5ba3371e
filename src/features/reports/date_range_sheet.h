#pragma once

// A range of days in a sheet: "From" and "To" calendars side by side
// (the last day never before the first), "Cancel" and "OK". Answers the
// picked range, or nothing when cancelled.
//
//     const auto range = co_await pickDateRange(this, current, earliest, latest);
//     if (!self || !range) co_return;

#include "core/reports/report_periods.h"
#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>

#include <optional>

class AppButton;
class QCalendarWidget;

class DateRangeSheet : public BottomSheet
{
    Q_OBJECT
public:
    // Without an initial range both calendars open on the latest day.
    DateRangeSheet(QWidget *from, const std::optional<ReportRange> &initial, QDate earliest, QDate latest);
    ReportRange selected() const;
    // Named "rangeStartCalendar", "rangeEndCalendar", "rangeOk" and "rangeCancel".
    QCalendarWidget *startCalendar() const { return m_start; }
    QCalendarWidget *endCalendar() const { return m_end; }
    AppButton *okButton() const { return m_ok; }

private:
    QCalendarWidget *m_start;
    QCalendarWidget *m_end;
    AppButton *m_ok;
};

QCoro::Task<std::optional<ReportRange>> pickDateRange(QWidget *from, std::optional<ReportRange> initial, QDate earliest,
                                                      QDate latest);
