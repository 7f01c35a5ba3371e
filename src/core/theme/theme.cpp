#include "core/theme/theme.h"

#include <QApplication>
#include <QColor>
#include <QFocusEvent>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QWidget>

#include <tuple>
#include <utility>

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
QPushButton#signInButton { background: %5; color: white; border: 2px solid transparent; border-radius: %6px;
    font-size: %7pt; font-weight: 700; }
QPushButton#signInButton:pressed { background: %8; }
QPushButton#signInButton[keyboardFocus="true"] { border-color: white; }
ModeCard { background: %4; border: 2px solid transparent; border-radius: 18px; }
ModeCard:hover { background: %9; }
ModeCard[keyboardFocus="true"] { border-color: %5; }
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
QPushButton[shellTab="true"] { background: transparent; border: 2px solid transparent; border-radius: 14px; outline: none; }
QPushButton[shellTab="true"][selected="true"] { background: %2; }
QPushButton[shellTab="true"][keyboardFocus="true"] { border-color: %10; }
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
        .arg(expiryAlertRadius)
        .arg(css(accent));
}

// Sign-in screen.
QString signInSheet()
{
    const QString sheet = QStringLiteral(R"(
QLabel#loginHeading { color: %1; font-size: 20px; font-weight: 800; }
QLabel#loginSubtitle { color: %2; font-size: 13px; }
QLabel#loginUserName { color: %1; font-size: 18px; font-weight: 800; }
QLabel#loginAvatar { background: %3; color: white; border-radius: %4px; font-size: 22px; font-weight: 800; }
QLabel#pinPrompt { color: %2; font-size: 14px; }
QLabel#pinPrompt[locked="true"] { color: %5; font-weight: bold; }
QLabel#phoneError { color: %5; font-size: 12px; }
QLineEdit[error="true"] { border-color: %5; }
QPushButton#restoreLink, QPushButton#changePhoneButton { color: %3; border: none; background: transparent;
    font-size: 13px; font-weight: bold; padding: 4px 6px; border-radius: 6px; }
QPushButton#restoreLink[keyboardFocus="true"], QPushButton#changePhoneButton[keyboardFocus="true"] { background: %6; }
QPushButton#restoreLink { text-decoration: underline; }
)");
    return sheet.arg(css(text), css(slate), css(brand))
        .arg(loginAvatarSize / 2)
        .arg(css(error), cssAlpha(accent, accentFocusAlpha));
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
QToolButton#titleBarAction { color: white; background: transparent; border: none; font-size: 18pt; padding: 0px 6px; }
)");
    return sheet.arg(css(surface), css(text))
        .arg(fieldPadding)
        .arg(css(border))
        .arg(radiusField)
        .arg(css(accent), css(brand))
        .arg(titlePointSize)
        + controlsStyleSheet() + startScreensSheet()
        // Sign-in
        + signInSheet()
        // Tab shell
        + shellSheet()
        // Profile
        + profileStyleSheet()
        // Main menu, notifications and audit trail
        + menuScreensStyleSheet()
        // Sales list, day book, proformas
        + salesStyleSheet()
        // Counter sale, quick sale, receipt offer
        + scopedRules(QStringLiteral("till"), tillStyleSheet())
        // Checkout sheets
        + scopedRules(QStringLiteral("checkout"), checkoutStyleSheet());
}

