/*
 * Puts file dialogs and the opening of URLs behind two replaceable objects, each held in its own
 * static pointer. The getters create the machine's own version when the pointer is empty, so
 * setting null brings that version back at the next call.
 */
#include "core/widgets/platform_services.h"

#include "shared/utils/helpers.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace platform {
namespace {

class MachineFileDialogs : public FileDialogs
{
public:
    QString openFile(QWidget *from, const QString &title, const QString &filter) override
    {
        // Qt returns an empty string when the user cancels, and it is passed on unchanged.
        return QFileDialog::getOpenFileName(from, title, documentsFolder(), filter);
    }

    QString saveFile(QWidget *from, const QString &title, const QString &suggestedPath, const QString &filter) override
    {
        QString start = suggestedPath;
        // A bare name such as "report.csv" is placed in the documents folder; an absolute path is
        // kept as the starting point.
        if (QDir::isRelativePath(start))
            start = QDir(documentsFolder()).filePath(start);
        return QFileDialog::getSaveFileName(from, title, start, filter);
    }
};

class MachineLauncher : public Launcher
{
public:
    // An invalid URL gives false without reaching the desktop.
    bool open(const QUrl &url) override { return url.isValid() && QDesktopServices::openUrl(url); }
};

std::unique_ptr<FileDialogs> &installedDialogs()
{
    static std::unique_ptr<FileDialogs> dialogs;
    return dialogs;
}

std::unique_ptr<Launcher> &installedLauncher()
{
    static std::unique_ptr<Launcher> launcher;
    return launcher;
}

} // namespace

FileDialogs &fileDialogs()
{
    auto &dialogs = installedDialogs();
    if (!dialogs)
        dialogs = std::make_unique<MachineFileDialogs>();
    return *dialogs;
}

Launcher &launcher()
{
    auto &launcher = installedLauncher();
    if (!launcher)
        launcher = std::make_unique<MachineLauncher>();
    return *launcher;
}

void setFileDialogs(std::unique_ptr<FileDialogs> dialogs)
{
    // The old object is destroyed here, so a reference taken earlier from fileDialogs() must not
    // be used afterwards.
    installedDialogs() = std::move(dialogs);
}

void setLauncher(std::unique_ptr<Launcher> launcher)
{
    installedLauncher() = std::move(launcher);
}

} // namespace platform
