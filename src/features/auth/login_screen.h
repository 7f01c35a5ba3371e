#pragma once

#include <QWidget>

class AppButton;
class LoginFlow;
class NumPad;
class PinDots;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class Router;
class ScreenPage;
struct ScreenArgs;

// "/login": sign-in with phone and PIN on this computer, and "Restore
// Account" from the cloud. Its rules live in LoginFlow; the screen lays
// them out, forwards taps and keys, runs the one-second countdown of a
// lock-out and shows the flow's messages as toasts. It never navigates
// forward: a sign-in or restore makes the state authenticated and the
// router's redirect leaves the screen.
class LoginScreen : public QWidget
{
    Q_OBJECT

public:
    explicit LoginScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~LoginScreen() override;

    LoginFlow &flow() const { return *m_flow; }

    // The pause between the fourth digit and its check.
    static constexpr int checkDelayMs = 80;

protected:
    // The digit keys and Backspace of the keyboard type on the pad shown.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildUserList();
    QWidget *buildPinEntry();
    QWidget *buildRestore();
    QWidget *buildProgress();
    void render();
    void back();
    void onKey(const QString &key);
    void onRestoreKey(const QString &key);
    void syncCountdown();

    Router *m_router = nullptr;
    LoginFlow *m_flow = nullptr;
    QTimer *m_countdown = nullptr;

    ScreenPage *m_page = nullptr;
    QStackedWidget *m_faces = nullptr;
    QWidget *m_userList = nullptr;
    QWidget *m_pinEntry = nullptr;
    QWidget *m_restore = nullptr;
    QWidget *m_progress = nullptr;

    // phone step
    QLabel *m_phoneSubtitle = nullptr;
    QLineEdit *m_phone = nullptr;
    QLabel *m_phoneError = nullptr;

    // PIN step
    QLabel *m_avatar = nullptr;
    QLabel *m_userName = nullptr;
    QLabel *m_userRole = nullptr;
    QLabel *m_prompt = nullptr;
    PinDots *m_dots = nullptr;
    NumPad *m_pad = nullptr;

    // restore
    QStackedWidget *m_restoreSteps = nullptr;
    QLineEdit *m_restorePhone = nullptr;
    QLabel *m_restorePhoneShown = nullptr;
    QLabel *m_restorePrompt = nullptr;
    PinDots *m_restoreDots = nullptr;
    NumPad *m_restorePad = nullptr;
};
