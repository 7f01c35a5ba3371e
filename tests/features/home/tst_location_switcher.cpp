/*
 * Checks the bar that switches the location a user works as: when it is shown, how it is labelled,
 * and what a choice in its picker changes. Both tests build a SwitcherSetup, which stores the
 * business, its locations and the signed-in owner before it calls start(), and then put a bar on
 * the resulting providers inside a plain window. The table test sets the active location before
 * the bar exists and reads the bar back. The picker test keeps one window open, clicks through
 * several choices and compares the rows, the providers and the stored value.
 */
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "features/home/location_switcher.h"
#include "features/screens.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "support/record_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

// The bizId stays unset, because only the fixture knows it; SwitcherSetup fills it in before
// storing.
Location place(const QString &id, const QString &name, const QString &type = Location::typeBranch,
               bool active = true)
{
    Location l;
    l.id = id;
    l.name = name;
    l.type = type;
    l.isActive = active;
    l.createdAt = at("2025-01-01T08:00:00");
    l.updatedAt = l.createdAt;
    return l;
}

struct SwitcherSetup : ScreenFixture
{
    SwitcherSetup(const QStringList &modules, const QList<Location> &locations,
                  const std::optional<QString> &userLocation = std::nullopt)
    {
        Business b;
        b.id = f.bizId;
        b.name = QStringLiteral("Ada Stores");
        b.type = QStringLiteral("pharmacy");
        b.modules = modules;
        b.ownerUserId = QStringLiteral("u-1");
        b.createdAt = at("2025-01-02T09:30:00");
        b.updatedAt = b.createdAt;
        f.db->saveBusiness(b);
        // Taken by value: the list is const, and the location still needs the fixture's business
        // id.
        for (Location l : locations) {
            l.bizId = f.bizId;
            f.db->upsertLocation(l);
        }
        AppUser u;
        u.id = QStringLiteral("u-1");
        u.bizId = f.bizId;
        u.name = QStringLiteral("Bola");
        u.phone = QStringLiteral("08031110001");
        u.role = UserRole::owner;
        u.permissions = defaultRolePermissions().value(UserRole::owner);
        u.locationId = userLocation;
        u.createdAt = b.createdAt;
        f.db->saveUser(u);
        f.db->setSession(u.id);
        start();
    }
};

// Names of the picker rows on screen, with a tick added to the selected one, such as "Ikeja ✔".
// Hidden rows are skipped, so an empty list means that no picker is showing.
QStringList rowNames(QWidget *window)
{
    QStringList names;
    for (QPushButton *row : window->findChildren<QPushButton *>(QStringLiteral("switcherRow")))
        if (row->isVisible())
            names << row->accessibleName() + (row->property("selected").toBool() ? QStringLiteral(" ✔") : QString());
    return names;
}

const QString kWarehouse = QStringLiteral("warehouse");

} // namespace

