#pragma once

#include <QWidget>

class Router;
struct ScreenArgs;

// The welcome page of a computer where nobody is signed in: the logo, the
// name and tagline, six feature labels and one action, "Sign In", which
// opens the sign-in screen over it.
class LandingScreen : public QWidget
{
    Q_OBJECT

public:
    explicit LandingScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    // The feature labels, in order.
    static const QStringList &featureLabels();

private:
    Router *m_router;
};
