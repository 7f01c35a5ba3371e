#pragma once

// The pieces of the home dashboard: each shows the values it is given and
// hands every tap to the callback of the screen that built it; none reads a
// shared list or writes anything.

#include "features/home/home_rules.h"
#include "shared/models/business_health.h"

#include <QFrame>
#include <QLabel>

#include <array>
#include <functional>

class QScrollArea;
class QToolButton;
struct AppUser;
struct Business;

namespace home {

using Tap = std::function<void()>;

// A word-wrapped label that keeps its height for the last few widths asked
// until its text, font or margins change. A layout pass asks each wrapped
// label its height for a width many times over (each nested box layout
// asks again), and each answer lays the whole text out anew; a page that
// gets new figures would lay out every unchanged sentence again.
class WrapLabel : public QLabel
{
    Q_OBJECT
public:
    WrapLabel(const QString &text, const QString &objectName, QWidget *parent = nullptr);
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Known
    {
        int width = -1;
        int height = 0;
    };
    mutable QString m_measured; // the text the heights are of
    mutable std::array<Known, 4> m_known{};
    mutable std::size_t m_next = 0;
};

// The indigo band: module icons and the business name, then search,
// analytics, the bell with its unread badge and the avatar.
class Header : public QFrame
{
    Q_OBJECT
public:
    Header(const Business &business, const AppUser &user, int unread, Tap onNotifications, Tap onProfile,
           Tap onAnalytics, Tap onSearch, QWidget *parent = nullptr);

    QLabel *badge() const { return m_badge; }
    QToolButton *bell() const { return m_bell; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBadge();

    QLabel *m_name = nullptr;
    QString m_fullName;
    QToolButton *m_bell = nullptr;
    QLabel *m_badge = nullptr;
};

// "TODAY'S CASH SALES", the amount, the caption and "💰 Sell".
QFrame *todayStrip(double cashToday, const QString &caption, Tap onSell);

// The greeting, today's count and amount, then the insights given (the
// screen passes the first four); a row whose insight names a screen shows a
// chevron and hands that key to `onInsight`.
QFrame *greetingCard(const QString &userName, double salesToday, int salesCount, QTime now,
                     const QList<Insight> &insights = {}, std::function<void(const QString &)> onInsight = {});

// A thin bar filled to `share` (0 to 1) in `colour`, on a light grey track.
class ShareBar : public QWidget
{
    Q_OBJECT
public:
    ShareBar(double share, const QColor &colour, int height, QWidget *parent = nullptr);
    double share() const { return m_share; }
    QColor colour() const { return m_colour; }
    // Repaints only when either differs.
    void setShare(double share, const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_share;
    QColor m_colour;
};

// "Business Health": the score and grade in the score's colour, its bar and
// one line per part; a tap anywhere calls `onTap`.
QFrame *healthCard(const HealthScore &health, Tap onTap);

// The sister product's savings card with the month's profit; its button
// calls `onNotify`.
QFrame *savingsCard(double monthProfit, Tap onNotify);

// The indigo card of a warehouse-bound user's home that opens its hub.
QFrame *warehouseCard(const QString &warehouseName, Tap onTap);

// A tall coloured button (`kind` "sale" or "agent") with emoji and label.
QWidget *bigButton(const QString &emoji, const QString &label, const QString &kind, Tap onTap);
// A white tile with the emoji above a small label.
QWidget *quickButton(const QString &emoji, const QString &label, Tap onTap);

// The first eight items ranked out, low, fine, with the selling price for
// the owner and a line for the items left out.
QFrame *stockTable(const QList<InventoryItem> &items, bool showPrice);

// New figures on a piece made by the function of the same name above, in
// place: only texts, colours and bars that differ change. Those returning
// bool return false, and change nothing, when the piece would have other
// rows; the caller then makes it again.
void showTodayStrip(QFrame *strip, double cashToday, const QString &caption);
bool showGreeting(QFrame *card, const QString &userName, double salesToday, int salesCount, QTime now,
                  const QList<Insight> &insights);
bool showHealth(QFrame *card, const HealthScore &health);
void showSavings(QFrame *card, double monthProfit);
bool showStockTable(QFrame *table, const QList<InventoryItem> &items, bool showPrice);

} // namespace home
