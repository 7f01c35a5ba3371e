#pragma once

// A QR code of a text: black square modules on white with a quiet zone,
// the lowest error correction level and the symbol version the text needs.

#include <QImage>
#include <QString>

namespace pageqr {

// `side` pixels square (a null image when the text cannot be encoded).
QImage render(const QString &text, int side, int quietZone);

} // namespace pageqr
