#pragma once

// Where this computer is, for the marketplace: whether a location service
// is on, its permission, a request for it and the current position within
// a time limit, behind one small layer that tests replace.
//
// This build has no positioning module of the system: the desktop's own
// service takes the position from TOVRA_LOCATION ("6.5244,3.3792", latitude
// then longitude) and counts as switched off without it.

#include <QCoro/QCoroFwd>

#include <chrono>
#include <memory>
#include <optional>

namespace connectlocation {

enum class Permission { denied, deniedForever, granted };

struct Position
{
    double latitude = 0;
    double longitude = 0;
};

class Service
{
public:
    virtual ~Service() = default;
    virtual QCoro::Task<bool> isEnabled() = 0;
    virtual QCoro::Task<Permission> permission() = 0;
    virtual QCoro::Task<Permission> requestPermission() = 0;
    // Throws when no position comes within `limit`.
    virtual QCoro::Task<Position> currentPosition(std::chrono::milliseconds limit) = 0;
    virtual QCoro::Task<void> openSettings() = 0;
};

// The one in use: this computer's unless another was set.
Service &service();
// Replace it (tests); null restores this computer's.
void setService(std::unique_ptr<Service> service);

// How long a position may take before the search gives up.
inline constexpr std::chrono::milliseconds positionLimit{15000};

} // namespace connectlocation
