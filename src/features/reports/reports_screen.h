#pragma once

// "Financial Reports" (route "/reports"): the owner or a member of staff
// with report access picks a report, the location it covers and its period
// (or a custom range), then generates it; the PDF opens in the preview.
// The route's extra, a location id, limits the reports to that location.

#include "features/reports/reports_rules.h"

#include <QList>
#include <QWidget>

class AppButton;
class QCheckBox;
class QPushButton;
class QVBoxLayout;
class ScreenPage;
class SharedData;
class AppDatabase;
struct ScreenArgs;

class ReportsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~ReportsScreen() override;

    const ReportChoices &choices() const { return m_choices; }

private:
    void buildBody();
    void showChoices();
    void rebuildLocationChips();
    void pickRange();
    void generate();

    SharedData &m_data;
    AppDatabase &m_store;
    ScreenPage *m_page = nullptr;
    ReportChoices m_choices;
    QList<std::pair<ReportType, QPushButton *>> m_cards;
    QList<std::pair<ReportPeriod, QPushButton *>> m_periodChips;
    QList<QPushButton *> m_locationChips;
    QWidget *m_locationSection = nullptr;
    QWidget *m_locationChipBox = nullptr;
    QCheckBox *m_cascade = nullptr;
    QWidget *m_periodSection = nullptr;
    AppButton *m_generate = nullptr;
};
