#pragma once

// The tests' answers to the machine's dialogs and launcher: the next file
// picked or save path chosen, and every address opened. Installed for the
// life of the object, the machine's restored after it.
//
//     PlatformAnswers answers;
//     answers.openPath = tempDir.filePath("items.csv");
//     ... the screen asks for a file ...
//     QCOMPARE(answers.opened.last().toString(), "https://wa.me/2348012345678");
//
// Header only: the screens' layer is linked by the tests that use it.

#include "core/widgets/platform_services.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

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

    PlatformAnswers()
    {
        platform::setFileDialogs(std::make_unique<Dialogs>(this));
        platform::setLauncher(std::make_unique<Opener>(this));
    }
    ~PlatformAnswers()
    {
        platform::setFileDialogs(nullptr);
        platform::setLauncher(nullptr);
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
};
