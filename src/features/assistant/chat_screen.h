#pragma once

// "/chat": the assistant of the business. It answers short questions in
// English or Pidgin (today's sales, the month's profit, debtors, stock, best
// sellers, the busiest days) from what this computer holds, worked out per
// answer from the store's period reads on a worker (assistant_answers.h).
// Nothing is stored: leaving the screen ends the conversation.

#include "core/router/router.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroFwd>

class QLineEdit;
class QPushButton;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;
class ScreenPage;
class SharedData;
class AppDatabase;
namespace assistant {
struct ChatFigures;
}

class ChatScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ChatScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~ChatScreen() override;

    // One message of the conversation, oldest first.
    struct Message
    {
        QString text;
        bool fromUser = false;
    };
    const QList<Message> &messages() const { return m_messages; }
    // A reply is on its way: further sends are ignored.
    bool typing() const { return m_typing; }

    // Sends `text`, or the field's text when empty.
    void send(const QString &text = QString());

signals:
    // A message was added (the welcome, the user's, an answer).
    void messageAdded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> addWelcome();
    QCoro::Task<assistant::ChatFigures> readFigures();
    void append(const QString &text, bool fromUser);
    void setTyping(bool on);
    void scrollToBottom();
    void fitBubbles();

    SharedData &m_data;
    AppDatabase &m_store;
    ScreenPage *m_page = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_typingRow = nullptr;
    QLineEdit *m_input = nullptr;
    QPushButton *m_send = nullptr;
    QList<Message> m_messages;
    bool m_typing = false;
    // After a message the view keeps to the end of the list, however late
    // the new row is laid out, until the user scrolls.
    bool m_followEnd = false;
    QPointer<QPropertyAnimation> m_slide; // the running slide to the end
};
