/*
 * Checks how a report is chosen, generated, previewed and printed. The first tests call the choice
 * rules directly, with no widgets; the later ones build a fixture over a database, put the reports
 * screen on it and drive it with simulated clicks and keys. The fixture is made before the screen,
 * because the screen is built from the fixture's arguments. The tests share process-wide state:
 * the clock fixed before each test, the count of running actions that serves as the signal that
 * asynchronous work has ended, and the print dialog hook, which the test that sets it also clears.
 */
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/reports/pdf_print.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/tovra_toast.h"
#include "features/reports/date_range_sheet.h"
#include "features/reports/report_generation.h"
#include "features/reports/reports_rules.h"
#include "features/reports/reports_screen.h"
#include "features/screens.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/utils/app_error.h"
#include "core/reports/pdf_read.h"
#include "support/app_database_test_access.h"
#include "support/record_rows.h"
#include "support/sale_rows.h"
#include "support/wait_task.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/focus_frame.h"
#include "support/key_ring.h"

#include <QCalendarWidget>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Leaves bizId unset, because the lists below are built before any business exists; ReportsSetup
// fills it in.
Location reportsLocation(const QString &id, const QString &name, const QString &type = Location::typeBranch)
{
    Location l;
    l.id = id;
    l.name = name;
    l.type = type;
    l.address = QStringLiteral("3 Market Road");
    l.createdAt = DateTime::fromLocal(2025, 1, 1, 8, 0);
    l.updatedAt = l.createdAt;
    return l;
}

// Brings the fixture to a signed-in state in a fixed order: the business, its locations, the user,
// and start() last, once the data is stored. An empty permissions list is a valid input, and the
// owner tests rely on it.
struct ReportsSetup : ScreenFixture
{
    ReportsSetup(UserRole role, const QStringList &permissions, const QStringList &modules,
                 const QList<Location> &locations = {})
    {
        const DateTime created = DateTime::fromLocal(2025, 1, 2, 9, 30);
        saveBusiness(QStringLiteral("pharmacy"), modules, QStringLiteral("u-1"), created);
        // Each location is taken by value, since bizId is written into it and the source list is a
        // constant shared by several tests.
        for (Location l : locations) {
            l.bizId = f.bizId;
            f.db->upsertLocation(l);
        }
        signIn(role, permissions, QStringLiteral("08031110001"), created);
        start();
    }
};

// Holds one module, inventory, that adds no report card, so this list gives 8 cards: 6 basic ones
// plus production and pos.
const QStringList kAllModules = {QStringLiteral("inventory"), QStringLiteral("pos"), QStringLiteral("production")};
const QList<Location> kTwoBranches = {reportsLocation(QStringLiteral("loc-a"), QStringLiteral("Allen")),
                                      reportsLocation(QStringLiteral("loc-b"), QStringLiteral("Berger"))};

// Searches all descendants, hidden ones too, and gives nullptr when no button has the name. Tests
// use that null both to prove a button was never made and, inside QTRY_VERIFY, to wait for one
// that is made later.
QPushButton *child(QWidget &screen, const QString &name)
{
    return screen.findChild<QPushButton *>(name);
}

// Waits until the window is exposed, so that later visibility checks and screenshots see a
// laid-out page. It returns void because QVERIFY leaves the function with a bare return on
// failure.
void showScreen(QWidget &screen)
{
    screen.resize(1280, 800);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
}

} // namespace

