#pragma once

// The Home tab: what the business has done today in the device's location
// scope, what customers owe, insights, the tip of the day, the stock, one
// tap to the till and, for the owner, today's net profit, the health score
// and the month's profit. A user bound to a warehouse gets the warehouse's
// home instead. Rebuilt from the shared lists whenever one of them changes;
// the sales and money of the recent weeks and what the sales say over time
// are read together off the interface thread (never the whole history) and
// the figures worked out there too, again whenever a refresh finds those
// tables written or the items or customers change (once for all the news
// of one turn of the event loop). A page with the same parts as before gets
// its new figures in place.
//
// Pulling down: on the desktop, F5 or Ctrl+R, or the mouse wheel turned
// further up while the page is at its top, runs the refresh step; the pull's
// ring shows until the figures are read again.

#include "shared/models/sale.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroFwd>

#include <memory>

class QAction;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class Router;
class SharedData;
struct Location;
struct ScreenArgs;
namespace home {
struct HomeFigures;
}

class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HomeScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~HomeScreen() override;

    // Today's sales as last read (all types, not voided), and whether a read
    // is still on its way.
    const QList<Sale> &todaySales() const;
    bool reading() const;
    // Whether parts of the page below its first view are still to be
    // built (one a turn of the event loop after a new page shows).
    bool building() const;
    // Whether a refresh the user asked for is still running.
    bool refreshing() const { return m_refreshing; }

    // "Record Sale" and "💰 Sell": the quick sale, the counter screen, the
    // agent desk, or a toast, by the business's modules.
    void openSale();
    // The refresh step, as pulling the page down runs it; ends when the
    // figures are read again.
    QCoro::Task<void> refresh();

Q_SIGNALS:
    // A read of the figures ended (with them, or failed).
    void figuresRead();
    // The last part of a page built anew is there.
    void partsBuilt();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    QCoro::Task<void> readFigures(QPointer<HomeScreen> self, quint64 generation, QString bizId,
                                  std::optional<QString> locationId);
    void scheduleRebuild();
    void scheduleReload();
    void rebuild();
    // New figures on the page built last, when it has the same parts;
    // false when it must be built again.
    bool showInPlace(const QString &shape);
    void scheduleNextPart();
    void buildNextPart();
    void buildWarehouseHome(const Location &warehouse);
    void openInsight(const QString &key);
    void push(const QString &route);
    void go(const QString &route);

    SharedData &m_data;
    QPointer<Router> m_router;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    // The figures as last worked out (none before the first read ends).
    std::shared_ptr<const home::HomeFigures> m_figures;
    // The widgets of the page built last that show figures.
    struct Shown;
    std::unique_ptr<Shown> m_shown;
    quint64 m_generation = 0;
    quint64 m_taken = 0;
    // The read that took the shared lists' values last (its generation).
    quint64 m_listsTaken = 0;
    quint64 m_loadedAt = 0;
    bool m_rebuildQueued = false;
    // Pages built anew so far: a part posted for an earlier one is dropped.
    quint64 m_pagesBuilt = 0;
    QTimer *m_reloadTimer = nullptr;
    bool m_refreshing = false;
};
