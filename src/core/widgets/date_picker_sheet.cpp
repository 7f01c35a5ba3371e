/*
 * Lets the user choose one day within a range from a calendar in a centred sheet. The sheet itself
 * only reports yes or no through finish(); pickDate() awaits that and then reads the day from the
 * calendar. An empty optional means no day was chosen.
 */
#include "core/widgets/date_picker_sheet.h"

#include "core/widgets/app_button.h"

#include <QCalendarWidget>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

DatePickerSheet::DatePickerSheet(QWidget *from, QDate initial, QDate earliest, QDate latest)
    : BottomSheet(from, Placement::Centre, 0),
      m_calendar(new QCalendarWidget),
      m_ok(new AppButton(QStringLiteral("OK"), AppButtonVariant::primary))
{
    setObjectName(QStringLiteral("datePicker"));
    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    m_calendar->setDateRange(earliest, latest);
    // An initial day outside the range moves to the nearer end: with 1 to 10 March allowed, 15
    // March opens on the 10th. std::clamp needs earliest to be no later than latest.
    m_calendar->setSelectedDate(std::clamp(initial, earliest, latest));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost);
    cancel->setObjectName(QStringLiteral("datePickerCancel"));
    m_ok->setObjectName(QStringLiteral("datePickerOk"));
    for (AppButton *button : {cancel, m_ok}) {
        button->setFullWidth(false);
        button->setButtonHeight(44);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_ok);
    contentLayout()->addWidget(m_calendar);
    contentLayout()->addLayout(buttons);
    setPrimaryButton(m_ok);
    setInitialFocus(m_calendar);
    connect(m_ok, &QPushButton::clicked, this, [this] { finish(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    // Activating a day, by double-click or Enter, counts as pressing OK.
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { finish(true); });
}

QDate DatePickerSheet::selected() const
{
    return m_calendar->selectedDate();
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget *from, QDate initial, QDate earliest, QDate latest)
{
    if (!from)
        co_return std::nullopt;
    auto *sheet = new DatePickerSheet(from, initial, earliest, latest);
    const bool picked = co_await sheet->open();
    // The day is copied out before the sheet is scheduled for deletion, and whatever was
    // highlighted is ignored after a cancel.
    const std::optional<QDate> day = picked ? std::optional<QDate>(sheet->selected()) : std::nullopt;
    sheet->deleteLater();
    co_return day;
}
