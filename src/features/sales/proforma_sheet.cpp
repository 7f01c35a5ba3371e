/*
 * Builds the sheet where a quote is written or edited, stores the result and shows what came of
 * it. The fields and chips write into one draft, and refreshLines() redraws the lines, date and
 * total from that draft, so the widgets are never the source of a sum. Pressing the main button
 * builds, stores and, for a new quote, lays out the document, in that order, and closes the sheet
 * only when all of it worked. openProformaSheet() waits for that, takes the results off the sheet
 * and shows a toast or the document. After each wait the code checks that the widget it needs
 * still exists.
 */
#include "features/sales/proforma_sheet.h"

#include "core/widgets/ui_helpers.h"
#include "core/widgets/chip_flow.h"

#include "core/providers/shared_data.h"
#include "core/reports/business_documents.h"
#include "features/reports/business_document_pages.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/sales/sales_style.h"
#include "features/checkout/checkout_fields.h"
#include "features/sales/sales_list_parts.h"
#include "shared/models/business.h"
#include "shared/models/inventory_item.h"
#include "shared/models/menu.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/date_picker_sheet.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/tovra_toast.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// Made without a parent: the layout it is added to gives it one.
QLabel *caption(const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(QStringLiteral("sheetCaption"));
    return l;
}

// The validator is what keeps other characters from being typed; the input hint only suggests a
// digit keyboard. The pattern also accepts an empty field, which the draft reads as 0.
QLineEdit *digitsField(const QString &name, const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
}

} // namespace

