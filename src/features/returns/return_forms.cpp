/*
 * Provides the two forms that settle what happens to something already sold: one for a single unit
 * with a serial number, one for goods counted by quantity. Tapping a tile sets the kind, which
 * decides the parts on show and the label of the confirm button. On confirm, a form checks its
 * fields, fills a request, writes it to the store through writeOrFail(), refreshes the shared
 * data, shows a toast and calls its done callback. The Exchange kind leaves that path: the form
 * hands a half-filled ExchangeOrder to openExchange(), which does the recording, and calls done
 * only if that answers true.
 */
#include "features/returns/return_forms.h"
#include "shared/utils/number_text.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/returns/exchange_screen.h"
#include "features/returns/return_widgets.h"
#include "features/returns/returns_rules.h"
#include "features/returns/returns_style.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A store write of a form: its own refusals say what to do; anything else
// is "Failed. Try again." and the form keeps what was typed.
template<typename Write>
void writeOrFail(Write write)
{
    // AppError is caught ahead of std::exception so that its own text gets through unchanged.
    // Either way an exception leaves here, so the caller's refresh, toast and done callback are
    // skipped after a failed write.
    try {
        write();
    } catch (const AppError &) {
        throw;
    } catch (const std::exception &error) {
        qWarning("recording a return failed: %s", error.what());
        throw AppError(QStringLiteral("Failed. Try again."));
    }
}

QLabel *formSection(const QString &text, QWidget *parent)
{
    return ui::label(text, QStringLiteral("returnsSection"), parent);
}

QFrame *itemCard(const QString &title, const QString &line, const QString &price, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("itemCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(2);
    column->addWidget(ui::label(title, QStringLiteral("cardTitle"), card));
    column->addWidget(ui::label(line, QStringLiteral("cardLine"), card));
    column->addWidget(ui::label(price, QStringLiteral("cardPrice"), card));
    return card;
}

// The input hint only picks a suitable on-screen keyboard and does not keep letters out, so the
// text still has to be parsed when the form is confirmed.
AffixField *moneyField(const QString &objectName, QWidget *parent)
{
    auto *field = new AffixField(parent);
    field->setObjectName(objectName);
    field->setPrefix(QStringLiteral("₦ "));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// Made without a label, because the text depends on the kind. Each form sets it before its
// constructor ends, through setKind() or showKind().
AppButton *confirmButton(QWidget *parent)
{
    auto *button = new AppButton(QString(), AppButtonVariant::accent, parent);
    button->setObjectName(QStringLiteral("confirmReturn"));
    button->setButtonHeight(returnsStyle::confirmHeight);
    return button;
}

QLineEdit *reasonField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("reasonField"));
    field->setPlaceholderText(QStringLiteral("Reason"));
    return field;
}

} // namespace

// --- a sold unit ---

UnitOutcomeForm::UnitOutcomeForm(const ScreenArgs &args, const InventoryItem &item, const DeviceUnit &unit,
                                 std::function<void()> done, QWidget *parent)
    : QWidget(parent), m_args(args), m_item(item), m_unit(unit), m_done(std::move(done)), m_kind(returns::kindRefund)
{
    setObjectName(QStringLiteral("unitOutcomeForm"));
    // One price serves both the card and the prefilled refund, so the two agree when the form
    // opens.
    const double price = returns::unitPrice(item, unit);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(itemCard(unit.serialNo, item.name, formatNaira(price), this));

    column->addWidget(formSection(QStringLiteral("WHAT HAPPENED?"), this));
    m_tiles = {new KindTile(returns::kindRefund, QStringLiteral("Refund"), QStringLiteral("💸"), this),
               new KindTile(returns::kindSwap, QStringLiteral("Swap"), QStringLiteral("🔁"), this),
               new KindTile(returns::kindExchange, QStringLiteral("Exchange"), QStringLiteral("🔄"), this),
               new KindTile(returns::kindRepairHold, QStringLiteral("Repair Hold"), QStringLiteral("🔧"), this)};
    returnsui::addTileRows(column, m_tiles);
    for (KindTile *tile : std::as_const(m_tiles))
        connect(tile, &TapRow::tapped, this, [this, tile] { setKind(tile->kind()); });

    // The field is created before the chips because they are given it to work on, although they
    // stand above it in the column.
    m_reason = reasonField(this);
    column->addWidget(returnsui::reasonChips(returns::unitReasons(), m_reason, this));
    column->addWidget(m_reason);

    m_refundBox = new QWidget(this);
    auto *refundCol = new QVBoxLayout(m_refundBox);
    refundCol->setContentsMargins(0, 0, 0, 0);
    refundCol->addWidget(formSection(QStringLiteral("Refund amount"), m_refundBox));
    m_refund = moneyField(QStringLiteral("refundField"), m_refundBox);
    m_refund->setText(amountFieldText(price));
    refundCol->addWidget(m_refund);
    column->addWidget(m_refundBox);

    m_swapBox = new QWidget(this);
    auto *swapCol = new QVBoxLayout(m_swapBox);
    swapCol->setContentsMargins(0, 0, 0, 0);
    swapCol->addWidget(formSection(QStringLiteral("REPLACEMENT UNIT"), m_swapBox));
    // The rows get a widget of their own, so that showReplacements() can clear them without
    // removing the section's caption.
    auto *list = new QWidget(m_swapBox);
    m_replacements = new QVBoxLayout(list);
    m_replacements->setContentsMargins(0, 0, 0, 0);
    m_replacements->setSpacing(8);
    swapCol->addWidget(list);
    column->addWidget(m_swapBox);

    m_note = returnsui::noteField(this);
    column->addWidget(m_note);
    m_confirm = confirmButton(this);
    connect(m_confirm, &QPushButton::clicked, this, &UnitOutcomeForm::confirm);
    column->addWidget(m_confirm);
    // Applies the starting kind once everything it touches exists: the tiles, both boxes and the
    // confirm button. As that kind is Refund, no replacement units are read until Swap is tapped.
    setKind(m_kind);
    ui::tabInLayoutOrder(this);
}