QString scopedRules(const QString &scope, const QString &rules)
{
    const QString mark = QStringLiteral("[styleScope=\"%1\"]").arg(scope);
    QString out;
    for (const QString &rule : rules.split(QLatin1Char('}'), Qt::SkipEmptyParts)) {
        const qsizetype open = rule.indexOf(QLatin1Char('{'));
        if (open < 0)
            continue;
        QStringList narrowed;
        for (QString selector : rule.left(open).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            selector = selector.simplified();
            if (selector.isEmpty())
                continue;
            // Within a marked widget...
            narrowed << QStringLiteral("*%1 %2").arg(mark, selector);
            // ... or the marked widget itself: the mark joins the first
            // part, ahead of any pseudo-state.
            qsizetype end = selector.indexOf(QLatin1Char(' '));
            if (end < 0)
                end = selector.size();
            const qsizetype colon = selector.indexOf(QLatin1Char(':'));
            if (colon >= 0 && colon < end)
                end = colon;
            narrowed << QString(selector).insert(end, mark);
        }
        if (!narrowed.isEmpty())
            out += narrowed.join(QStringLiteral(", ")) + QLatin1Char(' ') + rule.mid(open).trimmed()
                   + QStringLiteral(" }\n");
    }
    return out;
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
AppButton { border: 2px solid transparent; border-radius: %1px; font-size: 15px; font-weight: bold; padding: 0px 20px;
    color: white; outline: none; }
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

    // The keyboard's focus follows the rounded edge of a button or card
    // (the style's own mark is a square box inside it): amber, indigo on
    // amber.
    sheet += QStringLiteral(R"(
AppButton[keyboardFocus="true"] { border-color: %1; }
AppButton[variant="accent"][keyboardFocus="true"] { border-color: %2; }
QPushButton[kind="profileEntry"], QPushButton#moduleCard, QPushButton#resetButton, QPushButton#signOutButton,
QPushButton#restoreLink, QPushButton#changePhoneButton, QPushButton#signInButton { outline: none; }
QPushButton[kind="profileEntry"][keyboardFocus="true"], QPushButton#moduleCard[keyboardFocus="true"],
QPushButton#resetButton[keyboardFocus="true"], QPushButton#signOutButton[keyboardFocus="true"],
MenuTile[keyboardFocus="true"] { border-color: %1; }
)")
                 .arg(css(accent), css(brand));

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
QLabel#listLoading { color: %3; font-size: 14px; }
CardList { background: transparent; border: none; }
QFrame#footerNav { background: white; border: none; border-top: 1px solid %1; }
QFrame#footerNav QPushButton { background: transparent; border: none; }
QLabel#footerIcon { color: %3; font-size: 20px; background: transparent; }
QLabel#footerCaption { color: %3; font-size: 11px; font-weight: bold; background: transparent; }
)");
    cards = cards.arg(css(border)).arg(radiusCard).arg(css(slate), css(text));

    // Slim scroll bars everywhere: without a rule the platform draws them in
    // the palette's solid brand colour.
    QString bars = QStringLiteral(R"(
QScrollBar { background: transparent; border: none; width: 8px; height: 6px; }
QScrollBar::handle { background: %1; border-radius: 3px; min-height: 30px; min-width: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)");
    bars = bars.arg(css(faintText));
    return sheet + more + cards + bars;
}

