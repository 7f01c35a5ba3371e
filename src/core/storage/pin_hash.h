#pragma once

#include <QByteArray>
#include <QCoro/QCoroFwd>
#include <QString>

// The stored form of a sign-in PIN. The local file never holds the digits:
// `users.pin` keeps a salted PBKDF2-SHA256 hash written as
//
//     pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
//
// Files of older versions hold the plain digits; verifyPin still accepts
// those so that the account's next successful check can replace them with a
// hash (AppDatabase::verifyUserPin does both).
//
// Nothing here logs, shows or returns the digits.

// How many PBKDF2 rounds a new hash uses. Kept in the text, so a later
// change of this number still verifies older hashes.
inline constexpr int kPinHashIterations = 100000;

// A new hash of `pin` with a fresh random 16-byte salt from the system's
// secure source. Two hashes of the same PIN differ.
QString hashPin(const QString &pin);

// What `users.pin` holds for a PIN handed to the store: a hash of typed
// digits, a hash handed back unchanged (a record read from the store and
// saved again), or nothing for an account that has no PIN on this device.
QString storedPinForm(const QString &pin);

// True when `stored` has the shape of a hash written by hashPin (prefix,
// a positive round count, a salt and a hash that decode from base64).
bool isPinHash(const QString &stored);

// True when `pin` matches `stored`: a hash is recomputed with its own salt
// and round count; any other non-empty text is an older plain PIN and is
// compared as text. Both comparisons take the same time whatever the
// position of the first difference. An empty stored value or an empty PIN
// never matches.
bool verifyPin(const QString &pin, const QString &stored);

// Equality of two byte strings in time that depends only on their lengths.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// The same two on a thread of their own, for callers on the interface
// thread: a hash takes a noticeable moment. The arguments are copied.
QCoro::Task<QString> storedPinFormOffThread(QString pin);
QCoro::Task<bool> verifyPinOffThread(QString pin, QString stored);
