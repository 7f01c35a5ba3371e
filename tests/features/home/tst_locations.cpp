/*
 * Exercises the locations screen, its add and edit form, and the warehouse hub. The form's rules
 * are checked directly through locationform::build, with no widgets. The other tests build a
 * LocationsSetup, which stores a business, four locations and a signed-in owner before it calls
 * start(); they then click through a screen and read the outcome from widgets, providers and the
 * database. Much of that outcome arrives after the click returns, so the tests wait for it with
 * the QTRY macros. The last two tests change the stored location while its form is open, to see
 * what a save keeps.
 */
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "features/home/locations_screen.h"
#include "features/home/warehouse_hub.h"
#include "core/router/router.h"
#include "core/widgets/screen_page.h"
#include "features/screens.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "support/record_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTest>

namespace {

// Every location gets the same address and phone, which the card, hub and form checks rely on. The
// bizId is left for LocationsSetup to fill in.
Location site(const QString &id, const QString &name, const QString &type = Location::typeBranch, bool active = true,
              bool isDefault = false)
{
    Location l;
    l.id = id;
    l.name = name;
    l.type = type;
    l.isActive = active;
    l.isDefault = isDefault;
    l.address = QStringLiteral("12 Allen Avenue");
    l.phone = QStringLiteral("0803 111 0001");
    l.createdAt = at("2025-01-01T08:00:00");
    // Both times lie in the past, so formRules can see an edit move updatedAt forward.
    l.updatedAt = l.createdAt;
    return l;
}

// Stores one location for each case the cards tell apart: Ikeja is the default branch, Yaba a
// plain branch, Central Depot a warehouse and Lekki an inactive branch. The owner is free to work
// everywhere unless a location id is passed.
struct LocationsSetup : ScreenFixture
{
    explicit LocationsSetup(const std::optional<QString> &userLocation = std::nullopt)
    {
        Business b;
        b.id = f.bizId;
        b.name = QStringLiteral("Ada Stores");
        b.type = QStringLiteral("pharmacy");
        b.modules = {QStringLiteral("inventory"), QStringLiteral("warehouse")};
        b.ownerUserId = QStringLiteral("u-1");
        b.createdAt = at("2025-01-02T09:30:00");
        b.updatedAt = b.createdAt;
        f.db->saveBusiness(b);
        for (Location l : {site("l-ikeja", "Ikeja", Location::typeBranch, true, true), site("l-yaba", "Yaba"),
                           site("l-depot", "Central Depot", Location::typeWarehouse),
                           site("l-lekki", "Lekki", Location::typeBranch, false)}) {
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

// Hidden cards are passed over, because a replaced card can still exist with the same id until it
// is deleted. The result is null when no card matches, and it should be looked up again after the
// list may have been rebuilt.
QWidget *cardOf(QWidget *screen, const QString &id)
{
    for (QWidget *w : screen->findChildren<QWidget *>(QStringLiteral("locationCard")))
        if (!w->isHidden() && w->property("locationId").toString() == id)
            return w;
    return nullptr;
}

// Collects buttons first and labels second, so the order follows the layout only within one kind.
// The root is used unchecked: wait for the card before passing it in.
QStringList textsIn(QWidget *root, const QString &name)
{
    QStringList out;
    for (auto *b : root->findChildren<QPushButton *>(name))
        out << b->text();
    for (auto *l : root->findChildren<QLabel *>(name))
        out << l->text();
    return out;
}

// The screen shown at 1024x700 with its form opened on `location`; none if
// the form did not show.
QWidget *openedForm(LocationsScreen &screen, const Location &location)
{
    screen.resize(1024, 700);
    screen.show();
    if (!QTest::qWaitForWindowExposed(&screen))
        return nullptr;
    // The action is started but not awaited, because the form has to be worked on while it is
    // open. The lambda holds its own copy of the location.
    runAction(&screen, [&screen, location](QPointer<QWidget>) -> QCoro::Task<void> { co_await screen.openForm(location); });
    QWidget *form = nullptr;
    // Looks the form up anew on each poll, since it may not exist at first. After a timeout it can
    // be null or still hidden, which is why the return tests it again.
    QTest::qWaitFor([&] { return (form = screen.findChild<QWidget *>("locationForm")) && form->isVisible(); });
    return form && form->isVisible() ? form : nullptr;
}

} // namespace

class TestLocations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
    }

