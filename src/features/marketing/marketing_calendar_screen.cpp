/*
 * Shows posting suggestions as cards that can be ticked off or lead to a new post, and has the
 * service generate the week's plan. The shared calendar list reaches the page through its changed
 * signal: showEntries fills the model and picks the view. Generating and ticking do not edit the
 * cards; they call the API and then refreshMarketing, and the result comes back by that same path.
 * Two buttons start a generation, one in the empty state and one above the list, and setGenerating
 * switches them together, so both must exist before it runs.
 */
#include "features/marketing/marketing_calendar_screen.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "features/marketing/marketing_lists.h"
#include "features/marketing/marketing_pages.h"
#include "features/marketing/marketing_style.h"
#include "features/marketing/marketing_widgets.h"
#include "shared/models/marketing.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QVBoxLayout>

using namespace marketingStyle;

// Looks the type up in a table built on the first call. An unknown or empty type gets the same
// emoji as "custom", so each card has a glyph.
QString MarketingCalendarScreen::emojiOf(const QString &suggestionType)
{
    static const QHash<QString, QString> emoji{{"best_seller", "🏆"},
                                               {"appreciation", "🙏"},
                                               {"new_stock", "📦"},
                                               {"promo", "🎉"},
                                               {"custom", "📝"}};
    return emoji.value(suggestionType, QStringLiteral("📝"));
}

