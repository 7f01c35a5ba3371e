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
    out.moveLeft(std::clamp(out.left(), available.left(), available.right() - out.width() + 1));
    out.moveTop(std::clamp(out.top(), available.top(), available.bottom() - out.height() + 1));
    return out;
}

QSize leastFitting(const QSize &least, const QRect &available)
{
    if (available.isEmpty())
        return least;
    return least.boundedTo(available.size());
}

} // namespace windowfit
