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
        + startScreensSheet();
}

void apply(QApplication &app)
{
    QFont font = app.font();
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji")});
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
