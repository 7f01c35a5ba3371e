#pragma once

// Small helpers every screen, sheet and card uses to build its widgets.
// The look of a widget comes from the application style sheet by object
// name or property, so these name and mark widgets and never colour them.

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class QAbstractScrollArea;
class QLabel;
class QLayout;
class QMenu;
class QWidget;

namespace ui {

// A label named `objectName`.
QLabel *label(const QString &text, const QString &objectName, QWidget *parent = nullptr);

// The caption of a button, chip or tab made from data (a name, a category,
// a biller): every "&" doubled, so that it shows as typed instead of being
// taken as the mark of a keyboard shortcut ("DSTV & Cable", not "DSTV _Cable").
QString literalCaption(const QString &text);

// `field` under a small caption (a label named "fieldLabel" whose buddy it
// is), in a holder of their own: a field keeps saying what it holds once a
// value has replaced its hint.
QWidget *captioned(const QString &caption, QWidget *field, QWidget *parent = nullptr);

// A button a screen's style rule fills with amber or red (a chosen chip, a
// "Record Sale", a cart line's −), whose rounded edge has `radius`: with the
// keys from the keyboard its ring is drawn over what the rules draw, amber and
// parted from the fill, as an AppButton's is (theme::drawKeyRing). On another
// fill the rules' own ring shows.
void ringOverAmberFill(QWidget *button, qreal radius);

// Sets the property `name` the style sheet selects on and restyles the
// widget; nothing happens when it already holds `value`.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);
// The "kind" property (setStyleProperty(widget, "kind", kind)).
void setKind(QWidget *widget, const QString &kind);

// Tab goes through the tab stops of `container` in the order its layouts
// place them, top to bottom (a widget that takes the focus is one stop;
// the others are looked into, and a scroll area whose rows hold stops is
// no stop itself). Call again after stops were added.
void tabInLayoutOrder(QWidget *container);
// A widget joins its window's Tab chain at the end when it is made or given
// a parent, so one made after what follows its place comes after that. The
// last stop before `widget` in the chain, leaving out those inside it (null
// when there is none):
QWidget *tabStopBefore(const QWidget *widget);
// The last stop before the first of the stops inside `container` in the
// chain, leaving out those inside it; tabStopBefore(container) when it holds
// none. Read before its stops are made anew (chips) to put the new ones in
// their place with tabAfter: where the container itself sits in the chain
// says nothing once its stops were moved.
QWidget *tabStopBeforeStopsOf(const QWidget *container);
// Puts the stops of `widget` (itself, then those inside it) right after
// `after`, in that order; returns the last of them, `after` when it has none.
QWidget *tabAfter(QWidget *after, QWidget *widget);
// The same with the stops inside `container` in the order its layouts place
// them, as tabInLayoutOrder has them (a control a layout moved to another
// row is met where it shows).
QWidget *tabAfterInLayoutOrder(QWidget *after, QWidget *container);

// Empties a layout and the layouts in it; its widgets are hidden and go
// later (a button of theirs may be in the middle of its click). Until they
// go they are marked as leaving.
void clearLayout(QLayout *layout);
// Whether `widget` was taken out by clearLayout and waits to be deleted.
bool isLeaving(const QWidget *widget);

// The keys inside a row about to be made again (cart lines, chips): the
// object name of the control that holds them, of the row under `container`
// whose "lineKey" it is, and whether the keyboard gave them (its ring).
struct KeptFocus
{
    QString name;
    QVariant lineKey;
    bool ringed = false;
};
// Read before clearLayout: hiding the control moves the keys on.
KeptFocus keptFocusIn(const QWidget *container);
// Gives the keys to the control of that name (in the row of that key) made
// again under `container`, else to `fallback`; ringed as before. Nothing
// when the keys were elsewhere.
void giveKeptFocus(const KeptFocus &kept, QWidget *container, QWidget *fallback);

// Gives `control` the keys for `reason`, anew when it holds them already
// (a stack or a window's return handed them over without the keyboard's
// ring): its ring then follows the reason given now.
void giveKeysAnew(QWidget *control, Qt::FocusReason reason);

// Starts following where the keys go when a control that has them is made
// inactive (a busy button: Qt hands them on to the next control, or round
// to the window's first). Called before an action starts.
void followKeysHandedOn();
// The control the keys on `focused` belong to: the one that handed them on
// as it went inactive, while it still is; else `focused`. A sheet or page
// opened meanwhile takes it as its opener.
QWidget *keysOpener(QWidget *focused);
// For `opener`, still inactive with the action that opened a sheet or page
// now closed: the keys go to it as soon as it is active again, ringed as a
// return gives them, unless they moved meanwhile from where they are now.
void giveKeysOnceActive(QWidget *opener);

// A page just shown from the keyboard (a screen, a step of one, a page laid
// over the window) shows where its keys are: on `took` when the page took
// them itself, else on what it names to take them (its focus proxy: a
// search), else on its first stop; ringed as Tab would have them. False
// when it has none of these yet (its figures on their way).
bool showKeysOnPage(QWidget *page, QWidget *took = nullptr);

// What a control is called on its page: its object name, accessible name
// and caption, to find it again once its page made it anew.
QString nameOnPage(const QWidget *widget);

// Marks `page` as a page of the window's stack (a screen, or a page opened
// over one): the place of a control (below) is looked for no higher.
void markPage(QWidget *page);

// Where a control stood, to give the keys back to it or, once it went
// (hidden with what held it, or deleted as its page was made anew), to what
// stands in its place.
struct KeysPlace
{
    QPointer<QWidget> control;
    QString name;
    // What held it, the nearest first, up to its page (or its window's
    // child when it lies on no page: a sheet).
    QList<QPointer<QWidget>> holders;
};
// Empty for what is no Tab stop (a page given the keys as a whole).
KeysPlace keysPlaceOf(QWidget *control);
// The control, shown and taking the keys; else, under the nearest holder
// still shown, a control of the same name made anew, else the first stop
// there in Tab's order; null when none is.
QWidget *keysPlaceNow(const KeysPlace &place);

// Opens `menu` under `button` (a bar button at the window's right), its
// right edge at the button's, moved left no further than the window's
// left edge: a menu never hangs past the window.
void popupUnder(QMenu *menu, QWidget *button);

// A row that scrolls sideways (chips) without a scroll bar over it: its
// scroll bars stay hidden and the mouse wheel, turned either way, moves it
// along.
void scrollSidewaysByWheel(QAbstractScrollArea *area);

} // namespace ui
