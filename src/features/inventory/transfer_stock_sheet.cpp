/*
 * Moves stock between branches through a bottom sheet and then offers a printable waybill.
 * transferStock opens the sheet and waits; submit checks the input, moves the stock and finishes
 * the sheet with true, which lets transferStock read the result from the sheet's getters. A batch
 * is first put to the service and then moved in the local store under the same request key, while
 * a serialized unit is moved in the local store directly. The sheet may close while the service
 * answers, so its members may be used after a wait only once the guard pointer has been checked.
 * The waybill offer runs on by itself with copies of what it needs, because the sheet is deleted
 * by then.
 */
#include "features/inventory/transfer_stock_sheet.h"
#include "features/reports/business_document_pages.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/detail_widgets.h"
#include "features/inventory/stock_detail_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/models/waybill.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

// Builds the sheet for a batch or for a unit; if both were given the batch wins, here as in
// fromLocationId and submit. A batch gets a quantity field filled with its whole quantity, a unit
// just its serial number, so m_qty and m_maxLabel stay null in unit mode and must not be touched
// there.
TransferStockSheet::TransferStockSheet(QWidget *from, const ScreenArgs &args, std::optional<InventoryBatch> batch,
                                       std::optional<DeviceUnit> unit)
    : BottomSheet(from, sheetShare::content), m_args(args), m_batch(std::move(batch)), m_unit(std::move(unit))
{
    setObjectName(QStringLiteral("transferSheet"));
    watchFields(true);
    checkoutui::styleSheetBody(body());
    QVBoxLayout *column = nullptr;
    QWidget *host = detailui::scopedHost(body(), &column);
    contentLayout()->addWidget(host);

    const QList<Location> active = m_args.data->locationsProvider().value();
    column->addWidget(ui::label(QStringLiteral("Transfer Stock"), QStringLiteral("sheetTitle"), host));
    column->addWidget(ui::label(
        QStringLiteral("From ") + stockdetail::locationName(active, fromLocationId(), QStringLiteral("Current location")),
        QStringLiteral("sheetSubtitle"), host));

    if (m_batch) {
        m_maxLabel = ui::label(QStringLiteral("Quantity (max %1)").arg(m_batch->qty), QStringLiteral("detailSection"), host);
        column->addWidget(m_maxLabel);
        m_qty = new QLineEdit(QString::number(m_batch->qty), host);
        m_qty->setObjectName(QStringLiteral("transferQty"));
        m_qty->setPlaceholderText(QStringLiteral("Quantity to move"));
        m_qty->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        column->addWidget(m_qty);
    } else if (m_unit) {
        auto *box = new QFrame(host);
        box->setObjectName(QStringLiteral("serialBox"));
        auto *boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(12, 10, 12, 10);
        boxRow->addWidget(ui::label(stockdetail::serialText(*m_unit), QStringLiteral("countName"), box));
        column->addWidget(box);
    }

    column->addWidget(ui::label(QStringLiteral("Destination"), QStringLiteral("detailSection"), host));
    const QList<Location> destinations = stockdetail::transferDestinations(active, fromLocationId());
    // With nowhere to send the stock the sheet still opens and says why; the Transfer button is
    // disabled further down on the same test.
    if (destinations.isEmpty()) {
        auto *none = ui::label(QStringLiteral("No other active location yet — add one from Profile → Locations."),
                               QStringLiteral("sheetNote"), host);
        none->setObjectName(QStringLiteral("transferNoDestination"));
        none->setWordWrap(true);
        column->addWidget(none);
    } else {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (const Location &l : destinations) {
            auto *chip = new QPushButton(ui::literalCaption(l.name), host);
            chip->setObjectName(QStringLiteral("locationChip"));
            chip->setProperty("locationId", l.id);
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            // The id is copied into the handler, as the list the loop runs over is local to the
            // constructor and gone by the time a chip is clicked.
            connect(chip, &QPushButton::clicked, this, [this, id = l.id] { choose(id); });
            chips->addWidget(chip);
            m_chips << chip;
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }

    column->addWidget(ui::label(QStringLiteral("Note (optional)"), QStringLiteral("detailSection"), host));
    m_note = new QLineEdit(host);
    m_note->setObjectName(QStringLiteral("transferNote"));
    m_note->setPlaceholderText(QStringLiteral("e.g. restocking branch"));
    column->addWidget(m_note);

    m_submit = new AppButton(QStringLiteral("Transfer"), AppButtonVariant::primary, host);
    m_submit->setObjectName(QStringLiteral("transferSubmit"));
    m_submit->setButtonHeight(44);
    m_submit->setEnabled(!destinations.isEmpty());
    column->addWidget(m_submit);
    setPrimaryButton(m_submit);
    // Unit mode has no quantity field, so the focus goes to the note there.
    setInitialFocus(m_qty ? static_cast<QWidget *>(m_qty) : m_note);
    connect(m_submit, &QPushButton::clicked, this, &TransferStockSheet::submit);
}

// Where the stock leaves from, read from the sheet's own copy of the batch or unit. That copy is
// not read again after the move, so transferStock still gets the origin for the waybill.
std::optional<QString> TransferStockSheet::fromLocationId() const
{
    if (m_batch)
        return m_batch->locationId;
    if (m_unit)
        return m_unit->locationId;
    return std::nullopt;
}

QString TransferStockSheet::note() const
{
    return m_note->text().trimmed();
}

// Makes the chips behave as one choice. A click has already toggled the clicked chip, so setting
// the state of all of them again clears the previous one and also keeps a chip checked when it is
// clicked a second time.
void TransferStockSheet::choose(const QString &locationId)
{
    m_destination = locationId;
    for (QPushButton *chip : m_chips)
        chip->setChecked(chip->property("locationId").toString() == locationId);
}

// Batch mode only: m_batch is read without a test. If the batch is gone or empty, the old copy and
// the old maximum stay as they were, and it is left to the move itself to fail. The text typed in
// the quantity field is not changed.
void TransferStockSheet::followBatch()
{
    // What the batch holds now: a sale here, a pull or the service's own
    // figure read after a refusal may have lowered it since the sheet
    // opened. (One emptied or removed meanwhile moves nothing.)
    const std::optional<InventoryBatch> now = m_args.store->getBatchById(m_batch->id);
    if (now && now->qty > 0) {
        m_batch = now;
        m_maxLabel->setText(QStringLiteral("Quantity (max %1)").arg(m_batch->qty));
    }
}

// Runs when Transfer is pressed. A problem is raised as an AppError, which ends the action before
// finish, so the sheet stays open for another try. The destination is tested first, then the
// quantity, and the service is asked before the local store is changed.
void TransferStockSheet::submit()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            if (m_destination.isEmpty())
                throw AppError(QStringLiteral("Choose a destination"));
            const std::optional<AppUser> user = m_args.data->currentUserProvider();
            AppDatabase &store = *m_args.store;
            // Stays 1 for a unit, which is a single piece; a batch replaces it with the typed
            // quantity.
            int qty = 1;
            bool moved = false;
            if (m_batch) {
                // The limit has to be fresh before the typed text is judged. If the sheet opened
                // at 10 and 3 were sold since, the label now says max 7 and transferQuantity is
                // given 7 as its limit, so an untouched 10 is measured against 7.
                followBatch();
                const std::optional<int> typed = stockdetail::transferQuantity(m_qty->text(), m_batch->qty);
                if (!typed)
                    throw AppError(QStringLiteral("Enter a valid quantity (max %1)").arg(m_batch->qty));
                qty = *typed;
                // Online, the service moves it first: stock another computer
                // sold meanwhile is refused there, with its sentence, and
                // nothing moves here. The move is made here even should the
                // sheet go while the service answers.
                const QString batchId = m_batch->id;
                // Copied before the wait, since the members and the note field go with the sheet,
                // whereas these locals live as long as the coroutine does.
                const QString destination = m_destination;
                const QString typedNote = note();
                // One key for each press of the button. The service and the local store both get
                // it, and it later ties the waybill to this move.
                const QString requestKey = generateId();
                bool movedThere = false;
                // Holds the refusal until the handler is left, because co_await is not allowed
                // inside a catch block and the refusal needs another wait. An exception of another
                // type is not caught here and ends the action at once.
                std::exception_ptr refused;
                try {
                    movedThere = co_await store.transferBatchAtService(batchId, destination, qty, typedNote, requestKey);
                } catch (const AppError &) {
                    refused = std::current_exception();
                }
                if (refused) {
                    // What the batch holds is read from the service again,
                    // so the maximum shown is the one the refusal named.
                    const std::optional<Business> &business = m_args.data->businessProvider();
                    const QString bizId = business ? business->id : QString();
                    const QString itemId = m_batch->itemId;
                    // The lists outlive the sheet, which may go while the service answers.
                    SharedData *data = m_args.data;
                    if (business && co_await store.readItemFromServiceNow(bizId, itemId))
                        data->refreshChanged();
                    if (!self)
                        co_return;
                    // Shows the lowered maximum before the error is raised, so the label and the
                    // refusal's sentence appear together. The refusal is then thrown on unchanged,
                    // and the local move below is not reached.
                    followBatch();
                    std::rethrow_exception(refused);
                }
                // Unanswered and not moved here either: nothing asks the
                // service for it again.
                const auto giveUpUnanswered = [&] {
                    if (!movedThere)
                        store.giveUpUnansweredAct(batchId);
                };
                try {
                    // The local move is told through movedThere whether the service has already
                    // made it. It can fail in two ways, by throwing or by answering false, and
                    // both must go through giveUpUnanswered.
                    moved = store.transferBatch(batchId, destination, qty, typedNote, movedThere, requestKey);
                } catch (...) {
                    giveUpUnanswered();
                    throw;
                }
                if (!moved)
                    giveUpUnanswered();
                if (!self)
                    co_return;
                // Set after a completed batch move and nowhere else, so a refused try leaves no
                // key behind.
                m_requestKey = requestKey;
            } else if (m_unit) {
                // A unit is moved without a wait, so the members can be used directly here. The
                // user's id and name go along when someone is signed in, and as nullopt otherwise.
                moved = store.transferUnit(m_unit->id, m_destination, note(),
                                           user ? std::optional<QString>(user->id) : std::nullopt,
                                           user ? std::optional<QString>(user->name) : std::nullopt);
            }
            // The stock may have changed since the sheet opened: nothing moved is no success.
            if (!moved)
                throw AppError(QStringLiteral("Failed."));
            m_args.data->refreshChanged();
            if (!self)
                co_return;
            // Must come before finish: that call ends the wait in transferStock, which then reads
            // movedQty.
            m_moved = qty;
            finish(true);
            co_return;
        },
        m_submit);
}

