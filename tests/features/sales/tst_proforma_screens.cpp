/*
 * Drives the proforma list screen, its edit sheet and its convert dialog with real clicks and
 * keys, then checks what ends up in the database, at the fake service and on the cards. Each test
 * builds its own Setup, adds quotes to its database, shows the screen at a fixed size and waits
 * until the window is exposed before it clicks. A click starts an action that runs on after the
 * click returns, so the tests wait for the dialog or sheet to appear and then for runningActions()
 * to fall back to 0 before they read stored rows. Tests about another computer write straight to
 * the service, so the local database still holds the older quote when the screen acts.
 */
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/sales/proforma_list_screen.h"
#include "features/sales/proforma_sheet.h"
#include "sales_screen_setup.h"
#include "shared/models/menu.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/tovra_toast.h"
#include "core/storage/background.h"
#include "core/api/push_payloads.h"
#include "support/wait_task.h"
#include "support/discard_question.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <optional>
#include <tuple>

using namespace salesscreens;

namespace {

// The quote most tests start from: one line of 2 at 5000, so a sale made from it totals 10000.
// Calling it twice with the same arguments gives equal copies, which the tests use as a stale card
// or as another computer's version of the same quote. The ref follows the id, so id "a" reads
// "QV-a" in messages.
ProformaInvoice quote(const QString &bizId, const QString &id, const char *validUntil, bool converted = false)
{
    ProformaInvoice p;
    p.id = id;
    p.bizId = bizId;
    p.ref = QStringLiteral("QV-") + id;
    p.customerName = QStringLiteral("Ngozi Okafor");
    p.items = {ProformaItem{QStringLiteral("Rice 50kg"), 2, 5000}};
    // Judged against the clock fixed in init(), 5 March 2025: a quote valid until 12 March is
    // active, one valid until 4 March has expired.
    p.validUntil = at(validUntil);
    p.converted = converted;
    p.createdAt = at("2025-03-01T09:00:00.000");
    return p;
}

// Looks the list up by object name inside the screen. The helpers below use the result unchecked,
// so they need a screen that already holds its list.
CardList *cards(QWidget *screen)
{
    return screen->findChild<CardList *>(QStringLiteral("proformaList"));
}

// The row of the proforma's card, or -1.
int rowOf(QWidget *screen, const QString &id)
{
    const QAbstractItemModel *model = cards(screen)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(keyedListKeyRole).toString() == id)
            return row;
    }
    return -1;
}

// Asks the list's own delegate for the card's content, so a test compares the texts and actions
// the card is painted from rather than the quote behind it. The result is a snapshot: ask again
// after the list changes. Without a row for the id it is empty.
std::optional<CardContent> cardOf(QWidget *screen, const QString &id)
{
    const int row = rowOf(screen, id);
    if (row < 0)
        return std::nullopt;
    return cards(screen)->cardDelegate()->contentOf(cards(screen)->model()->index(row, 0));
}

// Matches the action's name exactly, among the actions the card offers. A card that doesn't list
// the action simply answers false.
bool hasAction(const CardContent &card, const QString &action)
{
    return std::any_of(card.actions.cbegin(), card.actions.cend(),
                       [&action](const CardAction &a) { return a.name == action; });
}

// A click on the action painted in the proforma's card.
void clickAction(QWidget *screen, const QString &id, const QString &action)
{
    // The actions are painted on the card and are not widgets of their own, so there is no button
    // to find. The delegate's rectangle is in the viewport's coordinates, which is why the click
    // goes to the viewport and not to the list.
    const QRect at = cards(screen)->actionRect(rowOf(screen, id), action);
    // An empty rectangle means the card doesn't offer the action. QVERIFY returns from this helper
    // alone: the test is marked failed, but the calling test function runs on.
    QVERIFY(!at.isEmpty());
    QTest::mouseClick(cards(screen)->viewport(), Qt::LeftButton, {}, at.center());
}