// The one place where the kind changes, so the tiles, the boxes and the button label always follow
// m_kind. The reason and the note stay visible for every kind, and what was typed in a hidden box
// is kept.
void UnitOutcomeForm::setKind(const QString &kind)
{
    m_kind = kind;
    for (KindTile *tile : std::as_const(m_tiles))
        tile->setSelected(tile->kind() == kind);
    m_refundBox->setVisible(kind == returns::kindRefund);
    m_swapBox->setVisible(kind == returns::kindSwap);
    m_confirm->setText(returns::confirmLabel(kind));
    // The candidates are read again on every tap of "Swap".
    if (kind == returns::kindSwap)
        loadReplacements();
}

// Reads the in-stock units of the same item and then reconciles the earlier choice with them, so
// that a unit sold or moved in the meantime cannot stay chosen.
void UnitOutcomeForm::loadReplacements()
{
    try {
        m_candidates = m_args.store->getUnitsForItem(m_item.id, DeviceUnitStatus::inStock);
    } catch (const std::exception &error) {
        // A failed read is logged and treated as an empty list. That also drops the chosen unit
        // below, so a swap cannot be confirmed with a unit that was not found in the latest read.
        qWarning("the replacement units could not be read: %s", error.what());
        m_candidates.clear();
    }
    if (m_replacement) {
        // The id is copied out for the search by id; the unit itself was stored as a copy and may
        // be older than the list just read.
        const QString id = m_replacement->id;
        const bool still = std::any_of(m_candidates.cbegin(), m_candidates.cend(),
                                       [&id](const DeviceUnit &u) { return u.id == id; });
        if (!still)
            m_replacement.reset();
    }
    showReplacements();
}