namespace inventory {

namespace {

// Asks whether a waybill is wanted. The answer is taken before the dialog is handed to
// deleteLater, and "Not now" leaves the transfer as it is.
QCoro::Task<bool> askForWaybill(QWidget *window)
{
    auto *dialog = new ConfirmDialog(window, QStringLiteral("Generate a waybill?"),
                                     QStringLiteral("A printable proof-of-transfer document with a signature line "
                                                    "for whoever receives it."),
                                     QStringLiteral("Generate"), false);
    dialog->setObjectName(QStringLiteral("waybillOffer"));
    dialog->cancelButton()->setText(QStringLiteral("Not now"));
    const bool yes = co_await dialog->open();
    dialog->deleteLater();
    co_return yes;
}

// What the waybill needs to know of a finished transfer, held by value so that it outlives the
// sheet. Either batch or unit names the goods; requestKey is empty for a unit.
struct TransferDone
{
    std::optional<QString> fromId;
    QString toId;
    int qty = 0;
    QString note;
    std::optional<InventoryBatch> batch;
    std::optional<DeviceUnit> unit;
    QString requestKey;
};

// The waybill opens over `opener` (the item's sheet the transfer was made
// from) while it is still shown, so that it is not hidden behind it; else
// over the window.
void offerWaybill(QWidget *window, QPointer<QWidget> opener, ScreenArgs args, TransferDone done)
{
    // The captures are copies because transferStock returns without waiting for this action, so
    // its own variables are gone while the question is still open.
    runAction(window, [window, opener, args, done](QPointer<QWidget> self) -> QCoro::Task<> {
        const bool generate = co_await askForWaybill(window);
        if (!self || !generate)
            co_return;
        SharedData &data = *args.data;
        const std::optional<Business> business = data.businessProvider();
        if (!business)
            co_return;
        // Fallbacks for the waybill's line. A unit replaces the name with its serial number and
        // keeps "Unit"; a batch takes both from its item, or keeps both fallbacks when the item is
        // not in the list.
        QString lineName = QStringLiteral("(item)");
        QString unitName = QStringLiteral("Unit");
        if (done.unit) {
            lineName = done.unit->serialNo;
        } else if (done.batch) {
            for (const InventoryItem &item : data.inventoryProvider().value()) {
                if (item.id == done.batch->itemId) {
                    lineName = item.name;
                    unitName = item.unit;
                    break;
                }
            }
        }
        const Waybill waybill = stockdetail::transferWaybill(business->id, nowLocal(), done.fromId, done.toId, lineName,
                                                             done.qty, unitName, done.note,
                                                             data.currentUserProvider());
        const QString failed = QStringLiteral("Could not generate waybill.");
        try {
            // Stored before it is shown: if storing throws, the user gets the sentence and no
            // preview opens.
            args.store->addTransferWaybill(waybill, done.requestKey);
        } catch (const std::exception &) {
            throw AppError(failed);
        }
        QWidget *over = opener && opener->isVisible() ? opener.data() : window;
        co_await bizdocs::showWaybill(over, *args.store, *business, waybill, failed);
    });
}

} // namespace

// Opens the sheet and answers whether the stock moved. A null `from` answers false at once, and a
// closed window gives the true answer without toast or offer.
QCoro::Task<bool> transferStock(QWidget *from, ScreenArgs args, std::optional<InventoryBatch> batch,
                                std::optional<DeviceUnit> unit)
{
    if (!from)
        co_return false;
    QPointer<QWidget> window(from->window());
    QPointer<QWidget> opener(from);
    auto *sheet = new TransferStockSheet(from, args, batch, unit);
    const bool moved = co_await sheet->open();
    // Read before the sheet is deleted. After a cancelled transfer these values describe nothing
    // that happened, and the test below drops them.
    TransferDone done{sheet->fromLocationId(), sheet->destination(), sheet->movedQty(), sheet->note(), batch, unit,
                      sheet->requestKey()};
    sheet->deleteLater();
    if (!moved || !window)
        co_return moved;
    TovraToast::show(window, QStringLiteral("Stock transferred!"), ToastType::Success);
    // Not awaited, so the caller gets its answer while the question about the waybill is still on
    // the screen.
    offerWaybill(window, opener, args, done);
    co_return true;
}

} // namespace inventory
