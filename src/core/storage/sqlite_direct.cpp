/*
 * Moves values between Qt types and SQLite's C interface on a connection that QtSql opened and
 * still owns. The raw handle comes from the driver; the two binders fill a statement's parameters
 * and columnText reads its rows back. The binders return SQLite's result code instead of throwing,
 * so the caller has to check it and can turn a failure into an exception with failOn. No state is
 * kept between calls.
 */
#include "core/storage/sqlite_direct.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <cmath>
#include <stdexcept>

namespace sqlite_direct {

sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen())
        throw std::runtime_error("database is not open");
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw std::runtime_error("the database connection is not SQLite");
    // The variant stores the pointer itself, so constData() is the address of a sqlite3* and needs
    // one more dereference.
    sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.constData());
    if (!raw)
        throw std::runtime_error("database is not open");
    return raw;
}

void failOn(sqlite3 *db)
{
    // The message belongs to the connection and a later call on it may replace it, so call this
    // right after the failure; the exception keeps a copy.
    throw std::runtime_error(sqlite3_errmsg(db));
}

bool storesAsInteger(double value)
{
    constexpr double limit = 9007199254740992.0; // 2^53: every whole double below is exact
    // 5.0 and -3.0 pass, 5.5 does not. 2^53 itself is excluded because 2^53 + 1 rounds to the same
    // double.
    return std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < limit;
}

int bindVariant(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString *text = static_cast<const QString *>(value.constData());
        // In Qt 6 a variant holding a null string is not itself null, so the check above lets it
        // through.
        if (text->isNull())
            return sqlite3_bind_null(statement, index);
        // The length is in bytes, not characters: "abc" gives 6. An empty but non-null string is
        // stored as empty text.
        return sqlite3_bind_text16(statement, index, text->utf16(), int(text->size() * sizeof(QChar)),
                                   SQLITE_STATIC);
    }
    case QMetaType::QByteArray: {
        const QByteArray *bytes = static_cast<const QByteArray *>(value.constData());
        if (bytes->isNull())
            return sqlite3_bind_null(statement, index);
        return sqlite3_bind_blob(statement, index, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // An unsigned value such as 3000000000 does not fit a 32-bit int, hence the 64-bit bind.
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        if (!time.isValid())
            return sqlite3_bind_null(statement, index);
        const QString text = time.toString(Qt::ISODateWithMs);
        // The text is a local that dies on return, so SQLite must take its own copy.
        return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    }
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    }
    }
}

int bindJson(sqlite3_stmt *statement, int index, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return sqlite3_bind_null(statement, index);
    case QJsonValue::Bool:
        return sqlite3_bind_int64(statement, index, value.toBool() ? 1 : 0);
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (storesAsInteger(d))
            return sqlite3_bind_int64(statement, index, value.toInteger());
        return sqlite3_bind_double(statement, index, d);
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    }
    case QJsonValue::Array: {
        const QByteArray text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        // toJson() yields UTF-8, hence the 8-bit bind here.
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    case QJsonValue::Object: {
        const QByteArray text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
    return sqlite3_bind_null(statement, index);
}

QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(statement, column));
    // The byte count is asked for after the UTF-16 conversion, so it measures that form: 6 bytes
    // make 3 characters. fromUtf16 copies them, as SQLite's buffer lasts only until the statement
    // moves on.
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(statement, column) / 2) : QString();
}

} // namespace sqlite_direct
