#pragma once

// The style under the application's style sheet: the platform's own, except
// that a caption of colour emoji alone is drawn from a picture made once.
//
// Qt 6.4 keeps no glyph cache for the colour emoji font (a scalable bitmap
// font), so each time a text with an emoji is laid out (every paint of a
// label or a button) the emoji's PNG is decoded again. `drawItemText`,
// which labels, buttons and tool buttons paint their text with, draws such
// a caption once into a picture kept in QPixmapCache under everything that
// decides its pixels (the text, the box's size, the alignment, the font,
// the colour, the pixel ratio, the direction and the render hints) and then
// only copies it. A caption mixing emoji with letters is drawn in place:
// Inter's letters are blended with the colour under them (gamma), which a
// picture drawn on nothing would not match.
//
// The style's own focus box (a square, faintly filled) shows only while
// the focus in that window came from the keyboard: a list or a table marks
// its current cell with it whenever it has the focus, a click included.

#include <QProxyStyle>

namespace theme {

class TextPictureStyle final : public QProxyStyle
{
public:
    // On the style named `baseKey` (the platform's when empty).
    explicit TextPictureStyle(const QString &baseKey);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

    // Whether `text` is colour emoji alone: characters of the emoji blocks
    // (U+1F000 to U+1FAFF), with spaces, presentation marks, joiners and
    // keycaps between them.
    static bool onlyEmoji(QStringView text);

    // How many pictures were made and how many reused since the start.
    struct Counts
    {
        int made = 0;
        int reused = 0;
    };
    static Counts counts();
};

} // namespace theme
