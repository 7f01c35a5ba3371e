#include "core/theme/theme.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

namespace theme {

QString css(QRgb colour)
{
    return QColor::fromRgba(colour).name(QColor::HexRgb).toUpper();
}

QString cssRgba(QRgb colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour)).arg(qAlpha(colour));
}

namespace {

// The start screens: white on the brand indigo.
QString startScreensSheet()
{
    const QString sheet = QStringLiteral(R"(
QWidget#startPage { background: %1; }
QWidget#startPage QLabel { color: white; background: transparent; }
QWidget#startPage QLabel#startName { font-weight: 900; }
QWidget#startPage QLabel#startTagline, QWidget#startPage QLabel#startFootnote { color: %2; }
QWidget#startPage QLabel#landingTagline { color: %11; }
QWidget#startPage QLabel#startSubtitle, QWidget#startPage QLabel#modeCardText { color: %3; }
QWidget#startPage QLabel#featurePill { background: %4; border-radius: 13px; padding: 4px 14px; min-height: 18px; font-size: 10pt; }
QFrame#landingPanel { background: %4; border-top-left-radius: 24px; border-top-right-radius: 24px; }
QPushButton#signInButton { background: %5; color: white; border: none; border-radius: %6px;
    font-size: %7pt; font-weight: 700; }
QPushButton#signInButton:pressed { background: %8; }
ModeCard { background: %4; border-radius: 18px; }
ModeCard:hover { background: %9; }
QWidget#startPage QLabel#modeCardTitle { font-size: 12pt; font-weight: 800; }
QWidget#startPage QLabel#modeCardIcon { background: %10; border-radius: 12px; font-size: 20pt; }
)");
    return sheet.arg(css(brand), cssRgba(onBrandFaint), cssRgba(onBrandSoft), cssRgba(onBrandTint), css(accent))
        .arg(radiusButton)
        .arg(buttonPointSize)
        .arg(QColor::fromRgba(accent).darker(115).name(), cssRgba(onBrandHover), cssRgba(accentTint), cssRgba(onBrandMuted));
}

// Tab shell: the rail and the bar of the tabs, the reconnect dialog's PIN
// field and the expiry alert.
QString shellSheet()
{
    const QString sheet = QStringLiteral(R"(
QFrame#tabRail, QFrame#tabBar { background: white; border: none; }
QFrame#tabRailDivider { background: %1; border: none; }
QPushButton[shellTab="true"] { background: transparent; border: none; border-radius: 14px; }
QPushButton[shellTab="true"][selected="true"] { background: %2; }
QLabel#tabIcon { font-size: %3pt; background: transparent; }
QLabel#tabIcon[symbol="true"] { font-family: "DejaVu Sans", "Segoe UI Symbol"; color: %4; }
QLabel#tabLabel { color: %4; font-size: %5pt; font-weight: 600; background: transparent; }
QLabel#tabLabel[selected="true"] { color: %6; font-weight: 800; }
QLabel#reconnectText { color: %7; font-size: %8pt; }
QLineEdit#reconnectPin { lineedit-password-character: 8226; }
QWidget#expiryAlert QWidget#dialogBody { border-radius: %9px; }
)");
    return sheet.arg(css(border), css(tabSelection))
        .arg(tabIconPointSize)
        .arg(css(slate))
        .arg(tabLabelPointSize)
        .arg(css(brand), css(text))
        .arg(reconnectTextPointSize)
        .arg(expiryAlertRadius);
}

} // namespace

QString styleSheet()
{
    const QString sheet = QStringLiteral(R"(
QWidget#page, QMainWindow { background: %1; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox {
    background: white; color: %2; padding: %3px; border: 1.5px solid %4; border-radius: %5px;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus {
    border-color: %6;
}
QFrame#titleBar { background: %7; }
QLabel#titleBarText { color: white; font-size: %8pt; font-weight: 800; }
QToolButton#titleBarBack { color: white; background: transparent; border: none; font-size: 22pt; }
)");
    return sheet.arg(css(surface), css(text))
        .arg(fieldPadding)
        .arg(css(border))
        .arg(radiusField)
        .arg(css(accent), css(brand))
        .arg(titlePointSize)
        + controlsStyleSheet() + startScreensSheet()
        // Tab shell
        + shellSheet();
}

