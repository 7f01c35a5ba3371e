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
    const QJsonObject o = doc.object();
    const QJsonValue attempts = o.value(QStringLiteral("attempts"));
    if (attempts.isDouble() && std::isfinite(attempts.toDouble()) && attempts.toDouble() > 0)
        out.attempts = int(attempts.toDouble());
    const QJsonValue until = o.value(QStringLiteral("lockedUntil"));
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
