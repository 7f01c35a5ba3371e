#pragma once

// An on/off switch: a rounded track with a round knob, amber when on.
// A tap flips it and emits toggled(bool) (QAbstractButton's, checkable).

#include <QAbstractButton>

class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
