/*
 * Keeps a card list in step with three things: the shared supplier list, the search text and the
 * signed-in user. A change of the provider or of the search text leads to showList, which filters
 * the suppliers into the model and picks between the failed, loading, empty and filled views; a
 * change of user only rebuilds the cards. Adding and editing go through the same sheet, opened
 * with or without a supplier. A removal asks first, deletes from the store and then refreshes the
 * shared data, without touching the model itself.
 */
#include "features/production/suppliers_screen.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "features/accounts/supplier_sheet.h"
#include "features/checkout/checkout_fields.h"
#include "features/production/production_parts.h"
#include "features/production/production_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/finance.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

EmptyState *noSuppliers()
{
    auto *empty = new EmptyState(QStringLiteral("🚚"), QStringLiteral("No suppliers yet"),
                                 QStringLiteral("Add who you buy raw materials from — click \"Add Supplier\" below."));
    empty->setObjectName(QStringLiteral("suppliersEmpty"));
    return empty;
}

EmptyState *noSupplierMatches()
{
    auto *empty = new EmptyState(QStringLiteral("🔍"), QStringLiteral("No matches"),
                                 QStringLiteral("Try a different search term."));
    empty->setObjectName(QStringLiteral("suppliersNoMatch"));
    return empty;
}

// An absent text and an empty one count the same, so the card gets no blank line for either.
bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

SuppliersScreen::SuppliersScreen(SharedData &data, QWidget *parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("producerSuppliersScreen"));
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("prColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(10);

    m_searchField = checkoutui::searchField(QStringLiteral("producerSupplierSearch"), QStringLiteral("Search suppliers…"),
                                            column);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        showList();
    });
    layout->addWidget(m_searchField);

    // Rows are keyed by the supplier's id, so two suppliers with the same name stay separate rows.
    // Only the display role answers, with the name; the other card texts are read from the row
    // itself in the builder below.
    m_model = new KeyedListModel<Supplier>([](const Supplier &s) { return s.id; },
                                           [](const Supplier &s, int role) -> QVariant {
                                               return role == Qt::DisplayRole ? QVariant(s.name) : QVariant();
                                           },
                                           {}, this);
    m_list = new CardList(QStringLiteral("producerSupplierList"), m_model, [this](const QModelIndex &index) {
        const Supplier &s = m_model->at(index.row());
        CardContent card;
        card.lines.append({s.name, 15, theme::text, 100, true, false, false});
        if (present(s.items))
            card.lines.append({*s.items, 12, theme::slate, 100, false, false, false});
        if (present(s.phone))
            card.lines.append({*s.phone, 12, theme::slate});
        // A supplier without a last order gets no side column, instead of a heading with no date
        // under it.
        if (s.lastOrder) {
            card.side.append({QStringLiteral("LAST ORDER"), 10, theme::hint, 100, true});
            card.side.append({formatDate(*s.lastOrder), 12, theme::text, 100, true});
        }
        // The right to remove is read while the card is being built, so a built card keeps its old
        // answer. That is why currentUserChanged has to refresh the cards further down.
        const auto &user = m_data.currentUserProvider();
        if (user && user->canDeleteSupplier()) {
            card.actions.append({QStringLiteral("delete"), QStringLiteral("🗑"), CardAction::Place::corner,
                                 theme::error, 0, 0, QStringLiteral("Remove")});
        }
        return card;
    });
    m_state = new ListStateView(m_list, noSuppliers());
    connect(m_state, &ListStateView::retryRequested, this, [this] { m_data.suppliersProvider().invalidate(); });
    layout->addWidget(m_state, 1);

    ScreenPage *page = prodparts::page(this, QStringLiteral("Suppliers"), m_data, column);
    QAction *add = page->addBarAction(QStringLiteral("addSupplierAction"), QStringLiteral("+ Add Supplier"),
                                      QStringLiteral("Add Supplier"));
    connect(add, &QAction::triggered, this, [this] { edit(nullptr); });

    connect(m_list, &CardList::tapped, this, [this](int row) {
        // A copy, because edit takes a pointer: it has to stay valid for the whole call, whatever
        // happens to the model's rows.
        const Supplier supplier = m_model->at(row);
        edit(&supplier);
    });
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        if (action == u"delete")
            remove(m_model->at(row));
    });
    // Connected before value() is called below, whose result is dropped, so that a change it sets
    // off finds the screen listening.
    connect(&m_data.suppliersProvider(), &SharedValue::changed, this, &SuppliersScreen::showList);
    connect(&m_data, &SharedData::currentUserChanged, this, [this] { m_list->refreshCards(); });
    (void)m_data.suppliersProvider().value();
    showList();
}

SuppliersScreen::~SuppliersScreen() = default;

const QList<Supplier> &SuppliersScreen::shown() const
{
    return m_model->rows();
}

void SuppliersScreen::showList()
{
    auto &suppliers = m_data.suppliersProvider();
    // Filtering works on this full list, and the choices below ask whether this list is empty, not
    // the filtered one.
    const QList<Supplier> &all = suppliers.current();
    m_searchField->setVisible(!all.isEmpty());
    m_model->apply(production::matchingSuppliers(all, m_search));
    m_list->refreshCards();
    // Failure and loading show only while there is nothing to list. Suppliers already held stay on
    // screen when a later read fails or is still running.
    if (all.isEmpty() && suppliers.status() == LoadStatus::failed) {
        m_state->showFailed(QStringLiteral("The suppliers could not be read: ") + suppliers.error());
        return;
    }
    if (all.isEmpty() && suppliers.status() == LoadStatus::loading) {
        m_state->showLoading();
        return;
    }
    // With three suppliers and a search that matches none, the full list is not empty, so the view
    // says "No matches"; with no suppliers at all it invites adding one. The state is set before
    // showRows gets the count, which is 0 in both cases.
    m_state->setEmptyState(all.isEmpty() ? noSuppliers() : noSupplierMatches());
    m_state->showRows(m_model->rowCount());
}

void SuppliersScreen::edit(const Supplier *supplier)
{
    // The pointer is copied into a value here, before the action starts, as the sheet stays open
    // long after the caller's supplier has gone. Null becomes an empty optional, which opens the
    // sheet for a new supplier.
    const std::optional<Supplier> editing = supplier ? std::optional<Supplier>(*supplier) : std::nullopt;
    runAction(this, [this, editing](QPointer<QWidget>) -> QCoro::Task<> {
        (void)co_await openSupplierSheet(this, m_data, editing);
    });
}

void SuppliersScreen::remove(const Supplier &supplier)
{
    // The supplier is captured by value: the caller passes a reference to a model row, and a
    // refresh can replace the rows while the question is open.
    runAction(m_list, [this, supplier](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = QStringLiteral("Remove supplier?");
        const QString message = QLatin1Char('"') + supplier.name + QStringLiteral("\" will be removed from your supplier list.");
        const QString confirm = QStringLiteral("Remove");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        // The screen may have closed while the question was open, so self is tested before m_data
        // or this is used again.
        if (!self || !yes)
            co_return;
        try {
            m_data.store().deleteSupplier(supplier.id);
        } catch (...) {
            // Whatever the store threw is replaced by one short message. The throw also skips the
            // refresh and the toast, so a failed delete never reports a removal.
            throw AppError(QStringLiteral("Failed."));
        }
        m_data.refreshChanged();
        TovraToast::show(this, QLatin1Char('"') + supplier.name + QStringLiteral("\" removed"), ToastType::Success);
    });
}