// m_openedItems is copied from m_draft, so m_draft has to be declared before it in the class:
// members are initialised in the order of declaration, not in the order written here.
ProformaSheet::ProformaSheet(QWidget *from, SharedData &data, const std::optional<ProformaInvoice> &edited)
    : BottomSheet(from, sheetShare::proforma),
      m_data(data),
      m_draft(edited ? ProformaDraft(*edited) : ProformaDraft(nowLocal())), m_openedItems(m_draft.items())
{
    setObjectName(QStringLiteral("proformaSheet"));
    watchFields(true);
    const bool edit = m_draft.isEdit();

    auto *title = new QLabel(edit ? QStringLiteral("Edit Proforma Invoice") : QStringLiteral("Generate Proforma Invoice"));
    title->setObjectName(QStringLiteral("proformaHeading"));
    auto *subtitle = new QLabel(edit ? QStringLiteral("Review or adjust before it becomes a real sale.")
                                     : QStringLiteral("A price quote for the customer to review — not a sale yet."));
    subtitle->setObjectName(QStringLiteral("proformaSubheading"));
    subtitle->setWordWrap(true);
    contentLayout()->addWidget(title);
    contentLayout()->addWidget(subtitle);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("salesColumn"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 4, 8);
    column->setSpacing(8);

    column->addWidget(caption(QStringLiteral("CUSTOMER")));
    m_name = new QLineEdit(m_draft.customerName, page);
    m_name->setObjectName(QStringLiteral("proformaCustomer"));
    m_name->setPlaceholderText(QStringLiteral("Customer name"));
    // textEdited fires for the user's typing only, so the setText() below does not call this
    // handler again. For the same reason, a name set by code would not reach the draft this way.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Each word starts with a capital as it is typed.
        QString capitalised = text;
        for (qsizetype i = 0; i < capitalised.size(); ++i) {
            // Only a lower-case letter at the start or after a space changes: "ada obi" becomes
            // "Ada Obi", while "mary-ann" becomes "Mary-ann". Capitals typed elsewhere are left as
            // they are.
            if ((i == 0 || capitalised.at(i - 1).isSpace()) && capitalised.at(i).isLower())
                capitalised[i] = capitalised.at(i).toUpper();
        }
        if (capitalised != text) {
            // setText() moves the cursor to the end, which would disturb typing in the middle of a
            // name. Characters are replaced one for one, so the old position still fits the new
            // text.
            const int at = m_name->cursorPosition();
            m_name->setText(capitalised);
            m_name->setCursorPosition(at);
        }
        m_draft.customerName = capitalised;
    });
    column->addWidget(m_name);
    m_phone = new QLineEdit(m_draft.customerPhone, page);
    m_phone->setObjectName(QStringLiteral("proformaPhone"));
    m_phone->setPlaceholderText(QStringLiteral("Phone (optional)"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(m_phone, &QLineEdit::textChanged, this, [this](const QString &text) { m_draft.customerPhone = text; });
    column->addWidget(m_phone);

    column->addSpacing(6);
    column->addWidget(caption(QStringLiteral("ITEMS")));
    buildPickers(column);

    m_lines = new QFrame(page);
    m_lines->setObjectName(QStringLiteral("proformaLines"));
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(12, 10, 12, 10);
    m_linesLayout->setSpacing(6);
    column->addWidget(m_lines);

    column->addSpacing(6);
    column->addWidget(caption(QStringLiteral("DISCOUNT & TAX (optional)")));
    auto *money = new QHBoxLayout;
    auto *naira = new QLabel(QStringLiteral("₦ "), page);
    m_discount = digitsField(QStringLiteral("proformaDiscount"), m_draft.discountText, page);
    m_discount->setPlaceholderText(QStringLiteral("Discount"));
    m_discount->setToolTip(QStringLiteral("Discount"));
    m_tax = digitsField(QStringLiteral("proformaTax"), m_draft.taxText, page);
    m_tax->setPlaceholderText(QStringLiteral("Tax rate"));
    m_tax->setToolTip(QStringLiteral("Tax rate"));
    auto *percent = new QLabel(QStringLiteral("%"), page);
    money->addWidget(naira);
    money->addWidget(m_discount, 1);
    money->addSpacing(12);
    money->addWidget(m_tax, 1);
    money->addWidget(percent);
    column->addLayout(money);
    // Connected after the field got its first text, so the handler cannot run before the date
    // button and total label exist; refreshLines() writes to both.
    connect(m_discount, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_draft.discountText = text;
        refreshLines();
    });
    connect(m_tax, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_draft.taxText = text;
        refreshLines();
    });

    column->addSpacing(6);
    column->addWidget(caption(QStringLiteral("VALID UNTIL")));
    m_validUntil = new QPushButton(page);
    m_validUntil->setObjectName(QStringLiteral("pickChip"));
    m_validUntil->setProperty("role", QStringLiteral("validUntil"));
    m_validUntil->setCursor(Qt::PointingHandCursor);
    connect(m_validUntil, &QPushButton::clicked, this, &ProformaSheet::chooseValidUntil);
    column->addWidget(m_validUntil, 0, Qt::AlignLeft);

    auto *totalBox = new QFrame(page);
    totalBox->setObjectName(QStringLiteral("proformaTotalBox"));
    auto *totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(14, 12, 14, 12);
    auto *totalCaption = new QLabel(QStringLiteral("Total"), totalBox);
    totalCaption->setObjectName(QStringLiteral("proformaCustomer"));
    m_total = new QLabel(totalBox);
    m_total->setObjectName(QStringLiteral("proformaTotal"));
    totalRow->addWidget(totalCaption, 1);
    totalRow->addWidget(m_total);
    column->addWidget(totalBox);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("salesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    contentLayout()->addWidget(scroll, 1);

    m_main = new AppButton(edit ? QStringLiteral("Save Changes") : QStringLiteral("Generate Proforma"), AppButtonVariant::primary);
    m_main->setObjectName(QStringLiteral("generateButton"));
    m_main->setButtonHeight(salesStyle::proformaButtonHeight);
    connect(m_main, &QPushButton::clicked, this, &ProformaSheet::generate);
    contentLayout()->addWidget(m_main);
    setPrimaryButton(m_main);
    setInitialFocus(m_name);
    // Has to come last: it fills the date button and the total label and may send the focus to the
    // discount field, all of which are created above.
    refreshLines();
}

