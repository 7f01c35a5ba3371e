/*
 * Answers location questions either from a fixed position in the environment or from Qt's
 * positioning source. currentPosition sends one request and waits on a PositionWait, which turns
 * the source's two signals into a single settled(); the outcome becomes a returned position or an
 * exception with a readable reason. A refusal met there is remembered in m_refused, which
 * permission() reports until requestPermission() clears it. The object in use lives in one static
 * slot and is made on demand.
 */
#include "core/widgets/platform_location.h"

#include "core/widgets/platform_services.h"
#include "shared/utils/object_wait.h"

#include <QCoro/QCoroTask>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace platform {

namespace {

// The position named by TOVRA_LOCATION, if any.
std::optional<Position> namedPosition()
{
    // An unset variable splits into one empty part and "1,2,3" into three, so both count as no
    // position. Spaces around the numbers are accepted, the decimal sign is a point whatever the
    // locale, and the range is not checked.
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

// One request's outcome: the position or the source's error, whichever
// comes first.
class PositionWait : public QObject
{
    Q_OBJECT
public:
    // The connections use this object as context, so they end when it is destroyed and later
    // updates from the long-lived source no longer reach it.
    explicit PositionWait(QGeoPositionInfoSource *source)
    {
        connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) {
            // An invalid update does not settle the wait; a later valid one, an error or the time
            // limit still can.
            if (!info.isValid())
                return;
            const QGeoCoordinate c = info.coordinate();
            position = Position{c.latitude(), c.longitude()};
            Q_EMIT settled();
        });
        connect(source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error e) {
            error = e;
            Q_EMIT settled();
        });
    }

    std::optional<Position> position;
    QGeoPositionInfoSource::Error error = QGeoPositionInfoSource::NoError;

Q_SIGNALS:
    void settled();
};

class SystemLocation final : public Location
{
public:
    explicit SystemLocation(System system) : m_system(system) {}

    QCoro::Task<bool> isEnabled() override
    {
        // A named position counts as an enabled service, and no source is created for it.
        if (namedPosition())
            co_return true;
        QGeoPositionInfoSource *s = source();
        co_return s && s->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
    }

    // A desktop grants the location in the system's settings, and the system
    // asks the user itself at the first request; a refusal is known only
    // from a request that was refused. Asking again tries once more.
    QCoro::Task<LocationPermission> permission() override
    {
        // Granted here means no more than not refused so far; deniedForever is not an answer this
        // class gives.
        co_return m_refused ? LocationPermission::denied : LocationPermission::granted;
    }
    QCoro::Task<LocationPermission> requestPermission() override
    {
        // Nothing is asked of the system at this point. The next currentPosition() makes the real
        // request and sets the flag again if it is refused.
        m_refused = false;
        co_return LocationPermission::granted;
    }

    QCoro::Task<Position> currentPosition(std::chrono::milliseconds limit) override
    {
        if (const auto named = namedPosition())
            co_return *named;
        QGeoPositionInfoSource *s = source();
        if (!s)
            throw std::runtime_error("this computer has no location service.");
        // Must be connected before requestUpdate(), so that whatever the source reports from then
        // on is recorded.
        PositionWait wait(s);
        // The source takes its time-out as an int of milliseconds. With positionLimit it gets
        // 15000, while the wait below lasts 17000.
        s->requestUpdate(static_cast<int>(limit.count()));
        // The source reports its own time-out; the margin covers one that
        // never answers at all.
        const auto margin = std::chrono::milliseconds(2000);
        // A position and an error may both come in one turn: one resume.
        const bool settled = co_await nextSignal(&wait, &PositionWait::settled, limit + margin);
        // The position is looked at before the error, so one that arrived is returned even when an
        // error came with it.
        if (wait.position)
            co_return *wait.position;
        // Without a settled signal there is no error to translate, so the time-out is worded here.
        if (!settled)
            throw std::runtime_error("no position came within the time allowed.");
        // reason() does more than word the error: for AccessError it also sets m_refused.
        throw std::runtime_error(reason(wait.error).toStdString());
    }

    QCoro::Task<QString> openSettings() override
    {
        if (m_system == System::windows) {
            // The empty text tells the caller that the settings opened; if the launcher fails, the
            // directions follow instead.
            if (launcher().open(QUrl(QStringLiteral("ms-settings:privacy-location"))))
                co_return QString();
            co_return QStringLiteral("Open Settings › Privacy & security › Location and turn on Location services.");
        }
        co_return QStringLiteral("Turn on Location Services in your system settings (Privacy › Location Services); "
                                 "Tovra asks GeoClue for the position.");
    }

private:
    // Made once, at the first use; none when the system has no service.
    QGeoPositionInfoSource *source()
    {
        // The flag remembers the attempt, not its success: without it, a machine with no service
        // would search for one at each call.
        if (!m_triedSource) {
            m_triedSource = true;
            const QVariantMap parameters{{QStringLiteral("desktopId"), QStringLiteral("tovra")}};
            // No parent is passed, so m_source is the sole owner. The result may be null, which
            // callers of source() must check.
            m_source.reset(QGeoPositionInfoSource::createDefaultSource(parameters, nullptr));
            if (m_source)
                m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        }
        return m_source.get();
    }

    QString reason(QGeoPositionInfoSource::Error error)
    {
        switch (error) {
        case QGeoPositionInfoSource::AccessError:
            m_refused = true;
            if (m_system == System::windows)
                return QStringLiteral("Windows does not let Tovra use the location: turn on location access for apps "
                                      "in Settings › Privacy & security › Location.");
            return QStringLiteral("the location service refused Tovra: allow it under Location Services in the "
                                  "system's privacy settings.");
        case QGeoPositionInfoSource::ClosedError:
            return QStringLiteral("the location service was turned off.");
        case QGeoPositionInfoSource::UpdateTimeoutError:
            return QStringLiteral("no position came within the time allowed.");
        // These carry no cause the user could act on, so they fall through to the general
        // sentence.
        case QGeoPositionInfoSource::UnknownSourceError:
        case QGeoPositionInfoSource::NoError:
            break;
        }
        return QStringLiteral("the location service did not answer.");
    }

    System m_system;
    bool m_refused = false;
    bool m_triedSource = false;
    std::unique_ptr<QGeoPositionInfoSource> m_source;
};

System thisSystem()
{
#ifdef Q_OS_WIN
    return System::windows;
#else
    return System::other;
#endif
}

std::unique_ptr<Location> &slot()
{
    static std::unique_ptr<Location> current;
    return current;
}

} // namespace

Location &location()
{
    // Made on first use, and again after setLocation(nullptr) has emptied the slot.
    if (!slot())
        slot() = systemLocation(thisSystem());
    return *slot();
}

void setLocation(std::unique_ptr<Location> location)
{
    // This destroys the previous object, so references from location() and requests still running
    // on it must be finished with first.
    slot() = std::move(location);
}

std::unique_ptr<Location> systemLocation(System system)
{
    return std::make_unique<SystemLocation>(system);
}

} // namespace platform

#include "platform_location.moc"
