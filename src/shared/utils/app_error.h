#pragma once

#include <QString>

#include <stdexcept>

// The error a store operation raises when it refuses something: its text is
// the sentence the user sees in the toast ("Quantity must be greater than 0").
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};
