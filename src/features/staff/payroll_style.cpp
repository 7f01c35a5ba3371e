/*
 * Builds the style sheet text of the payroll pages and marks the widgets it is for. rules() fills
 * numbered colour markers in one long template, adds a rule for each student status and passes the
 * result to scopedRules under the name "payroll"; scope() writes the same name into a widget's
 * styleScope property. The selectors meet the widgets through object names and properties such as
 * kind and keyboardFocus, so a name changed on one side loses its styling without an error.
 */
#include "features/staff/payroll_style.h"

#include "core/theme/theme.h"

#include <QVariant>
#include <QWidget>

namespace payrollStyle {

using namespace theme;

QString rules()
{
    // Of two equally specific rules the later wins, so the lower blocks must stay below: they
    // replace "border: none" with a transparent 2px border that focus merely recolours. On
    // printAllButton, dateBox and an unchosen program chip the ring thickens the border and the
    // padding gives the pixel back: dateBox has 1 + 10 px above its text unfocused and 2 + 9
    // focused. The 12px radius of the three row frames must stay equal to rowRadius.
    QString sheet = QStringLiteral(R"(
QWidget#payrollColumn, QScrollArea#payrollScroll, QWidget#payrollScrollHost { background: transparent; border: none; }
QLabel#sheetTitle { color: %1; font-size: 20px; font-weight: 800; }
QLabel#sheetSubtitle, QLabel#fieldNote, QLabel#lastPaid, QLabel#waitingNote { color: %2; font-size: 12px; }
QLabel#fieldLabel { color: %1; font-size: 12px; font-weight: 700; }
QLabel#sectionHead { color: %2; font-size: 11px; font-weight: 800; letter-spacing: 1px; padding-top: 6px; }
QFrame#figuresPanel { background: %3; border: none; border-radius: 12px; }
QLabel#figureLabel { color: %4; font-size: 13px; }
QLabel#figureValue { color: %1; font-size: 13px; font-weight: 600; }
QLabel#figureLabel[kind="total"], QLabel#figureValue[kind="total"] { font-weight: 800; }
QLabel#netPayLabel { color: %1; font-size: 15px; font-weight: 900; }
QLabel#netPayValue { color: %5; font-size: 24px; font-weight: 900; }
QLabel#netPayValue[kind="negative"] { color: %6; }
QFrame#payRow, QFrame#componentRow, QFrame#payslipRow { background: white; border: 1px solid %7; border-radius: 12px; }
QLabel#rowName { color: %1; font-size: 14px; font-weight: 700; }
QLabel#rowSub { color: %2; font-size: 12px; }
QLabel#lastPaid[kind="payHeed"], QLabel#rowSub[kind="payHeed"], QLabel#fieldNote[kind="payHeed"] { color: %8; font-weight: 700; }
QLabel#rowAmount { color: %1; font-size: 14px; font-weight: 800; }
QLabel#pendingBadge { color: %8; background: %9; border-radius: 8px; padding: 2px 8px; font-size: 11px; font-weight: 800; }
QLabel#totalValue { color: %5; font-size: 18px; font-weight: 900; }
QFrame#summaryCard { background: %10; border: none; border-radius: 16px; }
QLabel#summaryLabel { color: white; font-size: 13px; }
QLabel#summaryTotal { color: white; font-size: 26px; font-weight: 900; }
QPushButton#printAllButton { color: white; background: transparent; border: 1px solid white; border-radius: 10px; padding: 6px 12px; font-weight: 700; }
QPushButton#printAllButton:disabled { color: %4; border-color: %4; }
QPushButton#dateBox { background: white; color: %1; border: 1px solid %7; border-radius: 10px; padding: 10px 14px; text-align: left; }
QPushButton#moreDetails, QPushButton[kind="addComponent"] { background: transparent; border: none; color: %8; font-weight: 700; padding: 4px; }
QToolButton#removeComponent, QToolButton#sharePayslip { background: transparent; border: none; color: %2; font-size: 14px; }
QPushButton#employeePhoto { background: %3; border: none; border-radius: 28px; padding: 0; }
QLabel#employeePhotoImage { background: transparent; font-size: 22px; }
QFrame#outstandingPanel { background: %9; border: none; border-radius: 12px; }
QLabel#outstandingValue { color: %8; font-size: 26px; font-weight: 900; }
QLabel#feeStatLabel { color: %2; font-size: 11px; }
QLabel#feeStatValue { color: %1; font-size: 15px; font-weight: 800; }
QLabel#feeStatValue[kind="paid"] { color: %5; }
QLabel#feeStatValue[kind="owed"] { color: %8; }
QPushButton[programChip="true"] { background: white; color: %4; border: 1px solid %7; border-radius: 14px; padding: 5px 12px; font-weight: 600; }
QPushButton[programChip="true"][chosen="true"] { background: %10; color: white; border: none; }
QPushButton#markPresent:disabled { color: %5; }
QLabel#statusChip { border-radius: 9px; padding: 2px 10px; font-size: 12px; font-weight: 700; }
QToolButton#removeComponent, QToolButton#sharePayslip, QPushButton#moreDetails, QPushButton[kind="addComponent"] {
    border: 2px solid transparent; border-radius: 8px; outline: none; }
QPushButton#moreDetails, QPushButton[kind="addComponent"] { padding: 2px; }
QPushButton#printAllButton, QPushButton#dateBox, QPushButton#employeePhoto, QPushButton[programChip="true"] { outline: none; }
QToolButton#removeComponent[keyboardFocus="true"], QToolButton#sharePayslip[keyboardFocus="true"],
QPushButton#moreDetails[keyboardFocus="true"], QPushButton[kind="addComponent"][keyboardFocus="true"] { border-color: %11; }
QPushButton#printAllButton[keyboardFocus="true"] { border: 2px solid white; padding: 5px 11px; }
QPushButton#dateBox[keyboardFocus="true"] { border: 2px solid %11; padding: 9px 13px; }
QPushButton#employeePhoto[keyboardFocus="true"] { border: 2px solid %11; }
QPushButton[programChip="true"][keyboardFocus="true"] { border: 2px solid %11; padding: 4px 11px; }
)");
    // This call fills %1 to %9 in one pass and leaves %10 and %11, which Qt reads as two-digit
    // markers. The order of the colours is the numbering: text is %1, amber %8, pendingFill %9.
    sheet = sheet.arg(css(text), css(slate), css(panel), css(ghostText), css(success), css(error), css(border),
                      css(amber), css(pendingFill));
    // The lowest markers left are now %10 and %11, so brand and accent land there.
    sheet = sheet.arg(css(brand), css(accent));
    // A student's status: its colour on the same colour at 12 %.
    const auto chip = [](const char *kind, QRgb colour) {
        // The first arg() takes %1 and %2 together, then each number fills the lowest marker left.
        // studentActive, 0xFF0369A1, gives rgba(3, 105, 161, 31), and 31 / 255 is about 0.12.
        return QStringLiteral("QLabel#statusChip[kind=\"%1\"] { color: %2; background: rgba(%3, %4, %5, 31); }\n")
            .arg(QLatin1String(kind), css(colour))
            .arg(qRed(colour))
            .arg(qGreen(colour))
            .arg(qBlue(colour));
    };
    // A statusChip of another kind gets its shape from the sheet above but no colour from these
    // rules.
    sheet += chip("active", studentActive) + chip("graduated", studentGraduated) + chip("dropped", studentDropped);
    return scopedRules(QStringLiteral("payroll"), sheet);
}

void scope(QWidget *widget)
{
    // Qt does not evaluate a style sheet again when a dynamic property changes, so set this before
    // the widget is first shown or repolish it afterwards.
    widget->setProperty("styleScope", QStringLiteral("payroll"));
}

} // namespace payrollStyle
