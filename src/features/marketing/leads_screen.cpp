/*
 * Runs two pages that each show a shared list and write changes back through the API client. Each
 * constructor connects to its list's changed signal, calls ensure() and draws once by hand; from
 * then on the signal brings new data to showLeads or showRequests. A change by the user goes the
 * other way: a coroutine awaits the API call, then marks the shared data stale, and the page
 * redraws when the list signals. Both pages turn a status value into words and a colour through
 * statusIn, each with its own table. A page can close during an await, so its members are touched
 * afterwards only once the QPointer has been checked.
 */
#include "features/marketing/leads_screen.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/platform_services.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/marketing/marketing_lists.h"
#include "features/marketing/marketing_style.h"
#include "features/marketing/marketing_widgets.h"
#include "shared/models/marketing.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "shared/utils/whatsapp_link.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace marketingStyle;

namespace {

// Keeps the red, green and blue and puts tint12 in as the alpha, so a pill or button gets a
// see-through wash of the same colour its text has.
QRgb leadTint(QRgb colour)
{
    return qRgba(qRed(colour), qGreen(colour), qBlue(colour), tint12);
}

// Returns a copy of the first entry whose value matches exactly, upper and lower case included. A
// value missing from the table becomes its own label, so "archived" would read "archived" on a
// grey pill and the card still has something to show.
LeadsScreen::Status statusIn(const QList<LeadsScreen::Status> &table, const QString &value)
{
    for (const LeadsScreen::Status &s : table) {
        if (s.value == value)
            return s;
    }
    return {value, value, grey};
}

} // namespace

const QList<LeadsScreen::Status> &LeadsScreen::statuses()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order matters beyond looks: nextStatuses walks this list, and the buttons on a
    // card follow it.
    static const QList<Status> list{{"new", "New", sky},
                                    {"contacted", "Contacted", amber},
                                    {"converted", "Converted", green},
                                    {"lost", "Lost", red}};
    return list;
}

LeadsScreen::Status LeadsScreen::statusOf(const QString &value)
{
    return statusIn(statuses(), value);
}

// Filters statuses() by inequality and keeps its order: "contacted" gives new, converted, lost. A
// value outside the table equals none of them, so such a lead is offered all four.
QStringList LeadsScreen::nextStatuses(const QString &current)
{
    QStringList next;
    for (const Status &s : statuses()) {
        if (s.value != current)
            next << s.value;
    }
    return next;
}

