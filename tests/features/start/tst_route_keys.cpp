// Every screen the router knows, walked with the Tab key on the demo
// business as its owner: each stop the keys reach shows the keyboard's ring,
// none the style's square box, and each lies wholly in view when the keys
// are on it. Then, one row each, the places where a walk by keys found
// them short: a sheet opened as a user opens it, or a screen, walked the
// same way and held to the order it reads in.

#include "core/router/app_shell.h"
#include "core/router/router.h"
#include "core/router/routes.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/card_list.h"
#include "core/widgets/keyed_list_model.h"
#include "features/screens.h"
#include "shared/models/business.h"
#include "support/demo_records.h"
#include "support/key_ring.h"
#include "support/platform_answers.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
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
        (void)QTest::qWaitFor([] { return runningActions() == 0; }, 10000);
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
        a.closeSheets();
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
    }
    void placesWalkedByKeys()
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
                if (!QTest::qWaitFor([&] { return !sheet->isOpen() && !actionRunning(list); }, 10000) ||
                    !QTest::qWaitFor([&] { return !routeKeysCardOffers(list, run, QStringLiteral("record")); }, 10000))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("Save & Update Stock"), QStringLiteral("historyList"));
                if (!list->keyAction().isEmpty())
                    a.notes << QStringLiteral("Save & Update Stock: the keys on the card's gone \"%1\"").arg(list->keyAction());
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
                if (!QTest::qWaitFor([&] { return routeKeysFind(&a.window, QStringLiteral("reportPreview")); }, 10000))
                    return nullptr;
                if (!routeKeysPress(a, Qt::Key_Escape, QStringLiteral("the new proforma's preview")))
                    return screen;
                if (!QTest::qWaitFor([&] { return a.router->currentScreen() == screen && runningActions() == 0; }, 10000))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("back from the preview"), QStringLiteral("newProformaButton"));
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

        // A report generated: back from its preview, the keys are on
        // "Generate & View PDF".
        QTest::newRow("report preview") << RouteKeysRow{
            Demo::shop, QStringLiteral("/reports"),
            [](RouteKeysApp &a, QWidget *screen) -> QWidget * {
                QWidget *generate = routeKeysReady(screen, QStringLiteral("generateReportButton"));
                if (!generate)
                    return nullptr;
                routeKeysEnter(generate);
                if (!QTest::qWaitFor([&] { return routeKeysFind(&a.window, QStringLiteral("reportPreview")); }, 10000))
                    return nullptr;
                if (!routeKeysPress(a, Qt::Key_Escape, QStringLiteral("the report's preview")))
                    return screen;
                if (!QTest::qWaitFor([&] { return a.router->currentScreen() == screen && runningActions() == 0; }, 10000))
                    return nullptr;
                routeKeysShown(a, QStringLiteral("back from the preview"), QStringLiteral("generateReportButton"));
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
                routeKeysShown(a, QStringLiteral("back from Positions"), QStringLiteral("titleBarAction/⋮"));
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
                routeKeysShown(a, QStringLiteral("the CSV saved"), QStringLiteral("titleBarAction/⬇ CSV"));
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
