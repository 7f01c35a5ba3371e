#pragma once

#include "shared/utils/date_time.h"

#include <QString>

#include <array>
#include <cstdint>

// Identifiers, references and amounts.

// A new record id: a random version-4 UUID in lower-case hexadecimal
// (8-4-4-4-12), drawn from the system's secure random source.
QString generateId();

// A human-readable reference: "QV", the last 8 digits of the current time in
// milliseconds since 1970, and a random suffix of 3 to 5 upper-case base-36
// characters.
QString generateRef();

// The id of the one income record an origin (a sale, an agent transaction)
// caused: the origin's 32 hex digits reversed and grouped 8-4-4-4-12 again.
// Applying it twice gives the origin's id back. Throws std::out_of_range when
// the text has fewer than 32 characters once its dashes are removed.
QString deriveRelatedId(const QString &id);

// A 13-digit in-store barcode: "20", ten secure random digits and the EAN-13
// check digit.
QString generateBarcode();

// An amount typed in everyday form ("1.5k", "₦2,000", "2m"); 0 when nothing
// can be read. Plain amounts are never negative; "k" and "m" forms keep "-".
double parseAmount(const QString &text);

// Display formats and periods.

// "₦" and the absolute amount rounded to whole naira (halves away from zero)
// with "," thousands separators; no sign. Not a number gives "₦NaN".
QString formatNaira(double amount);
// "₦1.3M", "₦2k", "₦999"; keeps a "-" for negative amounts below 1,000.
QString formatNairaCompact(double amount);

// The value's own calendar fields, no zone conversion.
QString formatDate(const DateTime &value);     // 5 Mar 2025
QString formatTime(const DateTime &value);     // 9:07 PM
QString formatDateTime(const DateTime &value); // 5 Mar 2025 · 9:07 PM
// "Just now", "5 minutes ago", "1 hour ago", "6 days ago", then the date and
// time; measured against nowLocal().
QString timeAgo(const DateTime &value);

// A phone number reduced to its digits, and to the last ten of them when
// there are more, so "08012345678", "+234 801 234 5678" and "8012345678" are
// one number. Ten or fewer digits come back as they are.
QString normalizedPhone(const QString &phone);

// Upper-case first letters of the first two words; "?" for a blank name.
QString getInitials(const QString &name);

// The user's documents folder, where file dialogs start: made when it is
// missing (a dialog given a folder that does not exist opens in the
// program's working folder instead); the home folder when it cannot be.
QString documentsFolder();

// Label of a stored payment mode; unknown or absent (null) modes are "Cash".
QString paymentTypeLabel(const QString &mode = QString());

// Whether value falls in "today", "week" (from Sunday), "month" or "year",
// counted from local midnight up to (not including) tomorrow's start. Any
// other period name, and any value from tomorrow on, gives false.
bool isInPeriod(const DateTime &value, const QString &period);

// The deterministic cores of the random helpers, so the text forms can be
// checked for chosen draws.
namespace helpers_detail {

// The id text of 16 drawn bytes, after setting the version and variant bits.
QString idFromBytes(std::array<std::uint8_t, 16> bytes);
// The reference for a time in milliseconds since 1970 and a drawn suffix
// value (0 to 16,777,214).
QString refFromParts(qint64 msecsSinceEpoch, std::uint32_t suffixValue);
// The EAN-13 check digit of 12 decimal digits.
int ean13CheckDigit(const QString &twelveDigits);

} // namespace helpers_detail
