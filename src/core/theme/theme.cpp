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
)");
    return sheet.arg(css(surface), css(text))
        .arg(fieldPadding)
        .arg(css(border))
        .arg(radiusField)
        .arg(css(accent), css(brand))
        .arg(titlePointSize);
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
