/*
 * Builds and restyles small widgets, and keeps the keyboard's place while the controls that hold
 * it are disabled, rebuilt or covered. Tab order is made by gathering stops into a list and
 * linking each to the one before with QWidget::setTabOrder. A rebuild runs keptFocusIn,
 * clearLayout, the new widgets, then giveKeptFocus; cleared widgets live on until the event loop
 * deletes them, so the searches by name skip them. Where a disabled control's keys went is one
 * static record, written on focusChanged and read by keysOpener. The event filters are children of
 * the widgets they serve and die with them.
 */
#include "core/widgets/ui_helpers.h"

#include "core/theme/theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// Set on the widgets a layout held directly, not on what lies inside those, so a search for a
// nested control must look at its parents too.
const char *const leavingProperty = "tovraLeaving";
const char *const pageProperty = "tovraPage";

void collectTabStops(QLayout *layout, QList<QWidget *> &stops);

// Shown or enabled state is not asked, so a stop that is hidden now already has its place in the
// order when it appears.
void collectWidgetStops(QWidget *widget, QList<QWidget *> &stops)
{
    // A scrolled list is looked into: its rows are the stops.
    auto *scroll = qobject_cast<QScrollArea *>(widget);
    if (scroll && scroll->widget() && scroll->widget()->layout()) {
        // The count before and after tells whether the rows gave any stop; without one the area
        // keeps its own focus policy.
        const qsizetype before = stops.size();
        collectTabStops(scroll->widget()->layout(), stops);
        // Its rows are the stops, it is none itself (it would show no
        // ring); a click still gives it the keys that scroll it.
        if (stops.size() > before && (scroll->focusPolicy() & Qt::TabFocus))
            scroll->setFocusPolicy(Qt::ClickFocus);
    } else if (widget->focusPolicy() & Qt::TabFocus) {
        // StrongFocus and WheelFocus contain the TabFocus bit and ClickFocus does not, so a
        // control focused by clicks alone is not listed.
        stops << widget;
        // A button laid inside a field (the barcode's "Generate") follows it.
        if (widget->layout())
            collectTabStops(widget->layout(), stops);
    } else if (widget->layout()) {
        collectTabStops(widget->layout(), stops);
    } else {
        // A holder that places its children itself (a width limit).
        for (QWidget *child : widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            collectWidgetStops(child, stops);
    }
}

void collectTabStops(QLayout *layout, QList<QWidget *> &stops)
{
    // Follows the layout's item index: in a box layout that is the visible order, in a grid the
    // order of adding. Spacers are neither widget nor layout and fall through.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            collectWidgetStops(widget, stops);
        else if (QLayout *inner = item->layout())
            collectTabStops(inner, stops);
    }
}

// Paints the keyboard's ring over what the style drew of a button filled
// with amber: the button paints first, then the ring over it.
class AmberFillRing : public QObject
{
public:
    AmberFillRing(QWidget *button, qreal radius) : QObject(button), m_radius(radius)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QWidget *>(watched);
        if (m_painting || event->type() != QEvent::Paint || !button || !button->hasFocus() ||
            !button->property("keyboardFocus").toBool())
            return false;
        // Read at each paint, so a changed palette decides about the ring from the next paint on.
        const QRgb fill = button->palette().color(QPalette::Button).rgba();
        if (!theme::keyRingParted(fill))
            return false;
        // The event sent here comes through this filter again; the flag lets that second pass
        // reach the button, where otherwise it would recurse without end. Returning true
        // afterwards keeps the button from painting once more over the ring.
        m_painting = true;
        QCoreApplication::sendEvent(button, event);
        m_painting = false;
        QPainter painter(button);
        theme::drawKeyRing(painter, QRectF(button->rect()), m_radius, fill);
        return true;
    }

private:
    qreal m_radius;
    bool m_painting = false;
};

} // namespace

