/*
 * Works out where a window goes from rectangles alone: each result depends on the arguments and no
 * state is kept. fitted() does the shrinking and moving, and insideFitted() wraps it to count the
 * frame in.
 */
#include "features/start/window_fit.h"

#include <algorithm>

namespace windowfit {

QRect fitted(const QRect &wanted, const QRect &available)
{
    if (available.isEmpty())
        return wanted;
    QRect out = wanted;
    out.setWidth(std::min(wanted.width(), available.width()));
    out.setHeight(std::min(wanted.height(), available.height()));
    // A side that shrank keeps the same centre; then the least move inside.
    if (out.width() != wanted.width() || out.height() != wanted.height())
        out.moveCenter(wanted.center());
    // The size is cut first so that the lower bound here cannot pass the upper one, which
    // std::clamp() requires. QRect's right() is left + width - 1, hence the + 1.
    out.moveLeft(std::clamp(out.left(), available.left(), available.right() - out.width() + 1));
    out.moveTop(std::clamp(out.top(), available.top(), available.bottom() - out.height() + 1));
    return out;
}

QMargins frameAllowance()
{
    return {8, 40, 8, 8};
}

QMargins frameToFit(const QMargins &known, bool shown)
{
    if (shown || !known.isNull())
        return known;
    return frameAllowance();
}

QSize leastFitting(const QSize &least, const QRect &available, const QMargins &frame)
{
    if (available.isEmpty())
        return least;
    const QSize inside = available.marginsRemoved(frame).size();
    return least.boundedTo(inside.expandedTo(QSize(0, 0)));
}

QRect insideFitted(const QRect &inner, const QRect &available, const QMargins &frame)
{
    // A 1920 by 1080 window on an area of that size at (0, 0), with the allowance as frame, comes
    // out 1904 by 1032 at (8, 40).
    return fitted(inner.marginsAdded(frame), available).marginsRemoved(frame);
}

} // namespace windowfit
