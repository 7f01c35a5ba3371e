/*
 * Reads typed C++ values out of JSON maps, or out of list text scanned in place. A reader asks a
 * FieldSource for its keys, gets back a Value that records the kind found, and then checks,
 * converts or falls back; a kind or range it can't accept ends in fail(), which throws ReadError.
 * The list readers build on find() too, so a source that overrides it feeds them as well. For JSON
 * text there is a quick path: JsonTextReader splits a list of maps into members, and JsonTextMap
 * presents a slice of them as a FieldSource. That path answers false instead of throwing when the
 * text is not in the shape it knows, so the caller must be ready to parse the text another way.
 * Its buffers are kept per thread and guarded against nested use.
 */
#include "shared/models/json_read.h"
#include "shared/utils/json_scan.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <vector>
#include <limits>

namespace jsonread {

namespace {

// 2^63: the first whole double past the 64-bit range (-2^63 is inside).
constexpr double kInt64Limit = 9223372036854775808.0;

// Guards the casts from double to qint64, which are undefined outside the range. The upper bound
// is exclusive because the largest qint64, 2^63 - 1, has no double of its own and rounds up to
// 2^63.
bool inInt64Range(double d)
{
    return d >= -kInt64Limit && d < kInt64Limit;
}

} // namespace

// ---- Value --------------------------------------------------------------------

Value Value::number(double d)
{
    // 5.0 becomes a number that is also the exact integer 5, while 2.5, 1e19, NaN and infinity
    // keep just the double. The finite test comes first so that the cast is reached with a
    // representable value.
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
    // The double may be rounded for large values: 9007199254740993 is held there as
    // 9007199254740992, while m_integer keeps the exact figure. Code that needs every digit must
    // go through isExactInteger().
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
    // Null and undefined leave the default Value, whose kind is Missing, so the readers treat a
    // null key as an absent one.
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
        // toInteger(0) answers 0 both for a real zero and for a number that is no 64-bit integer,
        // so 0 can't be trusted as a hit. Both cases go to number(), which makes 0 exact again and
        // leaves 2.5 a plain real.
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
    // Tested before the type, because a null variant can still carry a type and would otherwise be
    // read as 0 or as empty text.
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
    // A flag becomes the number 1 or 0, not a Bool. flagIntOnly() and flag() therefore accept it,
    // while flagTrueOnly() answers false for it.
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
    // Must come before parsing, since QJsonDocument reports an error for empty text and the read
    // would fail instead of giving a missing value.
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

Value Value::fromString(QString text)
{
    Value v;
    v.m_kind = Kind::String;
    v.m_string = std::move(text);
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
        // The integer is preferred so that digits beyond 2^53 survive the way back to JSON.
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
    // A source made by the protected default constructor has no map, and finds nothing unless its
    // class overrides find(). When there is a map it is held by pointer, so it must outlive the
    // source.
    if (!m_json)
        return {};
    // A null under one key does not end the search: for {"a": null, "b": 3} and the keys a, b the
    // result is 3.
    for (const char *key : keys) {
        const auto it = m_json->constFind(QLatin1StringView(key));
        if (it != m_json->constEnd() && !it->isNull() && !it->isUndefined())
            return Value::fromJson(*it);
    }
    return {};
}

void FieldSource::eachObject(Keys keys, const std::function<void(const FieldSource &)> &each) const
{
    // objectList() checks the whole list before the loop starts, so an element that is no map
    // fails the read before the first call. The source handed to the callback points at the
    // current element and must not be kept after the call returns.
    for (const QJsonObject &line : objectList(*this, keys))
        each(line);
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
    // The error names the first key even when the bad value was found under a later one; an empty
    // key list is shown as "?".
    const char *field = keys.size() ? *keys.begin() : "?";
    throw ReadError(QStringLiteral("Cannot read \"%1\": expected %2").arg(QLatin1StringView(field), QLatin1StringView(expected)));
}

// ---- Text ---------------------------------------------------------------------

QString requireString(const FieldSource &o, Keys keys)
{
    // A missing value is not a string either, so this one test covers both absence and a wrong
    // kind. Empty text passes.
    const Value v = o.find(keys);
    if (!v.isString())
        fail(keys, "text");
    return v.toString();
}

QString string(const FieldSource &o, Keys keys, const QString &fallback)
{
    // The fallback stands in for a missing or null value alone; a value of another kind throws, so
    // bad data is not hidden behind a default.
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
    // Taken before the double is looked at, because going through it would round integers beyond
    // 2^53.
    if (v.isExactInteger())
        return v.toExactInteger();
    const double d = v.toDouble();
    if (!std::isfinite(d))
        fail(keys, "a finite number");
    // 2.7 gives 2 and -2.7 gives -2. The range is tested after truncating and before the cast;
    // 1e19 fails here.
    const double whole = std::trunc(d);
    if (!inInt64Range(whole))
        fail(keys, "a whole number within range");
    return qint64(whole);
}

int narrowed(qint64 v, Keys keys)
{
    // The comparison is made in 64 bits, before the cast could drop the high bits: 2147483648
    // fails the read instead of turning negative.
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

// Fractions are accepted and cut off, so 3.9 reads as 3. Use optExactInteger() where a fraction
// must be refused.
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
    // Truncation to 64 bits comes first and the int range is checked on its result, so
    // 2147483647.9 still reads as 2147483647. The fallback is returned without passing through
    // either step.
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
    // Tests the number held, not how it was written: 3.0 passes as 3, while 3.5 and a whole real
    // beyond 64 bits fail.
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
        // Whole numbers below 2^53 are printed through qint64 to get plain digits, as the 'g'
        // format may switch to an exponent for large ones such as 1e15. Others take the shortest
        // text that reads back as the same double.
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
    // Does not throw on a wrong kind: the text "1" or the number 2 is simply false. The fallback
    // covers missing values, not unrecognised ones.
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
    // optDateTime() has already thrown for a wrong kind or an unreadable text, so an empty result
    // here means that the field is missing.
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
    // An empty text is not a missing value, so it goes on to DateTime::parse() and does not count
    // as "no date".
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
    // Empty text decodes to a missing value, which arrayOf() and objectOf() then turn into an
    // empty list or map.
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
    // Decoding comes before the kind check, so the text "[1,2]" gives a list, while the text of a
    // map decodes well and is then refused as not being a list.
    return arrayOf(decoded(o.find(keys), keys), keys);
}

QJsonObject objectOrJsonText(const FieldSource &o, Keys keys)
{
    return objectOf(decoded(o.find(keys), keys), keys);
}

QStringList FieldSource::strings(Keys keys) const
{
    QStringList out;
    // array() reads through the virtual find(), so a subclass that overrides find() alone gets
    // this method and eachObject() working. A null element is not text and fails the read.
    for (const QJsonValue &e : array(*this, keys)) {
        if (!e.isString())
            fail(keys, "a list of text");
        out << e.toString();
    }
    return out;
}

QStringList stringList(const FieldSource &o, Keys keys)
{
    // Goes through the virtual method so that a source holding its lists as text can use its own
    // quicker reading.
    return o.strings(keys);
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

// ---- Lists of maps read straight from JSON text ---------------------------------

namespace {

// One member of a map read from the text: its key as it stands there (keys
// with escapes are not read here) and its value.
struct JsonTextMember
{
    // A view into the text being read, not a copy; that text must stay alive and unchanged for as
    // long as the member is used.
    QByteArrayView key;
    Value value;
};

// A map of the text as a field source; the last of two equal keys wins, as
// QJsonDocument keeps it.
class JsonTextMap final : public FieldSource
{
public:
    // Borrows a run of members, end excluded, without owning them; equal pointers make an empty
    // map.
    JsonTextMap(const JsonTextMember *begin, const JsonTextMember *end) : m_begin(begin), m_end(end) {}

    Value find(Keys keys) const override
    {
        for (const char *key : keys) {
            const QByteArrayView wanted(key);
            // Searches from the back so that the later of two equal keys is met first.
            for (const JsonTextMember *m = m_end; m != m_begin;) {
                --m;
                if (m->key == wanted) {
                    if (!m->value.isMissing())
                        return m->value;
                    // A null in the last duplicate ends the search for this key: {"a": 1, "a":
                    // null} has no a, and the earlier 1 must not come back. The next wanted key is
                    // then tried.
                    break;
                }
            }
        }
        return {};
    }

private:
    const JsonTextMember *m_begin;
    const JsonTextMember *m_end;
};

// A run of a JSON string's UTF-8 after an escape, as QJsonDocument reads
// it: a byte order mark there is a character, which QString::fromUtf8 would
// drop. (At the start of a string both drop one.)
QString jsonTextRun(const char *utf8, qsizetype size)
{
    // The mark is added by hand and the rest is read by a further call, since the rest may begin
    // with another mark that fromUtf8 would drop in turn.
    if (QByteArrayView(utf8, size).startsWith("\xEF\xBB\xBF"))
        return QChar(0xFEFF) + jsonTextRun(utf8 + 3, size - 3);
    return QString::fromUtf8(utf8, size);
}

// A reader of the common shape only: anything it does not expect makes it
// give up (false), and the caller reads the text the usual way, which also
// reports what is wrong with it.
class JsonTextReader
{
public:
    explicit JsonTextReader(QByteArrayView text) : m_in(text) {}

    // The list of maps: each map's members into `members`, where each map
    // starts recorded in `starts`.
    bool readList(std::vector<JsonTextMember> &members, std::vector<std::size_t> &starts)
    {
        return readListOf([&] {
            // Recorded before the map is read, so an empty map gets an entry too: [{}, {"a": 1}]
            // gives the starts 0 and 0. These are indexes and not pointers because `members` may
            // move as it grows.
            starts.push_back(members.size());
            return readMap(members);
        });
    }

    // The list of texts, each appended to `out`.
    bool readStrings(QStringList &out)
    {
        return readListOf([&] {
            Value text;
            if (!m_in.take('"') || !readString(text))
                return false;
            out << text.toString();
            return true;
        });
    }

private:
    // A list whose elements `element` reads, with nothing after it.
    template <typename ReadElement>
    bool readListOf(ReadElement element)
    {
        m_in.skipSpace();
        if (!m_in.take('['))
            return false;
        m_in.skipSpace();
        // An empty list is accepted here alone. After a comma the loop demands another element, so
        // "[1,]" is given up.
        if (m_in.take(']'))
            return atEnd();
        for (;;) {
            m_in.skipSpace();
            if (!element())
                return false;
            m_in.skipSpace();
            if (m_in.take(','))
                continue;
            if (!m_in.take(']'))
                return false;
            return atEnd();
        }
    }

    bool atEnd()
    {
        m_in.skipSpace();
        return m_in.atEnd();
    }

    bool readMap(std::vector<JsonTextMember> &members)
    {
        if (!m_in.take('{'))
            return false;
        m_in.skipSpace();
        if (m_in.take('}'))
            return true;
        for (;;) {
            m_in.skipSpace();
            if (!m_in.take('"'))
                return false;
            const char *keyStart = m_in.at;
            m_in.skipPlain();
            // The plain run must end at the closing quote; a backslash in the key, a control
            // character or the end of the text gives up, which lets the key be a bare view of the
            // text.
            if (m_in.atEnd() || *m_in.at != '"')
                return false;
            JsonTextMember member{QByteArrayView(keyStart, m_in.at - keyStart), {}};
            ++m_in.at;
            m_in.skipSpace();
            if (!m_in.take(':'))
                return false;
            m_in.skipSpace();
            if (!readValue(member.value))
                return false;
            // A null member is stored as well, as a missing value, so that JsonTextMap can let it
            // hide an earlier duplicate.
            members.push_back(std::move(member));
            m_in.skipSpace();
            if (m_in.take(','))
                continue;
            return m_in.take('}');
        }
    }

    bool readValue(Value &out)
    {
        if (m_in.atEnd())
            return false;
        switch (*m_in.at) {
        case '"':
            ++m_in.at;
            return readString(out);
        case 't':
            if (!m_in.takeWord("true"))
                return false;
            out = Value::fromJson(QJsonValue(true));
            return true;
        case 'f':
            if (!m_in.takeWord("false"))
                return false;
            out = Value::fromJson(QJsonValue(false));
            return true;
        case 'n':
            // Resets to a missing value, the same result Value::fromJson() gives for null.
            out = {};
            return m_in.takeWord("null");
        case '[':
        case '{':
            return readNested(out);
        default:
            return readNumber(out);
        }
    }

    bool readString(Value &out)
    {
        const char *start = m_in.at;
        m_in.skipPlain();
        if (m_in.atEnd() || uchar(*m_in.at) < 0x20)
            return false;
        // The common case, with no escape in the text: one conversion of the whole run. take() has
        // moved past the closing quote, hence the -1 in the length.
        if (m_in.take('"')) {
            out = Value::fromString(QString::fromUtf8(start, m_in.at - 1 - start));
            return true;
        }
        // With escapes: the plain runs as they are, each escape decoded.
        QString text = QString::fromUtf8(start, m_in.at - start);
        for (;;) {
            if (m_in.take('"'))
                break;
            if (!m_in.take('\\')) {
                const char *run = m_in.at;
                m_in.skipPlain();
                if (m_in.at == run)
                    return false; // the end, or a control character
                text += jsonTextRun(run, m_in.at - run);
                continue;
            }
            char16_t unit = 0;
            if (!m_in.escape(&unit))
                return false;
            // Lone halves of a pair are left to the usual reader.
            if (QChar::isLowSurrogate(unit))
                return false;
            if (QChar::isHighSurrogate(unit)) {
                char16_t low = 0;
                if (!m_in.take('\\') || !m_in.take('u') || !m_in.hexUnit(&low) || !QChar::isLowSurrogate(low))
                    return false;
                text += QChar(unit);
                text += QChar(low);
            } else {
                text += QChar(unit);
            }
        }
        out = Value::fromString(std::move(text));
        return true;
    }

    bool readNumber(Value &out)
    {
        const char *start = m_in.at;
        bool whole = false;
        if (!m_in.number(&whole))
            return false;
        // An integer too large for 64 bits falls through to the double below: 9223372036854775808
        // fails here and is then held as the real 2^63, without an exact integer.
        if (whole) {
            qint64 i = 0;
            const auto [end, ec] = std::from_chars(start, m_in.at, i);
            if (ec == std::errc() && end == m_in.at) {
                out = Value::integer(i);
                return true;
            }
        }
        double d = 0;
        const auto [end, ec] = std::from_chars(start, m_in.at, d);
        // A number that no double can hold, such as 1e400, gives up here, so the usual reader
        // decides what becomes of it.
        if (ec != std::errc() || end != m_in.at)
            return false;
        // As QJsonValue(d) reads through Value::fromJson: a whole real in
        // range is also that integer.
        out = Value::number(d);
        return true;
    }

    // A list or map inside a member (rare in lines): its text, balanced,
    // read by QJsonDocument.
    bool readNested(Value &out)
    {
        const char *start = m_in.at;
        // Both kinds of bracket share one counter, so a mismatch such as [} still balances; this
        // scan just finds where the text ends, and QJsonDocument checks that it is valid.
        int depth = 0;
        bool inString = false;
        for (; m_in.at < m_in.end; ++m_in.at) {
            const char c = *m_in.at;
            if (inString) {
                // Steps over the escaped character so that \" does not end the string. Brackets
                // inside strings are skipped as well: the ] in {"a": "]"} does not count.
                if (c == '\\')
                    ++m_in.at;
                else if (c == '"')
                    inString = false;
                continue;
            }
            if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
                ++depth;
            else if ((c == ']' || c == '}') && --depth == 0) {
                ++m_in.at;
                break;
            }
        }
        if (depth != 0)
            return false;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(start, m_in.at - start), &error);
        if (error.error != QJsonParseError::NoError)
            return false;
        out = Value::fromJson(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
        return true;
    }

    jsonscan::Cursor m_in;
};

} // namespace

namespace {

// The members and map starts of one list, kept per thread between reads so
// that a list read for every row does not allocate them again; a list read
// inside another's callback gets buffers of its own.
struct JsonTextBuffers
{
    std::vector<JsonTextMember> members;
    std::vector<std::size_t> starts;
    // Set while a list is being read or its callbacks run; a nested read on the same thread sees
    // it and leaves these vectors alone.
    bool inUse = false;
};

} // namespace

bool eachObjectInText(QByteArrayView utf8, const std::function<void(const FieldSource &)> &each)
{
    // Checked up front because QString::fromUtf8 replaces bad bytes instead of failing, so the
    // scan itself would not notice them.
    if (!utf8.isValidUtf8())
        return false;
    thread_local JsonTextBuffers kept;
    JsonTextBuffers own;
    // A callback that reads another list comes back into this function on the same thread. Sharing
    // `kept` then would grow or clear the vectors that the outer JsonTextMap still points into.
    JsonTextBuffers &buffers = kept.inUse ? own : kept;
    // Clears on every way out, including a ReadError thrown by the callback; otherwise `inUse`
    // would stay set and later reads on this thread would no longer reuse the buffers. clear()
    // keeps the vectors' capacity, which is the point of keeping them.
    struct Release
    {
        JsonTextBuffers &b;
        ~Release()
        {
            b.members.clear();
            b.starts.clear();
            b.inUse = false;
        }
    } release{buffers};
    buffers.inUse = true;
    std::vector<JsonTextMember> &members = buffers.members;
    std::vector<std::size_t> &starts = buffers.starts;
    // The whole text is read before the first callback, so false guarantees that nothing was
    // called and the caller can start over without handling a map twice.
    if (!JsonTextReader(utf8).readList(members, starts))
        return false;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // A map ends where the next one starts, the last at the end of the members.
        // [{"a":1,"b":2},{"a":3}] has the starts 0 and 2 and three members, giving the ranges 0 to
        // 2 and 2 to 3.
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : members.size();
        each(JsonTextMap(members.data() + starts[i], members.data() + end));
    }
    return true;
}

bool stringsInText(QByteArrayView utf8, QStringList &out)
{
    if (!utf8.isValidUtf8())
        return false;
    // Collected apart and moved over on success, so texts read before a failure do not reach
    // `out`; on success its former content is replaced, not added to.
    QStringList read;
    if (!JsonTextReader(utf8).readStrings(read))
        return false;
    out = std::move(read);
    return true;
}

} // namespace jsonread