// The modules of the business decide what is offered: products, services, both or neither. The
// PRODUCTS and SERVICES captions appear only when both are there to be told apart.
void ProformaSheet::buildPickers(QVBoxLayout *column)
{
    const auto &business = m_data.businessProvider();
    // Without a business the sheet still opens, only with no chips; pressing the main button then
    // ends in the general failure message.
    if (!business)
        return;
    const bool inventory = business->modules.contains(QStringLiteral("inventory"));
    const bool services = business->modules.contains(QStringLiteral("services"));
    if (inventory) {
        if (services)
            column->addWidget(caption(QStringLiteral("PRODUCTS")));
        QLineEdit *search =
            checkoutui::searchField(QStringLiteral("proformaItemSearch"), QStringLiteral("Search item…"), nullptr);
        connect(search, &QLineEdit::textChanged, this, [this](const QString &text) {
            m_itemSearch = text;
            rebuildProductChips();
        });
        column->addWidget(search);
        // Enter in the search adds the one product it finds, as the
        // counter's does; it never sends the proforma without it.
        setEnterAnswers(search, [this, search] {
            // A blank search answers false. Typed text answers true even when it matches no chip
            // or several, and in that case no line is added.
            if (search->text().trimmed().isEmpty())
                return false;
            QList<QPushButton *> found;
            // Chips dropped by an earlier rebuild can still be children of the holder, and
            // counting them would make a single match look like several.
            for (QPushButton *chip : m_productChips->findChildren<QPushButton *>(QStringLiteral("pickChip")))
                if (!ui::isLeaving(chip))
                    found << chip;
            if (found.size() == 1) {
                // The search emptied shows every chip again; the line is
                // added once they are laid out, so that it is brought into
                // view below them.
                const QString text = found.first()->text();
                // Clearing fires textChanged, which rebuilds the chips at once, so the chip found
                // above must not be used after this. That is why its text was copied and the new
                // chip is looked up by it.
                search->clear();
                QTimer::singleShot(0, this, [this, text] {
                    for (QPushButton *chip : m_productChips->findChildren<QPushButton *>(QStringLiteral("pickChip")))
                        if (!ui::isLeaving(chip) && chip->text() == text) {
                            // Should two products share both name and price, the first is pressed;
                            // the outcome is the same, as lines are kept by name.
                            chip->click();
                            return;
                        }
                });
            }
            return true;
        });
        m_productChips = new QWidget;
        // Installs itself as the layout of the holder; rebuildProductChips() gets it back through
        // layout().
        new ChipFlow(m_productChips);
        column->addWidget(m_productChips);
        rebuildProductChips();
    }
    if (inventory && services)
        column->addSpacing(8);
    if (services) {
        if (inventory)
            column->addWidget(caption(QStringLiteral("SERVICES")));
        auto *chips = new QWidget;
        auto *flow = new ChipFlow(chips);
        QList<Service> list;
        // If the services cannot be had, value() throws and the list stays empty: the sheet opens
        // without service chips instead of failing.
        try {
            list = m_data.servicesProvider().value();
        } catch (...) {
        }
        for (const Service &service : list) {
            if (!service.active)
                continue;
            auto *chip = new QPushButton(service.emoji + QLatin1Char(' ') + ui::literalCaption(service.name) + QStringLiteral(" · ")
                                         + formatNaira(service.price));
            chip->setObjectName(QStringLiteral("pickChip"));
            chip->setProperty("role", QStringLiteral("service"));
            chip->setCursor(Qt::PointingHandCursor);
            // Name and price are copied into the handler because the loop's service is gone by the
            // time of a click. The line gets the plain name, not the caption prepared for the
            // button, since the draft matches lines by exact name.
            connect(chip, &QPushButton::clicked, this,
                    [this, name = service.name, price = service.price] { addLine(name, price); });
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }
}

// Runs once while the sheet is built and again at each change of the search text. It reads the
// stock anew each time, so a chip carries the price known at the last rebuild.
void ProformaSheet::rebuildProductChips()
{
    // There is no holder when the business has no inventory module.
    if (!m_productChips)
        return;
    QLayout *flow = m_productChips->layout();
    clearLayout(flow);
    QList<InventoryItem> items;
    try {
        items = m_data.inventoryProvider().value();
    } catch (...) {
    }
    // Both sides are lowered, and the text may stand anywhere in the name: "ric" finds "Basmati
    // Rice".
    const QString wanted = m_itemSearch.toLower();
    for (const InventoryItem &item : items) {
        // A raw material is not sold: it has no selling price to quote.
        if (item.isRawMaterial)
            continue;
        if (!wanted.isEmpty() && !item.name.toLower().contains(wanted))
            continue;
        auto *chip = new QPushButton(ui::literalCaption(item.name) + QStringLiteral(" · ") + formatNaira(item.sellingPrice));
        chip->setObjectName(QStringLiteral("pickChip"));
        chip->setProperty("role", QStringLiteral("product"));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this,
                [this, name = item.name, price = item.sellingPrice] { addLine(name, price); });
        flow->addWidget(chip);
    }
    // The number of chips changes the height the holder needs, so the layout around it is told to
    // ask again.
    m_productChips->updateGeometry();
    // The chips made now take their place in the Tab order, under the search.
    ui::tabInLayoutOrder(body());
}

