#pragma once

#include <QWidget>

class AppButton;
class QLabel;
class QVBoxLayout;
class ScreenPage;

// The screen of a route whose own screen does not exist yet (and the
// router's error and not-found pages): the title bar with the title and one
// plain line under it.
class PlaceholderScreen : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderScreen(const QString &title, const QString &line = notAvailableText(),
                               QWidget *parent = nullptr);

    static QString notAvailableText();

    QString title() const;
    QString line() const;

    // A back arrow at the left of the title bar, for a screen stacked over
    // another; it emits backRequested().
    void setBackVisible(bool visible);
    // A button under the line (a way on from a screen that is not there
    // yet); the caller connects its clicked().
    AppButton *addButton(const QString &caption, const QString &objectName);

signals:
    void backRequested();

private:
    ScreenPage *m_page = nullptr;
    QLabel *m_line = nullptr;
    QVBoxLayout *m_column = nullptr;
};
