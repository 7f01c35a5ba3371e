#pragma once

#include <QtGlobal>

#include <cmath>

// Stock leaves in whole pieces: a recipe line of 2.5 kg or a combo part of
// 0.5 takes the smallest whole number not below it. A product such as
// 0.7 × 10, which floating point makes 7.000000000000001, still takes 7.
inline qint64 wholePiecesFor(double qty)
{
    return qint64(std::ceil(qty - 1e-9));
}