QString cssAlpha(QRgb colour, int alpha)
{
    const QColor c = QColor::fromRgba(colour);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// ---- Common controls ------------------------------------------------------
// Buttons by variant (an inactive one keeps its caption colour on a 45 %
// fill), the toast bar by kind, the sheet and dialog bodies, the statistic
// card, the empty state and the footer bar. Sizes are logical pixels.
QString controlsStyleSheet()
{
    QString sheet = QStringLiteral(R"(
AppButton { border: none; border-radius: %1px; font-size: 15px; font-weight: bold; padding: 0px 20px; color: white; }
AppButton[variant="primary"] { background: %2; }
AppButton[variant="primary"]:disabled { background: %3; color: white; }
AppButton[variant="accent"] { background: %4; }
AppButton[variant="accent"]:disabled { background: %5; color: white; }
AppButton[variant="danger"] { background: %6; }
AppButton[variant="danger"]:disabled { background: %7; color: white; }
AppButton[variant="ghost"] { background: %8; color: %9; }
AppButton[variant="ghost"]:disabled { background: %10; color: %9; }
)");
    sheet = sheet.arg(radiusButton)
                .arg(css(brand), cssAlpha(brand, fadedAlpha), css(accent), cssAlpha(accent, fadedAlpha), css(error),
                     cssAlpha(error, fadedAlpha), css(ghost), css(ghostText))
                .arg(cssAlpha(ghost, fadedAlpha));

    QString more = QStringLiteral(R"(
QFrame#toast { border-radius: %1px; background: %2; }
QFrame#toast[kind="success"] { background: %3; }
QFrame#toast[kind="error"] { background: %4; }
QFrame#toast[kind="info"] { background: %2; }
QLabel#toastGlyph, QLabel#toastText { color: white; font-weight: bold; font-size: 14px; background: transparent; }
QWidget#sheetBody { background: white; border-top-left-radius: %5px; border-top-right-radius: %5px; }
QWidget#dialogBody { background: white; border-radius: %6px; }
QFrame#sheetHandle { background: %7; border-radius: 2px; }
QLabel#dialogTitle { color: %8; font-size: 17px; font-weight: bold; }
QLabel#dialogMessage { color: %9; font-size: 14px; }
)");
    more = more.arg(radiusToast)
               .arg(css(brand), css(success), css(error))
               .arg(radiusSheet)
               .arg(radiusDialog)
               .arg(css(border), css(text), css(slate));

    QString cards = QStringLiteral(R"(
QFrame#statCard { background: white; border: 1px solid %1; border-radius: %2px; }
QLabel#statLabel { color: %3; font-size: 12px; font-weight: bold; background: transparent; border: none; }
QLabel#statValue { color: %4; font-size: 22px; font-weight: 900; background: transparent; border: none; }
QLabel#statSub { font-size: 12px; background: transparent; border: none; }
QLabel#emptyEmoji { font-size: 56px; }
QLabel#emptyTitle { color: %4; font-size: 18px; font-weight: bold; }
QLabel#emptyMessage { color: %3; font-size: 14px; }
QFrame#footerNav { background: white; border: none; border-top: 1px solid %1; }
QFrame#footerNav QPushButton { background: transparent; border: none; }
QLabel#footerIcon { color: %3; font-size: 20px; background: transparent; }
QLabel#footerCaption { color: %3; font-size: 11px; font-weight: bold; background: transparent; }
)");
    cards = cards.arg(css(border)).arg(radiusCard).arg(css(slate), css(text));
    return sheet + more + cards;
}

void apply(QApplication &app)
{
    QFont font = app.font();
    // Symbols that neither Inter nor the emoji font draws ("☰") come from
    // the platform's symbol font.
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"),
                      QStringLiteral("Segoe UI Symbol"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(bodyPointSize);
    app.setFont(font);

    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(surface));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(text));
    palette.setColor(QPalette::Text, QColor::fromRgba(text));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(hint));
    palette.setColor(QPalette::Highlight, QColor::fromRgba(brand));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Button, QColor::fromRgba(brand));
    palette.setColor(QPalette::ButtonText, Qt::white);
    app.setPalette(palette);

    app.setStyleSheet(styleSheet());
}

} // namespace theme