// Builds the model, the card list and the state view first and reads the shared list last, because
// showLeads needs m_model and m_state to exist.
LeadsScreen::LeadsScreen(const ScreenArgs &args, QWidget *parent) : QWidget(parent), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("leadsScreen"));
    marketingui::scope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScreenPage(QStringLiteral("Leads"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { Router::answer(this); });

    // The first function gives a row its key, the lead's id. The second answers only
    // Qt::DisplayRole, with the name; the rest of a card comes from the function handed to
    // CardList below.
    m_model = new KeyedListModel<Lead>([](const Lead &l) { return l.id; },
                                       [](const Lead &l, int role) -> QVariant {
                                           return role == Qt::DisplayRole ? l.name : QVariant();
                                       },
                                       {}, this);
    // Makes a card from two sources: the lead in the model and the m_busy set beside it. The model
    // knows nothing of m_busy, which is why setStatus calls refreshCards() after each change to
    // the set.
    m_list = new CardList(QStringLiteral("leadsList"), m_model, [this](const QModelIndex &index) {
        const Lead &lead = m_model->at(index.row());
        const Status status = statusOf(lead.status);
        CardContent card;
        card.lines = {{lead.name, 15, ink, 100, true}, {lead.phone, 13, slate}};
        if (!lead.productInterest.isEmpty())
            card.lines.append({QStringLiteral("Interested in: ") + lead.productInterest, 13, ink});
        if (!lead.message.isEmpty())
            card.lines.append({lead.message, 13, ink, 120});
        card.pill = CardPill{status.label, leadTint(status.colour), status.colour};
        card.actions = {{QStringLiteral("call"), QStringLiteral("📞 Call"), CardAction::Place::fill, indigo, 0, indigo},
                        {QStringLiteral("whatsapp"), QStringLiteral("💬 WhatsApp"), CardAction::Place::fill, green, 0,
                         green}};
        // While a change of this lead runs, a line of text takes the place of the status buttons,
        // so the card offers no second move. Call and WhatsApp stay usable.
        if (m_busy.contains(lead.id)) {
            card.below = {{QStringLiteral("Updating…"), 12, slate}};
        } else {
            for (const QString &next : nextStatuses(lead.status)) {
                const Status s = statusOf(next);
                // The action's name carries the target after the prefix, as in "status:lost".
                // act() cuts the prefix off again, so both places must use the same one.
                card.actions.append({QStringLiteral("status:") + next, s.label, CardAction::Place::start, s.colour,
                                     leadTint(s.colour), 0, QStringLiteral("Mark as ") + s.label});
            }
        }
        return card;
    });
    connect(m_list, &CardList::actionTriggered, this, &LeadsScreen::act);

    auto *empty = new EmptyState(
        QStringLiteral("📇"), QStringLiteral("No leads yet"),
        QStringLiteral("Once someone fills in the \"Get in Touch\" form on your business page, they'll show up here."));
    empty->setObjectName(QStringLiteral("leadsEmpty"));
    m_state = new ListStateView(m_list, empty);
    m_state->setFailedForm(ListStateView::FailedForm::retryButton);
    // A lambda that captures this reference refers to the SharedData object itself, not to the
    // local name, so it stays usable after the constructor returns for as long as that object
    // lives.
    SharedData &data = m_data;
    const auto reload = [&data] { marketing::leadsList(data).invalidate(); };
    connect(m_state, &ListStateView::retryRequested, this, reload);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("marketingColumn"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(14, 14, 14, 0);
    columnLayout->addWidget(m_state);
    page->setBody(new DesktopMaxWidth(column, maxWidth));
    addPullToRefresh(this, page->body(), reload)->setObjectName(QStringLiteral("marketingRefreshAction"));
    layout->addWidget(page);

    auto &leads = marketing::leadsList(data);
    // Connected before ensure(), so that a change signalled while it runs is not missed. The
    // direct call at the end draws a list that was loaded earlier and may have nothing new to
    // signal.
    connect(&leads, &SharedValue::changed, this, &LeadsScreen::showLeads);
    leads.ensure();
    showLeads();
}

// Picks the view from the load status. Loading takes over only while there is no value yet, so a
// reload leaves the present cards in view; a failure replaces them even when an older value
// exists.
void LeadsScreen::showLeads()
{
    auto &leads = marketing::leadsList(m_data);
    if (leads.status() == LoadStatus::loading && !leads.hasValue()) {
        m_state->showLoading();
        return;
    }
    if (leads.status() == LoadStatus::failed) {
        m_state->showFailed(leads.error());
        return;
    }
    // The rows are counted after apply(), so the state view is told the new number and not that of
    // the list before.
    m_model->apply(leads.current());
    m_state->showRows(m_model->rowCount());
}

void LeadsScreen::act(int row, const QString &action)
{
    // The row arrives with a signal and is checked against the model as it is now, since at()
    // needs a row that exists.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy and not a reference into the model, so the lead stays whole whatever happens to the
    // rows while the action is handled.
    const Lead lead = m_model->at(row);
    if (action == QLatin1String("call")) {
        // Nothing is shown when the machine cannot place calls.
        (void)platform::launcher().open(whatsapp::telephoneLink(lead.phone));
    } else if (action == QLatin1String("whatsapp")) {
        (void)platform::launcher().open(whatsapp::directLink(lead.phone));
    } else if (action.startsWith(QLatin1String("status:"))) {
        // Drops the seven characters of "status:", so "status:contacted" leaves "contacted".
        setStatus(lead, action.mid(7));
    }
}

// Marks the lead as busy, sends the new status and lifts the mark on success and failure alike. A
// second change of the same lead is dropped while the first one runs. The lead in the model is not
// edited here: its new status comes with the next read of the list.
void LeadsScreen::setStatus(const Lead &lead, const QString &status)
{
    if (m_busy.contains(lead.id))
        return;
    ApiClient &api = *m_args.api;
    SharedData &data = m_data;
    m_busy.insert(lead.id);
    m_list->refreshCards();
    // Each card's change runs on its own: two cards may change at once.
    auto *anchor = new QWidget(this);
    // The hidden widget stands for this one change in runAction. It is a child of the screen and
    // is destroyed with it, so a null self after the await also tells that the screen is gone.
    anchor->hide();
    // The lead and the status are captured by value, because the parameters are references that
    // need not outlive this call, while the coroutine goes on after it.
    runAction(anchor, [this, lead, status, &api, &data](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString id = lead.id;
        // The failure is stored instead of thrown on, so that the clean-up below is written once
        // and runs for both outcomes before the toast.
        std::exception_ptr failure;
        try {
            co_await api.updateLeadStatusRemote(id, status);
        } catch (...) {
            failure = std::current_exception();
        }
        // Comes before the check of self: the shared list does not belong to this page and has to
        // be read again even if the page was closed during the call.
        if (!failure)
            marketing::leadsList(data).invalidate(); // the hub's count of new leads follows
        if (!self)
            co_return;
        // The mark goes before the redraw, or the card would be drawn with "Updating…" once more.
        m_busy.remove(id);
        m_list->refreshCards();
        // Each change makes its own anchor, which would otherwise stay until the page closes.
        // Deletion is put off to the event loop because the coroutine is still running on its
        // behalf.
        self->deleteLater();
        if (failure)
            TovraToast::show(this, marketing::friendlyNetworkError(failure), ToastType::Error);
    });
}

// ---------------------------------------------------------------------------

const QList<LeadsScreen::Status> &MarketingServiceRequestScreen::requestStatuses()
{
    // Uses the leads' Status type so that statusIn can search this table too. A request with a
    // value not listed here gets a grey pill with the raw value on it.
    static const QList<LeadsScreen::Status> list{{"pending", "Pending", amber},
                                                 {"in_progress", "In Progress", sky},
                                                 {"completed", "Completed", green},
                                                 {"cancelled", "Cancelled", grey}};
    return list;
}

// Lays out the form above the earlier requests. m_requests starts as an empty layout inside the
// column, and showRequests fills it at the very end, once it has its place.
MarketingServiceRequestScreen::MarketingServiceRequestScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("serviceRequestScreen"));
    marketingui::scope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScreenPage(QStringLiteral("Get Help Setting Up"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { Router::answer(this); });

    // Set by scrollingColumn to the layout inside the scroll area; it is null until that call, so
    // widgets can be added only afterwards.
    QVBoxLayout *column = nullptr;
    SharedData &data = m_data;
    QScrollArea *scroll = marketingui::scrollingColumn(this, maxWidth, &column,
                                                       [&data] { marketing::refreshMarketing(data); });
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("setupBox"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 14, 16, 14);
    boxLayout->addWidget(ui::label(QStringLiteral("Tovra Marketing Setup Package"), QStringLiteral("setupTitle")));
    auto *text = ui::label(QStringLiteral("Our team can create your Facebook Page, Instagram Business account, and set "
                                          "up WhatsApp Business for you — plus prepare your first marketing posts. Tell "
                                          "us what you need and we'll reach out."),
                           QStringLiteral("setupText"));
    text->setWordWrap(true);
    boxLayout->addWidget(text);
    column->addWidget(box);
    column->addWidget(ui::label(QStringLiteral("What would you like help with?"), QStringLiteral("fieldLabel")));
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("requestNotes"));
    // Tab moves the focus on to the next widget instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    // Four lines of the present font plus 20 pixels: a line spacing of 17 gives 17 * 4 + 20 = 88.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 4 + 20);
    column->addWidget(m_notes);
    m_send = new AppButton(QStringLiteral("Request Setup Help"));
    m_send->setObjectName(QStringLiteral("requestSetupButton"));
    connect(m_send, &QPushButton::clicked, this, &MarketingServiceRequestScreen::submit);
    column->addWidget(m_send);
    column->addWidget(marketingui::section(QStringLiteral("YOUR REQUESTS")));
    m_requests = new QVBoxLayout;
    m_requests->setSpacing(10);
    column->addLayout(m_requests);
    column->addStretch(1);
    page->setBody(scroll);
    layout->addWidget(page);

    auto &requests = marketing::serviceRequestsList(data);
    connect(&requests, &SharedValue::changed, this, &MarketingServiceRequestScreen::showRequests);
    requests.ensure();
    showRequests();
}

