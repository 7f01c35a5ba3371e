#pragma once

// Where the main window goes on the screen it opens on: the size it is
// prepared at, never larger than the screen's free area (the desktop less
// its panels), and wholly inside that area, the frame the window manager
// draws around it (its title bar and borders) included.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace windowfit {

// `wanted` made to fit `available`: each side shrunk to the area's when
// larger, then moved the least that brings it inside (centred when it was
// centred on a larger area). An empty area (no screen) leaves it as it is.
QRect fitted(const QRect &wanted, const QRect &available);

// The frame to fit with. A window manager tells it only once the window is
// shown; until then (`known` is empty while the window is not shown) an
// allowance larger than the usual title bars and borders stands for it, so
// that a window fitted before it shows is not pushed past the area by them.
QMargins frameToFit(const QMargins &known, bool shown);
// That allowance: 8 on the sides and below, 40 above.
QMargins frameAllowance();

// The least size of the window's inside: `least`, lowered where the free
// area less the frame is smaller, so that the window and its frame are
// never forced past the area.
QSize leastFitting(const QSize &least, const QRect &available, const QMargins &frame = {});

// The inside of a window at `inner` whose `frame` must lie on `available`:
// the window and its frame together fitted() to the area (a window left as
// large as the area puts its title bar above the screen's top).
QRect insideFitted(const QRect &inner, const QRect &available, const QMargins &frame);

} // namespace windowfit
