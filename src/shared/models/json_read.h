#pragma once

#include "shared/utils/date_time.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>

class QVariant;

// Raised when a local row or a server map cannot be read as a record: a
// required key is missing, a value has the wrong kind, or a date is not
// readable. The text names the field.
class ReadError : public std::runtime_error
{
public:
    explicit ReadError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Readers shared by every record's reader. Each takes the keys to try in
// order; the first key whose value is present and not null is taken (a key
// present with null counts as missing). The first key names the field in
// error texts.
namespace jsonread {

using Keys = std::initializer_list<const char *>;

// One field's value as the readers see it, whichever source it came from.
class Value
{
public:
    enum class Kind : quint8 { Missing, Bool, Number, String, Array, Object };

    Value() = default;
    // Null and undefined are missing.
    static Value fromJson(const QJsonValue &v);
    // A column value as the store gives it: NULL is missing, integers are
    // whole numbers, reals numbers, flags 1 or 0, bytes and everything else
    // text (as a row map holds them).
    static Value fromVariant(const QVariant &v);
    // JSON text held in a column: the empty text is missing, a list or a map
    // is decoded; text that is no JSON fails the read of `field`.
    static Value fromJsonText(const QString &text, const char *field);
    static Value fromString(QString text);
    // A real (a whole one is also that integer, as JSON numbers convert)
    // and an integer.
    static Value number(double d);
    static Value integer(qint64 i);

    Kind kind() const { return m_kind; }
    bool isMissing() const { return m_kind == Kind::Missing; }
    bool isBool() const { return m_kind == Kind::Bool; }
    bool isNumber() const { return m_kind == Kind::Number; }
    bool isString() const { return m_kind == Kind::String; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isObject() const { return m_kind == Kind::Object; }

    bool toBool() const { return m_bool; }
    double toDouble() const { return m_double; }
    // The exact whole number the value holds, when it holds one within the
    // 64-bit range (an integer, or a real without a fraction).
    bool isExactInteger() const { return m_exact; }
    qint64 toExactInteger() const { return m_integer; }
    const QString &toString() const { return m_string; }
    // The value as JSON; missing gives an undefined value.
    QJsonValue toJson() const;

private:
    Kind m_kind = Kind::Missing;
    bool m_bool = false;
    bool m_exact = false;
    double m_double = 0;
    qint64 m_integer = 0;
    QString m_string;
    QJsonValue m_json; // lists and maps
};

// Where a record's reader takes its fields from: a map (a server reply, a
// nested line, a row map) or, through a subclass of the store, the current
// row of a query. A map converts implicitly, so every reader below takes
// either.
class FieldSource
{
public:
    FieldSource(const QJsonObject &o) : m_json(&o) {} // NOLINT: implicit on purpose
    virtual ~FieldSource() = default;

