#pragma once

// The marketing pages without a route of their own, made by the title of
// the tile that opens them ("Leads", "Create a Post", ...); nullptr for a
// title that opens nothing.

#include <QString>

class QWidget;
struct ScreenArgs;

namespace marketing {

QWidget *makePage(const QString &title, const ScreenArgs &args);

} // namespace marketing
