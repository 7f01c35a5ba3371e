#include "core/theme/theme.h"

#include "core/theme/text_picture_style.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

// Resources of a static library are registered by hand: the drop-down's
// chevron (an SVG, drawn sharp at any scale).
static void registerThemeImages()
{
    Q_INIT_RESOURCE(theme_images);
}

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


// The rules the areas added, by area, in the order they came.
struct AreaRulesEntry
{
    QString area;
    QString rules;
};

std::vector<AreaRulesEntry> &areaRulesList()
{
    static std::vector<AreaRulesEntry> list;
    return list;
}

QString allAreaRules()
{
    QString out;
    for (const AreaRulesEntry &entry : areaRulesList())
        out += entry.rules;
    return out;
}

// The application whose sheet apply() built: an area's rules added later
// rebuild it.
QPointer<QApplication> &themedApplication()
{
    static QPointer<QApplication> app;
    return app;
}

} // namespace

// Qt tries a rule on a new or repolished widget when the last part of its
// selector names the widget's object name or, lacking a name, one of its
// classes: a rule ending in a bare class (`QFrame#card QLabel`,
// `QPushButton[kind="chip"]`) is tried on every widget of that class on
// every screen, and one with an ancestor walks up to the window each time.
// An area's rules end with the object name where the widget has one.
void addAreaRules(const QString &area, const QString &rules)
{
    auto &list = areaRulesList();
    const auto found = std::find_if(list.begin(), list.end(), [&](const AreaRulesEntry &e) { return e.area == area; });
    if (found != list.end()) {
        if (found->rules == rules)
            return;
        found->rules = rules;
    } else {
        list.push_back({area, rules});
    }
    if (QApplication *app = themedApplication())
        app->setStyleSheet(styleSheet());
}

namespace {

// Yellow to orange, strongly coloured.
bool amberLike(QRgb colour)
{
    const QColor c = QColor::fromRgba(colour);
    const int hue = c.hsvHue();
    return hue >= 25 && hue <= 55 && c.hsvSaturation() > 120 && c.value() > 150;
}

} // namespace

QRgb keyRingOn(QRgb around)
{
    return amberLike(around) ? brand : accent;
}

bool keyRingParted(QRgb fill)
{
    // Red to orange as well (a danger button): the amber ring, next to it,
    // hardly shows.
    const QColor c = QColor::fromRgba(fill);
    const int hue = c.hsvHue();
    const bool redLike = (hue >= 0 && hue < 25) || hue >= 340;
    return amberLike(fill) || (redLike && c.hsvSaturation() > 120 && c.value() > 150);
}

void drawKeyRing(QPainter &painter, const QRectF &rect, qreal radius, QRgb around)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = keyRingWidth / 2.0;
    const QRectF ring = rect.adjusted(inset, inset, -inset, -inset);
    if (keyRingParted(around)) {
        painter.setPen(QPen(QColor::fromRgba(white), keyRingWidth));
        const QRectF band = ring.adjusted(keyRingWidth, keyRingWidth, -keyRingWidth, -keyRingWidth);
        const qreal bandRadius = std::max<qreal>(0, radius - keyRingWidth);
        painter.drawRoundedRect(band, bandRadius, bandRadius);
        painter.setPen(QPen(QColor::fromRgba(accent), keyRingWidth));
    } else {
        painter.setPen(QPen(QColor::fromRgba(accent), keyRingWidth));
    }
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

void paintKeyRing(const QWidget *widget, QPainter &painter, const QRectF &rect, qreal radius, QRgb around)
{
    if (!widget || !widget->hasFocus() || !widget->property("keyboardFocus").toBool())
        return;
    drawKeyRing(painter, rect, radius, around);
}

void preferEmojiFont(QWidget *widget)
{
    QFont font = widget->font();
    QStringList families = font.families();
    families.removeAll(QStringLiteral("Noto Color Emoji"));
    families.removeAll(QStringLiteral("Segoe UI Emoji"));
    families.prepend(QStringLiteral("Segoe UI Emoji"));
    families.prepend(QStringLiteral("Noto Color Emoji"));
    font.setFamilies(families);
    widget->setFont(font);
}