namespace ui {

void ringOverAmberFill(QWidget *button, qreal radius)
{
    new AmberFillRing(button, radius);
}

// Adding the field to the column makes the holder its parent, so the holder owns it from then on;
// without a parent the caller owns the holder.
QWidget *captioned(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel *label = ui::label(caption, QStringLiteral("fieldLabel"), holder);
    label->setBuddy(field);
    column->addWidget(label);
    column->addWidget(field);
    return holder;
}

// Meant for raw text, once: "A & B" gives "A && B", and a second pass would give "A &&&& B", shown
// with two signs.
QString literalCaption(const QString &text)
{
    QString caption = text;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel *label(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(objectName);
    return l;
}

void setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // A widget not yet polished takes the property at its first polish (when
    // it is first shown); polishing it here as well would match the style
    // sheet twice for every new widget given a kind.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    // Property selectors are matched when a widget is polished, so on a widget polished before,
    // the new value shows only after this pair.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void setKind(QWidget *widget, const QString &kind)
{
    setStyleProperty(widget, "kind", kind);
}

void clearLayout(QLayout *layout)
{
    // Taking an item moves the rest up, so index 0 is right until the layout is empty and takeAt
    // gives null.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, and no layout places the widget any more; left
            // shown, it would lie over its successors.
            widget->hide();
            widget->setProperty(leavingProperty, true);
            widget->deleteLater();
        }
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        // takeAt hands the item to the caller. For a nested layout the item is that layout itself,
        // so it is emptied first and deleted here.
        delete item;
    }
}

bool isLeaving(const QWidget *widget)
{
    return widget && widget->property(leavingProperty).toBool();
}

// An empty name means there is nothing to give back, and giveKeptFocus then does nothing. That
// covers keys outside the container, on the container itself, or on a control without an object
// name.
KeptFocus keptFocusIn(const QWidget *container)
{
    KeptFocus kept;
    QWidget *focused = QApplication::focusWidget();
    if (!container || !focused || !container->isAncestorOf(focused) || focused->objectName().isEmpty())
        return kept;
    kept.name = focused->objectName();
    kept.ringed = focused->property("keyboardFocus").toBool();
    // The nearest "lineKey" wins, starting with the control itself; it tells apart rows whose
    // controls share one object name.
    for (const QWidget *w = focused; w && w != container; w = w->parentWidget()) {
        if (const QVariant key = w->property("lineKey"); key.isValid()) {
            kept.lineKey = key;
            break;
        }
    }
    return kept;
}

