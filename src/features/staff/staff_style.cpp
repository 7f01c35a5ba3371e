// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/staff/staff_style.h"
#include "features/staff/payroll_style.h"
#include "features/screens.h"

#include <QString>

namespace staffStyle {

using namespace theme;

// The colours are filled in by position: %1 text, %2 slate, %3 panel fill, %4 ghost text, %5
// border, %6 brand, %7 pay line. A new colour needs the next number and an argument at the same
// place in the arg call.
QString rules()
{
    // Order counts where two rules of equal weight meet: staffDenied first gets 12px together with
    // staffNote, then 15px from the later rule, which wins.
    QString sheet = QStringLiteral(R"(
QWidget#staffColumn, QScrollArea#staffSheetScroll, QWidget#staffSheetColumn, QWidget#positionsColumn { background: transparent; border: none; }
QLabel#staffSheetTitle { color: %1; font-size: 20px; font-weight: 800; }
QLabel#staffHeading { color: %1; font-size: 14px; font-weight: 700; padding-top: 6px; }
QLabel#staffGroupHeading { color: %2; font-size: 11px; font-weight: 800; letter-spacing: 1px; padding-top: 8px; }
QLabel#staffNote, QLabel#staffDenied { color: %2; font-size: 12px; }
QLabel#staffDenied { font-size: 15px; }
QLabel#staffSwitchTitle { color: %1; font-size: 14px; font-weight: 700; }
QFrame#staffPanel { background: %3; border: none; border-radius: 12px; }
QPushButton[staffChip="true"] { background: white; color: %4; border: 1px solid %5; border-radius: 16px; padding: 6px 14px; font-weight: 600; }
QPushButton[staffChip="true"][chosen="true"] { background: %6; color: white; border: none; }
QPushButton#staffLink, QPushButton[staffToggle="true"] { color: %7; background: transparent; border: none; font-weight: 700; text-align: left; padding: 2px 0; }
QPushButton[staffToggle="true"] { text-align: right; }
QCheckBox[staffPermission="true"] { color: %1; font-size: 13px; spacing: 8px; }
)");
    sheet = sheet.arg(css(text), css(slate), css(staffStyle::panelFill), css(ghostText), css(border), css(brand),
                      css(staffStyle::payLine));
    // The scope name must equal the one staffui::scope sets on a widget, or these rules reach
    // nothing.
    return scopedRules(QStringLiteral("staff"), sheet);
}

} // namespace staffStyle

void registerStaffStyles()
{
    // One call registers both areas, each under its own name.
    theme::addAreaRules(QStringLiteral("staff"), staffStyle::rules());
    theme::addAreaRules(QStringLiteral("payroll"), payrollStyle::rules());
}
