// The style rules only the reports screen and the documents' preview use, added to the application style sheet
// by the area's registration.

#include "core/theme/theme.h"
#include "features/reports/reports_style.h"
#include "features/screens.h"

#include <QString>

namespace reportsStyle {

using namespace theme;

QString rules()
{
    const QString sheet = QStringLiteral(R"(
QLabel#reportsSectionLabel { color: %1; font-size: 11px; font-weight: bold; letter-spacing: 1px; }
QPushButton[kind="reportCard"] { background: white; border: 1px solid %2; border-radius: %3px; text-align: left; }
QPushButton[kind="reportCard"]:hover { border-color: %1; }
QPushButton[kind="reportCard"]:checked { background: %4; border: 2px solid %5; }
QPushButton[kind="reportCard"][keyboardFocus="true"] { border-color: %6; outline: none; }
QLabel#reportCardEmoji { background: %7; border-radius: 10px; font-size: 20px; }
QLabel#reportCardTitle { color: %8; font-size: 15px; font-weight: bold; background: transparent; }
QLabel#reportCardText { color: %9; font-size: 12px; background: transparent; }
QLabel#reportCardTick { color: %5; font-size: 18px; font-weight: bold; background: transparent; }
QPushButton[kind="reportChip"] { background: white; color: %10; border: 1px solid %2; border-radius: %11px;
    padding: 0px 14px; min-height: %12px; font-size: 13px; font-weight: 600; }
QPushButton[kind="reportChip"]:checked { background: %5; color: white; border-color: %5; }
QCheckBox#cascadeCheck { color: %10; font-size: 13px; spacing: 8px; padding: 4px; }
QLabel#reportsTip { background: %13; border: 1px solid %14; border-radius: 10px; color: %15; font-size: 12px;
    padding: 10px 12px; }
QScrollArea#reportsScroll { background: transparent; border: none; }
QLabel#rangeCaption { color: %1; font-size: 11px; font-weight: bold; }
)");
    // The keyboard's ring on a chip follows its round edge (amber, also on
    // the indigo of the chosen one), in place of the style's square box;
    // the chip keeps its size.
    const QString rings = QStringLiteral(R"(
QPushButton[kind="reportChip"][keyboardFocus="true"] { border: 2px solid %1; padding: 0px 13px; min-height: %2px;
    outline: none; }
)");
    return sheet.arg(css(hint), css(border))
        .arg(radiusCard)
        .arg(css(reportsStyle::selectedCardTint), css(brand), css(accent), css(reportsStyle::iconTint), css(text),
             css(slate))
        .arg(css(ghostText))
        .arg(reportsStyle::chipHeight / 2)
        .arg(reportsStyle::chipHeight - 2)
        .arg(css(reportsStyle::tipTint), css(reportsStyle::tipBorder), css(reportsStyle::tipText))
        + rings.arg(css(accent)).arg(reportsStyle::chipHeight - 4);
}

} // namespace reportsStyle

void registerReportsStyles()
{
    theme::addAreaRules(QStringLiteral("reports"), reportsStyle::rules());
}