// Rebuilds the rows from m_candidates and m_replacement without reading the store, so a tap on a
// row costs no new query.
void UnitOutcomeForm::showReplacements()
{
    QWidget *host = m_replacements->parentWidget();
    // A row chosen from the keyboard keeps the focus on its new self.
    const bool keyboardOnRows = host->isAncestorOf(focusWidget());
    // The focus has to be looked up before this line, since clearing the layout takes away the row
    // that holds it.
    ui::clearLayout(m_replacements);
    if (m_candidates.isEmpty()) {
        m_replacements->addWidget(ui::label(QStringLiteral("No other units of this product are in stock right now."),
                                            QStringLiteral("returnsEmptyLine"), host));
        return;
    }
    for (const DeviceUnit &unit : std::as_const(m_candidates)) {
        const bool chosen = m_replacement && m_replacement->id == unit.id;
        auto *row = new TapRow(QStringLiteral("unitChoice"), host);
        row->setObjectName(QStringLiteral("replacementUnit"));
        row->setProperty("unitId", unit.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        auto *mark = ui::label(chosen ? QStringLiteral("◉") : QStringLiteral("○"), QStringLiteral("radioMark"), row);
        ui::setStyleProperty(mark, "chosen", chosen);
        line->addWidget(mark);
        line->addWidget(ui::label(unit.serialNo, QStringLiteral("resultTitle"), row), 1);
        ui::setStyleProperty(row, "chosen", chosen);
        connect(row, &TapRow::tapped, this, [this, unit] {
            m_replacement = unit;
            // The rebuild deletes the row that is still sending this signal, so it is queued to
            // run after the tap has been handled.
            QMetaObject::invokeMethod(this, &UnitOutcomeForm::showReplacements, Qt::QueuedConnection);
        });
        m_replacements->addWidget(row);
        if (chosen && keyboardOnRows)
            row->setFocus(Qt::TabFocusReason);
    }
    // The rows come after the reason, before the note and the button.
    ui::tabInLayoutOrder(this);
}

// Swap, Refund and Repair Hold share one request and one store call; only Exchange leaves early. A
// refusal is thrown as an AppError for runAction() to deal with, and the form keeps its contents.
void UnitOutcomeForm::confirm()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // Taken once at the start, so the checks, the request and the toast all speak of the
            // same kind.
            const QString kind = m_kind;
            const QString reason = m_reason->text().trimmed();
            if (kind == returns::kindSwap && !m_replacement)
                throw AppError(QStringLiteral("Pick a replacement unit"));
            if (kind == returns::kindExchange) {
                ExchangeOrder order;
                order.tradeIn = m_item;
                order.tradeInUnit = m_unit;
                order.tradeInQty = 1;
                order.originalSaleId = m_unit.saleId;
                // The refund box is hidden for Exchange, but its field still holds the prefilled
                // price or what was typed under Refund. That text is offered as the trade-in
                // value, with the unit's price passed along, and the user can still change it on
                // the exchange page.
                order.tradeInValue = returns::tradeInOffer(m_refund->text(), returns::unitPrice(m_item, m_unit));
                order.reason = reason;
                const bool recorded = co_await openExchange(this, m_args, order);
                // The form may have been destroyed while the exchange page was open, so self is
                // checked before any member is used. Going back from that page returns here and
                // leaves the form open for another choice.
                if (!self || !recorded)
                    co_return;
                // The exchange page has already recorded, refreshed the data and shown its own
                // toast, so only the callback is left to call.
                m_done();
                co_return;
            }

            AppDatabase::DeviceReturnRequest request;
            request.kind = kind;
            request.itemId = m_item.id;
            request.saleId = m_unit.saleId;
            request.unitId = m_unit.id;
            request.reason = reason;
            // The staff fields are filled only when a user is signed in; otherwise they keep the
            // request's defaults.
            if (const auto &user = m_args.data->currentUserProvider()) {
                request.staffId = user->id;
                request.staffName = user->name;
            }
            // The candidates were read for this same item, so the replacement's item id is the
            // returned unit's item id.
            if (kind == returns::kindSwap && m_replacement) {
                request.replacementUnitId = m_replacement->id;
                request.replacementItemId = m_item.id;
            }
            // The amount is parsed for Refund only, so text left in the hidden field cannot stop a
            // swap or a repair hold.
            if (kind == returns::kindRefund)
                request.refundAmount = returns::refundAmount(m_refund->text());
            request.note = m_note->toPlainText().trimmed();
            double offDebt = 0;
            // The write runs to its end before this line returns, so the lambda may refer to the
            // locals. The value the store returns goes into the success text along with the
            // refund.
            writeOrFail([this, &request, &offDebt] { offDebt = m_args.store->processReturn(request); });
            m_args.data->refreshChanged();
            TovraToast::show(this, returns::successText(kind, request.refundAmount, offDebt), ToastType::Success);
            // Called last, after the toast that needs the form as its parent, because the callback
            // belongs to the opener and may take the form away.
            m_done();
        },
        m_confirm);
}

// --- goods sold by quantity ---

