// Every screen the router knows, walked with the Tab key on the demo
// business as its owner: each stop the keys reach shows the keyboard's ring,
// none the style's square box, and each lies wholly in view when the keys
// are on it. Then, one row each, the places where a walk by keys found
// them short: a sheet opened as a user opens it, or a screen, walked the
// same way and held to the order it reads in.

#include "core/router/app_shell.h"
#include "core/router/router.h"
#include "core/reports/pdf_print.h"
#include "core/router/routes.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/card_list.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/num_pad.h"
#include "core/widgets/ui_helpers.h"
#include "features/agent_desk/pos_entry_sheet.h"
#include "features/auth/login_screen.h"
#include "features/screens.h"
#include "shared/models/business.h"
#include "support/demo_records.h"
#include "support/key_ring.h"
#include "support/platform_answers.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <functional>
#include <memory>
#include <utility>

namespace {

// The style's own box: drawn only while the window says its focus came
// from the keyboard, unlike the ring, which follows the control's own mark.
bool routeKeysBoxShown(QWidget *stop)
{
    QWidget *window = stop->window();
    const bool was = window->testAttribute(Qt::WA_KeyboardFocusChange);
    window->setAttribute(Qt::WA_KeyboardFocusChange, true);
    const QImage boxed = stop->grab().toImage();
    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    const QImage plain = stop->grab().toImage();
    window->setAttribute(Qt::WA_KeyboardFocusChange, was);
    return boxed != plain;
}

// A field shows it has the keys by its own amber edge (its focus state)
// and the caret, the same for a click: no keyboard ring is asked of it.
bool routeKeysIsField(const QWidget *stop)
{
    return qobject_cast<const QLineEdit *>(stop) || qobject_cast<const QAbstractSpinBox *>(stop) ||
           qobject_cast<const QTextEdit *>(stop) || qobject_cast<const QPlainTextEdit *>(stop) ||
           qobject_cast<const QComboBox *>(stop);
}

QString routeKeysName(const QWidget *stop)
{
    QString name = stop->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(stop->metaObject()->className());
    if (!stop->accessibleName().isEmpty())
        name += QLatin1Char('/') + stop->accessibleName();
    else if (const QVariant text = stop->property("text"); text.isValid() && !text.toString().isEmpty())
        name += QLatin1Char('/') + text.toString().left(24);
    return name;
}

// Whether the whole of the keys' stop can be seen: it lies inside all that
// holds it (a scrolled view's port, a sheet's body, the window). A stop
// larger than what shows it fills that.
bool routeKeysInView(QWidget *stop)
{
    if (!stop->isVisible() || stop->visibleRegion().isEmpty())
        return false;
    QWidget *window = stop->window();
    const QRect whole(stop->mapTo(window, QPoint(0, 0)), stop->size());
    QRect room = window->rect();
    for (QWidget *up = stop->parentWidget(); up && up != window; up = up->parentWidget())
        room &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    const QRect shown = whole & room;
    const bool across = shown.width() == std::min(whole.width(), room.width());
    const bool down = shown.height() == std::min(whole.height(), room.height());
    return !shown.isEmpty() && across && down;
}

// The pixels that differ between `widget` drawn with its keyboard mark and
// without it: its ring.
QList<QPoint> routeKeysRingPixels(QWidget *widget)
{
    const bool was = widget->property("keyboardFocus").toBool();
    keyring::setMarked(widget, true);
    const QImage ringed = widget->grab().toImage();
    keyring::setMarked(widget, false);
    const QImage plain = widget->grab().toImage();
    keyring::setMarked(widget, was);
    QList<QPoint> pixels;
    if (ringed.size() != plain.size())
        return {QPoint(0, 0), QPoint(widget->width() - 1, widget->height() - 1)};
    for (int y = 0; y < ringed.height(); ++y)
        for (int x = 0; x < ringed.width(); ++x)
            if (ringed.pixel(x, y) != plain.pixel(x, y))
                pixels << QPoint(x, y);
    return pixels;
}

// A check box or choice button rings as a button does: round its edge (box
// and caption together), nothing drawn inside its box.
bool routeKeysRingsItsEdge(QWidget *stop)
{
    const QList<QPoint> pixels = routeKeysRingPixels(stop);
    QRect area;
    for (const QPoint &p : pixels)
        area |= QRect(p, QSize(1, 1));
    const int near = 3 * theme::keyRingWidth;
    const bool round = area.left() <= near && area.top() <= near && area.right() >= stop->width() - 1 - near &&
                       area.bottom() >= stop->height() - 1 - near;
    QStyleOptionButton option;
    option.initFrom(stop);
    const bool radio = qobject_cast<QRadioButton *>(stop) != nullptr;
    const QRect box = stop->style()
                          ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                           &option, stop)
                          .adjusted(2, 2, -2, -2);
    const bool inside = std::any_of(pixels.begin(), pixels.end(), [&](const QPoint &p) { return box.contains(p); });
    return round && !inside;
}

// Whether the current card of `list` is drawn ringed: its left edge differs
// with the list's keyboard mark and without it.
bool routeKeysCardRinged(CardList *list)
{
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())
        return false;
    const QRect card = list->visualRect(current);
    const bool was = list->property("keyboardFocus").toBool();
    keyring::setMarked(list, true);
    const QImage ringed = list->viewport()->grab().toImage();
    keyring::setMarked(list, false);
    const QImage plain = list->viewport()->grab().toImage();
    keyring::setMarked(list, was);
    for (int y = card.top() + card.height() / 3; y < card.bottom() - card.height() / 3; ++y)
        for (int x = card.left(); x < card.left() + 3; ++x)
            if (ringed.valid(x, y) && ringed.pixel(x, y) != plain.pixel(x, y))
                return true;
    return false;
}

// The first stop inside `root` in its window's Tab chain, shown and
// active: where a walk of it starts.
QWidget *routeKeysFirstStop(QWidget *root)
{
    for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain())
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            return w;
    return nullptr;
}

// Gives `stop` the keys as Tab gives them, the keyboard used last.
void routeKeysGiveKeys(QWidget *stop)
{
    QTest::keyClick(stop, Qt::Key_Shift);
    if (stop->hasFocus())
        stop->clearFocus();
    stop->setFocus(Qt::TabFocusReason);
}

// What the keys met on a walk.
struct RouteKeysWalk
{
    QPointer<QWidget> opened;  // what had the keys as the walk began
    QStringList names;         // the stops inside the walked widget in Tab's order, the first first;
                               // a card's action as "list#action"
    QList<QWidget *> stops;    // the same stops' widgets (a list once per card or action)
    QStringList faults;
    int checked = 0;
};

// Everything a stop with the keys must show, said of `where`.
void routeKeysCheck(QWidget *stop, const QString &where, QStringList &faults)
{
    if (!stop->property("keyboardFocus").toBool()) {
        faults << where + QStringLiteral(" not marked as reached by the keys");
        return;
    }
    if (!routeKeysInView(stop)) {
        // What the page read may have arrived since and moved it: given the
        // keys again, the stop comes into view.
        stop->clearFocus();
        stop->setFocus(Qt::TabFocusReason);
        if (!routeKeysInView(stop))
            faults << where + QStringLiteral(" not wholly in view");
    }
    if (!routeKeysIsField(stop) && !keyring::shown(stop))
        faults << where + QStringLiteral(" shows no ring");
    if (routeKeysBoxShown(stop))
        faults << where + QStringLiteral(" shows the style's box");
    if ((qobject_cast<QCheckBox *>(stop) || qobject_cast<QRadioButton *>(stop)) && !routeKeysRingsItsEdge(stop))
        faults << where + QStringLiteral(" rings inside its box, not round its edge");
    if (auto *list = qobject_cast<CardList *>(stop); list && !list->keyAction().isEmpty() && routeKeysCardRinged(list))
        faults << where + QStringLiteral(" rings its card as well as the action");
}

// Presses Tab from the stop that has the keys (else from `root`'s first
// stop, given them as Tab gives them) until a stop comes round again,
// checking each. Stops outside `root` in the same window (the side rail)
// are checked when not in `once`, and added to it. A stop Tab does not
// leave (a text box that takes the Tab as a character) ends the walk.
RouteKeysWalk routeKeysWalk(QWidget *root, const QString &where, QSet<QWidget *> *once = nullptr, int most = 80)
{
    RouteKeysWalk walk;
    QWidget *window = root->window();
    walk.opened = QApplication::focusWidget();
    if (!walk.opened || !root->isAncestorOf(walk.opened)) {
        QWidget *first = routeKeysFirstStop(root);
        if (!first) {
            walk.faults << where + QStringLiteral(": no stop at all");
            return walk;
        }
        routeKeysGiveKeys(first);
    }
    QStringList seen;
    for (int press = 0; press <= most; ++press) {
        QWidget *stop = QApplication::focusWidget();
        if (!stop)
            break;
        auto *list = qobject_cast<CardList *>(stop);
        const QString action = list ? list->keyAction() : QString();
        const QString name = routeKeysName(stop) + (action.isEmpty() ? QString() : QLatin1Char('#') + action);
        const QString key = QString::number(quintptr(stop)) + QLatin1Char('#') + action;
        if (seen.contains(key))
            break;
        seen << key;
        const bool inside = root->isAncestorOf(stop);
        if (window->isAncestorOf(stop) && (inside || !once || !once->contains(stop))) {
            if (!inside && once)
                once->insert(stop);
            if (inside) {
                walk.names << name;
                walk.stops << stop;
            }
            ++walk.checked;
            routeKeysCheck(stop, where + QStringLiteral(": ") + name, walk.faults);
        }
        QTest::keyClick(stop, Qt::Key_Tab);
        QTest::qWait(0);
        auto *nowList = qobject_cast<CardList *>(QApplication::focusWidget());
        if (QApplication::focusWidget() == stop && (!nowList || nowList->keyAction() == action)) {
            // A table's Tab goes through its cells: the walk ends there.
            if (qobject_cast<QPlainTextEdit *>(stop) || qobject_cast<QTextEdit *>(stop))
                walk.faults << where + QStringLiteral(": ") + name + QStringLiteral(" takes Tab as a character");
            break;
        }
    }
    return walk;
}

// Whether the walk's stops come in the order of `wanted` (each a name's
// beginning: all stops of one before any of the next); what is missing or
// out of order, said of `where`.
QStringList routeKeysOrderFaults(const RouteKeysWalk &walk, const QStringList &wanted, const QString &where)
{
    QStringList faults;
    const auto index = [&](const QString &prefix, bool last) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < walk.names.size(); ++i)
            if (walk.names.at(i).startsWith(prefix) && (found < 0 || last))
                found = i;
        return found;
    };
    const QString order = walk.names.join(QStringLiteral(", "));
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (index(wanted.at(i), false) < 0) {
            faults << where + QStringLiteral(": ") + wanted.at(i) + QStringLiteral(" missing from ") + order;
            continue;
        }
        if (i > 0 && index(wanted.at(i - 1), false) >= 0 && index(wanted.at(i - 1), true) > index(wanted.at(i), false))
            faults << where + QStringLiteral(": ") + wanted.at(i - 1) + QStringLiteral(" not all before ") + wanted.at(i) +
                          QStringLiteral(" in ") + order;
    }
    return faults;
}

// The windows other than the walked ones that showed (a menu's or a
// drop-down's popup and a tip aside): a part of a page shown before it was
// put in the page opens as a window of its own for a moment, and takes the
// keys from the app's window (on the offscreen platform for good).
class RouteKeysOtherWindows : public QObject
{
public:
    RouteKeysOtherWindows() { qApp->installEventFilter(this); }

    // What showed since the last call, by class and name.
    QStringList take() { return std::exchange(m_shown, {}); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        const auto *widget = static_cast<QWidget *>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && widget->objectName() != u"routeKeysWindow" && type != Qt::Popup &&
            type != Qt::ToolTip)
            m_shown << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('/') + widget->objectName();
        return false;
    }

private:
    QStringList m_shown;
};

// The demo business, the shop or the restaurant, restored as its owner and
// shown through the router in a window of 1024x700.
class RouteKeysApp
{
public:
    enum class Demo { shop, restaurant };

    explicit RouteKeysApp(Demo demo)
    {
        if (demo == Demo::shop)
            seedDemoRecords(s.f.fake, s.f.ownerId);
        else
            seedDemoRestaurantBusiness(s.f.fake, s.f.ownerId);
        waitTask(s.f.db->restoreFromCloud(Business::fromJson(s.f.fake.business()), s.f.restoringOwner(), false));
        s.f.db->setSession(s.f.ownerId);
        s.start();
        router = s.makeRouter();
        registerScreens(*router);
        window.setObjectName(QStringLiteral("routeKeysWindow"));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(router->view());
        window.resize(1024, 700);
        window.show();
        activate();
        router->start();
        started = QTest::qWaitFor([this] { return router->location() == QStringLiteral("/home"); }, 20000);
        // The alert of the items about to expire, shown once the shell has
        // read them (late on a loaded machine), is answered first.
        (void)QTest::qWaitFor([this] { return router->shell() && router->shell()->expiryChecked(); }, 20000);
        if (sheet(0))
            closeSheets();
        activate();
    }

    // The window made the active one again (a sheet's dialog or a popup
    // may have taken that); whether it is.
    bool activate()
    {
        if (window.isActiveWindow())
            return true;
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // Goes to `path` and waits until what the screen reads has arrived and
    // its controls are made: the screen shown, or null.
    QWidget *go(const QString &path)
    {
        closeSheets();
        router->go(path);
        if (!QTest::qWaitFor([] { return runningActions() == 0; }, 20000))
            return nullptr;
        QWidget *screen = router->currentScreen();
        if (!screen)
            return nullptr;
        (void)QTest::qWaitFor([&] { return routeKeysFirstStop(screen) != nullptr && runningActions() == 0; }, 5000);
        QCoreApplication::processEvents();
        activate();
        return screen;
    }

    // The open sheet on top, once one is (at most `ms`), else null.
    BottomSheet *sheet(int ms = 5000)
    {
        BottomSheet *top = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                top = nullptr;
                for (BottomSheet *each : window.findChildren<BottomSheet *>())
                    if (each->isOpen() && each->isVisible())
                        top = each; // made later, laid over the earlier
                return top != nullptr;
            },
            ms);
        return top;
    }

    // Closes every open sheet, the top one first, and waits for the work
    // their answers started.
    void closeSheets()
    {
        for (int guard = 0; guard < 10; ++guard) {
            BottomSheet *top = sheet(0);
            if (!top)
                break;
            top->finish(false);
            QCoreApplication::processEvents();
        }
        (void)QTest::qWaitFor([this] { return settled(); }, 10000);
    }

    // Whether no work runs but the taps that wait for a page opened over
    // the tab's screen (its answer comes when it closes) or for an open
    // sheet: a place opened that way is settled while it shows.
    bool settled()
    {
        int awaited = 0;
        for (BottomSheet *each : window.findChildren<BottomSheet *>())
            if (each->isOpen() && each->isVisible())
                ++awaited;
        // (The router marks a page whose opener awaits its answer.)
        for (QWidget *each : window.findChildren<QWidget *>())
            if (each->property("tovraPageAnswer").value<QObject *>())
                ++awaited;
        return runningActions() <= awaited;
    }

    ScreenFixture s;
    std::unique_ptr<Router> router;
    QWidget window;
    bool started = false;
    // What a row's opening found wrong on its way (the keys after a step).
    QStringList notes;
    // Windows of their own shown meanwhile, each a fault.
    RouteKeysOtherWindows others;
};

// Gives `control` the keys as Tab does and presses Enter on it, as a user
// at the keyboard opens what it opens.
void routeKeysEnter(QWidget *control)
{
    routeKeysGiveKeys(control);
    QTest::keyClick(control, Qt::Key_Return);
}

// The widget under `root` named `name` (object or accessible name; a name
// ending in "*": its beginning), once it shows (at most 5 s), else null.
QWidget *routeKeysFind(QWidget *root, const QString &name)
{
    QWidget *found = nullptr;
    const bool prefix = name.endsWith(QLatin1Char('*'));
    const QString start = prefix ? name.chopped(1) : name;
    const auto named = [&](const QString &text) { return prefix ? text.startsWith(start) : text == name; };
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : root->findChildren<QWidget *>())
                if ((named(w->objectName()) || named(w->accessibleName())) && w->isVisible()) {
                    found = w;
                    return true;
                }
            return false;
        },
        5000);
    return found;
}

// The widget under `root` named `name`, once it shows and takes input
// (a form made again while it loads makes it anew), else null.
QWidget *routeKeysReady(QWidget *root, const QString &name)
{
    QPointer<QWidget> found;
    (void)QTest::qWaitFor(
        [&] {
            found = routeKeysFind(root, name);
            return found && found->isEnabled();
        },
        5000);
    QCoreApplication::processEvents();
    return found && found->isEnabled() && found->isVisible() ? found.data() : nullptr;
}

// The button of the title bar's action named `action` on `screen`, once it shows.
QWidget *routeKeysBarButton(QWidget *screen, const QString &action)
{
    QWidget *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (auto *button : screen->findChildren<QToolButton *>())
                if (button->defaultAction() && button->defaultAction()->objectName() == action && button->isVisible()) {
                    found = button;
                    return true;
                }
            return false;
        },
        5000);
    return found;
}

// Whether the keys, after `step`, are on a control that shows them: marked
// as the keyboard's, and ringed unless a field (its own edge); else what is
// wrong, in the app's notes. `where` (a name's beginning) is where they
// should be, when said.
void routeKeysShown(RouteKeysApp &a, const QString &step, const QString &where = {})
{
    QWidget *focused = nullptr;
    const auto there = [&] { return where.isEmpty() || routeKeysName(focused).startsWith(where); };
    (void)QTest::qWaitFor(
        [&] {
            focused = QApplication::focusWidget();
            return focused && there() && focused->property("keyboardFocus").toBool();
        },
        10000);
    if (!focused) {
        a.notes << step + QStringLiteral(": the keys are nowhere");
        return;
    }
    const QString name = routeKeysName(focused);
    if (!there())
        a.notes << step + QStringLiteral(": the keys are on ") + name + QStringLiteral(", not ") + where;
    if (!focused->property("keyboardFocus").toBool())
        a.notes << step + QStringLiteral(": ") + name + QStringLiteral(" has the keys unmarked");
    else if (!routeKeysIsField(focused) && !keyring::shown(focused))
        a.notes << step + QStringLiteral(": ") + name + QStringLiteral(" shows no ring");
}

