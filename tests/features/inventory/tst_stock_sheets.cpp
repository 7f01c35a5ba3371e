/*
 * Plays a user at the inventory sheets: opens them on a store of its own, clicks and types with
 * QTest, then compares the toast, the local rows and the fake service's rows with what the action
 * should have left. The sheets are opened by coroutines, so a test starts one, hands it a local
 * flag or optional to fill, finds the sheet with waitFor and polls for the answer. Inside one test
 * the steps build on each other: a scope or a scripted reply has to be set before the sheet or
 * request that reads it. Between tests nothing is shared but the application style and the count
 * of running actions.
 */
#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/storage/background.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/report_preview.h"
#include "features/inventory/device_unit_sheets.h"
#include "features/inventory/edit_item_sheet.h"
#include "features/inventory/product_form_controls.h"
#include "features/inventory/inventory_pages.h"
#include "features/inventory/item_detail_sheet.h"
#include "features/inventory/restock_sheet.h"
#include "features/inventory/transfer_stock_sheet.h"
#include "features/checkout/checkout_fields.h"
#include "features/screens.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/finance.h"
#include "shared/models/waybill.h"
#include "stock_sheet_setup.h"
#include "support/discard_question.h"
#include "support/record_rows.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace stocksheets;

namespace {

// Matches either the object name or the accessible name and returns the first visible hit in
// findChildren order, so with two batch lines on a sheet "batchEdit" is the button of the first
// line. Null means that no visible button has the name, which the permission tests use as their
// proof of absence.
QAbstractButton *buttonNamed(QWidget *root, const QString &name)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        // isVisible() is also false when an ancestor is hidden, so a button left inside a closed
        // sheet or a folded section doesn't count.
        if ((b->objectName() == name || b->accessibleName() == name) && b->isVisible())
            return b;
    }
    return nullptr;
}

// Reports a missing button as false instead of clicking through null, so that a QVERIFY around the
// call fails in the test's own function. True says only that a button was found and sent the
// click; the effect has to be checked separately.
bool clickNamed(QWidget *root, const QString &name)
{
    QAbstractButton *b = buttonNamed(root, name);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

// Collects whole label texts, so contains() on the result compares complete labels and not parts
// of them: "Packs" is not found inside "5 Packs — Exp. 10 Jan 2026".
QStringList labelTexts(QWidget *root)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>()) {
        // Visibility is judged relative to root, so the labels count even if root itself has not
        // been shown yet.
        if (l->isVisibleTo(root))
            out << l->text();
    }
    return out;
}

// The quantity of batch `batchId` of item `itemId` at the fake service;
// -1 when it holds none.
int serviceBatchQty(StoreFixture &f, const QString &itemId, const QString &batchId)
{
    for (const QJsonObject &item : f.fake.collection(QStringLiteral("/api/inventory/"))) {
        if (item.value(QStringLiteral("id")).toString() != itemId)
            continue;
        for (const QJsonValue &batch : item.value(QStringLiteral("batches")).toArray()) {
            if (batch.toObject().value(QStringLiteral("id")).toString() == batchId)
                return batch.toObject().value(QStringLiteral("qty")).toInt();
        }
    }
    // Keeps a batch the service has never heard of apart from one it holds at 0.
    return -1;
}

// Another computer's sale, as the service holds it: the batch at `qty`.
void setServiceBatchQty(StoreFixture &f, const QString &itemId, const QString &batchId, int qty)
{
    // Everything here is a copy. QJsonValue::toArray() and toObject() return values, so a changed
    // batch has to be put back into its array, the array into its item, and the whole list into
    // the fake; leaving out one of these steps loses the change.
    QList<QJsonObject> items = f.fake.collection(QStringLiteral("/api/inventory/"));
    for (QJsonObject &item : items) {
        if (item.value(QStringLiteral("id")).toString() != itemId)
            continue;
        QJsonArray batches = item.value(QStringLiteral("batches")).toArray();
        for (qsizetype i = 0; i < batches.size(); ++i) {
            QJsonObject batch = batches.at(i).toObject();
            if (batch.value(QStringLiteral("id")).toString() != batchId)
                continue;
            batch.insert(QStringLiteral("qty"), qty);
            batches.replace(i, batch);
        }
        item.insert(QStringLiteral("batches"), batches);
        // The item's total gets the batch's figure as it stands, which is right for an item with a
        // single batch, as rice has in the test that calls this. An item with several batches
        // would need their sum.
        item.insert(QStringLiteral("qty"), qty);
    }
    f.fake.setCollection(QStringLiteral("/api/inventory/"), items);
}

// Gives one "action|detail" string per log entry. The bar is there even when the detail is
// missing, so searching for "inventory_edit|" finds the end of an action name with or without a
// detail after it.
QStringList auditActions(Setup &s)
{
    QStringList out;
    for (const AuditLogEntry &e : s.f.db->getAuditLog(s.f.bizId))
        out << e.action + QLatin1Char('|') + e.detail.value_or(QString());
    return out;
}

} // namespace

