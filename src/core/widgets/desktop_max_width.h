#pragma once

// Keeps a screen's content readable on a wide window: the child sits at the
// top, centred, never wider than maxWidth (900 on most screens); a narrower
// window gives it the whole width.

#include <QWidget>

class DesktopMaxWidth : public QWidget
{
    Q_OBJECT
public:
    DesktopMaxWidth(QWidget *child, int maxWidth, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    int maxWidth() const { return m_maxWidth; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A child whose height follows its width (wrapped text, a tile grid)
    // gets the height it needs at its capped width, also in a scroll area.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    // A child whose size hint changes (a row shown or hidden) posts a
    // layout request here: the column passes it on and places the child
    // again, so the page grows without waiting for a resize of the window.
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void followChildHeightForWidth();

    QWidget *m_child;
    int m_maxWidth;
};

// The desktop breakpoint: the window of `context` is at least 800 logical
// pixels wide. The side rail, the counter sale and the quick sale sheet
// choose their layout by it.
bool isDesktopWidth(const QWidget *context);
bool isDesktopWidth(int windowWidth);