// Finds a chip by how its label begins, so a test needn't know what follows the name. A hidden
// chip doesn't count: null means that nothing by that name can be clicked right now, which is also
// how a test proves that an item is not offered.
QPushButton *chip(QWidget *sheet, const QString &startsWith)
{
    for (QPushButton *button : sheet->findChildren<QPushButton *>(QStringLiteral("pickChip"))) {
        if (button->text().startsWith(startsWith) && button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, except the four it knows by name, and calls init() and
// cleanup() around every one, also around each row of a _data table. Tests therefore share no
// clock setting, and none relies on another having run first.
class TestProformaScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Applied once to the whole application, before any screen is built, so the sizes and pictures
    // below come from themed widgets.
    void initTestCase() { theme::apply(*qApp); }
    // Whether a quote has expired depends on the day. With the clock held here, the dates in the
    // tests keep their meaning whenever they run.
    void init() { fixClock(at("2025-03-05T10:00:00.000")); }
    // Undoes init(), so a fixed clock doesn't outlast the test it was set for.
    void cleanup() { setClockForTesting(nullptr); }

    // One quote for each status, all on one screen. Expiry alone takes nothing away: the expired
    // quote can still be edited and converted, while the converted one can just be viewed.
    void cardsShowTheirStatus()
    {
        Setup s;
        s.f.db->addProforma(quote(s.f.bizId, QStringLiteral("a"), "2025-03-12T00:00:00.000"));
        s.f.db->addProforma(quote(s.f.bizId, QStringLiteral("e"), "2025-03-04T00:00:00.000"));
        s.f.db->addProforma(quote(s.f.bizId, QStringLiteral("c"), "2025-03-12T00:00:00.000", true));
        ProformaListScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.shown().size(), 3);
        // The id, the text of the status pill, and whether the quote is still open, which decides
        // both "edit" and "convert".
        const QList<std::tuple<QString, QString, bool>> expected{
            {"a", "Active", true}, {"e", "Expired", true}, {"c", "Converted", false}};
        for (const auto &[id, status, open] : expected) {
            const std::optional<CardContent> card = cardOf(&screen, id);
            QVERIFY(card);
            QCOMPARE(card->pill->text, status);
            QCOMPARE(hasAction(*card, "edit"), open);
            QCOMPARE(hasAction(*card, "convert"), open);
            QVERIFY(hasAction(*card, "view"));
            // The card's content and its painted geometry must agree: where "convert" is not
            // offered, there must be no area left that a click could hit.
            QCOMPARE(cards(&screen)->actionRect(rowOf(&screen, id), "convert").isEmpty(), !open);
        }
        shots::save(screen, QStringLiteral("proforma_list_1280x800"));
        screen.resize(1024, 700);
        // Lets the pending resize and layout events run, so the picture shows the new size and not
        // the old layout.
        QCoreApplication::processEvents();
        shots::save(screen, QStringLiteral("proforma_list_1024x700"));

        // After each resize "+ New Proforma" sits whole in the list's column,
        // at its bottom right corner, and covers no card.
        auto *button = screen.findChild<AppButton *>(QStringLiteral("newProformaButton"));
        auto *column = screen.findChild<QWidget *>(QStringLiteral("salesColumn"));
        // Shrinks and then grows past the first size, so a button placed once and left there would
        // fail at one of the steps.
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700), QSize(1400, 900)}) {
            screen.resize(size);
            // The column is mapped into the screen's coordinates, because its own position counts
            // from its parent. The button must lie inside both and end less than 40 pixels from
            // the column's right and bottom edges: with the column's right edge at 1000, a button
            // ending at 970 passes and one ending at 955 does not.
            const auto placed = [&] {
                const QRect area(column->mapTo(&screen, QPoint(0, 0)), column->size());
                const QRect at = button->geometry();
                return screen.rect().contains(at) && area.contains(at) && area.right() - at.right() < 40
                       && area.bottom() - at.bottom() < 40;
            };
            // The lambda is evaluated anew on each try, so the layout gets time to settle after
            // the resize. The message gives the button and the column as they stand on failure.
            QTRY_VERIFY2(placed(), qPrintable(QStringLiteral("%1x%2: button %3,%4 %5x%6 in column %7,%8 %9x%10")
                                                  .arg(size.width()).arg(size.height())
                                                  .arg(button->x()).arg(button->y()).arg(button->width())
                                                  .arg(button->height())
                                                  .arg(column->mapTo(&screen, QPoint(0, 0)).x())
                                                  .arg(column->mapTo(&screen, QPoint(0, 0)).y())
                                                  .arg(column->width()).arg(column->height())));
            // The list's rectangle, not just its cards, must stay clear of the button, so no card
            // can scroll beneath it.
            const QRect list(cards(&screen)->mapTo(&screen, QPoint(0, 0)), cards(&screen)->size());
            QVERIFY(!list.intersects(button->geometry()));
        }
    }

    // A list that cannot be read says so, with "Try again", instead of
    // "No proforma invoices yet"; the retry reads it again.
    void aFailedReadShowsTheFailedState()
    {
        Setup s;
        s.f.db->addProforma(quote(s.f.bizId, QStringLiteral("a"), "2025-03-12T00:00:00.000"));
        // Renaming the table makes the read fail while the quote itself survives, so the retry
        // below has something to find.
        s.f.sql().exec(QStringLiteral("ALTER TABLE proforma_invoices RENAME TO proformas_away"));
        ProformaListScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *state = screen.findChild<ListStateView *>();
        QCOMPARE(state->state(), ListStateView::State::failed);
        // A failed read also yields no quotes, so this checks that the screen tells the two cases
        // apart.
        QVERIFY(!screen.findChild<EmptyState *>(QStringLiteral("proformaEmpty"))->isVisible());
        QCoreApplication::processEvents();
        screen.grab().save(QDir(shots::folder()).filePath(QStringLiteral("proforma_failed_1024x700.png")));

        // The table has to be back before the click, or the retry would fail like the first read.
        // The one quote shown afterwards proves that the rows were read again.
        s.f.sql().exec(QStringLiteral("ALTER TABLE proformas_away RENAME TO proforma_invoices"));
        QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("listRetry")), Qt::LeftButton);
        QTRY_COMPARE(state->state(), ListStateView::State::list);
        QCOMPARE(screen.shown().size(), 1);
    }

    // Two separate guards are tested: a second click while the first conversion is still running,
    // and a conversion started later from a copy of the quote that still looks open.
    void convertingTwiceRecordsOneSale()
    {
        Setup s;
        s.f.db->addProforma(quote(s.f.bizId, QStringLiteral("a"), "2025-03-04T00:00:00.000")); // expired: still converts
        ProformaListScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // A double click: the second tap is ignored while the first runs.
        clickAction(&screen, "a", "convert");
        clickAction(&screen, "a", "convert");
        ConvertDialog *dialog = nullptr;
        // The dialog opens some time after the click, so each try looks it up again and assigns
        // the pointer inside the condition. The other tests wait for their dialogs, sheets and
        // previews in the same way.
        QTRY_VERIFY((dialog = screen.findChild<ConvertDialog *>()) && dialog->isVisible());
        QCOMPARE(screen.findChildren<ConvertDialog *>().size(), 1);
        shots::save(screen, QStringLiteral("proforma_convert_1024x700"));
        QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("convertCash")), Qt::LeftButton);
        // The count falls to 0 when the whole conversion is over, not merely when the dialog
        // closes. Reading the sales before that could find none yet.
        QTRY_COMPARE(runningActions(), 0);

        const QList<Sale> sales = s.f.db->getSalesPage(s.f.bizId, 10);
        QCOMPARE(sales.size(), 1);
        // 2 bags at the quoted 5000 each. The price comes from the quote's line, not from the
        // item's own selling price, which is 200 in this setup.
        QCOMPARE(sales.first().total, 10000.0);
        // No location scope and no warehouses: the sale names no location.
        QCOMPARE(sales.first().locationId, std::nullopt);
        // The shop starts with 10 bags and the sale takes 2.
        QCOMPARE(s.f.db->availableQtyAtLocation(salerows::kRice, salerows::kShop), 8);
        // The list refreshes after the sale is stored, so the card is fetched afresh on each try;
        // a card taken once would keep its old pill.
        QTRY_VERIFY(cardOf(&screen, "a") && cardOf(&screen, "a")->pill->text == QStringLiteral("Converted"));
        QVERIFY(!hasAction(*cardOf(&screen, "a"), "convert"));

        // A retry from a stale card is refused by the store step.
        screen.convert(quote(s.f.bizId, QStringLiteral("a"), "2025-03-04T00:00:00.000"));
        QTRY_VERIFY((dialog = screen.findChild<ConvertDialog *>()) && dialog->isVisible());
        // Credit this time, so a second sale would show up twice over: as another row and as money
        // owed by the customer. Both must be absent.
        QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("convertCredit")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(s.f.db->getSalesPage(s.f.bizId, 10).size(), 1);
        QCOMPARE(salerows::customerOwed(s.f, salerows::kCustomer), 0.0);
    }

    // Converted on another computer first: asked of the service, refused,
    // and nothing is sold here (no sale, no money, no stock, nothing queued).
    void aQuoteConvertedOnAnotherComputerIsNotSoldAgain()
    {
        Setup s;
        s.f.db->addProforma(quote(s.f.bizId, QStringLiteral("a"), "2025-03-12T00:00:00.000"));
        // The quote has to reach the service first, since the next step changes it there by its
        // id.
        QVERIFY(s.f.waitForBackground());
        // The other computer's conversion reached the service.
        waitTask(s.f.api->pushProforma(QJsonObject{{QStringLiteral("id"), QStringLiteral("a")},
                                                   {QStringLiteral("converted"), true},
                                                   {QStringLiteral("converted_sale_id"), QStringLiteral("sale-there")}}));
        ProformaListScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        clickAction(&screen, "a", "convert");
        ConvertDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = screen.findChild<ConvertDialog *>()) && dialog->isVisible());
        QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("convertCash")), Qt::LeftButton);
        QTRY_COMPARE(ToastHost::forWindow(&screen)->currentMessage(),
                     QStringLiteral("This proforma was already converted on another computer, so no sale was "
                                    "made here."));
        QTRY_COMPARE(runningActions(), 0);
        shots::take(screen, QStringLiteral("proforma_converted_elsewhere"));
        QVERIFY(s.f.waitForBackground());
        // Sends whatever might be waiting before the checks. A sale queued by mistake would then
        // appear under the service's sales, and a failed send would remain in pending_calls.
        waitTask(background::drainPendingCalls(*s.f.db));

        QVERIFY(s.f.db->getSalesPage(s.f.bizId, 10).isEmpty());
        QCOMPARE(s.f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM income")).toInt(), 0);
        // All 10 bags are still there: a refused conversion must not take stock even briefly and
        // leave it taken.
        QCOMPARE(s.f.db->availableQtyAtLocation(salerows::kRice, salerows::kShop), 10);
        QCOMPARE(s.f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls")).toInt(), 0);
        QVERIFY(s.f.fake.collection(QStringLiteral("/api/sales/")).isEmpty());
        // The refused attempt must not have overwritten the service's record: the quote still
        // points to the other computer's sale.
        const QJsonObject held = s.f.fake.collection(QStringLiteral("/api/proforma/")).first();
        QCOMPARE(held.value(QStringLiteral("converted_sale_id")).toString(), QStringLiteral("sale-there"));
    }

    // The service takes the conversion asked of it: the sale is recorded
    // here with the id it was told, and the quote is not pushed again.
    void aConversionTheServiceTookIsRecordedOnce()
    {
        Setup s;
        s.f.db->addProforma(quote(s.f.bizId, QStringLiteral("a"), "2025-03-12T00:00:00.000"));
        QVERIFY(s.f.waitForBackground());
        // Forgets the request that first stored the quote, so the check for POSTs further down
        // sees just what the conversion sent.
        s.f.fake.clearRequests();
        ProformaListScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        clickAction(&screen, "a", "convert");
        ConvertDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = screen.findChild<ConvertDialog *>()) && dialog->isVisible());
        QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("convertCash")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(s.f.waitForBackground());
        waitTask(background::drainPendingCalls(*s.f.db));

        const QList<Sale> sales = s.f.db->getSalesPage(s.f.bizId, 10);
        QCOMPARE(sales.size(), 1);
        // Exactly one PATCH: the question put to the service is itself the conversion, so sending
        // it once more from the queue would be a second one.
        const auto asked = s.f.fake.requestsTo(QStringLiteral("/api/proforma/a/"), "PATCH");
        QCOMPARE(asked.size(), 1);
        // The whole body is compared, so an extra field fails too. The sale's id is settled before
        // the service is asked, and the sale is then stored under that same id.
        QCOMPARE(asked.first().jsonObject(),
                 (QJsonObject{{QStringLiteral("converted"), true}, {QStringLiteral("converted_sale_id"), sales.first().id}}));
        QVERIFY(s.f.fake.requestsTo(QStringLiteral("/api/proforma/"), "POST").isEmpty());
        QCOMPARE(s.f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls")).toInt(), 0);
        // Marked as synced here, so a later sync has no reason to push the quote again.
        QCOMPARE(s.f.value(QStringLiteral("proforma_invoices"), QStringLiteral("a"), QStringLiteral("synced")).toInt(), 1);
        const ProformaInvoice stored = s.f.db->getProformas(s.f.bizId).first();
        QVERIFY(stored.converted);
        QCOMPARE(stored.convertedSaleId, std::optional<QString>(sales.first().id));
        QCOMPARE(s.f.fake.collection(QStringLiteral("/api/proforma/")).first().value(QStringLiteral("converted_sale_id")),
                 QJsonValue(sales.first().id));
    }

    // Offline, the conversion is recorded and waits; when the service
    // refuses it later (the other computer converted the quote meanwhile),
    // the Cloud Sync card names both the sale made here and the quote.
    void aConversionRefusedLaterIsNamedAsAPossibleDoubleSale()
    {
        Setup s;
        s.f.db->addProforma(quote(s.f.bizId, QStringLiteral("a"), "2025-03-12T00:00:00.000"));
        QVERIFY(s.f.waitForBackground());
        const QString path = QStringLiteral("/api/proforma/a/");
        FakeService::Reply down;
        // The service answers but is unavailable, which stands in for being offline. This must be
        // treated as "not known yet", unlike a refusal, which would stop the sale.
        down.status = 503;
        // The ask and the outbox's first send.
        s.f.fake.scriptReply(path, down, 2, "PATCH");
        ProformaListScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        clickAction(&screen, "a", "convert");
        ConvertDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = screen.findChild<ConvertDialog *>()) && dialog->isVisible());
        QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("convertCash")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        // The sale is made although the service could not be asked: being offline must not stop
        // the shop from selling.
        const QList<Sale> sales = s.f.db->getSalesPage(s.f.bizId, 10);
        QCOMPARE(sales.size(), 1);
        // Waits until both scripted 503 replies are used up. If one were left, the drain further
        // down would meet it instead of the service's real refusal.
        QTRY_COMPARE(s.f.fake.requestsTo(path, "PATCH").size(), 2);
        QVERIFY(s.f.waitForBackground());
        // A 503 leaves the call waiting for another try. It is not marked as refused, so no
        // warning is due at this point.
        QCOMPARE(s.f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls WHERE refused_at IS NULL")).toInt(), 1);

        // The other computer converted it meanwhile; the outbox's send is refused.
        waitTask(s.f.api->pushProforma(QJsonObject{{QStringLiteral("id"), QStringLiteral("a")},
                                                   {QStringLiteral("converted"), true},
                                                   {QStringLiteral("converted_sale_id"), QStringLiteral("sale-there")}}));
        // Sends the waiting call again, and now the service gives a real answer: the quote already
        // belongs to "sale-there".
        waitTask(background::drainPendingCalls(*s.f.db));
        const QString line = QStringLiteral("Possible double sale: sale ") + sales.first().ref +
                             QStringLiteral(" was recorded on this computer from proforma QV-a, but the service had "
                                            "already converted that proforma, probably on another computer. Compare "
                                            "the sales made from it and void one if the customer bought only once.");
        // The same sentence must be the single line in both lists, so the refusal is explained
        // once and not repeated in a general wording.
        QCOMPARE(s.f.db->possibleDoubleSaleLines(s.f.bizId), QStringList{line});
        QCOMPARE(s.f.db->refusedCallLines(s.f.bizId), QStringList{line});
        QCOMPARE(s.f.fake.collection(QStringLiteral("/api/proforma/")).first().value(QStringLiteral("converted_sale_id")),
                 QJsonValue(QStringLiteral("sale-there")));
    }

    // Follows a new quote from the empty list through the sheet to the stored row and its preview,
    // trying two saves on the way that must store nothing.
    void aNewQuoteIsStoredOnceAndPreviewed()
    {
        Setup s;
        Service service;
        service.id = QStringLiteral("svc-1");
        service.bizId = s.f.bizId;
        service.name = QStringLiteral("Delivery");
        service.price = 1500;
        service.createdAt = at("2025-01-02T09:30:00.000");
        s.f.db->upsertService(service);
        // A raw material is not quoted: it has no selling price.
        InventoryItem flour = stockrows::item(s.f.bizId, QStringLiteral("raw-flour"), QStringLiteral("Flour"), 250);
        flour.isRawMaterial = true;
        flour.sellingPrice = 0;
        s.f.db->upsertInventoryItem(flour);
        s.data->refreshChanged();
        // Waits until the screen's data holds the flour. Otherwise its missing chip further down
        // could just mean that it had not been loaded yet.
        QTRY_VERIFY(std::any_of(s.data->inventoryProvider().value().cbegin(), s.data->inventoryProvider().value().cend(),
                                [](const InventoryItem &item) { return item.name == QLatin1String("Flour"); }));

        ProformaListScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(screen.findChild<EmptyState *>(QStringLiteral("proformaEmpty"))->isVisible());
        QTest::mouseClick(screen.findChild<AppButton *>(QStringLiteral("newProformaButton")), Qt::LeftButton);
        ProformaSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = screen.findChild<ProformaSheet *>()) && sheet->isVisible());
        salesscreens::verifySearchMagnifier(sheet->findChild<QLineEdit *>(QStringLiteral("proformaItemSearch")));

        // Nothing is stored without a name and a line.
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 1); // the sheet is still open
        QVERIFY(s.f.db->getProformas(s.f.bizId).isEmpty());

        // Typed in lower case on purpose: the draft holds the name with capitals.
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("proformaCustomer")), QStringLiteral("ngozi okafor"));
        QCOMPARE(sheet->draft().customerName, QStringLiteral("Ngozi Okafor"));
        QPushButton *rice = chip(sheet, QStringLiteral("Rice 50kg"));
        QVERIFY(rice);
        QVERIFY(!chip(sheet, QStringLiteral("Flour")));
        // Two clicks on one chip raise the quantity of a single line. With the delivery that makes
        // 2 lines, worth 2 × 200 + 1500 = 1900.
        QTest::mouseClick(rice, Qt::LeftButton);
        QTest::mouseClick(rice, Qt::LeftButton);
        QTest::mouseClick(chip(sheet, QStringLiteral("🔧 Delivery")), Qt::LeftButton);
        QCOMPARE(sheet->draft().items().size(), 2);
        QCOMPARE(sheet->draft().subtotal(), 2 * 200.0 + 1500.0);
        auto *discount = sheet->findChild<QLineEdit *>(QStringLiteral("proformaDiscount"));
        // Key clicks add to what the field already holds, so it is emptied before each amount.
        discount->clear();
        // 5000 is more than the subtotal of 1900.
        QTest::keyClicks(discount, QStringLiteral("5000"));
        shots::save(*sheet, QStringLiteral("proforma_sheet_1280x800"));
        shots::save(screen, QStringLiteral("proforma_sheet_screen_1280x800"));
        // A discount above the subtotal is refused.
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        // Gives the refused save a chance to run, so the empty table below is a result and not
        // just a matter of looking too early.
        QCoreApplication::processEvents();
        QVERIFY(s.f.db->getProformas(s.f.bizId).isEmpty());
        discount->clear();
        QTest::keyClicks(discount, QStringLiteral("100"));

        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        ReportPreviewPage *preview = nullptr;
        QTRY_VERIFY((preview = screen.findChild<ReportPreviewPage *>()) && preview->isVisible());
        const QList<ProformaInvoice> stored = s.f.db->getProformas(s.f.bizId);
        // One row, although the main button was clicked three times: the two refused attempts left
        // nothing behind. Its total is 1900 less the discount of 100.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().total(), 1800.0);
        QCOMPARE(preview->title(), QStringLiteral("Proforma — ") + stored.first().ref);
        QCOMPARE(preview->fileName(), QStringLiteral("Tovra_Proforma_") + stored.first().ref);
        QVERIFY(preview->text().contains(QStringLiteral("Ngozi Okafor")));
        shots::save(screen, QStringLiteral("proforma_preview_1280x800"));
        // "Landscape" lays the new proforma out again across a turned page.
        auto *turn = preview->findChild<QPushButton *>(QStringLiteral("orientationToggle"));
        QVERIFY(turn && turn->isVisible());
        QTest::mouseClick(turn, Qt::LeftButton);
        // An A4 page on its side, in points. Rounding with toSize() drops the fractions of the
        // exact size, and the retry allows for the time the new layout takes.
        QTRY_COMPARE(preview->view()->document()->pagePointSize(0).toSize(), QSize(842, 595));
        QVERIFY(preview->text().contains(QStringLiteral("Ngozi Okafor")));
        shots::take(screen, QStringLiteral("proforma_preview_landscape"));
        QTest::mouseClick(preview->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        // The preview belongs to the action that opened the sheet, so the action ends when the
        // preview is left, not when the quote is saved.
        QTRY_COMPARE(runningActions(), 0);
        QTRY_VERIFY(cardOf(&screen, stored.first().id));
    }

    // Enter in the item search adds the one product it finds, as the
    // counter's search does, and clears the search for the next; with more
    // than one found it adds nothing. Either way the quote is not sent
    // without what was being looked for.
    void enterInTheItemSearchAddsItsOneMatch_data()
    {
        // "50kg" is found in one name alone, since the beans say "50 bags"; "rice" is found in
        // both rice items. The last row begins with a line on the quote, to show that the match is
        // added after it and does not replace it.
        QTest::addColumn<bool>("lineFirst"); // a line already on the quote
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one found") << false << "50kg" << QStringList{QStringLiteral("Rice 50kg")};
        QTest::newRow("two found") << false << "rice" << QStringList{};
        QTest::newRow("one found, a line already")
            << true << "50kg" << QStringList{QStringLiteral("Rice 25kg"), QStringLiteral("Rice 50kg")};
    }
    void enterInTheItemSearchAddsItsOneMatch()
    {
        QFETCH(bool, lineFirst);
        QFETCH(QString, typed);
        QFETCH(QStringList, lines);
        Setup s;
        s.f.db->upsertInventoryItem(stockrows::item(s.f.bizId, QStringLiteral("rice-25"), QStringLiteral("Rice 25kg"), 60));
        // Enough products that the lines lie below the fold once the chips
        // are all shown again.
        for (int i = 1; i <= 24; ++i)
            s.f.db->upsertInventoryItem(stockrows::item(s.f.bizId, QStringLiteral("beans-%1").arg(i),
                                                        QStringLiteral("Honey Beans Grade %1 (50 bags)").arg(i), 900));
        s.data->refreshChanged();
        // One item from the setup, the 25kg rice and the 24 kinds of beans. The sheet must not
        // open before all are loaded, or a search could find too few.
        QTRY_COMPARE(s.data->inventoryProvider().value().size(), 26);
        ProformaListScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTest::mouseClick(screen.findChild<AppButton *>(QStringLiteral("newProformaButton")), Qt::LeftButton);
        ProformaSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = screen.findChild<ProformaSheet *>()) && sheet->isOpen());
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("proformaCustomer")), QStringLiteral("ngozi"));
        if (lineFirst) {
            // Clicked before anything is typed in the search, while the chip is certain to be
            // among those shown.
            QPushButton *small = chip(sheet, QStringLiteral("Rice 25kg"));
            QVERIFY(small);
            QTest::mouseClick(small, Qt::LeftButton);
        }
        auto *search = sheet->findChild<QLineEdit *>(QStringLiteral("proformaItemSearch"));
        QVERIFY(search);
        // Keys sent to a widget don't give it the focus, and the test later checks that the focus
        // stayed here.
        search->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(search, typed);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(runningActions(), 1); // the sheet's opener, still waiting
        // The names on the draft in their order, read anew on each try, so both a missing line and
        // a wrong order are noticed.
        const auto now = [sheet] {
            QStringList names;
            for (const ProformaItem &item : sheet->draft().items())
                names << item.name;
            return names;
        };
        QTRY_COMPARE(now(), lines);
        QVERIFY(sheet->isOpen());
        // The search is cleared just when Enter added a line, that is, when there are more lines
        // than at the start: 1 > 0 and 2 > 1 clear it, while 0 > 0 leaves "rice" standing so it
        // can be narrowed.
        QCOMPARE(search->text(), lines.size() > int(lineFirst) ? QString() : typed);
        QVERIFY(search->hasFocus());
        // The line added comes into view (below the chips, under the fold
        // at this size).
        if (!lines.isEmpty()) {
            auto *scroll = sheet->findChild<QScrollArea *>(QStringLiteral("salesScroll"));
            QVERIFY(scroll);
            // Finds the row of the last line by its key and maps it into the scroll area's
            // viewport. The whole row must fit inside, so one that is half cut off at the edge
            // doesn't pass.
            const auto shown = [&] {
                for (QWidget *row : sheet->findChildren<QWidget *>(QStringLiteral("proformaLineRow")))
                    if (row->isVisible() && row->property("lineKey").toString() == lines.last()) {
                        const QRect inPort(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
                        return scroll->viewport()->rect().contains(inPort);
                    }
                return false;
            };
            QTRY_VERIFY(shown());
        }
        QVERIFY(s.f.db->getProformas(s.f.bizId).isEmpty());
        // Closes the sheet without saving. The action that opened it is still waiting for an
        // answer, and would otherwise be running when the screen is destroyed.
        sheet->finish(false);
        QTRY_COMPARE(runningActions(), 0);
    }

    // A quote being made or edited (a line added, one counted down, a name
    // typed) is not thrown away by Escape without "Discard changes?"; one
    // left as it opened closes at once.
    void aChangedQuoteAsksBeforeItCloses_data()
    {
        // Counting a line down needs a line to begin with, so "fewer" is used with an edit, where
        // the stored quote brings one.
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("change"); // none, line, fewer, name
        QTest::newRow("new, untouched") << false << "none";
        QTest::newRow("new, a line added") << false << "line";
        QTest::newRow("new, a name typed") << false << "name";
        QTest::newRow("an edit, untouched") << true << "none";
        QTest::newRow("an edit, a line counted down") << true << "fewer";
    }
    void aChangedQuoteAsksBeforeItCloses()
    {
        QFETCH(bool, editing);
        QFETCH(QString, change);
        Setup s;
        const ProformaInvoice stored = quote(s.f.bizId, QStringLiteral("a"), "2025-03-12T00:00:00.000");
        s.f.db->addProforma(stored);
        ProformaListScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Both ways in lead to the same sheet, so the rest of the test doesn't need to know which
        // was taken.
        if (editing)
            clickAction(&screen, "a", "edit");
        else
            QTest::mouseClick(screen.findChild<AppButton *>(QStringLiteral("newProformaButton")), Qt::LeftButton);
        ProformaSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = screen.findChild<ProformaSheet *>()) && sheet->isOpen());
        if (change == QLatin1String("line"))
            QTest::mouseClick(chip(sheet, QStringLiteral("Rice 50kg")), Qt::LeftButton);
        if (change == QLatin1String("fewer"))
            QTest::mouseClick(sheet->findChild<QToolButton *>(QStringLiteral("lineMinus")), Qt::LeftButton);
        if (change == QLatin1String("name"))
            QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("proformaCustomer")), QStringLiteral("ngozi"));
        if (change == QLatin1String("none")) {
            // An edit opens with its fields already filled. This shows that the sheet compares
            // with what it opened with, and not with an empty quote.
            QCOMPARE(discardask::afterEscape(sheet), discardask::closed);
        } else {
            QCOMPARE(discardask::afterEscape(sheet), discardask::asked);
            if (change == QLatin1String("line"))
                shots::take(screen, QStringLiteral("proforma_sheet_discard"));
            QVERIFY(discardask::discard(sheet));
        }
        QTRY_COMPARE(runningActions(), 0);
        const QList<ProformaInvoice> now = s.f.db->getProformas(s.f.bizId);
        // The same for every row: the stored quote is the only one and still has 2 bags. A new
        // quote that was discarded is not added, and a line counted down to 1 in the sheet is not
        // written.
        QCOMPARE(now.size(), 1);
        QCOMPARE(now.first().items.first().qty, 2);
    }

    // Saving an edit must change the stored quote in place: same id, still one row, with the
    // quantity going from 2 to 1.
    void anEditKeepsTheQuote()
    {
        Setup s;
        s.f.db->addProforma(quote(s.f.bizId, QStringLiteral("a"), "2025-03-12T00:00:00.000"));
        ProformaListScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        clickAction(&screen, "a", "edit");
        ProformaSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = screen.findChild<ProformaSheet *>()) && sheet->isVisible());
        QCOMPARE(sheet->mainButton()->text(), QStringLiteral("Save Changes"));
        shots::save(screen, QStringLiteral("proforma_sheet_edit_1024x700"));
        auto *minus = sheet->findChild<QToolButton *>(QStringLiteral("lineMinus"));
        QVERIFY(minus);
        QTest::mouseClick(minus, Qt::LeftButton);
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        // Unlike a new quote, an edit ends without a preview to leave: the count reaches 0
        // straight after the save.
        QTRY_COMPARE(runningActions(), 0);
        const QList<ProformaInvoice> stored = s.f.db->getProformas(s.f.bizId);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().id, QStringLiteral("a"));
        QCOMPARE(stored.first().items.first().qty, 1);
    }

    // Another computer added a phone to the quote and this one has not
    // pulled since: an edit here reads the quotes from the service first,
    // so the phone stays beside this edit, at the service and here.
    void aLineAddedElsewhereStaysAfterAnEdit()
    {
        Setup s;
        s.f.db->addProforma(quote(s.f.bizId, QStringLiteral("a"), "2025-03-12T00:00:00.000"));
        QVERIFY(s.f.waitForBackground());
        // The other computer's version: the same quote with one more line. It goes to the service
        // alone, so the sheet opened below starts from the local copy without the phone.
        ProformaInvoice there = quote(s.f.bizId, QStringLiteral("a"), "2025-03-12T00:00:00.000");
        there.items << ProformaItem{QStringLiteral("Samsung Galaxy A15"), 1, 215000};
        waitTask(s.f.api->pushProforma(proformaPushPayload(there)));

        ProformaListScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        clickAction(&screen, "a", "edit");
        ProformaSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = screen.findChild<ProformaSheet *>()) && sheet->isVisible());
        auto *minus = sheet->findChild<QToolButton *>(QStringLiteral("lineMinus"));
        QVERIFY(minus);
        QTest::mouseClick(minus, Qt::LeftButton);
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        // The edit is sent on after the action has ended, so the service is read once that is
        // done.
        QVERIFY(s.f.waitForBackground());

        // Gathers the line names of the quotes held at the service. If the edit had been sent from
        // the old local copy, the phone would be missing here.
        QStringList atService;
        for (const QJsonObject &held : s.f.fake.collection(QStringLiteral("/api/proforma/"))) {
            for (const QJsonValue &line : held.value(QStringLiteral("items")).toArray())
                atService << line.toObject().value(QStringLiteral("name")).toString();
        }
        QVERIFY2(atService.contains(QStringLiteral("Samsung Galaxy A15")), qPrintable(atService.join(u',')));
        QVERIFY(atService.contains(QStringLiteral("Rice 50kg")));
        // The local row must have taken in the phone as well. If it hadn't, the next edit made
        // here could send the quote without it.
        QStringList here;
        const QList<ProformaInvoice> stored = s.f.db->getProformas(s.f.bizId);
        for (const ProformaItem &line : stored.first().items)
            here << line.name;
        QVERIFY(here.contains(QStringLiteral("Samsung Galaxy A15")));
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc file is included after it
// because the test class, with its Q_OBJECT, is declared in this source file and not in a header.
QTEST_MAIN(TestProformaScreens)
#include "tst_proforma_screens.moc"
