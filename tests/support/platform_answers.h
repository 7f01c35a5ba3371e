#pragma once

// The tests' answers to the machine's dialogs, launcher and location
// service: the next file picked or save path chosen, every address opened,
// and where the computer is. Installed for the life of the object, the
// machine's restored after it.
//
//     PlatformAnswers answers;
//     answers.openPath = tempDir.filePath("items.csv");
//     ... the screen asks for a file ...
//     QCOMPARE(answers.opened.last().toString(), "https://wa.me/2348012345678");
//
//     answers.location.enabled = false;   // "Location is off"
//
// Header only: the screens' layer is linked by the tests that use it.

#include "core/widgets/platform_location.h"
#include "core/widgets/platform_services.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

class PlatformAnswers
{
public:
    // What the next dialog answers (empty is a cancel), and what was asked.
    QString openPath;
    QString savePath;
    QStringList titles;
    QStringList suggestedPaths; // what each save dialog started at
    // The addresses opened, in order; `openSucceeds` is what the launcher
    // reports.
    QList<QUrl> opened;
    bool openSucceeds = true;

    // The location service: what it answers and what it was asked. Opening
    // its settings switches it on; `settingsDirections` is what that call
    // returns (empty: the settings opened).
    struct LocationAnswers
    {
        bool enabled = true;
        platform::LocationPermission permission = platform::LocationPermission::granted;
        platform::LocationPermission afterRequest = platform::LocationPermission::granted;
        // None: the request fails with `failure`.
        std::optional<platform::Position> position = platform::Position{6.5244, 3.3792};
        QString failure = QStringLiteral("timed out");
        QString settingsDirections;
        int requests = 0;
        int settingsOpened = 0;
    } location;

    PlatformAnswers()
    {
        platform::setFileDialogs(std::make_unique<Dialogs>(this));
        platform::setLauncher(std::make_unique<Opener>(this));
        platform::setLocation(std::make_unique<Locator>(this));
    }
    ~PlatformAnswers()
    {
        platform::setFileDialogs(nullptr);
        platform::setLauncher(nullptr);
        platform::setLocation(nullptr);
    }
    PlatformAnswers(const PlatformAnswers &) = delete;
    PlatformAnswers &operator=(const PlatformAnswers &) = delete;

private:
    class Dialogs : public platform::FileDialogs
    {
    public:
        explicit Dialogs(PlatformAnswers *owner) : m_owner(owner) {}
        QString openFile(QWidget *, const QString &title, const QString &) override
        {
            m_owner->titles << title;
            return m_owner->openPath;
        }
        QString saveFile(QWidget *, const QString &title, const QString &suggestedPath, const QString &) override
        {
            m_owner->titles << title;
            m_owner->suggestedPaths << suggestedPath;
            return m_owner->savePath;
        }

    private:
        PlatformAnswers *m_owner;
    };

    class Opener : public platform::Launcher
    {
    public:
        explicit Opener(PlatformAnswers *owner) : m_owner(owner) {}
        bool open(const QUrl &url) override
        {
            m_owner->opened << url;
            return m_owner->openSucceeds;
        }

    private:
        PlatformAnswers *m_owner;
    };

    class Locator : public platform::Location
    {
    public:
        explicit Locator(PlatformAnswers *owner) : m_answers(&owner->location) {}
        QCoro::Task<bool> isEnabled() override { co_return m_answers->enabled; }
        QCoro::Task<platform::LocationPermission> permission() override { co_return m_answers->permission; }
        QCoro::Task<platform::LocationPermission> requestPermission() override
        {
            ++m_answers->requests;
            m_answers->permission = m_answers->afterRequest;
            co_return m_answers->afterRequest;
        }
        QCoro::Task<platform::Position> currentPosition(std::chrono::milliseconds) override
        {
            if (!m_answers->position)
                throw std::runtime_error(m_answers->failure.toStdString());
            co_return *m_answers->position;
        }
        QCoro::Task<QString> openSettings() override
        {
            ++m_answers->settingsOpened;
            m_answers->enabled = true;
            co_return m_answers->settingsDirections;
        }

    private:
        LocationAnswers *m_answers;
    };
};
