#pragma once

#include "core/widgets/progress_ring.h"

#include <QWidget>

// The amber logo tile with its white letter "T", painted at a scale and an
// opacity that the splash animates.
class LogoTile : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)

public:
    LogoTile(int size, int radius, int letterSize, QWidget *parent = nullptr);

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    int m_radius;
    int m_letterSize;
    qreal m_scale = 1.0;
    qreal m_opacity = 1.0;
};
