/*
 * Shows the business's proformas as cards and starts creating, editing, viewing and converting
 * them. A change in the shared proformas or the business runs rebuild(), which refills the model
 * the cards are drawn from. A conversion asks for the payment mode in a dialog, gathers what the
 * planning needs and awaits the result, with an attempt kept per proforma id so that a retry
 * continues the same conversion. The actions are coroutines and can outlast the screen, so the
 * conversion checks that the screen still exists after each wait.
 */
#include "features/sales/proforma_list_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/sales/sales_style.h"
#include "features/sales/proforma_conversion.h"
#include "features/reports/business_document_pages.h"
#include "features/sales/proforma_rules.h"
#include "features/sales/proforma_sheet.h"
#include "features/sales/sales_list_parts.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/screen_page.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_footer_nav.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using ui::label;

// The active colours are the starting point; converted and expired replace them, and another
// status would keep them. The label text is carried over in each case.
CardPill statusPill(ProformaStatus status)
{
    CardPill pill{proformaStatusLabel(status), salesStyle::activeFill, salesStyle::activeText};
    if (status == ProformaStatus::converted)
        pill = {pill.text, salesStyle::convertedFill, salesStyle::convertedText};
    else if (status == ProformaStatus::expired)
        pill = {pill.text, salesStyle::expiredFill, salesStyle::expiredText};
    return pill;
}

} // namespace

// Cash and credit each store the mode before finish(true), because the code awaiting open() reads
// answer() as soon as it resumes. Cancel finishes with false, and then the answer is not read.
ConvertDialog::ConvertDialog(QWidget *from, const ProformaInvoice &proforma)
    : BottomSheet(from, Placement::Centre, 0)
{
    setObjectName(QStringLiteral("convertDialog"));
    auto *title = new QLabel(QStringLiteral("Convert to Sale"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto *message = new QLabel(proformatext::convertQuestion(proforma));
    message->setObjectName(QStringLiteral("dialogMessage"));
    message->setWordWrap(true);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost);
    cancel->setObjectName(QStringLiteral("convertCancel"));
    auto *cash = new AppButton(QStringLiteral("Cash"), AppButtonVariant::primary);
    cash->setObjectName(QStringLiteral("convertCash"));
    auto *credit = new AppButton(QStringLiteral("Credit"), AppButtonVariant::accent);
    credit->setObjectName(QStringLiteral("convertCredit"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    for (AppButton *button : {cancel, cash, credit}) {
        button->setFullWidth(false);
        button->setButtonHeight(44);
        buttons->addWidget(button);
    }
    contentLayout()->addWidget(title);
    contentLayout()->addWidget(message);
    contentLayout()->addSpacing(8);
    contentLayout()->addLayout(buttons);
    setInitialFocus(cash);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(cash, &QPushButton::clicked, this, [this] {
        m_answer = PaymentMode::cash;
        finish(true);
    });
    connect(credit, &QPushButton::clicked, this, [this] {
        m_answer = PaymentMode::credit;
        finish(true);
    });
}

// An empty result covers both a cancelled dialog and a missing widget to open it from; the caller
// treats either as no conversion.
QCoro::Task<std::optional<QString>> askHowPaying(QWidget *from, const ProformaInvoice &proforma)
{
    if (!from)
        co_return std::nullopt;
    auto *dialog = new ConvertDialog(from, proforma);
    const bool answered = co_await dialog->open();
    // The answer is copied out before the dialog is given up. deleteLater() leaves the deletion to
    // the event loop, as the dialog's own click handling may still be running when this coroutine
    // resumes.
    const std::optional<QString> answer = answered ? std::optional<QString>(dialog->answer()) : std::nullopt;
    dialog->deleteLater();
    co_return answer;
}

ProformaListScreen::ProformaListScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    // build() must come first, since rebuild() uses the model, the state view and the button it
    // makes. The closing rebuild() shows what the provider already holds, for which no change
    // signal need come.
    build();
    connect(&m_data.proformaInvoicesProvider(), &SharedValue::changed, this, &ProformaListScreen::rebuild);
    connect(&m_data, &SharedData::businessChanged, this, &ProformaListScreen::rebuild);
    rebuild();
}

void ProformaListScreen::build()
{
    auto *page = new ScreenPage(QStringLiteral("Proforma Invoices"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] {
        if (m_router)
            m_router->pop();
    });

    // Rows are keyed by proforma id. The model itself offers only the reference as text; cardOf()
    // takes the rest from the proforma behind the row.
    m_model = new KeyedListModel<ProformaInvoice>([](const ProformaInvoice &p) { return p.id; },
                                                  [](const ProformaInvoice &p, int role) -> QVariant {
                                                      if (role == Qt::DisplayRole)
                                                          return p.ref;
                                                      return {};
                                                  },
                                                  {}, this);
    m_list = new CardList(QStringLiteral("proformaList"), m_model,
                          [this](const QModelIndex &index) { return cardOf(m_model->at(index.row())); });
    // The action names compared here must match those cardOf() gives its buttons; an unknown name
    // does nothing.
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        if (row < 0 || row >= m_model->rowCount())
            return;
        // A copy is taken because the handlers go on while a dialog or sheet is open, and the
        // model may be refilled meanwhile.
        const ProformaInvoice proforma = m_model->at(row);
        if (action == QStringLiteral("edit"))
            openSheet(proforma);
        else if (action == QStringLiteral("view"))
            viewShare(proforma);
        else if (action == QStringLiteral("convert"))
            convert(proforma);
    });
    auto *empty = new EmptyState(QStringLiteral("📄"), QStringLiteral("No proforma invoices yet"),
                                 QStringLiteral("Generate a price quote for a customer before recording an actual sale."),
                                 QStringLiteral("+ Generate Proforma"), [this] { openSheet(std::nullopt); });
    empty->setObjectName(QStringLiteral("proformaEmpty"));
    m_state = new ListStateView(m_list, empty);
    // A retry reads nothing directly: it invalidates the shared value, and rebuild() runs when
    // that value reports a change.
    connect(m_state, &ListStateView::retryRequested, this,
            [this] { m_data.proformaInvoicesProvider().invalidate(); });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("salesColumn"));
    auto *layout = new QVBoxLayout(column);
    // The list stops above the floating button, so it never covers a card.
    layout->setContentsMargins(16, 16, 16, 74);
    layout->addWidget(m_state, 1);
    auto *frame = new DesktopMaxWidth(column, salesStyle::salesMaxWidth);
    // The button keeps to the column's bottom right corner wherever the
    // column is laid out: it follows the moves and resizes of the column
    // and of the frame that centres it.
    m_scroll = column;
    column->installEventFilter(this);
    frame->installEventFilter(this);

    page->setBody(frame);
    page->showFooter(m_data, m_router);
    makePageLayout(this)->addWidget(page);

    // The button is a child of the screen and not of the column, so no layout places it and
    // placeFloatingButton() must. It is made after the event filters are installed, which is why
    // that method accepts a missing button.
    m_newButton = new AppButton(QStringLiteral("+  ") + QStringLiteral("New Proforma"), AppButtonVariant::accent, this);
    m_newButton->setObjectName(QStringLiteral("newProformaButton"));
    m_newButton->setFullWidth(false);
    m_newButton->setButtonHeight(48);
    connect(m_newButton, &QPushButton::clicked, this, [this] { openSheet(std::nullopt); });
}

void ProformaListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

// Moves count as well as resizes: when the window widens, a centred column can shift without
// changing size. The frame is recognised as the column's parent, and events are passed on to the
// base class, so watching does not swallow them.
bool ProformaListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_scroll || (m_scroll && watched == m_scroll->parentWidget()))
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeFloatingButton();
    return QWidget::eventFilter(watched, event);
}

void ProformaListScreen::placeFloatingButton()
{
    if (!m_newButton || !m_scroll)
        return;
    m_newButton->adjustSize();
    // The column's corner is mapped into this screen's coordinates because the button's geometry
    // is relative to the screen.
    const QRect area(m_scroll->mapTo(this, QPoint(0, 0)), m_scroll->size());
    // The button's own height (fixed) counts, not the smaller one its text hints.
    const QSize size = m_newButton->sizeHint().expandedTo(m_newButton->minimumSize());
    // QRect::right() is left plus width minus 1. For a column at x 100 and 600 wide it is 699;
    // with a margin of 20 and a button 150 wide, the button would start at 529. The vertical place
    // is worked out the same way.
    m_newButton->setGeometry(area.right() - salesStyle::floatingButtonMargin - size.width(),
                             area.bottom() - salesStyle::floatingButtonMargin - size.height(), size.width(),
                             size.height());
    // The page is a sibling under the same parent, so the button is raised to stay drawn above it.
    m_newButton->raise();
}

void ProformaListScreen::rebuild()
{
    // A failed read keeps the last list read; without one it shows its
    // reason, never "No proforma invoices yet".
    auto &proformas = m_data.proformaInvoicesProvider();
    // Without a business the list stays empty and the last branch below is taken with 0 rows,
    // whatever the provider's status.
    m_shown.clear();
    if (m_data.businessProvider())
        m_shown = proformas.value();
    m_model->apply(m_shown);
    // The failed and loading states are used only when there is nothing to show. With 12 rows on
    // hand, a new read leaves those 12 visible while it runs.
    if (m_shown.isEmpty() && m_data.businessProvider() && proformas.status() == LoadStatus::failed)
        m_state->showFailed(QStringLiteral("The proforma invoices could not be read: ") + proformas.error());
    else if (m_shown.isEmpty() && m_data.businessProvider() && proformas.status() == LoadStatus::loading)
        m_state->showLoading();
    else
        m_state->showRows(int(m_shown.size()));
    placeFloatingButton();
}

