/*
 * Asks for a first and a last day with two calendars in a bottom sheet. The sheet keeps the
 * calendars consistent while the user picks: each change of the first day moves the lower limit of
 * the second. The awaiting function creates the sheet, waits for its answer, reads the range only
 * after an OK, and then disposes of the sheet.
 */
#include "features/reports/date_range_sheet.h"

#include "core/widgets/app_button.h"
#include "core/widgets/ui_helpers.h"
#include "features/reports/reports_style.h"

#include <QCalendarWidget>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QCalendarWidget *rangeCalendar(const QString &objectName, QDate earliest, QDate latest, QDate day)
{
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(objectName);
    calendar->setDateRange(earliest, latest);
    // An initial day outside the limits is moved to the nearer one. std::clamp requires `earliest`
    // not to be after `latest`.
    calendar->setSelectedDate(std::clamp(day, earliest, latest));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setMinimumSize(reportsStyle::rangeCalendarWidth, reportsStyle::rangeCalendarHeight);
    return calendar;
}

QWidget *labelledCalendar(const QString &caption, QCalendarWidget *calendar)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ui::label(caption, QStringLiteral("rangeCaption")));
    layout->addWidget(calendar);
    return box;
}

} // namespace

DateRangeSheet::DateRangeSheet(QWidget *from, const std::optional<ReportRange> &initial, QDate earliest, QDate latest)
    : BottomSheet(from, sheetShare::content),
      m_start(rangeCalendar(QStringLiteral("rangeStartCalendar"), earliest, latest, initial ? initial->start : latest)),
      m_end(rangeCalendar(QStringLiteral("rangeEndCalendar"), earliest, latest, initial ? initial->end : latest)),
      m_ok(new AppButton(QStringLiteral("OK"), AppButtonVariant::primary))
{
    setObjectName(QStringLiteral("dateRangePicker"));
    // The last day follows the first: never before it.
    m_end->setMinimumDate(m_start->selectedDate());
    // Raising the minimum past the chosen last day makes Qt move that day along: with 3 to 10 May,
    // choosing the 12th as first day gives 12 to 12 May. Choosing an earlier first day leaves the
    // last day where it is.
    connect(m_start, &QCalendarWidget::selectionChanged, this,
            [this] { m_end->setMinimumDate(m_start->selectedDate()); });

    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost);
    cancel->setObjectName(QStringLiteral("rangeCancel"));
    m_ok->setObjectName(QStringLiteral("rangeOk"));
    for (AppButton *button : {cancel, m_ok}) {
        button->setFullWidth(false);
        button->setButtonHeight(44);
    }
    auto *calendars = new QHBoxLayout;
    // The calendars are created without a parent and get one by being placed in these layouts.
    calendars->addWidget(labelledCalendar(QStringLiteral("From"), m_start));
    calendars->addWidget(labelledCalendar(QStringLiteral("To"), m_end));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_ok);
    contentLayout()->addLayout(calendars);
    contentLayout()->addLayout(buttons);
    setPrimaryButton(m_ok);
    setInitialFocus(m_start);
    connect(m_ok, &QPushButton::clicked, this, [this] { finish(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
}

ReportRange DateRangeSheet::selected() const
{
    // The larger day is taken as the end, so the range is ordered whatever the end calendar holds.
    // Equal days make a range of one day.
    return {m_start->selectedDate(), std::max(m_start->selectedDate(), m_end->selectedDate())};
}

QCoro::Task<std::optional<ReportRange>> pickDateRange(QWidget *from, std::optional<ReportRange> initial, QDate earliest,
                                                      QDate latest)
{
    // Without a widget to open over, the answer is the same as for a cancelled sheet.
    if (!from)
        co_return std::nullopt;
    auto *sheet = new DateRangeSheet(from, initial, earliest, latest);
    const bool picked = co_await sheet->open();
    // Read before the sheet is scheduled for deletion, since the days live in its calendars.
    const std::optional<ReportRange> range = picked ? std::optional<ReportRange>(sheet->selected()) : std::nullopt;
    // Deletion waits for the event loop, because this coroutine may have been resumed from within
    // the sheet's own button click.
    sheet->deleteLater();
    co_return range;
}
