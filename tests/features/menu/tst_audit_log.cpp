/*
 * Checks the audit log on two levels: the rules that word an entry, filter entries by action and
 * decide who may read, and the screen built on them. The rule tests run from data tables on
 * entries made in memory. The screen tests write their entries to the setup's database before the
 * screen is built, so the first load already finds them. Order in the log rests on entry times,
 * which writeEntries controls through the test clock. Widgets are looked up by object name, so a
 * name changed in the screen must be changed here too.
 */
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "features/menu/audit_log_rules.h"
#include "features/menu/audit_log_screen.h"
#include "menu_setup.h"
#include "shared/models/audit_log_entry.h"
#include "core/widgets/app_footer_nav.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QTest>

namespace {

// Two location ids that only have to differ: the location test expects kStore's entries and none
// of kBranch's.
const QString kStore = QStringLiteral("loc-store");
const QString kBranch = QStringLiteral("loc-branch");

// Builds an entry in memory, with the action doubling as its id. Time and location stay at their
// defaults, so rule tests can't lean on them. The actor is Bola, a name no expected sentence
// holds, which shows that rowText leaves the actor out.
AuditLogEntry entry(const QString &action, const std::optional<QString> &name)
{
    AuditLogEntry e;
    e.id = action;
    e.action = action;
    e.actorName = QStringLiteral("Bola");
    e.entityName = name;
    return e;
}

// Keeps only the action keys, in their given order, so a comparison checks the order of entries as
// well as the choice.
QStringList actions(const QList<AuditLogEntry> &entries)
{
    QStringList out;
    for (const AuditLogEntry &e : entries)
        out << e.action;
    return out;
}

// Audit entries one minute apart, the last newest.
void writeEntries(menutest::Setup &s, const QList<std::tuple<QString, QString, std::optional<QString>>> &rows)
{
    // Four rows get 9:00, 9:01, 9:02 and 9:03. Each call starts again at 9:00, so entries from a
    // second call are not newer than those of the first; a test that calls twice must not rely on
    // order between the calls.
    int minute = 0;
    for (const auto &[action, name, location] : rows) {
        const DateTime at = DateTime::fromLocal(2025, 3, 5, 9, minute++);
        // The time is captured by value, as the clock function outlives this pass of the loop and
        // keeps returning the same minute until the next row replaces it.
        setClockForTesting([at] { return at; });
        // No time is passed here, so the clock has to be set before this call for the entry to get
        // its minute.
        s.f.db->addAuditLog(action, QStringLiteral("u-1"), QStringLiteral("Ada"), s.f.bizId,
                            QStringLiteral("Detail of ") + action, QStringLiteral("thing"), name, location);
    }
    // Clears the test clock, so that the code after this does not go on running at the last row's
    // minute.
    setClockForTesting(nullptr);
}

// QVERIFY returns from this helper alone: a missing widget marks the test as failed and skips the
// click, but the calling test runs on, and its later comparisons may fail as a result.
void tap(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

// Qt Test calls the private slots: initTestCase once at the start, then each test, with a slot
// ending in _data supplying the rows for the test of the same name.
class TestAuditLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }

    void eachActionHasItsSentence_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariant>("name"); // invalid: no entity name
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<uint>("colour");
        const QVariant rice(QStringLiteral("Rice 5kg"));
        const QVariant tunde(QStringLiteral("Tunde"));
        // Written as 0xAARRGGBB with full alpha, since the test compares the whole number; the FF
        // in front is part of the match.
        const uint slate = 0xFF334155, amber = 0xFFF59E0B, red = 0xFFEF4444, darkAmber = 0xFFD97706;
        QTest::newRow("inventory_edit") << "inventory_edit" << rice << "✎" << "edited product \"Rice 5kg\"" << slate;
        QTest::newRow("inventory_archive")
            << "inventory_archive" << rice << "🗑" << "removed product \"Rice 5kg\"" << amber;
        QTest::newRow("batch_edit") << "batch_edit" << rice << "📦" << "adjusted stock for \"Rice 5kg\"" << amber;
        QTest::newRow("batch_delete")
            << "batch_delete" << rice << "📦" << "deleted a stock batch for \"Rice 5kg\"" << amber;
        QTest::newRow("sale_void: the reference unquoted")
            << "sale_void" << QVariant(QStringLiteral("QV12345678ABC")) << "⚠️" << "voided sale QV12345678ABC" << red;
        QTest::newRow("expense_void")
            << "expense_void" << QVariant(QStringLiteral("Diesel")) << "⚠️" << "voided expense \"Diesel\"" << red;
        QTest::newRow("income_void")
            << "income_void" << QVariant(QStringLiteral("Repairs")) << "⚠️" << "voided income \"Repairs\"" << red;
        // Amber, though inventory_edit with the same glyph is slate: the colour goes by the action
        // and can't be worked out from the glyph.
        QTest::newRow("expense_edit")
            << "expense_edit" << QVariant(QStringLiteral("Payroll — Ada")) << "✎"
            << "edited booked expense \"Payroll — Ada\"" << amber;
        QTest::newRow("staff_role_change") << "staff_role_change" << tunde << "👤" << "changed Tunde's role" << slate;
        QTest::newRow("staff_status_change")
            << "staff_status_change" << tunde << "👤" << "updated Tunde's status" << slate;
        QTest::newRow("staff_pin_reset") << "staff_pin_reset" << tunde << "🔑" << "reset Tunde's PIN" << amber;
        // Here the name opens the sentence as its subject, and the row is slate, while a reset of
        // someone's PIN is amber.
        QTest::newRow("staff_pin_change")
            << "staff_pin_change" << tunde << "🔑" << "Tunde changed their own PIN" << slate;
        QTest::newRow("product_return")
            << "product_return" << rice << "↩️" << "processed a return for \"Rice 5kg\"" << amber;
        QTest::newRow("device_return")
            << "device_return" << QVariant(QStringLiteral("iPhone 12")) << "↩️"
            << "processed a return for \"iPhone 12\"" << amber;
        QTest::newRow("product_exchange")
            << "product_exchange" << rice << "🔄" << "processed an exchange for \"Rice 5kg\"" << darkAmber;
        QTest::newRow("device_exchange")
            << "device_exchange" << rice << "🔄" << "processed an exchange for \"Rice 5kg\"" << darkAmber;
        // Actions without a sentence of their own fall back to a bullet, the bare key and slate.
        // The stock_count row carries a name to show that the fallback ignores it.
        QTest::newRow("pos_day_open: the key itself") << "pos_day_open" << QVariant() << "•" << "pos_day_open" << slate;
        QTest::newRow("stock_count: the key itself") << "stock_count" << rice << "•" << "stock_count" << slate;
        // With no name, product sentences put "item" inside the quotes, so the wording around it
        // stays the same.
        QTest::newRow("no name, product") << "inventory_edit" << QVariant() << "✎" << "edited product \"item\"" << slate;
        // A null QString still makes a valid QVariant, so this row passes an optional holding an
        // empty string, not nullopt. An empty name must be treated like a missing one.
        QTest::newRow("no name, staff")
            << "staff_pin_reset" << QVariant(QString()) << "🔑" << "reset a staff member's PIN" << amber;
    }

    void eachActionHasItsSentence()
    {
        QFETCH(QString, action);
        QFETCH(QVariant, name);
        QFETCH(QString, glyph);
        QFETCH(QString, sentence);
        QFETCH(uint, colour);
        // An invalid QVariant becomes nullopt and a valid one becomes its string, even when that
        // is empty, so both forms of a missing name reach rowText.
        const AuditRowText row = auditlog::rowText(
            entry(action, name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt));
        QCOMPARE(row.glyph, glyph);
        QCOMPARE(row.sentence, sentence);
        QCOMPARE(uint(row.color), colour);
    }

    void filtersLetTheirActionsThrough_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("passing");
        // The expected keys stand in the same order as in the test's full list, because filtering
        // keeps the order of the entries and the comparison checks it.
        QTest::newRow("voided") << "voided" << QStringList{"sale_void", "expense_void", "income_void"};
        QTest::newRow("stock") << "stock" << QStringList{"inventory_edit", "batch_edit", "batch_delete"};
        QTest::newRow("removed") << "removed" << QStringList{"inventory_archive"};
        QTest::newRow("returns") << "returns"
                                 << QStringList{"product_return", "device_return", "product_exchange",
                                                "device_exchange"};
        QTest::newRow("staff") << "staff"
                               << QStringList{"staff_role_change", "staff_status_change", "staff_pin_reset",
                                              "staff_pin_change"};
        // An unknown filter key lets nothing through; it does not fall back to showing everything.
        QTest::newRow("unknown key") << "nonsense" << QStringList{};
    }

    void filtersLetTheirActionsThrough()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, passing);
        // Of these 19 keys the five named filters pass 15. The other four, pos_day_open,
        // stock_count, inventory_loss and production_void, show only under "all"; production_void
        // is not among the voided ones despite its name.
        const QStringList all{"inventory_edit", "inventory_archive", "batch_edit", "batch_delete", "sale_void",
                              "expense_void", "income_void", "staff_role_change", "staff_status_change",
                              "staff_pin_reset", "staff_pin_change", "product_return", "device_return",
                              "product_exchange", "device_exchange", "pos_day_open", "stock_count",
                              "inventory_loss", "production_void"};
        QList<AuditLogEntry> entries;
        for (const QString &a : all) {
            entries << entry(a, QStringLiteral("x"));
            QVERIFY(auditlog::passes(QStringLiteral("all"), a));
        }
        // With nullopt as the location, only the action filter narrows the list.
        QCOMPARE(actions(auditlog::visibleEntries(entries, std::nullopt, filter)), passing);
    }

    void chipsInOrder()
    {
        // Key and caption are joined into one string, so a single comparison covers both and the
        // order of the chips.
        QStringList captions;
        for (const AuditFilter &f : auditlog::filters())
            captions << f.key + QLatin1Char('=') + f.caption;
        QCOMPARE(captions, (QStringList{"all=All", "voided=⚠️ Voided", "stock=📦 Stock Changes",
                                        "removed=🗑 Removed Items", "returns=↩️ Returns", "staff=👤 Staff"}));
    }

    void whoMayRead_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("permissions");
        QTest::addColumn<bool>("allowed");
        // An owner is let in whatever the permission list says, even an empty one.
        QTest::newRow("owner with an empty set") << int(UserRole::owner) << QVariant(QStringList{}) << true;
        QTest::newRow("manager, default set") << int(UserRole::manager) << QVariant() << true;
        // A list that is given replaces the role's default set: this manager holds only void_sale
        // and so loses the access the default set gives in the row above.
        QTest::newRow("manager without the key")
            << int(UserRole::manager) << QVariant(QStringList{"void_sale"}) << false;
        QTest::newRow("cashier") << int(UserRole::cashier) << QVariant() << false;
        QTest::newRow("cashier holding the key")
            << int(UserRole::cashier) << QVariant(QStringList{"view_audit_log"}) << true;
    }

    void whoMayRead()
    {
        QFETCH(int, role);
        QFETCH(QVariant, permissions);
        QFETCH(bool, allowed);
        const AppUser u = menutest::user(
            QStringLiteral("biz-1"), UserRole(role),
            permissions.isValid() ? std::optional<QStringList>(permissions.toStringList()) : std::nullopt);
        QCOMPARE(auditlog::canView(u), allowed);
        // With no user at all, reading is refused.
        QVERIFY(!auditlog::canView(std::nullopt));
    }

    void theOwnerFiltersTheWholeLog()
    {
        menutest::Setup s({QStringLiteral("inventory")}, menutest::user(QString(), UserRole::owner));
        // One entry from each of two locations and one with no location: opened without a
        // location, the screen must list them all.
        writeEntries(s, {{"inventory_archive", "Rice 5kg", kBranch},
                         {"batch_edit", "Rice 5kg", kStore},
                         {"sale_void", "QV12345678ABC", std::nullopt},
                         {"pos_day_open", "", kStore}});
        ScreenArgs args = s.args();
        AuditLogScreen screen(args);
        QVERIFY(!screen.locked());
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("titleBarText"))->text(), QStringLiteral("Audit Trail"));
        QCOMPARE(screen.filter(), QStringLiteral("all"));
        // Newest first, so the reverse of the order written: pos_day_open at 9:03 leads and
        // inventory_archive at 9:00 ends.
        QCOMPARE(actions(screen.shownEntries()),
                 (QStringList{"pos_day_open", "sale_void", "batch_edit", "inventory_archive"}));
        auto *list = screen.findChild<QListView *>(QStringLiteral("auditList"));
        // Row 1 is the second newest entry. Its display text is the actor's name, a space and the
        // sentence from the rules.
        QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("Ada voided sale QV12345678ABC"));

        screen.resize(1280, 800);
        screen.show();
        // Before the window is up, isVisible would be false for the footer and the chips would
        // have no settled place to click.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(screen.findChild<AppFooterNav *>()->isVisible());
        tap(screen.findChild<QWidget *>(QStringLiteral("auditFilter_removed")));
        QCOMPARE(screen.filter(), QStringLiteral("removed"));
        QCOMPARE(actions(screen.shownEntries()), QStringList{"inventory_archive"});
        tap(screen.findChild<QWidget *>(QStringLiteral("auditFilter_stock")));
        QCOMPARE(actions(screen.shownEntries()), QStringList{"batch_edit"});
        QVERIFY(qobject_cast<QAbstractButton *>(screen.findChild<QWidget *>(QStringLiteral("auditFilter_stock")))
                    ->isChecked());

        // A filter that leaves nothing shows the empty state.
        tap(screen.findChild<QWidget *>(QStringLiteral("auditFilter_staff")));
        QVERIFY(screen.shownEntries().isEmpty());
        QCOMPARE(screen.findChild<QStackedWidget *>()->currentWidget()->objectName(), QStringLiteral("emptyStateColumn"));

        // A new entry after a refresh shows up under the chosen filter.
        writeEntries(s, {{"staff_pin_reset", "Tunde", std::nullopt}});
        // The entry went straight into the database, so the shared data has to be refreshed before
        // the screen can show it. The check below waits, as the new rows may arrive later.
        s.data->refreshAll();
        QTRY_COMPARE(actions(screen.shownEntries()), QStringList{"staff_pin_reset"});
        QCOMPARE(screen.filter(), QStringLiteral("staff"));

        tap(screen.findChild<QWidget *>(QStringLiteral("auditFilter_all")));
        menutest::shoot(screen, QStringLiteral("audit_log"));
    }

    void openedForALocationShowsOnlyItsEntries()
    {
        menutest::Setup s({QStringLiteral("inventory"), QStringLiteral("warehouse")},
                          menutest::user(QString(), UserRole::manager));
        writeEntries(s, {{"inventory_archive", "Rice 5kg", kBranch},
                         {"batch_edit", "Rice 5kg", kStore},
                         {"sale_void", "QV12345678ABC", std::nullopt}});
        ScreenArgs args = s.args();
        // The location travels as a whole warehouse in extra; the screen takes its id for
        // filtering and its name for the title.
        args.extra = QVariant::fromValue(menutest::warehouse(kStore, QStringLiteral("Main Store")));
        AuditLogScreen screen(args);
        QCOMPARE(screen.locationId(), std::optional<QString>(kStore));
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("titleBarText"))->text(),
                 QStringLiteral("Audit Trail — Main Store"));
        // The sale_void entry has no location, so it is left out here just like the one from the
        // other branch.
        QCOMPARE(actions(screen.shownEntries()), QStringList{"batch_edit"});
        menutest::shoot(screen, QStringLiteral("audit_log_location"));
    }

    void usersWithoutTheKeySeeTheLockPage()
    {
        menutest::Setup s({QStringLiteral("inventory")},
                          menutest::user(QString(), UserRole::manager, QStringList{QStringLiteral("void_sale")}));
        writeEntries(s, {{"sale_void", "QV1", std::nullopt}});
        ScreenArgs args = s.args();
        AuditLogScreen screen(args);
        QVERIFY(screen.locked());
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("titleBarText"))->text(), QStringLiteral("Audit Trail"));
        QVERIFY(screen.findChild<QWidget *>(QStringLiteral("auditLocked")));
        // findChild also finds hidden widgets, so these checks ask that the locked page has no
        // list, chips or footer at all, not merely that they are out of sight.
        QVERIFY(!screen.findChild<QListView *>());
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("auditFilter_all")));
        QVERIFY(!screen.findChild<AppFooterNav *>());
        menutest::shoot(screen, QStringLiteral("audit_log_locked"));

        // Given the key, the same screen opens the log.
        AppUser allowed = *s.state->state().user;
        // Only a copy is changed; the open screen learns of it once the user is saved and the
        // state rereads it. No new screen is built, so unlocking has to happen within the existing
        // one.
        allowed.permissions << QStringLiteral("view_audit_log");
        s.f.db->saveUser(allowed);
        s.state->refreshUser();
        QTRY_VERIFY(!screen.locked());
        QCOMPARE(actions(screen.shownEntries()), QStringList{"sale_void"});
    }
};

// Supplies main with a QApplication. The moc include below is needed because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(TestAuditLog)
#include "tst_audit_log.moc"
