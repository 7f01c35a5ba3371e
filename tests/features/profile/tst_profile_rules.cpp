/*
 * Checks the profile feature's plain functions: values go in, and rows, texts, lists or errors
 * come out, with no window or store involved. Two builders make the user and the business a test
 * needs, and shown() turns the returned row flags into a list of names that a table row can spell
 * out. Larger rule sets are driven from a _data() function, whose columns the test of the same
 * name fetches; Qt Test then runs that test once per row. The slots share no state, so each can
 * run alone. Many expected texts are compared in full, so a change of wording in the profile code
 * has to be made here as well.
 */
#include "core/storage/sync_result.h"
#include "features/profile/profile_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/stock_field_config.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"

#include <QTest>

using profile::ProfileRows;

namespace {

// Id, name and phone are fixed, so a test's outcome depends on the role, permissions and location
// it passes. The phone matters beyond this helper: the business panel test expects to find it
// again among the panel's items.
AppUser userWith(UserRole role, const QStringList &permissions, std::optional<QString> location = std::nullopt)
{
    AppUser user;
    user.id = QStringLiteral("u-1");
    user.name = QStringLiteral("Bola Ade");
    user.phone = QStringLiteral("08031110001");
    user.role = role;
    user.permissions = permissions;
    user.locationId = location;
    return user;
}

// The default type is neither a restaurant nor a pharmacy, so tests about behaviour tied to a type
// pass it themselves. The address and the stock field config stay as Business creates them; a test
// that needs them sets them on its returned copy.
Business businessWith(const QStringList &modules, const QString &type = QStringLiteral("wholesale_retail"))
{
    Business business;
    business.id = QStringLiteral("biz-1");
    business.name = QStringLiteral("Ada Stores");
    business.type = type;
    business.modules = modules;
    return business;
}

// The optional rows shown, by name, for a compact table.
QStringList shown(const ProfileRows &rows)
{
    QStringList names;
    // The order of this table is the order of the names returned, and comparing string lists is
    // order-sensitive, so the expected lists in the data rows must follow it. With addressLink and
    // settingsCards on and the rest off, the result is "address", "settings". A flag added to
    // ProfileRows stays unchecked until it gets an entry here.
    const QList<std::pair<bool, const char *>> all{
        {rows.addressLink, "address"},     {rows.moduleLinks, "modules"},   {rows.settingsCards, "settings"},
        {rows.restaurantCard, "restaurant"}, {rows.analytics, "analytics"}, {rows.staff, "staff"},
        {rows.locations, "locations"},     {rows.stockMovement, "stockMovement"},
        {rows.auditTrail, "audit"},        {rows.reset, "reset"},
    };
    for (const auto &[on, name] : all) {
        if (on)
            names.append(QLatin1String(name));
    }
    return names;
}

} // namespace