void giveKeptFocus(const KeptFocus &kept, QWidget *container, QWidget *fallback)
{
    if (kept.name.isEmpty())
        return;
    QWidget *target = nullptr;
    // A new child not yet shown also counts as hidden, but only an explicit show() or hide() sets
    // this attribute, so the two together mean that code hid it.
    const auto hiddenOnPurpose = [](const QWidget *w) {
        return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    };
    for (QWidget *w : container->findChildren<QWidget *>(kept.name)) {
        if (isLeaving(w) || hiddenOnPurpose(w))
            continue;
        bool leaving = false;
        QVariant key;
        // The old row may still be here awaiting deletion, with the mark on the row and not on the
        // control, so the whole way up to the container is checked.
        for (const QWidget *up = w; up && up != container; up = up->parentWidget()) {
            leaving = leaving || isLeaving(up);
            if (!key.isValid())
                key = up->property("lineKey");
        }
        // Two invalid variants are equal, so a control that stood in no keyed row matches one that
        // again stands in none.
        if (!leaving && key == kept.lineKey) {
            target = w;
            break;
        }
    }
    if (!target)
        target = fallback;
    if (!target || !target->isEnabled())
        return;
    // Made just now, the layout shows it on the next turn of the event
    // loop; the keys go to it shown.
    for (QWidget *up = target; up && up != container; up = up->parentWidget())
        if (up->isHidden() && !hiddenOnPurpose(up))
            up->show();
    target->setFocus(kept.ringed ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

namespace {

// The control that had the keys when it went inactive, and where they went.
struct HandedOn
{
    // Both become null when their widget is deleted, so the record never points at a dead one.
    QPointer<QWidget> from;
    QPointer<QWidget> to;
};

HandedOn &handedOn()
{
    static HandedOn last;
    return last;
}

// Waits for its opener to be active again (see giveKeysOnceActive).
class KeysOnceActive : public QObject
{
public:
    explicit KeysOnceActive(QWidget *opener) : QObject(opener), m_meanwhile(QApplication::focusWidget())
    {
        opener->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *opener = qobject_cast<QWidget *>(parent());
        // Disabling sends EnabledChange as well, so the filter stays until a change leaves the
        // opener enabled.
        if (m_done || event->type() != QEvent::EnabledChange || watched != opener || !opener->isEnabled())
            return false;
        m_done = true;
        opener->removeEventFilter(this);
        const QWidget *focused = QApplication::focusWidget();
        // If the widget that had the keys was deleted, m_meanwhile is null and any present holder
        // counts as a move, so the keys stay there.
        if (opener->isVisible() && (!focused || focused == m_meanwhile))
            opener->setFocus(Qt::PopupFocusReason);
        // The object is still inside its own filter function, so it goes on a later turn of the
        // loop.
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_meanwhile;
    bool m_done = false;
};

} // namespace

// Connects once however often it is called; without an application it returns before setting the
// flag, so a later call can still connect.
void followKeysHandedOn()
{
    static bool following = false;
    if (following || !qApp)
        return;
    following = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *old, QWidget *now) {
        // If A is disabled and B in the same window gets the keys, the record is A to B. A later
        // move to C clears it.
        if (old && !old->isEnabled() && now && old->window() == now->window())
            handedOn() = {old, now};
        else if (now != handedOn().to)
            handedOn() = {};
    });
}

QWidget *keysOpener(QWidget *focused)
{
    const HandedOn &last = handedOn();
    // Tested afresh, because the control may have been enabled or moved to another window since
    // the record was written.
    if (focused && last.from && !last.from->isEnabled() && focused == last.to &&
        last.from->window() == focused->window())
        return last.from;
    return focused;
}

// The watcher acts on a later EnabledChange, not on the present state, so call it while the opener
// is still inactive.
void giveKeysOnceActive(QWidget *opener)
{
    if (opener)
        new KeysOnceActive(opener);
}

bool showKeysOnPage(QWidget *page, QWidget *took)
{
    QWidget *stop = took && page->isAncestorOf(took) && (took->focusPolicy() & Qt::TabFocus) ? took : nullptr;
    if (QWidget *proxy = page->focusProxy(); !stop && proxy && proxy->isVisible() && proxy->isEnabled())
        stop = proxy;
    // The chain runs through the whole window, so widgets outside the page are met and passed over
    // until it comes back to the page.
    for (QWidget *w = page->nextInFocusChain(); !stop && w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            stop = w;
    if (!stop)
        return false;
    if (!stop->hasFocus() || !stop->property("keyboardFocus").toBool())
        giveKeysAnew(stop, Qt::PopupFocusReason);
    return true;
}

void giveKeysAnew(QWidget *control, Qt::FocusReason reason)
{
    // setFocus on a control that already has the keys sends no new focus event, and the reason
    // would be lost.
    if (control->hasFocus())
        control->clearFocus();
    control->setFocus(reason);
}

// Empty parts keep their bars: a button "pay" captioned "Pay" without an accessible name gives
// "pay||Pay".
QString nameOnPage(const QWidget *widget)
{
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    return widget->objectName() + QLatin1Char('|') + widget->accessibleName() + QLatin1Char('|') +
           (button ? button->text() : QString());
}

void markPage(QWidget *page)
{
    if (page)
        page->setProperty(pageProperty, true);
}

KeysPlace keysPlaceOf(QWidget *control)
{
    KeysPlace place;
    // Keys on a page as a whole were on no control.
    if (!control || !(control->focusPolicy() & Qt::TabFocus))
        return place;
    place.control = control;
    place.name = nameOnPage(control);
    for (QWidget *up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        place.holders << up;
        if (up->property(pageProperty).toBool())
            break;
    }
    return place;
}

QWidget *keysPlaceNow(const KeysPlace &place)
{
    // isVisible is false when any parent is hidden, which rules out controls inside a row that
    // clearLayout has hidden.
    const auto takesKeys = [](QWidget *w) {
        return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !isLeaving(w);
    };
    // A page taken off its stack (gone back from, deleted soon) may still
    // count as shown: nothing on it takes the keys.
    for (const QPointer<QWidget> &holder : place.holders) {
        // Comes before the control's own test, since a control on such a page could still pass it.
        const auto *stack = holder ? qobject_cast<const QStackedWidget *>(holder->parentWidget()) : nullptr;
        if (stack && holder->property(pageProperty).toBool() && stack->currentWidget() != holder)
            return nullptr;
    }
    if (place.control && takesKeys(place.control))
        return place.control;
    for (const QPointer<QWidget> &holder : place.holders) {
        if (!holder || !holder->isVisible() || isLeaving(holder))
            continue;
        if (!place.name.isEmpty())
            for (QWidget *w : holder->findChildren<QWidget *>())
                if (takesKeys(w) && nameOnPage(w) == place.name)
                    return w;
        for (QWidget *w = holder->nextInFocusChain(); w && w != holder; w = w->nextInFocusChain())
            if (holder->isAncestorOf(w) && takesKeys(w))
                return w;
        // The search ends at the nearest holder still shown, even when nothing in it takes the
        // keys; those further out are not tried.
        return nullptr;
    }
    return nullptr;
}

// Counts click-only controls too. Since the chain is a ring, the first stop of a window gets the
// last one as its answer.
QWidget *tabStopBefore(const QWidget *widget)
{
    // The chain goes round the window.
    for (QWidget *w = widget->previousInFocusChain(); w && w != widget; w = w->previousInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus && !widget->isAncestorOf(w) && w->window() == widget->window())
            return w;
    return nullptr;
}

QWidget *tabStopBeforeStopsOf(const QWidget *container)
{
    const QWidget *window = container->window();
    QWidget *first = nullptr;
    for (QWidget *w = window->nextInFocusChain(); w && w != window && !first; w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus && container->isAncestorOf(w) && !isLeaving(w))
            first = w;
    if (!first)
        return tabStopBefore(container);
    for (QWidget *w = first->previousInFocusChain(); w && w != first; w = w->previousInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus && !container->isAncestorOf(w) && w->window() == window)
            return w;
    return nullptr;
}

// Goes by the object tree, not the layouts, and includes click-only controls, which
// tabAfterInLayoutOrder leaves out.
QWidget *tabAfter(QWidget *after, QWidget *widget)
{
    QList<QWidget *> stops;
    if (widget->focusPolicy() != Qt::NoFocus)
        stops << widget;
    for (QWidget *inside : widget->findChildren<QWidget *>())
        if (inside->focusPolicy() != Qt::NoFocus && !inside->isWindow())
            stops << inside;
    for (QWidget *stop : stops) {
        if (after)
            QWidget::setTabOrder(after, stop);
        // Moving the anchor keeps the order: B after A, then C after B gives A, B, C, while C
        // after A would give A, C, B.
        after = stop;
    }
    return after;
}

void tabInLayoutOrder(QWidget *container)
{
    // With no anchor the first stop stays where it is in the chain and the others line up behind
    // it.
    if (container && container->layout())
        tabAfterInLayoutOrder(nullptr, container);
}

QWidget *tabAfterInLayoutOrder(QWidget *after, QWidget *container)
{
    if (!container)
        return after;
    QList<QWidget *> stops;
    collectWidgetStops(container, stops);
    for (QWidget *stop : stops) {
        if (after)
            QWidget::setTabOrder(after, stop);
        after = stop;
    }
    return after;
}

void popupUnder(QMenu *menu, QWidget *button)
{
    const QSize size = menu->sizeHint();
    const QWidget *window = button->window();
    const int windowLeft = window->mapToGlobal(QPoint(0, 0)).x();
    // A button at x 300, 40 wide, with a menu 200 wide puts the menu at 300 + 40 - 200 = 140; if
    // the window starts at 200, it opens at 200.
    QPoint at = button->mapToGlobal(QPoint(button->width() - size.width(), button->height()));
    at.setX(std::max(at.x(), windowLeft));
    menu->popup(at);
}

namespace {

// Turns the wheel's turn, up-down or sideways, into a move of the bar.
class SidewaysWheel : public QObject
{
public:
    SidewaysWheel(QAbstractScrollArea *area) : QObject(area), m_area(area) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        int step = 0;
        if (!pixels.isNull())
            step = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
        else
            step = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 2;
        QScrollBar *bar = m_area->horizontalScrollBar();
        // Passed on when the row has nothing to scroll, so the wheel can still move what lies
        // around it.
        if (step == 0 || bar->maximum() == 0)
            return false;
        // A turn towards the user is negative: at value 100 a step of -60 gives 160. setValue
        // keeps to the bar's range, and the event is consumed even at an end.
        bar->setValue(bar->value() - step);
        return true;
    }

private:
    QAbstractScrollArea *m_area;
};

} // namespace

void scrollSidewaysByWheel(QAbstractScrollArea *area)
{
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wheel events arrive at the viewport, so the filter sits there; the hidden bar keeps its
    // range and can still be moved by it.
    area->viewport()->installEventFilter(new SidewaysWheel(area));
}

} // namespace ui
