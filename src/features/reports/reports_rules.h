#pragma once

// The choices of the reports screen, without widgets: which report, which
// location, which period or custom range, and whether a report across
// locations shows a section per location. A test drives it with tables.

#include "core/reports/report_periods.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One card of the report list.
struct ReportCard
{
    ReportType type;
    QString emoji;
    QString title;
    QString description; // two lines
    QString objectName;
};

// The cards the business's modules allow, in their fixed order: production
// only with "production", the agent desk's only with "pos".
QList<ReportCard> reportCards(const QStringList &modules);

// The period chips in their order, and a chip's caption.
QList<ReportPeriod> reportPeriods();

class ReportChoices
{
public:
    explicit ReportChoices(std::optional<QString> locationId = std::nullopt) : m_locationId(std::move(locationId)) {}

    ReportType type() const { return m_type; }
    ReportPeriod period() const { return m_period; }
    const std::optional<ReportRange> &range() const { return m_range; }
    const std::optional<QString> &locationId() const { return m_locationId; }
    bool cascadeTicked() const { return m_cascade; }

    void chooseType(ReportType type) { m_type = type; }
    // The period; a range picked earlier is kept. The screen chooses the
    // custom period through chooseRange.
    void choosePeriod(ReportPeriod period);
    // The custom period with the picked range.
    void chooseRange(const ReportRange &range);
    // None: all locations (the tick stays as it was); a location clears it.
    void chooseLocation(const std::optional<QString> &locationId);
    void flipCascade() { m_cascade = !m_cascade; }

    // The location chips: not for the customer, production and agent desk
    // reports, and only with two active locations or more.
    bool showsLocations(int activeLocations) const;
    // The tick row under the location chips: all locations and a report
    // that has a form per location.
    bool showsCascadeRow() const;
    // Every report but the stock list has a period.
    bool showsPeriod() const { return m_type != ReportType::stockReport; }
    // A chip's caption; the custom chip shows the range while it is chosen.
    QString periodCaption(ReportPeriod period) const;

    // The range a report is made for: the picked one while the period is custom.
    std::optional<ReportRange> rangeInUse() const;
    // Made as a section per location with a grand total.
    bool cascaded() const;
    // The location the report is limited to, for the reports that take one.
    std::optional<QString> reportLocationId() const;
    // Throws AppError "Pick a start and end date first" for a custom period
    // without a range (the stock list has no period and is never refused).
    void checkReady() const;

private:
    ReportType m_type = ReportType::salesReport;
    ReportPeriod m_period = ReportPeriod::month;
    std::optional<ReportRange> m_range;
    std::optional<QString> m_locationId;
    bool m_cascade = false;
};

// The first and last day a custom range may take, from today.
QDate earliestReportDay(QDate today);