// ---- Checkout sheets and pickers ------------------------------------------
QString checkoutStyleSheet()
{
    QString sheet = QStringLiteral(R"(
QLabel#sheetTitle { color: %1; font-size: 18px; font-weight: 800; }
QLabel#sheetSubtitle { color: %2; font-size: 13px; }
QLabel#sheetNote, QLabel#emptyLine { color: %2; font-size: 12px; }
QLabel#fieldAffix { color: %2; font-size: 14px; font-weight: bold; background: transparent; }
QFrame#figureBox { background: %3; border-radius: %4px; }
QFrame#figureBox[kind="over"] { background: %5; }
QLabel#figureLabel { color: %1; font-size: 13px; font-weight: 600; }
QLabel#figureValue { font-size: 17px; font-weight: 800; color: %6; }
QLabel#figureValue[kind="pending"] { color: %7; }
QLabel#figureValue[kind="over"] { color: %8; }
QLabel#belowCost { color: %7; font-size: 12px; font-weight: 600; }
)");
    sheet = sheet.arg(css(text), css(slate), css(successSoft)).arg(radiusField).arg(css(errorSoft), css(success),
                                                                                    css(accent), css(error));
    QString tiles = QStringLiteral(R"(
QFrame#rowTile, QFrame#deviceCard, QFrame#saleCard { background: %1; border-radius: %2px; }
QFrame#rowTile[kind="done"] { background: %3; }
QLabel#rowTitle { color: %4; font-size: 14px; font-weight: bold; }
QLabel#rowTitle[kind="done"], QLabel#rowSub { color: %5; }
QLabel#rowSub { font-size: 12px; }
QLabel#rowSide { font-size: 12px; font-weight: bold; color: %6; }
QLabel#rowSide[kind="done"] { color: %5; }
QLabel#rowSide[unitStatus="inStock"] { color: %10; }
QLabel#rowSide[unitStatus="sold"] { color: %11; }
QLabel#rowSide[unitStatus="swappedOut"] { color: %9; }
QLabel#rowSide[unitStatus="damaged"] { color: %12; }
QLabel#rowSide[unitStatus="writtenOff"] { color: %5; }
QLabel#rowSide[unitStatus="held"] { color: %6; }
QLabel#rowChevron { color: %5; font-size: 16px; }
QLabel#pill { background: %7; color: %6; border-radius: 8px; padding: 2px 8px; font-size: 11px; font-weight: bold; }
QPushButton#chip { background: %1; color: %8; border: none; border-radius: 14px; padding: 6px 12px; font-size: 12px; }
QPushButton#linkButton, QPushButton#skipButton { background: transparent; border: none; color: %9; font-size: 13px;
    font-weight: 600; text-align: left; padding: 4px 0px; }
QPushButton#removeRow { background: transparent; border: none; color: %5; font-size: 16px; }
QPushButton#rowButton { background: transparent; border: none; text-align: left; padding: 0px; }
QScrollArea, QScrollArea > QWidget, QWidget#listHost { background: transparent; }
)");
    tiles = tiles.arg(css(ghost)).arg(radiusCard).arg(css(border), css(text), css(hint), css(accent), css(accentSoft),
                                                      css(ghostText), css(slate))
                .arg(css(unitInStock), css(unitSold), css(error));
    return sheet + tiles;
}

// Profile and settings
QString profileStyleSheet()
{
    QString sheet = QStringLiteral(R"(
QFrame#profileCard { background: white; border: 1px solid %1; border-radius: %2px; }
QFrame#profileCard QLabel { background: transparent; border: none; }
QLabel#profileCardTitle { color: %3; font-size: 15px; font-weight: bold; }
QLabel#profileNote { color: %4; font-size: 12px; }
QLabel#profileStrong { color: %3; font-size: 14px; font-weight: bold; }
QLabel#profileName { color: %3; font-size: 19px; font-weight: 800; }
QLabel#profileSubline { color: %4; font-size: 13px; }
QFrame#profileCard QLabel#profileAvatar { background: %5; color: white; border-radius: %6px; font-size: 24px; font-weight: 900; }
QLabel#profileSectionTitle { color: %4; font-size: 12px; font-weight: bold; }
QLabel#profileItemLabel { color: %4; font-size: 13px; }
QLabel#profileItemValue { color: %3; font-size: 13px; font-weight: bold; }
QFrame#profileDivider { background: %1; border: none; }
QLabel#moduleDot { color: %4; font-size: 13px; }
QLabel[tone="pending"] { color: %7; }
QLabel[tone="ok"] { color: %8; }
QLabel[tone="muted"] { color: %9; }
QLabel#syncStatus { font-weight: bold; }
PinField { lineedit-password-character: 8226; }
QPushButton[kind="profileEntry"] { background: white; border: 1px solid %1; border-radius: %2px; text-align: left;
    padding: 0px 16px; color: %3; font-size: 14px; font-weight: bold; }
QPushButton[kind="profileEntry"]:hover, QPushButton#moduleCard:hover { border-color: %5; }
AppButton[kind="outline"] { background: white; border: 1.5px solid %1; border-radius: %10px; color: %3;
    font-size: 14px; font-weight: bold; }
AppButton[kind="outline"]:disabled { background: white; color: %9; }
QPushButton[kind="profileLink"] { background: transparent; border: none; color: %11; font-size: 13px; font-weight: bold; }
QPushButton#resetButton { background: white; border: 1.5px solid %12; border-radius: %2px; color: %12;
    font-size: 14px; font-weight: bold; }
QPushButton#signOutButton { background: %13; border: 1.5px solid %14; border-radius: %2px; color: %12;
    font-size: 14px; font-weight: bold; }