ProductOutcomeForm::ProductOutcomeForm(const ScreenArgs &args, const InventoryItem &item,
                                       const std::optional<Sale> &sale, std::optional<int> line,
                                       std::optional<int> maxQty, std::function<void()> done, QWidget *parent)
    : QWidget(parent), m_args(args), m_item(item), m_sale(sale), m_line(line), m_max(maxQty), m_done(std::move(done)),
      m_kind(returns::kindReturn)
{
    setObjectName(QStringLiteral("productOutcomeForm"));
    // Starts from the item's present price, which is what remains when no sale or no valid line
    // was given.
    m_unitPrice = item.sellingPrice;
    // Goods picked from a sale are valued at what that line charged. If the item now sells for
    // 5000 but the line says 4500, refunds are worked out from 4500, while the card above still
    // shows 5000. The bounds check keeps an index that does not fit the sale from being used.
    if (m_sale && m_line && *m_line >= 0 && *m_line < m_sale->items.size())
        m_unitPrice = m_sale->items.at(*m_line).price;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(itemCard(item.name,
                               countedUnits(item.qty, item.unit) + QStringLiteral(" currently in stock"),
                               formatNaira(item.sellingPrice), this));

    m_tiles = {new KindTile(returns::kindReturn, QStringLiteral("Return"), QStringLiteral("↩️"), this),
               new KindTile(returns::kindExchange, QStringLiteral("Exchange"), QStringLiteral("🔄"), this)};
    returnsui::addTileRows(column, m_tiles);
    for (KindTile *tile : std::as_const(m_tiles))
        connect(tile, &TapRow::tapped, this, [this, tile] { setKind(tile->kind()); });

    column->addWidget(formSection(QStringLiteral("HOW MANY?"), this));
    // Held as an AffixField here for the suffix with the item's unit; the rest of the form only
    // needs the text of m_qty.
    auto *qty = new AffixField(this);
    qty->setObjectName(QStringLiteral("qtyField"));
    qty->setPlaceholderText(QStringLiteral("Quantity"));
    qty->setSuffix(item.unit);
    qty->setInputMethodHints(Qt::ImhDigitsOnly);
    qty->setText(QStringLiteral("1"));
    m_qty = qty;
    column->addWidget(m_qty);
    // The caption appears only when the opener gave a limit. confirm() checks the quantity against
    // the same m_max.
    if (m_max) {
        auto *left = ui::label(returns::leftOnSale(*m_max), QStringLiteral("returnsCaption"), this);
        left->setObjectName(QStringLiteral("qtyLeft"));
        column->addWidget(left);
    }

    column->addWidget(formSection(QStringLiteral("WHY?"), this));
    m_reason = reasonField(this);
    column->addWidget(returnsui::reasonChips(returns::productReasons(), m_reason, this));
    column->addWidget(m_reason);

    m_refundLabel = formSection(QString(), this);
    column->addWidget(m_refundLabel);
    m_refund = moneyField(QStringLiteral("refundField"), this);
    // Needs both m_unitPrice and the quantity field's starting text of 1, so it comes after the
    // two are set.
    m_refund->setText(returns::defaultRefund(m_unitPrice, m_qty->text()));
    column->addWidget(m_refund);
    // The refund follows the quantity until someone types one.
    connect(m_refund, &QLineEdit::textEdited, this, [this] { m_refundTouched = true; });
    // Refilling the amount with setText() does not emit textEdited, so these updates do not count
    // as typing and the refund goes on following the quantity. After one edit by hand, later
    // changes of the quantity leave the amount alone.
    connect(m_qty, &QLineEdit::textChanged, this, [this](const QString &typed) {
        if (!m_refundTouched)
            m_refund->setText(returns::defaultRefund(m_unitPrice, typed));
    });

    m_restockBox = new QFrame(this);
    m_restockBox->setObjectName(QStringLiteral("restockBox"));
    auto *restockRow = new QHBoxLayout(m_restockBox);
    restockRow->setContentsMargins(14, 10, 14, 10);
    auto *restockText = new QVBoxLayout;
    restockText->setSpacing(2);
    restockText->addWidget(ui::label(QStringLiteral("Put back in stock"), QStringLiteral("restockTitle"), m_restockBox));
    m_restockCaption = ui::label(QString(), QStringLiteral("restockCaption"), m_restockBox);
    m_restockCaption->setWordWrap(true);
    restockText->addWidget(m_restockCaption);
    restockRow->addLayout(restockText, 1);
    m_restock = new ToggleSwitch(m_restockBox);
    m_restock->setObjectName(QStringLiteral("restockSwitch"));
    // Switched on before toggled is connected. Otherwise showKind() would run at this point, when
    // the confirm button it labels has not been built.
    m_restock->setChecked(true);
    restockRow->addWidget(m_restock);
    // The caption and the look of the box depend on the switch, so a toggle redraws through the
    // same method as a change of kind.
    connect(m_restock, &ToggleSwitch::toggled, this, &ProductOutcomeForm::showKind);
    column->addWidget(m_restockBox);

    m_note = returnsui::noteField(this);
    column->addWidget(m_note);
    m_confirm = confirmButton(this);
    connect(m_confirm, &QPushButton::clicked, this, &ProductOutcomeForm::confirm);
    column->addWidget(m_confirm);
    // Fills in the refund caption, the restock caption and the button label, which were all
    // created empty.
    showKind();
    ui::tabInLayoutOrder(this);
}

