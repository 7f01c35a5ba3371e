#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;
class ScreenPage;

// The frame of a start screen: the page frame without its title bar, with
// `body` (the brand indigo page) filling `screen`.
ScreenPage *startFrame(QWidget *screen, QWidget *body);

// The body of the landing and the mode choice in their page frame: the
// full indigo page with its two faint decorative circles, and a centred
// column at most 480 wide.
class StartPage : public QWidget
{
    Q_OBJECT

public:
    explicit StartPage(QWidget *parent = nullptr);

    // The centred column to fill.
    QVBoxLayout *column() const { return m_column; }

    // A label of the start pages: pixel size, weight and object name.
    static QLabel *label(const QString &text, int pixelSize, QFont::Weight weight, const QString &objectName,
                         QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column = nullptr;
};
