/*
 * Pins down the stored text form of a PIN and the rules for matching a typed PIN against it. A
 * stored hash has four parts split by "$": an algorithm name, a round count, a base64 salt and a
 * base64 hash. The first three tests work on fresh results of hashPin; the others pair a _data
 * function, which fills a table, with a function of the same name that Qt Test runs once per row.
 * Matching takes the rounds, the salt and the hash length from the stored text, so hashes made
 * under other settings still match.
 */
#include "core/storage/pin_hash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QtTest>

class TestPinHash : public QObject
{
    Q_OBJECT

private slots:
    void hashHasTheStoredShapeAndNoDigits();
    void hashVerifiesOnlyItsOwnPin();
    void saltMakesEachHashDifferent();
    void verify_data();
    void verify();
    void isPinHash_data();
    void isPinHash();
    void constantTimeEquals_data();
    void constantTimeEquals();
};

void TestPinHash::hashHasTheStoredShapeAndNoDigits()
{
    const QString stored = hashPin(QStringLiteral("4821"));
    const QStringList parts = stored.split(QLatin1Char('$'));
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
    QCOMPARE(parts[1].toInt(), kPinHashIterations);
    // The salt is 16 bytes and the derived key 32, the size of one SHA-256 output. Both are
    // measured after decoding, since base64 makes them 24 and 44 characters long.
    QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    QVERIFY(!stored.contains(QStringLiteral("4821")));
    // The leading :: is needed because this class has a slot of the same name, which would hide
    // the free function.
    QVERIFY(::isPinHash(stored));
}

void TestPinHash::hashVerifiesOnlyItsOwnPin()
{
    const QString stored = hashPin(QStringLiteral("0000"));
    QVERIFY(verifyPin(QStringLiteral("0000"), stored));
    QVERIFY(!verifyPin(QStringLiteral("0001"), stored));
    // Read as numbers, "000", "0000" and "00000" are all 0, so these two rows fail if a PIN is
    // ever compared by value and not as text.
    QVERIFY(!verifyPin(QStringLiteral("000"), stored));
    QVERIFY(!verifyPin(QStringLiteral("00000"), stored));
    QVERIFY(!verifyPin(QString(), stored));
    // The stored text itself is no PIN.
    QVERIFY(!verifyPin(stored, stored));
}

void TestPinHash::saltMakesEachHashDifferent()
{
    const QString a = hashPin(QStringLiteral("1234"));
    const QString b = hashPin(QStringLiteral("1234"));
    QVERIFY(a != b);
    // Part 2, counted from 0, is the salt. Comparing it by itself shows that the two texts differ
    // from the salt onwards and not just in their last part.
    QVERIFY(a.section(QLatin1Char('$'), 2, 2) != b.section(QLatin1Char('$'), 2, 2));
    QVERIFY(verifyPin(QStringLiteral("1234"), a));
    QVERIFY(verifyPin(QStringLiteral("1234"), b));
}