// QTest calls the private slots in order and runs a slot once per row when a slot of the same name
// with _data exists. The test slots build their Setup as a local, so rows written by one test or
// data row are gone before the next begins.
class TestStockSheets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { styleScreens(); }
    // Runs after the test's locals, Setup among them, have been destroyed, and also after a test
    // that stopped early at a failed check. An action still counted here would run on into the
    // next test, so the count has to fall to 0 first.
    void cleanup() { QTRY_COMPARE(runningActions(), 0); }

    // The sheet of an item scoped to one branch: its figures, batches and
    // a loss that names what was really written off when the stock shrank
    // after the sheet opened.
    void itemDetailLoss()
    {
        // Rice has 5 in branch A and 7 in branch B. With A in scope the sheet must show 5 and not
        // the total of 12.
        Setup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 5, kA, "2026-01-10T00:00:00.000", 100));
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-b"), kRice, 7, kB, nullptr, 100));
        // Set before the sheet is opened, because s.item() already returns the item with the
        // quantity of the branch in scope.
        s.data->activeLocationProvider().set(kA);
        bool done = false;
        finishing(inventory::openItemDetail(&s.window, s.args(), s.item(kRice)), &done);
        auto *sheet = waitFor<ItemDetailSheet>(s.window);
        QVERIFY(sheet);
        QCOMPARE(sheet->shownItem().qty, 5);
        const QStringList texts = labelTexts(sheet);
        QVERIFY(texts.contains(QStringLiteral("STOCK BATCHES")));
        QVERIFY(texts.contains(QStringLiteral("5 Packs — Exp. 10 Jan 2026")));
        QVERIFY(!texts.contains(QStringLiteral("7 Packs — No expiry"))); // another branch's batch
        // The stock figure's unit follows its count ("5" over "Packs").
        QVERIFY(texts.contains(QStringLiteral("Packs")));
        // The singular must be absent as a label of its own. As whole labels are compared, the
        // "Packs" found above cannot match here by accident.
        QVERIFY(!texts.contains(QStringLiteral("Pack")));
        QVERIFY(buttonNamed(sheet, QStringLiteral("batchTransfer")));
        shoot(s.window, QStringLiteral("item_detail"));

        // Elsewhere, the whole stock shrinks to 3 before the loss is recorded.
        s.f.db->deleteBatch(QStringLiteral("b-b"), kRice);
        // Same id as the stored batch, so this replaces its 5 by 3. The open sheet was built from
        // the 5, and with b-b deleted these 3 are all the rice left in the store.
        InventoryBatch left = stockrows::batch(QStringLiteral("b-a"), kRice, 3, kA, "2026-01-10T00:00:00.000", 100);
        s.f.db->updateBatch(std::nullopt, left, s.f.ownerId, QStringLiteral("Ada"), s.f.bizId, QStringLiteral("Rice 50kg"));
        QVERIFY(clickNamed(sheet, QStringLiteral("detailRecordLoss")));
        auto *dialog = waitFor<LossDialog>(s.window);
        QVERIFY(dialog);
        shoot(s.window, QStringLiteral("item_loss_dialog"));
        // 9 is more than the 5 shown and the 3 left. The entry is still accepted, and what gets
        // written off is the 3 that exist: 3 × 100 = ₦300, the sum in the toast and in the
        // expenses.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lossQty")), QStringLiteral("9"));
        QVERIFY(clickNamed(dialog, QStringLiteral("lossRecord")));
        QTRY_COMPARE(s.toast(), QStringLiteral("3 Packs recorded as Damaged (₦300 loss)"));
        QCOMPARE(stockrows::itemQty(s.f, kRice), 0);
        // The loss is booked as an expense. Adding up the expenses of this fresh store, instead of
        // looking for one row, also makes a loss booked twice fail, as 600.
        double booked = 0;
        for (const ExpenseRecord &e : s.f.db->getExpenses(s.f.bizId))
            booked += e.amount;
        QCOMPARE(booked, 300.0);
        QVERIFY(clickNamed(sheet, QStringLiteral("detailClose")));
        QTRY_VERIFY(done);
    }

    // With branch B in scope the loss is B's, although A holds the batch
    // that expires first.
    void itemDetailLossComesFromTheBranchInScope()
    {
        // The two batches differ in cost so that the toast tells which one was used: 4 from B at
        // 120 are ₦480, while 4 from A at 100 would be ₦400. A's batch has the expiry date, so
        // taking the first to expire across all branches would pick the wrong one.
        Setup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 5, kA, "2026-01-10T00:00:00.000", 100));
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-b"), kRice, 7, kB, nullptr, 120));
        s.data->activeLocationProvider().set(kB);
        bool done = false;
        finishing(inventory::openItemDetail(&s.window, s.args(), s.item(kRice)), &done);
        auto *sheet = waitFor<ItemDetailSheet>(s.window);
        QVERIFY(sheet);
        QCOMPARE(sheet->shownItem().qty, 7);
        QVERIFY(clickNamed(sheet, QStringLiteral("detailRecordLoss")));
        auto *dialog = waitFor<LossDialog>(s.window);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lossQty")), QStringLiteral("4"));
        QVERIFY(clickNamed(dialog, QStringLiteral("lossRecord")));
        QTRY_COMPARE(s.toast(), QStringLiteral("4 Packs recorded as Damaged (₦480 loss)"));
        // A keeps its 5 and B goes from 7 to 3. Checking both sides catches a loss that has the
        // right sum but was taken from the wrong branch.
        QCOMPARE(s.f.db->availableQtyAtLocation(kRice, kA), 5);
        QCOMPARE(s.f.db->availableQtyAtLocation(kRice, kB), 3);
        QVERIFY(clickNamed(sheet, QStringLiteral("detailClose")));
        QTRY_VERIFY(done);
    }

    // Who sees what: without adjust_stock, edit or remove rights the
    // batch lines have no buttons and the note stands in for the actions.
    void itemDetailForACashier()
    {
        Setup s(UserRole::cashier, {});
        // The item needs a stored batch here. Without a batch line its edit, delete and transfer
        // buttons would be missing for every role and the checks below would prove nothing.
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 5, kA));
        bool done = false;
        finishing(inventory::openItemDetail(&s.window, s.args(), s.item(kRice)), &done);
        auto *sheet = waitFor<ItemDetailSheet>(s.window);
        QVERIFY(sheet);
        // The name is passed on as the failure message, since a plain QVERIFY in a loop would not
        // say which button was visible.
        for (const char *name : {"detailRecordLoss", "batchEdit", "batchDelete", "batchTransfer", "detailEditItem",
                                 "detailRemoveItem"})
            QVERIFY2(!buttonNamed(sheet, QString::fromLatin1(name)), name);
        QVERIFY(labelTexts(sheet).contains(QStringLiteral("Only the owner or a manager can edit or remove products.")));
        QVERIFY(clickNamed(sheet, QStringLiteral("detailClose")));
        QTRY_VERIFY(done);
    }

    // Batch edits keep what the dialog does not show; a deleted batch is
    // emptied; a removed item is archived, each with its toast.
    void batchEditDeleteAndRemove()
    {
        // Two batches in one branch: b-a with an expiry date, a lot number and a cost of its own,
        // and b-b with no date. The dated one is listed first, which makes b-a the target of the
        // clicks on the first "batchEdit" and "batchDelete" below.
        Setup s;
        InventoryBatch b = stockrows::batch(QStringLiteral("b-a"), kRice, 6, kA, "2027-03-01T00:00:00.000", 90);
        b.batchNo = QStringLiteral("LOT-7");
        s.f.db->addBatch(b);
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-b"), kRice, 2, kA));
        bool done = false;
        finishing(inventory::openItemDetail(&s.window, s.args(), s.item(kRice)), &done);
        auto *sheet = waitFor<ItemDetailSheet>(s.window);
        QVERIFY(sheet);
        QStringList lines;
        for (QLabel *l : sheet->findChildren<QLabel *>(QStringLiteral("batchText")))
            lines << l->text();
        QCOMPARE(lines, (QStringList{QStringLiteral("6 Packs — Exp. 1 Mar 2027"), QStringLiteral("2 Packs — No expiry")}));

        QVERIFY(clickNamed(sheet, QStringLiteral("batchEdit"))); // the first line's
        auto *edit = waitFor<BatchEditDialog>(s.window);
        QVERIFY(edit);
        shoot(s.window, QStringLiteral("batch_edit_dialog"));
        // The quantity is emptied and left empty on purpose. A blank field means that the quantity
        // stays, so the batch must still hold 6 after the save while its date changes.
        edit->findChild<QLineEdit *>(QStringLiteral("batchQty"))->clear();
        edit->setExpiry(QDate(2027, 4, 2));
        QVERIFY(clickNamed(edit, QStringLiteral("batchSave")));
        QTRY_COMPARE(s.toast(), QStringLiteral("Batch updated"));
        // first() counts on b-a still being listed ahead of the undated batch with its new date;
        // the check of the id next makes a change of that order show up as itself and not as a
        // wrong quantity.
        const InventoryBatch stored = s.f.db->getBatchesForItem(kRice).first();
        QCOMPARE(stored.id, QStringLiteral("b-a"));
        QCOMPARE(stored.qty, 6);
        QCOMPARE(stored.expiryDate->date(), QDate(2027, 4, 2));
        QCOMPARE(stored.batchNo, std::optional<QString>(QStringLiteral("LOT-7")));
        QCOMPARE(stored.costPrice, std::optional<double>(90));
        QCOMPARE(stored.locationId, std::optional<QString>(kA));

        QAbstractButton *remove = nullptr;
        // The lookup is repeated until the button is visible, since the sheet may still be showing
        // the result of the edit. The inner parentheses make the assigned pointer the tested
        // value, and its last value is the one clicked.
        QTRY_VERIFY((remove = buttonNamed(sheet, QStringLiteral("batchDelete"))));
        QTest::mouseClick(remove, Qt::LeftButton);
        auto *confirm = waitFor<ConfirmDialog>(s.window);
        QVERIFY(confirm);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(stockrows::batchQty(s.f, QStringLiteral("b-a")), 0);
        // Toasts are shown in turn, so this one may have to wait for "Batch updated" to go. The
        // usual five seconds of QTRY_COMPARE could run out before that.
        QTRY_COMPARE_WITH_TIMEOUT(s.toast(), QStringLiteral("Batch deleted"), 10000);

        QTRY_VERIFY((remove = buttonNamed(sheet, QStringLiteral("detailRemoveItem"))));
        QTest::mouseClick(remove, Qt::LeftButton);
        // The dialog that confirmed the batch deletion may still be a child of the window. Asking
        // for isOpen() as well keeps the loop going until the dialog found is the new one.
        QTRY_VERIFY((confirm = waitFor<ConfirmDialog>(s.window)) && confirm->isOpen());
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("\"Rice 50kg\" will be hidden from your stock list. Its history stays in the audit log "
                                "and can be reviewed there — this is not permanent."));
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(done);
        QTRY_COMPARE_WITH_TIMEOUT(s.toast(), QStringLiteral("\"Rice 50kg\" removed"), 10000);
        QCOMPARE(s.f.db->getInventory(s.f.bizId).size(), 1); // only the phone is left
    }

    // A quantity typed over one that moved since the dialog opened (4 sold
    // on another computer, read from the service first; or sold here while
    // the service could not be read) is not saved without a word: the save
    // names the figure the dialog opened with, the one now and the one
    // typed, and keeps the one the user chooses, here and at the service.
    // Keeping the figure it holds now changes nothing, and says so.
    void aBatchQtyMovedMeanwhileIsAsked_data()
    {
        // The first column says where the 4 were sold, the second which button answers the
        // question. The quantity named in a row's title is the one both the local store and the
        // service must hold at the end.
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("keepTyped");
        QTest::newRow("sold elsewhere, 50 saved") << true << true;
        QTest::newRow("sold elsewhere, 56 kept") << true << false;
        QTest::newRow("sold here offline, 50 saved") << false << true;
        QTest::newRow("sold here offline, 56 kept") << false << false;
    }
    void aBatchQtyMovedMeanwhileIsAsked()
    {
        QFETCH(bool, online);
        QFETCH(bool, keepTyped);
        Setup s;
        const QString batchId = QStringLiteral("b-a");
        s.f.db->addBatch(stockrows::batch(batchId, kRice, 60, kA));
        // The batch has to reach the service before the dialog opens. Otherwise there would be no
        // batch there to set to 56, and the 60 the dialog starts from would not be the service's
        // figure.
        QVERIFY(s.f.waitForBackground());
        QCOMPARE(serviceBatchQty(s.f, kRice, batchId), 60);
        bool done = false;
        finishing(inventory::openItemDetail(&s.window, s.args(), s.item(kRice)), &done);
        auto *sheet = waitFor<ItemDetailSheet>(s.window);
        QVERIFY(sheet);
        QVERIFY(clickNamed(sheet, QStringLiteral("batchEdit")));
        auto *edit = waitFor<BatchEditDialog>(s.window);
        QVERIFY(edit);

        // 4 sold while the dialog is open.
        if (online) {
            // The local row is left at 60, so the 56 in the question can come only from a read of
            // the service made by the save.
            setServiceBatchQty(s.f, kRice, batchId, 56);
        } else {
            // With reads of the item answered by 503 the save cannot learn anything from the
            // service. The sale is therefore made in the local store, where the save finds 60 − 4
            // = 56.
            s.f.fake.scriptReply(QStringLiteral("/api/inventory/%1/").arg(kRice), {503}, -1, "GET");
            s.f.db->deductFefo(kRice, 4, QStringLiteral("sold"), QStringLiteral("Sale TV-0090"), kA);
        }
        edit->findChild<QLineEdit *>(QStringLiteral("batchQty"))->setText(QStringLiteral("50"));
        QVERIFY(clickNamed(edit, QStringLiteral("batchSave")));
        // Looked up by object name, so that no other confirm dialog in the window can be taken for
        // the question.
        auto *ask = waitFor<ConfirmDialog>(s.window, QStringLiteral("batchQtyQuestion"));
        QVERIFY(ask);
        QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(),
                 QStringLiteral("Quantity changed meanwhile"));
        // The three figures have three sources: 60 is what the dialog opened with, 56 is what the
        // batch holds at the moment of saving, and 50 is what was typed.
        QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("This batch held 60 when you opened it and holds 56 now: stock was sold or moved "
                                "since. Save 50 over it, or keep 56?"));
        QCOMPARE(ask->confirmButton()->text(), QStringLiteral("Save 50"));
        QCOMPARE(ask->cancelButton()->text(), QStringLiteral("Keep 56"));
        if (online && keepTyped)
            shoot(s.window, QStringLiteral("batch_qty_question"));
        // The confirm button carries the typed figure and the cancel button the current one.
        // Cancelling is therefore an answer too: it ends the edit and does not go back to the
        // form.
        QTest::mouseClick(keepTyped ? ask->confirmButton() : ask->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(s.toast(), keepTyped ? QStringLiteral("Batch updated") : QStringLiteral("Nothing changed"));
        const int kept = keepTyped ? 50 : 56;
        // Where the sale was made elsewhere, the local row still held 60 until the save. Finding
        // 56 after "Nothing changed" shows that the figure read from the service was stored here
        // although the edit itself was dropped.
        QCOMPARE(stockrows::batchQty(s.f, batchId), kept);
        // The scripted 503 has to go before the queued work is awaited and the service's copy
        // compared, so that both sides can agree on 50 or 56.
        s.f.fake.clearScripts();
        QVERIFY(s.f.waitForBackground());
        QCOMPARE(serviceBatchQty(s.f, kRice, batchId), kept);
        QVERIFY(clickNamed(sheet, QStringLiteral("detailClose")));
        QTRY_VERIFY(done);
    }

    // A serialized item: its units with their status, "+ Add Units", no
    // loss; a sold unit opened by a user with process_returns leads to the
    // returns screen.
    void itemDetailUnits()
    {
        Setup s;
        s.f.db->addDeviceUnit(s.unit(QStringLiteral("unit-1"), QStringLiteral("SN-1"), kA), std::nullopt, std::nullopt);
        s.f.db->addDeviceUnit(s.unit(QStringLiteral("unit-2"), QStringLiteral("SN-2"), kA), std::nullopt, std::nullopt);
        // The status is written straight into the table: the sheet needs a sold unit to show, not
        // a sale with its payment and receipt. It happens before the sheet is opened, which then
        // reads it.
        s.f.sql().exec(QStringLiteral("UPDATE device_units SET status = 'sold' WHERE id = 'unit-2'"));
        bool done = false;
        finishing(inventory::openItemDetail(&s.window, s.args(), s.item(kPhone)), &done);
        auto *sheet = waitFor<ItemDetailSheet>(s.window);
        QVERIFY(sheet);
        QCOMPARE(sheet->units().size(), 2);
        const QStringList texts = labelTexts(sheet);
        QVERIFY(texts.contains(QStringLiteral("UNITS (2)")));
        QVERIFY(texts.contains(QStringLiteral("In Stock")));
        QVERIFY(texts.contains(QStringLiteral("Sold")));
        QVERIFY(buttonNamed(sheet, QStringLiteral("detailAddUnits")));
        QVERIFY(!buttonNamed(sheet, QStringLiteral("detailRecordLoss")));
        shoot(s.window, QStringLiteral("item_detail_units"));

        RowTile *sold = nullptr;
        // Visibility is tested first, so a hidden tile is never searched for a title label it may
        // not have.
        for (RowTile *tile : sheet->findChildren<RowTile *>()) {
            if (tile->isVisible() && tile->findChild<QLabel *>(QStringLiteral("rowTitle"))->text() == QStringLiteral("SN-2"))
                sold = tile;
        }
        QVERIFY(sold);
        ItemDetailSheet::Next next = ItemDetailSheet::Next::none;
        QString returnUnit;
        // The sheet's answer is read while it reports that it has finished, because the function
        // that opened it owns it and may have deleted it by the time done is set. The two locals
        // are captured by reference and so must outlive the sheet.
        connect(sheet, &BottomSheet::finished, this, [&next, &returnUnit, sheet] {
            next = sheet->next();
            returnUnit = sheet->returnUnitId();
        });
        QTest::mouseClick(sold, Qt::LeftButton);
        auto *unitSheet = waitFor<UnitDetailSheet>(s.window);
        QVERIFY(unitSheet);
        // A sold unit offers the return and nothing else; transfer and write-off belong to units
        // in stock, as the test of the unit detail shows.
        QStringList names;
        for (AppButton *b : unitSheet->actionButtons())
            names << b->objectName();
        QCOMPARE(names, QStringList{QStringLiteral("unitProcessReturn")});
        // One click closes two sheets: the unit sheet answers that a return is wanted, and the
        // item sheet then finishes with the returns screen as its next step and unit-2 as the unit
        // to take there.
        QTest::mouseClick(unitSheet->actionButtons().first(), Qt::LeftButton);
        QTRY_VERIFY(done);
        QVERIFY(next == ItemDetailSheet::Next::returns);
        QCOMPARE(returnUnit, QStringLiteral("unit-2"));
    }

    // The edit form saves over the stored row: a branch's figure never
    // replaces the total, and an untouched cost keeps its kobo.
    void editItemKeepsTotalAndCost()
    {
        Setup s;
        InventoryItem rice = s.f.db->getInventoryItemById(kRice).value();
        rice.costPrice = 1250.40;
        s.f.db->upsertInventoryItem(rice);
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 3, kA));
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-b"), kRice, 7, kB));
        // Read again after the batches were added, so that the copy saved next carries their total
        // of 10 and not the quantity from before them.
        rice = s.f.db->getInventoryItemById(kRice).value();
        rice.costPrice = 1250.40;
        s.f.db->upsertInventoryItem(rice);
        s.data->activeLocationProvider().set(kA);
        // This 3 is the trap: the form is opened with the branch's figure, while the stored row
        // holds 3 + 7 = 10. A save that wrote the opened item back would lose B's 7.
        QCOMPARE(s.item(kRice).qty, 3);

        bool done = false;
        finishing(inventory::openItemDetail(&s.window, s.args(), s.item(kRice)), &done);
        auto *detail = waitFor<ItemDetailSheet>(s.window);
        QVERIFY(detail);
        QVERIFY(clickNamed(detail, QStringLiteral("detailEditItem")));
        auto *edit = waitFor<EditItemSheet>(s.window);
        QVERIFY(edit);
        // The field shows whole naira, so 1250.40 appears as 1,250. Saving an untouched field by
        // reading its text back would turn the stored cost into 1250.00; the check after the save
        // expects 1250.40.
        QCOMPARE(edit->findChild<QLineEdit *>(QStringLiteral("editCost"))->text(), QStringLiteral("1,250"));
        // Every field says what it holds once a value has replaced its hint.
        const auto captionOf = [edit](const char *field) {
            // Finds the caption through the label's buddy, the link Qt keeps between a label and
            // its field, so a caption that merely stands near the field doesn't count. "(none)"
            // makes a missing link readable in the failure.
            auto *widget = edit->findChild<QWidget *>(QLatin1String(field));
            for (const QLabel *label : edit->findChildren<QLabel *>(QStringLiteral("fieldLabel")))
                if (label->buddy() == widget)
                    return label->text();
            return QStringLiteral("(none)");
        };
        QCOMPARE(captionOf("editName"), QStringLiteral("Product name"));
        QCOMPARE(captionOf("editPiecesPerCarton"), QStringLiteral("Pieces per carton"));
        QCOMPARE(captionOf("editLowAlert"), QStringLiteral("Low stock alert"));
        QCOMPARE(captionOf("editCost"), QStringLiteral("Cost price"));
        QCOMPARE(captionOf("editSell"), QStringLiteral("Selling price"));
        QCOMPARE(captionOf("editWholesale"), QStringLiteral("Wholesale price"));
        // The empty description box shows no scroll handle, nor does it for
        // two lines of text.
        auto *description = edit->findChild<QPlainTextEdit *>(QStringLiteral("editDescription"));
        QVERIFY(description && description->toPlainText().isEmpty());
        QTRY_VERIFY(description->isVisible());
        // A scroll bar whose maximum is 0 has nothing to scroll. After the text is set the value
        // is polled, as the layout of the document may follow later.
        QCOMPARE(description->verticalScrollBar()->maximum(), 0);
        description->setPlainText(QStringLiteral("Long grain\nParboiled"));
        QTRY_COMPARE(description->verticalScrollBar()->maximum(), 0);
        // Emptied again so that the description goes into the save as it was when the form opened.
        description->clear();
        shoot(s.window, QStringLiteral("edit_item"));
        // The unit is the product form's chip picker: another chip picked is
        // the unit saved.
        auto *unitPicker = edit->findChild<NamePicker *>(QStringLiteral("editUnit"));
        QVERIFY(unitPicker);
        QCOMPARE(unitPicker->value(), rice.unit);
        QString otherUnit;
        // Takes the first unit that isn't the current one instead of naming it, so the test does
        // not depend on which units the picker offers, as long as there are two.
        for (const QString &unitName : unitPicker->names()) {
            if (unitName != rice.unit && otherUnit.isEmpty())
                otherUnit = unitName;
        }
        QVERIFY(!otherUnit.isEmpty());
        QTest::mouseClick(unitPicker->chip(otherUnit), Qt::LeftButton);
        QCOMPARE(unitPicker->value(), otherUnit);
        auto *name = edit->findChild<QLineEdit *>(QStringLiteral("editName"));
        // An empty name stops the save with a toast and leaves the form open with its other
        // changes, so the same sheet can be completed and saved below.
        name->clear();
        QVERIFY(clickNamed(edit, QStringLiteral("editSave")));
        QTRY_COMPARE(s.toast(), QStringLiteral("Enter product name"));
        QTest::keyClicks(name, QStringLiteral("Rice 25kg"));
        QVERIFY(clickNamed(edit, QStringLiteral("editSave")));
        // The flag belongs to the item sheet, opened first. Its turning true shows that a
        // successful edit closes that sheet as well as the form.
        QTRY_VERIFY(done);
        QTRY_COMPARE(s.toast(), QStringLiteral("Item updated!"));
        // Read by id from the database, which gives the total over all branches: 10, although
        // branch A is still in scope.
        const InventoryItem stored = s.f.db->getInventoryItemById(kRice).value();
        QCOMPARE(stored.name, QStringLiteral("Rice 25kg"));
        QCOMPARE(stored.qty, 10);
        QCOMPARE(stored.costPrice, 1250.40);
        QCOMPARE(stored.unit, otherUnit);
        QVERIFY(auditActions(s).join(QLatin1Char('\n')).contains(QStringLiteral("inventory_edit|")));
    }

    // The edit form offers the types, sizes and colours in use, with the
    // new product form's chips; a chip fills its field and is saved.
    void editItemSuggestsTypesSizesAndColours()
    {
        // The laptop is there to supply the suggestions: the exact lists compared below hold its
        // type, size and colour and nothing more. It keeps the test from passing on values the
        // edited item already had.
        Setup s;
        InventoryItem laptop = stockrows::item(s.f.bizId, QStringLiteral("item-laptop"), QStringLiteral("HP Laptop"), 1);
        laptop.type = QStringLiteral("Laptop");
        laptop.size = QStringLiteral("15 inch");
        laptop.color = QStringLiteral("Black");
        s.f.db->upsertInventoryItem(laptop);
        // The laptop was written past the shared lists, so they are read again before the form
        // takes its suggestions from them.
        s.data->refreshAll();
        bool done = false;
        finishing(inventory::openEditItem(&s.window, s.args(), s.item(kRice)), &done);
        auto *edit = waitFor<EditItemSheet>(s.window);
        QVERIFY(edit);
        // The fields for type, size and colour sit in a fold that starts closed, which is why the
        // chips can be seen only after the click below.
        QVERIFY(!edit->foldOpen());
        for (QPushButton *b : edit->findChildren<QPushButton *>()) {
            if (b->accessibleName() == QLatin1String("editFold"))
                QTest::mouseClick(b, Qt::LeftButton);
        }
        QVERIFY(edit->foldOpen());
        auto *types = edit->findChild<SuggestionChips *>(QStringLiteral("typeSuggestions"));
        auto *sizesAndColours = edit->findChild<SuggestionChips *>(QStringLiteral("sizeColorSuggestions"));
        QVERIFY(types && types->isVisible() && sizesAndColours && sizesAndColours->isVisible());
        QCOMPARE(types->texts(), QStringList{QStringLiteral("Laptop")});
        QCOMPARE(sizesAndColours->texts(), (QStringList{QStringLiteral("15 inch"), QStringLiteral("Black")}));
        shoot(s.window, QStringLiteral("edit_item_suggestions"));
        // Clicks the chip with exactly this text. If there is none it does nothing, and the
        // comparison of the field afterwards fails.
        const auto pick = [](SuggestionChips *chips, const QString &text) {
            for (QPushButton *chip : chips->findChildren<QPushButton *>()) {
                if (chip->text() == text)
                    QTest::mouseClick(chip, Qt::LeftButton);
            }
        };
        pick(types, QStringLiteral("Laptop"));
        pick(sizesAndColours, QStringLiteral("Black"));
        QCOMPARE(edit->findChild<QLineEdit *>(QStringLiteral("editType"))->text(), QStringLiteral("Laptop"));
        QCOMPARE(edit->findChild<QLineEdit *>(QStringLiteral("editColor"))->text(), QStringLiteral("Black"));
        // Sizes and colours share one row of chips but fill different fields: picking "Black" must
        // set the colour and leave the size empty.
        QCOMPARE(edit->findChild<QLineEdit *>(QStringLiteral("editSize"))->text(), QString());
        QVERIFY(clickNamed(edit, QStringLiteral("editSave")));
        QTRY_VERIFY(done);
        const InventoryItem stored = s.f.db->getInventoryItemById(kRice).value();
        QCOMPARE(stored.type, QStringLiteral("Laptop"));
        QCOMPARE(stored.color, QStringLiteral("Black"));
    }

    // Another computer renames the item and changes its price while the
    // edit form is open (pulled); this form changes only the low-stock
    // alert: the new name and price stay, with the stock of every location.
    void editItemKeepsWhatAnotherComputerChanged()
    {
        // The form is opened with branch A in scope, so it starts from a quantity of 3 while the
        // stored total is 10. The last check covers that trap together with the name and the
        // price.
        Setup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 3, kA));
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-b"), kRice, 7, kB));
        s.data->activeLocationProvider().set(kA);
        bool done = false;
        finishing(inventory::openEditItem(&s.window, s.args(), s.item(kRice)), &done);
        auto *edit = waitFor<EditItemSheet>(s.window);
        QVERIFY(edit);

        // Read and changed after the form was opened, so the form still holds the old name and
        // price and could overwrite the new ones.
        InventoryItem meanwhile = s.f.db->getInventoryItemById(kRice).value();
        meanwhile.name = QStringLiteral("Rice 50kg Bag");
        meanwhile.sellingPrice = 78000;
        // Written as a raw row with synced set to 1, the state of a row that came from the
        // service. Going through upsertInventoryItem would make it an edit of this computer.
        s.f.sql().insertOrReplace(QStringLiteral("inventory"), changedRow(meanwhile.toJson(), {{"synced", 1}}));

        auto *low = edit->findChild<QLineEdit *>(QStringLiteral("editLowAlert"));
        // Selected first so that the 9 replaces the old alert; typed at the cursor it would be
        // added to the digits already there.
        low->selectAll();
        QTest::keyClicks(low, QStringLiteral("9"));
        QVERIFY(clickNamed(edit, QStringLiteral("editSave")));
        QTRY_VERIFY(done);
        const InventoryItem stored = s.f.db->getInventoryItemById(kRice).value();
        QCOMPARE(stored.lowAlert, 9);
        // Of the form's fields only the one the user touched may be written over the stored row,
        // which is why the name and price from the other computer survive a save made from an
        // older copy.
        QCOMPARE(stored.name, meanwhile.name);
        QCOMPARE(stored.sellingPrice, 78000.0);
        QCOMPARE(stored.qty, 10);
    }

    // A batch moved to another branch, then the waybill: stored with its
    // reference and one line, and shown.
    void transferBatchAndWaybill()
    {
        Setup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 8, kA, "2026-02-01T00:00:00.000", 100));
        // A copy taken before the move. The sheet is opened with it, and the stored batch has to
        // be read again to see the result.
        const InventoryBatch batch = s.f.db->getBatchesForItem(kRice).first();
        std::optional<bool> moved;
        answering(inventory::transferStock(&s.window, s.args(), batch, std::nullopt), &moved);
        auto *sheet = waitFor<TransferStockSheet>(s.window);
        QVERIFY(sheet);
        // Only the other branch: never the source, never a warehouse.
        const QList<QPushButton *> chips = sheet->findChildren<QPushButton *>(QStringLiteral("locationChip"));
        QCOMPARE(chips.size(), 1);
        QCOMPARE(chips.first()->property("locationId").toString(), kB);
        QVERIFY(labelTexts(sheet).contains(QStringLiteral("From loc-a")));
        shoot(s.window, QStringLiteral("transfer_stock"));
        // Submitted with no destination chosen: the sheet stays open with a toast, so the same
        // sheet can go on to the next wrong entry.
        QVERIFY(clickNamed(sheet, QStringLiteral("transferSubmit")));
        QTRY_COMPARE(s.toast(), QStringLiteral("Choose a destination"));
        QTest::mouseClick(chips.first(), Qt::LeftButton);
        auto *qty = sheet->findChild<QLineEdit *>(QStringLiteral("transferQty"));
        // Stock moves in whole units, so 2.5 is refused although it is below the 8 the batch
        // holds. It must not be cut to 2 without a word.
        qty->setText(QStringLiteral("2.5"));
        QVERIFY(clickNamed(sheet, QStringLiteral("transferSubmit")));
        QTRY_COMPARE(s.toast(), QStringLiteral("Enter a valid quantity (max 8)"));
        qty->setText(QStringLiteral("3"));
        // The blanks around the note are there to be removed; the waybill is expected to hold "for
        // the weekend".
        sheet->findChild<QLineEdit *>(QStringLiteral("transferNote"))->setText(QStringLiteral(" for the weekend "));
        QVERIFY(clickNamed(sheet, QStringLiteral("transferSubmit")));
        // The caller has its answer while the waybill question is still open. The move is complete
        // at this point, and whatever happens to the waybill cannot take it back.
        QTRY_COMPARE(moved, std::optional<bool>(true));
        QTRY_COMPARE(s.toast(), QStringLiteral("Stock transferred!"));
        QCOMPARE(stockrows::batchQty(s.f, QStringLiteral("b-a")), 5);

        auto *offer = waitFor<ConfirmDialog>(s.window, QStringLiteral("waybillOffer"));
        QVERIFY(offer);
        QCOMPARE(offer->cancelButton()->text(), QStringLiteral("Not now"));
        shoot(s.window, QStringLiteral("transfer_waybill_offer"));
        QTest::mouseClick(offer->confirmButton(), Qt::LeftButton);
        auto *preview = waitFor<ReportPreviewPage>(s.window);
        QVERIFY(preview);
        const QList<Waybill> waybills = s.f.db->getWaybills(s.f.bizId);
        QCOMPARE(waybills.size(), 1);
        const Waybill &w = waybills.first();
        // The reference is WB- and eight digits. Its value differs from run to run, so the pattern
        // is checked here and the title and file name below are built from the stored reference.
        QVERIFY(QRegularExpression(QStringLiteral("^WB-\\d{8}$")).match(w.ref).hasMatch());
        QCOMPARE(w.fromLocationId, std::optional<QString>(kA));
        QCOMPARE(w.toLocationId, std::optional<QString>(kB));
        QCOMPARE(w.status, Waybill::statusInTransit);
        QCOMPARE(w.note, QStringLiteral("for the weekend"));
        QCOMPARE(w.staffName, std::optional<QString>(QStringLiteral("Bola")));
        QCOMPARE(w.items.size(), 1);
        // The line repeats the name, quantity and unit as text and carries no item id, so it can
        // be read without looking up the item.
        QCOMPARE(w.items.first().name, QStringLiteral("Rice 50kg"));
        QCOMPARE(w.items.first().qty, 3);
        QCOMPARE(w.items.first().unit, QStringLiteral("Pack"));
        QVERIFY(!w.items.first().itemId);
        QCOMPARE(preview->title(), QStringLiteral("Waybill — ") + w.ref);
        QCOMPARE(preview->fileName(), QStringLiteral("Tovra_Waybill_") + w.ref);
        // Answers the preview page, on which the waybill action is still waiting; cleanup() needs
        // that action to have ended.
        Router::answer(preview);
    }

    // Another computer sold 25 of the batch's 30 meanwhile: the service,
    // asked first, refuses the move of 25, and the sheet says so in a
    // sentence with the item, the quantity, both places and what the batch
    // holds there now. Nothing moves here, nothing waits to be sent, and no
    // waybill is offered. The batch is read again from the service: the
    // sheet's maximum is what it holds, and a move of that goes through.
    void aTransferTheServiceRefusesIsNotMade()
    {
        Setup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 30, kA));
        QVERIFY(s.f.waitForBackground());
        // The sale goes straight to the service through the API and not through the local store.
        // The service is left with 30 − 25 = 5 while this computer still believes in 30, so the
        // sheet opens with a maximum the service will refuse.
        waitTask(s.f.api->perform(
            apicall::deductInventoryFefo(kRice, 25, QStringLiteral("sold"), QStringLiteral("Sale QV-2"), std::nullopt)));
        std::optional<bool> moved;
        answering(inventory::transferStock(&s.window, s.args(), s.f.db->getBatchesForItem(kRice).first(), std::nullopt),
                  &moved);
        auto *sheet = waitFor<TransferStockSheet>(s.window);
        QVERIFY(sheet);
        sheet->choose(kB);
        sheet->findChild<QLineEdit *>(QStringLiteral("transferQty"))->setText(QStringLiteral("25"));
        QVERIFY(clickNamed(sheet, QStringLiteral("transferSubmit")));
        QTRY_COMPARE(s.toast(), QStringLiteral("The service refused to move 25 Rice 50kg from loc-a to loc-b: that "
                                               "batch holds only 5 at loc-a now, probably sold or moved on another "
                                               "computer. Nothing was moved; sync, then try again."));
        // The toast can appear before the action has ended. Waiting for the count to reach 0 makes
        // the absences checked below, of a move, a waybill question and a queued call, final and
        // not just early.
        QTRY_COMPARE(runningActions(), 0);
        // The optional is still empty, which is not the same as false: the sheet has given no
        // answer and is waiting for another try.
        QVERIFY(!moved);
        QVERIFY(sheet->isVisible());
        QVERIFY(!s.window.findChild<ConfirmDialog *>(QStringLiteral("waybillOffer")));
        QCOMPARE(stockrows::batchQty(s.f, QStringLiteral("b-a")), 5); // the service's figure, read again
        QVERIFY(s.f.db->getBatchesForItem(kRice, kB).isEmpty());
        QCOMPARE(stockrows::count(s.f, QStringLiteral("pending_calls")), 0);
        QStringList labels;
        // Reads all labels, hidden ones too, so the old maximum must be gone from the sheet and
        // not merely covered.
        for (const QLabel *label : sheet->findChildren<QLabel *>())
            labels << label->text();
        QVERIFY2(labels.contains(QStringLiteral("Quantity (max 5)")), qPrintable(labels.join(u'|')));
        QVERIFY(!labels.contains(QStringLiteral("Quantity (max 30)")));
        shoot(s.window, QStringLiteral("transfer_refused"));

        // 5 is the whole of what is left, the largest quantity the corrected sheet may accept. It
        // empties the batch at A and makes one batch at B.
        sheet->findChild<QLineEdit *>(QStringLiteral("transferQty"))->setText(QStringLiteral("5"));
        QVERIFY(clickNamed(sheet, QStringLiteral("transferSubmit")));
        QTRY_COMPARE(moved, std::optional<bool>(true));
        QCOMPARE(stockrows::batchQty(s.f, QStringLiteral("b-a")), 0);
        QCOMPARE(s.f.db->getBatchesForItem(kRice, kB).size(), 1);
        auto *offer = waitFor<ConfirmDialog>(s.window, QStringLiteral("waybillOffer"));
        QVERIFY(offer);
        // Answered so that the action waiting for it can end; this test is not about the waybill.
        QTest::mouseClick(offer->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
    }

    // A move made here while the service was down is refused when it comes
    // back (another computer sold 25 of the 30 meanwhile) and undone by the
    // run of the outbox, which reads the service's figures: the shared stock
    // lists every screen shows (an item's sheet, the stock list) show them at
    // once, with no pull after the run, never the move put back on this
    // computer's older copy.
    void aMoveRefusedInTheBackgroundShowsTheServicesStockAtOnce()
    {
        Setup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 30, kA));
        QVERIFY(s.f.waitForBackground());
        // Adds up rice over all branches from the shared list, not from the database. A move
        // between branches leaves the sum at 30 (5 at A and 25 at B), so the sum drops to 5 only
        // once the list shows the service's stock.
        const auto riceShown = [&s] {
            int shown = 0;
            for (const InventoryBatch &batch : s.data->allBatchesProvider().value()) {
                if (batch.itemId == kRice)
                    shown += batch.qty;
            }
            return shown;
        };
        QCOMPARE(riceShown(), 30);
        // Set before the move so that its request fails and waits in the outbox, while the local
        // store has already made the move.
        s.f.fake.scriptReply(QStringLiteral("/api/inventory/batches/b-a/transfer/"), {503}, -1, "POST");
        QVERIFY(s.f.db->transferBatch(QStringLiteral("b-a"), kB, 25, QString()));
        s.data->refreshChanged();
        QTRY_COMPARE(s.f.db->getBatchesForItem(kRice, kB).size(), 1);
        QVERIFY(s.f.waitForBackground());
        // Sold at the service, from branch A, where all 30 still are because the move never
        // arrived. That leaves 5, and the waiting move of 25 can no longer be met.
        waitTask(s.f.api->perform(
            apicall::deductInventoryFefo(kRice, 25, QStringLiteral("sold"), QStringLiteral("Sale"), kA)));
        // The 503 has to be lifted before the outbox runs, or the move would fail again for lack
        // of a service and not be refused by it.
        s.f.fake.clearScripts();
        const background::OutboxRun run = waitTask(background::drainPendingCalls(*s.f.db));
        QCOMPARE(run.refused.size(), 1);
        QCOMPARE(stockrows::batchQty(s.f, QStringLiteral("b-a")), 5);
        QVERIFY(s.f.db->getBatchesForItem(kRice, kB).isEmpty());
        // Nothing between the run and this line asks the lists to refresh, so the run itself must
        // have told them. A list that merely undid the move would show 30.
        QTRY_COMPARE(riceShown(), 5);
    }

    // A move asked while the service is down, whose move here then fails
    // (the disk refuses the write, or the stock here went while the service
    // was asked): the user is told, and the next start does not ask the
    // service for it again — it is given up, its intent gone. One the
    // service did take keeps its intent: the next start records it here.
    void aTransferNotMadeHereIsGivenUpUnlessTaken_data()
    {
        // The first column says whether the service takes the move, the second why it fails here:
        // true for a blocked write, false for stock that disappears meanwhile. Taken by the
        // service, the move must end up on both sides; unanswered, on neither.
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("writeFails");
        QTest::newRow("unanswered, a write error") << false << true;
        QTest::newRow("unanswered, the stock gone here") << false << false;
        QTest::newRow("taken, a write error") << true << true;
    }
    void aTransferNotMadeHereIsGivenUpUnlessTaken()
    {
        QFETCH(bool, answered);
        QFETCH(bool, writeFails);
        Setup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 30, kA));
        QVERIFY(s.f.waitForBackground());
        const QString path = QStringLiteral("/api/inventory/batches/b-a/transfer/");
        if (!answered)
            s.f.fake.scriptReply(path, {503}, -1, "POST");
        // Set only after the batch has been stored and sent, since from here on an update of the
        // batch table fails.
        if (writeFails)
            salerows::breakWrites(s.f, QStringLiteral("inventory_batches"), QStringLiteral("UPDATE"));
        // Sold here while the service is asked.
        const QMetaObject::Connection sold =
            connect(&s.f.fake, &FakeService::requestReceived, &s.window, [&s, path, writeFails](const QString &to) {
                if (!writeFails && to == path)
                    s.f.sql().exec(QStringLiteral("UPDATE inventory_batches SET qty = 2 WHERE id = 'b-a'"));
            });
        std::optional<bool> moved;
        answering(inventory::transferStock(&s.window, s.args(), s.f.db->getBatchesForItem(kRice).first(), std::nullopt),
                  &moved);
        auto *sheet = waitFor<TransferStockSheet>(s.window);
        QVERIFY(sheet);
        sheet->choose(kB);
        sheet->findChild<QLineEdit *>(QStringLiteral("transferQty"))->setText(QStringLiteral("25"));
        QVERIFY(clickNamed(sheet, QStringLiteral("transferSubmit")));
        QTRY_COMPARE(s.toast(), QStringLiteral("Failed."));
        QTRY_COMPARE(runningActions(), 0);
        // Disconnected before the retry below, so that no later request to the same path touches
        // the local quantity again.
        disconnect(sold);
        QVERIFY(!moved);
        QVERIFY(sheet->isVisible());
        QVERIFY(s.f.db->getBatchesForItem(kRice, kB).isEmpty());
        // The intent is the local note that a move was asked of the service. It must outlast the
        // failure only where the service has taken the 25, because then the two sides disagree
        // until the move is recorded here.
        QCOMPARE(stockrows::count(s.f, QStringLiteral("service_intents")), answered ? 1 : 0);
        sheet->finish(false);

        // The service back, the disk with room again: the next start.
        s.f.fake.clearScripts();
        // The trigger goes by the name built from table and operation. It has to be gone before
        // the database is opened again, or the move would fail there too.
        if (writeFails)
            s.f.sql().exec(QStringLiteral("DROP TRIGGER break_inventory_batches_UPDATE"));
        // Declared ahead of the database that uses it: locals are destroyed in reverse order, so
        // the database is closed before its directory is removed.
        QTemporaryDir disk;
        const std::unique_ptr<AppDatabase> reopened = s.f.reopenedAfterAKill(disk);
        waitTask(reopened->retryPendingSync(s.f.bizId));
        QVERIFY(s.f.waitForBackground());
        // Taken, the move is sent a second time on the next start, making two requests. The
        // service still ends at 30 − 25 = 5, so the repeat was recognised and not applied twice.
        // Unanswered, the first request stays the only one and the service keeps 30.
        QCOMPARE(s.f.fake.requestsTo(path, "POST").size(), answered ? 2 : 1);
        QCOMPARE(serviceBatchQty(s.f, kRice, QStringLiteral("b-a")), answered ? 5 : 30);
        QCOMPARE(AppDatabaseTestAccess(*reopened).scalar(QStringLiteral("SELECT COUNT(*) FROM service_intents")).toInt(),
                 0);
        // The new batch at B appears only where the service had taken the move; in the other rows
        // both sides stay as if it had not been asked.
        QCOMPARE(reopened->getBatchesForItem(kRice, kB).size(), answered ? 1 : 0);
    }

    // Stock sold from the batch while the sheet is open (here, or brought by
    // a pull): the move is measured against what the batch holds now, which
    // the sheet then shows, and nothing is moved or asked.
    void aTransferIsMeasuredAgainstWhatTheBatchHoldsNow()
    {
        Setup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 30, kA));
        QVERIFY(s.f.waitForBackground());
        std::optional<bool> moved;
        answering(inventory::transferStock(&s.window, s.args(), s.f.db->getBatchesForItem(kRice).first(), std::nullopt),
                  &moved);
        auto *sheet = waitFor<TransferStockSheet>(s.window);
        QVERIFY(sheet);
        // Sold after the sheet was opened, so the sheet still says 30 while the batch holds 30 −
        // 25 = 5.
        salerows::sellNow(s.f, kRice, 25, 1000, kA);
        // Forgets the requests made up to here, so the check for a transfer request at the end
        // looks only at what the submit sent.
        s.f.fake.clearRequests();
        sheet->choose(kB);
        // 10 lies between the two figures: fine against the 30 the sheet opened with, too much
        // against the 5 now there. Only a check against the current batch refuses it.
        sheet->findChild<QLineEdit *>(QStringLiteral("transferQty"))->setText(QStringLiteral("10"));
        QVERIFY(clickNamed(sheet, QStringLiteral("transferSubmit")));
        QTRY_COMPARE(s.toast(), QStringLiteral("Enter a valid quantity (max 5)"));
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(!moved);
        QVERIFY(sheet->isVisible());
        bool shown = false;
        for (const QLabel *label : sheet->findChildren<QLabel *>())
            shown = shown || label->text() == u"Quantity (max 5)";
        QVERIFY(shown);
        QCOMPARE(stockrows::batchQty(s.f, QStringLiteral("b-a")), 5);
        QVERIFY(s.f.db->getBatchesForItem(kRice, kB).isEmpty());
        // The quantity is refused locally, before the service is asked.
        QVERIFY(s.f.fake.requestsTo(QStringLiteral("/api/inventory/batches/b-a/transfer/"), "POST").isEmpty());
    }

    // The waybill offered after a transfer made from an item's sheet opens
    // over that sheet, as the label and receipt previews do, not on the
    // page stack beneath it; the sheet is still open after it.
    void theWaybillOpensOverTheItemSheet()
    {
        Setup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 8, kA));
        auto router = s.makeRouter();
        QWidget *view = router->view();
        // The router's view is put into the test window by hand. There is no layout to size it, so
        // it gets the window's rectangle and is shown explicitly.
        view->setParent(&s.window);
        view->setGeometry(s.window.rect());
        view->show();
        router->go(QStringLiteral("/stock"));
        QTRY_VERIFY(router->currentScreen() && router->currentScreen()->isVisible());
        // A plain sheet stands in for the item sheet. What matters is that the button handed to
        // transferStock lies inside an open sheet, because the place of the preview follows from
        // where the transfer was started.
        auto *itemSheet = new BottomSheet(router->currentScreen(), 0.8);
        auto *transfer = new QPushButton(QStringLiteral("Transfer"));
        itemSheet->contentLayout()->addWidget(transfer);
        // The sheet is passed as a parameter and not captured. The lambda object is gone at the
        // end of this statement while the coroutine is still suspended; its parameters live in the
        // coroutine's frame, its captures would not.
        [](BottomSheet *opened) -> QCoro::Task<> { co_await opened->open(); }(itemSheet);
        std::optional<bool> moved;
        answering(inventory::transferStock(transfer, s.args(router.get()), s.f.db->getBatchesForItem(kRice).first(),
                                           std::nullopt),
                  &moved);
        auto *sheet = waitFor<TransferStockSheet>(s.window);
        QVERIFY(sheet);
        sheet->choose(kB);
        // The quantity is left as the sheet filled it in, which is enough for a valid move.
        QVERIFY(clickNamed(sheet, QStringLiteral("transferSubmit")));
        QTRY_COMPARE(moved, std::optional<bool>(true));
        auto *offer = waitFor<ConfirmDialog>(s.window, QStringLiteral("waybillOffer"));
        QVERIFY(offer);
        QTest::mouseClick(offer->confirmButton(), Qt::LeftButton);
        auto *preview = waitFor<ReportPreviewPage>(s.window);
        QVERIFY(preview);
        QTRY_VERIFY(preview->isVisible());
        // childAt() gives the topmost widget at that point. If the preview had opened on the page
        // stack, the item sheet or its backdrop would be found there instead.
        QWidget *atCentre = s.window.childAt(s.window.rect().center());
        QVERIFY2(atCentre == preview || preview->isAncestorOf(atCentre), "the waybill is in front");
        QVERIFY(itemSheet->isOpen());
        Router::answer(preview);
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(itemSheet->isOpen());
        // Finished before it is deleted, so the coroutine awaiting open() gets its answer while
        // the sheet still exists.
        itemSheet->finish(false);
        delete itemSheet;
    }

    // A transfer the store could not make (the batch shrank meanwhile) is a
    // failure and keeps the sheet; "Not now" writes no waybill; a waybill
    // that cannot be stored says so.
    void transferFailuresAndRefusals()
    {
        Setup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-a"), kRice, 8, kA));
        const InventoryBatch batch = s.f.db->getBatchesForItem(kRice).first();
        std::optional<bool> moved;
        answering(inventory::transferStock(&s.window, s.args(), batch, std::nullopt), &moved);
        auto *sheet = waitFor<TransferStockSheet>(s.window);
        QVERIFY(sheet);
        sheet->choose(kB);
        // The batch goes after the sheet was opened and the destination chosen, so the entry looks
        // complete and the store is the one to find that nothing can be moved.
        s.f.db->deleteBatch(QStringLiteral("b-a"), kRice);
        QVERIFY(clickNamed(sheet, QStringLiteral("transferSubmit")));
        QTRY_COMPARE(s.toast(), QStringLiteral("Failed."));
        QVERIFY(sheet->isOpen());
        // The optional has three states in these tests: empty while the sheet waits, false when it
        // was closed without a move, true after a move. A failure must leave it empty.
        QVERIFY(!moved);
        sheet->finish(false);
        QTRY_COMPARE(moved, std::optional<bool>(false));

        // "Not now": moved, no waybill.
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-2"), kRice, 4, kA));
        moved.reset();
        answering(inventory::transferStock(&s.window, s.args(), s.f.db->getBatchesForItem(kRice).first(), std::nullopt),
                  &moved);
        sheet = waitFor<TransferStockSheet>(s.window);
        sheet->choose(kB);
        QVERIFY(clickNamed(sheet, QStringLiteral("transferSubmit")));
        QTRY_COMPARE(moved, std::optional<bool>(true));
        auto *offer = waitFor<ConfirmDialog>(s.window, QStringLiteral("waybillOffer"));
        QVERIFY(offer);
        QTest::mouseClick(offer->cancelButton(), Qt::LeftButton);
        // The action has to end before the waybills are counted, otherwise a count of 0 could mean
        // that none had been written yet.
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(s.f.db->getWaybills(s.f.bizId).size(), 0);

        // Storing the waybill fails: its own message, the transfer stays.
        s.f.sql().exec(QStringLiteral("CREATE TRIGGER no_waybills BEFORE INSERT ON waybills BEGIN "
                                      "SELECT RAISE(ABORT, 'refused'); END"));
        // Without the reset the true left by the transfer before would satisfy the wait below at
        // once, before this move was made.
        moved.reset();
        // The batch now at B is the one made by the transfer before, so this moves the same stock
        // back to A.
        answering(inventory::transferStock(&s.window, s.args(), s.f.db->getBatchesForItem(kRice, kB).first(),
                                           std::nullopt),
                  &moved);
        sheet = waitFor<TransferStockSheet>(s.window);
        sheet->choose(kA);
        QVERIFY(clickNamed(sheet, QStringLiteral("transferSubmit")));
        QTRY_COMPARE(moved, std::optional<bool>(true));
        offer = waitFor<ConfirmDialog>(s.window, QStringLiteral("waybillOffer"));
        QTest::mouseClick(offer->confirmButton(), Qt::LeftButton);
        // The toasts before it take their turns first.
        QTRY_COMPARE_WITH_TIMEOUT(s.toast(), QStringLiteral("Could not generate waybill."), 20000);
        // The 4 are at A again: the refused waybill did not undo the move.
        QCOMPARE(s.f.db->availableQtyAtLocation(kRice, kA), 4);
    }

    // A failed save keeps the list; trying again stores only the units
    // that were not stored yet.
    void addUnitsRetryStoresOnlyTheRest()
    {
        Setup s;
        // Created by the test and not through an opening function, so the sheet and its list can
        // still be read after it has closed. The test has to delete it for the same reason.
        auto *sheet = new AddUnitsSheet(&s.window, s.args(), s.item(kPhone));
        bool done = false;
        QCoro::connect(sheet->open(), &s.window, [&done](bool) { done = true; });
        QTRY_VERIFY(sheet->isVisible());
        auto *serial = sheet->findChild<QLineEdit *>(QStringLiteral("unitSerial"));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("unitCost"))->text(), QStringLiteral("50,000"));
        QVERIFY(clickNamed(sheet, QStringLiteral("unitAddToList")));
        QTRY_COMPARE(s.toast(), QStringLiteral("Enter or scan a serial number"));
        // The blanks imitate a sloppy scan; the list must hold "SN-1".
        QTest::keyClicks(serial, QStringLiteral("  SN-1 "));
        for (QPushButton *chip : sheet->findChildren<QPushButton *>(QStringLiteral("chip"))) {
            // The chip has to be clicked first: it chooses RAM as the name under which the 8GB
            // typed next is stored.
            if (chip->text() == QStringLiteral("+ RAM"))
                QTest::mouseClick(chip, Qt::LeftButton);
        }
        sheet->findChild<QLineEdit *>(QStringLiteral("specValue"))->setText(QStringLiteral("8GB"));
        QVERIFY(clickNamed(sheet, QStringLiteral("unitAddToList")));
        QTest::keyClicks(serial, QStringLiteral("BAD-2"));
        QVERIFY(clickNamed(sheet, QStringLiteral("unitAddToList")));
        QCOMPARE(sheet->list().units().size(), 2);
        QCOMPARE(sheet->list().units().first().serialNo, QStringLiteral("SN-1"));
        QCOMPARE(sheet->list().units().first().specs, (DeviceSpecs{{QStringLiteral("RAM"), QStringLiteral("8GB")}}));
        shoot(s.window, QStringLiteral("add_units"));

        // Refuses one serial number only, so SN-1 is stored and BAD-2 fails. That leaves the
        // half-finished save the retry has to deal with.
        s.f.sql().exec(QStringLiteral("CREATE TRIGGER no_bad BEFORE INSERT ON device_units WHEN NEW.serial_no = 'BAD-2' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY(clickNamed(sheet, QStringLiteral("unitsSaveAll")));
        QTRY_COMPARE(s.toast(), QStringLiteral("Failed to save units."));
        QVERIFY(sheet->isOpen());
        QCOMPARE(stockrows::count(s.f, QStringLiteral("device_units")), 1);
        s.f.sql().exec(QStringLiteral("DROP TRIGGER no_bad"));
        // The first save may still be running when its toast appears. The retry is clicked once it
        // has ended, so the two don't overlap.
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(clickNamed(sheet, QStringLiteral("unitsSaveAll")));
        QTRY_VERIFY(done);
        // The toast counts the whole list, 2, although the retry itself stored just one unit.
        QTRY_COMPARE(s.toast(), QStringLiteral("2 units added to Tecno Spark!"));
        QCOMPARE(stockrows::count(s.f, QStringLiteral("device_units")), 2);
        // The first unit was received once, not again on the retry.
        const QString first = sheet->list().units().first().id;
        // Looked up by the id the unit got on the list, which is the id it was stored under. A
        // second event would mean that the retry had received SN-1 again.
        QCOMPARE(s.f.db->getUnitEvents(first).size(), 1);
        QCOMPARE(stockrows::itemQty(s.f, kPhone), 2);
        sheet->deleteLater();
    }

    // Stock being entered (a restock quantity typed, a unit put on the list
    // with its fields cleared for the next) is not thrown away by Escape
    // without "Discard changes?"; a sheet left as it opened closes at once,
    // and so does the restock picker with only a search typed, or the form
    // of an item just picked, filled in from it.
    void enteredStockAsksBeforeItCloses_data()
    {
        QTest::addColumn<QString>("sheet");  // restock, units
        QTest::addColumn<QString>("change"); // none, search, picked, qty, unit
        QTest::addColumn<bool>("asks");
        // The text columns are QString; QTest turns the plain literals given here into QString
        // when the row is filled.
        QTest::newRow("restock, untouched") << "restock" << "none" << false;
        QTest::newRow("restock, a search typed") << "restock" << "search" << false;
        QTest::newRow("restock, an item picked") << "restock" << "picked" << false;
        QTest::newRow("restock, a quantity typed") << "restock" << "qty" << true;
        QTest::newRow("units, untouched") << "units" << "none" << false;
        QTest::newRow("units, one on the list") << "units" << "unit" << true;
    }
    void enteredStockAsksBeforeItCloses()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, change);
        QFETCH(bool, asks);
        Setup s;
        // Taken before anything is entered and compared at the end: neither closing nor discarding
        // may store what was typed.
        const int unitsBefore = stockrows::count(s.f, QStringLiteral("device_units"));
        const int riceBefore = stockrows::itemQty(s.f, kRice);
        BottomSheet *open = nullptr;
        if (sheet == QLatin1String("restock")) {
            auto *restock = new RestockSheet(&s.window, s.args());
            open = restock;
            QCoro::connect(restock->open(), &s.window, [](bool) {});
            if (change == QLatin1String("search"))
                QTest::keyClicks(restock->findChild<QLineEdit *>(QStringLiteral("restockSearch")), QStringLiteral("Ric"));
            // The quantity belongs to the form of a picked item, so the "qty" row picks rice first
            // as well. Against the "picked" row it differs only by the typed 4.
            if (change == QLatin1String("picked") || change == QLatin1String("qty"))
                restock->select(s.item(kRice));
            if (change == QLatin1String("qty"))
                QTest::keyClicks(restock->findChild<QLineEdit *>(QStringLiteral("restockQty")), QStringLiteral("4"));
        } else {
            auto *units = new AddUnitsSheet(&s.window, s.args(), s.item(kPhone));
            open = units;
            QCoro::connect(units->open(), &s.window, [](bool) {});
            if (change == QLatin1String("unit")) {
                auto *serial = units->findChild<QLineEdit *>(QStringLiteral("unitSerial"));
                QTest::keyClicks(serial, QStringLiteral("SN-1"));
                QVERIFY(clickNamed(units, QStringLiteral("unitAddToList")));
                QCOMPARE(units->list().units().size(), 1);
                // After the unit went onto the list the serial field is empty again, so the sheet
                // has to look at its list, and not just at its fields, to know that something
                // would be lost.
                QCOMPARE(serial->text(), QString());
            }
        }
        QVERIFY(open->isOpen());
        if (!asks) {
            QCOMPARE(discardask::afterEscape(open), discardask::closed);
        } else {
            QCOMPARE(discardask::afterEscape(open), discardask::asked);
            shoot(s.window, QStringLiteral("discard_") + sheet);
            // Answers the question with discard, which closes the sheet, so the comparisons below
            // see the state after the entry was thrown away.
            QVERIFY(discardask::discard(open));
        }
        QCOMPARE(stockrows::count(s.f, QStringLiteral("device_units")), unitsBefore);
        QCOMPARE(stockrows::itemQty(s.f, kRice), riceBefore);
        open->deleteLater();
    }

    // The edit form of an item with its own category and unit, prices,
    // a wholesale price and a barcode (as "Coca-Cola 50cl" in a drinks
    // shop): Escape closes it at once while nothing was touched, and asks
    // "Discard changes?" once a field or a chip changed.
    void editItemAsksOnlyWhenSomethingChanged_data()
    {
        QTest::addColumn<QString>("change"); // none, name, unit, fold
        QTest::addColumn<bool>("asks");
        // Opening the fold changes what can be seen but not what would be saved, so it must not
        // count as a change.
        QTest::newRow("untouched") << "none" << false;
        QTest::newRow("more options opened") << "fold" << false;
        QTest::newRow("the name typed") << "name" << true;
        QTest::newRow("another unit chosen") << "unit" << true;
    }
    void editItemAsksOnlyWhenSomethingChanged()
    {
        QFETCH(QString, change);
        QFETCH(bool, asks);
        Setup s;
        // The 250.5 matters: the cost field shows whole naira, so its text differs from the stored
        // value although nobody touched it. A comparison of the two would ask "Discard changes?"
        // for nothing.
        InventoryItem coke = stockrows::item(s.f.bizId, QStringLiteral("item-coke"), QStringLiteral("Coca-Cola 50cl"), 250.5);
        coke.category = QStringLiteral("Drinks");
        coke.unit = QStringLiteral("Bottle");
        coke.wholesalePrice = 300;
        coke.sellingPrice = 350;
        coke.lowAlert = 12;
        coke.barcode = QStringLiteral("5449000000996");
        coke.description = QStringLiteral("Chilled");
        coke.piecesPerCarton = 12;
        s.f.db->upsertInventoryItem(coke);
        s.data->refreshAll();
        bool done = false;
        finishing(inventory::openEditItem(&s.window, s.args(), s.item(QStringLiteral("item-coke"))), &done);
        auto *edit = waitFor<EditItemSheet>(s.window);
        QVERIFY(edit);
        QTRY_VERIFY(edit->isOpen());
        // The lists the pickers show are read after the sheet opened.
        QCoreApplication::processEvents();
        // processEvents() leaves deleteLater() calls from this level of the event loop undone.
        // Sending them here removes replaced chips before the test looks for one by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (change == QLatin1String("name")) {
            // Typed into the filled field, so the name becomes different from the stored one
            // without being cleared first.
            QTest::keyClicks(edit->findChild<QLineEdit *>(QStringLiteral("editName")), QStringLiteral(" Can"));
        } else if (change == QLatin1String("unit")) {
            auto *units = edit->findChild<NamePicker *>(QStringLiteral("editUnit"));
            QString other;
            // Takes the first unit on offer other than Bottle, so the test does not rely on a
            // particular list of units.
            for (const QString &name : units->names())
                if (other.isEmpty() && name != coke.unit)
                    other = name;
            QTest::mouseClick(units->chip(other), Qt::LeftButton);
            QCOMPARE(units->value(), other);
        } else if (change == QLatin1String("fold")) {
            for (QPushButton *b : edit->findChildren<QPushButton *>())
                if (b->accessibleName() == QLatin1String("editFold"))
                    QTest::mouseClick(b, Qt::LeftButton);
        }
        // The change may have replaced widgets as well; they are gone before Escape is sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!asks) {
            QCOMPARE(discardask::afterEscape(edit), discardask::closed);
            QTRY_VERIFY(done);
        } else {
            QCOMPARE(discardask::afterEscape(edit), discardask::asked);
            QVERIFY(discardask::discard(edit));
            QTRY_VERIFY(done);
        }
        // Both ways out leave the stored item alone: closing at once saves nothing, and discarding
        // drops the typed name or the chosen unit.
        const InventoryItem stored = s.f.db->getInventoryItemById(QStringLiteral("item-coke")).value();
        QCOMPARE(stored.name, coke.name);
        QCOMPARE(stored.unit, coke.unit);
    }

    // The unit detail of a unit in stock: a transfer, then an edit that
    // keeps the new location; the edit sheet keeps an untouched own cost.
    void unitTransferThenEdit()
    {
        Setup s;
        DeviceUnit unit = s.unit(QStringLiteral("unit-1"), QStringLiteral("SN-77"), kA);
        // 48000.5 is a cost with kobo. The edit form shows it rounded up as 48,001, and the save
        // must still keep 48000.5, since the field is not touched.
        unit.costPrice = 48000.5;
        s.f.db->addDeviceUnit(unit, std::nullopt, std::nullopt);
        // Read back so that the sheet is opened with the unit as the store holds it, not with the
        // copy made for the insert.
        unit = s.f.db->getDeviceUnitById(QStringLiteral("unit-1")).value();
        std::optional<bool> wantsReturn;
        answering(inventory::openUnitDetail(&s.window, s.args(), s.item(kPhone), unit), &wantsReturn);
        auto *detail = waitFor<UnitDetailSheet>(s.window);
        QVERIFY(detail);
        QStringList names;
        for (AppButton *b : detail->actionButtons())
            names << b->objectName();
        QCOMPARE(names, (QStringList{"unitTransfer", "unitMarkDamaged", "unitWriteOff"}));
        QVERIFY(labelTexts(detail).contains(QStringLiteral("received")));
        shoot(s.window, QStringLiteral("unit_detail"));

        QVERIFY(clickNamed(detail, QStringLiteral("unitTransfer")));
        auto *transfer = waitFor<TransferStockSheet>(s.window);
        QVERIFY(transfer);
        transfer->choose(kB);
        QVERIFY(clickNamed(transfer, QStringLiteral("transferSubmit")));
        auto *offer = waitFor<ConfirmDialog>(s.window, QStringLiteral("waybillOffer"));
        QVERIFY(offer);
        QTest::mouseClick(offer->cancelButton(), Qt::LeftButton);
        // The open detail sheet takes over the new location after the move. The edit started from
        // it below would otherwise begin with the old branch A and could write that back.
        QTRY_COMPARE(detail->unit().locationId, std::optional<QString>(kB));
        QVERIFY(detail->isOpen());

        QAbstractButton *editButton = nullptr;
        // The edit button is awaited because the sheet may still be updating after the transfer.
        QTRY_VERIFY((editButton = buttonNamed(detail, QStringLiteral("unitEdit"))));
        QTest::mouseClick(editButton, Qt::LeftButton);
        auto *edit = waitFor<EditUnitSheet>(s.window);
        QVERIFY(edit);
        QCOMPARE(edit->findChild<QLineEdit *>(QStringLiteral("editUnitCost"))->text(), QStringLiteral("48,001"));
        shoot(s.window, QStringLiteral("edit_unit"));
        auto *model = edit->findChild<QLineEdit *>(QStringLiteral("editUnitModel"));
        model->setText(QStringLiteral("KF7"));
        // Sold at another till while the edit is open: the save keeps the sale.
        s.f.db->sellDeviceUnit(QStringLiteral("unit-1"), kPhone, QStringLiteral("sale-elsewhere"), std::nullopt,
                               std::nullopt);
        QVERIFY(clickNamed(edit, QStringLiteral("editUnitSave")));
        // A saved edit closes the detail sheet too. Its answer is whether the user wants to
        // process a return, so false is the normal end here.
        QTRY_COMPARE(wantsReturn, std::optional<bool>(false));
        const DeviceUnit stored = s.f.db->getDeviceUnitById(QStringLiteral("unit-1")).value();
        // The form wrote the model it changed and left the rest of the current row alone: branch B
        // from the transfer, the exact cost, and the sale made while the form was open.
        QCOMPARE(stored.modelNo, QStringLiteral("KF7"));
        QCOMPARE(stored.locationId, std::optional<QString>(kB));
        QCOMPARE(stored.costPrice, std::optional<double>(48000.5));
        QCOMPARE(stored.status, DeviceUnitStatus::sold);
        QCOMPARE(stored.saleId, std::optional<QString>(QStringLiteral("sale-elsewhere")));
    }

    // Unit actions need adjust_stock: without it an in-stock unit offers
    // none, and a write-off started anyway is refused.
    void unitActionsNeedAdjustStock()
    {
        // This cashier may process returns but not adjust stock. The unit is in stock, so there is
        // nothing to return, and the list of actions must be empty.
        Setup s(UserRole::cashier, {PermissionKey::processReturns});
        s.f.db->addDeviceUnit(s.unit(QStringLiteral("unit-1"), QString(), kA), std::nullopt, std::nullopt);
        std::optional<bool> wantsReturn;
        answering(inventory::openUnitDetail(&s.window, s.args(), s.item(kPhone),
                                            s.f.db->getDeviceUnitById(QStringLiteral("unit-1")).value()),
                  &wantsReturn);
        auto *detail = waitFor<UnitDetailSheet>(s.window);
        QVERIFY(detail);
        QVERIFY(detail->actionButtons().isEmpty());
        // The unit was stored with an empty serial number, for which the sheet shows a
        // placeholder.
        QVERIFY(labelTexts(detail).contains(QStringLiteral("(no serial)")));
        detail->finish(false);
        QTRY_COMPARE(wantsReturn, std::optional<bool>(false));

        // With adjust_stock the write-off goes through, once.
        Setup owner;
        owner.f.db->addDeviceUnit(owner.unit(QStringLiteral("unit-2"), QStringLiteral("SN-2"), kA), std::nullopt,
                                  std::nullopt);
        // Set back to empty, as the false from the cashier's sheet would satisfy the wait for this
        // one before it had closed.
        wantsReturn.reset();
        answering(inventory::openUnitDetail(&owner.window, owner.args(), owner.item(kPhone),
                                            owner.f.db->getDeviceUnitById(QStringLiteral("unit-2")).value()),
                  &wantsReturn);
        detail = waitFor<UnitDetailSheet>(owner.window);
        QVERIFY(clickNamed(detail, QStringLiteral("unitWriteOff")));
        QTRY_COMPARE(wantsReturn, std::optional<bool>(false));
        QTRY_COMPARE(owner.toast(), QStringLiteral("Written off"));
        QCOMPARE(owner.f.db->getDeviceUnitById(QStringLiteral("unit-2"))->status, DeviceUnitStatus::writtenOff);
    }
};

// Creates the application object the widgets need and runs the slots above. The .moc file is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestStockSheets)
#include "tst_stock_sheets.moc"
