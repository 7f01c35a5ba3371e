#pragma once

// A card, tile or row the whole of which opens something: a click anywhere
// on it, or Return, Enter or Space while it has the keys (a held key once),
// calls its action and emits tapped(). It is a Tab stop; Down and Up move
// on to the next stop or the one before, as Tab and Shift+Tab do (a tile of
// a grid leaves them to the grid). Reached by the
// keyboard it shows the keyboard's ring along its rounded edge, over its
// own fill.
//
//     auto *card = new TappableFrame([this] { openInvoices(); });
//     card->setRing(14);                       // the card's corner radius
//     auto *row = new QHBoxLayout(card);       // then its contents
//
// A frame made without an action opens nothing: it is no stop and shows
// the arrow, not the hand.

#include <QFrame>
#include <QRgb>

#include <functional>

class TappableFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TappableFrame(std::function<void()> onTap = {}, QWidget *parent = nullptr);

    // The ring's corner radius and the colour it is drawn over (over a fill
    // of amber it is parted from the fill, so that it shows).
    void setRing(qreal radius, QRgb around = 0xFFFFFFFF);
    bool tappable() const { return bool(m_onTap); }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void tap();

    std::function<void()> m_onTap;
    qreal m_radius;
    QRgb m_around = 0xFFFFFFFF;
};
