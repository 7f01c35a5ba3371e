/*
 * Shows the waybills, optionally narrowed to one location, as a list of cards that can be tapped
 * to reopen the document or to confirm a shipment's receipt. The shared waybills provider feeds
 * showList, which filters its rows into the model and picks between the rows, loading and failed
 * views. Taps come back from the card list as row numbers and are turned into waybills through the
 * same model. The set of ids in m_confirming links the two directions: confirmReceipt changes it,
 * and the card builder reads it when cards are redrawn.
 */
#include "features/warehouse/waybills_screen.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "features/reports/business_document_pages.h"
#include "features/warehouse/warehouse_cards.h"
#include "features/warehouse/warehouse_rules.h"
#include "features/warehouse/warehouse_sheets.h"
#include "features/warehouse/warehouse_style.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/models/waybill.h"
#include "shared/utils/app_error.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVBoxLayout>

WaybillsScreen::WaybillsScreen(const ScreenArgs &args, QWidget *parent) : QWidget(parent), m_data(*args.data)
{
    setObjectName(QStringLiteral("waybillsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // Only a non-empty string narrows the list; an extra of another type, or an empty one, leaves
    // m_locationId as it was initialised.
    if (args.extra.typeId() == QMetaType::QString && !args.extra.toString().isEmpty())
        m_locationId = args.extra.toString();

    auto *page = new ScreenPage(QStringLiteral("Waybills"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    page->showFooter(*args.data, args.router);

    m_model = warehousecards::waybillModel(this);
    // The builder reads the location names and m_confirming when a card is made, and neither is
    // part of the model's rows. A change in either therefore needs refreshCards() to become
    // visible.
    m_list = new CardList(QStringLiteral("waybillList"), m_model, [this](const QModelIndex &index) {
        const Waybill &w = m_model->at(index.row());
        return warehousecards::waybillCard(w, warehouserules::locationNames(m_data.allLocationsProvider().current()),
                                           warehousecards::WaybillView::list, false, warehouserules::canConfirm(w),
                                           m_confirming.contains(w.id));
    });
    auto *empty = new EmptyState(QStringLiteral("📄"), QStringLiteral("No waybills yet"),
                                 QStringLiteral("Every delivery received or shipment dispatched shows up here, ready to "
                                                "reopen anytime."));
    m_state = new ListStateView(m_list, empty);
    connect(m_state, &ListStateView::retryRequested, this, [this] { m_data.waybillsProvider().invalidate(); });

    auto *inner = new QWidget;
    inner->setProperty("styleScope", QStringLiteral("warehouse"));
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(16, 16, 16, 0);
    innerLayout->addWidget(m_state);
    page->setBody(new DesktopMaxWidth(inner, warehouseStyle::maxWidth));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    connect(m_list, &CardList::tapped, this, [this](int row) { reopen(m_model->at(row)); });
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        if (action == u"confirm")
            confirmReceipt(m_model->at(row));
    });
    // Connected before the value() calls below, so a change signalled during them already reaches
    // showList.
    connect(&m_data.waybillsProvider(), &SharedValue::changed, this, &WaybillsScreen::showList);
    // Locations affect only the names on the cards, not which waybills are listed, so the rows are
    // left alone.
    connect(&m_data.allLocationsProvider(), &SharedValue::changed, this, [this] { m_list->refreshCards(); });
    (void)m_data.allLocationsProvider().value();
    (void)m_data.waybillsProvider().value();
    // Draws the first state from whatever the providers hold now, without waiting for a change
    // signal.
    showList();
}

WaybillsScreen::~WaybillsScreen() = default;

// The rows left after the location filter, as showList last applied them.
const QList<Waybill> &WaybillsScreen::shown() const
{
    return m_model->rows();
}

void WaybillsScreen::showList()
{
    auto &waybills = m_data.waybillsProvider();
    m_model->apply(warehouserules::waybillsOf(waybills.current(), m_locationId));
    m_list->refreshCards();
    // Rows win over the load status: with 3 waybills from an earlier load and a failed refresh,
    // the 3 stay on screen. The count is taken after the filter, so a failure also shows when
    // waybills exist but none belong to this location. With no rows and neither failure nor
    // loading, showRows(0) is called.
    if (!m_model->rowCount() && waybills.status() == LoadStatus::failed)
        m_state->showFailed(QStringLiteral("The waybills could not be read: ") + waybills.error());
    else if (!m_model->rowCount() && waybills.status() == LoadStatus::loading)
        m_state->showLoading();
    else
        m_state->showRows(m_model->rowCount());
}

// Marks the waybill as being confirmed, books the receipt, then clears the mark on success and
// failure alike. Reopening a document also runs as an action on m_list, so a confirmation is
// refused while that is under way.
void WaybillsScreen::confirmReceipt(const Waybill &waybill)
{
    // A receipt under way takes no further taps (its card shows it).
    if (m_confirming.contains(waybill.id) || actionRunning(m_list))
        return;
    m_confirming.insert(waybill.id);
    m_list->refreshCards();
    // The waybill is captured by copy because the argument may refer to a model row, which
    // showList can replace while the receipt is awaited.
    runAction(m_list, [this, waybill](QPointer<QWidget> self) -> QCoro::Task<> {
        // The screen can be closed during the wait, so members are touched afterwards only if this
        // pointer is still set.
        QPointer<WaybillsScreen> screen(this);
        try {
            co_await warehouse::receiveShipment(m_data, waybill);
        } catch (...) {
            if (screen) {
                // Without this the id would stay in the set and the guard above would turn down
                // every later try for this waybill.
                m_confirming.remove(waybill.id);
                m_list->refreshCards();
            }
            // Passed on so that runAction, not this screen, deals with the error.
            throw;
        }
        if (!self || !screen)
            co_return;
        // Removed before the redraw, since the card builder looks the id up in the set.
        m_confirming.remove(waybill.id);
        m_list->refreshCards();
        TovraToast::show(this, QStringLiteral("Shipment received!"), ToastType::Success);
        co_return;
    });
}

// Opens the waybill's document again for a tapped card, working on a copy of the row for the
// length of the wait.
void WaybillsScreen::reopen(const Waybill &waybill)
{
    runAction(m_list, [this, waybill](QPointer<QWidget>) -> QCoro::Task<> {
        const std::optional<Business> business = m_data.businessProvider();
        // With no business available the tap ends quietly, with no message.
        if (!business)
            co_return;
        const QString failure = QStringLiteral("Could not reopen waybill.");
        co_await bizdocs::showWaybill(this, m_data.store(), *business, waybill, failure);
    });
}