// Presses `key` where the keys are, as a user at the keyboard does; false
// (and said in the app's notes) when they are nowhere.
bool routeKeysPress(RouteKeysApp &a, Qt::Key key, const QString &step)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused) {
        a.notes << step + QStringLiteral(": the keys are nowhere");
        return false;
    }
    QTest::keyClick(focused, key);
    return true;
}

enum class RouteKeysWait { idle, settled };
enum class RouteKeysBack { back, keysNowhere, failed };

// Waits for the preview an act opened, leaves it by Escape where the keys
// are (as a user at the keyboard does) and waits to be back on `screen`,
// with nothing running (`idle`) or only taps awaiting their pages
// (`settled`). `keysNowhere` is said in the app's notes.
RouteKeysBack routeKeysLeavePreview(RouteKeysApp &a, QWidget *screen, const QString &preview, RouteKeysWait wait)
{
    if (!QTest::qWaitFor([&] { return routeKeysFind(&a.window, QStringLiteral("reportPreview")); }, 10000))
        return RouteKeysBack::failed;
    if (!routeKeysPress(a, Qt::Key_Escape, preview))
        return RouteKeysBack::keysNowhere;
    const bool back = QTest::qWaitFor(
        [&] {
            return a.router->currentScreen() == screen &&
                   (wait == RouteKeysWait::settled ? a.settled() : runningActions() == 0);
        },
        10000);
    return back ? RouteKeysBack::back : RouteKeysBack::failed;
}

// A picture of the window with the walk's stop named `name` holding the
// keys (then `tabs` presses of Tab on), to look at its ring:
// route_keys_<shot>.png.
void routeKeysRingShot(const RouteKeysWalk &walk, const QString &name, const QString &shot, int tabs = 0)
{
    for (QWidget *stop : walk.stops)
        if (routeKeysName(stop).startsWith(name)) {
            routeKeysGiveKeys(stop);
            for (int i = 0; i < tabs; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            shots::save(*stop->window(), QStringLiteral("route_keys_") + shot);
            return;
        }
}

// The item detail sheet of "Indomie Chicken 70g" (two batches), opened by
// Enter on its card in the stock list: its body.
QWidget *routeKeysItemDetail(RouteKeysApp &a, QWidget *screen)
{
    auto *search = qobject_cast<QLineEdit *>(routeKeysFind(screen, QStringLiteral("stockSearch")));
    auto *list = qobject_cast<CardList *>(routeKeysFind(screen, QStringLiteral("stockList")));
    if (!search || !list)
        return nullptr;
    search->clear();
    QTest::keyClicks(search, QStringLiteral("Indomie"));
    if (!QTest::qWaitFor([list] { return list->model()->rowCount() == 1; }, 5000))
        return nullptr;
    routeKeysEnter(list);
    BottomSheet *sheet = a.sheet();
    return sheet ? sheet->body() : nullptr;
}

// ---- the look of the ring and the order of forms ---------------------------

int routeKeysColourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

QRgb routeKeysMostCommon(const QHash<QRgb, int> &counts)
{
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    return most;
}

// What is wrong with a ring, from a picture with it and one without: drawn
// in another colour than the theme's for what it goes round (amber; over an
// amber or red fill the white band that parts the amber ring from it, which
// is what changes there); empty when right.
QString routeKeysRingColourIn(const QImage &ringed, const QImage &plain)
{
    if (ringed.size() != plain.size())
        return QStringLiteral(" changes its size when ringed (%1x%2, %3x%4 without): the layout jumps")
            .arg(ringed.width())
            .arg(ringed.height())
            .arg(plain.width())
            .arg(plain.height());
    QHash<QRgb, int> drawn;
    QHash<QRgb, int> under;
    for (int y = 0; y < ringed.height(); ++y)
        for (int x = 0; x < ringed.width(); ++x) {
            const QRgb with = ringed.pixel(x, y) | 0xFF000000u;
            const QRgb without = plain.pixel(x, y) | 0xFF000000u;
            if (with != without) {
                ++drawn[with];
                ++under[without];
            }
        }
    if (drawn.isEmpty())
        return QStringLiteral(" shows no ring");
    const QRgb colour = routeKeysMostCommon(drawn);
    const QRgb over = routeKeysMostCommon(under);
    if (theme::keyRingParted(over)) {
        // Over an amber fill only the band changes what shows (the ring is
        // the fill's colour); over a red one the amber ring as well.
        int band = 0;
        int all = 0;
        for (auto it = drawn.cbegin(); it != drawn.cend(); ++it) {
            all += it.value();
            if (routeKeysColourDistance(it.key(), theme::white) <= 90)
                band += it.value();
        }
        if (band * 8 < all)
            return QStringLiteral(" is ringed in %1 over %2, not parted from it by the theme's white band")
                .arg(theme::css(colour), theme::css(over));
        return {};
    }
    const QRgb wanted = theme::keyRingOn(over);
    if (routeKeysColourDistance(colour, wanted) > 90)
        return QStringLiteral(" is ringed in %1 over %2, not the theme's %3")
            .arg(theme::css(colour), theme::css(over), theme::css(wanted));
    return {};
}

QString routeKeysRingColourFault(QWidget *stop)
{
    const bool was = stop->property("keyboardFocus").toBool();
    keyring::setMarked(stop, true);
    const QImage ringed = stop->grab().toImage();
    keyring::setMarked(stop, false);
    const QImage plain = stop->grab().toImage();
    keyring::setMarked(stop, was);
    return routeKeysRingColourIn(ringed, plain);
}

// The same of the action of a card that holds the keys.
QString routeKeysCardActionRingFault(CardList *list)
{
    const bool was = list->property("keyboardFocus").toBool();
    keyring::setMarked(list, true);
    const QImage ringed = list->viewport()->grab().toImage();
    keyring::setMarked(list, false);
    const QImage plain = list->viewport()->grab().toImage();
    keyring::setMarked(list, was);
    return routeKeysRingColourIn(ringed, plain);
}

// How many pixels of `image` near its edge (within 3) are in the ring's
// amber, and how many there are.
std::pair<int, int> routeKeysAmberEdge(const QImage &image)
{
    int edge = 0;
    int amber = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (x > 2 && y > 2 && x < image.width() - 3 && y < image.height() - 3)
                continue;
            ++edge;
            if (routeKeysColourDistance(image.pixel(x, y), theme::accent) < 90)
                ++amber;
        }
    return {amber, edge};
}

// A field with the keys shows its amber edge.
bool routeKeysFieldEdgeShown(QWidget *field)
{
    const auto [amber, edge] = routeKeysAmberEdge(field->grab().toImage());
    return amber * 4 > edge;
}

// A chosen control without the keys that wears an amber edge, as the ring.
bool routeKeysLooksRinged(QWidget *stop)
{
    const bool was = stop->property("keyboardFocus").toBool();
    keyring::setMarked(stop, false);
    const auto [amber, edge] = routeKeysAmberEdge(stop->grab().toImage());
    keyring::setMarked(stop, was);
    return amber * 3 > edge;
}

// Each stop of the walk given the keys: ringed in the theme's colour (a
// field: its amber edge); a chosen one (a type tile, a segment), without
// the keys, unlike the ring.
QStringList routeKeysRingLookFaults(const RouteKeysWalk &walk, const QString &where)
{
    QStringList faults;
    QSet<QWidget *> seen;
    for (QWidget *stop : walk.stops) {
        if (seen.contains(stop) || qobject_cast<CardList *>(stop) || !stop->isVisible())
            continue;
        seen.insert(stop);
        const QString name = where + QStringLiteral(": ") + routeKeysName(stop);
        routeKeysGiveKeys(stop);
        if (routeKeysIsField(stop)) {
            if (!routeKeysFieldEdgeShown(stop))
                faults << name + QStringLiteral(" shows no amber edge with the keys");
        } else if (const QString wrong = routeKeysRingColourFault(stop); !wrong.isEmpty()) {
            faults << name + wrong;
        }
    }
    for (QWidget *stop : std::as_const(seen))
        if (stop->property("selected").toBool() || stop->property("chosen").toBool()) {
            stop->clearFocus();
            if (routeKeysLooksRinged(stop))
                faults << where + QStringLiteral(": ") + routeKeysName(stop) +
                              QStringLiteral(" is chosen and wears the ring's amber edge without the keys");
        }
    return faults;
}

// Stops one after the other in the same scrolled form come in the order it
// reads: each below the one before, or beside it to its right.
QStringList routeKeysReadingOrderFaults(const RouteKeysWalk &walk, const QString &where)
{
    QStringList faults;
    const auto contentOf = [](QWidget *stop) -> QWidget * {
        for (QWidget *up = stop->parentWidget(); up; up = up->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(up))
                return scroll->widget();
        return nullptr;
    };
    for (qsizetype i = 1; i < walk.stops.size(); ++i) {
        QWidget *before = walk.stops.at(i - 1);
        QWidget *after = walk.stops.at(i);
        QWidget *content = contentOf(after);
        if (!content || content != contentOf(before) || before == after || !before->isVisible() || !after->isVisible())
            continue;
        const QRect a(before->mapTo(content, QPoint(0, 0)), before->size());
        const QRect b(after->mapTo(content, QPoint(0, 0)), after->size());
        const bool sameRow = a.top() < b.bottom() && b.top() < a.bottom();
        if (sameRow ? b.left() <= a.left() : b.top() < a.top())
            faults << where + QStringLiteral(": ") + walk.names.at(i) + QStringLiteral(" comes after ") +
                          walk.names.at(i - 1) + QStringLiteral(", though it reads before it");
    }
    return faults;
}

// The screen of `name` made in the app's window (a page opened over the
// route), once it shows.
QWidget *routeKeysPage(RouteKeysApp &a, const QString &name)
{
    QWidget *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : a.window.findChildren<QWidget *>(name))
                if (w->isVisible())
                    found = w;
            return found != nullptr && a.settled();
        },
        10000);
    return found;
}

// Closes the sheets, then leaves each page named `name` open in the app's
// window by its ‹, as a user does; the tap that opened it ends with it.
void routeKeysLeavePages(RouteKeysApp &a, const QString &name)
{
    a.closeSheets();
    for (QWidget *page : a.window.findChildren<QWidget *>(name)) {
        QPointer<QWidget> kept = page;
        auto *back = page->findChild<QToolButton *>(QStringLiteral("titleBarBack"));
        if (!back || !back->isVisible())
            continue;
        QTest::mouseClick(back, Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return !kept || !kept->isVisible(); }, 5000);
    }
    (void)QTest::qWaitFor([&a] { return a.settled(); }, 10000);
}

// Lays the window out at both sizes, as the row's pictures do, and makes it
// the active one again: the offscreen platform may stop counting it active
// while a page lays out, and the keys would then go nowhere. Whether it is.
bool routeKeysSettledAndActive(RouteKeysApp &a)
{
    for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
        a.window.resize(size);
        QCoreApplication::processEvents();
    }
    (void)QTest::qWaitFor([&a] { return a.settled(); }, 5000);
    return a.activate();
}

// Gives the first stop of `root` the keys, so that a walk reads it from its top.
QWidget *routeKeysFromTop(RouteKeysApp &a, QWidget *root)
{
    if (!root || !routeKeysSettledAndActive(a))
        return nullptr;
    QWidget *first = routeKeysFirstStop(root);
    if (!first)
        return nullptr;
    routeKeysGiveKeys(first);
    return root;
}

// What the last of the rows below opened, to walk again.
QPointer<QWidget> &routeKeysOpenedRoot()
{
    static QPointer<QWidget> root;
    return root;
}

QWidget *routeKeysOpened(QWidget *root)
{
    routeKeysOpenedRoot() = root;
    return root;
}

// The row's walk, or, when the window stopped being the active one during
// it (the offscreen platform takes that away as a page makes a native part
// of itself: the keys then go nowhere), the walk again from the top of what
// the row opened, once the window is active, until one ends with it active.
RouteKeysWalk routeKeysWholeWalk(RouteKeysApp &a, const RouteKeysWalk &walk, const QString &where)
{
    RouteKeysWalk whole = walk;
    for (int tries = 0; tries < 3 && (whole.names.isEmpty() || !a.window.isActiveWindow()); ++tries) {
        QWidget *root = routeKeysOpenedRoot();
        if (!root || !routeKeysFromTop(a, root))
            break;
        whole = routeKeysWalk(root, where);
    }
    return whole;
}

// A row's opener whose root a walk may begin again from. One that fails
// leaves the pages it opened: the tap that opened one runs on while it is
// open, and the next row's route would wait for it.
std::function<QWidget *(RouteKeysApp &, QWidget *)> routeKeysOpening(std::function<QWidget *(RouteKeysApp &, QWidget *)> open)
{
    return [open](RouteKeysApp &a, QWidget *screen) {
        QWidget *root = routeKeysOpened(open(a, screen));
        if (!root)
            for (const QString &page : {QStringLiteral("produceScreen"), QStringLiteral("rawMaterialsScreen"),
                                        QStringLiteral("contentGeneratorScreen")})
                routeKeysLeavePages(a, page);
        return root;
    };
}

// A row's check made on the whole walk, its faults added when walked again.
std::function<QStringList(RouteKeysApp &, const RouteKeysWalk &)>
routeKeysOnWholeWalk(std::function<QStringList(RouteKeysApp &, const RouteKeysWalk &)> check)
{
    return [check](RouteKeysApp &a, const RouteKeysWalk &first) {
        const RouteKeysWalk walk = routeKeysWholeWalk(a, first, QString::fromUtf8(QTest::currentDataTag()));
        const QStringList again = walk.names == first.names ? QStringList() : walk.faults;
        return again + check(a, walk);
    };
}

// The row of `list` whose card offers the action `action`, once one
// does (at most 5 s), else -1.
int routeKeysRowWith(CardList *list, const QString &action)
{
    int found = -1;
    (void)QTest::qWaitFor(
        [&] {
            for (int row = 0; row < list->model()->rowCount(); ++row)
                for (const CardAction &each : list->cardDelegate()->contentOf(list->model()->index(row, 0)).actions)
                    if (each.name == action) {
                        found = row;
                        return true;
                    }
            return false;
        },
        5000);
    return found;
}

// Whether the card of `list` whose row has the key `key` offers the action
// `action`.
bool routeKeysCardOffers(CardList *list, const QString &key, const QString &action)
{
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (index.data(keyedListKeyRole).toString() != key)
            continue;
        for (const CardAction &each : list->cardDelegate()->contentOf(index).actions)
            if (each.name == action)
                return true;
    }
    return false;
}

// The keys on the action `action` of the card in `row` of `list`, reached
// by Tab from the card, and Enter on it.
bool routeKeysEnterAction(CardList *list, int row, const QString &action)
{
    routeKeysGiveKeys(list);
    list->setCurrentIndex(list->model()->index(row, 0));
    for (int press = 0; press < 6 && list->keyAction() != action; ++press)
        QTest::keyClick(list, Qt::Key_Tab);
    if (list->keyAction() != action)
        return false;
    QTest::keyClick(list, Qt::Key_Return);
    return true;
}

// A place walked by keys: where it is, what opens it (a sheet: the widget
// whose stops are walked, its body; none: the screen), and what more the
// walk must show.
struct RouteKeysRow
{
    RouteKeysApp::Demo demo = RouteKeysApp::Demo::shop;
    QString path;
    std::function<QWidget *(RouteKeysApp &, QWidget *screen)> open;
    std::function<QStringList(RouteKeysApp &, const RouteKeysWalk &)> check;
};

} // namespace

Q_DECLARE_METATYPE(RouteKeysRow)
Q_DECLARE_METATYPE(RouteKeysApp::Demo)

namespace {

// Whether the mouse opens `widget`: it shows the hand, which a control is
// given to say that a click on it does something (a card, a tile, a row
// with a chevron, a button), and it is shown and takes input.
bool routeKeysMouseOpens(const QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled() && widget->testAttribute(Qt::WA_SetCursor) &&
           widget->cursor().shape() == Qt::PointingHandCursor && !routeKeysIsField(widget);
}

// What takes the keys for `widget`: its focus proxy, the scrolled view of
// a port, else itself.
QWidget *routeKeysKeysOf(QWidget *widget)
{
    if (QWidget *proxy = widget->focusProxy())
        return proxy;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget()); area && area->viewport() == widget)
        return area;
    return widget;
}

// The widgets under `root` the mouse opens, in the order they were made.
QList<QWidget *> routeKeysOpeners(QWidget *root)
{
    QList<QWidget *> openers;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (routeKeysMouseOpens(w))
            openers << w;
    return openers;
}

// Gives `stop` the keys as Tab does and presses Return on it: whether it
// took the key itself, rather than letting it go to what holds it.
bool routeKeysTakesEnter(QWidget *stop)
{
    routeKeysGiveKeys(stop);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier); // accepted unless passed on
    static_cast<QObject *>(stop)->event(&press);
    if (stop->isVisible()) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        static_cast<QObject *>(stop)->event(&release);
    }
    return press.isAccepted();
}