// Empties the layout and builds its contents anew at each change. The clearing comes first, so
// that each early return below leaves just one widget: the loading line, the retry button or the
// empty state.
void MarketingServiceRequestScreen::showRequests()
{
    auto &requests = marketing::serviceRequestsList(m_data);
    ui::clearLayout(m_requests);
    // A reload with a value at hand does not stop here and goes on to show the requests already
    // known.
    if (requests.status() == LoadStatus::loading && !requests.hasValue()) {
        auto *loading = ui::label(QStringLiteral("Loading…"), QStringLiteral("cardHint"));
        loading->setAlignment(Qt::AlignCenter);
        m_requests->addWidget(loading);
        return;
    }
    if (requests.status() == LoadStatus::failed) {
        auto *retry = new QPushButton(marketing::withTapToRetry(requests.error()));
        retry->setObjectName(QStringLiteral("listFailureLink"));
        retry->setCursor(Qt::PointingHandCursor);
        SharedData &data = m_data;
        connect(retry, &QPushButton::clicked, this, [&data] { marketing::serviceRequestsList(data).invalidate(); });
        m_requests->addWidget(retry);
        return;
    }
    if (requests.current().isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("🤝"), QStringLiteral("No requests yet"),
                                     QStringLiteral("Your setup requests will show up here."));
        empty->setObjectName(QStringLiteral("requestsEmpty"));
        m_requests->addWidget(empty);
        return;
    }
    for (const MarketingServiceRequestModel &request : requests.current()) {
        // Filled in by marketingui::card with the layout inside the new frame; the rows of the
        // card go there, while the frame itself goes into m_requests.
        QVBoxLayout *cardLayout = nullptr;
        QFrame *card = marketingui::card(QStringLiteral("requestCard"), &cardLayout);
        auto *top = new QHBoxLayout;
        const LeadsScreen::Status status = statusIn(requestStatuses(), request.status);
        auto *pill = new marketingui::TintLabel(status.label, status.colour, tint12);
        pill->setObjectName(QStringLiteral("requestStatus"));
        top->addWidget(pill);
        top->addStretch(1);
        top->addWidget(ui::label(formatDate(request.createdAt), QStringLiteral("cardDate")));
        cardLayout->addLayout(top);
        if (!request.notes.isEmpty()) {
            auto *notes = ui::label(request.notes, QStringLiteral("cardLine"));
            notes->setWordWrap(true);
            cardLayout->addWidget(notes);
        }
        if (!request.assignedStaffName.isEmpty())
            cardLayout->addWidget(
                ui::label(QStringLiteral("Handled by ") + request.assignedStaffName, QStringLiteral("cardHint")));
        m_requests->addWidget(card);
    }
}

