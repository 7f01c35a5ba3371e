#pragma once

// "/locations": the business's branches and warehouses, inactive ones
// included, with the switcher bar, the way to the location reports, and
// per active location "📍 Operate as" (a branch) or "🏭 Open Hub" (a
// warehouse) and "📊 Reports"; a tap on a card edits it, "+ Add" adds one.
// A user bound to a location sees only that location.

#include "shared/models/location.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroFwd>

#include <optional>

class QVBoxLayout;
class Router;
class SharedData;
struct ScreenArgs;

namespace locationform {

struct Input
{
    QString name;
    QString address;
    QString phone;
    QString type;       // "branch", "warehouse" or the edited location's own text
    bool active = true;
};
// The location to store: a new one (new id, not default, created now) or
// the edited one (its id, default flag and creation kept); texts trimmed,
// empty address and phone none; the default location is always active;
// updated now. Throws AppError("Enter a location name") for a blank name.
Location build(const Input &input, const QString &bizId, const Location *editing);

} // namespace locationform

class LocationsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LocationsScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    // The add (none) or edit sheet; completes when it closes.
    QCoro::Task<void> openForm(std::optional<Location> location);
    // Makes the device operate as the branch and says so.
    void operateAs(const Location &branch);

private:
    void rebuild();
    void push(const QString &route, const QVariant &extra = {});

    SharedData &m_data;
    QPointer<Router> m_router;
    QVBoxLayout *m_cards = nullptr;
    QWidget *m_reportsCard = nullptr; // the location cards follow it to Tab
};