    void formRules()
    {
        const Location ikeja = site("l-ikeja", "Ikeja", Location::typeBranch, true, true);
        // A type that is neither branch nor warehouse; the edit at the end must carry it through
        // unchanged.
        const Location odd = site("l-odd", "Kiosk", QStringLiteral("kiosk"));

        // The braces hold name, address, phone, type and the active switch, in that order. The
        // last argument is the location being edited, or null for a new one.
        QVERIFY_THROWS_EXCEPTION(AppError, locationform::build({"   ", "", "", "branch", true}, "biz", nullptr));
        // The macro above checks only the exception's type, so a second call is needed to read its
        // message. If nothing were thrown, the macro would already have failed the test.
        try {
            locationform::build({"  ", "", "", "branch", true}, "biz", nullptr);
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Enter a location name"));
        }

        // Texts are trimmed, so " Ajah Branch " loses its outer spaces, and an address of two
        // spaces becomes nullopt rather than an empty text.
        const Location added = locationform::build({" Ajah Branch ", "  ", "", "warehouse", true}, "biz", nullptr);
        QVERIFY(!added.id.isEmpty());
        QCOMPARE(added.name, QStringLiteral("Ajah Branch"));
        QCOMPARE(added.address, std::nullopt);
        QCOMPARE(added.phone, std::nullopt);
        QCOMPARE(added.type, Location::typeWarehouse);
        QVERIFY(!added.isDefault);
        QVERIFY(added.isActive);
        QCOMPARE(added.bizId, QStringLiteral("biz"));

        // The default location stays default and active whatever the switch.
        const Location edited = locationform::build({"Ikeja HQ", "", " 0803 ", "branch", false}, "biz", &ikeja);
        // An edit must remain the same record: id and createdAt come from the location passed in,
        // and only updatedAt is renewed.
        QCOMPARE(edited.id, ikeja.id);
        QCOMPARE(edited.createdAt, ikeja.createdAt);
        QVERIFY(edited.updatedAt > ikeja.updatedAt);
        QVERIFY(edited.isDefault);
        QVERIFY(edited.isActive);
        QCOMPARE(edited.address, std::nullopt); // cleared: none, not an empty text
        QCOMPARE(edited.phone, std::optional<QString>("0803"));

        // Kiosk is not the default, so here the same switch setting does take effect.
        const Location turnedOff = locationform::build({"Kiosk", "", "", odd.type, false}, "biz", &odd);
        QVERIFY(!turnedOff.isActive);
        QCOMPARE(turnedOff.type, QStringLiteral("kiosk"));
    }

    void cardsAndOperateAs()
    {
        LocationsSetup s;
        // Set beforehand so that the check after the click can tell that operating as a location
        // clears the selected one.
        s.data->selectedLocationProvider().set(QStringLiteral("l-yaba"));
        LocationsScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(cardOf(&screen, "l-lekki"));

        QCOMPARE(textsIn(cardOf(&screen, "l-ikeja"), "locationBadge"), (QStringList{"BRANCH", "DEFAULT"}));
        QCOMPARE(textsIn(cardOf(&screen, "l-ikeja"), "locationAction"), (QStringList{"📍 Operate as", "📊 Reports"}));
        // A warehouse offers its hub where a branch offers "Operate as"; the inactive Lekki below
        // offers no action at all.
        QCOMPARE(textsIn(cardOf(&screen, "l-depot"), "locationAction"), (QStringList{"🏭 Open Hub", "📊 Reports"}));
        QCOMPARE(textsIn(cardOf(&screen, "l-lekki"), "locationBadge"), (QStringList{"BRANCH", "INACTIVE"}));
        QCOMPARE(textsIn(cardOf(&screen, "l-lekki"), "locationAction"), QStringList{});
        QCOMPARE(textsIn(cardOf(&screen, "l-yaba"), "locationLine"), QStringList{"12 Allen Avenue · 0803 111 0001"});
        shots::take(screen, QStringLiteral("locations"));

        QPushButton *operate = cardOf(&screen, "l-yaba")->findChildren<QPushButton *>("locationAction").value(0);
        QTest::mouseClick(operate, Qt::LeftButton);
        // Read without waiting, unlike the toast below: the providers and the stored value must be
        // up to date by the time the click returns.
        QCOMPARE(s.data->activeLocationProvider().value(), std::optional<QString>("l-yaba"));
        QCOMPARE(s.data->selectedLocationProvider().value(), std::nullopt);
        QCOMPARE(s.f.db->getMeta("active_location_id"), std::optional<QString>("l-yaba"));
        QTRY_COMPARE(ToastHost::forWindow(&screen)->currentMessage(), QStringLiteral("Now operating as Yaba"));
    }

