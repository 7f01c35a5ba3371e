#pragma once

// Comparing two pictures of what was drawn, where a picture drawn once and
// copied may round a colour channel a little differently from the same
// drawn in place.

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace pictures {

// The largest difference of one colour channel (alpha included) between
// two pictures of one size; 256 when their sizes differ.
inline int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return most;
}

} // namespace pictures
