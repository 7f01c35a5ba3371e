#pragma once

// Where this computer is, for the marketplace: whether the system's location
// service is on, its permission, a request for it, the current position
// within a time limit and the way to the system's location settings, behind
// one small layer that tests answer (tests/support/platform_answers.h).
//
// This computer's answers come from the system's positioning service
// (Windows' location service, GeoClue on Linux). TOVRA_LOCATION
// ("6.5244,3.3792", latitude then longitude) names a fixed position instead,
// for demonstrations and machines without one.

#include <QCoro/QCoroFwd>

#include <QString>

#include <chrono>
#include <memory>

namespace platform {

enum class LocationPermission { denied, deniedForever, granted };

struct Position
{
    double latitude = 0;
    double longitude = 0;
};

class Location
{
public:
    virtual ~Location() = default;
    virtual QCoro::Task<bool> isEnabled() = 0;
    virtual QCoro::Task<LocationPermission> permission() = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // Throws, with why in words, when no position comes within `limit`.
    virtual QCoro::Task<Position> currentPosition(std::chrono::milliseconds limit) = 0;
    // Opens the system's location settings. Returns an empty text when they
    // opened, else directions to them for the user to read.
    virtual QCoro::Task<QString> openSettings() = 0;
};

// The systems whose settings are reached differently.
enum class System { windows, other };

// The one in use: this computer's unless another was set.
Location &location();
// Replace it (tests); null restores this computer's.
void setLocation(std::unique_ptr<Location> location);
// This computer's location service as it behaves on `system`.
std::unique_ptr<Location> systemLocation(System system);

// How long a position may take before the search gives up.
inline constexpr std::chrono::milliseconds positionLimit{15000};

} // namespace platform