namespace {

// Every rule of the keyboard's mark given again for the control under the
// pointer: the extra state outweighs the control's own hover rule wherever
// either stands in the sheet, so the ring shows where the pointer rests.
QString ringOverHover(const QString &sheet)
{
    static const QString mark = QStringLiteral("[keyboardFocus=\"true\"]");
    QString out;
    for (const QString &rule : sheet.split(QLatin1Char('}'), Qt::SkipEmptyParts)) {
        const qsizetype open = rule.indexOf(QLatin1Char('{'));
        if (open < 0 || !rule.left(open).contains(mark))
            continue;
        QStringList hovered;
        for (QString selector : rule.left(open).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            selector = selector.simplified();
            const qsizetype at = selector.lastIndexOf(mark);
            if (at < 0 || selector.contains(QStringLiteral(":hover")))
                continue;
            qsizetype end = selector.indexOf(QLatin1Char(' '), at);
            if (end < 0)
                end = selector.size();
            hovered << selector.insert(end, QStringLiteral(":hover"));
        }
        if (!hovered.isEmpty())
            out += hovered.join(QStringLiteral(", ")) + QLatin1Char(' ') + rule.mid(open).trimmed() + QStringLiteral(" }\n");
    }
    return out;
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
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView {
    background: white; color: %2; border: 1px solid %4; outline: none; padding: 4px 0px;
    selection-background-color: %9; selection-color: %2;
}
QComboBox QAbstractItemView::item { min-height: 32px; padding: 0px 10px; border: none; }
QComboBox QAbstractItemView::item:selected { background: %9; color: %2; padding: 0px 10px; border: none; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; border: none; width: 28px; }
QComboBox::down-arrow { image: url(:/theme/chevron_down.svg); width: 12px; height: 8px; }
QFrame#titleBar { background: %7; }
QLabel#titleBarText { color: white; font-size: %8pt; font-weight: 800; }
QToolButton#titleBarBack { color: white; background: transparent; border: none; font-size: 22pt; }
QToolButton#titleBarAction { color: white; background: transparent; border: none; font-size: 18pt; padding: 0px 6px; }
QToolButton#titleBarAction[barText="true"] { font-size: 14px; font-weight: bold; padding: 0px 10px; }
QToolButton#titleBarBack[keyboardFocus="true"], QToolButton#titleBarAction[keyboardFocus="true"] {
    border: 2px solid white; border-radius: 8px;
}
)");
    const QString shared = sheet.arg(css(surface), css(text))
                               .arg(fieldPadding)
                               .arg(css(border))
                               .arg(radiusField)
                               .arg(css(accent), css(brand))
                               .arg(titlePointSize)
                               .arg(css(ghost))
                           + controlsStyleSheet()
                           // Tab shell
                           + shellSheet();
    // Each area's own, in the order the areas added them, last; the ring's
    // rules for a control under the pointer outweigh hover wherever they stand.
    const QString areas = allAreaRules();
    return shared + ringOverHover(shared + areas) + areas;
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
    // (the style's own mark is a square box inside it): amber; on an amber
    // fill the button parts it from its fill (AppButton::paintEvent).
    sheet += QStringLiteral(R"(
AppButton[keyboardFocus="true"] { border-color: %1; }
)")
                 .arg(css(accent));
    // A check box or choice button likewise: round its box and caption
    // together (its box alone when it has none), never a circle or a box
    // inside it.
    sheet += QStringLiteral(R"(
QCheckBox, QRadioButton { border: 2px solid transparent; border-radius: 8px; padding: 2px 4px; outline: none; }
QCheckBox[keyboardFocus="true"], QRadioButton[keyboardFocus="true"] { border-color: %1; }
)")
                 .arg(css(accent));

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
QLabel#sheetTitle { color: %8; font-size: 18px; font-weight: 800; }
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
QLabel#emptyMessage, QLabel#listFailedText { color: %3; font-size: 14px; }
QLabel#listLoading { color: %3; font-size: 14px; }
QLabel#fieldLabel { color: %3; font-size: 12px; font-weight: 700; background: transparent; }
CardList { background: transparent; border: none; }
QFrame#footerNav { background: white; border: none; border-top: 1px solid %1; }
QFrame#footerNav QPushButton { background: transparent; border: 2px solid transparent; border-radius: %2px; outline: none; }
QLabel#footerIcon { color: %3; font-size: 20px; background: transparent; }
QLabel#footerCaption { color: %3; font-size: 11px; font-weight: bold; background: transparent; }
)");
    cards = cards.arg(css(border)).arg(radiusCard).arg(css(slate), css(text));
    // The footer's tabs ring as the rail's do.
    cards += QStringLiteral("QFrame#footerNav QPushButton[keyboardFocus=\"true\"] { border-color: %1; }\n").arg(css(accent));

    // Slim scroll bars everywhere: without a rule the platform draws them in
    // the palette's solid brand colour.
    QString bars = QStringLiteral(R"(
QScrollBar { background: transparent; border: none; width: 8px; height: 6px; }
QScrollBar::handle { background: %1; border-radius: 3px; min-height: 30px; min-width: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)");
    bars = bars.arg(css(faintText));

    // The document preview: its hint strip, the page view's grey and its own action bar.
    QString preview = QStringLiteral(R"(
QLabel#previewHint { background: %1; color: %2; font-size: 13px; font-weight: bold; padding: 8px; }
QPdfView#previewView { background: %3; border: 2px solid transparent; }
QPdfView#previewView[keyboardFocus="true"] { border-color: %5; }
QFrame#previewActions { background: white; border: none; border-top: 1px solid %4; }
QFrame#previewActions QComboBox { color: %2; font-size: 14px; padding: 4px 10px; }
)");
    preview = preview.arg(css(0xFFFEF3C7), css(text), css(0xFFE5E7EB), css(border), css(accent));
    return sheet + more + cards + bars + preview;
}




