#pragma once

// What the main menu lists for one user: section labels and tiles, in
// order, chosen by the user's role and permissions, the business's modules
// and the warehouse the user is pinned to.

#include "shared/models/app_user.h"
#include "shared/models/location.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

struct MenuInputs
{
    std::optional<AppUser> user;            // the signed-in user
    bool hasBusiness = false;               // a business is loaded
    QStringList modules;                    // the business's modules
    std::optional<Location> pinnedWarehouse; // the user's own active warehouse
};

struct MenuEntry
{
    enum class Kind { label, tile };

    Kind kind = Kind::tile;
    QString title;    // the label's text or the tile's title
    QString emoji;
    QString subtitle;
    QString route;    // the path a tile pushes; empty for the warehouse tile
    QRgb color = 0;   // the tile's tint
    bool warehouse = false;  // opens the pinned warehouse's hub
    bool gapBefore = false;  // a section gap comes before it
    QString name;     // the object name of its widget

    friend bool operator==(const MenuEntry &, const MenuEntry &) = default;
};

// The entries for these inputs, in order. Role and permission checks are
// false without a signed-in user, module checks without a business.
QList<MenuEntry> menuEntries(const MenuInputs &inputs);
