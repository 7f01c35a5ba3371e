#pragma once

// The tests' way to the store's own SQL: statements to set rows up and read
// them back, the connection, and the statement cache. Header-only: only tests
// that link the storage layer include it.

#include "core/storage/store_sql.h"

#include <QSqlDatabase>

class AppDatabaseTestAccess : public StoreSql
{
public:
    using StoreSql::StoreSql;

    QSqlDatabase db() { return m_database.db(); }
    // Statements prepared and kept on the open connection.
    int cachedStatements() const { return m_database.cachedStatements(); }
};