// Sends the notes and keeps the button's words in step with the call. The notes are cleared only
// after success, so a failed request can be sent again without typing it anew. Blank notes go out
// as an empty text.
void MarketingServiceRequestScreen::submit()
{
    ApiClient &api = *m_args.api;
    SharedData &data = m_data;
    runAction(
        this,
        [this, &api, &data](QPointer<QWidget> self) -> QCoro::Task<> {
            m_send->setText(QStringLiteral("Sending…"));
            // Read before the await, so what is typed while the request is on its way is not part
            // of it.
            const QJsonObject body{{QStringLiteral("notes"), m_notes->toPlainText().trimmed()}};
            try {
                co_await api.createMarketingServiceRequest(body);
            } catch (...) {
                // Worked out inside the catch block, where the exception is still the current one.
                // The button is reset only if the page is there, but the AppError goes on to
                // runAction either way.
                const QString sentence = marketing::friendlyNetworkError();
                if (self)
                    m_send->setText(QStringLiteral("Request Setup Help"));
                throw AppError(sentence);
            }
            // Done ahead of the check of self, because the shared lists need the new request even
            // when the page has closed.
            marketing::refreshMarketing(data);
            if (!self)
                co_return;
            m_notes->clear();
            m_send->setText(QStringLiteral("Request Setup Help"));
            TovraToast::show(this, QStringLiteral("Request sent — our team will reach out to you."),
                             ToastType::Success);
        },
        m_send);
}
