#include "core/reports/report_fonts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QThread>

#include <mutex>

// Resources of a static library are registered by hand.
static void registerReportFontResource()
{
    Q_INIT_RESOURCE(report_fonts);
}

namespace pdf {

void loadFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerReportFontResource();
        const QStringList files{QStringLiteral(":/fonts/DejaVuSans.ttf"), QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"),
                                QStringLiteral(":/fonts/DejaVuSans-Oblique.ttf")};
        for (const QString &file : files)
            QFontDatabase::addApplicationFont(file);
    });
}

QString fontFamily()
{
    return QStringLiteral("DejaVu Sans");
}

void releaseThreadFonts()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return;
    // Drops this thread's font cache (Qt makes a new one on the next use);
    // engines a QFont still holds go with their last QFont.
    QFont::cleanup();
}

} // namespace pdf
