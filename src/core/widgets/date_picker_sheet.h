#pragma once

// A date picker in a small dialog: a calendar limited to a range, "Cancel"
// and "OK". Answers the picked day, or nothing.
//
//     const auto day = co_await pickDate(this, initial, earliest, latest);
//     if (!self || !day) co_return;

#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QDate>

#include <optional>

class AppButton;
class QCalendarWidget;

class DatePickerSheet : public BottomSheet
{
    Q_OBJECT
public:
    // An initial day outside the range opens at the nearest end of it.
    DatePickerSheet(QWidget *from, QDate initial, QDate earliest, QDate latest);
    QDate selected() const;
    // Named "datePickerCalendar", "datePickerOk" and "datePickerCancel".
    QCalendarWidget *calendar() const { return m_calendar; }
    AppButton *okButton() const { return m_ok; }

private:
    QCalendarWidget *m_calendar;
    AppButton *m_ok;
};

QCoro::Task<std::optional<QDate>> pickDate(QWidget *from, QDate initial, QDate earliest, QDate latest);