MarketingCalendarScreen::MarketingCalendarScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("marketingCalendarScreen"));
    marketingui::scope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScreenPage(QStringLiteral("Marketing Calendar"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { Router::answer(this); });

    m_model = new KeyedListModel<MarketingCalendarEntry>([](const MarketingCalendarEntry &e) { return e.id; },
                                                         [](const MarketingCalendarEntry &e, int role) -> QVariant {
                                                             return role == Qt::DisplayRole ? e.suggestionText
                                                                                            : QVariant();
                                                         },
                                                         {}, this);
    m_list = new CardList(QStringLiteral("calendarList"), m_model, [this](const QModelIndex &index) {
        const MarketingCalendarEntry &e = m_model->at(index.row());
        CardContent card;
        card.glyph = emojiOf(e.suggestionType);
        // A done entry is struck through with markup, so the line is rich text and the suggestion
        // is escaped in both cases. Unescaped, a "<" or "&" in it would be read as markup instead
        // of being shown.
        card.lines = {{formatDate(e.date), 11, slate, 100, true},
                      {e.completed ? QStringLiteral("<s>%1</s>").arg(e.suggestionText.toHtmlEscaped())
                                   : e.suggestionText.toHtmlEscaped(),
                       14, ink, 120, true, true}};
        // A done entry offers only the toggle, an open one the create button as well. The toggle
        // has the same name in both states, because toggleDone works out the direction from the
        // entry itself.
        if (e.completed) {
            card.fill = doneFill;
            card.outline = doneBorder;
            card.actions.append({QStringLiteral("toggle"), QStringLiteral("✓"), CardAction::Place::corner, 0xFFFFFFFF,
                                 green, 0, QStringLiteral("Mark as not done")});
        } else {
            card.actions.append({QStringLiteral("create"), QStringLiteral("✨ Create"), CardAction::Place::end, indigo,
                                 0, indigo, QStringLiteral("Make this post")});
            card.actions.append({QStringLiteral("toggle"), QStringLiteral("○"), CardAction::Place::corner, grey, 0,
                                 grey, QStringLiteral("Mark as done")});
        }
        return card;
    });
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        if (action == QLatin1String("toggle"))
            toggleDone(row);
        else if (action == QLatin1String("create"))
            create();
    });

    // The lambda reads m_generate at the click and not here, so it does no harm that the member is
    // set only after the empty state has been made.
    auto *empty = new EmptyState(QStringLiteral("📅"), QStringLiteral("No suggestions yet"),
                                 QStringLiteral("Generate this week's posting plan, built from your real sales and stock."),
                                 QStringLiteral("Generate This Week"), [this] { generateWeek(m_generate); });
    empty->setObjectName(QStringLiteral("calendarEmpty"));
    m_generate = empty->actionButton();
    m_generate->setObjectName(QStringLiteral("generateWeekButton"));

    // The refresh button and the list go into the state view as one widget, so they are shown and
    // hidden together.
    auto *listPage = new QWidget;
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    m_refresh = new AppButton(QStringLiteral("🔄 Refresh This Week"), AppButtonVariant::ghost);
    m_refresh->setObjectName(QStringLiteral("refreshWeekButton"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { generateWeek(m_refresh); });
    listLayout->addWidget(m_refresh);
    listLayout->addWidget(m_list, 1);

    m_state = new ListStateView(listPage, empty);
    // Pulling the page down reads the list again.
    m_state->setFailedForm(ListStateView::FailedForm::pullDown);
    SharedData &data = m_data;
    connect(m_state, &ListStateView::retryRequested, this, [&data] { marketing::refreshMarketing(data); });
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("marketingColumn"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(14, 14, 14, 0);
    columnLayout->addWidget(m_state);
    page->setBody(new DesktopMaxWidth(column, maxWidth));
    addPullToRefresh(this, page->body(), [&data] { marketing::refreshMarketing(data); })
        ->setObjectName(QStringLiteral("marketingRefreshAction"));
    layout->addWidget(page);

    // The signal is connected before ensure() so that no change in between is lost; the call after
    // it draws entries that were already there.
    auto &entries = marketing::calendarList(data);
    connect(&entries, &SharedValue::changed, this, &MarketingCalendarScreen::showEntries);
    entries.ensure();
    showEntries();
}

// The loading view appears only while there is no value yet, so a refresh leaves the cards in
// place. A failure takes over the view even when older entries exist. The rows are counted after
// apply(), so that the number fits the new entries.
void MarketingCalendarScreen::showEntries()
{
    auto &entries = marketing::calendarList(m_data);
    if (entries.status() == LoadStatus::loading && !entries.hasValue()) {
        m_state->showLoading();
        return;
    }
    if (entries.status() == LoadStatus::failed) {
        m_state->showFailed(entries.error());
        return;
    }
    m_model->apply(entries.current());
    m_state->showRows(m_model->rowCount());
}

// Keeps the flag, the words and the enabled state of both buttons in step. Both are set although
// one was clicked, because a finished run can turn an empty list into a filled one and bring the
// other button into view.
void MarketingCalendarScreen::setGenerating(bool on)
{
    m_generating = on;
    m_generate->setText(on ? QStringLiteral("Generating…") : QStringLiteral("Generate This Week"));
    m_refresh->setText(on ? QStringLiteral("Refreshing…") : QStringLiteral("🔄 Refresh This Week"));
    m_generate->setEnabled(!on);
    m_refresh->setEnabled(!on);
}

// Does the same work for either button; the one passed in is only handed on to runAction.
void MarketingCalendarScreen::generateWeek(AppButton *button)
{
    // The flag is shared, so a run started from one button also holds back the other.
    if (m_generating)
        return;
    ApiClient &api = *m_args.api;
    SharedData &data = m_data;
    runAction(
        this,
        [this, &api, &data](QPointer<QWidget> self) -> QCoro::Task<> {
            setGenerating(true);
            try {
                co_await api.generateMarketingCalendar();
            } catch (...) {
                // The sentence is made while the exception is still being handled. The buttons are
                // released only if the page is there, and the AppError leaves the coroutine in
                // both cases.
                const QString sentence = marketing::friendlyNetworkError();
                if (self)
                    setGenerating(false);
                throw AppError(sentence);
            }
            // Comes before the check of self, so the new plan is read even if the page was closed
            // while it was being generated.
            marketing::refreshMarketing(data);
            if (!self)
                co_return;
            setGenerating(false);
            TovraToast::show(this, QStringLiteral("This week's suggestions are ready."), ToastType::Success);
        },
        button);
}

// Sends the opposite of the completed value the entry had at the click: a done entry sends false,
// an open one true.
void MarketingCalendarScreen::toggleDone(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Copied out of the model, because the coroutine needs the id after the await, when the rows
    // may have been replaced.
    const MarketingCalendarEntry entry = m_model->at(row);
    ApiClient &api = *m_args.api;
    SharedData &data = m_data;
    // The lambda captures no this and leaves its QPointer unused: after the await it touches only
    // the shared data, so it can finish without the page.
    runAction(m_list, [entry, &api, &data](QPointer<QWidget>) -> QCoro::Task<> {
        const QJsonObject change{{QStringLiteral("completed"), !entry.completed}};
        try {
            co_await api.patchCalendarEntry(entry.id, change);
        } catch (...) {
            throw AppError(marketing::friendlyNetworkError());
        }
        // The card changes when the list has been read again.
        marketing::refreshMarketing(data);
    });
}

void MarketingCalendarScreen::create()
{
    // A null page opens nothing. The answer of an opened page is dropped by the empty handler, so
    // nothing is refreshed from here when it closes.
    if (QWidget *page = marketing::makePage(QStringLiteral("Create a Post"), m_args))
        QCoro::connect(Router::openPage(this, page), this, [](const QVariant &) {});
}
