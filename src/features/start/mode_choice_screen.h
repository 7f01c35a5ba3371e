#pragma once

#include <QFrame>
#include <QWidget>

#include <optional>

class AppStateNotifier;
class QLabel;
class Router;
struct ScreenArgs;

// The rules of the mode choice: the first choice wins, later taps do
// nothing, and a chosen mode is never cleared.
class ModeChoice
{
public:
    // Where each mode goes: "/landing" for "business", "/connect" for "connect".
    static QString routeFor(const QString &mode);

    // Takes the choice when none was made yet; false otherwise.
    bool choose(const QString &mode);
    const std::optional<QString> &chosen() const { return m_chosen; }
    // Forgets the choice (it could not be stored), so a tap counts again.
    void clear() { m_chosen.reset(); }

private:
    std::optional<QString> m_chosen;
};

// One card of the mode choice: icon, title, description, and at the right a
// progress ring while busy, else a forward arrow. A disabled card takes no
// taps. Tab reaches it, and Enter or Space chooses it like a tap.
class ModeCard : public QFrame
{
    Q_OBJECT

public:
    ModeCard(const QString &icon, const QString &title, const QString &description, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_arrow = nullptr;
    QWidget *m_ring = nullptr;
    bool m_busy = false;
};

// Asks a computer without a business whether it runs a business or only
// looks for businesses and services, and keeps the answer.
class ModeChoiceScreen : public QWidget
{
    Q_OBJECT

public:
    explicit ModeChoiceScreen(const ScreenArgs &args, QWidget *parent = nullptr);

private:
    void choose(const QString &mode);
    bool eventFilter(QObject *watched, QEvent *event) override;

    Router *m_router;
    AppStateNotifier *m_appState;
    ModeChoice m_choice;
    ModeCard *m_business = nullptr;
    ModeCard *m_connect = nullptr;
    bool m_keysUsed = false; // a card was reached from the keyboard
};
