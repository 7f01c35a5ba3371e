#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QString>

#include <memory>

class AppDatabase;
class AppStateNotifier;
class QApplication;
class Router;
class SharedData;
class SyncEngine;

// The one main window. On a store that opened it holds the router's view
// and owns the application state and the router; on a store that could not
// be opened or upgraded it shows that message instead.
class AppWindow : public QMainWindow
{
    Q_OBJECT

public:
    // `startError` empty: the store is open and the application starts.
    AppWindow(AppDatabase &store, const QString &startError, QWidget *parent = nullptr);
    ~AppWindow() override;

    // All nullptr after a failed start.
    AppStateNotifier *appState() const { return m_appState; }
    SharedData *sharedData() const { return m_sharedData; }
    SyncEngine *syncEngine() const { return m_syncEngine; }
    Router *router() const { return m_router; }
    const QString &startError() const { return m_startError; }

    // The window options: title, 1280 x 800 centred on the screen, at least
    // 1024 x 700; on a screen whose free area is smaller, both lowered to
    // that area less the window's frame (its title bar and borders), so the
    // window opens wholly on the screen, frame included.
    void applyWindowOptions();

protected:
    bool event(QEvent *event) override;
    // The close button signs the computer out (the session row goes, at
    // most within the store's own wait), then the window closes, whatever
    // happened to that.
    void closeEvent(QCloseEvent *event) override;

private:
    // The least size again, from the frame the window manager drew once
    // the window is shown.
    void fitLeastSizeToFrame();
    // The window and its frame put back on the screen's free area: on
    // leaving the maximised state, where the window manager restores a
    // normal size it never saw the window at.
    void fitRestoredToArea();

    AppDatabase &m_store;
    QString m_startError;
    AppStateNotifier *m_appState = nullptr;
    SharedData *m_sharedData = nullptr;
    SyncEngine *m_syncEngine = nullptr;
    bool m_syncHeld = false;   // the window's own start of the sync, while signed in
    Router *m_router = nullptr;
    QMargins m_fittedFrame; // the frame the least size was last fitted to
    bool m_restoring = false; // left maximised: the next move or resize is fitted too
};

// The application object's names and look, as main() sets them, and how
// the threads share the allocator.
void prepareApplication(QApplication &app);

// Start-up after the application object: opens the store (so a first start
// makes its file), builds the window with its options, starts the
// application state and the router at "/splash", and asks for the window to
// be shown maximised once the event loop runs.
std::unique_ptr<AppWindow> startApplication(AppDatabase &store);

// The sentence shown when the store cannot be opened.
QString storeOpenErrorText(const QString &filePath, const QString &reason);
