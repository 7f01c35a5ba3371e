#include "shared/models/json_read.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <limits>

namespace jsonread {

namespace {

// 2^63: the first whole double past the 64-bit range (-2^63 is inside).
constexpr double kInt64Limit = 9223372036854775808.0;

bool inInt64Range(double d)
{
    return d >= -kInt64Limit && d < kInt64Limit;
}

} // namespace

// ---- Value --------------------------------------------------------------------

Value Value::number(double d)
{
    Value v;
    v.m_kind = Kind::Number;
    v.m_double = d;
    // As JSON numbers convert: a real without a fraction inside the range is
    // also that whole number.
    if (std::isfinite(d) && std::trunc(d) == d && inInt64Range(d)) {
        v.m_exact = true;
        v.m_integer = qint64(d);
    }
    return v;
}

Value Value::integer(qint64 i)
{
    Value v;
    v.m_kind = Kind::Number;
    v.m_double = double(i);
    v.m_exact = true;
    v.m_integer = i;
    return v;
}

Value Value::fromJson(const QJsonValue &json)
{
    Value v;
    switch (json.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    case QJsonValue::Bool:
        v.m_kind = Kind::Bool;
        v.m_bool = json.toBool();
        break;
    case QJsonValue::Double: {
        const double d = json.toDouble();
        // An integer kept whole (beyond 2^53) stays exact.
        const qint64 i = json.toInteger(0);
        if (i != 0 && double(i) == d)
            return integer(i);
        return number(d);
    }
    case QJsonValue::String:
        v.m_kind = Kind::String;
        v.m_string = json.toString();
        break;
    case QJsonValue::Array:
        v.m_kind = Kind::Array;
        v.m_json = json;
        break;
    case QJsonValue::Object:
        v.m_kind = Kind::Object;
        v.m_json = json;
        break;
    }
    return v;
}

Value Value::fromVariant(const QVariant &variant)
{
    if (variant.isNull())
        return {};
    switch (variant.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
        return integer(variant.toLongLong());
    case QMetaType::ULongLong:
        return integer(static_cast<qint64>(variant.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return number(variant.toDouble());
    case QMetaType::Bool:
        return integer(variant.toBool() ? 1 : 0);
    case QMetaType::QByteArray: {
        Value v;
        v.m_kind = Kind::String;
        v.m_string = QString::fromUtf8(variant.toByteArray());
        return v;
    }
    default: {
        Value v;
        v.m_kind = Kind::String;
        v.m_string = variant.toString();
        return v;
    }
    }
}

Value Value::fromJsonText(const QString &text, const char *field)
{
    if (text.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        fail({field}, "JSON text");
    Value v;
    if (doc.isArray()) {
        v.m_kind = Kind::Array;
        v.m_json = doc.array();
    } else {
        v.m_kind = Kind::Object;
        v.m_json = doc.object();
    }
    return v;
}

QJsonValue Value::toJson() const
{
    switch (m_kind) {
    case Kind::Missing:
        break;
    case Kind::Bool:
        return QJsonValue(m_bool);
    case Kind::Number:
        return m_exact ? QJsonValue(m_integer) : QJsonValue(m_double);
    case Kind::String:
        return QJsonValue(m_string);
    case Kind::Array:
    case Kind::Object:
        return m_json;
    }
    return QJsonValue(QJsonValue::Undefined);
}

// ---- Sources ------------------------------------------------------------------

Value FieldSource::find(Keys keys) const
{
    if (!m_json)
        return {};
    for (const char *key : keys) {
        const auto it = m_json->constFind(QLatin1StringView(key));
        if (it != m_json->constEnd() && !it->isNull() && !it->isUndefined())
            return Value::fromJson(*it);
    }
    return {};
}

QJsonValue pick(const FieldSource &o, Keys keys)
{
    return o.find(keys).toJson();
}

bool has(const FieldSource &o, Keys keys)
{
    return !o.find(keys).isMissing();
}

void fail(Keys keys, const char *expected)
{
    const char *field = keys.size() ? *keys.begin() : "?";
    throw ReadError(QStringLiteral("Cannot read \"%1\": expected %2").arg(QLatin1StringView(field), QLatin1StringView(expected)));
}

// ---- Text ---------------------------------------------------------------------

QString requireString(const FieldSource &o, Keys keys)
{
    const Value v = o.find(keys);
    if (!v.isString())
        fail(keys, "text");
    return v.toString();
}

QString string(const FieldSource &o, Keys keys, const QString &fallback)
{
    const Value v = o.find(keys);
    if (v.isMissing())
        return fallback;
    if (!v.isString())
        fail(keys, "text");
    return v.toString();
}

std::optional<QString> optString(const FieldSource &o, Keys keys)
{
    const Value v = o.find(keys);
    if (v.isMissing())
        return std::nullopt;
    if (!v.isString())
        fail(keys, "text");
    return v.toString();
}

// ---- Numbers ------------------------------------------------------------------

namespace {

// The number of a field, or nothing when it is missing; another kind fails.
std::optional<Value> numberValue(const FieldSource &o, Keys keys)
{
    Value v = o.find(keys);
    if (v.isMissing())
        return std::nullopt;
    if (!v.isNumber())
        fail(keys, "a number");
    return v;
}

// A whole-number field: an exact integer as it is, a real truncated toward
// zero; one that no 64-bit integer can hold fails the read.
qint64 truncated(const Value &v, Keys keys)
{
    if (v.isExactInteger())
        return v.toExactInteger();
    const double d = v.toDouble();
    if (!std::isfinite(d))
        fail(keys, "a finite number");
    const double whole = std::trunc(d);
    if (!inInt64Range(whole))
        fail(keys, "a whole number within range");
    return qint64(whole);
}

int narrowed(qint64 v, Keys keys)
{
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        fail(keys, "a whole number within range");
    return int(v);
}

} // namespace

double requireNumber(const FieldSource &o, Keys keys)
{
    const auto v = numberValue(o, keys);
    if (!v)
        fail(keys, "a number");
    return v->toDouble();
}

double number(const FieldSource &o, Keys keys, double fallback)
{
    const auto v = numberValue(o, keys);
    return v ? v->toDouble() : fallback;
}

std::optional<double> optNumber(const FieldSource &o, Keys keys)
{
    const auto v = numberValue(o, keys);
    if (!v)
        return std::nullopt;
    return v->toDouble();
}

qint64 requireInteger(const FieldSource &o, Keys keys)
{
    const auto v = numberValue(o, keys);
    if (!v)
        fail(keys, "a number");
    return truncated(*v, keys);
}

qint64 integer(const FieldSource &o, Keys keys, qint64 fallback)
{
    const auto v = numberValue(o, keys);
    return v ? truncated(*v, keys) : fallback;
}

std::optional<qint64> optInteger(const FieldSource &o, Keys keys)
{
    const auto v = numberValue(o, keys);
    if (!v)
        return std::nullopt;
    return truncated(*v, keys);
}

int requireInt32(const FieldSource &o, Keys keys)
{
    return narrowed(requireInteger(o, keys), keys);
}

int int32(const FieldSource &o, Keys keys, int fallback)
{
    const auto v = optInteger(o, keys);
    return v ? narrowed(*v, keys) : fallback;
}

std::optional<int> optInt32(const FieldSource &o, Keys keys)
{
    const auto v = optInteger(o, keys);
    if (!v)
        return std::nullopt;
    return narrowed(*v, keys);
}

qint64 exactInteger(const FieldSource &o, Keys keys, qint64 fallback)
{
    const auto v = optExactInteger(o, keys);
    return v ? *v : fallback;
}

std::optional<qint64> optExactInteger(const FieldSource &o, Keys keys)
{
    const auto v = numberValue(o, keys);
    if (!v)
        return std::nullopt;
    if (!v->isExactInteger())
        fail(keys, "an integer");
    return v->toExactInteger();
}

int exactInt32(const FieldSource &o, Keys keys, int fallback)
{
    const auto v = optExactInteger(o, keys);
    return v ? narrowed(*v, keys) : fallback;
}

QString textOf(const FieldSource &o, Keys keys, const QString &fallback)
{
    const Value v = o.find(keys);
    switch (v.kind()) {
    case Value::Kind::Missing:
        return fallback;
    case Value::Kind::String:
        return v.toString();
    case Value::Kind::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Kind::Number: {
        const double d = v.toDouble();
        if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case Value::Kind::Array:
    case Value::Kind::Object:
        break;
    }
    fail(keys, "text or a number");
}

// ---- Flags --------------------------------------------------------------------

bool flagIntOnly(const FieldSource &o, Keys keys, bool fallback)
{
    const Value v = o.find(keys);
    if (v.isMissing())
        return fallback;
    // An integer column: a fraction is no more a stored flag than a boolean.
    if (!v.isNumber() || std::trunc(v.toDouble()) != v.toDouble())
        fail(keys, "an integer flag");
    return v.toDouble() == 1.0;
}

bool flag(const FieldSource &o, Keys keys, bool fallback)
{
    const Value v = o.find(keys);
    if (v.isMissing())
        return fallback;
    return (v.isNumber() && v.toDouble() == 1.0) || (v.isBool() && v.toBool());
}

bool flagTrueOnly(const FieldSource &o, Keys keys, bool fallback)
{
    const Value v = o.find(keys);
    if (v.isMissing())
        return fallback;
    return v.isBool() && v.toBool();
}

// ---- Times --------------------------------------------------------------------

DateTime requireDateTime(const FieldSource &o, Keys keys)
{
    const auto v = optDateTime(o, keys);
    if (!v)
        fail(keys, "an ISO-8601 date");
    return *v;
}

std::optional<DateTime> optDateTime(const FieldSource &o, Keys keys)
{
    const Value v = o.find(keys);
    if (v.isMissing())
        return std::nullopt;
    if (!v.isString())
        fail(keys, "an ISO-8601 date");
    const auto parsed = DateTime::parse(v.toString());
    if (!parsed)
        fail(keys, "an ISO-8601 date");
    return parsed;
}

// ---- Lists and maps -----------------------------------------------------------

namespace {

QJsonArray arrayOf(const Value &v, Keys keys)
{
    if (v.isMissing())
        return {};
    if (!v.isArray())
        fail(keys, "a list");
    return v.toJson().toArray();
}

QJsonObject objectOf(const Value &v, Keys keys)
{
    if (v.isMissing())
        return {};
    if (!v.isObject())
        fail(keys, "a map");
    return v.toJson().toObject();
}

// A value that may be JSON text, decoded; other kinds as they are.
Value decoded(const Value &v, Keys keys)
{
    if (!v.isString())
        return v;
    return Value::fromJsonText(v.toString(), keys.size() ? *keys.begin() : "?");
}

} // namespace

QJsonArray array(const FieldSource &o, Keys keys)
{
    return arrayOf(o.find(keys), keys);
}

QJsonObject object(const FieldSource &o, Keys keys)
{
    return objectOf(o.find(keys), keys);
}

QJsonArray arrayOrJsonText(const FieldSource &o, Keys keys)
{
    return arrayOf(decoded(o.find(keys), keys), keys);
}

QJsonObject objectOrJsonText(const FieldSource &o, Keys keys)
{
    return objectOf(decoded(o.find(keys), keys), keys);
}

QStringList stringList(const FieldSource &o, Keys keys)
{
    QStringList out;
    for (const QJsonValue &e : array(o, keys)) {
        if (!e.isString())
            fail(keys, "a list of text");
        out << e.toString();
    }
    return out;
}

QList<QJsonObject> objectList(const FieldSource &o, Keys keys)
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
