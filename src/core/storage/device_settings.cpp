#include "core/storage/device_settings.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace DeviceSettings {

int paperWidthMm(const std::optional<QString> &stored)
{
    return stored && *stored == QLatin1String("80") ? 80 : 58;
}

PinLockout parsePinLockout(const std::optional<QString> &stored)
{
    PinLockout out;
    if (!stored)
        return out;
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    if (!doc.isObject())
        return out;
    // A member of the wrong kind makes the whole value unreadable: a
    // damaged row never locks an account, nor keeps its count.
    const QJsonObject o = doc.object();
    const QJsonValue attempts = o.value(QStringLiteral("attempts"));
    const QJsonValue until = o.value(QStringLiteral("lockedUntil"));
    const bool attemptsAbsent = attempts.isUndefined() || attempts.isNull();
    const bool untilAbsent = until.isUndefined() || until.isNull();
    const double count = attempts.toDouble();
    const bool wholeCount = attempts.isDouble() && std::isfinite(count) && count >= 0 && count <= 1e6
        && count == std::floor(count);
    if ((!attemptsAbsent && !wholeCount) || (!untilAbsent && !until.isString()))
        return PinLockout{};
    if (wholeCount)
        out.attempts = int(count);
    // A text that is no date-time is no lock; the count stays.
    if (until.isString())
        out.lockedUntil = DateTime::parse(until.toString());
    return out;
}

QString pinLockoutText(const PinLockout &lockout)
{
    const QJsonObject o{
        {QStringLiteral("attempts"), lockout.attempts},
        {QStringLiteral("lockedUntil"), lockout.lockedUntil ? QJsonValue(lockout.lockedUntil->toIso()) : QJsonValue()},
    };
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace DeviceSettings