// Qt Test finds the tests through the meta-object and runs the private slots, so a function
// declared outside that section would not be run. A slot ending in _data is no test itself: it
// fills the table for its namesake.
class TestProfileRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row names one user and business and the complete list expected, so an entry that
    // wrongly appears fails just as a missing one does. The role travels as int and is cast back
    // in the test.
    void rowsFollowRolePermissionsModulesAndType_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<QStringList>("expected");

        const QStringList inventory{QStringLiteral("inventory")};
        const QStringList withWarehouse{QStringLiteral("inventory"), QStringLiteral("warehouse")};
        const QString shop = QStringLiteral("wholesale_retail");
        QTest::newRow("cashier without permissions") << int(UserRole::cashier) << QStringList() << inventory << shop
                                                     << false << QStringList();
        QTest::newRow("manager with settings only")
            << int(UserRole::manager) << QStringList{QStringLiteral("manage_business_settings")} << inventory << shop
            << false << QStringList{"address", "settings"};
        // The permission list is empty, so these entries have to come from the owner role alone.
        // Locations is absent because the warehouse module is off; the next row adds just that
        // module and gains just that name.
        QTest::newRow("owner without warehouse")
            << int(UserRole::owner) << QStringList() << inventory << shop << false
            << QStringList{"address", "modules", "settings", "analytics", "staff", "stockMovement", "audit", "reset"};
        QTest::newRow("owner with warehouse")
            << int(UserRole::owner) << QStringList() << withWarehouse << shop << false
            << QStringList{"address", "modules", "settings", "analytics", "staff", "locations", "stockMovement",
                           "audit", "reset"};
        // Differs from "owner without warehouse" in the type alone, and gains the restaurant card
        // alone.
        QTest::newRow("owner of a restaurant")
            << int(UserRole::owner) << QStringList() << inventory << QStringLiteral("restaurant") << false
            << QStringList{"address", "modules", "settings", "restaurant", "analytics", "staff", "stockMovement",
                           "audit", "reset"};
        // For a manager the restaurant type does not bring the restaurant card by itself: with
        // view_reports and no settings permission, analytics is the one entry left.
        QTest::newRow("manager of a restaurant without settings")
            << int(UserRole::manager) << QStringList{QStringLiteral("view_reports")} << inventory
            << QStringLiteral("restaurant") << false << QStringList{"analytics"};
        // Locations needs both the permission and the warehouse module. This row has the first
        // without the second and shows nothing; the next one has both.
        QTest::newRow("manager with locations, module off")
            << int(UserRole::manager) << QStringList{QStringLiteral("manage_locations")} << inventory << shop << false
            << QStringList();
        QTest::newRow("manager with locations, module on")
            << int(UserRole::manager) << QStringList{QStringLiteral("manage_locations")} << withWarehouse << shop
            << false << QStringList{"locations"};
        QTest::newRow("manager pinned to a location still sees locations")
            << int(UserRole::manager) << QStringList{QStringLiteral("manage_locations")} << withWarehouse << shop
            << true << QStringList{"locations"};
        // Compared with "owner with warehouse", the two names missing here are stockMovement and
        // reset, so neither can be reached through the six permissions listed.
        QTest::newRow("manager with every permission: no owner rows")
            << int(UserRole::manager)
            << QStringList{QStringLiteral("manage_business_settings"), QStringLiteral("manage_modules"),
                           QStringLiteral("view_reports"), QStringLiteral("manage_staff"),
                           QStringLiteral("manage_locations"), QStringLiteral("view_audit_log")}
            << withWarehouse << shop << true
            << QStringList{"address", "modules", "settings", "analytics", "staff", "locations", "audit"};
        QTest::newRow("stock controller with audit")
            << int(UserRole::stockController) << QStringList{QStringLiteral("view_audit_log")} << inventory << shop
            << false << QStringList{"audit"};
    }

    void rowsFollowRolePermissionsModulesAndType()
    {
        QFETCH(int, role);
        QFETCH(QStringList, permissions);
        QFETCH(QStringList, modules);
        QFETCH(QString, type);
        QFETCH(bool, pinned);
        QFETCH(QStringList, expected);
        // A pinned row gives the user a location id, the others leave it unset. The two rows named
        // for managers with locations and the warehouse module differ in this alone and expect the
        // same list, which shows that the pin does not hide Locations.
        const AppUser user =
            userWith(UserRole(role), permissions, pinned ? std::optional<QString>(QStringLiteral("loc-1")) : std::nullopt);
        QCOMPARE(shown(profile::profileRows(user, businessWith(modules, type))), expected);
    }

    void headerAndBusinessPanel()
    {
        Business business = businessWith({QStringLiteral("inventory"), QStringLiteral("orders"), QStringLiteral("odd")});
        QCOMPARE(profile::headerLine(userWith(UserRole::owner, {}), business), QStringLiteral("👑 Owner · Ada Stores"));
        // A manager holding the settings permission still gets the Cashier label, so the header
        // line cannot be used to tell those two roles apart.
        QCOMPARE(profile::headerLine(userWith(UserRole::manager, {QStringLiteral("manage_business_settings")}), business),
                 QStringLiteral("🛒 Cashier · Ada Stores"));

        // A null string as the address has to read like no address at all: item 2 below expects
        // the same "Not set" text that addressValue() gives for nullopt.
        business.address = QString();
        const auto items = profile::businessItems(userWith(UserRole::cashier, {}), business);
        QCOMPARE(items.size(), 5);
        // The type is expected as its stored key, not as a display name.
        QCOMPARE(items.at(1), std::make_pair(QStringLiteral("Type"), QStringLiteral("wholesale_retail")));
        QCOMPARE(items.at(2).second, QStringLiteral("Not set — shows on every receipt/report"));
        // businessWith() sets no phone, so the number expected here is the one userWith() put on
        // the user.
        QCOMPARE(items.at(3).second, QStringLiteral("08031110001"));
        // The unknown key "odd" is kept rather than dropped. It has no icon, so the space that
        // normally parts icon and name follows the separator's own space, which is why two spaces
        // stand before it.
        QCOMPARE(items.at(4).second, QStringLiteral("🛒 Sells Goods • 📦 Custom Orders •  odd"));
        QCOMPARE(profile::addressValue(std::nullopt), QStringLiteral("Not set — shows on every receipt/report"));
        QCOMPARE(profile::addressValue(QStringLiteral("12 Allen Avenue")), QStringLiteral("12 Allen Avenue"));
    }

    void moduleListsAndLinks()
    {
        const QStringList inventory{QStringLiteral("inventory")};
        QCOMPARE(profile::addableModules(inventory),
                 (QStringList{"pos", "services", "warehouse", "production"}));
        // In these three cases the first flag goes off once nothing is left to add, the third
        // comes on once more than one module is held, and the second is on just when both others
        // are. One module gives true, false, false; two give true, true, true; the full switchable
        // list gives false, false, true.
        QCOMPARE(profile::moduleLinks(inventory), (profile::ModuleLinks{true, false, false}));
        QCOMPARE(profile::moduleLinks({"inventory", "pos"}), (profile::ModuleLinks{true, true, true}));
        QCOMPARE(profile::moduleLinks(profile::switchableModules()), (profile::ModuleLinks{false, false, true}));
        // "orders" and unknown keys are never offered.
        QCOMPARE(profile::addableModules({"orders", "odd"}), profile::switchableModules());

        QCOMPARE(profile::withModule(inventory, QStringLiteral("pos")), (QStringList{"inventory", "pos"}));
        // Removing a key takes out each copy of it: the list holds "inventory" twice and only
        // "pos" remains.
        QCOMPARE(profile::withoutModule({"inventory", "pos", "inventory"}, QStringLiteral("inventory")),
                 QStringList{"pos"});
        // Taking away the last module is refused with an AppError instead of returning an empty
        // list, so a caller must be ready for the throw.
        QVERIFY_THROWS_EXCEPTION(AppError, profile::withoutModule(inventory, QStringLiteral("inventory")));

        QCOMPARE(profile::moduleName(QStringLiteral("services")), QStringLiteral("Provides Services"));
        // An unknown key falls back to the key itself as its name, while its description below is
        // empty, so a module this build does not know still has something to show.
        QCOMPARE(profile::moduleName(QStringLiteral("odd")), QStringLiteral("odd"));
        QCOMPARE(profile::moduleDescription(QStringLiteral("odd")), QString());
        QCOMPARE(profile::enableQuestionTitle(QStringLiteral("warehouse")),
                 QStringLiteral("Enable Multiple Locations / Warehouse?"));
        // Only the opening is pinned: the module's description, a blank line, then the general
        // part. The text after "Everyone on your team" may change without touching this test.
        QVERIFY(profile::enableQuestionText(QStringLiteral("pos"))
                    .startsWith(QStringLiteral("Transfers, withdrawals, bills, and airtime — with float and commission "
                                               "tracking.\n\nEveryone on your team")));
        QVERIFY(profile::disableQuestionText(QStringLiteral("inventory")).startsWith(QStringLiteral("Sells Goods and its")));
    }

    // Three outcomes are covered: a number from 0 to 100 is taken, with both ends included; text
    // that gives no usable number keeps the current rate; and a number outside the range is
    // refused. In the refused rows the expected column is a filler, since the test returns before
    // reading it.
    void vatRate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("refused");
        QTest::newRow("number") << "10" << 10.0 << false;
        QTest::newRow("spaces around") << "  12.5 " << 12.5 << false;
        QTest::newRow("zero") << "0" << 0.0 << false;
        QTest::newRow("hundred") << "100" << 100.0 << false;
        QTest::newRow("letters keep the rate") << "abc" << 7.5 << false;
        QTest::newRow("empty keeps the rate") << "" << 7.5 << false;
        QTest::newRow("negative") << "-1" << 0.0 << true;
        QTest::newRow("above 100") << "100.5" << 0.0 << true;
        QTest::newRow("infinity keeps the rate") << "inf" << 7.5 << false;
    }

    void vatRate()
    {
        QFETCH(QString, typed);
        QFETCH(double, expected);
        QFETCH(bool, refused);
        if (refused) {
            try {
                profile::vatRateToSave(typed, 7.5);
                // Reached when no exception came, which would mean the rate was accepted. Without
                // this line such a row would pass silently.
                QFAIL("a rate outside 0 to 100 was taken");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), QStringLiteral("VAT rate must be between 0 and 100."));
            }
            // Keeps refused rows away from the comparison below, which would call vatRateToSave()
            // again with nothing to catch its AppError.
            return;
        }
        QCOMPARE(profile::vatRateToSave(typed, 7.5), expected);
    }

    // A whole rate is written without decimals, so 10 gives "10" and not "10.0", while 7.5 keeps
    // its fraction.
    void vatRateText()
    {
        QCOMPARE(profile::formatVatRate(7.5), QStringLiteral("7.5"));
        QCOMPARE(profile::formatVatRate(10), QStringLiteral("10"));
        QCOMPARE(profile::formatVatRate(0), QStringLiteral("0"));
    }

    void stockFields()
    {
        Business pharmacy = businessWith({QStringLiteral("inventory")}, QStringLiteral("pharmacy"));
        // Taken while the business has no saved config, so these are the pharmacy defaults, with
        // expiry as the one field on. The map is a copy, and the config set on the business
        // further down does not change it.
        const QMap<QString, bool> resolved = resolveStockFieldConfig(pharmacy);
        QCOMPARE(resolved, (QMap<QString, bool>{{"type", false}, {"sizeColor", false}, {"wholesale", false},
                                                {"expiry", true}, {"piecesPerCarton", false}}));
        // A saved value wins over the type's default.
        pharmacy.stockFieldConfig = {{QStringLiteral("expiry"), false}, {QStringLiteral("restaurantAdvanced"), true}};
        QCOMPARE(resolveStockFieldConfig(pharmacy).value(QStringLiteral("expiry")), false);
        // The restaurant flag is read from the saved config, so it holds here even though the type
        // is pharmacy.
        QVERIFY(isRestaurantAdvanced(pharmacy));

        // Saving writes all five keys and keeps the others.
        QMap<QString, bool> values = resolved;
        values.insert(QStringLiteral("type"), true);
        const QMap<QString, bool> saved = profile::stockConfigToSave(pharmacy.stockFieldConfig, values);
        // The old config holds expiry and restaurantAdvanced, the new values hold the five field
        // keys. Expiry is in both, so 2 + 5 - 1 gives 6 entries.
        QCOMPARE(saved.size(), 6);
        QCOMPARE(saved.value(QStringLiteral("restaurantAdvanced")), true);
        QCOMPARE(saved.value(QStringLiteral("type")), true);
        // Expiry was false in the old config and is true in the new values: on a shared key the
        // new value wins.
        QCOMPARE(saved.value(QStringLiteral("expiry")), true);
    }

    // Each row pairs one sync result and the count still waiting afterwards with the kind of
    // report, its toast and the list of stuck items. The count matters as much as the result, as
    // the row with failures but nothing left shows.
    void syncReport_data()
    {
        QTest::addColumn<int>("pushed");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("skipped");
        QTest::addColumn<int>("pendingAfter");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QStringList>("stuck");

        using K = profile::SyncReport::Kind;
        QTest::newRow("nothing pending") << 0 << QStringList() << false << false << 0 << int(K::AllCaughtUp)
                                         << "All caught up — everything is synced ✓" << QStringList();
        // The word follows the count: 1 gives "1 item", and the next row's 0 gives "0 items". The
        // errors are passed on unchanged as the stuck list.
        QTest::newRow("one pushed, two failing")
            << 1 << QStringList{"sale A: 500", "item B: 503"} << false << false << 2 << int(K::Pending)
            << "Synced 1 item · 2 still pending" << QStringList{"sale A: 500", "item B: 503"};
        QTest::newRow("none pushed, one added meanwhile")
            << 0 << QStringList() << false << false << 1 << int(K::Pending) << "Synced 0 items · 1 still pending"
            << QStringList();
        // Errors met on the way do not count once nothing is pending: the report is AllCaughtUp
        // and its stuck list stays empty, although the result carried one error.
        QTest::newRow("failures but nothing left") << 3 << QStringList{"sale A: 500"} << false << false << 0
                                                   << int(K::AllCaughtUp) << "All caught up — everything is synced ✓"
                                                   << QStringList();
        // An expired session outranks the four waiting changes and comes with an empty toast,
        // because the user is asked to reconnect instead.
        QTest::newRow("expired session") << 0 << QStringList() << true << false << 4 << int(K::Reconnect) << ""
                                         << QStringList();
        QTest::newRow("held by a reset") << 0 << QStringList() << false << true << 4 << int(K::Skipped)
                                         << "Sync is paused right now. Try again in a moment." << QStringList();
    }

    void syncReport()
    {
        QFETCH(int, pushed);
        QFETCH(QStringList, errors);
        QFETCH(bool, expired);
        QFETCH(bool, skipped);
        QFETCH(int, pendingAfter);
        QFETCH(int, kind);
        QFETCH(QString, toast);
        QFETCH(QStringList, stuck);
        SyncResult result;
        result.pushed = pushed;
        result.errors = errors;
        result.sessionExpired = expired;
        result.skipped = skipped;
        const profile::SyncReport report = profile::syncReport(result, pendingAfter);
        QCOMPARE(int(report.kind), kind);
        QCOMPARE(report.toast, toast);
        QCOMPARE(report.stuck, stuck);
        // Does not depend on the row; it pins that stuck lines are parted by a blank line in the
        // dialog.
        QCOMPARE(profile::stuckDialogText({"a", "b"}), QStringLiteral("a\n\nb"));
    }

    // The card's head and Sync Now's toast with changes the service
    // refused: never "All synced" nor "everything is synced" beside them.
    void refusedChangesAreNeverAllSynced_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("toast");
        using K = profile::SyncReport::Kind;
        QTest::newRow("nothing") << 0 << 0 << "All synced" << "ok" << int(K::AllCaughtUp)
                                 << "All caught up — everything is synced ✓";
        QTest::newRow("one refused") << 0 << 1 << "1 refused" << "pending" << int(K::Refused)
                                     << "Synced, but 1 change was refused by the service";
        QTest::newRow("three refused") << 0 << 3 << "3 refused" << "pending" << int(K::Refused)
                                       << "Synced, but 3 changes were refused by the service";
        // Waiting changes outrank refused ones: with 2 and 1 the head reads "2 pending" and the
        // toast does not mention the refusal. SyncResult is default-made in the test, hence
        // "Synced 0 items".
        QTest::newRow("pending and refused") << 2 << 1 << "2 pending" << "pending" << int(K::Pending)
                                             << "Synced 0 items · 2 still pending";
    }
    void refusedChangesAreNeverAllSynced()
    {
        QFETCH(int, pending);
        QFETCH(int, refused);
        QFETCH(QString, status);
        QFETCH(QString, tone);
        QFETCH(int, kind);
        QFETCH(QString, toast);
        // This local hides the helper shown() for the rest of the function, so that helper cannot
        // be called below this line.
        const profile::SyncStatus shown = profile::syncStatus(pending, refused);
        QCOMPARE(shown.text, status);
        QCOMPARE(QString::fromLatin1(shown.tone), tone);
        const profile::SyncReport report = profile::syncReport(SyncResult{}, pending, refused);
        QCOMPARE(int(report.kind), kind);
        QCOMPARE(report.toast, toast);
    }

    void lastSynced()
    {
        QCOMPARE(profile::lastSyncedText(std::nullopt), QStringLiteral("Not synced yet on this device"));
        // A stored time that cannot be read is treated like none at all, so damaged data gives the
        // "Not synced yet" text and no error.
        QCOMPARE(profile::lastSyncedText(QStringLiteral("yesterday")), QStringLiteral("Not synced yet on this device"));
        QCOMPARE(profile::lastSyncedText(nowLocal().toIso()), QStringLiteral("Last synced: Just now"));
    }

    // The rows fix the order of the checks: current PIN, then four digits, then confirmation, then
    // difference from the old PIN. Several rows break more than one rule and expect the message of
    // the earliest, so reordering the checks fails here.
    void changePinChecksInOrder_data()
    {
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("problem");
        QTest::newRow("wrong current wins over everything") << false << "123" << "12" << "99" << "Current PIN is incorrect";
        QTest::newRow("short new PIN") << true << "1234" << "12" << "12" << "New PIN must be 4 digits";
        QTest::newRow("short new wins over mismatch") << true << "1234" << "12" << "99" << "New PIN must be 4 digits";
        QTest::newRow("mismatch") << true << "1234" << "5678" << "5679" << "New PINs don't match";
        // The new PIN equals the current one and the confirmation differs too; 1234 against 5679
        // is reported first.
        QTest::newRow("mismatch wins over same") << true << "1234" << "1234" << "5679" << "New PINs don't match";
        QTest::newRow("same as current") << true << "1234" << "1234" << "1234"
                                         << "New PIN must be different from the current one";
        QTest::newRow("fine") << true << "1234" << "5678" << "5678" << "";
    }

    void changePinChecksInOrder()
    {
        QFETCH(bool, matches);
        QFETCH(QString, current);
        QFETCH(QString, newPin);
        QFETCH(QString, confirmation);
        QFETCH(QString, problem);
        const std::optional<QString> found = profile::changePinProblem(matches, current, newPin, confirmation);
        // No problem is returned as nullopt, which is turned into the empty text the "fine" row
        // expects.
        QCOMPARE(found.value_or(QString()), problem);
        QVERIFY(!profile::isFourDigits(QStringLiteral("123")));
        QVERIFY(!profile::isFourDigits(QStringLiteral("12a4")));
        // The leading zero counts as a digit, so a PIN has to be handled as text; turned into a
        // number, 0123 would shrink to 123.
        QVERIFY(profile::isFourDigits(QStringLiteral("0123")));
    }

    // Submitting needs the exact word RESET in capitals, with spaces around it ignored, and a
    // four-digit PIN. Each refused row breaks at least one of the two conditions. Whether the PIN
    // is the right one is not decided here.
    void resetEnablement_data()
    {
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("lower case") << "reset" << "1234" << false;
        QTest::newRow("spaces around") << " RESET " << "1234" << true;
        QTest::newRow("three digits") << "RESET" << "123" << false;
        QTest::newRow("nothing typed") << "" << "" << false;
        QTest::newRow("other word") << "RESETS" << "1234" << false;
    }

    void resetEnablement()
    {
        QFETCH(QString, confirmation);
        QFETCH(QString, pin);
        QFETCH(bool, enabled);
        QCOMPARE(profile::resetCanSubmit(confirmation, pin), enabled);
    }

    void printerTexts()
    {
        QCOMPARE(profile::printerStatusText(std::nullopt), QStringLiteral("Not set up on this device"));
        QCOMPARE(profile::printerStatusText(std::make_pair(QStringLiteral("Printer"), QStringLiteral("AA:BB"))),
                 QStringLiteral("Printer (AA:BB)"));
        QCOMPARE(profile::printerButtonText(false), QStringLiteral("Pair Printer"));
        QCOMPARE(profile::printerButtonText(true), QStringLiteral("Change Printer"));
    }

    void savedOrWaiting()
    {
        // The flag tells whether the service took the change: true returns the given text as it
        // is, false replaces it with the common "will be sent" text.
        QCOMPARE(profile::savedOrWaiting(QStringLiteral("Address saved"), true), QStringLiteral("Address saved"));
        QCOMPARE(profile::savedOrWaiting(QStringLiteral("Address saved"), false), profile::willBeSentText());
    }
};

// The class is declared in a source file, so its generated meta-object code has to be included
// below it; without that include the test does not link.
QTEST_MAIN(TestProfileRules)
#include "tst_profile_rules.moc"
