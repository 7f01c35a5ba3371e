/*
 * Lets libqrencode lay out the modules, then paints the dark ones as squares over a white image.
 */
#include "features/marketing/page_qr.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace pageqr {

QImage render(const QString &text, int side, int quietZone)
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    if (!code)
        return {};
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const int modules = code->width;
    // The quiet zone is in pixels, not modules: side 200 with a zone of 10 leaves 180, so 25
    // modules get 7.2 pixels each.
    const double cell = double(side - 2 * quietZone) / modules;
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Only the lowest bit tells dark from light; the others describe the module's role.
            if (code->data[y * modules + x] & 1)
                painter.drawRect(QRectF(quietZone + x * cell, quietZone + y * cell, cell, cell));
        }
    }
    return image;
}

} // namespace pageqr
