#pragma once

// The style under the application's style sheet: the platform's own, except
// that a caption holding a colour emoji is drawn from a picture made once.
//
// Qt 6.4's FreeType engine keeps no metrics for a colour glyph, so each
// time a text with an emoji is laid out (every paint of a label or a
// button) the emoji's PNG is decoded again. `drawItemText`, which labels,
// buttons and tool buttons paint their text with, draws such a text once
// into a picture kept in QPixmapCache under everything that decides its
// pixels (the text, the box's size, the alignment, the font, the colour, the
// pixel ratio, the direction and the render hints) and then only copies it.

#include <QProxyStyle>

namespace theme {

class TextPictureStyle final : public QProxyStyle
{
public:
    // On the style named `baseKey` (the platform's when empty).
    explicit TextPictureStyle(const QString &baseKey);

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

    // Whether `text` holds a character the colour emoji font draws: one
    // outside the basic plane, an emoji presentation mark or a keycap, or a
    // dingbat or miscellaneous symbol.
    static bool holdsEmoji(QStringView text);

    // How many pictures were made and how many reused since the start.
    struct Counts
    {
        int made = 0;
        int reused = 0;
    };
    static Counts counts();
};

} // namespace theme
