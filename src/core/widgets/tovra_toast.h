#pragma once

// The one way a screen tells the user how an action ended: a short bar near
// the bottom of the window, green with "✓", red with "✕" or indigo with "ℹ",
// up for three seconds. Toasts raised while one is up wait their turn. Each
// window has one host, made on first use; it outlives the screens that raise
// toasts, and it never takes a click.

#include <QFrame>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class QLabel;
class QTimer;

enum class ToastType { Success, Error, Info };

namespace TovraToast {
// Shows `message` on the window of `context`; returns at once. Nothing
// happens without a context.
void show(QWidget *context, const QString &message, ToastType type);
// "✓", "✕" or "ℹ".
QString glyph(ToastType type);
// The text a toast shows: a success's own closing tick ("Day started with
// ₦50,000 ✓") left out, as the bar's mark already says it.
QString shownText(const QString &message, ToastType type);
// "success", "error" or "info": the `kind` the style sheet selects.
QString kindName(ToastType type);
// Toasts never cover `widget` while it is shown (an open sheet's body, a
// link low on a screen): the bar goes just below it, else just above it.
void keepClear(QWidget *widget);
// Where a bar of `height` goes in a window of `windowHeight`: `preferred`
// unless it covers one of `keepClear`, else the lowest place beside one of
// them that covers none and stays inside the window.
int clearTop(int preferred, int height, int windowHeight, const QList<QRect> &keepClear, int left, int width);
// Shows the text that `message` gives when the toast comes up, for a
// sentence that changes while it waits its turn (a count of seconds).
void show(QWidget *context, std::function<QString()> message, ToastType type);
// A sentence that must be read (a sale refused as the table was already
// checked out): up for its time, then until the user's next click or key.
void showUntilRead(QWidget *context, const QString &message, ToastType type);
} // namespace TovraToast

class ToastHost : public QFrame
{
    Q_OBJECT
public:
    // The host of `window` (the top-level widget), made when it has none.
    static ToastHost *forWindow(QWidget *window);
    // How long each toast stays up; tests shorten it.
    static std::chrono::milliseconds displayTime();
    static void setDisplayTime(std::chrono::milliseconds time);

    // A text that already waits is not queued twice, and a failure takes
    // the place of the failures still waiting.
    void enqueue(const QString &message, ToastType type);
    void enqueue(std::function<QString()> message, ToastType type);
    // Up for its time, then until the user's next click or key.
    void enqueueUntilRead(const QString &message, ToastType type);
    // Places the bar again (a sheet opened or closed under it).
    void refit();
    // A sheet opened over the window: the successes and notices (shown or
    // waiting) raised before the user's last click or key belong to an
    // earlier action and would sit over the sheet, so they go; those of the
    // action that opens the sheet stay. A failure always stays: shown, it
    // keeps its time; waiting, it still comes.
    void clearNotices();

    // What is up now (empty when nothing) and how many wait.
    QString currentMessage() const;
    ToastType currentType() const { return m_currentType; }
    int waiting() const { return m_queue.size(); }
    // The one up has had its time and stays until the user's next click or key.
    bool waitsToBeRead() const { return m_waitsForInput; }

signals:
    // A toast came up; tests and the window may follow the queue by it.
    void shown(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ToastHost(QWidget *window);
    void next();
    void place();
    // The display time ran out: the next toast, or, for one that must be
    // read, the user's next click or key.
    void timeUp();
    friend class ToastInputs;

    struct Pending
    {
        std::function<QString()> message;
        ToastType type;
        QString text; // the message when it was given as text, to find repeats
        quint64 input = 0; // the user's clicks and keys so far when it was raised
        bool untilRead = false;
    };
    void add(Pending toast);
    QList<Pending> m_queue;
    QLabel *m_glyph;
    QLabel *m_text;
    QTimer *m_timer;
    ToastType m_currentType = ToastType::Info;
    quint64 m_currentInput = 0;
    bool m_showing = false;
    bool m_untilRead = false;   // the one up stays until read
    bool m_waitsForInput = false; // its time is up: the next click or key takes it
};