// The one way in for product and service chips alike. A product and a service of the same name
// therefore share a line, at the price tapped last.
void ProformaSheet::addLine(const QString &name, double price)
{
    m_draft.addItem(name, price);
    refreshLines();
    // The line shows where the sheet reads (below the chips, maybe below
    // the fold): brought into view once it is laid out, the keys staying
    // on the chip.
    QTimer::singleShot(0, this, [this, name] {
        // Runs on the next turn of the event loop, and not at all if the sheet is destroyed before
        // then, because the timer is tied to it.
        if (!m_scroll)
            return;
        // The rows were just made again and get their positions only when the pending layout
        // requests are handled. Without this, the scroll below would aim at an outdated place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget *row : m_lines->findChildren<QWidget *>(QStringLiteral("proformaLineRow"))) {
            // Rows from before the refresh may still be children under the same key, and scrolling
            // to one of those would miss the line shown.
            if (!ui::isLeaving(row) && row->property("lineKey").toString() == name) {
                m_scroll->ensureWidgetVisible(row, 0, 8);
                break;
            }
        }
    });
}

// Compares with the lines the sheet opened with, so adding an item and taking it off again counts
// as no change. Order counts: with lines A and B, taking off the only A and adding it back gives
// B, A, which is a change. The typed fields are left to fieldsChanged().
bool ProformaSheet::hasUnsavedChanges() const
{
    const QList<ProformaItem> &now = m_draft.items();
    const bool sameLines = std::equal(now.cbegin(), now.cend(), m_openedItems.cbegin(), m_openedItems.cend(),
                                      [](const ProformaItem &a, const ProformaItem &b) {
                                          return a.name == b.name && a.qty == b.qty && a.price == b.price;
                                      });
    return !sameLines || fieldsChanged();
}

// Makes every line again instead of patching one, and renews the date and total with them.
// Whatever changes the lines, discount, tax or date has to call it afterwards.
void ProformaSheet::refreshLines()
{
    // A line's "−" pressed by keys keeps them when the lines are made again.
    const ui::KeptFocus kept = ui::keptFocusIn(m_lines);
    // The focus had to be noted before this, because clearing the layout takes away the button
    // that may hold it.
    clearLayout(m_linesLayout);
    m_lines->setVisible(!m_draft.items().isEmpty());
    for (const ProformaItem &line : m_draft.items()) {
        auto *holder = new QWidget(m_lines);
        holder->setObjectName(QStringLiteral("proformaLineRow"));
        holder->setProperty("lineKey", line.name);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        auto *name = new QLabel(line.name + QStringLiteral(" ×") + QString::number(line.qty));
        name->setObjectName(QStringLiteral("proformaLine"));
        auto *amount = new QLabel(formatNaira(line.total()));
        amount->setObjectName(QStringLiteral("proformaLineAmount"));
        auto *minus = new QToolButton;
        minus->setObjectName(QStringLiteral("lineMinus"));
        minus->setProperty("line", line.name);
        minus->setText(QStringLiteral("−"));
        minus->setFixedSize(24, 24);
        minus->setCursor(Qt::PointingHandCursor);
        // The click leads to refreshLines(), which clears away this very button while its signal
        // is still being sent, so clearLayout() must not delete widgets on the spot. The name is a
        // copy for a like reason: removeItem() may erase the line it came from.
        connect(minus, &QToolButton::clicked, this, [this, name = line.name] {
            m_draft.removeItem(name);
            refreshLines();
        });
        row->addWidget(name, 1);
        row->addWidget(amount);
        minus->setAccessibleName(QStringLiteral("Take one ") + line.name + QStringLiteral(" off"));
        row->addWidget(minus);
        m_linesLayout->addWidget(holder);
    }
    m_validUntil->setText(QStringLiteral("📅  ") + formatDate(m_draft.validUntil));
    m_total->setText(formatNaira(m_draft.total()));
    // Each line's "−" is met where it shows: after the chips, before the
    // discount, not after the main button.
    ui::tabInLayoutOrder(body());
    // A line taken off with the keys on its "−": they go to the first line
    // left, else to the discount.
    QWidget *fallback = m_lines->isHidden() ? static_cast<QWidget *>(m_discount) : nullptr;
    // isHidden() tells whether the frame itself was hidden, not whether it is on screen, so the
    // choice also holds for the first call, before the sheet is shown.
    if (!fallback) {
        for (QToolButton *minus : m_lines->findChildren<QToolButton *>(QStringLiteral("lineMinus"))) {
            // The parent is checked as well, since it is the whole row that was taken out of the
            // layout, with the button inside it.
            if (!ui::isLeaving(minus) && !ui::isLeaving(minus->parentWidget())) {
                fallback = minus;
                break;
            }
        }
    }
    // The discount also stands in when there are lines but no usable button was found, so the
    // focus always has somewhere to go.
    ui::giveKeptFocus(kept, m_lines, fallback ? fallback : m_discount);
}