namespace {

void markKeyboardFocus(QWidget *widget, bool marked)
{
    if (widget->property("keyboardFocus").toBool() == marked)
        return;
    widget->setProperty("keyboardFocus", marked);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// The whole of the widget, with room for its ring, not only a field's
// caret as QScrollArea::ensureWidgetVisible() has it: a field reached at
// a page's bottom edge would show half of itself. A widget larger than
// the view shows its top left part.
void scrollIntoView(QWidget *widget)
{
    const int margin = keyRingWidth * 4;
    for (QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto *scroll = qobject_cast<QScrollArea *>(up);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(widget))
            continue;
        const QRect inside(widget->mapTo(scroll->widget(), QPoint(0, 0)), widget->size());
        const QSize port = scroll->viewport()->size();
        const int xMargin = std::min(inside.width() / 2 + margin, port.width() / 2);
        const int yMargin = std::min(inside.height() / 2 + margin, port.height() / 2);
        const int x = inside.width() / 2 + margin > port.width() / 2 ? inside.left() + xMargin - margin : inside.center().x();
        const int y = inside.height() / 2 + margin > port.height() / 2 ? inside.top() + yMargin - margin : inside.center().y();
        scroll->ensureVisible(x, y, xMargin, yMargin);
    }
}

bool movesInAView(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

// Sets keyboardFocus on the widget that gains the focus from the keyboard
// and clears it when the focus goes, or when the mouse is used: a click on
// a control that takes no focus (a tab of the side rail) leaves the focus
// where it was, without its ring.
class KeyboardFocusMarker : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            m_mouseLast = true;
            QWidget *focused = QApplication::focusWidget();
            if (focused)
                markKeyboardFocus(focused, false);
            // Once Tab has been used in a window, Qt tells the style that
            // its focus came from the keyboard for good, and the style then
            // boxes whatever gets the focus, a clicked button or table cell
            // included: the mouse takes that back too.
            for (QWidget *window : {focused ? focused->window() : nullptr,
                                    qobject_cast<QWidget *>(watched) ? static_cast<QWidget *>(watched)->window() : nullptr})
                if (window && window->testAttribute(Qt::WA_KeyboardFocusChange)) {
                    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
                    window->update();
                }
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            m_mouseLast = false;
            // A list or table moved through with the keys shows its
            // current cell with the style's box, as after Tab.
            auto *view = qobject_cast<QAbstractItemView *>(QApplication::focusWidget());
            if (view && movesInAView(static_cast<QKeyEvent *>(event)->key()) &&
                (!view->window()->testAttribute(Qt::WA_KeyboardFocusChange) || !view->property("keyboardFocus").toBool())) {
                view->window()->setAttribute(Qt::WA_KeyboardFocusChange);
                markKeyboardFocus(view, true);
                view->viewport()->update();
            }
            return false;
        }
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // The window going inactive (a file dialog over it) and coming back
        // takes the keys away and gives them back: the mark stays as it was.
        if (reason == Qt::ActiveWindowFocusReason)
            return false;
        bool marked = false;
        if (event->type() == QEvent::FocusIn) {
            // Qt moves the focus on "as by Tab" when the focused widget is
            // hidden (a page closed by a click on the side rail), and a sheet
            // gives the keys on when it opens or closes: the ring shows only
            // when that follows the keyboard, never after a click.
            const bool tab = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
            const bool handedOn = tab || reason == Qt::PopupFocusReason;
            marked = (handedOn && !m_mouseLast) || reason == Qt::ShortcutFocusReason;
            // What the keys reach is brought into view in every scrolled
            // page that holds it, also when they came from outside it.
            if (marked)
                scrollIntoView(widget);
        }
        markKeyboardFocus(widget, marked);
        return false;
    }

