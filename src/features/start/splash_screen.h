#pragma once

#include "core/providers/app_state.h"

#include <QWidget>

#include <optional>

class LogoTile;
class QWidget;
class Router;
struct ScreenArgs;

// The router's first screen: the animated logo shown while the application
// state loads. 400 ms after each state that is not loading it moves on by
// itself; if the state is still loading 3 seconds after it appeared, it goes
// to the landing, unless the start is finishing a restore (the state then
// loads when that ends, and the splash says what it waits for).
class SplashScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int moveOnDelayMs = 400;
    static constexpr int loadingLimitMs = 3000;

    explicit SplashScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    // Where the splash goes once the state has this status: "/landing" for
    // a computer without a business or nobody signed in, "/home" for a
    // signed-in one, none while loading.
    static std::optional<QString> destination(AuthStatus status);

private:
    void moveOn(bool onlyWhileLoading);
    bool restoreBeingFinished() const;
    void startAnimation();

    Router *m_router;
    AppStateNotifier *m_appState;
    LogoTile *m_logo = nullptr;
    QWidget *m_text = nullptr;
};
