#pragma once

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <initializer_list>
#include <optional>
#include <stdexcept>

// Raised when a local row or a server map cannot be read as a record: a
// required key is missing, a value has the wrong kind, or a date is not
// readable. The text names the field.
class ReadError : public std::runtime_error
{
public:
    explicit ReadError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Readers shared by every record's fromJson. Each takes the keys to try in
// order; the first key whose value is present and not null is taken (a key
// present with null counts as missing). The first key names the field in
// error texts.
namespace jsonread {

using Keys = std::initializer_list<const char *>;

// The first present, non-null value, or an undefined value.
QJsonValue pick(const QJsonObject &o, Keys keys);
bool has(const QJsonObject &o, Keys keys);

[[noreturn]] void fail(Keys keys, const char *expected);

// Text: a value of another kind fails the read.
QString requireString(const QJsonObject &o, Keys keys);
QString string(const QJsonObject &o, Keys keys, const QString &fallback = QString());
std::optional<QString> optString(const QJsonObject &o, Keys keys);

// Numbers: real fields take any number as a double; whole-number fields
// truncate toward zero. A value that is not a number fails the read.
double requireNumber(const QJsonObject &o, Keys keys);
double number(const QJsonObject &o, Keys keys, double fallback = 0);
std::optional<double> optNumber(const QJsonObject &o, Keys keys);
qint64 requireInteger(const QJsonObject &o, Keys keys);
qint64 integer(const QJsonObject &o, Keys keys, qint64 fallback = 0);
std::optional<qint64> optInteger(const QJsonObject &o, Keys keys);
// Fields that must hold an integer: a number with a fractional part, like a
// value of any other kind, fails the read instead of being truncated.
qint64 exactInteger(const QJsonObject &o, Keys keys, qint64 fallback = 0);
std::optional<qint64> optExactInteger(const QJsonObject &o, Keys keys);

// Identifiers that may arrive as text or as a number: text is taken as it is,
// a number as its digits (15 gives "15", 1.5 gives "1.5"), a boolean as
// "true"/"false"; a list or a map fails the read.
QString textOf(const QJsonObject &o, Keys keys, const QString &fallback = QString());

// The three ways a flag is read. Missing (or null) gives the fallback.
//  flagIntOnly:   the integer 1 is true, any other integer false; a value that
//                 is not an integer (a boolean or a fraction included) fails
//                 the read.
//  flag:          the number 1 or the boolean true is true; anything else false.
//  flagTrueOnly:  only the boolean true is true; anything else false.
bool flagIntOnly(const QJsonObject &o, Keys keys, bool fallback = false);
bool flag(const QJsonObject &o, Keys keys, bool fallback = false);
bool flagTrueOnly(const QJsonObject &o, Keys keys, bool fallback = false);

// Times from ISO-8601 text; a text that cannot be parsed fails the read.
DateTime requireDateTime(const QJsonObject &o, Keys keys);
std::optional<DateTime> optDateTime(const QJsonObject &o, Keys keys);

// Lists and maps that the store has already decoded; missing gives empty,
// another kind fails the read.
QJsonArray array(const QJsonObject &o, Keys keys);
QJsonObject object(const QJsonObject &o, Keys keys);
// A list that may also arrive as JSON text (empty text = empty list).
QJsonArray arrayOrJsonText(const QJsonObject &o, Keys keys);
QJsonObject objectOrJsonText(const QJsonObject &o, Keys keys);

// Elements of a list that must all be text.
QStringList stringList(const QJsonObject &o, Keys keys);
// Elements of a list that must all be maps (nested lines of a record).
QList<QJsonObject> objectList(const QJsonObject &o, Keys keys);

} // namespace jsonread

// Writers' helpers: the row forms use 1/0 for flags and leave optional values
// out or null as each record's row form says.
namespace jsonwrite {
inline QJsonValue flag(bool v) { return QJsonValue(v ? 1 : 0); }
inline QJsonValue optString(const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(); }
inline QJsonValue optNumber(const std::optional<double> &v) { return v ? QJsonValue(*v) : QJsonValue(); }
inline QJsonValue optInteger(const std::optional<qint64> &v) { return v ? QJsonValue(*v) : QJsonValue(); }
inline QJsonValue dateTime(const DateTime &v) { return v.isValid() ? QJsonValue(v.toIso()) : QJsonValue(); }
inline QJsonValue optDateTime(const std::optional<DateTime> &v) { return v ? dateTime(*v) : QJsonValue(); }
inline QJsonValue optDate(const std::optional<DateTime> &v) { return v ? QJsonValue(v->toIsoDate()) : QJsonValue(); }
} // namespace jsonwrite