    void boundUserSeesOwnLocation()
    {
        LocationsSetup s(QStringLiteral("l-yaba"));
        LocationsScreen screen(s.args());
        screen.show();
        QTRY_VERIFY(cardOf(&screen, "l-yaba"));
        // Confirms the premise that the signed-in user carries the binding, so a longer list below
        // would point to the screen and not to the setup.
        QCOMPARE(s.data->currentUserProvider()->locationId, std::optional<QString>("l-yaba"));
        const auto shown = [&screen] {
            QStringList ids;
            for (QWidget *w : screen.findChildren<QWidget *>(QStringLiteral("locationCard")))
                if (!w->isHidden()) // cards of an earlier list wait for their deletion hidden
                    ids << w->property("locationId").toString();
            return ids;
        };
        QTRY_VERIFY2(shown() == (QStringList{"", "l-yaba"}), qPrintable(shown().join(","))); // the reports card, then the own location
    }

    // The hub: restricted for a user bound elsewhere; its audit card passes
    // the whole warehouse to the audit trail.
    void warehouseHub_data()
    {
        // An empty text means that the user is not bound, and is turned into nullopt when the
        // setup is built.
        QTest::addColumn<QString>("boundTo");
        QTest::addColumn<bool>("restricted");
        QTest::newRow("free to work everywhere") << "" << false;
        QTest::newRow("bound to this warehouse") << "l-depot" << false;
        QTest::newRow("bound to a branch") << "l-yaba" << true;
    }
    void warehouseHub()
    {
        QFETCH(QString, boundTo);
        QFETCH(bool, restricted);
        LocationsSetup s(boundTo.isEmpty() ? std::nullopt : std::optional<QString>(boundTo));
        auto router = s.makeRouter();
        registerScreens(*router);
        // The test owns the view, and it is declared after the router and the setup so that it is
        // destroyed first.
        const std::unique_ptr<QWidget> view(router->view());
        view->resize(1024, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // The hub is opened from the router's current screen, so some screen has to be there
        // first.
        router->go(QStringLiteral("/menu"));
        const Location depot = *s.f.db->getLocationById("l-depot");
        openWarehouseHub(router->currentScreen(), *s.data, depot);
        WarehouseHubScreen *hub = nullptr;
        // The cast gives null while the menu is still the current screen, so the wait ends only
        // once the hub has taken its place. The extra parentheses let the macro take an
        // assignment.
        QTRY_VERIFY((hub = qobject_cast<WarehouseHubScreen *>(router->currentScreen())));
        QCOMPARE(hub->restricted(), restricted);
        QCOMPARE(hub->findChild<ScreenPage *>()->title(), QStringLiteral("Central Depot"));
        shots::take(*view, restricted ? QStringLiteral("warehouse_hub_restricted") : QStringLiteral("warehouse_hub"));
        // A restricted hub shows no cards, so there is no audit card to follow and the test ends
        // here.
        if (restricted) {
            QVERIFY(hub->findChild<QWidget *>("hubCard") == nullptr);
            return;
        }
        QStringList lines;
        for (QLabel *l : hub->findChildren<QLabel *>("hubLine"))
            lines << l->text();
        // The location's address is appended to the fixed sentence about warehouses.
        QCOMPARE(lines.value(0), QStringLiteral("Holds and supplies stock to branches — not itself a selling point. "
                                                "12 Allen Avenue"));
        QWidget *audit = nullptr;
        for (QWidget *card : hub->findChildren<QWidget *>("hubCard"))
            if (card->accessibleName() == QStringLiteral("Audit Trail"))
                audit = card;
        QVERIFY(audit);
        QTest::mouseClick(audit, Qt::LeftButton);
        // The path does not name the warehouse; the page title checked below shows that it was
        // passed along.
        QTRY_COMPARE(router->location(), QStringLiteral("/audit-log"));
        QTRY_VERIFY(router->currentScreen()->findChild<ScreenPage *>());
        QCOMPARE(router->currentScreen()->findChild<ScreenPage *>()->title(), QStringLiteral("Audit Trail — Central Depot"));
    }

    // Add: an empty name is refused; a full one is stored, listed, not
    // default. Edit the default: no switch, saved active.
    void formSaves()
    {
        LocationsSetup s;
        LocationsScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(cardOf(&screen, "l-ikeja"));

        runAction(&screen, [&screen](QPointer<QWidget>) -> QCoro::Task<void> { co_await screen.openForm(std::nullopt); });
        // The form may be deleted once it closes. A QPointer turns null then, which the later
        // "!form || !form->isVisible()" waits depend on.
        QPointer<QWidget> form;
        QTRY_VERIFY((form = screen.findChild<QWidget *>("locationForm")) && form->isVisible());
        auto *name = form->findChild<QLineEdit *>("locationName");
        name->setText("   ");
        QTest::mouseClick(form->findChild<QPushButton *>("saveLocation"), Qt::LeftButton);
        QTRY_COMPARE(ToastHost::forWindow(&screen)->currentMessage(), QStringLiteral("Enter a location name"));
        // A refused save must leave the form open, so that the name can be corrected and saved in
        // the same form.
        QVERIFY(form->isVisible());
        name->setText("Ajah");
        form->findChild<QLineEdit *>("locationAddress")->setText(" 4 Lekki Road ");
        const auto chips = form->findChildren<QPushButton *>("locationTypeChip");
        // The second chip is the warehouse type, as the stored type confirms below.
        QTest::mouseClick(chips.value(1), Qt::LeftButton);
        shots::save(screen, QStringLiteral("location_form"));
        QTest::mouseClick(form->findChild<QPushButton *>("saveLocation"), Qt::LeftButton);
        QTRY_VERIFY(!form || !form->isVisible());
        QTRY_VERIFY(!actionRunning(&screen));
        // The new location's id is generated during the save, so the record is found by its name.
        std::optional<Location> stored;
        for (const Location &l : s.f.db->getAllLocations(s.f.bizId))
            if (l.name == QStringLiteral("Ajah"))
                stored = l;
        QVERIFY(stored);
        QCOMPARE(stored->type, Location::typeWarehouse);
        QCOMPARE(stored->address, std::optional<QString>("4 Lekki Road"));
        QVERIFY(!stored->isDefault);
        QVERIFY(stored->isActive);
        QTRY_VERIFY(cardOf(&screen, stored->id));

        // The default location's form has no "Active" switch.
        QTest::mouseClick(cardOf(&screen, "l-ikeja"), Qt::LeftButton, {}, QPoint(300, 20));
        // The form from the first half may still exist hidden, so the wait lasts until the first
        // one found is visible.
        QTRY_VERIFY((form = screen.findChildren<QWidget *>("locationForm").value(0)) && form->isVisible());
        for (QWidget *f : screen.findChildren<QWidget *>("locationForm"))
            if (f->isVisible())
                form = f;
        QVERIFY(!form->findChild<ToggleSwitch *>("locationActive"));
        form->findChild<QLineEdit *>("locationName")->setText("Ikeja HQ");
        QTest::mouseClick(form->findChild<QPushButton *>("saveLocation"), Qt::LeftButton);
        // Once the new name is stored, the other fields of the same record can be read without
        // waiting.
        QTRY_COMPARE(s.f.db->getLocationById("l-ikeja")->name, QStringLiteral("Ikeja HQ"));
        QVERIFY(s.f.db->getLocationById("l-ikeja")->isActive);
        QVERIFY(s.f.db->getLocationById("l-ikeja")->isDefault);
    }

    // The form opened with Yaba as a plain branch; Yaba became the default
    // meanwhile (here or on another computer). Its save writes its fields
    // over the stored location: Yaba stays the default, and so stays active.
    void formSavesOverTheStoredLocation()
    {
        LocationsSetup s;
        LocationsScreen screen(s.args());
        const Location opened = *s.f.db->getLocationById("l-yaba");
        QPointer<QWidget> form = openedForm(screen, opened);
        QVERIFY(form);

        Location meanwhile = opened;
        meanwhile.isDefault = true;
        // The opened copy says 2025-01-01 and the stored record now says 2024-12-01, so the last
        // check shows which of the two the save was built on.
        meanwhile.createdAt = at("2024-12-01T08:00:00");
        s.f.db->upsertLocation(meanwhile);

        form->findChild<QLineEdit *>("locationName")->setText("Yaba Central");
        // The switch exists because Yaba was not the default when the form opened. This click
        // turns it off, and the save must still keep Yaba active.
        form->findChild<ToggleSwitch *>("locationActive")->click();
        QTest::mouseClick(form->findChild<QPushButton *>("saveLocation"), Qt::LeftButton);
        QTRY_VERIFY(!form || !form->isVisible());
        QTRY_VERIFY(!actionRunning(&screen));
        const Location saved = *s.f.db->getLocationById("l-yaba");
        QCOMPARE(saved.name, QStringLiteral("Yaba Central"));
        QVERIFY(saved.isDefault);
        QVERIFY(saved.isActive);
        QCOMPARE(saved.createdAt, meanwhile.createdAt);
    }

    // The form opened with Yaba's old address; another computer moved Yaba
    // (pulled into the list behind the sheet). Changing only the phone and
    // saving keeps the new address.
    void formKeepsAnAddressChangedElsewhere()
    {
        LocationsSetup s;
        LocationsScreen screen(s.args());
        const Location opened = *s.f.db->getLocationById("l-yaba");
        QPointer<QWidget> form = openedForm(screen, opened);
        QVERIFY(form);

        Location moved = opened;
        moved.address = QStringLiteral("12 Ojuelegba Road");
        // Written straight to the table with synced set to 1, bypassing upsertLocation, so the row
        // looks like one that came from elsewhere.
        s.f.sql().insertOrReplace(QStringLiteral("locations"), changedRow(moved.toJson(), {{"synced", 1}}));

        auto *phone = form->findChild<QLineEdit *>("locationPhone");
        QVERIFY(phone);
        QCOMPARE(phone->text(), *opened.phone);
        // The open form still shows "12 Allen Avenue" although the stored row has changed, which
        // is the state this test needs.
        QCOMPARE(form->findChild<QLineEdit *>("locationAddress")->text(), *opened.address);
        phone->setText("0809 111 2222");
        QTest::mouseClick(form->findChild<QPushButton *>("saveLocation"), Qt::LeftButton);
        QTRY_VERIFY(!form || !form->isVisible());
        QTRY_VERIFY(!actionRunning(&screen));
        const Location saved = *s.f.db->getLocationById("l-yaba");
        QCOMPARE(saved.phone, std::optional<QString>("0809 111 2222"));
        // The address field was not touched, so the save must leave "12 Ojuelegba Road" alone.
        // Writing back all of the form's fields would restore the old address.
        QCOMPARE(saved.address, moved.address);
    }
};

QTEST_MAIN(TestLocations)
#include "tst_locations.moc"
