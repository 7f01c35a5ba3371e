#pragma once

#include <QWidget>

class Router;
struct ScreenArgs;

// The welcome page of a computer where nobody is signed in: the logo, the
// name and tagline, six feature labels and one action, "Sign In", which
// opens the sign-in screen over it. "Sign In" holds the keys (Enter signs
// in) and shows the keyboard's ring whenever it does, however it got them.
class LandingScreen : public QWidget
{
    Q_OBJECT

public:
    explicit LandingScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    // The feature labels, in order.
    static const QStringList &featureLabels();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Router *m_router;
};
