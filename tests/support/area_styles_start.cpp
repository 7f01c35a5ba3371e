// Part of every test program that builds the application's screens: at the
// program's start, every area adds its own style rules to the application
// style sheet, as the window has them added before its first screen, so a
// screen built without the router looks as it does in the application.

#include "features/screens.h"

namespace {

const bool areaStylesAtProgramStart = (registerAreaStyles(), true);

} // namespace

// The documents' font is registered on the interface thread as the
// application's start does it, before any test lays a document out on a
// worker.
#include "core/reports/report_fonts.h"

#include <QGuiApplication>

namespace {

void registerDocumentFontAtStart()
{
    // Only programs with a font database: the tests without a GUI have none.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        pdf::loadFonts();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerDocumentFontAtStart)