// Every widget the mouse opens under the place `place` gives is a Tab stop,
// and one that is not a button (a button's Enter is the window's, pressing
// the focused button) answers Return itself. Each is pressed in turn:
// `place` gives the place again as it was (what the Enter opened closed, or
// the place made anew), or null when it cannot.
QStringList routeKeysOpenerFaults(RouteKeysApp &a, const std::function<QWidget *()> &place, const QString &where,
                                  int *checked = nullptr)
{
    QStringList faults;
    for (int i = 0;; ++i) {
        QWidget *root = place();
        if (!root) {
            faults << where + QStringLiteral(": not shown again after an Enter");
            break;
        }
        const QList<QWidget *> openers = routeKeysOpeners(root);
        if (i >= openers.size())
            break;
        QWidget *opener = openers.at(i);
        QWidget *stop = routeKeysKeysOf(opener);
        const QString name = where + QStringLiteral(": ") + routeKeysName(opener);
        if (checked)
            ++*checked;
        if (!(stop->focusPolicy() & Qt::TabFocus)) {
            faults << name + QStringLiteral(" opens by the mouse but is no Tab stop");
            continue;
        }
        if (qobject_cast<QAbstractButton *>(stop))
            continue;
        BottomSheet *sheetBefore = a.sheet(0);
        QWidget *screenBefore = a.router->currentScreen();
        // The place itself may be opened by an action that runs on while it
        // is shown: what the Enter started is counted from there.
        const int runningBefore = runningActions();
        if (!routeKeysTakesEnter(stop))
            faults << name + QStringLiteral(" opens by the mouse but does not answer Enter");
        // What it opened (a sheet, a screen) is on its way.
        (void)QTest::qWaitFor(
            [&] {
                return runningActions() <= runningBefore || a.sheet(0) != sheetBefore ||
                       a.router->currentScreen() != screenBefore;
            },
            2000);
        QCoreApplication::processEvents();
    }
    return faults;
}

// The place `root` of the app shown again for the next Enter: the sheets
// laid over it closed; when it went (another screen shown, its sheet
// closed), made anew by `remake`.
QWidget *routeKeysPlaceAgain(RouteKeysApp &a, QPointer<QWidget> &root, const std::function<QWidget *()> &remake)
{
    bool closed = false;
    for (int guard = 0; guard < 10 && root; ++guard) {
        BottomSheet *top = a.sheet(0);
        if (!top || top->isAncestorOf(root))
            break;
        top->finish(false);
        closed = true;
        QCoreApplication::processEvents();
    }
    // The work of what closed ends (a sheet's own opening runs on while it
    // is open).
    const int running = runningActions();
    if (closed)
        (void)QTest::qWaitFor([&] { return runningActions() < running || runningActions() == 0; }, 2000);
    QWidget *screen = a.router->currentScreen();
    BottomSheet *top = a.sheet(0);
    const bool shown = root && root->isVisible() &&
                       ((screen && (screen == root || screen->isAncestorOf(root))) || (top && top->isAncestorOf(root)));
    if (!shown) {
        a.closeSheets();
        root = remake();
        a.notes.clear();
    }
    a.activate();
    return root;
}

// ---- the sheets and pages the routes open -----------------------------------

// While it lives, printing asks nothing and is cancelled.
struct RouteKeysNoPrinting
{
    RouteKeysNoPrinting() { pdf::setPrintDialogHook([](QPrinter &) { return false; }); }
    ~RouteKeysNoPrinting() { pdf::setPrintDialogHook({}); }
    RouteKeysNoPrinting(const RouteKeysNoPrinting &) = delete;
    RouteKeysNoPrinting &operator=(const RouteKeysNoPrinting &) = delete;
};

// A widget of a place pressed to open what it opens, and which of its
// parts: a card list's first card (no part) or one of its actions, or an
// entry of the menu a button pops up.
struct RouteKeysOpener
{
    QPointer<QWidget> widget;
    QString part;

    QString name() const
    {
        return widget ? routeKeysName(widget) + (part.isEmpty() ? QString() : QLatin1Char('#') + part) : QString();
    }
};

// What a place's openers are pressed for, to open what they open: first
// each card list's first card and its actions, then the widgets the mouse
// opens (a tile, a card, a chevron row, a button), each followed by the
// entries of the menu it popped up when pressed before (`menus`, by the
// opener's name), but the title bar's ‹ and the footer's tabs, which only
// go elsewhere.
QList<RouteKeysOpener> routeKeysSheetOpeners(QWidget *root, const QHash<QString, QStringList> &menus)
{
    QList<RouteKeysOpener> openers;
    for (CardList *list : root->findChildren<CardList *>()) {
        if (!list->isVisible() || !list->isEnabled() || !list->model() || list->model()->rowCount() == 0)
            continue;
        openers << RouteKeysOpener{list, {}};
        for (const CardAction &action : list->cardDelegate()->contentOf(list->model()->index(0, 0)).actions)
            openers << RouteKeysOpener{list, action.name};
    }
    for (QWidget *w : routeKeysOpeners(root)) {
        if (w->objectName() == u"titleBarBack" || (w->parentWidget() && w->parentWidget()->inherits("AppFooterNav")))
            continue;
        openers << RouteKeysOpener{w, {}};
        for (const QString &entry : menus.value(openers.last().name()))
            openers << RouteKeysOpener{w, entry};
    }
    return openers;
}

// The place `root` shown again as routeKeysPlaceAgain shows it, the sheets
// laid over it closed first, the top one first, until only the work that
// awaits an open sheet or page runs.
QWidget *routeKeysSheetPlaceAgain(RouteKeysApp &a, QPointer<QWidget> &root, const std::function<QWidget *()> &remake)
{
    bool closed = false;
    for (int guard = 0; guard < 10 && root; ++guard) {
        BottomSheet *top = a.sheet(0);
        if (!top || top->isAncestorOf(root))
            break;
        top->finish(false);
        closed = true;
        QCoreApplication::processEvents();
    }
    if (closed)
        (void)QTest::qWaitFor([&a] { return a.settled(); }, 5000);
    return routeKeysPlaceAgain(a, root, remake);
}

// The name of a menu's entry: its object name, else its text.
QString routeKeysEntryName(const QAction *action)
{
    return action->objectName().isEmpty() ? action->text() : action->objectName();
}

// Presses `opener` as a user does (a click; a card, Return with the keys on
// it, or on its action; a menu's entry, chosen from the menu its button
// pops up) and waits for what it opened: the body of a sheet laid over the
// place, or a page laid over its screen (the location unchanged), once
// what it reads has arrived; null when it opened nothing
// (it did its work, or went to another route). A menu it popped up is
// closed, its entries' names put in `entries`.
QWidget *routeKeysPressOpener(RouteKeysApp &a, const RouteKeysOpener &opener, QStringList *entries = nullptr)
{
    if (!opener.widget)
        return nullptr;
    BottomSheet *sheetBefore = a.sheet(0);
    QWidget *screenBefore = a.router->currentScreen();
    const QString path = a.router->location();
    const int depth = a.router->depth();
    const int runningBefore = runningActions();
    a.activate();
    // Waiting for the window to be active runs the event loop: a place
    // made again meanwhile took the opener with it.
    if (!opener.widget)
        return nullptr;
    if (auto *list = qobject_cast<CardList *>(opener.widget.data())) {
        if (opener.part.isEmpty()) {
            routeKeysGiveKeys(list);
            list->setCurrentIndex(list->model()->index(0, 0));
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            routeKeysEnterAction(list, 0, opener.part);
        }
    } else {
        QTest::mouseClick(opener.widget, Qt::LeftButton);
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            QPointer<QAction> chosen;
            for (QAction *action : menu->actions())
                if (!action->isSeparator() && action->isEnabled() && action->isVisible() && !action->menu()) {
                    if (entries)
                        *entries << routeKeysEntryName(action);
                    if (routeKeysEntryName(action) == opener.part)
                        chosen = action;
                }
            menu->close();
            QCoreApplication::processEvents();
            a.activate();
            if (chosen)
                chosen->trigger();
        }
    }
    (void)QTest::qWaitFor(
        [&] {
            return a.sheet(0) != sheetBefore || a.router->currentScreen() != screenBefore ||
                   runningActions() <= runningBefore;
        },
        5000);
    (void)QTest::qWaitFor([&a] { return a.settled(); }, 5000);
    QCoreApplication::processEvents();
    a.activate();
    if (BottomSheet *top = a.sheet(0); top && top != sheetBefore)
        return top->body();
    QWidget *screen = a.router->currentScreen();
    return screen && screen != screenBefore && a.router->location() == path && a.router->depth() > depth ? screen
                                                                                                        : nullptr;
}

// What kind of place `root` is, to check each once: the sheet's or page's
// class and name, and the names of the widgets in it the mouse opens (a
// product's sheet is one kind for every product, one with batches
// another).
QString routeKeysPlaceKind(QWidget *root)
{
    QWidget *owner = root;
    for (QWidget *up = root; up; up = up->parentWidget())
        if (qobject_cast<BottomSheet *>(up)) {
            owner = up;
            break;
        }
    QStringList names;
    for (QWidget *w : routeKeysOpeners(root))
        names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    names.removeDuplicates();
    names.sort();
    return QString::fromLatin1(owner->metaObject()->className()) + QLatin1Char('/') + owner->objectName() +
           QStringLiteral(" | ") + names.join(QLatin1Char(','));
}

// What a walk of the sheets counts and keeps: the kinds of place checked
// already, the widgets checked and the places opened.
struct RouteKeysSheetsWalked
{
    QSet<QString> kinds;
    int checked = 0;
    int opened = 0;
};

// Every sheet and page the openers of the place `make` makes (a route's
// screen, a page over it) open, given the general check (each widget in
// it the mouse opens a Tab stop; one not a button answers Enter), each
// kind once; a page opened is walked the same way in its turn, `pages`
// deep. Each opener is pressed on the place as it shows; what it opened is
// closed (a sheet answered no; a page left) and the place made again when
// it went.
QStringList routeKeysSheetFaults(RouteKeysApp &a, const std::function<QWidget *()> &make, const QString &where,
                                 RouteKeysSheetsWalked &walked, int pages)
{
    QStringList faults;
    QPointer<QWidget> place = make();
    if (!place)
        return faults;
    const QString location = a.router->location();
    QHash<QString, QStringList> menus;
    // Pressed by name (a list made again after a press keeps its names):
    // the first not pressed yet, until none is left.
    QSet<QString> pressed;
    for (int presses = 0; presses < 300; ++presses) {
        QPointer<QWidget> root = routeKeysSheetPlaceAgain(a, place, make);
        if (!root || a.router->location() != location)
            break;
        // The window active before the openers are read, so that none is
        // made again under the press.
        a.activate();
        if (!root)
            continue;
        if (a.router->location() != location)
            break;
        const QList<RouteKeysOpener> openers = routeKeysSheetOpeners(root, menus);
        const auto next = std::find_if(openers.begin(), openers.end(),
                                       [&](const RouteKeysOpener &each) { return !pressed.contains(each.name()); });
        if (next == openers.end())
            break;
        const RouteKeysOpener opener = *next;
        const QString openerName = opener.name();
        pressed.insert(openerName);
        QStringList entries;
        QPointer<QWidget> inner = routeKeysPressOpener(a, opener, &entries);
        if (opener.part.isEmpty() && !entries.isEmpty())
            menus.insert(openerName, entries);
        if (!inner)
            continue;
        const QString kind = routeKeysPlaceKind(inner);
        if (walked.kinds.contains(kind))
            continue;
        walked.kinds.insert(kind);
        ++walked.opened;
        // The same opener on the place made again, when what it opened went.
        const auto reopen = [&a, make, menus, openerName]() -> QWidget * {
            QWidget *again = make();
            if (!again)
                return nullptr;
            for (const RouteKeysOpener &each : routeKeysSheetOpeners(again, menus))
                if (each.name() == openerName)
                    return routeKeysPressOpener(a, each);
            return nullptr;
        };
        const QString there = where + QStringLiteral(" › ") + openerName;
        const bool page = !qobject_cast<BottomSheet *>(inner->parentWidget());
        faults << routeKeysOpenerFaults(
            a, [&] { return routeKeysSheetPlaceAgain(a, inner, reopen); },
            there + QStringLiteral(" › ") + kind.section(QStringLiteral(" | "), 0, 0), &walked.checked);
        if (page && pages > 0)
            faults << routeKeysSheetFaults(a, reopen, there, walked, pages - 1);
    }
    a.closeSheets();
    return faults;
}


// The window made the active one again, when a step of a row took that
// away (the offscreen platform does, as a native child window is made):
// the keys given again as a sheet or screen gives them, when they lost
// their mark on the way.
void routeKeysActive(RouteKeysApp &a)
{
    const bool was = a.window.isActiveWindow();
    a.activate();
    QWidget *focused = QApplication::focusWidget();
    if (!was && focused && !focused->property("keyboardFocus").toBool()) {
        focused->clearFocus();
        focused->setFocus(Qt::PopupFocusReason);
    }
}

// The hub of the demo's warehouse, opened by Enter on its "🏭 Open Hub" on
// Locations: the hub, once it shows.
QWidget *routeKeysWarehouseHub(RouteKeysApp &a, QWidget *screen)
{
    QPushButton *open = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (auto *button : screen->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("🏭 Open Hub") && button->isVisible()) {
                    open = button;
                    return true;
                }
            return false;
        },
        5000);
    if (!open)
        return nullptr;
    routeKeysActive(a);
    routeKeysEnter(open);
    QWidget *hub = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            hub = a.router->currentScreen();
            return hub && hub->objectName() == u"warehouseHub" && routeKeysFirstStop(hub);
        },
        5000);
    routeKeysActive(a);
    return hub && hub->objectName() == u"warehouseHub" ? hub : nullptr;
}

// The warehouse's stock screen, opened by Enter on the hub's "Manage Stock"
// card, once what it reads has arrived.
QWidget *routeKeysWarehouseStock(RouteKeysApp &a, QWidget *screen)
{
    QWidget *hub = routeKeysWarehouseHub(a, screen);
    QWidget *manage = hub ? routeKeysFind(hub, QStringLiteral("Manage Stock")) : nullptr;
    if (!manage)
        return nullptr;
    routeKeysEnter(manage);
    QWidget *stock = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            stock = a.router->currentScreen();
            if (!stock || stock->objectName() != u"warehouseInventory" || runningActions() != 0)
                return false;
            auto *list = qobject_cast<CardList *>(routeKeysFind(stock, QStringLiteral("whStockList")));
            return list && list->model()->rowCount() > 0;
        },
        10000);
    routeKeysActive(a);
    return stock && stock->objectName() == u"warehouseInventory" ? stock : nullptr;
}

// A sheet of the warehouse's stock screen, opened by Enter on its button
// `button`: the sheet's body.
QWidget *routeKeysWarehouseSheet(RouteKeysApp &a, QWidget *screen, const QString &button)
{
    QWidget *stock = routeKeysWarehouseStock(a, screen);
    QWidget *opener = stock ? routeKeysFind(stock, button) : nullptr;
    if (!opener)
        return nullptr;
    routeKeysEnter(opener);
    BottomSheet *sheet = a.sheet();
    routeKeysActive(a);
    return sheet ? sheet->body() : nullptr;
}

// Stock shown on its Services view, by keys: Enter on the toggle's
// "Services" segment.
QWidget *routeKeysServices(RouteKeysApp &a, QWidget *screen)
{
    QWidget *segment = routeKeysFind(screen, QStringLiteral("segment_Services"));
    if (!segment)
        return nullptr;
    routeKeysActive(a);
    routeKeysEnter(segment);
    if (!routeKeysFind(screen, QStringLiteral("serviceTile")))
        return nullptr;
    return screen;
}

