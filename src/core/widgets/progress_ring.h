#pragma once

#include <QRgb>
#include <QWidget>

// A small spinning ring that says work is under way; it turns only while
// shown. Drawn in the accent at 70 % unless given another colour.
class ProgressRing : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressRing(int size, QWidget *parent = nullptr);

    void setColour(QRgb colour);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRgb m_colour;
    int m_angle = 0;
    int m_timer = 0;
};