// Qt Test calls the slots in the order they are declared. A slot ending in _data fills the table
// for the slot of the same name, and init() and cleanup() run around every row of it.
class TestReportsScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }
    // Dates expected further down follow from this moment: 20250315 in the file names, and March
    // 2025 as the month a monthly report covers.
    void init() { fixClock(at("2025-03-15T10:00:00")); }
    // Runs after failed tests as well, so a fixed time does not stay behind for whatever runs
    // next.
    void cleanup() { setClockForTesting(nullptr); }

    void cardsFollowTheModules_data()
    {
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("production");
        QTest::addColumn<bool>("pos");
        // Six cards need no module. Production and pos add one each, which gives 6, 7 and 8 in the
        // three rows.
        QTest::newRow("none") << QStringList() << 6 << false << false;
        QTest::newRow("production") << QStringList{QStringLiteral("production")} << 7 << true << false;
        QTest::newRow("both") << kAllModules << 8 << true << true;
    }
    void cardsFollowTheModules()
    {
        QFETCH(QStringList, modules);
        QFETCH(int, cards);
        QFETCH(bool, production);
        QFETCH(bool, pos);
        const QList<ReportCard> list = reportCards(modules);
        QCOMPARE(list.size(), cards);
        // The sales card leads whatever the modules are, which agrees with sales being the type
        // chosen at the start in choicesFromStartToReady().
        QCOMPARE(list.first().title, QStringLiteral("Sales Report"));
        bool hasProduction = false;
        bool hasPos = false;
        for (const ReportCard &card : list) {
            hasProduction |= card.type == ReportType::productionReport;
            hasPos |= card.type == ReportType::posReport;
        }
        QCOMPARE(hasProduction, production);
        QCOMPARE(hasPos, pos);
    }

    // The report type travels through the table as an int and is cast back in the test. Each row
    // states which of the three sections should show for that type and that number of locations.
    void sectionsFollowTheChoice_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("locations");
        QTest::addColumn<bool>("locationSection");
        QTest::addColumn<bool>("cascadeRow");
        QTest::addColumn<bool>("periodSection");
        QTest::newRow("sales, two locations") << int(ReportType::salesReport) << 2 << true << true << true;
        // With one location there is nothing to choose between, so the location section goes.
        // showsCascadeRow() takes no count, so its answer for sales stays true.
        QTest::newRow("sales, one location") << int(ReportType::salesReport) << 1 << false << true << true;
        // Stock is the one type in this table without a period section, and checkReady() in the
        // next test depends on that.
        QTest::newRow("stock") << int(ReportType::stockReport) << 3 << true << true << false;
        // Expenses can be narrowed to a location but offer no cascade, so the two sections are
        // separate rules and neither can be derived from the other.
        QTest::newRow("expenses") << int(ReportType::expenseReport) << 2 << true << false << true;
        QTest::newRow("customers") << int(ReportType::customerReport) << 2 << false << false << true;
        QTest::newRow("production") << int(ReportType::productionReport) << 2 << false << false << true;
        QTest::newRow("agent desk") << int(ReportType::posReport) << 2 << false << false << true;
    }
    void sectionsFollowTheChoice()
    {
        QFETCH(int, type);
        QFETCH(int, locations);
        QFETCH(bool, locationSection);
        QFETCH(bool, cascadeRow);
        QFETCH(bool, periodSection);
        ReportChoices choices;
        choices.chooseType(ReportType(type));
        QCOMPARE(choices.showsLocations(locations), locationSection);
        QCOMPARE(choices.showsCascadeRow(), cascadeRow);
        QCOMPARE(choices.showsPeriod(), periodSection);
    }

    // Defaults, the tick and the locations, the kept range, the refusal.
    void choicesFromStartToReady()
    {
        ReportChoices choices;
        QCOMPARE(choices.type(), ReportType::salesReport);
        QCOMPARE(choices.period(), ReportPeriod::month);
        QVERIFY(!choices.range() && !choices.locationId() && !choices.cascaded());

        // cascaded() is an answer worked out from the choices, while cascadeTicked() is the stored
        // tick. With no location chosen and the sales type, one flip makes both true.
        choices.flipCascade();
        QVERIFY(choices.cascaded());
        // Choosing a location clears the tick itself, not just its effect.
        choices.chooseLocation(QStringLiteral("loc-a"));
        QVERIFY(!choices.cascadeTicked() && !choices.cascaded());
        choices.flipCascade(); // ticked while a location is chosen: no effect
        QVERIFY(!choices.cascaded());
        // The flip made while loc-a was chosen was stored though it had no effect, so dropping the
        // location makes the report cascaded without another flip.
        choices.chooseLocation(std::nullopt);
        QVERIFY(choices.cascaded());
        // The customer report has no cascade row, so a tick made for another type must not carry
        // over into it.
        choices.chooseType(ReportType::customerReport);
        QVERIFY(!choices.cascaded());

        const ReportRange march{QDate(2025, 3, 1), QDate(2025, 3, 7)};
        // Choosing a range also switches the period to custom: rangeInUse() returns the range
        // below with no call to choosePeriod().
        choices.chooseRange(march);
        QCOMPARE(choices.periodCaption(ReportPeriod::custom), QStringLiteral("1 Mar 2025 — 7 Mar 2025"));
        QCOMPARE(choices.rangeInUse(), std::optional<ReportRange>(march));
        // Leaving the custom period keeps the dates but stops using them: range() still holds 1 to
        // 7 March, rangeInUse() is empty, and the custom chip's caption falls back to its plain
        // wording.
        choices.choosePeriod(ReportPeriod::week);
        QCOMPARE(choices.periodCaption(ReportPeriod::custom), QStringLiteral("Custom Range"));
        QVERIFY(!choices.rangeInUse());
        QCOMPARE(choices.range(), std::optional<ReportRange>(march));

        // A report across locations is marked in its title and file name.
        ReportJob job;
        // No period is set on the job, so the "Monthly" in the title comes from its default.
        job.type = ReportType::profitLoss;
        job.cascaded = true;
        QCOMPARE(job.title(), QStringLiteral("Profit & Loss (Cascaded) — Monthly"));
        QCOMPARE(job.fileName(), QStringLiteral("Tovra_PL_Statement_20250315_Cascaded"));

        // A custom period with no range is refused with an AppError. Changing to the stock report
        // makes the same choices acceptable, because that type has no period; the second
        // checkReady() passes by not throwing.
        ReportChoices bare;
        bare.choosePeriod(ReportPeriod::custom);
        QVERIFY_THROWS_EXCEPTION(AppError, bare.checkReady());
        bare.chooseType(ReportType::stockReport);
        bare.checkReady();
        // For 15 March 2025 the earliest day offered is 1 January 2020: the start of the year five
        // years back, not the same day in that year.
        QCOMPARE(earliestReportDay(QDate(2025, 3, 15)), QDate(2020, 1, 1));
    }

    // The rows separate role from permission: a manager holding only an unrelated permission is
    // kept out, a cashier with viewReports gets in, and an owner needs no permission at all.
    void withoutReportAccess_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("restricted");
        QTest::newRow("manager without access") << int(UserRole::manager) << QStringList{PermissionKey::viewAuditLog}
                                                << true;
        QTest::newRow("cashier with access") << int(UserRole::cashier) << QStringList{PermissionKey::viewReports}
                                             << false;
        QTest::newRow("owner") << int(UserRole::owner) << QStringList() << false;
    }
    void withoutReportAccess()
    {
        QFETCH(int, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, restricted);
        ReportsSetup s(UserRole(role), permissions, {});
        ReportsScreen screen(s.args());
        showScreen(screen);
        // A restricted user must have no generate button anywhere in the screen, so the test looks
        // for null rather than for a hidden or disabled button. The notice is then checked on its
        // own, so an empty page would not pass.
        QCOMPARE(child(screen, QStringLiteral("generateReportButton")) == nullptr, restricted);
        bool saysRestricted = false;
        for (QLabel *label : screen.findChildren<QLabel *>())
            saysRestricted |= label->text() == QStringLiteral("Access Restricted");
        QCOMPARE(saysRestricted, restricted);
        if (restricted)
            shots::take(screen, QStringLiteral("reports_restricted"));
    }

    // The screen's own taps: cards, location chips with the tick, periods,
    // the custom range picked and cancelled.
    void tapsChangeTheChoices()
    {
        ReportsSetup s(UserRole::owner, {}, kAllModules, kTwoBranches);
        ReportsScreen screen(s.args());
        showScreen(screen);
        // All modules are on, so 8 cards are expected, as in cardsFollowTheModules(). They are
        // counted by their "kind" property, since the screen's chips and other buttons are
        // QPushButtons too.
        const QList<QPushButton *> buttons = screen.findChildren<QPushButton *>();
        QCOMPARE(int(std::count_if(buttons.begin(), buttons.end(),
                               [](QPushButton *b) { return b->property("kind").toString() == u"reportCard"; })),
                 8);
        // The location chips appear only after the locations have been read, so this one is waited
        // for. The checks after it can then look just once.
        QTRY_VERIFY(child(screen, QStringLiteral("locationChip_loc-b")));
        QVERIFY(child(screen, QStringLiteral("locationChip_all"))->isChecked());
        QVERIFY(child(screen, QStringLiteral("periodChip_month"))->isChecked());
        auto *cascade = screen.findChild<QCheckBox *>(QStringLiteral("cascadeCheck"));
        QVERIFY(cascade->isVisible());
        // Clicks 8 pixels from the left edge, on the box itself. A check box reacts only over its
        // indicator and label, so the middle of a wide one could miss.
        QTest::mouseClick(cascade, Qt::LeftButton, {}, QPoint(8, cascade->height() / 2));
        QVERIFY(screen.choices().cascaded());
        shots::take(screen, QStringLiteral("reports"));
        auto *scroll = screen.findChild<QScrollArea *>(QStringLiteral("reportsScroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shots::take(screen, QStringLiteral("reports_choices"));

        // Choosing one branch hides the cascade box and clears its tick, so going back to all
        // locations shows it again unticked. This is the rule of choicesFromStartToReady() seen
        // through the widgets.
        QTest::mouseClick(child(screen, QStringLiteral("locationChip_loc-b")), Qt::LeftButton);
        QCOMPARE(screen.choices().locationId(), std::optional<QString>(QStringLiteral("loc-b")));
        QVERIFY(!cascade->isVisible());
        QTest::mouseClick(child(screen, QStringLiteral("locationChip_all")), Qt::LeftButton);
        QVERIFY(cascade->isVisible() && !cascade->isChecked());

        // Stock hides the periods and pos hides the locations, which covers both ways a section
        // can go. isVisible() stays true for a chip that is merely scrolled out of view, so false
        // here means it was really hidden.
        QTest::mouseClick(child(screen, QStringLiteral("stockReportCard")), Qt::LeftButton);
        QVERIFY(!child(screen, QStringLiteral("periodChip_month"))->isVisible());
        QTest::mouseClick(child(screen, QStringLiteral("posReportCard")), Qt::LeftButton);
        QVERIFY(!child(screen, QStringLiteral("locationChip_all"))->isVisible());
        QVERIFY(child(screen, QStringLiteral("periodChip_month"))->isVisible());

        QPushButton *custom = child(screen, QStringLiteral("periodChip_custom"));
        QTest::mouseClick(custom, Qt::LeftButton);
        DateRangeSheet *sheet = nullptr;
        // The assignment sits inside the condition so that each retry searches again. The search
        // starts from the window, as the sheet need not be a child of the screen.
        QTRY_VERIFY((sheet = screen.window()->findChild<DateRangeSheet *>()) && sheet->isVisible());
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("rangeCancel")), Qt::LeftButton);
        // The tap's action lasts as long as its sheet, so a count of 0 means the cancel has been
        // dealt with and the period can be read. It must still be the month.
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(screen.choices().period(), ReportPeriod::month);

        QTest::mouseClick(custom, Qt::LeftButton);
        // The sheet is looked up afresh for the second opening instead of reusing the pointer from
        // the cancelled one.
        QTRY_VERIFY((sheet = screen.window()->findChild<DateRangeSheet *>()) && sheet->isVisible());
        // Both days lie before the fixed today of 15 March and after the earliest report day. The
        // range then appears as the chip's own text.
        sheet->startCalendar()->setSelectedDate(QDate(2025, 3, 1));
        sheet->endCalendar()->setSelectedDate(QDate(2025, 3, 7));
        shots::take(screen, QStringLiteral("reports_range"));
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(screen.choices().period(), ReportPeriod::custom);
        QCOMPARE(custom->text(), QStringLiteral("1 Mar 2025 — 7 Mar 2025"));
        QVERIFY(custom->isChecked());
    }

    // Tab goes down the page: the report cards, the location chips (made
    // once the locations are read), the cascade box, the periods, then
    // "Generate & View PDF". Every stop shows the keyboard's ring, a chosen
    // (indigo) chip too, and none the style's square box.
    void tabGoesDownThePageWithRings()
    {
        ReportsSetup s(UserRole::owner, {}, kAllModules, kTwoBranches);
        ReportsScreen screen(s.args());
        showScreen(screen);
        // Keyboard focus is only delivered in the active window, so the test waits for activation
        // before it sets any focus.
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // The chips must exist before the round is walked, or they would be absent from the
        // recorded stops.
        QTRY_VERIFY(child(screen, QStringLiteral("locationChip_loc-b")));
        QPushButton *firstCard = nullptr;
        // The null check keeps the first match, so the round begins at the first card.
        for (QPushButton *b : screen.findChildren<QPushButton *>())
            if (!firstCard && b->property("kind").toString() == u"reportCard")
                firstCard = b;
        QVERIFY(firstCard);
        firstCard->setFocus(Qt::TabFocusReason);
        const QList<QWidget *> stops = keyring::tabRound();
        QStringList names;
        for (QWidget *stop : stops)
            names << stop->objectName();
        // Gives a stop's position, or -1 when Tab never reached it. Inside this test the name
        // hides the at() that init() uses for times.
        const auto at = [&names](const char *name) { return names.indexOf(QString::fromLatin1(name)); };
        const QString order = names.join(QStringLiteral(", "));
        // Checking the first chip for >= 0 is enough for those between: each later position must
        // be greater than the one before, so a missing stop, at -1, breaks the chain.
        QVERIFY2(at("locationChip_all") >= 0 && at("generateReportButton") >= 0, qPrintable(order));
        QVERIFY2(at("locationChip_all") < at("locationChip_loc-b"), qPrintable(order));
        QVERIFY2(at("locationChip_loc-b") < at("cascadeCheck"), qPrintable(order));
        QVERIFY2(at("cascadeCheck") < at("periodChip_month"), qPrintable(order));
        QVERIFY2(at("periodChip_month") < at("generateReportButton"), qPrintable(order));
        const QStringList faults = keyring::faults(stops);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // Two sizes and three widgets give six pictures, with names such as
        // reports_ring_cascadeCheck_1024x700. Each waits for the keyboardFocus property, so that
        // the picture is taken with the ring on.
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
            screen.resize(size);
            for (const char *name : {"locationChip_all", "locationChip_loc-a", "cascadeCheck"}) {
                QWidget *chip = screen.findChild<QWidget *>(QString::fromLatin1(name));
                chip->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY(chip->property("keyboardFocus").toBool());
                shots::save(screen, QStringLiteral("reports_ring_%1_%2x%3")
                                        .arg(QString::fromLatin1(name))
                                        .arg(size.width())
                                        .arg(size.height()));
            }
        }
    }

    // A report reads its records on a reader of its own off the interface
    // thread: the store's own connection prepares no statement for it, and
    // the document still holds the period's sale.
    void reportIsReadOffTheInterfaceThread()
    {
        ReportsSetup s(UserRole::owner, {}, kAllModules, kTwoBranches);
        // Dated 5 March, so it falls within the month of the fixed clock, which is the period the
        // job covers by default.
        s.f.db->addSale(salerows::sale(s.f.bizId, QStringLiteral("s-report"),
                                       {salerows::stockLine(QStringLiteral("item-rice"), 3, 1000, 400)},
                                       PaymentMode::cash, "2025-03-05T09:07:00.000"));
        // Background work must be finished before statements are counted, or its own statements
        // could change the number.
        QVERIFY(s.f.waitForBackground());
        ReportJob job;
        job.request.business = *s.f.db->getBusiness();
        job.request.owner = true;
        const AppDatabaseTestAccess store(*s.f.db);
        // Counted after getBusiness(), which goes through the store and could add a statement of
        // its own. From here to the comparison only the report runs.
        const int statements = store.cachedStatements();
        const QByteArray pdf = waitTask(buildReportPdf(*s.f.db, job));
        QCOMPARE(store.cachedStatements(), statements);
        // value(0) gives an empty page when the document has none, so the check fails cleanly
        // instead of reading past the end of the list.
        QVERIFY(pdfread::pages(pdf).value(0).text.contains(QStringLiteral("QV-s-report")));
    }

    // Generating opens the preview with the report's title and file name,
    // and its print is the report laid out again as text; a failing read
    // ends in the failure toast and the button comes back.
    void generateOpensThePreviewOrSaysItFailed()
    {
        ReportsSetup s(UserRole::owner, {}, kAllModules, kTwoBranches);
        // The third argument is the location to start with, which is why the loc-a chip is already
        // checked before any tap.
        ReportsScreen screen(s.args(nullptr, QStringLiteral("/reports"), QStringLiteral("loc-a")));
        showScreen(screen);
        QTRY_VERIFY(child(screen, QStringLiteral("locationChip_loc-a")));
        QVERIFY(child(screen, QStringLiteral("locationChip_loc-a"))->isChecked());
        QTest::mouseClick(child(screen, QStringLiteral("generateReportButton")), Qt::LeftButton);
        ReportPreviewPage *preview = nullptr;
        QTRY_VERIFY((preview = screen.findChild<ReportPreviewPage *>()) && preview->isVisible());
        QCOMPARE(preview->title(), QStringLiteral("Monthly Sales Report"));
        QCOMPARE(preview->fileName(), QStringLiteral("Tovra_Sales_Monthly_20250315"));
        QVERIFY(preview->pageCount() >= 1);
        QVERIFY(preview->text().contains(QStringLiteral("Sales Report")));
        QVERIFY(preview->text().contains(QStringLiteral("Allen")));
        QTemporaryDir out;
        const QString printed = out.filePath(QStringLiteral("report.pdf"));
        // Stands in for the print dialog: it points the printer at a PDF file and returns true to
        // go on with the print. It holds references to locals of this test, so it has to be
        // cleared before they go out of scope.
        pdf::setPrintDialogHook([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        });
        QTest::mouseClick(preview->findChild<QPushButton *>(QStringLiteral("viewPrint")), Qt::LeftButton);
        // The print's action ends; the report's own waits for the preview.
        QTRY_COMPARE(runningActions(), 1);
        // Cleared only after the print's action has ended, so the hook is in place for as long as
        // the print may need it.
        pdf::setPrintDialogHook({});
        QFile file(printed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Words can be read back only if the page was printed as text; a page printed as a picture
        // would yield none.
        const QString printedText = pdfread::popplerText(file.readAll());
        QVERIFY2(printedText.contains(QStringLiteral("Sales Report")) && printedText.contains(QStringLiteral("Allen")),
                 qPrintable(printedText));
        // Closing the preview lets the report's own action end, taking the count from 1 to 0, so
        // the failing run below starts with nothing pending.
        QTest::mouseClick(preview->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);

        // Removing the table makes the next report's read fail for real, with no stubbed error. It
        // comes last because the fixture cannot produce a sales report after it.
        s.f.sql().exec(QStringLiteral("DROP TABLE sales"));
        QTest::mouseClick(child(screen, QStringLiteral("generateReportButton")), Qt::LeftButton);
        QTRY_COMPARE(ToastHost::forWindow(&screen)->currentMessage(),
                     QStringLiteral("Failed to generate report. Try again."));
        // The toast may show while the action is still ending, so the button is checked only once
        // the count is back to 0.
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(child(screen, QStringLiteral("generateReportButton"))->isEnabled());
    }

    // The areas' own rows, tiles and cards show their ring only from the
    // keyboard, as every control does: a click gives them the keys with
    // no ring, Tab gives them the keys with it, and the ring is their only
    // focus mark.
    void areaRingsFollowTheKeyboardOnly_data()
    {
        // Each row describes a widget by what style rules can match on: its class, object name,
        // one property and the scope of the window around it.
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("property"); // "name=value", or empty
        QTest::addColumn<QString>("scope");    // the area whose rules reach it
        QTest::newRow("report card") << true << "" << "kind=reportCard" << "";
        QTest::newRow("picker row") << false << "rowTile" << "" << "checkout";
        QTest::newRow("sale line") << false << "saleLine" << "" << "checkout";
        QTest::newRow("production card") << false << "pipelineCard" << "" << "production";
        QTest::newRow("return result") << false << "resultRow" << "" << "returns";
        QTest::newRow("return unit") << false << "unitChoice" << "" << "returns";
        QTest::newRow("return kind") << false << "kindTile" << "" << "returns";
        // The same tile as the row above but selected, since the chosen look could otherwise cover
        // the ring or replace it.
        QTest::newRow("chosen return kind") << false << "kindTile" << "selected=true" << "returns";
        QTest::newRow("kitchen card") << false << "" << "kitchenCard=true" << "restaurant";
        QTest::newRow("marketing card") << false << "" << "marketingCard=true" << "marketing";
    }
    void areaRingsFollowTheKeyboardOnly()
    {
        QFETCH(bool, button);
        QFETCH(QString, name);
        QFETCH(QString, property);
        QFETCH(QString, scope);
        // No area screen is built here, so the test has to register the areas' styles itself.
        registerAreaStyles();
        QWidget window;
        window.setProperty("styleScope", scope);
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        QWidget *card = button ? static_cast<QWidget *>(new QPushButton(QStringLiteral("Sales Report"), &window))
                               : new QFrame(&window);
        card->setObjectName(name);
        // Splits "kitchenCard=true" into the name kitchenCard and the text "true". It is set
        // before the window is shown, because Qt matches property selectors when a widget is
        // polished and does not restyle it when the value changes later.
        if (!property.isEmpty())
            card->setProperty(property.section(QLatin1Char('='), 0, 0).toLatin1(), property.section(QLatin1Char('='), 1));
        // A QFrame takes no focus by default. StrongFocus lets both a click and Tab reach it, the
        // two routes being compared.
        card->setFocusPolicy(Qt::StrongFocus);
        card->setAttribute(Qt::WA_StyledBackground);
        card->setMinimumSize(240, 80);
        // The field is created before the card, so a single Tab from it lands on the card.
        column->addWidget(field);
        column->addWidget(card);
        window.resize(400, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), card);
        const QImage clicked = card->grab().toImage();
        // Moves focus away while the pointer stays over the card, so both pictures carry the same
        // hover look and could differ only by a focus mark.
        field->setFocus(Qt::OtherFocusReason);
        QVERIFY2(card->grab().toImage() == clicked, "a click drew the ring");
        // Takes the pointer off the card before the second baseline, so that hover cannot account
        // for the difference expected after Tab.
        QTest::mouseMove(field);
        const QImage resting = card->grab().toImage();
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), card);
        QVERIFY2(card->grab().toImage() != resting, "Tab drew no ring");
        QVERIFY2(!focusframe::drawnInside(card), "the style's own focus frame shows inside the ring");
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestReportsScreen)
#include "tst_reports_screen.moc"
