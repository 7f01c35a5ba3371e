// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/production/production_style.h"
#include "features/screens.h"

#include <QString>

#include <utility>

namespace productionStyle {

using namespace theme;

// Puts the area's style text together from two parts: fixed rules with the theme's colours filled
// in, and a generated pair of rules for each pipeline stage.
QString rules()
{
    // The placeholders follow the order of the arguments at the end of the function: %1 slate, %2
    // accent, %3 border, %4 text, %5 hint, %6 surface, %7 error, %8 hoverEdge. A new colour goes
    // last as %9, because inserting one earlier shifts the meaning of those after it.
    const QString rules = QStringLiteral(R"(
QWidget#prColumn, QWidget#prSheetHost, QScrollArea#prScroll, QScrollArea#prSheetScroll { background: transparent; }
QLabel#prNote, QLabel#prSubtitle { color: %1; font-size: 12px; }
QLabel#prSection { color: %1; font-size: 11px; font-weight: 800; letter-spacing: 1px; }
QPushButton[kind="prText"] { background: transparent; border: none; color: %2; font-weight: 700; padding: 4px 8px; }
QPushButton#newProductTile { background: #FEF3C7; color: %2; border: 1px dashed %2; border-radius: 14px; padding: 14px; font-weight: 700; font-size: 14px; text-align: left; }
QFrame#pipelineCard { background: white; border: 1px solid %3; border-radius: 16px; }
QFrame#pipelineCard:hover { border-color: %8; }
QFrame#pipelineCard[keyboardFocus="true"] { border-color: %2; }
QLabel#pipelineEmoji { border-radius: 12px; font-size: 22px; }
QLabel#pipelineTitle { font-size: 11px; font-weight: 800; letter-spacing: 1px; background: transparent; }
QLabel#pipelineFigure { color: %4; font-size: 18px; font-weight: 800; background: transparent; }
QLabel#pipelineSubtitle { color: %1; font-size: 12px; background: transparent; }
QLabel#pipelineChevron { color: %5; font-size: 20px; background: transparent; }
QLabel#pipelineArrow { color: %1; font-size: 12px; font-style: italic; padding-left: 28px; }
QFrame#materialLine { background: %6; border: 1px solid %3; border-radius: 10px; }
QFrame#materialLine[kind="short"] { background: #FEF2F2; border-color: %7; }
QLabel#materialLineName { color: %4; font-size: 13px; font-weight: 700; background: transparent; }
QLabel#materialLineStock { color: %1; font-size: 12px; background: transparent; }
QFrame#materialLine[kind="short"] QLabel#materialLineStock { color: %7; }
QLineEdit#materialLineQty { min-width: 96px; max-width: 120px; }
QPushButton#materialLineRemove { background: transparent; border: none; color: %7; font-size: 16px; font-weight: 700; padding: 4px 8px; }
QPushButton#dateRow { background: white; border: 1px solid %3; border-radius: 10px; padding: 10px 12px; text-align: left; color: %4; }
QPushButton#expiryClear { background: transparent; border: none; color: %7; font-weight: 700; padding: 4px 8px; }
)");
    QString stages;
    // These names must equal the "stage" property that PipelineCard sets on its labels; a stage
    // without an entry here simply gets no tint.
    const std::pair<const char *, QRgb> tints[] = {{"suppliers", suppliersTint}, {"materials", materialsTint},
                                                   {"produce", produceTint},     {"finished", finishedTint},
                                                   {"sales", salesTint}};
    for (const auto &[stage, tint] : tints) {
        // For "suppliers" this yields one rule for the emoji tile, filled with the tint as
        // cssAlpha makes it from 30, and one for the title, in the plain tint.
        stages += QStringLiteral("QLabel#pipelineEmoji[stage=\"%1\"] { background: %2; }\n"
                                 "QLabel#pipelineTitle[stage=\"%1\"] { color: %3; }\n")
                      .arg(QLatin1String(stage), cssAlpha(tint, 30), css(tint));
    }
    // The stage rules are appended after the colours are filled in, so their text is not scanned
    // for placeholders.
    return scopedRules(QStringLiteral("production"), rules.arg(css(slate), css(accent), css(border), css(text),
                                                               css(hint), css(surface), css(error), css(hoverEdge))
                                                         + stages);
}

} // namespace productionStyle

// The rules take effect only once this has run. The colours are turned into text at that moment.
void registerProductionStyles()
{
    theme::addAreaRules(QStringLiteral("production"), productionStyle::rules());
}