public:
    bool mouseLast() const { return m_mouseLast; }

private:
    bool m_mouseLast = false;
};

const QString &markerName()
{
    static const QString name = QStringLiteral("tovraKeyboardFocusMarker");
    return name;
}

// A drop-down or number box takes the wheel only while it has the focus:
// turned over one that has not, the wheel scrolls what holds it, so
// scrolling a sheet never changes a value unseen. Nor does the wheel give
// them the focus.
class WheelNeedsFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel && event->type() != QEvent::Polish)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !(qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)))
            return false;
        if (event->type() == QEvent::Polish) {
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (widget->hasFocus())
            return false;
        // Unaccepted, the wheel goes on to the parents.
        event->ignore();
        return true;
    }
};

// A drop-down's list shows every choice below or above the box, as tall as
// its rows (at most the box's visible count), never a menu-like list of one
// row with scroll arrows laid over the box: the style sheet says so for all
// (combobox-popup: 0), and here each list gets the delegate that draws its
// rows as the style sheet has them (the platform's plain one ignores it).
class DropDownLists : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        auto *combo = qobject_cast<QComboBox *>(watched);
        if (combo && !qobject_cast<QStyledItemDelegate *>(combo->itemDelegate()))
            combo->setItemDelegate(new QStyledItemDelegate(combo));
        // A scrolled page is no Tab stop (its ring would go round the whole
        // page, or show nothing); a click still gives it the keys that scroll it.
        auto *scroll = qobject_cast<QScrollArea *>(watched);
        if (scroll && (scroll->focusPolicy() & Qt::TabFocus))
            scroll->setFocusPolicy(Qt::ClickFocus);
        return false;
    }
};

// Enter presses the focused button, as Space does, when nothing on its way
// to the window took the key (a sheet, a screen or a field answers it
// first): a chip or a plain button on a page is chosen from the keyboard.
// Only the button the key was given to is pressed, never one the focus
// moved to while the key was answered (a field's Enter that opens the next
// step). A held key presses once. A dialog of the platform keeps its own
// Enter (its default button).
class EnterPressesFocusedButton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!widget || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        // The key goes to the focused widget first, then up through its
        // parents while nobody accepts it: a widget that is not the parent
        // of the last one is a new key's first receiver.
        const bool passedUp = m_event == event && m_last && m_last->parentWidget() == widget;
        if (!passedUp)
            m_pressed = qobject_cast<QAbstractButton *>(widget);
        m_event = event;
        m_last = widget;
        if (!widget->isWindow() || qobject_cast<QDialog *>(widget))
            return false;
        QPointer<QAbstractButton> button = m_pressed;
        m_pressed = nullptr;
        m_last = nullptr;
        m_event = nullptr;
        if (!button || button->window() != widget || widget->focusWidget() != button || !button->isVisible())
            return false;
        if (!key->isAutoRepeat() && button->isEnabled())
            button->click();
        return true;
    }

private:
    const QEvent *m_event = nullptr;
    QPointer<QWidget> m_last;
    QPointer<QAbstractButton> m_pressed;
};

} // namespace

bool keyboardUsedLast()
{
    // Made by apply() alone, under this name.
    const auto *marker = static_cast<const KeyboardFocusMarker *>(
        qApp ? qApp->findChild<QObject *>(markerName(), Qt::FindDirectChildrenOnly) : nullptr);
    return marker && !marker->mouseLast();
}

void apply(QApplication &app)
{
    registerThemeImages();
    if (!app.findChild<QObject *>(markerName(), Qt::FindDirectChildrenOnly)) {
        auto *marker = new KeyboardFocusMarker(&app);
        marker->setObjectName(markerName());
        app.installEventFilter(marker);
        auto *wheel = new WheelNeedsFocus(marker);
        app.installEventFilter(wheel);
        app.installEventFilter(new EnterPressesFocusedButton(marker));
        app.installEventFilter(new DropDownLists(marker));
    }

    // Under the style sheet, the platform's style with captions holding
    // an emoji drawn from pictures made once (text_picture_style.h); set
    // before the palette, which a new style may reset, and the sheet, whose
    // style takes it as its base.
    static QPointer<TextPictureStyle> pictureStyle;
    if (!pictureStyle) {
        pictureStyle = new TextPictureStyle(QApplication::style()->name());
        app.setStyle(pictureStyle);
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
    themedApplication() = &app;
}



} // namespace theme
