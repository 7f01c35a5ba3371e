#include "core/storage/sql_query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlRecord>

#include <cmath>
#include <stdexcept>

namespace sql {

namespace {

[[noreturn]] void fail(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (text.isEmpty())
        text = QStringLiteral("database error");
    throw std::runtime_error(text.toStdString());
}

QSqlQuery prepare(const QSqlDatabase &db, const QString &statement)
{
    if (!db.isOpen())
        throw std::runtime_error("database is not open");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        fail(query.lastError());
    return query;
}

void run(QSqlQuery &query)
{
    if (!query.exec())
        fail(query.lastError());
}

QJsonValue toJsonValue(const QVariant &value)
{
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
        return QJsonValue(value.toLongLong());
    case QMetaType::ULongLong:
        return QJsonValue(static_cast<qint64>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue(value.toDouble());
    case QMetaType::Bool:
        return QJsonValue(value.toBool() ? 1 : 0);
    case QMetaType::QByteArray:
        return QJsonValue(QString::fromUtf8(value.toByteArray()));
    default:
        return QJsonValue(value.toString());
    }
}

void insertRow(const QSqlDatabase &db, const char *verb, const QString &table, const QJsonObject &row)
{
    if (!isIdentifier(table))
        throw std::invalid_argument("not a table name: " + table.toStdString());
    if (row.isEmpty())
        throw std::invalid_argument("no columns to insert into " + table.toStdString());
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (!isIdentifier(it.key()))
            throw std::invalid_argument("not a column name: " + it.key().toStdString());
        columns << it.key();
        marks << QStringLiteral("?");
        values << toSqlValue(it.value());
    }
    exec(db,
         QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
             .arg(QLatin1String(verb), table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
         values);
}

} // namespace

QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantList &args)
{
    QSqlQuery query = prepare(db, statement);
    for (const QVariant &value : args)
        query.addBindValue(value);
    run(query);
    return query;
}

QSqlQuery execNamed(const QSqlDatabase &db, const QString &statement, const QVariantMap &args)
{
    QSqlQuery query = prepare(db, statement);
    for (auto it = args.begin(); it != args.end(); ++it) {
        const QString name = it.key().startsWith(u':') ? it.key() : QLatin1Char(':') + it.key();
        query.bindValue(name, it.value());
    }
    run(query);
    return query;
}

QJsonObject currentRow(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QJsonObject row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), toJsonValue(query.value(i)));
    return row;
}

QList<QJsonObject> rows(QSqlQuery &query)
{
    QList<QJsonObject> result;
    while (query.next())
        result.append(currentRow(query));
    return result;
}

QList<QJsonObject> select(const QSqlDatabase &db, const QString &statement, const QVariantList &args)
{
    QSqlQuery query = exec(db, statement, args);
    return rows(query);
}

QList<QJsonObject> selectNamed(const QSqlDatabase &db, const QString &statement, const QVariantMap &args)
{
    QSqlQuery query = execNamed(db, statement, args);
    return rows(query);
}

std::optional<QJsonObject> selectOne(const QSqlDatabase &db, const QString &statement, const QVariantList &args)
{
    QSqlQuery query = exec(db, statement, args);
    if (!query.next())
        return std::nullopt;
    return currentRow(query);
}

QVariant scalar(const QSqlDatabase &db, const QString &statement, const QVariantList &args)
{
    QSqlQuery query = exec(db, statement, args);
    if (!query.next())
        return QVariant();
    return query.value(0);
}

QVariant toSqlValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    case QJsonValue::Bool:
        return QVariant(qint64(value.toBool() ? 1 : 0));
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers go in as integers so that a quantity stays an
        // INTEGER and a text column does not receive "5.0".
        constexpr double limit = 9007199254740992.0; // 2^53: every whole double below is exact
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < limit)
            return QVariant(value.toInteger());
        return QVariant(d);
    }
    case QJsonValue::String:
        return QVariant(value.toString());
    case QJsonValue::Array:
        return QVariant(QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Object:
        return QVariant(QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
    }
    return QVariant();
}

void insert(const QSqlDatabase &db, const QString &table, const QJsonObject &row)
{
    insertRow(db, "INSERT", table, row);
}

void insertOrReplace(const QSqlDatabase &db, const QString &table, const QJsonObject &row)
{
    insertRow(db, "INSERT OR REPLACE", table, row);
}

void insertOrIgnore(const QSqlDatabase &db, const QString &table, const QJsonObject &row)
{
    insertRow(db, "INSERT OR IGNORE", table, row);
}

bool isIdentifier(const QString &name)
{
    if (name.isEmpty() || name.front().isDigit())
        return false;
    for (const QChar c : name) {
        if (!(c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

} // namespace sql
