#pragma once

// "/analytics": the owner's month in plain sentences (profit or loss, where
// the month is heading, the last seven days, best sellers, top customers,
// busiest weekdays, the agent desk's month, the health report card), in the
// device's location scope. Anyone else gets a locked page. The month's
// records and the all-time rankings are read together off the interface
// thread and the figures worked out there, again when a refresh finds their
// tables written or the items or customers change; "Generate & View
// PDF" opens this month's profit and loss statement for the same scope.
// F5 or Ctrl+R (or the wheel turned on up at the top) refreshes.

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroFwd>

#include <memory>

class QAction;
class QScrollArea;
class QVBoxLayout;
class AppDatabase;
class Router;
class ScreenPage;
class SharedData;
struct ScreenArgs;
namespace home {
struct AnalyticsFigures;
}

class AnalyticsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AnalyticsScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~AnalyticsScreen() override;

    bool locked() const { return m_locked; }
    // Whether a read of the figures is on its way.
    bool reading() const { return m_taken != m_generation; }
    QAction *pdfAction() const { return m_pdf; }

    // The refresh step, as pulling the page down runs it; ends when the
    // figures are read again.
    QCoro::Task<void> refresh();

Q_SIGNALS:
    void figuresRead();

private:
    void reload();
    QCoro::Task<void> readFigures(QPointer<AnalyticsScreen> self, quint64 generation, QString bizId,
                                  std::optional<QString> locationId);
    void scheduleRebuild();
    void rebuild();
    void generatePdf();

    SharedData &m_data;
    AppDatabase &m_store;
    ScreenPage *m_page = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QAction *m_pdf = nullptr;
    std::shared_ptr<const home::AnalyticsFigures> m_figures;
    quint64 m_generation = 0;
    quint64 m_taken = 0;
    quint64 m_loadedAt = 0;
    bool m_locked = false;
    bool m_rebuildQueued = false;
    bool m_footer = false;
};
