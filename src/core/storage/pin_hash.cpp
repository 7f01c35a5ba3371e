/*
 * Turns PINs into salted PBKDF2 text and checks typed PINs against what was stored. Making and
 * checking meet in derive(): hashPin() feeds it a fresh random salt and the current round count,
 * while verifyPin() takes salt, rounds and hash length from parse() of the stored text. parse()
 * also decides what counts as a hash, so storedPinForm(), isPinHash() and verifyPin() agree on it.
 * The coroutine variants at the end run the same functions on a worker thread and resume their
 * caller when it has finished.
 */
#include "core/storage/pin_hash.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroThread>
#include <QThread>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored hash naming more rounds than this is treated as damaged rather
// than left to hold the interface for minutes.
constexpr int kMaxIterations = 10'000'000;

struct ParsedHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

std::optional<QByteArray> decodeBase64(const QString &text)
{
    // Decoding stops at a foreign character instead of skipping it. An empty result is refused
    // too: with an empty stored hash, verifyPin() would compare two empty arrays and accept
    // whatever PIN was typed.
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.isEmpty())
        return std::nullopt;
    return result.decoded;
}

std::optional<ParsedHash> parse(const QString &stored)
{
    // Base64 has no '$' in its alphabet, so a well-formed hash splits into exactly four parts:
    // prefix, rounds, salt, hash.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kPrefix)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0 || iterations > kMaxIterations)
        return std::nullopt;
    const auto salt = decodeBase64(parts[2]);
    const auto hash = decodeBase64(parts[3]);
    if (!salt || !hash)
        return std::nullopt;
    return ParsedHash{iterations, *salt, *hash};
}

// PBKDF2-HMAC-SHA256 of the PIN's UTF-8 bytes.
QByteArray derive(const QString &pin, const QByteArray &salt, int iterations, int length)
{
    const QByteArray password = pin.toUtf8();
    // Left unfilled because a successful derivation writes all `length` bytes; a failed one throws
    // before the key is returned.
    QByteArray key(length, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                     iterations, EVP_sha256(), length, reinterpret_cast<unsigned char *>(key.data()));
    if (ok != 1)
        throw std::runtime_error("PIN hash could not be computed");
    return key;
}

} // namespace

QString hashPin(const QString &pin)
{
    // Four 32-bit words make the 16 salt bytes.
    std::array<quint32, kSaltBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray salt(reinterpret_cast<const char *>(words.data()), kSaltBytes);
    const QByteArray hash = derive(pin, salt, kPinHashIterations, kHashBytes);
    return kPrefix + QLatin1Char('$') + QString::number(kPinHashIterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

QString storedPinForm(const QString &pin)
{
    // Hashing a hash again would leave a value that the account's real PIN no longer matches.
    if (pin.isEmpty() || isPinHash(pin))
        return pin;
    return hashPin(pin);
}

bool isPinHash(const QString &stored)
{
    return parse(stored).has_value();
}

bool verifyPin(const QString &pin, const QString &stored)
{
    if (pin.isEmpty() || stored.isEmpty())
        return false;
    if (const auto parsed = parse(stored)) {
        const QByteArray candidate = derive(pin, parsed->salt, parsed->iterations, int(parsed->hash.size()));
        return constantTimeEquals(candidate, parsed->hash);
    }
    // Without this, a damaged hash would fall through to the text comparison, and typing that very
    // text would sign in.
    if (stored.startsWith(kPrefix + QLatin1Char('$')))
        return false; // a damaged hash is no plain PIN
    return constantTimeEquals(pin.toUtf8(), stored.toUtf8());
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Every byte of the longer text is visited, so the time does not tell
    // where the first difference lies.
    const qsizetype n = qMax(a.size(), b.size());
    // The sizes have to count by themselves: the shorter text is padded with zeros below, so "1"
    // and "1" followed by a zero byte would otherwise come out equal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

namespace {

// Runs `work` on a new thread and hands back its result. The result is held jointly by the
// thread's function and the coroutine, and is read after the thread has finished, so it needs no
// lock. T must be default constructible.
template <typename T, typename F>
QCoro::Task<T> offThread(F work)
{
    auto result = std::make_shared<T>();
    std::unique_ptr<QThread> worker(QThread::create([result, work] { *result = work(); }));
    worker->start();
    co_await qCoro(worker.get()).waitForFinished();
    co_return *result;
}

} // namespace

QCoro::Task<QString> storedPinFormOffThread(QString pin)
{
    return offThread<QString>([pin] { return storedPinForm(pin); });
}

QCoro::Task<bool> verifyPinOffThread(QString pin, QString stored)
{
    return offThread<bool>([pin, stored] { return verifyPin(pin, stored); });
}
