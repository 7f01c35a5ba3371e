#include "shared/models/json_read.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

#include <cmath>

namespace jsonread {

QJsonValue pick(const QJsonObject &o, Keys keys)
{
    for (const char *key : keys) {
        const auto it = o.constFind(QLatin1StringView(key));
        if (it != o.constEnd() && !it->isNull() && !it->isUndefined())
            return *it;
    }
    return QJsonValue(QJsonValue::Undefined);
}

bool has(const QJsonObject &o, Keys keys)
{
    return !pick(o, keys).isUndefined();
}

void fail(Keys keys, const char *expected)
{
    const char *field = keys.size() ? *keys.begin() : "?";
    throw ReadError(QStringLiteral("Cannot read \"%1\": expected %2").arg(QLatin1StringView(field), QLatin1StringView(expected)));
}

QString requireString(const QJsonObject &o, Keys keys)
{
    const QJsonValue v = pick(o, keys);
    if (!v.isString())
        fail(keys, "text");
    return v.toString();
}

QString string(const QJsonObject &o, Keys keys, const QString &fallback)
{
    const QJsonValue v = pick(o, keys);
    if (v.isUndefined())
        return fallback;
    if (!v.isString())
        fail(keys, "text");
    return v.toString();
}

std::optional<QString> optString(const QJsonObject &o, Keys keys)
{
    const QJsonValue v = pick(o, keys);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        fail(keys, "text");
    return v.toString();
}

double requireNumber(const QJsonObject &o, Keys keys)
{
    const QJsonValue v = pick(o, keys);
    if (!v.isDouble())
        fail(keys, "a number");
    return v.toDouble();
}

double number(const QJsonObject &o, Keys keys, double fallback)
{
    const QJsonValue v = pick(o, keys);
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble())
        fail(keys, "a number");
    return v.toDouble();
}

std::optional<double> optNumber(const QJsonObject &o, Keys keys)
{
    const QJsonValue v = pick(o, keys);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isDouble())
        fail(keys, "a number");
    return v.toDouble();
}

static qint64 truncated(double d, Keys keys)
{
    if (!std::isfinite(d))
        fail(keys, "a finite number");
    return qint64(std::trunc(d));
}

qint64 requireInteger(const QJsonObject &o, Keys keys)
{
    return truncated(requireNumber(o, keys), keys);
}

qint64 integer(const QJsonObject &o, Keys keys, qint64 fallback)
{
    const auto v = optNumber(o, keys);
    return v ? truncated(*v, keys) : fallback;
}

std::optional<qint64> optInteger(const QJsonObject &o, Keys keys)
{
    const auto v = optNumber(o, keys);
    if (!v)
        return std::nullopt;
    return truncated(*v, keys);
}

qint64 exactInteger(const QJsonObject &o, Keys keys, qint64 fallback)
{
    const auto v = optExactInteger(o, keys);
    return v ? *v : fallback;
}

std::optional<qint64> optExactInteger(const QJsonObject &o, Keys keys)
{
    const auto v = optNumber(o, keys);
    if (!v)
        return std::nullopt;
    // 2^63 itself is out of range, hence the strict upper bound.
    if (!std::isfinite(*v) || std::trunc(*v) != *v || *v < -9223372036854775808.0 || *v >= 9223372036854775808.0)
        fail(keys, "an integer");
    return qint64(*v);
}

QString textOf(const QJsonObject &o, Keys keys, const QString &fallback)
{
    const QJsonValue v = pick(o, keys);
    if (v.isUndefined())
        return fallback;
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    fail(keys, "text or a number");
}

bool flagIntOnly(const QJsonObject &o, Keys keys, bool fallback)
{
    const QJsonValue v = pick(o, keys);
    if (v.isUndefined())
        return fallback;
    // An integer column: a fraction is no more a stored flag than a boolean.
    if (!v.isDouble() || std::trunc(v.toDouble()) != v.toDouble())
        fail(keys, "an integer flag");
    return v.toDouble() == 1.0;
}

bool flag(const QJsonObject &o, Keys keys, bool fallback)
{
    const QJsonValue v = pick(o, keys);
    if (v.isUndefined())
        return fallback;
    return (v.isDouble() && v.toDouble() == 1.0) || (v.isBool() && v.toBool());
}

bool flagTrueOnly(const QJsonObject &o, Keys keys, bool fallback)
{
    const QJsonValue v = pick(o, keys);
    if (v.isUndefined())
        return fallback;
    return v.isBool() && v.toBool();
}

DateTime requireDateTime(const QJsonObject &o, Keys keys)
{
    const auto v = optDateTime(o, keys);
    if (!v)
        fail(keys, "an ISO-8601 date");
    return *v;
}

std::optional<DateTime> optDateTime(const QJsonObject &o, Keys keys)
{
    const QJsonValue v = pick(o, keys);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        fail(keys, "an ISO-8601 date");
    const auto parsed = DateTime::parse(v.toString());
    if (!parsed)
        fail(keys, "an ISO-8601 date");
    return parsed;
}

QJsonArray array(const QJsonObject &o, Keys keys)
{
    const QJsonValue v = pick(o, keys);
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        fail(keys, "a list");
    return v.toArray();
}

QJsonObject object(const QJsonObject &o, Keys keys)
{
    const QJsonValue v = pick(o, keys);
    if (v.isUndefined())
        return {};
    if (!v.isObject())
        fail(keys, "a map");
    return v.toObject();
}

static QJsonDocument decodeText(const QJsonValue &v, Keys keys)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        fail(keys, "JSON text");
    return doc;
}

QJsonArray arrayOrJsonText(const QJsonObject &o, Keys keys)
{
    const QJsonValue v = pick(o, keys);
    if (v.isString()) {
        if (v.toString().isEmpty())
            return {};
        const QJsonDocument doc = decodeText(v, keys);
        if (!doc.isArray())
            fail(keys, "a list");
        return doc.array();
    }
    return array(o, keys);
}

QJsonObject objectOrJsonText(const QJsonObject &o, Keys keys)
{
    const QJsonValue v = pick(o, keys);
    if (v.isString()) {
        if (v.toString().isEmpty())
            return {};
        const QJsonDocument doc = decodeText(v, keys);
        if (!doc.isObject())
            fail(keys, "a map");
        return doc.object();
    }
    return object(o, keys);
}

QStringList stringList(const QJsonObject &o, Keys keys)
{
    QStringList out;
    for (const QJsonValue &e : array(o, keys)) {
        if (!e.isString())
            fail(keys, "a list of text");
        out << e.toString();
    }
    return out;
}

QList<QJsonObject> objectList(const QJsonObject &o, Keys keys)
{
    QList<QJsonObject> out;
    for (const QJsonValue &e : array(o, keys)) {
        if (!e.isObject())
            fail(keys, "a list of maps");
        out << e.toObject();
    }
    return out;
}

} // namespace jsonread
