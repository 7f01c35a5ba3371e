#pragma once

// A choice among a few options on a light slate track: one segment per
// option, equal widths, the selected one white and raised with an indigo
// caption (the change animated), the others flat with slate captions.
// A tap on any segment, the selected one included, emits changed(option);
// the control does not change its own selection: the caller answers with
// setSelected(). A `selected` that is not among the options selects none.

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <QWidget>

class QVariantAnimation;

class SegmentButton : public QAbstractButton
{
    Q_OBJECT
public:
    SegmentButton(const QString &key, const QString &caption, int animationMs, QWidget *parent);
    const QString &key() const { return m_key; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool on);
    // 0 flat .. 1 raised; the animation moves it.
    qreal level() const { return m_level; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Left and Right take the keys to the segment beside and choose it (it
    // is clicked), as the arrows move a choice among options: the pill
    // shown is always the one Enter would take.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_key;
    bool m_selected = false;
    qreal m_level = 0;
    QVariantAnimation *m_animation;
};

class SegmentToggle : public QWidget
{
    Q_OBJECT
public:
    SegmentToggle(const QStringList &options, const QString &selected, QWidget *parent = nullptr);

    QString selected() const { return m_selected; }
    void setSelected(const QString &option);
    QStringList options() const;
    // The segment of `key` ("segment_<key>"), or null.
    SegmentButton *segment(const QString &key) const;

signals:
    void changed(const QString &option);

protected:
    struct Segment
    {
        QString key;
        QString caption;
    };
    SegmentToggle(const QList<Segment> &segments, const QString &selected, int animationMs, int gapBelow,
                  QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

private:
    QList<SegmentButton *> m_segments;
    QString m_selected;
    int m_gapBelow = 0;
};
