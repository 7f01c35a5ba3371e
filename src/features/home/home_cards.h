#pragma once

// The pieces of the home dashboard: each shows the values it is given and
// hands every tap to the callback of the screen that built it; none reads a
// shared list or writes anything.

#include "features/home/home_rules.h"

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;
struct AppUser;
struct Business;

namespace home {

using Tap = std::function<void()>;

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

// The greeting, today's count and amount.
QFrame *greetingCard(const QString &userName, double salesToday, int salesCount, QTime now);

// A tall coloured button (`kind` "sale" or "agent") with emoji and label.
QWidget *bigButton(const QString &emoji, const QString &label, const QString &kind, Tap onTap);
// A white tile with the emoji above a small label.
QWidget *quickButton(const QString &emoji, const QString &label, Tap onTap);

// The first eight items ranked out, low, fine, with the selling price for
// the owner and a line for the items left out.
QFrame *stockTable(const QList<InventoryItem> &items, bool showPrice);

} // namespace home