QLabel#resetWarning { background: %13; color: %15; border-radius: %10px; padding: 12px; font-size: 13px; }
QPushButton#moduleCard { background: white; border: 1px solid %1; border-radius: %2px; text-align: left; }
QLabel#moduleName { color: %3; font-size: 14px; font-weight: bold; background: transparent; }
QLabel#moduleDescription { color: %4; font-size: 12px; background: transparent; }
QLabel#moduleIcon { font-size: 22px; background: transparent; }
QLabel#sheetTitle { color: %3; font-size: 18px; font-weight: 800; }
QLabel#fieldLabel { color: %4; font-size: 12px; font-weight: bold; }
)");
    sheet = sheet.arg(css(border)).arg(radiusCard).arg(css(text), css(slate), css(accent)).arg(profileAvatarRadius)
                .arg(css(pendingText), css(success), css(hint)).arg(radiusField)
                .arg(css(brand), css(error), css(errorSoft), css(errorBorder), css(errorText));
    return sheet;
}

// ---- Main menu, notifications and audit trail ----------------------------
QString menuScreensStyleSheet()
{
    const QString sheet = QStringLiteral(R"(
MenuTile { background: white; border: 1px solid %1; border-radius: %2px; }
MenuTile:hover { border-color: %3; }
MenuTile QLabel { background: transparent; border: none; }
QLabel#menuTileTitle { color: %4; font-size: 15px; font-weight: bold; }
QLabel#menuTileSubtitle { color: %5; font-size: 12px; }
QLabel#menuChevron { color: %3; font-size: 22px; }
QLabel#menuSectionLabel { color: %3; font-size: 11px; font-weight: bold; }
QLabel#menuTileIcon { font-size: 20px; background: transparent; }
QPushButton[kind="auditChip"] { background: white; color: %6; border: 1px solid %1; border-radius: %7px;
    padding: 0px 14px; font-size: 13px; font-weight: 600; }
QPushButton[kind="auditChip"]:checked { background: %8; color: white; border-color: %8; }
QScrollArea#menuScroll, QScrollArea#auditChips {
    background: transparent; border: none; }
)");
    return sheet.arg(css(border))
        .arg(radiusCard)
        .arg(css(hint), css(text), css(slate), css(ghostText))
        .arg(auditChipHeight / 2)
        .arg(css(brand));
}

namespace {

// Sets keyboardFocus on the widget that gains the focus from the keyboard
// and clears it when the focus goes.
class KeyboardFocusMarker : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        bool marked = false;
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            marked = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                     || reason == Qt::ShortcutFocusReason || reason == Qt::PopupFocusReason;
        }
        if (widget->property("keyboardFocus").toBool() != marked) {
            widget->setProperty("keyboardFocus", marked);
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
            widget->update();
        }
        return false;
    }
};

} // namespace