// Each way out of generate() that leaves the sheet open must call this with false, or the button
// stays disabled and no retry is possible.
void ProformaSheet::setBusy(bool busy)
{
    const bool edit = m_draft.isEdit();
    m_main->setEnabled(!busy);
    if (busy)
        m_main->setText(edit ? QStringLiteral("Saving…") : QStringLiteral("Generating…"));
    else
        m_main->setText(edit ? QStringLiteral("Save Changes") : QStringLiteral("Generate Proforma"));
}

void ProformaSheet::generate()
{
    // A second press during the wait is dropped. Before the first store the draft has no id to
    // keep, so two runs side by side could store two proformas.
    if (actionRunning(this))
        return;
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const auto &business = m_data.businessProvider();
        ProformaInvoice proforma;
        try {
            if (!business)
                throw std::runtime_error("no business");
            // Refusals come before the button turns busy and before anything is stored, so the
            // user can correct the form and press again.
            proforma = m_draft.build(business->id, nowLocal());
        } catch (const AppError &refused) {
            TovraToast::show(this, refused.message(), ToastType::Error);
            co_return;
        } catch (...) {
            // A missing business is a failure of the store step below.
        }
        setBusy(true);
        const bool edit = m_draft.isEdit();
        if (edit && business) {
            // Online, the proformas are read from the service first, so that
            // a line another computer added since the last pull is in the
            // list this edit goes over.
            SharedData *data = &m_data;
            const QString bizId = business->id;
            const QList<AppDatabase::FreshList> lists{AppDatabase::FreshList::Proformas};
            const bool read = co_await data->store().readFromServiceNow(bizId, lists);
            // The sheet may have been destroyed during the wait; from here on neither its members
            // nor its button may be touched in that case.
            if (!self)
                co_return;
            // A false answer is not treated as an error: the edit goes on over the proformas
            // already held here.
            if (read)
                m_data.refreshChanged();
        }
        try {
            if (!business)
                throw std::runtime_error("no business");
            // An edit writes only what the form changed, over the proforma
            // as stored now.
            if (edit)
                proforma = m_data.store().saveProformaEdit(*m_draft.opened(), proforma);
            else
                m_data.store().addProforma(proforma);
            // Stored: a retry after a later failure replaces this one.
            m_draft.markStored(proforma);
            // Kept for openProformaSheet(), which needs the ref for the title and file name after
            // the sheet has closed.
            m_stored = proforma;
            m_data.refreshChanged();
        } catch (const AppError &refused) {
            // An AppError carries a sentence meant for the user and is shown as it is; any other
            // failure gets the general message below.
            TovraToast::show(this, refused.message(), ToastType::Error);
            setBusy(false);
            co_return;
        } catch (...) {
            TovraToast::show(this,
                             edit ? QStringLiteral("Failed to update proforma. Try again.")
                                  : QStringLiteral("Failed to generate proforma. Try again."),
                             ToastType::Error);
            setBusy(false);
            co_return;
        }
        // A new proforma's document is made while the sheet is still open,
        // so a failure leaves it open to try again.
        if (!edit) {
            // A failure is only noted in the catch, because the wait can also end in an exception
            // after the sheet is gone. The check on self has to come before the toast and the
            // button are used.
            bool failed = false;
            try {
                const bizdocs::ProformaDocument doc = bizdocs::proformaDocument(m_data.store(), *business, proforma);
                // The document's data is gathered from the store first and copied into the
                // function, so the worker uses neither the store nor the sheet.
                const std::function<pdf::LaidOut()> layout = [doc] { return pdf::layOut(bizdocs::proformaLayout(doc)); };
                const pdf::LaidOut pdf = co_await bizdocs::layOutOnWorker(layout);
                if (!self)
                    co_return;
                m_document = pdf;
                // The data is kept beside the pages made from it, as the preview opened afterwards
                // takes both.
                m_laidOutFrom = std::make_shared<const bizdocs::ProformaDocument>(doc);
            } catch (...) {
                failed = true;
            }
            if (!self)
                co_return;
            // The proforma is already stored at this point and stays so. The next press is still
            // not an edit, as isEdit() looks at what the sheet opened with, so it calls
            // addProforma() again with the same id and ref.
            if (failed) {
                TovraToast::show(this, QStringLiteral("Failed to generate proforma. Try again."), ToastType::Error);
                setBusy(false);
                co_return;
            }
        }
        setBusy(false);
        // Reached only when everything above worked; openProformaSheet() shows nothing unless the
        // sheet ended with true.
        finish(true);
        co_return;
    });
}