// In a warehouse sheet with the keys on its search (`search`), an item
// picked and added by keys alone: "Indomie" typed, Tab to its candidate,
// Enter, the quantity typed, Tab on to `add` (past `skip` fields), Enter.
// Where the keys are after each step goes to the app's notes; the sheet's
// body, with the line added, else null.
QWidget *routeKeysAddByKeys(RouteKeysApp &a, QWidget *body, const QString &search, const QString &quantity,
                            const QString &add, int skip)
{
    routeKeysActive(a);
    routeKeysShown(a, QStringLiteral("opened"), search);
    auto *field = qobject_cast<QLineEdit *>(routeKeysFind(body, search));
    if (!field)
        return nullptr;
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Indomie"));
    if (!routeKeysFind(body, QStringLiteral("pickCandidate")))
        return nullptr;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    routeKeysShown(a, QStringLiteral("Tab after the search"), QStringLiteral("pickCandidate"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    routeKeysShown(a, QStringLiteral("a candidate picked"), quantity);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    for (int i = 0; i <= skip; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    routeKeysShown(a, QStringLiteral("Tab after the quantity"), add);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (!routeKeysFind(body, QStringLiteral("whLineRow")))
        return nullptr;
    routeKeysShown(a, QStringLiteral("a line added"), search);
    return body;
}

// After an act, the keys back on what `where` names (as routeKeysShown),
// as a person sees them: on a control of the page shown, wholly in view,
// in the active window; and a Tab pressed as a keyboard presses it (given
// to the window, which hands it to what holds its keys) goes on to the
// next stop after it, not to the page's ‹ nor round to the side rail.
void routeKeysBackOn(RouteKeysApp &a, const QString &step, const QString &where)
{
    routeKeysShown(a, step, where);
    QWidget *focused = QApplication::focusWidget();
    QWidget *screen = a.router->currentScreen();
    if (!focused || !screen)
        return; // said already
    const QString name = routeKeysName(focused);
    if (!a.window.isActiveWindow())
        a.notes << step + QStringLiteral(": the window is not the active one");
    if (!screen->isAncestorOf(focused))
        a.notes << step + QStringLiteral(": the keys are on ") + name + QStringLiteral(", not on the page shown");
    else if (!routeKeysInView(focused))
        a.notes << step + QStringLiteral(": ") + name + QStringLiteral(" is not wholly in view");
    // A list's Tab goes through its cards' actions first.
    auto *list = qobject_cast<CardList *>(focused);
    const QString action = list ? list->keyAction() : QString();
    QWidget *next = list ? focused : nullptr;
    for (QWidget *w = focused->nextInFocusChain(); !next && w && w != focused; w = w->nextInFocusChain())
        if (a.window.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            next = w;
    QTest::keyClick(a.window.windowHandle(), Qt::Key_Tab);
    QWidget *now = QApplication::focusWidget();
    if (next && now != next)
        a.notes << step + QStringLiteral(": the next Tab goes to ") + (now ? routeKeysName(now) : QStringLiteral("nothing")) +
                       QStringLiteral(", not to ") + routeKeysName(next);
    else if (now != focused || (list && list->keyAction() != action))
        // Back where the act left them, for the pictures and the walk.
        QTest::keyClick(a.window.windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
}

// Whether `image`'s band along its edge (3 pixels deep) holds the ring's
// amber: an edge drawn as the ring is.
bool routeKeysEdgeAmber(const QImage &image)
{
    const QColor ring = QColor::fromRgba(theme::accent);
    const auto amber = [&](QRgb pixel) {
        const QColor c = QColor::fromRgba(pixel);
        return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue()) < 60;
    };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool edge = x < 3 || y < 3 || x >= image.width() - 3 || y >= image.height() - 3;
            if (edge && amber(image.pixel(x, y)))
                return true;
        }
    return false;
}

} // namespace

class TstRouteKeys : public QObject
{
    Q_OBJECT

    // One demo of each kind for all the walks: restoring one costs seconds.
    std::unique_ptr<RouteKeysApp> m_shop;
    std::unique_ptr<RouteKeysApp> m_restaurant;
    // The shop whose records the acts change, apart from the one walked.
    std::unique_ptr<RouteKeysApp> m_acted;

    RouteKeysApp &app(RouteKeysApp::Demo demo)
    {
        std::unique_ptr<RouteKeysApp> &kept = demo == RouteKeysApp::Demo::shop ? m_shop : m_restaurant;
        if (!kept)
            kept = std::make_unique<RouteKeysApp>(demo);
        return *kept;
    }

    // Walks the row's place: opened, walked from where the keys are, its
    // own checks, and its picture at both sizes.
    void walkRow(const RouteKeysRow &row, const QString &name, RouteKeysApp *on = nullptr)
    {
        RouteKeysApp &a = on ? *on : app(row.demo);
        QVERIFY(a.started);
        QWidget *screen = a.go(row.path);
        QVERIFY2(screen, qPrintable(row.path));
        // A sheet's opener waits for its answer: its action runs on.
        QWidget *root = row.open ? row.open(a, screen) : screen;
        QVERIFY2(root, qPrintable(name + QStringLiteral(": did not open")));
        // A row's own check may leave the place (and so delete it).
        QPointer<QWidget> place = root;
        QCoreApplication::processEvents();
        // As it opened, at both sizes.
        const QString shot = QStringLiteral("route_keys_") + QString(name).replace(QLatin1Char(' '), QLatin1Char('_'));
        shots::save(a.window, shot + QStringLiteral("_1024x700"));
        a.window.resize(1280, 800);
        shots::save(a.window, shot + QStringLiteral("_1280x800"));
        a.window.resize(1024, 700);
        QCoreApplication::processEvents();
        RouteKeysWalk walk = routeKeysWalk(root, name);
        walk.faults = a.notes + walk.faults;
        a.notes.clear();
        for (const QString &other : a.others.take())
            walk.faults << name + QStringLiteral(": shown as a window of its own: ") + other;
        if (row.check)
            walk.faults << row.check(a, walk);
        // Every widget of the place the mouse opens, a stop that answers Enter.
        walk.faults << routeKeysOpenerFaults(
            a,
            [&] {
                return routeKeysPlaceAgain(a, place, [&]() -> QWidget * {
                    QWidget *again = a.go(row.path);
                    return again && row.open ? row.open(a, again) : again;
                });
            },
            name);
        a.closeSheets();
        // A page the place was opened on, whose opener awaits its answer,
        // goes too: the next row waits for every action to end.
        for (int page = 0; page < 5 && !QTest::qWaitFor([] { return runningActions() == 0; }, 2000); ++page)
            a.router->pop();
        for (const QString &fault : std::as_const(walk.faults))
            qWarning("%s", qPrintable(fault));
        QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.names.join(QStringLiteral(", "))));
    }

private slots:
    void initTestCase() { theme::apply(*qApp); }
    void cleanupTestCase()
    {
        m_shop.reset();
        m_restaurant.reset();
        m_acted.reset();
    }

    // The demo owner's every route, at 1024x700. A screen the redirect
    // sends elsewhere is walked where it lands, once.
    void everyStopOfEveryRouteShowsTheRing()
    {
        RouteKeysApp &a = app(RouteKeysApp::Demo::shop);
        QVERIFY(a.started);
        QStringList faults;
        QStringList walked;
        int checked = 0;
        QSet<QWidget *> shellStops; // the rail's tabs: checked once
        QElapsedTimer clock;
        clock.start();
        for (const routing::Route &route : routing::routes()) {
            if (route.path == u"/splash" || route.path == u"/mode-choice" || route.path == u"/landing" ||
                route.path == u"/login")
                continue; // the signed-out screens: their own tests walk them
            QWidget *screen = a.go(route.path);
            QVERIFY2(screen || runningActions() == 0, qPrintable(route.path));
            if (!screen || walked.contains(a.router->location()))
                continue;
            walked << a.router->location();
            QVERIFY2(a.activate(), qPrintable(a.router->location() + QStringLiteral(": the window is not active")));
            QWidget *start = routeKeysFirstStop(screen);
            if (!start) {
                faults << a.router->location() + QStringLiteral(": no stop at all");
                continue;
            }
            routeKeysGiveKeys(start);
            const RouteKeysWalk walk = routeKeysWalk(screen, a.router->location(), &shellStops, 70);
            faults << walk.faults;
            for (const QString &other : a.others.take())
                faults << a.router->location() + QStringLiteral(": shown as a window of its own: ") + other;
            checked += walk.checked;
        }
        qInfo("walked %lld screens, %d stops, in %lld ms", qlonglong(walked.size()), checked, qlonglong(clock.elapsed()));
        QVERIFY2(walked.size() > 20, qPrintable(walked.join(QStringLiteral(", "))));
        for (const QString &fault : std::as_const(faults))
            qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 stops show no ring, the style's box, lie out "
                                                             "of view or keep the keys (above)").arg(faults.size())));
    }

    // Sign In's and Restore's PIN steps, reached by Enter after the phone
    // number: the keys on the pad's "1", ringed.
    void pinStepsReachedByKeysShowTheRing_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("sign in") << false;
        QTest::newRow("restore") << true;
    }
    void pinStepsReachedByKeysShowTheRing()
    {
        QFETCH(bool, restore);
        ScreenFixture s;
        s.f.db->saveBusiness(Business::fromJson(s.f.fake.business()));
        AppUser owner;
        owner.id = s.f.ownerId;
        owner.bizId = s.f.bizId;
        owner.name = QStringLiteral("Ada Obi");
        owner.phone = StoreFixture::ownerPhone;
        owner.pin = QStringLiteral("2580");
        owner.role = UserRole::owner;
        owner.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
        s.f.db->saveUser(owner);
        s.start();
        LoginScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QWidget *phone = routeKeysReady(&screen, QStringLiteral("phoneField"));
        QVERIFY(phone);
        QTRY_COMPARE(QApplication::focusWidget(), phone);
        if (restore) {
            QWidget *link = routeKeysReady(&screen, QStringLiteral("restoreLink"));
            QVERIFY(link);
            routeKeysEnter(link);
            phone = routeKeysReady(&screen, QStringLiteral("restorePhoneField"));
            QVERIFY(phone);
            QTRY_COMPARE(QApplication::focusWidget(), phone);
        }
        QTest::keyClicks(phone, StoreFixture::ownerPhone);
        QTest::keyClick(phone, Qt::Key_Return);
        auto *pad = qobject_cast<NumPad *>(routeKeysReady(&screen, restore ? QStringLiteral("restoreNumPad") : QStringLiteral("numPad")));
        QVERIFY(pad);
        QWidget *one = pad->keyButton(QStringLiteral("1"));
        QTRY_COMPARE(QApplication::focusWidget(), one);
        QTRY_VERIFY2(one->property("keyboardFocus").toBool(), "the keys on \"1\" unmarked");
        QVERIFY2(keyring::shown(one), "\"1\" shows no ring");
        screen.close();
        // A window of its own on purpose: not one the walks of the demos met.
        for (RouteKeysApp *walked : {m_shop.get(), m_restaurant.get(), m_acted.get()})
            if (walked)
                (void)walked->others.take();
    }

    // No rule for a control under the pointer draws it in the ring's amber,
    // in any area's rules: hover never looks like the keys.
    void noHoverTakesTheRingsColour()
    {
        const QString ring = theme::css(theme::accent);
        QStringList faults;
        for (const QString &rule : theme::styleSheet().split(QLatin1Char('}'), Qt::SkipEmptyParts)) {
            const qsizetype open = rule.indexOf(QLatin1Char('{'));
            if (open < 0)
                continue;
            const QString body = rule.mid(open);
            for (const QString &selector : rule.left(open).split(QLatin1Char(',')))
                if (selector.contains(QStringLiteral(":hover")) && !selector.contains(QStringLiteral("keyboardFocus")) &&
                    body.contains(ring, Qt::CaseInsensitive))
                    faults << selector.simplified();
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // A control under the resting pointer: hover draws no edge in the
    // ring's amber while the keys are elsewhere, and the ring shows once
    // the keys reach it (hover does not hide it).
    void hoverNeitherHidesNorCopiesTheRing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("control");
        QTest::newRow("menu tile") << "/menu" << "menuTile_reports";
        QTest::newRow("pipeline card") << "/production" << "pipelineCard";
        QTest::newRow("profile entry") << "/profile" << "staffEntry";
    }
    void hoverNeitherHidesNorCopiesTheRing()
    {
        QFETCH(QString, path);
        QFETCH(QString, control);
        RouteKeysApp &a = app(RouteKeysApp::Demo::shop);
        QVERIFY(a.started);
        QWidget *screen = a.go(path);
        QVERIFY2(screen, qPrintable(path));
        QWidget *stop = routeKeysReady(screen, control);
        QVERIFY2(stop, qPrintable(control));
        // The keys on another stop of the page, the pointer resting on this one.
        QWidget *other = routeKeysFirstStop(screen);
        if (other == stop)
            other = stop->nextInFocusChain();
        QVERIFY(other && other != stop);
        routeKeysGiveKeys(other);
        for (QWidget *up = stop->parentWidget(); up; up = up->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(up))
                scroll->ensureWidgetVisible(stop);
        QTest::mouseMove(stop, stop->rect().center());
        QTRY_VERIFY2(stop->underMouse(), "the pointer does not rest on it");
        QCoreApplication::processEvents();
        const QImage hovered = stop->grab().toImage();
        QVERIFY2(!routeKeysEdgeAmber(hovered), "hover alone draws an edge in the ring's amber");
        routeKeysGiveKeys(stop);
        QTRY_VERIFY(stop->property("keyboardFocus").toBool());
        QVERIFY(stop->underMouse());
        QVERIFY2(keyring::shown(stop), "under the pointer, the keys show no ring");
        QVERIFY2(routeKeysEdgeAmber(stop->grab().toImage()), "under the pointer, the ring is not amber");
        QTest::mouseMove(&a.window, QPoint(1, 1));
    }

    // Sheets and screens where the keys were found short, each opened as a
    // user opens it and walked: every stop one ring, wholly in view, in the
    // order the place reads in.
    void placesWalkedByKeys_data()
    {
        QTest::addColumn<RouteKeysRow>("row");
        using Demo = RouteKeysApp::Demo;

        // The item detail sheet, opened from the stock list: on its first
        // control, its batches' buttons ringed, "Close" last.
        QTest::newRow("item detail") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock"), routeKeysItemDetail,
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                QStringList faults = routeKeysOrderFaults(
                    walk, {QStringLiteral("batchAction/batchTransfer"), QStringLiteral("detailRecordLoss"),
                           QStringLiteral("detailEditItem"), QStringLiteral("linkButton/detailClose")},
                    QStringLiteral("item detail"));
                if (!walk.names.value(0).startsWith(QStringLiteral("batchAction/batchTransfer")))
                    faults << QStringLiteral("item detail: opens on ") + walk.names.value(0) +
                                  QStringLiteral(", not its first control, the first batch's ⇄");
                if (walk.names.count(QStringLiteral("batchAction/batchEdit")) != 2)
                    faults << QStringLiteral("item detail: a ✎ for each of the two batches");
                return faults;
            }};

        // Edit Item, from the item detail sheet: Tab leaves the description.
        QTest::newRow("edit item") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *detail = routeKeysItemDetail(a, screen);
                QWidget *edit = detail ? routeKeysFind(detail, QStringLiteral("detailEditItem")) : nullptr;
                if (!edit)
                    return nullptr;
                routeKeysEnter(edit);
                (void)QTest::qWaitFor([&] { return a.sheet(0) && a.sheet(0)->body() != detail; }, 5000);
                BottomSheet *sheet = a.sheet(0);
                return sheet && sheet->body() != detail ? sheet->body() : nullptr;
            },
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                return routeKeysOrderFaults(walk, {QStringLiteral("editName"), QStringLiteral("editDescription"),
                                                   QStringLiteral("editBarcode")},
                                            QStringLiteral("edit item"));
            }};

        // A sale's card: with the keys on its Print or Receipt, that alone
        // is ringed, not the card as well.
        QTest::newRow("sales card") << RouteKeysRow{
            Demo::shop, QStringLiteral("/sales"),
            [](RouteKeysApp &, QWidget *screen) -> QWidget * {
                QWidget *list = routeKeysFind(screen, QStringLiteral("salesList"));
                if (!list)
                    return nullptr;
                routeKeysGiveKeys(list);
                return screen;
            },
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                routeKeysRingShot(walk, QStringLiteral("salesList"), QStringLiteral("sales_card_print_ringed"), 1);
                return routeKeysOrderFaults(walk, {QStringLiteral("salesList#print"), QStringLiteral("salesList#receipt")},
                                            QStringLiteral("sales card"));
            }};

        // Stock: the category chips, under the search and above the list,
        // come between them, to Tab and to the arrow keys alike.
        QTest::newRow("stock chips") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock"),
            [](RouteKeysApp &, QWidget *screen) -> QWidget * {
                QWidget *search = routeKeysFind(screen, QStringLiteral("stockSearch"));
                if (!search || !routeKeysFind(screen, QStringLiteral("category_Drinks")))
                    return nullptr;
                routeKeysGiveKeys(search);
                return screen;
            },
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                QStringList faults = routeKeysOrderFaults(
                    walk, {QStringLiteral("stockSearch"), QStringLiteral("category_"), QStringLiteral("filterPill"),
                           QStringLiteral("stockList")},
                    QStringLiteral("stock chips"));
                QList<QWidget *> chips;
                QWidget *pill = nullptr;
                for (QWidget *stop : walk.stops) {
                    if (stop->objectName().startsWith(QStringLiteral("category_")))
                        chips << stop;
                    else if (stop->objectName() == u"filterPill")
                        pill = stop;
                }
                if (chips.size() < 2 || !pill)
                    return faults << QStringLiteral("stock chips: the chips or ⚙ not reached");
                const auto arrow = [&](QWidget *from, Qt::Key key, QWidget *to) {
                    routeKeysGiveKeys(from);
                    QTest::keyClick(from, key);
                    if (QApplication::focusWidget() != to)
                        faults << QStringLiteral("stock chips: an arrow from %1 goes to %2, not %3")
                                      .arg(routeKeysName(from), routeKeysName(QApplication::focusWidget()),
                                           routeKeysName(to));
                };
                arrow(chips.first(), Qt::Key_Right, chips.at(1));
                arrow(pill, Qt::Key_Left, chips.last());
                arrow(chips.last(), Qt::Key_Right, pill);
                return faults;
            }};

        // The counter with a line in the cart: the search row (its 📷 and
        // Retail/Wholesale), the chips, the tiles, the cart, then the
        // checkout as it reads: the pay buttons, then "Split payment" under them.
        QTest::newRow("counter") << RouteKeysRow{
            Demo::shop, QStringLiteral("/counter"),
            [](RouteKeysApp &, QWidget *screen) -> QWidget * {
                QWidget *search = routeKeysFind(screen, QStringLiteral("productSearch"));
                QWidget *tile = routeKeysFind(screen, QStringLiteral("tile_*"));
                if (!search || !tile)
                    return nullptr;
                routeKeysEnter(tile);
                if (!routeKeysFind(screen, QStringLiteral("linePlus")))
                    return nullptr;
                routeKeysGiveKeys(search);
                return screen;
            },
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                return routeKeysOrderFaults(
                    walk, {QStringLiteral("productSearch"), QStringLiteral("scanButton"), QStringLiteral("segment_Retail"),
                           QStringLiteral("segment_Wholesale"),
                           QStringLiteral("chip_"), QStringLiteral("tile_"), QStringLiteral("clearAllButton"),
                           QStringLiteral("line"), QStringLiteral("discountButton"), QStringLiteral("customerButton"),
                           QStringLiteral("payCashButton"), QStringLiteral("payPosButton"),
                           QStringLiteral("payTransferButton"), QStringLiteral("payCreditButton"),
                           QStringLiteral("splitButton")},
                    QStringLiteral("counter"));
            }};

        // The counter paid by keys: the keys back in the search, ringed;
        // the sale bar's 🖨 and Receipt one Tab each; Escape from the
        // receipt back in the search, not on 📷.
        QTest::newRow("counter paid") << RouteKeysRow{
            Demo::shop, QStringLiteral("/counter"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *tile = routeKeysFind(screen, QStringLiteral("tile_*"));
                if (!tile)
                    return nullptr;
                routeKeysEnter(tile);
                QWidget *cash = routeKeysFind(screen, QStringLiteral("payCashButton"));
                if (!cash)
                    return nullptr;
                routeKeysEnter(cash);
                if (!QTest::qWaitFor([] { return runningActions() == 0; }, 10000) ||
                    !routeKeysFind(&a.window, QStringLiteral("receiptShare")))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("paid"), QStringLiteral("productSearch"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                routeKeysShown(a, QStringLiteral("Tab after paying"), QStringLiteral("receiptPrint"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                routeKeysShown(a, QStringLiteral("Tab again"), QStringLiteral("receiptShare"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                // The receipt opens over the till; Escape closes it.
                if (!QTest::qWaitFor([screen] { return !screen->isAncestorOf(QApplication::focusWidget()); }, 5000))
                    return nullptr;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                (void)QTest::qWaitFor([] { return runningActions() == 0; }, 5000);
                routeKeysShown(a, QStringLiteral("Escape from the receipt"), QStringLiteral("productSearch"));
                return screen;
            },
            {}};

        // Screens opened by keys from the side rail and the title bar: the
        // keys on the screen show.
        QTest::newRow("opened by keys") << RouteKeysRow{
            Demo::shop, QStringLiteral("/counter"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *home = routeKeysBarButton(screen, QStringLiteral("shortcutAction"));
                if (!home)
                    return nullptr;
                routeKeysEnter(home);
                routeKeysShown(a, QStringLiteral("🏠 from the counter"));
                for (const QString &tab : {QStringLiteral("tabSales"), QStringLiteral("tabMenu")}) {
                    QWidget *button = routeKeysFind(&a.window, tab);
                    if (!button)
                        return nullptr;
                    routeKeysEnter(button);
                    (void)QTest::qWaitFor([] { return runningActions() == 0; }, 5000);
                    routeKeysShown(a, tab);
                }
                QWidget *profile = routeKeysFind(a.router->currentScreen(), QStringLiteral("menuTile_profile"));
                if (!profile)
                    return nullptr;
                routeKeysEnter(profile);
                (void)QTest::qWaitFor([&a] { return a.router->location() == u"/profile" && runningActions() == 0; }, 10000);
                routeKeysShown(a, QStringLiteral("Profile from the menu"));
                return a.router->currentScreen();
            },
            {}};

        // Cloud Sync: after Enter on "Sync Now" the keys stay on it.
        QTest::newRow("cloud sync") << RouteKeysRow{
            Demo::shop, QStringLiteral("/profile"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *sync = routeKeysFind(screen, QStringLiteral("syncNowButton"));
                if (!sync)
                    return nullptr;
                routeKeysEnter(sync);
                (void)QTest::qWaitFor([] { return runningActions() == 0; }, 10000);
                QTest::qWait(100);
                routeKeysShown(a, QStringLiteral("synced"), QStringLiteral("syncNowButton"));
                return screen;
            },
            {}};

        // Add Customer: its SMS box rings round its edge as a button does.
        QTest::newRow("add customer") << RouteKeysRow{
            Demo::shop, QStringLiteral("/customers"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *add = routeKeysBarButton(screen, QStringLiteral("addCustomerAction"));
                if (!add)
                    return nullptr;
                routeKeysEnter(add);
                BottomSheet *sheet = a.sheet();
                return sheet ? sheet->body() : nullptr;
            },
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                routeKeysRingShot(walk, QStringLiteral("customerConsent"), QStringLiteral("sms_box_ringed"));
                return routeKeysOrderFaults(walk, {QStringLiteral("customerConsent"), QStringLiteral("saveCustomer")},
                                            QStringLiteral("add customer"));
            }};

        // The restaurant's red "Close Day" with the keys: its amber ring is
        // parted from the red fill by a white band, as on an amber fill (the
        // demo's day is open until the rows after close it).
        QTest::newRow("red close day ringed") << RouteKeysRow{
            Demo::restaurant, QStringLiteral("/stock"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *banner = routeKeysFind(screen, QStringLiteral("dayBanner"));
                QWidget *button = banner ? routeKeysFind(banner, QStringLiteral("dayBannerButton")) : nullptr;
                if (!button || !QTest::qWaitFor([banner] { return banner->property("kind").toString() == u"open"; }, 5000))
                    return nullptr;
                routeKeysGiveKeys(button);
                QCoreApplication::processEvents();
                const QImage shot = button->grab().toImage();
                const int x = button->width() / 2;
                const QRgb ring = shot.pixel(x, 1);
                const QRgb band = shot.pixel(x, 3);
                const QRgb fill = shot.pixel(x, 7);
                if (routeKeysColourDistance(fill, theme::error) > 90)
                    a.notes << QStringLiteral("Close Day is not red but %1").arg(theme::css(fill));
                else if (routeKeysColourDistance(ring, theme::accent) > 90 ||
                         routeKeysColourDistance(band, theme::white) > 90)
                    a.notes << QStringLiteral("Close Day's ring is %1 then %2 over its red: not amber parted by white")
                                   .arg(theme::css(ring), theme::css(band));
                shots::save(a.window, QStringLiteral("route_keys_close_day_ringed"));
                return screen;
            },
            {}};

        // The restaurant's Close Day, then its Open Day: each field the keys
        // reach comes wholly into view; "Carry over" rings as the rest.
        for (const QString &day : {QStringLiteral("close day"), QStringLiteral("open day")})
            QTest::newRow(qPrintable(day)) << RouteKeysRow{
                Demo::restaurant, QStringLiteral("/stock"),
                [day](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                    QWidget *banner = routeKeysFind(screen, QStringLiteral("dayBanner"));
                    QWidget *button = banner ? routeKeysFind(banner, QStringLiteral("dayBannerButton")) : nullptr;
                    if (!button || !QTest::qWaitFor([banner] { return !banner->property("kind").toString().isEmpty(); }, 5000))
                        return nullptr;
                    // The demo's day is open: closed by keys before Open Day.
                    const bool toOpen = day == u"open day";
                    if (toOpen && banner->property("kind").toString() == u"open") {
                        routeKeysEnter(button);
                        BottomSheet *sheet = a.sheet();
                        QWidget *close = sheet ? routeKeysReady(sheet, QStringLiteral("closeDayButton")) : nullptr;
                        if (!close)
                            return nullptr;
                        routeKeysEnter(close);
                        QWidget *done = routeKeysFind(sheet, QStringLiteral("daySummaryDone"));
                        if (!done)
                            return nullptr;
                        routeKeysEnter(done);
                        if (!QTest::qWaitFor([banner] { return banner->property("kind").toString() == u"closed"; }, 5000))
                            return nullptr;
                    }
                    routeKeysEnter(button);
                    BottomSheet *sheet = a.sheet();
                    QWidget *confirm = sheet ? routeKeysReady(sheet, toOpen ? QStringLiteral("openDayButton")
                                                                            : QStringLiteral("closeDayButton"))
                                             : nullptr;
                    // Its form is made again as what it reads arrives: walked
                    // once the keys stay on its first field.
                    // The offscreen platform stops counting the window active as
                    // the form is made (a native child window): active again, the
                    // keys are given as the sheet gave them to its first field.
                    const bool wasActive = a.window.isActiveWindow();
                    a.activate();
                    QPointer<QWidget> first;
                    int still = 0;
                    (void)QTest::qWaitFor(
                        [&] {
                            QWidget *now = QApplication::focusWidget();
                            still = now && now == first && sheet->body()->isAncestorOf(now) ? still + 1 : 0;
                            first = now;
                            return still >= 10;
                        },
                        5000);
                    if (!wasActive && first && !first->property("keyboardFocus").toBool()) {
                        first->clearFocus();
                        first->setFocus(Qt::PopupFocusReason);
                    }
                    return confirm && still >= 10 ? sheet->body() : nullptr;
                },
                [day](RouteKeysApp &, const RouteKeysWalk &walk) {
                    QStringList faults;
                    routeKeysRingShot(walk, QStringLiteral("carryOver"), QStringLiteral("carry_over_ringed"));
                    if (day == u"close day" && !walk.names.contains(QStringLiteral("carryOver/Carry over")))
                        faults << QStringLiteral("close day: no \"Carry over\" reached in ") +
                                      walk.names.join(QStringLiteral(", "));
                    return faults;
                }};

        // Locations: the reports card, then each location's card before its
        // own actions, each a stop; Down from a card goes on as Tab does.
        QTest::newRow("locations") << RouteKeysRow{
            Demo::shop, QStringLiteral("/locations"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *reports = routeKeysFind(screen, QStringLiteral("Cascaded & Location Reports"));
                if (!reports || !routeKeysFind(screen, QStringLiteral("Apapa Warehouse")))
                    return nullptr;
                // The walk starts on "Operating as", above the cards.
                QWidget *switcher = routeKeysFind(screen, QStringLiteral("locationSwitcher"));
                if (!switcher)
                    return nullptr;
                routeKeysActive(a);
                routeKeysGiveKeys(switcher);
                return screen;
            },
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                QStringList faults = routeKeysOrderFaults(
                    walk, {QStringLiteral("locationCard/Cascaded & Location Reports"),
                           QStringLiteral("locationCard/Apapa Warehouse"), QStringLiteral("locationAction/🏭 Open Hub")},
                    QStringLiteral("locations"));
                for (QWidget *stop : walk.stops)
                    if (routeKeysName(stop) == u"locationCard/Cascaded & Location Reports") {
                        routeKeysGiveKeys(stop);
                        QTest::keyClick(stop, Qt::Key_Down);
                        if (QApplication::focusWidget() == stop)
                            faults << QStringLiteral("locations: Down on the reports card does nothing");
                    }
                routeKeysRingShot(walk, QStringLiteral("locationCard/Apapa"), QStringLiteral("location_card_ringed"));
                return faults;
            }};

        // The warehouse's hub, opened by keys from Locations: its "Manage
        // Stock" and "Audit Trail" cards are stops, in that order.
        QTest::newRow("warehouse hub") << RouteKeysRow{
            Demo::shop, QStringLiteral("/locations"), routeKeysWarehouseHub,
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                routeKeysRingShot(walk, QStringLiteral("hubCard/Manage Stock"), QStringLiteral("hub_manage_stock_ringed"));
                return routeKeysOrderFaults(walk, {QStringLiteral("hubCard/Manage Stock"), QStringLiteral("hubCard/Audit Trail")},
                                            QStringLiteral("warehouse hub"));
            }};

        // The warehouse's stock screen, opened by Enter on "Manage Stock":
        // its buttons, search, stock list and log, as it reads.
        QTest::newRow("warehouse stock") << RouteKeysRow{
            Demo::shop, QStringLiteral("/locations"), routeKeysWarehouseStock,
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                return routeKeysOrderFaults(walk, {QStringLiteral("receiveGoodsButton"), QStringLiteral("dispatchButton"),
                                                   QStringLiteral("whStockSearch"), QStringLiteral("whStockList"),
                                                   QStringLiteral("directionChip")},
                                            QStringLiteral("warehouse stock"));
            }};

        // Receive Goods, by keys from the warehouse's stock screen.
        QTest::newRow("warehouse receive") << RouteKeysRow{
            Demo::shop, QStringLiteral("/locations"),
            [](RouteKeysApp &a, QWidget *screen) {
                return routeKeysWarehouseSheet(a, screen, QStringLiteral("receiveGoodsButton"));
            },
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                return routeKeysOrderFaults(walk, {QStringLiteral("receiveSearch"), QStringLiteral("receiveNewProduct"),
                                                   QStringLiteral("receiveQty"), QStringLiteral("receiveCost"),
                                                   QStringLiteral("receiveAddLine"), QStringLiteral("supplierField"),
                                                   QStringLiteral("receiveNote"), QStringLiteral("receiveSubmit"),
                                                   QStringLiteral("sheetCancel")},
                                            QStringLiteral("warehouse receive"));
            }};

        // Dispatch, by keys from the warehouse's stock screen.
        QTest::newRow("warehouse dispatch") << RouteKeysRow{
            Demo::shop, QStringLiteral("/locations"),
            [](RouteKeysApp &a, QWidget *screen) {
                return routeKeysWarehouseSheet(a, screen, QStringLiteral("dispatchButton"));
            },
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                return routeKeysOrderFaults(walk, {QStringLiteral("destinationChip"), QStringLiteral("dispatchSearch"),
                                                   QStringLiteral("dispatchQty"), QStringLiteral("dispatchAddLine"),
                                                   QStringLiteral("dispatchNote"), QStringLiteral("dispatchSubmit"),
                                                   QStringLiteral("sheetCancel")},
                                            QStringLiteral("warehouse dispatch"));
            }};

        // Stock's Services: after the category chips, the service tiles,
        // each a stop; Enter on one opens "Edit Service", whose switch is
        // reached by keys.
        QTest::newRow("services") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock"), routeKeysServices,
            [](RouteKeysApp &a, const RouteKeysWalk &walk) {
                QStringList faults = routeKeysOrderFaults(
                    walk, {QStringLiteral("serviceSearch"), QStringLiteral("serviceCategory_"), QStringLiteral("serviceTile/")},
                    QStringLiteral("services"));
                routeKeysRingShot(walk, QStringLiteral("serviceTile/"), QStringLiteral("service_tile_ringed"));
                QWidget *tile = nullptr;
                for (QWidget *stop : walk.stops)
                    if (!tile && stop->objectName() == u"serviceTile")
                        tile = stop;
                if (!tile)
                    return faults;
                routeKeysActive(a);
                routeKeysEnter(tile);
                BottomSheet *sheet = a.sheet();
                if (!sheet)
                    return faults << QStringLiteral("services: Enter on a tile opens nothing");
                routeKeysActive(a);
                const RouteKeysWalk form = routeKeysWalk(sheet->body(), QStringLiteral("edit service"));
                faults << form.faults;
                faults << routeKeysOrderFaults(form, {QStringLiteral("serviceActive"), QStringLiteral("serviceSave")},
                                               QStringLiteral("edit service"));
                // The stock screen is kept: back on its products for the rows after.
                a.closeSheets();
                if (QWidget *products = routeKeysFind(a.router->currentScreen(), QStringLiteral("segment_Products")))
                    routeKeysEnter(products);
                return faults;
            }};

        // The counter with an empty cart: "Clear all" is no stop; emptied by
        // keys, the keys go on to the search.
        QTest::newRow("counter empty cart") << RouteKeysRow{
            Demo::shop, QStringLiteral("/counter"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *search = routeKeysFind(screen, QStringLiteral("productSearch"));
                QWidget *tile = routeKeysFind(screen, QStringLiteral("tile_*"));
                QWidget *clear = routeKeysFind(screen, QStringLiteral("clearAllButton"));
                if (!search || !tile || !clear)
                    return nullptr;
                routeKeysActive(a);
                routeKeysEnter(tile);
                if (!routeKeysFind(screen, QStringLiteral("linePlus")))
                    return nullptr;
                routeKeysEnter(clear);
                routeKeysShown(a, QStringLiteral("cart cleared"), QStringLiteral("productSearch"));
                return screen;
            },
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                QStringList faults;
                if (walk.names.contains(QStringLiteral("clearAllButton/Clear all")))
                    faults << QStringLiteral("counter empty cart: \"Clear all\" is a stop with nothing to clear");
                return faults;
            }};

        // Credit: the "Invoices" card is a stop, and Enter opens the invoices.
        QTest::newRow("credit invoices") << RouteKeysRow{
            Demo::shop, QStringLiteral("/credit"), {},
            [](RouteKeysApp &a, const RouteKeysWalk &walk) {
                QStringList faults = routeKeysOrderFaults(walk, {QStringLiteral("invoicesCard/Invoices")},
                                                          QStringLiteral("credit invoices"));
                for (QWidget *stop : walk.stops)
                    if (stop->objectName() == u"invoicesCard") {
                        routeKeysEnter(stop);
                        if (!QTest::qWaitFor([&a] { return a.router->location() == u"/invoices"; }, 5000))
                            faults << QStringLiteral("credit invoices: Enter on the card opens nothing");
                        break;
                    }
                return faults;
            }};

        // The till's chosen category chip is a pill, and so is its ring
        // with the keys: a corner of it shows what lies behind, not its
        // amber fill nor the ring (a rounding over half its height draws
        // it square).
        QTest::newRow("till chips are pills") << RouteKeysRow{
            Demo::shop, QStringLiteral("/counter"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QPushButton *chosen = nullptr;
                (void)QTest::qWaitFor(
                    [&] {
                        for (auto *chip : screen->findChildren<QPushButton *>())
                            if (chip->objectName().startsWith(QLatin1String("chip_")) && chip->isVisible() &&
                                chip->property("chosen").toBool())
                                chosen = chip;
                        return chosen != nullptr;
                    },
                    5000);
                if (!chosen)
                    return nullptr;
                const auto corner = [&](const QString &how) {
                    QCoreApplication::processEvents();
                    const QImage shot = a.window.grab().toImage();
                    const QPoint at = chosen->mapTo(&a.window, QPoint(0, 0));
                    const QRgb fill = shot.pixel(at + QPoint(6, chosen->height() / 2)); // inside any ring, before the text
                    for (const QPoint &p : {QPoint(1, 1), QPoint(chosen->width() - 2, 1),
                                            QPoint(1, chosen->height() - 2),
                                            QPoint(chosen->width() - 2, chosen->height() - 2)})
                        if (const QRgb c = shot.pixel(at + p); routeKeysColourDistance(c, fill) < 90 ||
                                                               routeKeysColourDistance(c, theme::accent) < 90) {
                            a.notes << QStringLiteral("the chosen chip %1 %2: a square corner of %3 at %4,%5 (%6 high)")
                                           .arg(routeKeysName(chosen), how, theme::css(c))
                                           .arg(p.x())
                                           .arg(p.y())
                                           .arg(chosen->height());
                            return;
                        }
                };
                chosen->clearFocus();
                corner(QStringLiteral("without the keys"));
                routeKeysGiveKeys(chosen);
                corner(QStringLiteral("with the keys"));
                return screen;
            },
            {}};

        // A delivery's line picked and added by keys alone in Receive Goods.
        QTest::newRow("warehouse receive by keys") << RouteKeysRow{
            Demo::shop, QStringLiteral("/locations"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *body = routeKeysWarehouseSheet(a, screen, QStringLiteral("receiveGoodsButton"));
                return body ? routeKeysAddByKeys(a, body, QStringLiteral("receiveSearch"), QStringLiteral("receiveQty"),
                                                 QStringLiteral("receiveAddLine"), 1)
                            : nullptr;
            },
            [](RouteKeysApp &, const RouteKeysWalk &walk) {
                return routeKeysOrderFaults(walk, {QStringLiteral("receiveSearch"), QStringLiteral("receiveQty"),
                                                   QStringLiteral("receiveSubmit")},
                                            QStringLiteral("warehouse receive by keys"));
            }};

        // A shipment's destination chosen and a line added by keys alone in
        // Dispatch.
        QTest::newRow("warehouse dispatch by keys") << RouteKeysRow{
            Demo::shop, QStringLiteral("/locations"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *body = routeKeysWarehouseSheet(a, screen, QStringLiteral("dispatchButton"));
                if (!body)
                    return nullptr;
                routeKeysShown(a, QStringLiteral("opened"), QStringLiteral("destinationChip"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QWidget *search = routeKeysFind(body, QStringLiteral("dispatchSearch"));
                if (!search)
                    return nullptr;
                routeKeysGiveKeys(search);
                return routeKeysAddByKeys(a, body, QStringLiteral("dispatchSearch"), QStringLiteral("dispatchQty"),
                                          QStringLiteral("dispatchAddLine"), 0);
            },
            {}};
    }
    void placesWalkedByKeys()
    {
        QFETCH(RouteKeysRow, row);
        walkRow(row, QString::fromUtf8(QTest::currentDataTag()));
    }

    // Every route's widgets the mouse opens (a card, a tile, a row with a
    // chevron, a button), found by the hand they show: each is a Tab stop,
    // and each that is not a button answers Enter itself.
    void everyOpenerOfEveryRouteAnswersTheKeys()
    {
        RouteKeysApp &a = app(RouteKeysApp::Demo::shop);
        QVERIFY(a.started);
        QStringList faults;
        QStringList walked;
        int checked = 0;
        for (const routing::Route &route : routing::routes()) {
            if (route.path == u"/splash" || route.path == u"/mode-choice" || route.path == u"/landing" ||
                route.path == u"/login")
                continue; // the signed-out screens: their own tests walk them
            QWidget *screen = a.go(route.path);
            if (!screen || walked.contains(a.router->location()))
                continue;
            const QString where = a.router->location();
            walked << where;
            QPointer<QWidget> place = screen;
            faults << routeKeysOpenerFaults(
                a, [&] { return routeKeysPlaceAgain(a, place, [&] { return a.go(route.path); }); }, where, &checked);
        }
        a.closeSheets();
        qInfo("%d widgets the mouse opens, on %lld screens", checked, qlonglong(walked.size()));
        QVERIFY2(checked > 20, qPrintable(walked.join(QStringLiteral(", "))));
        for (const QString &fault : std::as_const(faults))
            qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 widgets the mouse opens are no stop or do not "
                                                             "answer Enter (above)").arg(faults.size())));
    }

    // Every sheet and page a route's openers open (a card, a tile, a row,
    // a button, a menu's entry, a list's card and its actions), and every
    // sheet and page the openers of such a page open, on a business of its
    // own (what the presses record stays there): each widget in it the
    // mouse opens is a Tab stop, and each that is not a button answers
    // Enter itself. Nothing is confirmed; files and printing are
    // cancelled. Long: ctest runs it as its own test,
    // features_start_route_sheets.
    void everySheetOfEveryRouteAnswersTheKeys_data()
    {
        QTest::addColumn<RouteKeysApp::Demo>("demo");
        QTest::newRow("shop") << RouteKeysApp::Demo::shop;
        QTest::newRow("restaurant") << RouteKeysApp::Demo::restaurant;
    }
    void everySheetOfEveryRouteAnswersTheKeys()
    {
        if (qEnvironmentVariableIsSet("TOVRA_ROUTE_SHEETS_APART"))
            QSKIP("run as its own test");
        QFETCH(RouteKeysApp::Demo, demo);
        PlatformAnswers answers;
        const RouteKeysNoPrinting noPrinting;
        RouteKeysApp a(demo);
        QVERIFY(a.started);
        QStringList faults;
        RouteKeysSheetsWalked sheets;
        QSet<QString> walked;
        QElapsedTimer clock;
        clock.start();
        for (const routing::Route &route : routing::routes()) {
            if (route.path == u"/splash" || route.path == u"/mode-choice" || route.path == u"/landing" ||
                route.path == u"/login")
                continue; // the signed-out screens: their own tests walk them
            if (!a.go(route.path) || walked.contains(a.router->location()))
                continue;
            walked.insert(a.router->location());
            const QString path = route.path;
            faults << routeKeysSheetFaults(a, [&a, path] { return a.go(path); }, a.router->location(), sheets, 1);
            for (const QString &other : a.others.take())
                faults << route.path + QStringLiteral(": shown as a window of its own: ") + other;
        }
        a.closeSheets();
        qInfo("%d sheets and pages opened from %lld screens, %d widgets the mouse opens in them, in %lld ms",
              sheets.opened, qlonglong(walked.size()), sheets.checked, qlonglong(clock.elapsed()));
        QVERIFY2(sheets.opened > 20,
                 qPrintable(QStringList(sheets.kinds.begin(), sheets.kinds.end()).join(QLatin1Char('\n'))));
        for (const QString &fault : std::as_const(faults))
            qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 widgets the mouse opens in sheets are no stop or do "
                                                             "not answer Enter (above)").arg(faults.size())));
    }

    // Forms and screens whose rings or order the keys found wrong: each
    // stop ringed in the theme's colour (a chosen tile unlike the ring),
    // and met in the order the place reads in.
    void formsWalkedByKeys_data()
    {
        QTest::addColumn<RouteKeysRow>("row");
        using Demo = RouteKeysApp::Demo;

        // The agent desk's entry sheet: the chosen type is filled, not
        // ringed; the ring (amber) on the tile, the segments, the commission
        // and the float account, then the keypad's keys, each a stop.
        QTest::newRow("record pos transaction") << RouteKeysRow{
            Demo::shop, QStringLiteral("/pos"),
            routeKeysOpening([](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                auto *entry = new POSEntrySheet(screen, *a.s.data);
                entry->open();
                BottomSheet *sheet = a.sheet();
                if (!sheet || !routeKeysReady(sheet, QStringLiteral("floatAccount")))
                    return nullptr;
                return routeKeysFromTop(a, sheet->body());
            }),
            routeKeysOnWholeWalk([](RouteKeysApp &a, const RouteKeysWalk &walk) {
                QStringList faults = routeKeysOrderFaults(
                    walk, {QStringLiteral("posTypeTile"), QStringLiteral("feeBank"), QStringLiteral("feeCash"),
                           QStringLiteral("posCommission"), QStringLiteral("floatAccount"), QStringLiteral("numpad_1"),
                           QStringLiteral("numpad_backspace"), QStringLiteral("entryCancel")},
                    QStringLiteral("record pos"));
                faults << routeKeysRingLookFaults(walk, QStringLiteral("record pos"));
                for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
                    a.window.resize(size);
                    QCoreApplication::processEvents();
                    const QString at = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
                    routeKeysRingShot(walk, QStringLiteral("feeBank"), QStringLiteral("pos_fee_bank_ringed") + at);
                    routeKeysRingShot(walk, QStringLiteral("posTypeTile/card_transfer"),
                                      QStringLiteral("pos_type_tile_ringed") + at);
                    routeKeysRingShot(walk, QStringLiteral("posCommission"), QStringLiteral("pos_commission_ringed") + at);
                    routeKeysRingShot(walk, QStringLiteral("numpad_5"), QStringLiteral("pos_keypad_ringed") + at);
                }
                return faults;
            })};

        // The counter's cart: a line's − and + ringed amber, as the rest.
        QTest::newRow("counter cart rings") << RouteKeysRow{
            Demo::shop, QStringLiteral("/counter"),
            routeKeysOpening([](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *tile = routeKeysFind(screen, QStringLiteral("tile_*"));
                if (!tile)
                    return nullptr;
                routeKeysEnter(tile);
                QWidget *plus = routeKeysFind(screen, QStringLiteral("linePlus"));
                if (!plus || !routeKeysSettledAndActive(a))
                    return nullptr;
                routeKeysGiveKeys(plus);
                return screen;
            }),
            routeKeysOnWholeWalk([](RouteKeysApp &, const RouteKeysWalk &walk) {
                RouteKeysWalk cart;
                for (qsizetype i = 0; i < walk.stops.size(); ++i)
                    if (walk.names.at(i).startsWith(QStringLiteral("line"))) {
                        cart.stops << walk.stops.at(i);
                        cart.names << walk.names.at(i);
                    }
                routeKeysRingShot(walk, QStringLiteral("linePlus"), QStringLiteral("counter_line_plus_ringed"));
                QStringList faults = routeKeysRingLookFaults(cart, QStringLiteral("counter cart"));
                if (!cart.names.join(QLatin1Char(' ')).contains(QStringLiteral("lineMinus")))
                    faults << QStringLiteral("counter cart: no − reached in ") + walk.names.join(QStringLiteral(", "));
                return faults;
            })};

        // Add Customer: its SMS box carries its caption, so that the ring
        // goes round box and caption together.
        QTest::newRow("customer consent caption") << RouteKeysRow{
            Demo::shop, QStringLiteral("/customers"),
            routeKeysOpening([](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *add = routeKeysBarButton(screen, QStringLiteral("addCustomerAction"));
                if (!add)
                    return nullptr;
                routeKeysEnter(add);
                BottomSheet *sheet = a.sheet();
                return sheet && routeKeysSettledAndActive(a) ? sheet->body() : nullptr;
            }),
            routeKeysOnWholeWalk([](RouteKeysApp &, const RouteKeysWalk &walk) {
                QStringList faults;
                for (QWidget *stop : walk.stops)
                    if (auto *box = qobject_cast<QCheckBox *>(stop); box && box->text().isEmpty())
                        faults << QStringLiteral("customer form: ") + routeKeysName(box) +
                                      QStringLiteral(" has no caption of its own: its ring goes round the box alone");
                routeKeysRingShot(walk, QStringLiteral("customerConsent"), QStringLiteral("sms_box_and_caption_ringed"));
                return faults;
            })};

        // Production history: a run awaiting its output, its 🗑 (above)
        // before "Record Output", whose ring shows on its amber fill.
        QTest::newRow("production history card") << RouteKeysRow{
            Demo::shop, QStringLiteral("/production"),
            routeKeysOpening([](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *produce = nullptr;
                for (QWidget *card : screen->findChildren<QWidget *>(QStringLiteral("pipelineCard")))
                    if (card->property("stage").toString() == u"produce")
                        produce = card;
                if (!produce)
                    return nullptr;
                routeKeysEnter(produce);
                QWidget *page = routeKeysPage(a, QStringLiteral("produceScreen"));
                QWidget *history = page ? routeKeysFind(page, QStringLiteral("segment_History")) : nullptr;
                if (!history)
                    return nullptr;
                routeKeysEnter(history);
                auto *list = qobject_cast<CardList *>(routeKeysFind(page, QStringLiteral("historyList")));
                if (!list || !QTest::qWaitFor([list] { return list->model()->rowCount() > 0; }, 5000) ||
                    !routeKeysSettledAndActive(a))
                    return nullptr;
                routeKeysGiveKeys(list);
                for (int row = 0; row < list->model()->rowCount(); ++row) {
                    list->setCurrentIndex(list->model()->index(row, 0));
                    if (list->cardDelegate()->contentOf(list->currentIndex()).actions.size() == 2)
                        break;
                }
                return page;
            }),
            routeKeysOnWholeWalk([](RouteKeysApp &a, const RouteKeysWalk &walk) {
                QStringList faults = routeKeysOrderFaults(
                    walk, {QStringLiteral("historyList#delete"), QStringLiteral("historyList#record")},
                    QStringLiteral("production history"));
                for (QWidget *stop : walk.stops)
                    if (auto *list = qobject_cast<CardList *>(stop); list && list->objectName() == u"historyList") {
                        routeKeysGiveKeys(list);
                        for (int i = 0; i < 3 && list->keyAction() != u"record"; ++i)
                            QTest::keyClick(list, Qt::Key_Tab);
                        if (list->keyAction() != u"record")
                            faults << QStringLiteral("production history: Record Output not reached");
                        else if (const QString wrong = routeKeysCardActionRingFault(list); !wrong.isEmpty())
                            faults << QStringLiteral("production history: Record Output") + wrong;
                        shots::save(*list->window(), QStringLiteral("route_keys_record_output_ringed"));
                        break;
                    }
                routeKeysLeavePages(a, QStringLiteral("produceScreen"));
                return faults;
            })};

        // Raw Materials: "+ Receive Material" in the title bar before the list.
        QTest::newRow("raw materials") << RouteKeysRow{
            Demo::shop, QStringLiteral("/production"),
            routeKeysOpening([](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *materials = nullptr;
                for (QWidget *card : screen->findChildren<QWidget *>(QStringLiteral("pipelineCard")))
                    if (card->property("stage").toString() == u"materials")
                        materials = card;
                if (!materials)
                    return nullptr;
                routeKeysEnter(materials);
                return routeKeysFromTop(a, routeKeysPage(a, QStringLiteral("rawMaterialsScreen")));
            }),
            routeKeysOnWholeWalk([](RouteKeysApp &a, const RouteKeysWalk &walk) {
                const QStringList faults = routeKeysOrderFaults(
                    walk, {QStringLiteral("titleBarAction/+ Receive"), QStringLiteral("rawMaterialList")},
                    QStringLiteral("raw materials"));
                routeKeysLeavePages(a, QStringLiteral("rawMaterialsScreen"));
                return faults;
            })};

        // Produce: a material's row, added by keys, is met under "+ Add
        // Material", before the labour cost.
        QTest::newRow("produce") << RouteKeysRow{
            Demo::shop, QStringLiteral("/production"),
            routeKeysOpening([](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                // A step that fails says which, and leaves what it opened.
                const auto failed = [&a](const char *step) -> QWidget * {
                    qWarning("produce: %s", step);
                    routeKeysLeavePages(a, QStringLiteral("produceScreen"));
                    return nullptr;
                };
                QWidget *produce = nullptr;
                for (QWidget *card : screen->findChildren<QWidget *>(QStringLiteral("pipelineCard")))
                    if (card->property("stage").toString() == u"produce")
                        produce = card;
                if (!produce || !a.activate())
                    return failed("no Produce card");
                routeKeysEnter(produce);
                QWidget *page = routeKeysPage(a, QStringLiteral("produceScreen"));
                auto *finished = page ? qobject_cast<CardList *>(routeKeysFind(page, QStringLiteral("finishedProductList")))
                                      : nullptr;
                if (!finished || !QTest::qWaitFor([finished] { return finished->model()->rowCount() > 0; }, 10000) ||
                    !routeKeysSettledAndActive(a))
                    return failed("no finished product listed");
                routeKeysEnter(finished);
                BottomSheet *sheet = a.sheet(10000);
                QWidget *add = sheet ? routeKeysReady(sheet, QStringLiteral("addMaterialButton")) : nullptr;
                if (!add || !a.activate())
                    return failed("the produce sheet did not open");
                routeKeysEnter(add);
                (void)QTest::qWaitFor([&] { return a.sheet(0) && a.sheet(0) != sheet; }, 10000);
                BottomSheet *picker = a.sheet(0);
                QWidget *choice = picker && picker != sheet ? routeKeysFind(picker, QStringLiteral("materialChoice")) : nullptr;
                if (!choice || !a.activate())
                    return failed("no material to pick");
                routeKeysEnter(choice);
                if (!routeKeysFind(sheet, QStringLiteral("materialLineQty")) || !routeKeysSettledAndActive(a))
                    return failed("no material row made");
                routeKeysGiveKeys(add);
                return sheet->body();
            }),
            routeKeysOnWholeWalk([](RouteKeysApp &a, const RouteKeysWalk &walk) {
                const QStringList faults =
                    routeKeysOrderFaults(walk, {QStringLiteral("addMaterialButton"), QStringLiteral("materialLineQty"),
                                                QStringLiteral("materialLineRemove"), QStringLiteral("produceOtherCost"),
                                                QStringLiteral("produceNote"), QStringLiteral("startProduction")},
                                         QStringLiteral("produce"))
                    + routeKeysReadingOrderFaults(walk, QStringLiteral("produce"));
                routeKeysLeavePages(a, QStringLiteral("produceScreen"));
                return faults;
            })};

        // The restaurant's Menu: its tabs, under the day's banner, before
        // the search, the list and the floating +.
        QTest::newRow("restaurant menu tabs") << RouteKeysRow{
            Demo::restaurant, QStringLiteral("/stock"),
            routeKeysOpening([](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                if (!routeKeysFind(screen, QStringLiteral("segment_Combos")) || !routeKeysFind(screen, QStringLiteral("menuSearch")))
                    return nullptr;
                return routeKeysFromTop(a, screen);
            }),
            routeKeysOnWholeWalk([](RouteKeysApp &, const RouteKeysWalk &walk) {
                return routeKeysOrderFaults(walk, {QStringLiteral("segment_"), QStringLiteral("menuSearch"),
                                                   QStringLiteral("menuList"), QStringLiteral("menuAddButton")},
                                            QStringLiteral("restaurant menu"));
            })};

        // Stock Movement: the location chips, under the search, before the list.
        QTest::newRow("stock movement chips") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock-movement"),
            routeKeysOpening([](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *search = routeKeysFind(screen, QStringLiteral("movementSearch"));
                if (!search || !routeKeysFind(screen, QStringLiteral("locationScopeChip")) || !routeKeysSettledAndActive(a))
                    return nullptr;
                routeKeysGiveKeys(search);
                return screen;
            }),
            routeKeysOnWholeWalk([](RouteKeysApp &, const RouteKeysWalk &walk) {
                return routeKeysOrderFaults(walk, {QStringLiteral("movementSearch"), QStringLiteral("locationScopeChip"),
                                                   QStringLiteral("movementList")},
                                            QStringLiteral("stock movement"));
            })};

        // Create a Post: the template cards ("Just arrived") under the
        // category chips, before the details and "Generate Video".
        QTest::newRow("create a post") << RouteKeysRow{
            Demo::shop, QStringLiteral("/marketing"),
            routeKeysOpening([](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *tile = routeKeysFind(screen, QStringLiteral("createPostTile"));
                if (!tile)
                    return nullptr;
                routeKeysEnter(tile);
                QWidget *page = routeKeysPage(a, QStringLiteral("contentGeneratorScreen"));
                if (!page || !routeKeysFind(page, QStringLiteral("templateCard")))
                    return nullptr;
                return routeKeysFromTop(a, page);
            }),
            routeKeysOnWholeWalk([](RouteKeysApp &a, const RouteKeysWalk &walk) {
                const QStringList faults =
                    routeKeysOrderFaults(walk, {QStringLiteral("category_"), QStringLiteral("templateCard"),
                                                QStringLiteral("captionField"), QStringLiteral("generateFlyerButton"),
                                                QStringLiteral("generateVideoButton")},
                                         QStringLiteral("create a post"))
                    + routeKeysReadingOrderFaults(walk, QStringLiteral("create a post"));
                routeKeysLeavePages(a, QStringLiteral("contentGeneratorScreen"));
                return faults;
            })};

        // Edit Item: Tab reads down the form, the optional groups after the
        // barcode, the unit chips before the low stock alert, cost and price.
        QTest::newRow("edit item reads in order") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock"),
            routeKeysOpening([](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *detail = routeKeysItemDetail(a, screen);
                QWidget *edit = detail ? routeKeysFind(detail, QStringLiteral("detailEditItem")) : nullptr;
                if (!edit)
                    return nullptr;
                routeKeysEnter(edit);
                (void)QTest::qWaitFor([&] { return a.sheet(0) && a.sheet(0)->body() != detail; }, 5000);
                BottomSheet *sheet = a.sheet(0);
                return sheet && sheet->body() != detail && routeKeysSettledAndActive(a) ? sheet->body() : nullptr;
            }),
            routeKeysOnWholeWalk([](RouteKeysApp &, const RouteKeysWalk &walk) {
                return routeKeysOrderFaults(walk, {QStringLiteral("editBarcode"), QStringLiteral("editGenerateBarcode"),
                                                   QStringLiteral("editLowAlert"), QStringLiteral("editCost"),
                                                   QStringLiteral("editSell"), QStringLiteral("editSave")},
                                            QStringLiteral("edit item"))
                       << routeKeysReadingOrderFaults(walk, QStringLiteral("edit item"));
            })};

        // The proforma sheet: a product added by keys (Space, then Enter)
        // comes into view; each line's − is a ringed stop between the chips
        // and the discount, not after "Generate Proforma".
        QTest::newRow("proforma lines") << RouteKeysRow{
            Demo::shop, QStringLiteral("/proforma"),
            routeKeysOpening([](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *create = routeKeysFind(screen, QStringLiteral("newProformaButton"));
                if (!create)
                    return nullptr;
                routeKeysEnter(create);
                BottomSheet *sheet = a.sheet();
                QWidget *coke = sheet ? routeKeysFind(sheet, QStringLiteral("pickChip")) : nullptr;
                for (QWidget *chip : sheet ? sheet->findChildren<QWidget *>(QStringLiteral("pickChip")) : QList<QWidget *>())
                    if (chip->isVisible() && chip->property("text").toString().startsWith(QStringLiteral("Coca")))
                        coke = chip;
                if (!coke)
                    return nullptr;
                routeKeysGiveKeys(coke);
                QTest::keyClick(coke, Qt::Key_Space);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                const QString name = coke->property("text").toString().section(QStringLiteral(" · "), 0, 0);
                QWidget *line = nullptr;
                const bool shown = QTest::qWaitFor(
                    [&] {
                        line = nullptr;
                        for (QWidget *row : sheet->findChildren<QWidget *>(QStringLiteral("proformaLineRow")))
                            if (row->isVisible() && row->property("lineKey").toString() == name)
                                line = row;
                        return line && routeKeysInView(line);
                    },
                    3000);
                if (!shown)
                    a.notes << QStringLiteral("proforma: the line of ") + name +
                                   (line ? QStringLiteral(" added by keys is out of view") : QStringLiteral(" not made"));
                shots::save(a.window, QStringLiteral("route_keys_proforma_line_added"));
                QWidget *customer = routeKeysFind(sheet, QStringLiteral("proformaCustomer"));
                if (!customer || !routeKeysSettledAndActive(a))
                    return nullptr;
                routeKeysGiveKeys(customer);
                return sheet->body();
            }),
            routeKeysOnWholeWalk([](RouteKeysApp &a, const RouteKeysWalk &walk) {
                QStringList faults = routeKeysOrderFaults(
                    walk, {QStringLiteral("proformaCustomer"), QStringLiteral("proformaPhone"),
                           QStringLiteral("proformaItemSearch"), QStringLiteral("lineMinus"),
                           QStringLiteral("proformaDiscount"), QStringLiteral("proformaTax"),
                           QStringLiteral("generateButton")},
                    QStringLiteral("proforma"));
                faults << routeKeysReadingOrderFaults(walk, QStringLiteral("proforma"));
                RouteKeysWalk lines;
                for (qsizetype i = 0; i < walk.stops.size(); ++i)
                    if (walk.names.at(i).startsWith(QStringLiteral("lineMinus"))) {
                        lines.stops << walk.stops.at(i);
                        lines.names << walk.names.at(i);
                    }
                faults << routeKeysRingLookFaults(lines, QStringLiteral("proforma"));
                a.activate();
                routeKeysRingShot(walk, QStringLiteral("lineMinus"), QStringLiteral("proforma_line_minus_ringed"));
                return faults;
            })};
    }
    void formsWalkedByKeys()
    {
        QFETCH(RouteKeysRow, row);
        walkRow(row, QString::fromUtf8(QTest::currentDataTag()));
    }

    // An act done by keys, then the keys: back on what was pressed, or on
    // what follows when that went with the act, with the ring; the next
    // Tab stays on the page. On a demo of their own: the acts change it.
    void keysComeBackAfterAnAct_data()
    {
        QTest::addColumn<RouteKeysRow>("row");
        using Demo = RouteKeysApp::Demo;

        // A run's output recorded: its "Record Output" goes with the act,
        // the keys stay on its card.
        QTest::newRow("record output") << RouteKeysRow{
            Demo::shop, QStringLiteral("/production"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *produce = nullptr;
                for (QWidget *card : screen->findChildren<QWidget *>(QStringLiteral("pipelineCard")))
                    if (card->property("stage").toString() == u"produce")
                        produce = card;
                if (!produce)
                    return nullptr;
                routeKeysEnter(produce);
                // The page stays open over the pipeline, its action awaiting it.
                if (!QTest::qWaitFor([&] { return a.router->currentScreen() != screen; }, 10000))
                    return nullptr;
                screen = a.router->currentScreen();
                QWidget *history = routeKeysFind(screen, QStringLiteral("segment_History"));
                if (!history)
                    return nullptr;
                routeKeysEnter(history);
                auto *list = qobject_cast<CardList *>(routeKeysFind(screen, QStringLiteral("historyList")));
                const int pending = list ? routeKeysRowWith(list, QStringLiteral("record")) : -1;
                if (pending < 0 || !routeKeysEnterAction(list, pending, QStringLiteral("record")))
                    return nullptr;
                BottomSheet *sheet = a.sheet();
                auto *qty = sheet ? qobject_cast<QLineEdit *>(routeKeysReady(sheet, QStringLiteral("outputQty"))) : nullptr;
                QWidget *save = sheet ? routeKeysFind(sheet, QStringLiteral("outputSave")) : nullptr;
                if (!qty || !save)
                    return nullptr;
                QTest::keyClicks(qty, QStringLiteral("20"));
                routeKeysEnter(save);
                const QString run = list->model()->index(pending, 0).data(keyedListKeyRole).toString();
                // The sheet is deleted once it has answered.
                const QPointer<BottomSheet> open = sheet;
                if (!QTest::qWaitFor([&] { return (!open || !open->isOpen()) && !actionRunning(list); }, 10000) ||
                    !QTest::qWaitFor([&] { return !routeKeysCardOffers(list, run, QStringLiteral("record")); }, 10000))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("Save & Update Stock"), QStringLiteral("historyList"));
                if (!list->keyAction().isEmpty())
                    a.notes << QStringLiteral("Save & Update Stock: the keys on the card's gone \"%1\"").arg(list->keyAction());
                return screen;
            },
            {}};

        // The first proforma, from the empty list's "+ Generate Proforma":
        // that button goes with the act, so back from the preview the keys
        // are on the list that now stands in its place, on the new card.
        QTest::newRow("first proforma") << RouteKeysRow{
            Demo::shop, QStringLiteral("/proforma"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *empty = routeKeysFind(screen, QStringLiteral("proformaEmpty"));
                QWidget *add = empty ? routeKeysFind(empty, QStringLiteral("emptyAction")) : nullptr;
                if (!add)
                    return nullptr;
                routeKeysEnter(add);
                BottomSheet *sheet = a.sheet();
                auto *name = sheet ? qobject_cast<QLineEdit *>(routeKeysReady(sheet, QStringLiteral("proformaCustomer")))
                                   : nullptr;
                QWidget *product = nullptr;
                if (sheet)
                    for (QWidget *chip : sheet->findChildren<QWidget *>(QStringLiteral("pickChip")))
                        if (!product && chip->property("role").toString() == u"product" && chip->isVisible())
                            product = chip;
                QWidget *generate = sheet ? routeKeysFind(sheet, QStringLiteral("generateButton")) : nullptr;
                if (!name || !product || !generate)
                    return nullptr;
                name->setFocus(Qt::TabFocusReason);
                QTest::keyClicks(name, QStringLiteral("Mr Bayo"));
                routeKeysEnter(product);
                routeKeysEnter(generate);
                switch (routeKeysLeavePreview(a, screen, QStringLiteral("the first proforma's preview"), RouteKeysWait::idle)) {
                case RouteKeysBack::back: break;
                case RouteKeysBack::keysNowhere: return screen;
                case RouteKeysBack::failed: return nullptr;
                }
                routeKeysBackOn(a, QStringLiteral("back from the first preview"), QStringLiteral("proformaList"));
                return screen;
            },
            {}};

        // A new proforma generated: back from its preview, the keys are on
        // "+ New Proforma" that opened its sheet.
        QTest::newRow("new proforma") << RouteKeysRow{
            Demo::shop, QStringLiteral("/proforma"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *add = routeKeysFind(screen, QStringLiteral("newProformaButton"));
                if (!add)
                    return nullptr;
                routeKeysEnter(add);
                BottomSheet *sheet = a.sheet();
                auto *name = sheet ? qobject_cast<QLineEdit *>(routeKeysReady(sheet, QStringLiteral("proformaCustomer")))
                                   : nullptr;
                QWidget *product = nullptr;
                if (sheet)
                    (void)QTest::qWaitFor(
                        [&] {
                            for (QWidget *chip : sheet->findChildren<QWidget *>(QStringLiteral("pickChip")))
                                if (chip->property("role").toString() == u"product" && chip->isVisible() &&
                                    chip->property("text").toString().contains(QStringLiteral("Indomie")))
                                    product = chip;
                            return product != nullptr;
                        },
                        5000);
                QWidget *generate = sheet ? routeKeysFind(sheet, QStringLiteral("generateButton")) : nullptr;
                if (!name || !product || !generate)
                    return nullptr;
                name->setFocus(Qt::TabFocusReason);
                QTest::keyClicks(name, QStringLiteral("Mrs Ade"));
                routeKeysEnter(product);
                routeKeysEnter(generate);
                switch (routeKeysLeavePreview(a, screen, QStringLiteral("the new proforma's preview"), RouteKeysWait::idle)) {
                case RouteKeysBack::back: break;
                case RouteKeysBack::keysNowhere: return screen;
                case RouteKeysBack::failed: return nullptr;
                }
                routeKeysBackOn(a, QStringLiteral("back from the preview"), QStringLiteral("newProformaButton"));
                return screen;
            },
            {}};

        // That proforma converted to a sale: its "Convert to Sale" goes with
        // the act, the keys stay on its card.
        QTest::newRow("convert to sale") << RouteKeysRow{
            Demo::shop, QStringLiteral("/proforma"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                auto *list = qobject_cast<CardList *>(routeKeysFind(screen, QStringLiteral("proformaList")));
                const int open = list ? routeKeysRowWith(list, QStringLiteral("convert")) : -1;
                if (open < 0 || !routeKeysEnterAction(list, open, QStringLiteral("convert")))
                    return nullptr;
                const QString proforma = list->model()->index(open, 0).data(keyedListKeyRole).toString();
                BottomSheet *sheet = a.sheet();
                QWidget *cash = sheet ? routeKeysFind(sheet, QStringLiteral("convertCash")) : nullptr;
                if (!cash)
                    return nullptr;
                routeKeysEnter(cash);
                if (!QTest::qWaitFor(
                        [&] { return runningActions() == 0 && !routeKeysCardOffers(list, proforma, QStringLiteral("convert")); },
                        10000))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("Convert to Sale"), QStringLiteral("proformaList"));
                if (!list->keyAction().isEmpty())
                    a.notes << QStringLiteral("Convert to Sale: the keys on the card's gone \"%1\"").arg(list->keyAction());
                return screen;
            },
            {}};

        // A line of Accounts voided: its "Void" goes with the act, the keys
        // go on to the next line's, not round to the side rail.
        QTest::newRow("void in accounts") << RouteKeysRow{
            Demo::shop, QStringLiteral("/accounts"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *line = nullptr;
                (void)QTest::qWaitFor(
                    [&] {
                        for (QWidget *each : screen->findChildren<QWidget *>(QStringLiteral("ledgerLine")))
                            if (each->isVisible() && (each->focusPolicy() & Qt::TabFocus) && !line)
                                line = each;
                        return line != nullptr;
                    },
                    5000);
                if (!line)
                    return nullptr;
                QPointer<QWidget> voided = line;
                routeKeysEnter(line);
                BottomSheet *sheet = a.sheet();
                QWidget *confirm = sheet ? routeKeysFind(sheet, QStringLiteral("confirmButton")) : nullptr;
                if (!confirm)
                    return nullptr;
                routeKeysEnter(confirm);
                if (!QTest::qWaitFor([&] { return runningActions() == 0 && (!voided || !(voided->focusPolicy() & Qt::TabFocus)); },
                                     10000))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("the void"), QStringLiteral("ledgerLine"));
                QWidget *after = QApplication::focusWidget();
                if (after)
                    QTest::keyClick(after, Qt::Key_Tab);
                if (QWidget *next = QApplication::focusWidget(); !next || !screen->isAncestorOf(next))
                    a.notes << QStringLiteral("the void: the next Tab goes to ") +
                                   (next ? routeKeysName(next) : QStringLiteral("nothing"));
                return screen;
            },
            {}};

        // Financial Reports opened by Enter on its Menu tile (so shown in
        // the Menu tab, beside the side rail), a report chosen by Enter on
        // its card and generated by Enter on "Generate & View PDF", reached
        // by Tab from the card: back from its preview, the keys are on that
        // button, not on the page's back arrow.
        for (const char *card : {"salesReportCard", "posReportCard"})
            QTest::newRow(qPrintable(QStringLiteral("report preview ") + QLatin1String(card))) << RouteKeysRow{
                Demo::shop, QStringLiteral("/menu"),
                [card = QString::fromLatin1(card)](RouteKeysApp &a, QWidget *menuTab) -> QWidget * {
                    QWidget *tile = routeKeysFind(menuTab, QStringLiteral("menuTile_reports"));
                    if (!tile)
                        return nullptr;
                    routeKeysEnter(tile);
                    if (!QTest::qWaitFor([&] { return a.router->location() == u"/reports" && runningActions() == 0; }, 10000))
                        return nullptr;
                    QWidget *screen = a.router->currentScreen();
                    QWidget *chosen = routeKeysReady(screen, card);
                    QWidget *generate = routeKeysReady(screen, QStringLiteral("generateReportButton"));
                    if (!chosen || !generate)
                        return nullptr;
                    routeKeysEnter(chosen);
                    for (int press = 0; press < 30 && QApplication::focusWidget() != generate; ++press)
                        QTest::keyClick(a.window.windowHandle(), Qt::Key_Tab);
                    if (QApplication::focusWidget() != generate)
                        return nullptr;
                    QTest::keyClick(a.window.windowHandle(), Qt::Key_Return);
                    switch (routeKeysLeavePreview(a, screen, QStringLiteral("the report's preview"), RouteKeysWait::idle)) {
                    case RouteKeysBack::back: break;
                    case RouteKeysBack::keysNowhere: return screen;
                    case RouteKeysBack::failed: return nullptr;
                    }
                    routeKeysBackOn(a, QStringLiteral("back from the preview"), QStringLiteral("generateReportButton"));
                    return screen;
                },
                {}};

        // The barcode labels of an item printed from its detail sheet by
        // Enter on "🏷 Print Barcode Label": the preview opens with the keys
        // on its first stop, ringed (Enter answers there), and back from it
        // they are on that button again.
        QTest::newRow("barcode labels preview") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *body = routeKeysItemDetail(a, screen);
                QWidget *print = body ? routeKeysReady(body, QStringLiteral("detailPrintLabel")) : nullptr;
                if (!print)
                    return nullptr;
                routeKeysEnter(print);
                QWidget *preview = routeKeysFind(&a.window, QStringLiteral("reportPreview"));
                if (!preview)
                    return nullptr;
                routeKeysShown(a, QStringLiteral("the labels' preview opened"));
                if (QWidget *focused = QApplication::focusWidget(); focused && !preview->isAncestorOf(focused))
                    a.notes << QStringLiteral("the labels' preview opened: the keys are on ") + routeKeysName(focused) +
                                   QStringLiteral(", not on the preview");
                if (!routeKeysPress(a, Qt::Key_Escape, QStringLiteral("the labels' preview")))
                    return screen;
                const QPointer<QWidget> shown = preview;
                if (!QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, 10000))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("back from the labels' preview"), QStringLiteral("detailPrintLabel"));
                return screen;
            },
            {}};

        // Positions opened from Staff's ⋮ menu, Staff from Profile, Profile
        // from the Menu tab: back from Positions, the keys are on ⋮.
        QTest::newRow("positions") << RouteKeysRow{
            Demo::shop, QStringLiteral("/menu"),
            [](RouteKeysApp &a, QWidget *menuTab) -> QWidget * {
                QWidget *tile = routeKeysFind(menuTab, QStringLiteral("menuTile_profile"));
                if (!tile)
                    return nullptr;
                routeKeysEnter(tile);
                if (!QTest::qWaitFor([&] { return a.router->location() == u"/profile" && runningActions() == 0; }, 10000))
                    return nullptr;
                QWidget *staff = routeKeysFind(a.router->currentScreen(), QStringLiteral("staffEntry"));
                if (!staff)
                    return nullptr;
                routeKeysEnter(staff);
                if (!QTest::qWaitFor([&] { return a.router->location() == u"/staff" && runningActions() == 0; }, 10000))
                    return nullptr;
                QWidget *screen = a.router->currentScreen();
                QWidget *more = routeKeysBarButton(screen, QStringLiteral("staffMoreAction"));
                if (!more)
                    return nullptr;
                routeKeysEnter(more);
                QMenu *menu = screen->findChild<QMenu *>(QStringLiteral("staffMoreMenu"));
                if (!menu || !QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
                    return nullptr;
                QTest::keyClick(menu, Qt::Key_Down);
                if (!menu->activeAction() || menu->activeAction()->objectName() != u"positionsMenuItem")
                    return nullptr;
                QTest::keyClick(menu, Qt::Key_Return);
                // The offscreen platform makes the menu's popup the active
                // window as it shows (a window manager never does) and leaves
                // it so once closed: the window is made the active one again,
                // its keys where the program left them.
                (void)QTest::qWaitFor([&] { return QGuiApplication::focusWindow() != a.window.windowHandle(); }, 5000);
                a.activate();
                if (!QTest::qWaitFor([&] { return a.router->location() == u"/positions" && runningActions() == 0; }, 10000))
                    return nullptr;
                if (!routeKeysPress(a, Qt::Key_Escape, QStringLiteral("Positions")))
                    return screen;
                if (!QTest::qWaitFor([&] { return a.router->currentScreen() == screen && runningActions() == 0; }, 10000))
                    return nullptr;
                // What the screen queued as it showed again has run.
                QCoreApplication::sendPostedEvents();
                routeKeysBackOn(a, QStringLiteral("back from Positions"), QStringLiteral("titleBarAction/⋮"));
                return screen;
            },
            {}};

        // The movement log saved as CSV: the keys stay on "⬇ CSV".
        QTest::newRow("csv saved") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock-movement"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *csv = routeKeysBarButton(screen, QStringLiteral("csvAction"));
                QTemporaryDir folder;
                if (!csv || !folder.isValid())
                    return nullptr;
                PlatformAnswers answers;
                answers.savePath = folder.filePath(QStringLiteral("movements.csv"));
                routeKeysEnter(csv);
                if (!QTest::qWaitFor([&] { return runningActions() == 0 && QFile::exists(answers.savePath); }, 10000))
                    return nullptr;
                routeKeysBackOn(a, QStringLiteral("the CSV saved"), QStringLiteral("titleBarAction/⬇ CSV"));
                return screen;
            },
            {}};

        // A service opened by keys from its tile, its price changed and
        // saved: the keys come back on its tile, which the grid made anew.
        QTest::newRow("service saved") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *tile = routeKeysServices(a, screen) ? routeKeysFind(screen, QStringLiteral("serviceTile")) : nullptr;
                if (!tile)
                    return nullptr;
                const QString service = tile->accessibleName();
                routeKeysEnter(tile);
                BottomSheet *sheet = a.sheet();
                QWidget *field = sheet ? routeKeysReady(sheet, QStringLiteral("servicePriceField")) : nullptr;
                auto *price = qobject_cast<QLineEdit *>(field);
                if (!price && field)
                    price = field->findChild<QLineEdit *>();
                QWidget *save = sheet ? routeKeysFind(sheet, QStringLiteral("serviceSave")) : nullptr;
                if (!price || !save)
                    return nullptr;
                routeKeysGiveKeys(price);
                price->selectAll();
                QTest::keyClicks(price, QStringLiteral("450"));
                routeKeysEnter(save);
                const QPointer<BottomSheet> open = sheet;
                if (!QTest::qWaitFor([&] { return (!open || !open->isOpen()) && runningActions() == 0; }, 10000))
                    return nullptr;
                routeKeysBackOn(a, QStringLiteral("the service saved"), QStringLiteral("serviceTile/") + service);
                return screen;
            },
            {}};

        // Goods dispatched by keys from the warehouse's stock screen: back
        // from the waybill, the keys are on "→ Dispatch", in view.
        QTest::newRow("dispatch waybill") << RouteKeysRow{
            Demo::shop, QStringLiteral("/locations"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *body = routeKeysWarehouseSheet(a, screen, QStringLiteral("dispatchButton"));
                QWidget *chip = body ? routeKeysFind(body, QStringLiteral("destinationChip")) : nullptr;
                if (!chip)
                    return nullptr;
                QWidget *stock = a.router->currentScreen();
                routeKeysEnter(chip);
                QWidget *search = routeKeysFind(body, QStringLiteral("dispatchSearch"));
                if (!search)
                    return nullptr;
                routeKeysGiveKeys(search);
                QWidget *submit = routeKeysAddByKeys(a, body, QStringLiteral("dispatchSearch"), QStringLiteral("dispatchQty"),
                                                     QStringLiteral("dispatchAddLine"), 0)
                                      ? routeKeysFind(body, QStringLiteral("dispatchSubmit"))
                                      : nullptr;
                if (!submit)
                    return nullptr;
                a.notes.clear(); // the sheet's own keys are another row's
                routeKeysEnter(submit);
                switch (routeKeysLeavePreview(a, stock, QStringLiteral("the waybill"), RouteKeysWait::settled)) {
                case RouteKeysBack::back: break;
                case RouteKeysBack::keysNowhere: return stock;
                case RouteKeysBack::failed: return nullptr;
                }
                routeKeysBackOn(a, QStringLiteral("back from the waybill"), QStringLiteral("dispatchButton"));
                return stock;
            },
            {}};

        // The movement log opened as a PDF: back from its preview, the keys
        // are on "⬇ PDF" (its neighbour "⬇ CSV", switched off with it while
        // the export runs, does not take them on).
        QTest::newRow("movement pdf") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock-movement"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *pdf = routeKeysBarButton(screen, QStringLiteral("pdfAction"));
                if (!pdf)
                    return nullptr;
                routeKeysEnter(pdf);
                switch (routeKeysLeavePreview(a, screen, QStringLiteral("the movement log's preview"), RouteKeysWait::idle)) {
                case RouteKeysBack::back: break;
                case RouteKeysBack::keysNowhere: return screen;
                case RouteKeysBack::failed: return nullptr;
                }
                routeKeysShown(a, QStringLiteral("back from the preview"), QStringLiteral("titleBarAction/⬇ PDF"));
                return screen;
            },
            {}};

        // The movement log narrowed to one place by its chip: the chips are
        // made again, the keys stay on the one pressed.
        QTest::newRow("location chip picked") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock-movement"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *place = routeKeysFind(screen, QStringLiteral("locationScopeChip"));
                for (QWidget *chip : screen->findChildren<QWidget *>(QStringLiteral("locationScopeChip")))
                    if (chip->isVisible() && chip->property("text").toString().contains(QStringLiteral("Main Shop")))
                        place = chip;
                if (!place || !place->property("text").toString().contains(QStringLiteral("Main Shop")))
                    return nullptr;
                routeKeysEnter(place);
                if (!QTest::qWaitFor([] { return runningActions() == 0; }, 10000))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("the Main Shop chip"), QStringLiteral("locationScopeChip/🏬 Main Shop"));
                return screen;
            },
            {}};

        // A product's ledger opened from a match under the search: the keys
        // go to its first chip; a kind chip pressed keeps them; back on the
        // overview they are on the match that opened it.
        QTest::newRow("ledger by keys") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock-movement"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                auto *search = qobject_cast<QLineEdit *>(routeKeysReady(screen, QStringLiteral("movementSearch")));
                if (!search)
                    return nullptr;
                search->clear();
                routeKeysGiveKeys(search);
                QTest::keyClicks(search, QStringLiteral("Peak"));
                QWidget *match = routeKeysFind(screen, QStringLiteral("itemMatch"));
                if (!match)
                    return nullptr;
                routeKeysEnter(match);
                if (!routeKeysFind(screen, QStringLiteral("kindChip")))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("the ledger opened"), QStringLiteral("kindChip/All"));
                // The last kind: the chips before it move on under the keys.
                QWidget *kind = nullptr;
                (void)QTest::qWaitFor(
                    [&] {
                        for (QWidget *chip : screen->findChildren<QWidget *>(QStringLiteral("kindChip")))
                            if (chip->isVisible() && chip->property("text").toString() != u"All")
                                kind = chip;
                        return kind != nullptr;
                    },
                    5000);
                if (!kind)
                    return nullptr;
                const QString picked = routeKeysName(kind);
                routeKeysEnter(kind);
                routeKeysShown(a, QStringLiteral("a kind chip"), picked);
                if (!routeKeysPress(a, Qt::Key_Escape, QStringLiteral("the ledger")))
                    return screen;
                if (!routeKeysFind(screen, QStringLiteral("movementList")))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("back from the ledger"), QStringLiteral("itemMatch"));
                return screen;
            },
            {}};

        // The movement log's search answers the keys as every search with
        // suggestions does: Down to its match, Up back to the search, Enter
        // opens the first match's ledger; back on the overview the keys
        // are in the search again.
        QTest::newRow("movement search by keys") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock-movement"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                auto *search = qobject_cast<QLineEdit *>(routeKeysReady(screen, QStringLiteral("movementSearch")));
                if (!search)
                    return nullptr;
                search->clear();
                routeKeysGiveKeys(search);
                QTest::keyClicks(search, QStringLiteral("Peak"));
                if (!routeKeysFind(screen, QStringLiteral("itemMatch")))
                    return nullptr;
                QTest::keyClick(search, Qt::Key_Down);
                routeKeysShown(a, QStringLiteral("Down in the search"), QStringLiteral("itemMatch"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
                routeKeysShown(a, QStringLiteral("Up from the match"), QStringLiteral("movementSearch"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                if (!routeKeysFind(screen, QStringLiteral("kindChip"))) {
                    a.notes << QStringLiteral("Enter in the search opens no ledger");
                    return screen;
                }
                routeKeysShown(a, QStringLiteral("the ledger opened"), QStringLiteral("kindChip/All"));
                if (!routeKeysPress(a, Qt::Key_Escape, QStringLiteral("the ledger")))
                    return screen;
                if (!routeKeysFind(screen, QStringLiteral("movementList")))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("back from the ledger"), QStringLiteral("movementSearch"));
                return screen;
            },
            {}};

        // A product's ledger exported as a PDF: back from the preview the
        // keys are on "⬇ PDF"; Escape then leaves the ledger, the keys back
        // on the match that opened it, not left on the title bar.
        QTest::newRow("ledger pdf left by Escape") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock-movement"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                auto *search = qobject_cast<QLineEdit *>(routeKeysReady(screen, QStringLiteral("movementSearch")));
                if (!search)
                    return nullptr;
                search->clear();
                routeKeysGiveKeys(search);
                QTest::keyClicks(search, QStringLiteral("Peak"));
                QWidget *match = routeKeysFind(screen, QStringLiteral("itemMatch"));
                if (!match)
                    return nullptr;
                routeKeysEnter(match);
                QWidget *pdf = routeKeysFind(screen, QStringLiteral("kindChip")) ? routeKeysBarButton(screen, QStringLiteral("pdfAction"))
                                                                                 : nullptr;
                if (!pdf)
                    return nullptr;
                routeKeysEnter(pdf);
                switch (routeKeysLeavePreview(a, screen, QStringLiteral("the ledger's preview"), RouteKeysWait::idle)) {
                case RouteKeysBack::back: break;
                case RouteKeysBack::keysNowhere: return screen;
                case RouteKeysBack::failed: return nullptr;
                }
                routeKeysShown(a, QStringLiteral("back from the preview"), QStringLiteral("titleBarAction/⬇ PDF"));
                if (!routeKeysPress(a, Qt::Key_Escape, QStringLiteral("the ledger")))
                    return screen;
                if (!routeKeysFind(screen, QStringLiteral("movementList")))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("back from the ledger"), QStringLiteral("itemMatch"));
                return screen;
            },
            {}};

        // "Add New Product" pressed by keys for a product without a price:
        // "Save without a price?" answered Cancel, the keys go to the price
        // it asks about, wholly in view, not back to the button.
        QTest::newRow("unpriced product kept") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *add = routeKeysBarButton(screen, QStringLiteral("addMenuAction"));
                auto *entry = screen->findChild<QAction *>(QStringLiteral("newProductAction"));
                if (!add || !entry)
                    return nullptr;
                // The "+ Add" menu's entry, chosen by the keys.
                routeKeysGiveKeys(add);
                entry->trigger();
                BottomSheet *sheet = a.sheet();
                auto *name = sheet ? qobject_cast<QLineEdit *>(routeKeysReady(sheet, QStringLiteral("productName")))
                                   : nullptr;
                QWidget *save = sheet ? routeKeysReady(sheet, QStringLiteral("addProductButton")) : nullptr;
                if (!name || !save)
                    return nullptr;
                routeKeysGiveKeys(name);
                QTest::keyClicks(name, QStringLiteral("Kettle"));
                routeKeysEnter(save);
                QWidget *cancel = routeKeysFind(&a.window, QStringLiteral("confirmCancel"));
                if (!cancel)
                    return nullptr;
                routeKeysEnter(cancel);
                if (!QTest::qWaitFor([&] { return !cancel->isVisible() && a.settled(); }, 10000))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("Cancel on \"Save without a price?\""), QStringLiteral("sellingPrice"));
                if (QWidget *focused = QApplication::focusWidget(); focused && !routeKeysInView(focused))
                    a.notes << QStringLiteral("Cancel on \"Save without a price?\": ") + routeKeysName(focused) +
                                   QStringLiteral(" is not wholly in view");
                return sheet->body();
            },
            {}};

        // "→ Dispatch" pressed by keys on the warehouse's stock page: the
        // page behind the sheet stays where it was scrolled to.
        QTest::newRow("dispatch keeps its page") << RouteKeysRow{
            Demo::shop, QStringLiteral("/locations"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *stock = routeKeysWarehouseStock(a, screen);
                auto *scroll = stock ? qobject_cast<QScrollArea *>(routeKeysFind(stock, QStringLiteral("whScroll")))
                                     : nullptr;
                QWidget *dispatch = stock ? routeKeysFind(stock, QStringLiteral("dispatchButton")) : nullptr;
                if (!scroll || !dispatch)
                    return nullptr;
                // A window low enough for the page to scroll.
                a.window.resize(1024, 420);
                QScrollBar *bar = scroll->verticalScrollBar();
                if (!QTest::qWaitFor([bar] { return bar->maximum() > 0; }, 5000)) {
                    a.notes << QStringLiteral("the warehouse's stock page does not scroll");
                    a.window.resize(1024, 700);
                    return stock;
                }
                routeKeysGiveKeys(dispatch);
                const int at = bar->value();
                QTest::keyClick(dispatch, Qt::Key_Return);
                BottomSheet *sheet = a.sheet();
                QCoreApplication::processEvents();
                const int now = bar->value();
                a.window.resize(1024, 700);
                if (!sheet)
                    return nullptr;
                if (now != at)
                    a.notes << QStringLiteral("Dispatch opened: the page behind it scrolled from %1 to %2 of %3")
                                   .arg(at)
                                   .arg(now)
                                   .arg(bar->maximum());
                return sheet->body();
            },
            {}};

        // A sale's line picked by keys in "Find the Original Sale": the
        // return's form shows in place of the search, the keys on its first
        // stop, ringed, not left on the hidden button that opened the picker.
        QTest::newRow("sale line picked") << RouteKeysRow{
            Demo::shop, QStringLiteral("/returns"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *find = routeKeysReady(screen, QStringLiteral("findSaleButton"));
                if (!find)
                    return nullptr;
                routeKeysEnter(find);
                BottomSheet *sheet = a.sheet();
                QWidget *search = sheet ? QApplication::focusWidget() : nullptr;
                if (!search || !sheet->isAncestorOf(search))
                    return nullptr;
                QTest::keyClicks(search, QStringLiteral("Sugar"));
                QWidget *header = routeKeysFind(sheet, QStringLiteral("saleCardHeader"));
                if (!header)
                    return nullptr;
                routeKeysEnter(header);
                QWidget *line = routeKeysFind(sheet, QStringLiteral("saleLine"));
                if (!line)
                    return nullptr;
                routeKeysEnter(line);
                const QPointer<BottomSheet> open = sheet;
                QWidget *form = nullptr;
                if (!QTest::qWaitFor([&] { return (!open || !open->isOpen()) && runningActions() == 0; }, 10000) ||
                    !(form = routeKeysFind(screen, QStringLiteral("productOutcomeForm"))))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("the sale's line picked"));
                if (QWidget *focused = QApplication::focusWidget(); focused && !form->isAncestorOf(focused))
                    a.notes << QStringLiteral("the sale's line picked: the keys are on ") + routeKeysName(focused) +
                                   QStringLiteral(", not on the return's form");
                return screen;
            },
            {}};

        // Stock's Services narrowed to a category by its chip: the chips
        // are made again, the keys stay on the one pressed.
        QTest::newRow("service category picked") << RouteKeysRow{
            Demo::shop, QStringLiteral("/stock"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                if (!routeKeysServices(a, screen))
                    return nullptr;
                QWidget *chip = routeKeysFind(screen, QStringLiteral("serviceCategory_Repairs"));
                if (!chip)
                    return nullptr;
                const QPointer<QWidget> pressed = chip;
                routeKeysEnter(chip);
                // The chips are made again on the next turn of the loop.
                if (!QTest::qWaitFor([&] { return !pressed || ui::isLeaving(pressed); }, 5000))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("the Repairs chip"), QStringLiteral("serviceCategory_Repairs"));
                return screen;
            },
            {}};
    }
    void keysComeBackAfterAnAct()
    {
        QFETCH(RouteKeysRow, row);
        if (!m_acted) {
            m_shop.reset();
            m_restaurant.reset();
            m_acted = std::make_unique<RouteKeysApp>(RouteKeysApp::Demo::shop);
        }
        walkRow(row, QString::fromUtf8(QTest::currentDataTag()), m_acted.get());
    }
};

QTEST_MAIN(TstRouteKeys)
#include "tst_route_keys.moc"
