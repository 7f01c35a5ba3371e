#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// One fee payment, kept inside the student's row.
struct StudentPayment
{
    double amount = 0;
    DateTime date;
    // The id of the fee's income, which names the payment; none for a
    // payment recorded before payments carried one.
    std::optional<QString> id;

    static StudentPayment fromJson(const QJsonObject &json);
    static StudentPayment fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// A student of a school or training business.
struct Student
{
    static inline const QString statusActive = QStringLiteral("active");
    static inline const QString statusGraduated = QStringLiteral("graduated");
    static inline const QString statusDropped = QStringLiteral("dropped");

    QString id;
    QString bizId;
    QString name;
    std::optional<QString> phone;
    QString program;
    QString status = statusActive;
    double totalFee = 0;
    std::optional<QString> note;
    QList<StudentPayment> payments; // in the order recorded
    QList<DateTime> attendanceDates; // days present; only the local date counts
    DateTime startDate;
    DateTime createdAt;
    DateTime updatedAt;

    // payments and attendance_dates must already be decoded from the row's JSON text.
    static Student fromJson(const QJsonObject &json);
    static Student fromFields(const jsonread::FieldSource &src);
    // payments as a list of maps, attendance_dates as year-month-day texts;
    // the store encodes both as JSON text.
    QJsonObject toJson() const;

    double totalPaid() const;
    // What is still owed; overpaying leaves 0, never a negative.
    double balance() const;
    bool attendedToday() const;

    // A missing list keeps the old one. Every copy is a change, so updatedAt
    // becomes now.
    struct Changes
    {
        std::optional<QList<StudentPayment>> payments;
        std::optional<QList<DateTime>> attendanceDates;
    };
    Student copyWith(const Changes &c) const;
};
