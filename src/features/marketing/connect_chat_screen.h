#pragma once

// "/connect/chat": a conversation with the marketplace's assistant. Every
// question goes to the service with the whole conversation so far and, when
// known, this computer's position; answers may bring listings, shown as
// listing cards under them. Nothing is kept when the screen closes.

#include "core/router/router.h"
#include "features/marketing/connect_rules.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroFwd>

#include <optional>

class ApiClient;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class ConnectChatScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectChatScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    const QList<connectrules::ChatMessage> &conversation() const { return m_conversation; }
    bool sending() const { return m_sending; }
    // Sends `text`, or the field's text when none is given.
    void send(const std::optional<QString> &text = std::nullopt);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<void> findPosition(QPointer<ConnectChatScreen> self);
    static QCoro::Task<void> ask(QPointer<ConnectChatScreen> self, QList<QJsonObject> messages,
                             std::optional<double> latitude, std::optional<double> longitude, ApiClient &api);
    void append(const connectrules::ChatMessage &message);
    void setSending(bool on);
    void scrollToBottom();

    ScreenArgs m_args;
    QList<connectrules::ChatMessage> m_conversation;
    bool m_sending = false;
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_messages = nullptr;
    QWidget *m_starters = nullptr;
    QWidget *m_typing = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_sendButton = nullptr;
};