void ProformaSheet::chooseValidUntil()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QDate today = nowLocal().date();
        // Opened on 1 March, the picker reaches to 30 May.
        const QDate latest = nowLocal().addSecs(90LL * 24 * 3600).date();
        // A stored date already past opens the picker at today.
        const auto picked = co_await pickDate(this, m_draft.validUntil.date(), today, latest);
        // Nothing picked leaves the date as it was.
        if (!self || !picked)
            co_return;
        m_draft.validUntil = ProformaDraft::pickedDay(*picked);
        // The lines did not change, but this is also what writes the new date on its button.
        refreshLines();
    });
}

// The edited proforma is taken by value, because this coroutine goes on after the caller's own
// copy may be gone. The shared data is only referred to, so it must outlive the sheet.
QCoro::Task<void> openProformaSheet(QWidget *from, SharedData &data, std::optional<ProformaInvoice> edited)
{
    if (!from)
        co_return;
    // The opener can be destroyed while the sheet is open, and the toast or preview afterwards
    // needs it alive.
    QPointer<QWidget> opener(from);
    auto *sheet = new ProformaSheet(from, data, edited);
    const bool done = co_await sheet->open();
    // The results are copied out before the sheet is handed over for deletion; nothing below
    // reaches into it.
    const std::optional<ProformaInvoice> stored = sheet->stored();
    const pdf::LaidOut pdf = sheet->document();
    const std::shared_ptr<const bizdocs::ProformaDocument> laidOutFrom = sheet->laidOutFrom();
    sheet->deleteLater();
    // With the opener gone nothing is shown, though the proforma remains stored.
    if (!done || !stored || !opener)
        co_return;
    // An edit makes no document, so it ends with a toast; only a new proforma goes on to the
    // preview.
    if (edited) {
        TovraToast::show(opener, QStringLiteral("Proforma updated!"), ToastType::Success);
        co_return;
    }
    const QString title = proformatext::documentTitle(*stored);
    const QString file = proformatext::filename(stored->ref);
    if (laidOutFrom)
        co_await bizdocs::showLaidOutProforma(opener, *laidOutFrom, pdf, title, file);
    else
        co_await showPdfPreview(opener, pdf, title, file);
}
