#pragma once

// "Operating as": the bar that lets a device serving several stores work as
// one branch or as all locations, and opens a warehouse's hub. It shows
// itself only where there is a choice: the business has the "warehouse"
// module, the user is bound to no location, and there are two active
// branches or an active warehouse, or the device still operates as a
// location that is no longer an active branch (so that it can leave it).

#include "shared/models/location.h"

#include <QFrame>
#include <QList>

#include <optional>

class QLabel;
class SharedData;
struct AppUser;
struct Business;

namespace switcher {

struct Choices
{
    QList<Location> branches;   // active, not warehouses, in the list's order
    QList<Location> warehouses; // active warehouses
};
Choices choices(const QList<Location> &activeLocations);

bool shown(const std::optional<AppUser> &user, const std::optional<Business> &business, const Choices &choices,
           const std::optional<QString> &activeId);

// The branch operated as; a location that is no longer an active branch is
// named as such ("Ikeja (inactive)"), since every list is still kept to it;
// "All Locations" with none.
QString label(const Choices &choices, const QList<Location> &allLocations, const std::optional<QString> &activeId);

// Makes the device operate as `id` (none: all locations): the active
// location, the checkout's choice cleared, the device setting, a refresh.
void operateAs(SharedData &data, const std::optional<QString> &id);

} // namespace switcher

class LocationSwitcherBar : public QFrame
{
    Q_OBJECT
public:
    explicit LocationSwitcherBar(SharedData &data, QWidget *parent = nullptr);

    QString labelText() const;
    // The picker over the window; answers when it closes.
    void showPicker();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A Tab stop: Return, Enter or Space opens the picker, and the bar
    // shows the keyboard's ring.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    SharedData &m_data;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
};