class TestLocationSwitcher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
    }

    void shownAndLabelled_data()
    {
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QList<Location>>("locations");
        QTest::addColumn<QString>("userLocation"); // empty: not bound
        QTest::addColumn<QString>("active");       // empty: all locations
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("label");
        const QStringList wh{"inventory", "warehouse"};
        const Location ikeja = place("l-ikeja", "Ikeja"), yaba = place("l-yaba", "Yaba");
        const Location depot = place("l-depot", "Depot", kWarehouse);
        const Location closed = place("l-closed", "Lekki", Location::typeBranch, false);
        // Three active locations would be enough for a bar, so only the missing warehouse module
        // can hide it here.
        QTest::newRow("no warehouse module") << QStringList{"inventory"} << QList{ikeja, yaba, depot} << "" << ""
                                             << false << "";
        QTest::newRow("one branch") << wh << QList{ikeja} << "" << "" << false << "";
        QTest::newRow("one branch and a warehouse") << wh << QList{ikeja, depot} << "" << "" << true << "All Locations";
        QTest::newRow("two branches, one chosen") << wh << QList{ikeja, yaba} << "" << "l-yaba" << true << "Yaba";
        QTest::newRow("a user bound to a location") << wh << QList{ikeja, yaba} << "l-ikeja" << "" << false << "";
        // Two locations are stored but one is active, so this must come out like the "one branch"
        // row.
        QTest::newRow("inactive branches do not count") << wh << QList{ikeja, closed} << "" << "" << false << "";
        QTest::newRow("a deactivated branch still operated as is named")
            << wh << QList{ikeja, yaba, closed} << "" << "l-closed" << true << "Lekki (inactive)";
        // The same locations as in the row for inactive branches; only the active choice differs.
        // A hidden bar would leave the user on l-closed with no way back through it.
        QTest::newRow("and the bar stays to leave it, with one branch left")
            << wh << QList{ikeja, closed} << "" << "l-closed" << true << "Lekki (inactive)";
        QTest::newRow("an unknown id reads as all locations")
            << wh << QList{ikeja, yaba} << "" << "l-gone" << true << "All Locations";
    }
    void shownAndLabelled()
    {
        QFETCH(QStringList, modules);
        QFETCH(QList<Location>, locations);
        QFETCH(QString, userLocation);
        QFETCH(QString, active);
        QFETCH(bool, shown);
        // The table writes "not bound" as an empty text. It has to become nullopt, since an
        // optional holding an empty text still counts as set.
        SwitcherSetup s(modules, locations,
                        userLocation.isEmpty() ? std::nullopt : std::optional<QString>(userLocation));
        if (!active.isEmpty())
            s.data->activeLocationProvider().set(active);
        QWidget window;
        // The window owns the bar and is declared after the setup, so the bar is destroyed before
        // the data it was given.
        auto *bar = new LocationSwitcherBar(*s.data, &window);
        window.resize(640, 120);
        window.show();
        // isHidden() tells whether the bar itself was hidden, so the check need not wait for the
        // window to be exposed.
        QCOMPARE(!bar->isHidden(), shown);
        if (shown)
            QTEST(bar->labelText(), "label");
    }

    void pickerChoosesAndStores()
    {
        SwitcherSetup s({"inventory", "warehouse"},
                        {place("l-ikeja", "Ikeja"), place("l-yaba", "Yaba"), place("l-depot", "Depot", kWarehouse),
                         place("l-closed", "Lekki", Location::typeBranch, false)});
        // Yaba is set as the selected location, not the active one. The label must still read "All
        // Locations", and choosing Ikeja below must clear this value.
        s.data->selectedLocationProvider().set(QStringLiteral("l-yaba"));
        QWidget window;
        window.resize(1024, 700);
        auto *bar = new LocationSwitcherBar(*s.data, &window);
        bar->setGeometry(20, 20, 600, 48);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(bar->labelText(), QStringLiteral("All Locations"));

        QTest::mouseClick(bar, Qt::LeftButton);
        // No location is active yet, so the first row has the tick. The inactive Lekki is stored
        // but not offered.
        QTRY_COMPARE(rowNames(&window), (QStringList{"All Locations ✔", "Ikeja", "Yaba", "Depot"}));
        shots::save(window, QStringLiteral("location_switcher_picker"));
        QPushButton *ikeja = nullptr;
        for (QPushButton *row : window.findChildren<QPushButton *>(QStringLiteral("switcherRow")))
            if (row->accessibleName() == QStringLiteral("Ikeja"))
                ikeja = row;
        QVERIFY(ikeja);
        QTest::mouseClick(ikeja, Qt::LeftButton);
        QTRY_COMPARE(rowNames(&window), QStringList{});
        // The rows can vanish before the action has ended, so the test waits for both before
        // reading the results.
        QTRY_VERIFY(!actionRunning(bar));
        QCOMPARE(s.data->activeLocationProvider().value(), std::optional<QString>("l-ikeja"));
        QCOMPARE(s.data->selectedLocationProvider().value(), std::nullopt);
        QCOMPARE(s.data->effectiveLocationIdProvider(), std::optional<QString>("l-ikeja"));
        QCOMPARE(s.f.db->getMeta("active_location_id"), std::optional<QString>("l-ikeja"));
        QCOMPARE(bar->labelText(), QStringLiteral("Ikeja"));

        // Back to all locations: the empty text is stored.
        QTest::mouseClick(bar, Qt::LeftButton);
        QTRY_COMPARE(rowNames(&window), (QStringList{"All Locations", "Ikeja ✔", "Yaba", "Depot"}));
        QPushButton *all = window.findChildren<QPushButton *>(QStringLiteral("switcherRow")).value(0);
        QTest::mouseClick(all, Qt::LeftButton);
        QTRY_COMPARE(bar->labelText(), QStringLiteral("All Locations"));
        QTRY_VERIFY(!actionRunning(bar));
        // The stored value is present but empty, while the provider reports the same choice as
        // nullopt.
        QCOMPARE(s.f.db->getMeta("active_location_id"), std::optional<QString>(""));
        QCOMPARE(s.data->activeLocationProvider().value(), std::nullopt);

        // A warehouse opens its hub and leaves the choice alone.
        QTest::mouseClick(bar, Qt::LeftButton);
        QTRY_COMPARE(rowNames(&window).size(), 4);
        // Index 3 is Depot, after "All Locations", Ikeja and Yaba; the wait for four rows makes
        // sure it exists.
        QTest::mouseClick(window.findChildren<QPushButton *>(QStringLiteral("switcherRow")).value(3), Qt::LeftButton);
        QTRY_VERIFY(window.findChild<QWidget *>(QStringLiteral("warehouseHub")));
        QCOMPARE(s.data->activeLocationProvider().value(), std::nullopt);
    }
};

QTEST_MAIN(TestLocationSwitcher)
#include "tst_location_switcher.moc"
