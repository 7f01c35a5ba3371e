#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

// The one failure of a server call. It tells an unreachable service (no
// status) from a refusal (a status and, usually, a decoded body), and says
// which kind of failure it was, so screens can tell a time-out from a missing
// connection and the retry queue can write its failure line.
class ApiError : public std::runtime_error
{
public:
    enum class Kind {
        ConnectTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadResponse,   // the service answered with a status outside 200-299
        Cancelled,
        ConnectionError, // no connection could be made
        Unknown,
    };

    ApiError(Kind kind, const QString &message, std::optional<int> status = std::nullopt,
             QJsonValue body = QJsonValue(QJsonValue::Undefined))
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_status(status),
          m_body(std::move(body))
    {
    }

    Kind kind() const noexcept { return m_kind; }
    const QString &message() const noexcept { return m_message; }
    // Present exactly when the service answered.
    std::optional<int> status() const noexcept { return m_status; }
    bool hasResponse() const noexcept { return m_status.has_value(); }
    // The service answered and refused the request as it stands: a 4xx
    // other than an expired session (401), a time-out (408) or a "too many"
    // (429), which say nothing of the request itself. Anything else (no
    // answer, a 5xx) may go through when sent again.
    bool refusedAsItStands() const noexcept
    {
        return m_status && *m_status >= 400 && *m_status < 500 && *m_status != 401 && *m_status != 408
            && *m_status != 429;
    }
    // The decoded reply (object, array or text); undefined when there was none.
    const QJsonValue &body() const noexcept { return m_body; }

    static QString kindName(Kind kind)
    {
        switch (kind) {
        case Kind::ConnectTimeout: return QStringLiteral("connection timeout");
        case Kind::SendTimeout: return QStringLiteral("send timeout");
        case Kind::ReceiveTimeout: return QStringLiteral("receive timeout");
        case Kind::BadResponse: return QStringLiteral("bad response");
        case Kind::Cancelled: return QStringLiteral("cancelled");
        case Kind::ConnectionError: return QStringLiteral("connection error");
        case Kind::Unknown: return QStringLiteral("unknown");
        }
        return QStringLiteral("unknown");
    }

private:
    Kind m_kind;
    QString m_message;
    std::optional<int> m_status;
    QJsonValue m_body;
};

// A reply that the service sent with a success status but in a shape the
// operation cannot read (a bare list where a page was expected, a "url" that
// is not text), or a page link that leaves the service's address. It is not
// the HTTP client's error: there is no status to show.
class ApiReplyError : public std::runtime_error
{
public:
    explicit ApiReplyError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};