    // The first present, non-null value of `keys`; missing when none.
    virtual Value find(Keys keys) const;
    // Calls `each` with every map of the list at `keys` (none when it is
    // missing); fails the read as objectList does. A source whose lists are
    // kept as JSON text reads them straight from the text.
    virtual void eachObject(Keys keys, const std::function<void(const FieldSource &)> &each) const;
    // The list of texts at `keys` (empty when it is missing); fails the read
    // as stringList does. A source whose lists are kept as JSON text reads
    // them straight from the text.
    virtual QStringList strings(Keys keys) const;

protected:
    FieldSource() = default;
    FieldSource(const FieldSource &) = default;
    FieldSource &operator=(const FieldSource &) = default;

private:
    const QJsonObject *m_json = nullptr;
};

// The first present, non-null value as JSON, or an undefined value.
QJsonValue pick(const FieldSource &o, Keys keys);
bool has(const FieldSource &o, Keys keys);

[[noreturn]] void fail(Keys keys, const char *expected);

// Text: a value of another kind fails the read.
QString requireString(const FieldSource &o, Keys keys);
QString string(const FieldSource &o, Keys keys, const QString &fallback = QString());
std::optional<QString> optString(const FieldSource &o, Keys keys);

// Numbers: real fields take any number as a double; whole-number fields
// truncate toward zero. A value that is not a number fails the read, and so
// does a whole number outside the range of the field's type.
double requireNumber(const FieldSource &o, Keys keys);
double number(const FieldSource &o, Keys keys, double fallback = 0);
std::optional<double> optNumber(const FieldSource &o, Keys keys);
qint64 requireInteger(const FieldSource &o, Keys keys);
qint64 integer(const FieldSource &o, Keys keys, qint64 fallback = 0);
std::optional<qint64> optInteger(const FieldSource &o, Keys keys);
// Whole-number fields held in an int.
int requireInt32(const FieldSource &o, Keys keys);
int int32(const FieldSource &o, Keys keys, int fallback = 0);
std::optional<int> optInt32(const FieldSource &o, Keys keys);
// Fields that must hold an integer: a number with a fractional part, like a
// value of any other kind, fails the read instead of being truncated.
qint64 exactInteger(const FieldSource &o, Keys keys, qint64 fallback = 0);
std::optional<qint64> optExactInteger(const FieldSource &o, Keys keys);
int exactInt32(const FieldSource &o, Keys keys, int fallback = 0);

// Identifiers that may arrive as text or as a number: text is taken as it is,
// a number as its digits (15 gives "15", 1.5 gives "1.5"), a boolean as
// "true"/"false"; a list or a map fails the read.
QString textOf(const FieldSource &o, Keys keys, const QString &fallback = QString());

// The three ways a flag is read. Missing (or null) gives the fallback.
//  flagIntOnly:   the integer 1 is true, any other integer false; a value that
//                 is not an integer (a boolean or a fraction included) fails
//                 the read.
//  flag:          the number 1 or the boolean true is true; anything else false.
//  flagTrueOnly:  only the boolean true is true; anything else false.
bool flagIntOnly(const FieldSource &o, Keys keys, bool fallback = false);
bool flag(const FieldSource &o, Keys keys, bool fallback = false);
bool flagTrueOnly(const FieldSource &o, Keys keys, bool fallback = false);

// Times from ISO-8601 text; a text that cannot be parsed fails the read.
DateTime requireDateTime(const FieldSource &o, Keys keys);
std::optional<DateTime> optDateTime(const FieldSource &o, Keys keys);

// Lists and maps that the store has already decoded; missing gives empty,
// another kind fails the read.
QJsonArray array(const FieldSource &o, Keys keys);
QJsonObject object(const FieldSource &o, Keys keys);
// A list that may also arrive as JSON text (empty text = empty list).
QJsonArray arrayOrJsonText(const FieldSource &o, Keys keys);
QJsonObject objectOrJsonText(const FieldSource &o, Keys keys);

// Elements of a list that must all be text.
QStringList stringList(const FieldSource &o, Keys keys);
// Elements of a list that must all be maps (nested lines of a record).
QList<QJsonObject> objectList(const FieldSource &o, Keys keys);
// The nested lines of a record, each read by `Line::fromFields` from its map
// (straight from the JSON text of a stored row: FieldSource::eachObject).
template <typename Line>
QList<Line> lineList(const FieldSource &o, Keys keys)
{
    QList<Line> out;
    o.eachObject(keys, [&out](const FieldSource &line) { out << Line::fromFields(line); });
    return out;
}

// Calls `each` with every map of a list of maps given as JSON text (UTF-8),
// read straight from the text, and answers true; answers false, having
// called nothing, for text of another shape or anything this reader leaves
// to QJsonDocument (the caller then reads it the usual way).
bool eachObjectInText(QByteArrayView utf8, const std::function<void(const FieldSource &)> &each);
// The texts of a list of texts given as JSON text (UTF-8), read straight from
// the text into `out`, and true; false, with `out` untouched, for text of
// another shape or anything left to QJsonDocument, as above.
bool stringsInText(QByteArrayView utf8, QStringList &out);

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
