#pragma once

// The storage layer's own calls to SQLite below QtSql: the connection's
// handle, binding a value and reading a text column, written once for the
// kept statements (sql_query), the bulk writer (prepared_rows) and the
// change hooks (change_tracking). Included by those .cpp files only.

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

class QSqlDatabase;

namespace sqlite_direct {

// SQLite's handle of an open QtSql connection; throws std::runtime_error
// when the connection is closed or not SQLite.
sqlite3 *handleOf(const QSqlDatabase &db);

// Throws std::runtime_error with the connection's last error message.
[[noreturn]] void failOn(sqlite3 *db);

// Whether a JSON number is stored as an INTEGER: whole and exact (below
// 2^53), so a quantity stays an INTEGER and a text column never gets "5.0".
bool storesAsInteger(double value);

// Binds one value the way Qt's SQLite driver does (a null text or bytes is
// NULL; whole numbers, reals and flags as numbers; text as UTF-16; anything
// else as its text), so a row written here holds what the driver would have
// stored. Text and bytes are not copied: `value` must outlive the step.
int bindVariant(sqlite3_stmt *statement, int index, const QVariant &value);

// Binds a JSON value as sql::toSqlValue maps it (null -> NULL, flags -> 1/0,
// whole numbers -> integer, lists and maps -> compact JSON text); copies text.
int bindJson(sqlite3_stmt *statement, int index, const QJsonValue &value);

// A column of the current row as text (from SQLite's UTF-16); null for NULL.
QString columnText(sqlite3_stmt *statement, int column);

} // namespace sqlite_direct