CardContent ProformaListScreen::cardOf(const ProformaInvoice &proforma) const
{
    const ProformaStatus status = proformaStatus(proforma);
    // An expired proforma still counts as open and can be edited or converted; planConversion()
    // does not look at the validity date either. A converted one keeps only View / Share.
    const bool open = status != ProformaStatus::converted;
    CardContent card;
    card.lines = {{proforma.customerName, 14, theme::text, 100, true, false, false},
                  {proforma.ref + QStringLiteral(" · ") + formatDate(proforma.createdAt), 12, theme::slate, 100, false,
                   false, false}};
    card.pill = statusPill(status);
    card.below = {{formatNaira(proforma.total()), 20, theme::text, 100, true, false, false},
                  {QStringLiteral("Valid until ") + formatDate(proforma.validUntil), 12, theme::slate}};
    if (open) {
        CardAction edit{QStringLiteral("edit"), QStringLiteral("✏️"), CardAction::Place::corner};
        edit.toolTip = QStringLiteral("Edit");
        card.actions << edit;
    }
    card.actions << CardAction{QStringLiteral("view"), QStringLiteral("View / Share"), CardAction::Place::fill, theme::brand,
                               theme::white, theme::brand};
    if (open)
        card.actions << CardAction{QStringLiteral("convert"), QStringLiteral("Convert to Sale"), CardAction::Place::fill,
                                   theme::white, theme::brand};
    return card;
}

void ProformaListScreen::openSheet(const std::optional<ProformaInvoice> &edited)
{
    // The edited proforma is captured by value since the sheet stays open after this method has
    // returned. An empty one opens the sheet for a new proforma.
    runAction(this, [this, edited](QPointer<QWidget>) -> QCoro::Task<> {
        co_await openProformaSheet(this, m_data, edited);
    });
}

void ProformaListScreen::viewShare(const ProformaInvoice &proforma)
{
    runAction(this, [this, proforma](QPointer<QWidget>) -> QCoro::Task<> {
        // The business is looked up when the action runs; with none, the action ends without a
        // message.
        const auto business = m_data.businessProvider();
        if (!business)
            co_return;
        co_await bizdocs::showProforma(this, m_data.store(), *business, proforma);
    });
}

void ProformaListScreen::convert(const ProformaInvoice &proforma)
{
    // One conversion at a time: a second tap while one runs is ignored, and
    // the store refuses a proforma that is already converted.
    runAction(this, [this, proforma](QPointer<QWidget> self) -> QCoro::Task<> {
        const auto mode = co_await askHowPaying(this, proforma);
        // The screen may be destroyed while the dialog is open. Then self is null, and neither
        // this nor any member may be touched.
        if (!self || !mode)
            co_return;
        // The business, user, stock, customers and locations are read after the dialog has closed,
        // so time spent choosing the mode does not leave the plan working from older values.
        const auto business = m_data.businessProvider();
        const auto user = m_data.currentUserProvider();
        if (!business || !user)
            co_return;
        AppDatabase &store = m_data.store();
        ConversionContext context;
        context.bizId = business->id;
        context.modules = business->modules;
        context.staffId = user->id;
        context.staffName = user->name;
        context.inventory = store.getInventory(business->id);
        context.customers = store.getCustomers(business->id);
        context.locations = store.getLocations(business->id);
        context.effectiveLocationId = m_data.effectiveLocationIdProvider();
        context.now = nowLocal();
        // A try again after a failure here is the same conversion: the
        // service may have taken it.
        std::shared_ptr<ConversionAtService> &attempt = m_attempts[proforma.id];
        // A missing entry has just been inserted as a null pointer by the lookup above, so the
        // first try fills it and a later try finds the earlier attempt.
        if (!attempt)
            attempt = std::make_shared<ConversionAtService>();
        // This own pointer keeps the attempt alive through the wait. The reference into m_attempts
        // would not survive the entry's removal or the end of the screen.
        const std::shared_ptr<ConversionAtService> kept = attempt;
        // AppError (already converted here or on another computer, a
        // discount above the subtotal) and store failures become the
        // action's error toast; nothing is kept.
        Sale sale;
        // Only an AppError with taken still false discards the attempt. If the service took the
        // conversion and the recording then failed, or another kind of exception came, the entry
        // stays, and the next tap uses the same sale id and request key.
        try {
            sale = co_await convertProformaAskingFirst(store, proforma, *mode, context, kept);
        } catch (const AppError &) {
            // Nothing was taken at the service: a new try starts afresh.
            if (self && !kept->taken)
                m_attempts.remove(proforma.id);
            throw;
        }
        // The sale is already recorded at this point; if the screen is gone, only the clean-up,
        // the refresh and the toast are skipped.
        if (!self)
            co_return;
        m_attempts.remove(proforma.id);
        m_data.refreshChanged();
        // The amount is the recorded sale's, planned from the stored proforma, so it can differ
        // from the card that was tapped if the proforma changed in between.
        TovraToast::show(this, proformatext::converted(sale.total), ToastType::Success);
    });
}
