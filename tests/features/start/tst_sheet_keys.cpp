// The sheets the owner of the demo business opens, walked with the keys at
// 1024x700: Tab reaches their stops in the order the sheet reads (top to
// bottom, left to right), each wholly in view with its ring; Enter and
// Escape do what the sheet says; and the colours the rings and cards are
// drawn in keep a ring from being mistaken for anything else.

#include "core/router/app_shell.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/card_list.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/segment_toggle.h"
#include "features/customers/customers_rules.h"
#include "features/customers/customers_style.h"
#include "features/screens.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/models/menu.h"
#include "support/demo_records.h"
#include "support/key_ring.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// A field shows it has the keys by its own edge and the caret.
bool sheetKeysIsField(const QWidget *stop)
{
    return qobject_cast<const QLineEdit *>(stop) || qobject_cast<const QAbstractSpinBox *>(stop) ||
           qobject_cast<const QTextEdit *>(stop) || qobject_cast<const QPlainTextEdit *>(stop) ||
           qobject_cast<const QComboBox *>(stop);
}

QString sheetKeysName(const QWidget *stop)
{
    if (!stop)
        return QStringLiteral("(none)");
    QString name = stop->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(stop->metaObject()->className());
    if (const QVariant text = stop->property("text"); text.isValid() && !text.toString().isEmpty())
        name += QLatin1Char('/') + text.toString().left(24);
    return name;
}

// Where `stop` sits as the sheet reads, from the outside in: the place of
// the outermost scrolled view that holds it on the sheet, then the place of
// the next one inside that view's page, and so on to the stop itself; each
// with what sits there.
using SheetKeysPlace = QList<std::pair<const QWidget *, QRect>>;

SheetKeysPlace sheetKeysPlace(const QWidget *stop, const QWidget *sheet)
{
    SheetKeysPlace place;
    const QWidget *inner = stop;
    for (const QWidget *up = stop->parentWidget(); up && up != sheet; up = up->parentWidget()) {
        const auto *scroll = qobject_cast<const QScrollArea *>(up);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(inner))
            continue;
        place.prepend({inner, QRect(inner->mapTo(scroll->widget(), QPoint(0, 0)), inner->size())});
        inner = scroll;
    }
    place.prepend({inner, QRect(inner->mapTo(sheet, QPoint(0, 0)), inner->size())});
    return place;
}

// Whether `a` reads before `b`: on one row (their heights overlap by half
// the smaller one) the one to the left, else the one above; inside one
// scrolled view, as its page reads.
bool sheetKeysReadsBefore(const SheetKeysPlace &a, const SheetKeysPlace &b)
{
    for (qsizetype level = 0; level < std::min(a.size(), b.size()); ++level) {
        if (a.at(level).first == b.at(level).first)
            continue;
        const QRect &ra = a.at(level).second;
        const QRect &rb = b.at(level).second;
        const int overlap = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top());
        if (overlap * 2 >= std::min(ra.height(), rb.height()))
            return ra.left() < rb.left();
        return ra.center().y() < rb.center().y();
    }
    return false;
}

// How far apart two colours are: the sum of their channels' differences.
int sheetKeysDistance(const QColor &a, QRgb b)
{
    const QColor c = QColor::fromRgba(b);
    return std::abs(a.red() - c.red()) + std::abs(a.green() - c.green()) + std::abs(a.blue() - c.blue());
}

// Whether all of `stop` shows: inside every scrolled view that holds it,
// inside the window, and nothing that holds it cuts it off.
bool sheetKeysWhollyShown(QWidget *stop)
{
    if (!stop->isVisible())
        return false;
    const QRect onWindow(stop->mapTo(stop->window(), QPoint(0, 0)), stop->size());
    for (QWidget *up = stop->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        const QRect inside(up->mapTo(stop->window(), QPoint(0, 0)), up->size());
        if (!inside.contains(onWindow))
            return false;
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(up)) {
            const QRect port(scroll->viewport()->mapTo(stop->window(), QPoint(0, 0)), scroll->viewport()->size());
            if (!port.contains(onWindow))
                return false;
        }
    }
    return stop->window()->rect().contains(onWindow);
}

// The walk of one open sheet from where its keys are: the stops in the
// order Tab reached them, and what was wrong on the way.
struct SheetWalk
{
    QList<QWidget *> stops;
    QStringList faults;
};

