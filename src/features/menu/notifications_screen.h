#pragma once

// The in-app notifications of the business, newest first (the newest 50 of
// notificationsProvider()); once its first frame has been drawn the screen
// marks every notification of the business read, and the list reloads
// without its unread dots.

#include <QList>
#include <QPointer>
#include <QWidget>

template<typename T>
class KeyedListModel;
class EmptyState;
class CardList;
class ListStateView;
class SharedData;
struct AppNotification;
struct ScreenArgs;

// The rules of the screen, without pixels.
class NotificationsState
{
public:
    explicit NotificationsState(SharedData &data) : m_data(data) {}

    // The last list loaded (empty before the first load or after a failed
    // one); loads it on first use.
    QList<AppNotification> list() const;

    // Marks every notification of the current business read, then makes
    // the list reload. Without a business nothing happens. Failures are
    // swallowed: the dots stay until the next reload. True when it marked.
    bool markAllRead() noexcept;

    // "5 Mar 2025 · 9:05 AM"
    static QString timeText(const AppNotification &notification);

private:
    SharedData &m_data;
};

class NotificationsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit NotificationsScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~NotificationsScreen() override;

    // Whether the mark-read step has run.
    bool markedRead() const { return m_marked; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showList();
    void queueMarkRead();

    SharedData &m_data;
    NotificationsState m_state;
    KeyedListModel<AppNotification> *m_model = nullptr;
    ListStateView *m_content = nullptr;
    CardList *m_list = nullptr;
    bool m_markQueued = false;
    bool m_marked = false;
};
