#pragma once

// The machine's own dialogs and launcher, behind one small layer so that
// tests answer in their place (the same shape as the photo permission):
// choosing a file to read, choosing where to save one, and opening an
// address (a WhatsApp link, a web page, a video) in the program the system
// gives it.
//
//     const QString path = platform::fileDialogs().openFile(this, tr("Choose a file"),
//                                                           QStringLiteral("Spreadsheets (*.csv *.xlsx)"));
//     if (path.isEmpty())
//         return;   // cancelled
//
//     if (!platform::launcher().open(url))
//         TovraToast::show(this, tr("Could not open WhatsApp"), ToastType::Error);

#include <QString>

#include <memory>

class QUrl;
class QWidget;

namespace platform {

class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // The file the user picked to read, or an empty text when cancelled.
    // `filter` is in the dialog's form ("CSV files (*.csv);;All files (*)").
    virtual QString openFile(QWidget *from, const QString &title, const QString &filter) = 0;
    // Where to write a file, starting at `suggestedPath` (a full path or a
    // bare file name); an empty text when cancelled.
    virtual QString saveFile(QWidget *from, const QString &title, const QString &suggestedPath,
                             const QString &filter) = 0;
};

class Launcher
{
public:
    virtual ~Launcher() = default;
    // Opens `url` outside the application; false when nothing took it.
    virtual bool open(const QUrl &url) = 0;
};

// The ones in use: this machine's, unless another was set.
FileDialogs &fileDialogs();
Launcher &launcher();
// Replace them (tests); null restores this machine's.
void setFileDialogs(std::unique_ptr<FileDialogs> dialogs);
void setLauncher(std::unique_ptr<Launcher> launcher);

} // namespace platform
