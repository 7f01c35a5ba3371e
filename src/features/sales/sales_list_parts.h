#pragma once

// Small pieces the sales list, the day book and the proforma screens share:
// the indigo title bar and the footer tab bar wired to the router.

#include <QFrame>

#include <functional>

class QLabel;
class QLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SharedData;

// The title bar: an optional back arrow, the title centred, an optional
// action at the right (the same room is kept at both ends).
class SalesTitleBar : public QFrame
{
    Q_OBJECT
public:
    SalesTitleBar(const QString &title, bool withBack, QWidget *parent = nullptr);
    // Named "titleBarBack"; null without one.
    QToolButton *backButton() const { return m_back; }
    // Named "titleBarAction": an emoji with a tooltip.
    QToolButton *actionButton() const { return m_action; }

private:
    QToolButton *m_back = nullptr;
    QToolButton *m_action = nullptr;
};


// The content column, at most 900 wide and centred, in a frameless scroll
// area.
QScrollArea *makeSalesScroll(QWidget *column);
// The screen's outer column: no margins, no gaps.
QVBoxLayout *makePageLayout(QWidget *screen);
// Empties a layout; its widgets go later (a button of theirs may be in the
// middle of its click).
void clearLayout(QLayout *layout);
// After each refresh step that wrote sales since `loadedAt()`, calls reload.
void reloadOnSalesRefresh(QWidget *screen, SharedData &data, std::function<quint64()> loadedAt,
                          std::function<void()> reload);