SheetWalk walkSheet(BottomSheet *sheet)
{
    SheetWalk walk;
    QWidget *start = QApplication::focusWidget();
    if (!start || !sheet->isAncestorOf(start)) {
        walk.faults << QStringLiteral("the keys are not in the sheet but on ") + sheetKeysName(start);
        return walk;
    }
    for (int press = 0; press < 80; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget *stop = QApplication::focusWidget();
        if (!stop || !sheet->isAncestorOf(stop)) {
            walk.faults << QStringLiteral("Tab left the sheet for ") + sheetKeysName(stop);
            break;
        }
        walk.stops << stop;
        const QString name = sheetKeysName(stop);
        if (!stop->property("keyboardFocus").toBool())
            walk.faults << name + QStringLiteral(": not marked as reached by the keys");
        else if (!sheetKeysIsField(stop) && !keyring::shown(stop))
            walk.faults << name + QStringLiteral(": no ring");
        if (!sheetKeysIsField(stop) && focusframe::drawnInside(stop))
            walk.faults << name + QStringLiteral(": the style's box");
        if (!sheetKeysWhollyShown(stop))
            walk.faults << name + QStringLiteral(": not wholly in view");
        if (stop == start)
            break;
    }
    if (walk.stops.isEmpty() || walk.stops.last() != start)
        walk.faults << QStringLiteral("Tab never came back to ") + sheetKeysName(start);
    // Read from the sheet's first stop, where the keys go when it has
    // none, round to the one before it: Tab wraps from the bottom to the top.
    QList<SheetKeysPlace> places;
    for (QWidget *stop : std::as_const(walk.stops))
        places << sheetKeysPlace(stop, sheet);
    QWidget *body = sheet->body();
    qsizetype first = -1;
    for (QWidget *w = body->nextInFocusChain(); w && w != body && first < 0; w = w->nextInFocusChain())
        if (body->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            first = walk.stops.indexOf(w);
    if (first < 0) {
        walk.faults << QStringLiteral("the sheet's first stop is not reached by Tab");
        first = 0;
    }
    for (qsizetype n = 1; n < places.size(); ++n) {
        const qsizetype i = (first + n - 1) % places.size();
        const qsizetype j = (first + n) % places.size();
        if (!sheetKeysReadsBefore(places.at(i), places.at(j)))
            walk.faults << QStringLiteral("%1 comes after %2, which reads after it")
                               .arg(sheetKeysName(walk.stops.at(j)), sheetKeysName(walk.stops.at(i)));
    }
    return walk;
}

// The demo business's owner at the window, 1024x700.
struct DemoDesk
{
    ScreenFixture s;
    std::unique_ptr<Router> router;
    QWidget window;

    DemoDesk()
    {
        seedDemoRecords(s.f.fake, s.f.ownerId);
        waitTask(s.f.db->restoreFromCloud(Business::fromJson(s.f.fake.business()), s.f.restoringOwner(), false));
        s.f.db->setSession(s.f.ownerId);
        s.start();
        router = s.makeRouter();
        registerScreens(*router);
        window.setObjectName(QStringLiteral("sheetKeysWindow"));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(router->view());
        window.resize(1024, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
        router->start();
        (void)QTest::qWaitFor([this] { return router->location() == QStringLiteral("/home"); }, 20000);
        // The demo's stock about to expire is said once, first, when the
        // shell has read it (late on a loaded machine).
        (void)QTest::qWaitFor([this] { return router->shell() && router->shell()->expiryChecked(); }, 20000);
        BottomSheet *alert = nullptr;
        (void)QTest::qWaitFor([&] {
            alert = window.findChild<BottomSheet *>(QStringLiteral("expiryAlert"));
            return alert && alert->isOpen();
        }, 1000);
        if (alert)
            alert->finish(false);
    }

    ~DemoDesk()
    {
        for (BottomSheet *sheet : window.findChildren<BottomSheet *>())
            sheet->finish(false);
        (void)QTest::qWaitFor([] { return runningActions() == 0; }, 10000);
    }

    // Goes to `path` and waits until what it reads is shown.
    QWidget *go(const QString &path)
    {
        if (!window.isActiveWindow()) {
            window.activateWindow();
            QApplication::setActiveWindow(&window);
            (void)QTest::qWaitForWindowActive(&window);
        }
        router->go(path);
        (void)QTest::qWaitFor([this, path] {
            return router->location() == path && router->currentScreen() && router->currentScreen()->isVisible() &&
                   runningActions() == 0;
        }, 20000);
        QTest::qWait(100);
        // What a screen says first (the expiry alert of the stock) goes.
        for (BottomSheet *sheet : window.findChildren<BottomSheet *>())
            if (sheet->isOpen())
                sheet->finish(false);
        QTest::qWait(50);
        return router->currentScreen();
    }

    BottomSheet *openSheet(const QString &name)
    {
        BottomSheet *found = nullptr;
        (void)QTest::qWaitFor([&] {
            found = window.findChild<BottomSheet *>(name);
            return found && found->isOpen() && found->isVisible();
        }, 10000);
        (void)QTest::qWaitFor([&] {
            return found && QApplication::focusWidget() && found->isAncestorOf(QApplication::focusWidget());
        }, 3000);
        return found && found->isOpen() ? found : nullptr;
    }

    void trigger(const QString &action)
    {
        if (auto *a = router->currentScreen()->findChild<QAction *>(action))
            a->trigger();
    }

    // The keys on `widget` as the keyboard gives them, and Space or Enter.
    static void press(QWidget *widget, Qt::Key key = Qt::Key_Space)
    {
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, key);
    }
};

} // namespace

class TstSheetKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        theme::apply(*qApp);
        m_desk = std::make_unique<DemoDesk>();
        QVERIFY(m_desk->router->location() == QStringLiteral("/home"));
    }
    void cleanupTestCase() { m_desk.reset(); }
    void cleanup()
    {
        for (BottomSheet *sheet : m_desk->window.findChildren<BottomSheet *>())
            sheet->finish(false);
        QTRY_COMPARE_WITH_TIMEOUT(runningActions(), 0, 10000);
    }

    // Each sheet read by Tab from the stop it opens on, round to it again.
    void sheetsReadInOrder_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("new product") << QStringLiteral("newProduct");
        QTest::newRow("new product, more options") << QStringLiteral("newProductOpen");
        QTest::newRow("restock form") << QStringLiteral("restockForm");
        QTest::newRow("customer detail") << QStringLiteral("customerDetail");
        QTest::newRow("stock filters") << QStringLiteral("stockFilters");
        QTest::newRow("add service") << QStringLiteral("addService");
    }
    void sheetsReadInOrder()
    {
        QFETCH(QString, sheet);
        DemoDesk &desk = *m_desk;
        BottomSheet *open = nullptr;
        if (sheet.startsWith(QLatin1String("newProduct"))) {
            desk.go(QStringLiteral("/stock"));
            desk.trigger(QStringLiteral("newProductAction"));
            QVERIFY((open = desk.openSheet(QStringLiteral("newProductSheet"))));
            // A category chosen by the keys: its chips are made anew, in
            // their place, the chosen one keeping the keys.
            auto *drinks = open->findChild<QAbstractButton *>(QStringLiteral("chip_Drinks"));
            QVERIFY(drinks);
            DemoDesk::press(drinks);
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != drinks);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("chip_Drinks"));
            QVERIFY(QApplication::focusWidget()->property("keyboardFocus").toBool());
            if (sheet == QLatin1String("newProductOpen")) {
                auto *fold = open->findChild<QAbstractButton *>(QStringLiteral("foldToggle"));
                QVERIFY(fold);
                DemoDesk::press(fold);
                QVERIFY(open->findChild<QWidget *>(QStringLiteral("productType"))->isVisible());
            }
        } else if (sheet == QLatin1String("restockForm")) {
            desk.go(QStringLiteral("/stock"));
            desk.trigger(QStringLiteral("restockAction"));
            QVERIFY((open = desk.openSheet(QStringLiteral("restockSheet"))));
            QWidget *row = nullptr;
            for (QWidget *w : open->findChildren<QWidget *>())
                if (w->objectName().startsWith(QLatin1String("restockItem_")) && w->isVisible() && !row)
                    row = w;
            QVERIFY(row);
            DemoDesk::press(row, Qt::Key_Return);
            QTRY_VERIFY(open->findChild<QWidget *>(QStringLiteral("changeItem")));
        } else if (sheet == QLatin1String("customerDetail")) {
            QWidget *screen = desk.go(QStringLiteral("/customers"));
            auto *list = screen->findChild<CardList *>(QStringLiteral("customerList"));
            QVERIFY(list && list->model()->rowCount() > 0);
            // The customer who owes: the phone link and "View Invoices" at the top.
            for (int row = 0; row < list->model()->rowCount() && !open; ++row) {
                list->setFocus(Qt::TabFocusReason);
                list->setCurrentIndex(list->model()->index(row, 0));
                QTest::keyClick(list, Qt::Key_Return);
                QVERIFY((open = desk.openSheet(QStringLiteral("customerDetailSheet"))));
                if (!open->findChild<QWidget *>(QStringLiteral("viewInvoicesButton"))) {
                    open->finish(false);
                    QTRY_COMPARE(runningActions(), 0);
                    open = nullptr;
                }
            }
            QVERIFY(open);
            QVERIFY(open->findChild<QWidget *>(QStringLiteral("customerPhoneLink")));
        } else if (sheet == QLatin1String("stockFilters")) {
            QWidget *screen = desk.go(QStringLiteral("/stock"));
            auto *pill = screen->findChild<QAbstractButton *>(QStringLiteral("filterPill"));
            QVERIFY(pill && pill->isVisible());
            DemoDesk::press(pill);
            QVERIFY((open = desk.openSheet(QStringLiteral("stockFiltersSheet"))));
        } else if (sheet == QLatin1String("addService")) {
            QWidget *screen = desk.go(QStringLiteral("/stock"));
            auto *services = screen->findChild<QAbstractButton *>(QStringLiteral("segment_Services"));
            QVERIFY(services && services->isVisible());
            DemoDesk::press(services);
            desk.trigger(QStringLiteral("addServiceAction"));
            QVERIFY((open = desk.openSheet(QStringLiteral("serviceFormSheet"))));
        }
        shots::save(desk.window, QStringLiteral("sheet_keys_") + sheet + QStringLiteral("_1024x700"));
        const SheetWalk walk = walkSheet(open);
        QStringList names;
        for (QWidget *stop : walk.stops)
            names << sheetKeysName(stop);
        qInfo("%s", qPrintable(names.join(QStringLiteral(" > "))));
        for (const QString &fault : walk.faults)
            qWarning("%s", qPrintable(fault));
        QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join(QStringLiteral("; "))));
        QVERIFY(walk.stops.size() > 3);
        if (sheet == QLatin1String("stockFilters")) {
            // A chip chosen by the keys keeps them, wholly shown in the
            // sheet made to fit the chips made anew.
            auto *expired = open->findChild<QAbstractButton *>(QStringLiteral("filter_EXPIRY_Expired"));
            QVERIFY(expired);
            DemoDesk::press(expired);
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != expired &&
                        QApplication::focusWidget()->objectName() == expired->objectName());
            QWidget *chosen = QApplication::focusWidget();
            QVERIFY(chosen->property("keyboardFocus").toBool());
            QTRY_VERIFY2(sheetKeysWhollyShown(chosen), "the chosen chip is cut off");
            QTest::qWait(100);
            QVERIFY2(sheetKeysWhollyShown(chosen), "the chosen chip is cut off");
            shots::save(desk.window, QStringLiteral("sheet_keys_stockFilters_chosen_1024x700"));
            DemoDesk::press(open->findChild<QAbstractButton *>(QStringLiteral("clearFilters")));
        }
    }

    // Enter in a field of a form goes on to the next stop: the product
    // named is not saved at once without its price or stock, nor is a
    // service asked for its name from the icon box.
    void enterInAFieldMovesOn_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("product name") << QStringLiteral("newProductSheet") << QStringLiteral("productName")
                                      << QStringLiteral("Kettle");
        QTest::newRow("opening qty") << QStringLiteral("newProductSheet") << QStringLiteral("openingQty")
                                     << QStringLiteral("4");
        QTest::newRow("service icon") << QStringLiteral("serviceFormSheet") << QStringLiteral("serviceEmojiField")
                                      << QString();
        QTest::newRow("service name") << QStringLiteral("serviceFormSheet") << QStringLiteral("serviceName")
                                      << QStringLiteral("Braids");
    }
    void enterInAFieldMovesOn()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        DemoDesk &desk = *m_desk;
        QWidget *screen = desk.go(QStringLiteral("/stock"));
        const int items = int(desk.s.data->inventoryProvider().value().size());
        const int services = int(desk.s.data->servicesProvider().value().size());
        if (sheet == QLatin1String("serviceFormSheet")) {
            DemoDesk::press(screen->findChild<QAbstractButton *>(QStringLiteral("segment_Services")));
            desk.trigger(QStringLiteral("addServiceAction"));
        } else {
            desk.trigger(QStringLiteral("newProductAction"));
        }
        BottomSheet *open = desk.openSheet(sheet);
        QVERIFY(open);
        auto *box = open->findChild<QLineEdit *>(field);
        QVERIFY(box);
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(box, typed);
        QWidget *next = box;
        do
            next = next->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() || !next->isEnabled());
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(sheetKeysName(QApplication::focusWidget()), sheetKeysName(next));
        QVERIFY(next->property("keyboardFocus").toBool());
        QTest::qWait(100);
        QVERIFY(open->isOpen());
        QCOMPARE(desk.s.data->inventoryProvider().value().size(), items);
        QCOMPARE(desk.s.data->servicesProvider().value().size(), services);
        // On a button, Enter still presses it.
        if (auto *cancel = qobject_cast<QAbstractButton *>(
                open->findChild<QWidget *>(sheet == QLatin1String("serviceFormSheet") ? QStringLiteral("serviceCancel")
                                                                                      : QStringLiteral("newProductCancel")))) {
            cancel->setFocus(Qt::TabFocusReason);
            QTest::keyClick(cancel, Qt::Key_Return);
        }
        QTRY_VERIFY(!open->isOpen() || open->isAskingToDiscard());
    }

    // Escape from the edit form opened from a detail sheet comes back to
    // the detail, to its Edit button with the ring; Escape again closes
    // the detail and gives the keys back to the list's row.
    void escapeFromEditComesBackToTheDetail_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("edit");
        QTest::newRow("item") << QStringLiteral("/stock") << QStringLiteral("stockList")
                              << QStringLiteral("itemDetailSheet") << QStringLiteral("detailEditItem");
        QTest::newRow("customer") << QStringLiteral("/customers") << QStringLiteral("customerList")
                                  << QStringLiteral("customerDetailSheet") << QStringLiteral("editCustomerButton");
    }
    void escapeFromEditComesBackToTheDetail()
    {
        QFETCH(QString, path);
        QFETCH(QString, list);
        QFETCH(QString, detail);
        QFETCH(QString, edit);
        DemoDesk &desk = *m_desk;
        QWidget *screen = desk.go(path);
        if (auto *products = screen->findChild<QAbstractButton *>(QStringLiteral("segment_Products")))
            DemoDesk::press(products);
        auto *rows = screen->findChild<CardList *>(list);
        QVERIFY(rows && rows->isVisible());
        QTRY_VERIFY(rows->model()->rowCount() > 0);
        rows->setFocus(Qt::TabFocusReason);
        rows->setCurrentIndex(rows->model()->index(0, 0));
        QTest::keyClick(rows, Qt::Key_Return);
        BottomSheet *details = desk.openSheet(detail);
        QVERIFY(details);
        auto *editButton = details->findChild<QAbstractButton *>(edit);
        QVERIFY(editButton);
        DemoDesk::press(editButton, Qt::Key_Return);
        BottomSheet *form = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (BottomSheet *sheet : desk.window.findChildren<BottomSheet *>())
                if (sheet != details && sheet->isOpen() && sheet->isVisible())
                    form = sheet;
            return form != nullptr;
        }(), 5000);
        QTRY_VERIFY(QApplication::focusWidget() && form->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!form->isOpen());
        QVERIFY(details->isOpen() && details->isVisible());
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == edit);
        QVERIFY(QApplication::focusWidget()->property("keyboardFocus").toBool());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!details->isOpen());
        QTRY_COMPARE(QApplication::focusWidget(), rows);
        QVERIFY(rows->property("keyboardFocus").toBool());
    }

    // The icon box of a service shows its hint ("✂️") also with the keys in it.
    void theIconBoxKeepsItsHint()
    {
        DemoDesk &desk = *m_desk;
        QWidget *screen = desk.go(QStringLiteral("/stock"));
        DemoDesk::press(screen->findChild<QAbstractButton *>(QStringLiteral("segment_Services")));
        desk.trigger(QStringLiteral("addServiceAction"));
        BottomSheet *open = desk.openSheet(QStringLiteral("serviceFormSheet"));
        QVERIFY(open);
        auto *icon = open->findChild<QLineEdit *>(QStringLiteral("serviceEmojiField"));
        QVERIFY(icon && icon->text().isEmpty());
        const int flash = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0); // the caret shows all the time
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), icon);
        const QImage hinted = icon->grab().toImage();
        const QString hint = icon->placeholderText();
        icon->setPlaceholderText(QString());
        const QImage bare = icon->grab().toImage();
        icon->setPlaceholderText(hint);
        QApplication::setCursorFlashTime(flash);
        QCOMPARE(hint, QStringLiteral("✂️"));
        QVERIFY2(hinted != bare, "the box holding the keys shows no hint");
        shots::save(desk.window, QStringLiteral("sheet_keys_service_icon_1024x700"));
    }

    // With the keys on an agent transaction's ×, the × alone is ringed,
    // not its card as well.
    void anAgentTransactionsVoidIsRingedAlone()
    {
        DemoDesk &desk = *m_desk;
        QWidget *screen = desk.go(QStringLiteral("/pos"));
        auto *list = screen->findChild<CardList *>(QStringLiteral("deskTransactions"));
        QVERIFY(list);
        QTRY_VERIFY(list->model()->rowCount() > 0);
        int row = -1;
        for (int r = 0; r < list->model()->rowCount() && row < 0; ++r)
            if (!list->actionRect(r, QStringLiteral("void")).isEmpty())
                row = r;
        QVERIFY(row >= 0);
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(row, 0));
        list->scrollTo(list->model()->index(row, 0));
        QTRY_VERIFY(list->property("keyboardFocus").toBool());
        for (int press = 0; press < 4 && list->keyAction() != QLatin1String("void"); ++press)
            QTest::keyClick(list, Qt::Key_Tab);
        QCOMPARE(list->keyAction(), QStringLiteral("void"));
        QCoreApplication::processEvents();
        const QImage image = list->viewport()->grab().toImage();
        const QRect card = list->visualRect(list->model()->index(row, 0));
        const QRect cross = list->actionRect(row, QStringLiteral("void"));
        const auto ringed = [&](int x, int y) { return sheetKeysDistance(image.pixelColor(x, y), theme::accent) < 30; };
        bool crossRinged = false;
        for (int x = cross.left(); x <= cross.right() && !crossRinged; ++x)
            crossRinged = ringed(x, cross.top() + 1) || ringed(x, cross.top() + 2);
        QVERIFY2(crossRinged, "the × holding the keys shows no ring");
        for (int x = card.left(); x <= card.left() + 3; ++x)
            QVERIFY2(!ringed(x, card.top() + card.height() / 2), "the card is ringed too");
        shots::save(desk.window, QStringLiteral("sheet_keys_agent_void_1024x700"));
    }

    // A debtor of 30 to 60 days is marked by the fill and edge of the card,
    // an edge nobody takes for the ring; the ring itself shows over it.
    void aDebtorsEdgeIsNoRing()
    {
        DemoDesk &desk = *m_desk;
        QWidget *screen = desk.go(QStringLiteral("/credit"));
        auto *list = screen->findChild<CardList *>(QStringLiteral("debtorList"));
        QVERIFY(list);
        QTRY_VERIFY(list->model()->rowCount() > 0);
        // The demo's debtor of 30 to 60 days.
        QModelIndex warning;
        for (const Customer &c : desk.s.data->customersProvider().value())
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                if (index.data(keyedListKeyRole).toString() == c.id &&
                    debtorrules::grade(c) == debtorrules::Grade::warning)
                    warning = index;
            }
        QVERIFY(warning.isValid());
        const QRect card = list->visualRect(warning);
        // The edge across, at half the card's height: how near its pixel
        // nearest to `colour` comes to it.
        const auto edge = [&](QRgb colour) {
            const QImage image = list->viewport()->grab().toImage();
            int best = 1000;
            for (int x = card.left(); x <= card.left() + 3; ++x)
                best = std::min(best, sheetKeysDistance(image.pixelColor(x, card.center().y()), colour));
            return best;
        };
        QVERIFY2(edge(theme::accent) > 60, "the card's edge is the ring's amber");
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(warning);
        QTRY_VERIFY(list->property("keyboardFocus").toBool());
        const QRgb ring = theme::keyRingOn(customersStyle::warningCardEdge);
        QTRY_VERIFY2(edge(ring) < 20, qPrintable(QString::number(edge(ring))));
        shots::save(desk.window, QStringLiteral("sheet_keys_credit_1024x700"));
    }

private:
    std::unique_ptr<DemoDesk> m_desk;
};

QTEST_MAIN(TstSheetKeys)
#include "tst_sheet_keys.moc"
