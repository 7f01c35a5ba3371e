/*
 * Hands out one shared location service, which by default takes its position from the environment.
 * The default service's methods are coroutines that wait for nothing, and those that need the
 * position read the variable again on each call. Both free functions work on the same static slot.
 */
#include "features/marketing/connect_location.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <stdexcept>

namespace connectlocation {

namespace {

// The position named by TOVRA_LOCATION, if any.
std::optional<Position> configuredPosition()
{
    // An unset variable splits into one empty part, so the size check turns it away, while "6.5,
    // 3.4" gives two parts that are trimmed before parsing.
    const QStringList parts = qEnvironmentVariable("TOVRA_LOCATION").split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool okLat = false;
    bool okLon = false;
    const Position p{parts[0].trimmed().toDouble(&okLat), parts[1].trimmed().toDouble(&okLon)};
    if (!okLat || !okLon)
        return std::nullopt;
    return p;
}

class DesktopService final : public Service
{
public:
    QCoro::Task<bool> isEnabled() override { co_return configuredPosition().has_value(); }
    QCoro::Task<Permission> permission() override { co_return Permission::granted; }
    QCoro::Task<Permission> requestPermission() override { co_return Permission::granted; }
    QCoro::Task<Position> currentPosition(std::chrono::milliseconds) override
    {
        const auto p = configuredPosition();
        if (!p)
            throw std::runtime_error("no position is known");
        co_return *p;
    }
    QCoro::Task<> openSettings() override { co_return; }
};

std::unique_ptr<Service> &slot()
{
    static std::unique_ptr<Service> current;
    return current;
}

} // namespace

Service &service()
{
    if (!slot())
        slot() = std::make_unique<DesktopService>();
    return *slot();
}

void setService(std::unique_ptr<Service> service)
{
    // This destroys the earlier service, so a reference taken from service() before must not be
    // used afterwards.
    slot() = std::move(service);
}

} // namespace connectlocation
