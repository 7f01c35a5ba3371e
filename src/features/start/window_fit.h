#pragma once

// Where the main window goes on the screen it opens on: the size it is
// prepared at, never larger than the screen's free area (the desktop less
// its panels), and wholly inside that area.

#include <QRect>
#include <QSize>

namespace windowfit {

// `wanted` made to fit `available`: each side shrunk to the area's when
// larger, then moved the least that brings it inside (centred when it was
// centred on a larger area). An empty area (no screen) leaves it as it is.
QRect fitted(const QRect &wanted, const QRect &available);

// The least size the window takes: `least`, lowered to the free area where
// that is smaller, so that the fitted window is never forced past it.
QSize leastFitting(const QSize &least, const QRect &available);

} // namespace windowfit
