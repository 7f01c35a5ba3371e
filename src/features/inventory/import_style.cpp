/*
 * Builds the import screen's style sheet as one string: a template whose numbered markers are
 * filled with theme colours and this screen's own. Its selectors match widgets by object name.
 */
#include "features/inventory/import_style.h"

namespace importStyle {

QString rules()
{
    using namespace theme;
    // The two link-like buttons carry a transparent 2px border at rest, so keyboard focus only
    // recolours it and nothing shifts. Qt doesn't re-evaluate property selectors by itself: after
    // kind or keyboardFocus changes, the widget must be re-polished.
    const QString rules = QStringLiteral(R"(
QFrame#importIntro { background: white; border: 1px solid %1; border-radius: 16px; }
QLabel#importIntroTitle { color: %2; font-size: 18px; font-weight: 800; }
QLabel#importIntroText { color: %3; font-size: 14px; }
QLabel#importCaption { color: %4; font-size: 11px; font-weight: 800; }
QLabel#importColumns { color: %2; font-size: 13px; font-weight: 600; }
QLabel#importNote { color: %4; font-size: 12px; font-style: italic; }
QPushButton#importTemplate, QPushButton#importChange { background: transparent; border: 2px solid transparent;
    border-radius: 8px; color: %5; font-size: 13px; font-weight: 700; padding: 4px 4px; outline: none; }
QPushButton#importTemplate[keyboardFocus="true"], QPushButton#importChange[keyboardFocus="true"] { border-color: %13; }
QLabel#importFile { color: %2; font-size: 15px; font-weight: 800; }
QLabel#importChip { border-radius: 10px; padding: 3px 10px; font-size: 11px; font-weight: 800; }
QLabel#importChip[kind="ready"] { color: %6; background: %7; }
QLabel#importChip[kind="fixing"] { color: %8; background: %9; }
QLabel#importChip[kind="check"] { color: %10; background: %11; }
QLabel#importUnread { color: %10; background: %11; border: 1px solid %12; border-radius: 10px; padding: 8px 12px;
    font-size: 12px; }
QLabel#importProgress { color: %2; font-size: 15px; font-weight: 700; }
)");
    // Arguments go to markers in ascending order of number: the first call fills %1 to %12, the
    // second the remaining %13. Dropping a marker would shift every later colour.
    return rules.arg(css(border), css(text), css(ghostText), css(slate), css(brand), css(readyMark),
                     cssAlpha(readyMark, 31), css(fixMark), css(fixFill), css(checkMark), css(checkFill),
                     css(checkBorder))
        .arg(css(theme::accent));
}

} // namespace importStyle
