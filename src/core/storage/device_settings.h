#pragma once

#include "shared/utils/date_time.h"

#include <QString>

#include <optional>

// The device settings kept in app_meta: one place for their keys and for
// reading values that other builds or an interrupted write may have left in
// any shape.
namespace DeviceSettings {

inline const QString appModeChoice = QStringLiteral("app_mode_choice");       // "business" | "connect"
inline const QString activeLocationId = QStringLiteral("active_location_id"); // id, or "" for all
inline const QString lastSyncAt = QStringLiteral("last_sync_at");
inline const QString lastPullAt = QStringLiteral("last_pull_at");
// Set (to the time it was asked) when the next pull must read every list
// whole: figures this computer kept for a change the service then refused
// may have moved there before the last pull. Emptied by the pull that did.
inline const QString pullWholeAsked = QStringLiteral("pull_whole_asked");
inline const QString thermalPrinterWidthMm = QStringLiteral("thermal_printer_width_mm");
inline const QString thermalPrinterMac = QStringLiteral("thermal_printer_mac");
inline const QString thermalPrinterName = QStringLiteral("thermal_printer_name");
// What a restore that has begun restores (JSON), until its last list has run.
inline const QString restoreBegun = QStringLiteral("restore_begun");

inline QString pinLockoutKey(const QString &userId)
{
    return QStringLiteral("pin_lockout_") + userId;
}

// Exactly "80" is an 80 mm roll; anything else, or nothing, is 58 mm.
int paperWidthMm(const std::optional<QString> &stored);

struct PinLockout
{
    int attempts = 0;
    std::optional<DateTime> lockedUntil;
};
// Absent or unreadable text, or a member of the wrong kind, counts as no
// attempts and not locked; a lock time that is no date-time is no lock.
PinLockout parsePinLockout(const std::optional<QString> &stored);
QString pinLockoutText(const PinLockout &lockout);

} // namespace DeviceSettings