// Only stores the kind; the drawing is kept apart in showKind() because the restock switch needs
// it without a change of kind.
void ProductOutcomeForm::setKind(const QString &kind)
{
    m_kind = kind;
    showKind();
}

// Redraws everything that depends on the kind or on the restock switch, from m_kind and the
// switch's state. It changes neither, so it can be called at any time after construction.
void ProductOutcomeForm::showKind()
{
    const bool exchange = m_kind == returns::kindExchange;
    for (KindTile *tile : std::as_const(m_tiles))
        tile->setSelected(tile->kind() == m_kind);
    // The same field serves as the refund and as the trade-in value, so switching the kind keeps
    // the amount and changes only its caption.
    m_refundLabel->setText(exchange ? QStringLiteral("Trade-in value for this item")
                                    : QStringLiteral("Refund amount (0 if none)"));
    // The restock question belongs to a plain return; an exchange takes its goods back into stock
    // as part of its own recording. The switch keeps its position while hidden.
    m_restockBox->setVisible(!exchange);
    const bool on = m_restock->isChecked();
    m_restockCaption->setText(on ? QStringLiteral("Item is fine — added back to sellable stock.")
                                 : QStringLiteral("Damaged/expired — stays out of stock, not resold."));
    ui::setStyleProperty(m_restockBox, "off", !on);
    m_confirm->setText(exchange ? returns::confirmLabel(returns::kindExchange)
                                : returns::confirmLabel(returns::kindReturn));
}

// Both kinds share the reading of the quantity and the reason. A plain return is then written
// here, while an exchange is passed on to its own page.
void ProductOutcomeForm::confirm()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // Done before the kinds part, so an exchange is held to the same limit as a return:
            // with 2 left on the sale, both are checked against 2.
            const int qty = returns::readQuantity(m_qty->text());
            returns::checkQuantity(qty, m_max);
            const QString reason = m_reason->text().trimmed();
            // Goods can be returned without a known sale, and the id is then left empty rather
            // than set to an empty text.
            const std::optional<QString> saleId = m_sale ? std::optional<QString>(m_sale->id) : std::nullopt;
            if (m_kind == returns::kindExchange) {
                ExchangeOrder order;
                order.tradeIn = m_item;
                order.tradeInQty = qty;
                order.originalSaleId = saleId;
                // The line goes along with the sale id, so that the exchange can tell which line
                // of the sale the goods came from.
                order.originalLine = m_line;
                // The second argument is the value of the whole quantity: two pieces at 4500 give
                // 9000. The text of the field goes first and may hold an amount typed by the user.
                order.tradeInValue = returns::tradeInOffer(m_refund->text(), m_unitPrice * qty);
                order.reason = reason;
                const bool recorded = co_await openExchange(this, m_args, order);
                // Checked before m_done is touched, since the form may be gone by the time the
                // exchange page answers. An exchange that was not recorded leaves the form as it
                // was.
                if (!self || !recorded)
                    co_return;
                m_done();
                co_return;
            }

            // Parsed before the request is filled, and kept in a local because both the request
            // and the success text use it.
            const double refund = returns::refundAmount(m_refund->text());
            const auto &business = m_args.data->businessProvider();
            // The request carries the business id, so without a business the method ends before
            // anything is written.
            if (!business)
                co_return;
            AppDatabase::ProductReturnRequest request;
            request.bizId = business->id;
            request.itemId = m_item.id;
            request.itemName = m_item.name;
            request.saleId = saleId;
            request.lineIndex = m_line;
            request.qty = qty;
            request.reason = reason;
            // Only plain returns reach this line, so the switch is visible and shows what the user
            // chose.
            request.restocked = m_restock->isChecked();
            if (const auto &user = m_args.data->currentUserProvider()) {
                request.staffId = user->id;
                request.staffName = user->name;
            }
            request.refundAmount = refund;
            request.note = m_note->toPlainText().trimmed();
            double offDebt = 0;
            writeOrFail([this, &request, &offDebt] { offDebt = m_args.store->recordProductReturn(request); });
            // Follows a successful write only, as a failed one has already left the method by an
            // exception.
            m_args.data->refreshChanged();
            TovraToast::show(this, returns::successText(returns::kindReturn, refund, offDebt), ToastType::Success);
            m_done();
        },
        m_confirm);
}