void apply(QApplication &app)
{
    const QString markerName = QStringLiteral("tovraKeyboardFocusMarker");
    if (!app.findChild<QObject *>(markerName, Qt::FindDirectChildrenOnly)) {
        auto *marker = new KeyboardFocusMarker(&app);
        marker->setObjectName(markerName);
        app.installEventFilter(marker);
    }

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

// ---- Counter sale and quick sale -------------------------------------------
QString tillStyleSheet()
{
    QString sheet = QStringLiteral(R"(
QWidget#counterSaleScreen, QWidget#catalogue, QWidget#gridPage, QWidget#chipScroll > QWidget > QWidget { background: %1; }
QToolButton#titleBarAction[filled="true"] { color: %3; }
QLabel#cartBadge { background: %4; color: white; border-radius: 9px; font-size: 10px; font-weight: bold; }
QPushButton#scanButton { background: white; border: 1.5px solid %5; border-radius: 10px; font-size: 18px; min-width: 44px; min-height: 40px; }
QPushButton[chosen="false"] { background: white; color: %6; border: 1px solid %5; border-radius: 16px; padding: 6px 14px; font-weight: 600; }
QPushButton[chosen="true"] { background: %3; color: white; border: none; border-radius: 16px; padding: 6px 14px; font-weight: 700; }
QFrame[tile="true"] { background: white; border: 1px solid %5; border-radius: 14px; }
QFrame[tile="true"][inCart="true"] { background: %7; border: 2px solid %2; }
QLabel#tileName { color: %8; font-weight: 700; font-size: 13px; background: transparent; border: none; }
QLabel#tilePrice { color: %2; font-weight: 800; font-size: 14px; background: transparent; border: none; }
QLabel#tileStock { color: %9; font-size: 11px; background: transparent; border: none; }
QLabel#tileStock[low="true"] { color: %3; font-weight: 700; }
QLabel#tileEmoji { font-size: 28px; background: transparent; border: none; }
QLabel#tileBadge { background: %2; color: white; border-radius: 11px; font-size: 11px; font-weight: bold; }
QLabel#catalogueEmpty, QLabel#cartEmpty { color: %9; font-size: 15px; padding: 40px; }
QFrame#cartDivider { background: %5; }
QFrame#cartPanel { background: white; }
QLabel#cartTitle { color: %8; font-size: 16px; font-weight: 800; }
QPushButton#clearAllButton { color: %4; background: transparent; border: none; font-weight: 700; }
QFrame#cartLine { background: %1; border-radius: 12px; }
QLabel#cartLineName { color: %8; font-weight: 700; }
QLabel#customPriceTag { color: %3; font-size: 10px; font-weight: 700; }
QPushButton#linePrice { color: %9; background: transparent; border: none; text-align: left; padding: 0; }
QPushButton#lineMinus, QPushButton#linePlus, QPushButton#lineDelete { border: none; border-radius: 13px; min-width: 26px; max-width: 26px; min-height: 26px; max-height: 26px; font-weight: 900; color: white; }
QPushButton#lineMinus, QPushButton#lineDelete { background: %4; }
QPushButton#linePlus { background: %10; }
QLabel#lineQty { color: %8; font-weight: 800; min-width: 18px; qproperty-alignment: AlignCenter; }
QLabel#lineTotal { color: %8; font-weight: 800; min-width: 70px; qproperty-alignment: 'AlignRight | AlignVCenter'; }
QFrame#checkoutPanel { background: white; border-top: 1px solid %5; }
QPushButton#itemCountButton { color: %6; background: transparent; border: none; font-weight: 700; font-size: 14px; }
QLabel#totalCaption { color: %9; font-weight: 700; font-size: 12px; }
QLabel#totalAmount { color: %2; font-weight: 900; font-size: 26px; }
QLabel#figuresLine { color: %9; font-size: 12px; }
QPushButton#discountButton, QPushButton#customerButton, QPushButton#locationButton { color: %2; background: %1; border: 1px solid %5; border-radius: 10px; padding: 8px 12px; font-weight: 600; text-align: left; }
QPushButton#performerChip { color: %3; background: transparent; border: none; font-weight: 700; text-align: left; padding: 0; }
QPushButton#performerChip[assigned="true"] { color: %2; }
QPushButton#splitButton { color: %2; background: transparent; border: none; font-weight: 700; padding: 6px; }
AppButton#payCashButton { background: %10; }
AppButton#payPosButton { background: %11; }
AppButton#payTransferButton { background: %12; }
AppButton#payCreditButton { background: %3; }
QFrame#receiptOffer { background: %10; border-radius: 12px; }
QLabel#receiptOfferGlyph, QLabel#receiptOfferText { color: white; font-weight: bold; font-size: 14px; background: transparent; }
QFrame#receiptOffer QPushButton { color: white; background: %14; border: none; border-radius: 8px; padding: 6px 10px; font-weight: bold; }
AppButton#payCashButton:disabled, AppButton#payPosButton:disabled, AppButton#payTransferButton:disabled, AppButton#payCreditButton:disabled { background: %13; }
)");
    return sheet.arg(css(surface), css(brand), css(accent), css(error), css(border), css(ghostText), css(brandTint),
                     css(text), css(slate))
        .arg(css(success), css(posBlue), css(transferIndigo), cssAlpha(slate, fadedAlpha), cssAlpha(white, 50));
}

// ---- Sales list, day book, proformas ---------------------------------------
QString salesStyleSheet()
{
    QString sheet = QStringLiteral(R"(
QScrollArea#salesScroll, QWidget#salesColumn { background: transparent; border: none; }
QFrame#totalsCard, QFrame#dayBookCard { background: white; border: 1px solid %1; border-radius: %2px; }
QFrame#totalsRule { background: %1; border: none; }
QLabel#sumLabel { color: %3; font-size: 12px; font-weight: bold; }
QLabel#sumValue { color: %4; font-size: 20px; font-weight: 900; }
QLabel#sumValue[kind="received"] { color: %5; }
QLabel#sumValue[kind="credit"] { color: %6; }
QLabel#sumSub { color: %3; font-size: 12px; }
QLabel#proformaTotal { color: %4; font-size: 20px; font-weight: 900; }
QLabel#proformaCustomer { color: %4; font-weight: bold; font-size: 14px; }
QFrame#dayBand { background: %8; }
QToolButton#dayChip { background: %9; color: white; border: none; border-radius: 16px; padding: 6px 14px; font-weight: bold; }
QFrame#takings { background: %10; border: none; border-bottom-left-radius: %2px; border-bottom-right-radius: %2px; }
QLabel#takingsLabel { color: %7; font-size: 13px; }
QLabel#takingsLabel[emphasis="true"], QLabel#takingsAmount[emphasis="true"] { font-size: 16px; font-weight: 900; }
QLabel#takingsAmount { font-size: 13px; font-weight: bold; }
QLabel#sheetCaption { color: %3; font-size: 11px; font-weight: bold; }
QLabel#proformaHeading { color: %4; font-size: 18px; font-weight: 900; }
QLabel#proformaSubheading { color: %3; font-size: 13px; }
QPushButton#pickChip { background: %11; color: %7; border: 1px solid %1; border-radius: 14px; padding: 6px 12px; }
QFrame#proformaLines, QFrame#proformaTotalBox { background: %11; border: none; border-radius: 12px; }
QToolButton#lineMinus { background: %4; color: white; border: none; border-radius: 12px; font-weight: bold; }
QPlainTextEdit#previewText { font-family: monospace; font-size: 12px; }
QLabel#previewNote { color: %3; font-size: 12px; }
)");
    sheet = sheet.arg(css(border)).arg(radiusCard).arg(css(slate), css(text), css(success), css(accent), css(ghostText),
                                                        css(brand), cssRgba(onBrandTint), css(takingsBackground));
    sheet = sheet.arg(css(ghost));
    // Amounts by payment mode (the day book's takings).
    for (const auto &[kind, colour] : {std::pair{"cash", success}, std::pair{"pos", posText},
                                       std::pair{"transfer", brand}, std::pair{"credit", accent},
                                       std::pair{"total", brand}})
        sheet += QStringLiteral("QLabel#takingsAmount[kind=\"%1\"] { color: %2; }\n")
                     .arg(QLatin1String(kind), css(colour));
    return sheet;
}

} // namespace theme
