#pragma once

// A centred row of dots showing how many digits of a PIN have been typed:
// the first `filled` drawn in indigo, the rest as light rings. With the
// error look every dot is red, and turning the error look on shakes the row
// sideways once (400 ms); a row made with the error look already on does not
// shake, and keeping it on does not shake again.

#include <QWidget>

class QVariantAnimation;

class PinDots : public QWidget
{
    Q_OBJECT
public:
    explicit PinDots(int dotCount = 4, int filled = 0, bool error = false, QWidget *parent = nullptr);

    int dotCount() const { return m_dotCount; }
    int filled() const { return m_filled; }
    bool error() const { return m_error; }
    void setFilled(int filled);
    void setError(bool error);

    // The row's current sideways offset, in logical pixels; 0 at rest.
    qreal offset() const { return m_offset; }
    bool isShaking() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_dotCount;
    int m_filled;
    bool m_error;
    qreal m_offset = 0;
    QVariantAnimation *m_shake;
};