void TestPinHash::verify_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("matches");

    // A hash of "1234" made with 1,000 rounds and the salt "0123456789abcdef":
    // the round count is read from the text, not from today's default.
    const QString lowRounds = QStringLiteral("pbkdf2-sha256$1000$MDEyMzQ1Njc4OWFiY2RlZg==$")
                              + QString::fromLatin1(
                                  QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "1234",
                                                                     "0123456789abcdef", 1000, 32)
                                      .toBase64());

    // Published PBKDF2-HMAC-SHA256 vectors (password "password" or "passwd",
    // salt "salt"), written in the stored form; the stored hash's length
    // decides how many bytes are derived.
    const auto vector = [](int rounds, const char *hex) {
        return QStringLiteral("pbkdf2-sha256$%1$c2FsdA==$%2")
            .arg(rounds)
            .arg(QString::fromLatin1(QByteArray::fromHex(hex).toBase64()));
    };
    const QString vector1 = vector(1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    const QString vector4096 = vector(4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    // The two literals join into 128 hex digits, 64 bytes. That is two SHA-256 blocks, so this
    // vector fails if the derivation stops after the first 32 bytes.
    const QString vector64Bytes = vector(1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");

    // A hash of "2580" written by an earlier version of this program, which
    // derived keys with QPasswordDigestor: accounts keep signing in.
    const QString earlier = QStringLiteral(
        "pbkdf2-sha256$100000$2AOQlnJX4BVs2uL0cKcDxg==$PThtbTvkapFKJt3Cs+ajAX4fv1SRWm5a+NXmWpeLf9E=");

    QTest::newRow("known vector, 1 round") << "password" << vector1 << true;
    QTest::newRow("known vector, 4096 rounds") << "password" << vector4096 << true;
    QTest::newRow("known vector, 64 bytes") << "passwd" << vector64Bytes << true;
    QTest::newRow("known vector, other password") << "passwd" << vector1 << false;
    QTest::newRow("hash from an earlier version") << "2580" << earlier << true;
    QTest::newRow("hash from an earlier version, wrong PIN") << "2581" << earlier << false;
    // A stored value without the hash form is matched as the PIN itself, in full: "482" does not
    // match "4821".
    QTest::newRow("legacy plain PIN, same digits") << "4821" << "4821" << true;
    QTest::newRow("legacy plain PIN, other digits") << "4822" << "4821" << false;
    QTest::newRow("legacy plain PIN, prefix only") << "482" << "4821" << false;
    QTest::newRow("empty stored value") << "1234" << "" << false;
    // Two empty texts are equal, so a plain comparison would let an empty PIN in where none is
    // stored.
    QTest::newRow("empty PIN against empty stored value") << "" << "" << false;
    QTest::newRow("hash with its own round count") << "1234" << lowRounds << true;
    QTest::newRow("hash with its own round count, wrong PIN") << "4321" << lowRounds << false;
    // The PIN is the same text as the stored value, so this row would match if a hash that fails
    // to decode were compared as a plain PIN.
    QTest::newRow("damaged hash is not taken as a plain PIN")
        << "pbkdf2-sha256$1000$%%%$abc" << "pbkdf2-sha256$1000$%%%$abc" << false;
    QTest::newRow("absurd round count refused") << "1234"
                                                << "pbkdf2-sha256$999999999$MDEyMzQ1Njc4OWFiY2RlZg==$AAAA"
                                                << false;
}

void TestPinHash::verify()
{
    QFETCH(QString, pin);
    QFETCH(QString, stored);
    QFETCH(bool, matches);
    QCOMPARE(verifyPin(pin, stored), matches);
}

void TestPinHash::isPinHash_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("hash");

    QTest::newRow("four digits") << "1234" << false;
    QTest::newRow("empty") << "" << false;
    // "AAAA" decodes to three bytes: the form is what counts here, not a hash of 32 bytes.
    QTest::newRow("well formed") << "pbkdf2-sha256$100000$MDEyMzQ1Njc4OWFiY2RlZg==$AAAA" << true;
    QTest::newRow("other algorithm") << "pbkdf2-sha1$100000$MDEyMzQ1Njc4OWFiY2RlZg==$AAAA" << false;
    QTest::newRow("zero rounds") << "pbkdf2-sha256$0$MDEyMzQ1Njc4OWFiY2RlZg==$AAAA" << false;
    QTest::newRow("rounds not a number") << "pbkdf2-sha256$many$MDEyMzQ1Njc4OWFiY2RlZg==$AAAA" << false;
    QTest::newRow("salt not base64") << "pbkdf2-sha256$100000$@@@@$AAAA" << false;
    // The text still splits into four parts because of the last "$"; the fourth is empty.
    QTest::newRow("hash missing") << "pbkdf2-sha256$100000$MDEyMzQ1Njc4OWFiY2RlZg==$" << false;
    QTest::newRow("extra part") << "pbkdf2-sha256$100000$MDEy$AAAA$AAAA" << false;
}

void TestPinHash::isPinHash()
{
    QFETCH(QString, stored);
    QFETCH(bool, hash);
    QCOMPARE(::isPinHash(stored), hash);
}

void TestPinHash::constantTimeEquals_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");

    QTest::newRow("same") << QByteArray("1234") << QByteArray("1234") << true;
    QTest::newRow("last byte differs") << QByteArray("1234") << QByteArray("1235") << false;
    QTest::newRow("first byte differs") << QByteArray("1234") << QByteArray("0234") << false;
    QTest::newRow("prefix") << QByteArray("123") << QByteArray("1234") << false;
    // The length 5 has to be given: without it QByteArray would stop at the zero byte and both
    // sides would be "1234".
    QTest::newRow("trailing zero byte") << QByteArray("1234") << QByteArray("1234\0", 5) << false;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
}

void TestPinHash::constantTimeEquals()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(::constantTimeEquals(a, b), equal);
    // Swapping the sides puts the shorter array second as well as first, so a loop bounded by one
    // side's length is caught either way.
    QCOMPARE(::constantTimeEquals(b, a), equal);
}

QTEST_GUILESS_MAIN(TestPinHash)
#include "tst_pin_hash.moc"
