/*
 * Runs the SQL helpers against a real SQLite file in a temporary directory, over one named
 * connection that is opened once and shared by the tests. Table t is dropped and rebuilt before
 * each test function and each data row, so no test depends on rows left by another. The tests
 * write through one helper and read back through another, so a failed comparison can come from
 * either side. Two data-driven tests work by comparison instead: one stores a value through two
 * write paths, the other steps two readers over the same rows in parallel.
 */
#include "core/storage/sql_query.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// The statement helpers on a plain connection: binding, row reading, and
// the row-map insert that every store write goes through.
class TestSqlQuery : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The database file lives inside m_dir, so the connection has to be closed before that
    // directory is removed. Being declared after m_dir, this handle is also destroyed before it.
    QSqlDatabase m_db;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sql-query-test"));
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("q.db")));
        QVERIFY(m_db.open());
    }

    void init()
    {
        // Qt Test calls init before every data row as well as every plain test, so the drop is
        // what gives each of them an empty table. The defaults below matter too: several tests
        // insert only some columns and check what the others become.
        sql::exec(m_db, QStringLiteral("DROP TABLE IF EXISTS t"));
        sql::exec(m_db, QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '', "
                                       "qty INTEGER NOT NULL DEFAULT 0, price REAL, items TEXT NOT NULL DEFAULT '[]', "
                                       "note TEXT, synced INTEGER NOT NULL DEFAULT 0)"));
    }

    void cleanupTestCase()
    {
        m_db.close();
        // removeDatabase expects no live handle on the connection. Assigning an empty QSqlDatabase
        // lets go of the member's reference first; otherwise Qt warns that the connection is still
        // in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("sql-query-test"));
    }

    void positionalValuesAreBound()
    {
        // The text holds both quote characters, a semicolon and a comment marker, so it would
        // break or change the statement if it were pasted into the SQL. Finding the row again by
        // the same text shows that binding works in the WHERE clause as well as in the insert.
        const QString tricky = QStringLiteral("O'Brien\"); DROP TABLE t; --");
        sql::exec(m_db, QStringLiteral("INSERT INTO t (id, name, qty, price, note) VALUES (?, ?, ?, ?, ?)"),
                  {QStringLiteral("a"), tricky, 3, 2.5, QVariant()});
        const auto row = sql::selectOne(m_db, QStringLiteral("SELECT * FROM t WHERE name = ?"), {tricky});
        QVERIFY(row.has_value());
        QCOMPARE(row->value(QStringLiteral("name")).toString(), tricky);
        QVERIFY(row->value(QStringLiteral("note")).isNull());
        QVERIFY(!sql::selectOne(m_db, QStringLiteral("SELECT * FROM t WHERE id = ?"), {QStringLiteral("zz")}));
    }

    void namedValuesAreBoundWithOrWithoutColon()
    {
        // The keys deliberately mix "id" and ":name", since the helper accepts a name with or
        // without its colon.
        sql::execNamed(m_db, QStringLiteral("INSERT INTO t (id, name, qty) VALUES (:id, :name, :qty)"),
                       {{QStringLiteral("id"), QStringLiteral("a")},
                        {QStringLiteral(":name"), QStringLiteral("Rice")},
                        {QStringLiteral("qty"), 4}});
        // The same name used twice in one statement.
        const auto rows = sql::selectNamed(
            m_db, QStringLiteral("SELECT id FROM t WHERE qty = :n OR price = :n"), {{QStringLiteral("n"), 4}});
        // price was never set and is NULL, so the match comes from qty: 4 = 4 is true, and true OR
        // NULL is still true.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("id")).toString(), QStringLiteral("a"));
    }

    void rowsKeepTheStoredKinds()
    {
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. A read that
        // went through a double would give back 9007199254740992.
        sql::exec(m_db, QStringLiteral("INSERT INTO t (id, name, qty, price) VALUES ('a', 'Rice', 9007199254740993, 2.5)"));
        sql::exec(m_db, QStringLiteral("INSERT INTO t (id, name, qty, price) VALUES ('b', 'Beans', 1, NULL)"));
        const auto rows = sql::select(m_db, QStringLiteral("SELECT id, qty, price, note FROM t ORDER BY id"));
        QCOMPARE(rows.size(), 2);
        const QJsonObject a = rows[0];
        // QJsonObject keeps its keys sorted, so they come back in this order and not in that of
        // the SELECT. note is NULL in the row but still has a key.
        QCOMPARE(a.keys(), (QStringList{"id", "note", "price", "qty"}));
        QCOMPARE(a.value(QStringLiteral("qty")).toInteger(), Q_INT64_C(9007199254740993)); // beyond a double
        QCOMPARE(a.value(QStringLiteral("price")).toDouble(), 2.5);
        QVERIFY(a.value(QStringLiteral("note")).isNull());
        QVERIFY(rows[1].value(QStringLiteral("price")).isNull());
        QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 2);
        // With no matching row, scalar gives an invalid QVariant instead of throwing.
        QVERIFY(!sql::scalar(m_db, QStringLiteral("SELECT id FROM t WHERE id = 'none'")).isValid());
    }

    void failuresThrowSQLitesText()
    {
        try {
            sql::exec(m_db, QStringLiteral("INSERT INTO t (id) VALUES (?)"), {QStringLiteral("a")});
            sql::exec(m_db, QStringLiteral("INSERT INTO t (id) VALUES (?)"), {QStringLiteral("a")});
            QFAIL("a duplicate key was accepted");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("UNIQUE constraint failed")), e.what());
        }
        // These two fail for different reasons, an unknown table and a syntax error, and both must
        // surface as runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sql::exec(m_db, QStringLiteral("SELECT * FROM missing")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sql::select(m_db, QStringLiteral("SELEC 1")));
    }

    // A write on SQLite's own kept statement stores each value exactly as
    // the driver's binding does (its kind and its bytes), whatever the column.
    void keptWritesStoreWhatTheDriverStores_data()
    {
        // The rows pair values that are easily mixed up: a null string and an empty one, 1500.75
        // and 1500.0. 4000000000 does not fit a signed 32-bit integer, and the byte array is given
        // its length so that the zero byte in its middle is kept.
        QTest::addColumn<QVariant>("value");
        QTest::newRow("invalid") << QVariant();
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("text") << QVariant(QStringLiteral("Ọ̀kà ₦1,500 \u00e9\u4e2d 😀"));
        QTest::newRow("whole number") << QVariant(qint64(9007199254740993));
        QTest::newRow("negative int") << QVariant(-7);
        QTest::newRow("unsigned") << QVariant(4000000000u);
        QTest::newRow("flag") << QVariant(true);
        QTest::newRow("real") << QVariant(1500.75);
        QTest::newRow("whole real") << QVariant(1500.0);
        QTest::newRow("bytes") << QVariant(QByteArray("a\0b", 3));
        QTest::newRow("null bytes") << QVariant(QByteArray());
        QTest::newRow("time") << QVariant(QDateTime(QDate(2025, 3, 5), QTime(9, 15, 0, 120)));
        QTest::newRow("other kind") << QVariant(QStringList{QStringLiteral("a")});
    }

    void keptWritesStoreWhatTheDriverStores()
    {
        QFETCH(QVariant, value);
        // init rebuilds only t, while this temporary table lasts as long as the connection. It
        // therefore may already exist from the previous data row and has to be emptied. The
        // columns cover SQLite's five type affinities, and x has no declared type.
        sql::exec(m_db, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kinds (via TEXT, t TEXT, i INTEGER, r REAL, "
                                       "n NUMERIC, b BLOB, x)"));
        sql::exec(m_db, QStringLiteral("DELETE FROM kinds"));
        const QString insert = QStringLiteral("INSERT INTO kinds VALUES (?, ?, ?, ?, ?, ?, ?)");
        {
            // Writing the same statement text twice covers the first use and a later reuse. The
            // block ends the cache's life before the driver's insert and the reads below.
            sql::StatementCache kept(m_db);
            kept.write(insert, {QStringLiteral("kept"), value, value, value, value, value, value});
            kept.write(insert, {QStringLiteral("kept again"), value, value, value, value, value, value});
        }
        sql::exec(m_db, insert, {QStringLiteral("driver"), value, value, value, value, value, value});
        // typeof gives the storage class and quote the exact content, so a value stored as the
        // wrong kind shows even when it looks equal. The bytes a, 0, b read as X'610062', and
        // 1500.0 becomes an integer in column i but stays a real in r.
        const QString columns = QStringLiteral("typeof(t), quote(t), typeof(i), quote(i), typeof(r), quote(r), "
                                               "typeof(n), quote(n), typeof(b), quote(b), typeof(x), quote(x)");
        const auto stored = [&](const char *via) {
            auto row = sql::selectOne(m_db, QStringLiteral("SELECT %1 FROM kinds WHERE via = ?").arg(columns),
                                      {QLatin1String(via)});
            return row ? *row : QJsonObject();
        };
        // stored returns an empty object when no row is found, and two empty objects compare
        // equal. This check keeps the comparisons below from passing on missing rows.
        QVERIFY(!stored("driver").isEmpty());
        QCOMPARE(stored("kept"), stored("driver"));
        QCOMPARE(stored("kept again"), stored("driver"));
    }

    void keptWritesFailWithSQLitesTextAndStayUsable()
    {
        sql::StatementCache kept(m_db);
        const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
        kept.write(insert, {QStringLiteral("a"), QStringLiteral("Rice")});
        try {
            kept.write(insert, {QStringLiteral("a"), QStringLiteral("Beans")});
            QFAIL("a duplicate key was accepted");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("UNIQUE constraint failed")), e.what());
        }
        // Too few or too many values never run with a value of an earlier call.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, kept.write(insert, {QStringLiteral("b")}));
        // The id "b" is used in both calls with a wrong count and again in the valid write below.
        // Had either of these stored a row, that last write would fail on the primary key.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 kept.write(insert, {QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("y")}));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, kept.write(QStringLiteral("INSERT INTO missing VALUES (?)"), {1}));
        kept.write(insert, {QStringLiteral("b"), QStringLiteral("Beans")});
        // The inner SELECT puts the names in id order before they are joined. The result shows
        // that the rejected duplicate did not overwrite "Rice" and that the cache still wrote
        // after four failures.
        QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM t ORDER BY id)"))
                     .toString(),
                 QStringLiteral("Rice,Beans"));
    }

    void insertOrReplaceStoresRowMaps()
    {
        // JSON has a single number type, so 5.0 and 1500.0 are both whole numbers here and are
        // bound as integers. It is the column's type that turns price back into a real.
        const QJsonObject row{{"id", "a"},
                              {"name", "Rice"},
                              {"qty", 5.0},
                              {"price", 1500.0},
                              {"items", QJsonArray{QJsonObject{{"qty", 2}, {"is_service", true}}}},
                              {"note", QJsonValue::Null},
                              {"synced", true}};
        sql::insertOrReplace(m_db, QStringLiteral("t"), row);
        const auto stored = sql::selectOne(
            m_db, QStringLiteral("SELECT typeof(qty) tq, typeof(price) tp, typeof(note) tn, items, synced FROM t"));
        QVERIFY(stored);
        QCOMPARE(stored->value("tq").toString(), QStringLiteral("integer"));
        QCOMPARE(stored->value("tp").toString(), QStringLiteral("real")); // REAL column keeps a real
        QCOMPARE(stored->value("tn").toString(), QStringLiteral("null"));
        QCOMPARE(stored->value("synced").toInteger(), 1);
        // Compared as parsed JSON, so the check does not depend on how the stored text is laid
        // out.
        QCOMPARE(QJsonDocument::fromJson(stored->value("items").toString().toUtf8()).array(), row.value("items").toArray());

        // Replacing without `synced` makes the row pending again; maps become JSON text.
        sql::insertOrReplace(m_db, QStringLiteral("t"),
                             {{"id", "a"}, {"name", "Rice 2"}, {"items", QJsonObject{{"k", "v"}}}});
        const auto replaced = sql::selectOne(m_db, QStringLiteral("SELECT name, qty, items, synced FROM t"));
        QCOMPARE(replaced->value("name").toString(), QStringLiteral("Rice 2"));
        // REPLACE deletes the old row and inserts a new one, so columns missing from the map fall
        // back to their defaults instead of keeping old values: qty goes from 5 to 0 and synced
        // from 1 to 0.
        QCOMPARE(replaced->value("qty").toInteger(), 0);
        QCOMPARE(replaced->value("items").toString(), QStringLiteral("{\"k\":\"v\"}"));
        QCOMPARE(replaced->value("synced").toInteger(), 0);
        QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
    }

    void insertStatementNamesEachColumnWithItsValue()
    {
        // The keys are given out of order on purpose. QJsonObject walks them sorted, and
        // insertStatement and insertValues must follow that same order, or the nth value would
        // land in the wrong column.
        const QJsonObject row{{"qty", 2}, {"id", "a"}, {"name", "Rice"}};
        QCOMPARE(sql::insertStatement("INSERT OR REPLACE", QStringLiteral("t"), row),
                 QStringLiteral("INSERT OR REPLACE INTO t (id, name, qty) VALUES (?, ?, ?)"));
        QCOMPARE(sql::insertValues(row), (QVariantList{QStringLiteral("a"), QStringLiteral("Rice"), 2LL}));
        QCOMPARE(sql::insertStatement("INSERT", QStringLiteral("t"), {{"id", "a"}}),
                 QStringLiteral("INSERT INTO t (id) VALUES (?)"));
    }

    void insertOrIgnoreKeepsTheExistingRow()
    {
        sql::insertOrIgnore(m_db, QStringLiteral("t"), {{"id", "a"}, {"name", "first"}});
        // The second insert conflicts on id and is dropped without an exception, unlike the plain
        // INSERT tested above.
        sql::insertOrIgnore(m_db, QStringLiteral("t"), {{"id", "a"}, {"name", "second"}});
        QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT name FROM t")).toString(), QStringLiteral("first"));
    }

    void insertRefusesNamesThatAreNotIdentifiers_data()
    {
        // Table and column names cannot be bound as parameters and become part of the statement
        // text, so they have to be checked before it is built.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("table with a statement") << "t; DROP TABLE t" << "id";
        QTest::newRow("column with a quote") << "t" << "name\" ) --";
        QTest::newRow("column with a space") << "t" << "na me";
        QTest::newRow("leading digit") << "1t" << "id";
        QTest::newRow("empty table") << "" << "id";
    }
    void insertRefusesNamesThatAreNotIdentifiers()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        // invalid_argument is not a runtime_error, so this tells a refused name apart from an
        // error reported by SQLite. When column is "id", the two entries collapse into one key,
        // leaving the table name as the only thing to refuse.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 sql::insertOrReplace(m_db, table, {{"id", "x"}, {column, "v"}}));
        // A row without columns is refused in the same way, even though the table name is valid.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, sql::insertOrReplace(m_db, QStringLiteral("t"), {}));
        QCOMPARE(sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
    }

    void toSqlValueConversions()
    {
        // A whole number becomes an integer and 3.5 stays a double. Booleans turn into 0 or 1, and
        // arrays into compact JSON text.
        QCOMPARE(sql::toSqlValue(QJsonValue(3.0)).typeId(), QMetaType::LongLong);
        QCOMPARE(sql::toSqlValue(QJsonValue(3.5)).typeId(), QMetaType::Double);
        QCOMPARE(sql::toSqlValue(QJsonValue(false)).toLongLong(), 0);
        QVERIFY(sql::toSqlValue(QJsonValue::Null).isNull());
        QCOMPARE(sql::toSqlValue(QJsonArray{"a", "b"}).toString(), QStringLiteral("[\"a\",\"b\"]"));
    }

    // A list's read keeps one copy of a short text that repeats in a column
    // for all the rows holding it, through the driver's rows and SQLite's
    // own alike; every value reads as stored, whether its column repeats,
    // never does, or starts unique and repeats later.
    void listReadsShareRepeatedTexts_data()
    {
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QString>("column");
        // In note, rows 100 to 149 are unique and rows 150 to 299 all hold "later", yet 200 copies
        // are expected: a column that starts out unique is not shared afterwards. items has just
        // two distinct texts, but at 81 characters they are too long to be shared.
        QTest::addColumn<int>("copies"); // of the last 200 texts read; -1: one per row
        for (const bool raw : {false, true}) {
            const char *path = raw ? "SQLite's rows" : "the driver's rows";
            QTest::addRow("%s: a few names over every row", path) << raw << QStringLiteral("name") << 3;
            QTest::addRow("%s: ids, each once", path) << raw << QStringLiteral("id") << -1;
            QTest::addRow("%s: unique first, then one text", path) << raw << QStringLiteral("note") << -1;
            QTest::addRow("%s: long texts", path) << raw << QStringLiteral("items") << -1;
        }
    }

    void listReadsShareRepeatedTexts()
    {
        QFETCH(bool, raw);
        QFETCH(QString, column);
        QFETCH(int, copies);
        const int rows = 300;
        const int last = 200;
        const QStringList names{QStringLiteral("Rice"), QStringLiteral("Beans"), QStringLiteral("Garri")};
        const QString longText = QStringLiteral("x").repeated(80);
        // One transaction around the 300 inserts spares SQLite a separate commit for each.
        QVERIFY(m_db.transaction());
        for (int i = 0; i < rows; ++i) {
            // The number is padded to three digits so that sorting ids as text gives insertion
            // order; without it "id-10" would come before "id-2". The expected copies rely on
            // knowing which rows are read last.
            const QString id = QStringLiteral("id-%1").arg(i, 3, 10, QLatin1Char('0'));
            const QString note = i < 150 ? QStringLiteral("note %1").arg(i) : QStringLiteral("later");
            sql::exec(m_db, QStringLiteral("INSERT INTO t (id, name, items, note) VALUES (?, ?, ?, ?)"),
                      {id, names.at(i % 3), longText + QString::number(i % 2), note});
        }
        QVERIFY(m_db.commit());

        const QString statement = QStringLiteral("SELECT * FROM t ORDER BY id");
        // This reader has no sharing turned on and supplies the expected value for each row.
        QSqlQuery plainQuery = sql::exec(m_db, statement);
        const sql::RowFields plain(plainQuery);
        // Only one of the two sources is created, depending on raw. Both are declared before
        // sharing, so the reader is destroyed before the rows it was built on.
        std::optional<QSqlQuery> sharingQuery;
        std::optional<sql::RawRows> sharingRows;
        std::optional<sql::RowFields> sharing;
        if (raw) {
            sharingRows.emplace(sql::readRows(m_db, statement, {}));
            sharing.emplace(sharingRows->statement());
        } else {
            sharingQuery.emplace(sql::exec(m_db, statement));
            sharing.emplace(*sharingQuery);
        }
        // Turned on before the first row is read, so the whole read goes through it.
        sharing->shareRepeatedTexts();
        const auto next = [&] { return raw ? sharingRows->next() : sharingQuery->next(); };
        // find is given a bare character pointer, so the encoded column name has to stay alive for
        // the whole loop.
        const QByteArray key = column.toUtf8();
        QStringList read;
        while (plainQuery.next()) {
            QVERIFY(next());
            const QString expected = plain.find({key.constData()}).toString();
            const QString got = sharing->find({key.constData()}).toString();
            QCOMPARE(got, expected);
            // Keeping every string alive is essential to the count below. If one were freed, its
            // memory could be reused for a later text, and two separate copies would look like
            // one.
            read << got;
        }
        // The sharing reader must end on the same row as the plain one, neither earlier nor later.
        QVERIFY(!next());
        QCOMPARE(read.size(), rows);
        // Copies of a QString share one buffer, so distinct data addresses count the copies really
        // held. The first 100 rows are left out, so copies made early in the read do not affect
        // the result.
        QSet<const QChar *> kept;
        for (qsizetype i = rows - last; i < rows; ++i)
            kept.insert(read.at(i).constData());
        QCOMPARE(int(kept.size()), copies < 0 ? last : copies);
    }
};

// The guiless main still creates a QCoreApplication, but needs no display. The moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSqlQuery)
#include "tst_sql_query.moc"
