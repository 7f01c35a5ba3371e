#pragma once

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// One named allowance or deduction amount of an employee or a payslip.
struct PayComponent
{
    QString name;
    double amount = 0;

    static PayComponent fromJson(const QJsonObject &json);
    static PayComponent fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;

    // Lists as employees and payslips keep them.
    static QList<PayComponent> listFromJson(const QList<QJsonObject> &lines);
    static QJsonArray listToJson(const QList<PayComponent> &components);
    // From 0.0, in list order.
    static double sum(const QList<PayComponent> &components);

    friend bool operator==(const PayComponent &, const PayComponent &) = default;
};

// A person on the payroll, optionally linked to a sign-in account.
struct Employee
{
    static inline const QString frequencyWeekly = QStringLiteral("weekly");
    static inline const QString frequencyBiweekly = QStringLiteral("biweekly");
    static inline const QString frequencyMonthly = QStringLiteral("monthly");
    static inline const QString typeFullTime = QStringLiteral("full_time");
    static inline const QString typePartTime = QStringLiteral("part_time");
    static inline const QString typeContract = QStringLiteral("contract");

    QString id;
    QString bizId;
    QString name;
    std::optional<QString> phone;
    QString position; // job title, free text
    bool isActive = true;
    DateTime dateJoined;
    std::optional<QString> linkedUserId;
    QString payFrequency = frequencyMonthly;
    double basicSalary = 0;
    QList<PayComponent> allowances;
    QList<PayComponent> deductions;
    double commissionPercent = 0;
    bool taxEnabled = false;
    double taxPercent = 0;
    // End of the last period paid; the next payslip starts here.
    std::optional<DateTime> lastPaidAt;
    DateTime createdAt;
    DateTime updatedAt;
    QString address;
    QString emergencyContactName;
    QString emergencyContactPhone;
    QString idNumber;
    QString employmentType = typeFullTime;
    QString photoUrl;

    // allowances and deductions must already be decoded from the row's JSON text.
    static Employee fromJson(const QJsonObject &json);
    static Employee fromFields(const jsonread::FieldSource &src);
    // The lists are given as lists of maps; the store encodes them as JSON text.
    QJsonObject toJson() const;

    double totalAllowances() const;
    double totalDeductions() const;

    // Neither value can be cleared through a copy: a missing value keeps the
    // old one. Every copy is a change, so updatedAt becomes now.
    struct Changes
    {
        std::optional<DateTime> lastPaidAt;
        std::optional<QString> linkedUserId;
    };
    Employee copyWith(const Changes &c) const;
};
