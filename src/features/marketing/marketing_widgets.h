#pragma once

// The pieces the marketing screens share: the scrolling page capped at the
// area's width with its pull to refresh, white cards, section labels, tinted
// pills and squares painted from the area's colours, and tappable tiles.

#include <QFrame>
#include <QRgb>
#include <QString>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace marketingui {

// Marks `widget` so that the area's style rules reach it and its children.
void scope(QWidget *widget);

// A scrolling column at most `maxWidth` wide on the page colour; `onPull`
// (when set) runs on the desktop's pull to refresh (the wheel turned on up
// at the top, F5 or Ctrl+R while `owner` shows).
QScrollArea *scrollingColumn(QWidget *owner, int maxWidth, QVBoxLayout **column, std::function<void()> onPull = {});

// A white card with the light border.
QFrame *card(const QString &name, QVBoxLayout **layout);

// The small grey capitals over a part of a page ("BUSINESS INFO").
QLabel *section(const QString &text);

// Text on a rounded fill of its own colour at `alpha` (a status pill, an
// emoji square, a chip); painted, so each may have its own colour.
class TintLabel : public QWidget
{
    Q_OBJECT
public:
    TintLabel(const QString &text, QRgb colour, int alpha, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColour(QRgb colour);
    QRgb colour() const { return m_colour; }
    // A square of `side` (an emoji tile) instead of a pill sized by its text.
    void setSquare(int side, int radius, int pixelSize);
    // The text painted in this colour (0: the tint's own colour).
    void setTextColour(QRgb colour);
    void setBold(bool bold);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QRgb m_colour;
    QRgb m_textColour = 0;
    int m_alpha;
    int m_side = 0;
    int m_radius = 10;
    int m_pixelSize = 12;
    bool m_bold = true;
};

// A card that answers a click, Enter or Space with tapped().
class TapCard : public QFrame
{
    Q_OBJECT
public:
    explicit TapCard(const QString &name, QWidget *parent = nullptr);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A tile that opens another screen: the emoji on its colour at 12 %, the
// title, the subtitle (two lines at most) and a chevron.
TapCard *actionTile(const QString &name, const QString &emoji, QRgb colour, const QString &title,
                    const QString &subtitle, TintLabel **emojiOut = nullptr);

} // namespace marketingui
