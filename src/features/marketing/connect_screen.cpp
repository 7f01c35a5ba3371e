/*
 * Shows businesses near the user, with a search field, category tiles and a button to the chat.
 * The constructor builds every widget once and then starts bootstrap(), which obtains a position
 * and hands over to search(). Results and failures come back through setState(), which picks one
 * of three stacked pages. Searches may overlap, so each carries a serial number and only the
 * newest may change the screen. The coroutines hold a QPointer to the screen and test it before
 * touching members after a wait, because the screen can be closed meanwhile.
 */
#include "features/marketing/connect_screen.h"

#include "core/api/api_client.h"
#include "core/widgets/action.h"
#include "core/widgets/platform_location.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/marketing/connect_rules.h"
#include "features/marketing/listing_card.h"
#include "features/marketing/marketing_style.h"
#include "features/marketing/marketing_widgets.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace marketingStyle;

ConnectScreen::ConnectScreen(const ScreenArgs &args, QWidget *parent) : QWidget(parent), m_args(args)
{
    setObjectName(QStringLiteral("connectScreen"));
    marketingui::scope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScreenPage(QStringLiteral("Tovra Connect"), this);
    page->setBarVisible(false);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("connectBody"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    // The header.
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("connectHeader"));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(18, 16, 18, 16);
    headerLayout->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *logo = new marketingui::TintLabel(QStringLiteral("🔎"), amber, 255);
    logo->setSquare(44, 12, 22);
    titleRow->addWidget(logo);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(ui::label(QStringLiteral("Tovra Connect"), QStringLiteral("connectTitle")));
    titles->addWidget(ui::label(QStringLiteral("Discover trusted businesses near you"), QStringLiteral("connectSubtitle")));
    titleRow->addLayout(titles, 1);
    auto *business = new QPushButton(QStringLiteral("Have a\nbusiness?"));
    business->setObjectName(QStringLiteral("haveBusinessButton"));
    business->setCursor(Qt::PointingHandCursor);
    // The router is looked up at the click: the one from the arguments comes first, then whatever
    // Router::of() finds, and with neither the click does nothing.
    connect(business, &QPushButton::clicked, this, [this] {
        if (Router *router = m_args.router ? m_args.router : Router::of(this))
            router->push(QStringLiteral("/landing"));
    });
    titleRow->addWidget(business);
    headerLayout->addLayout(titleRow);
    auto *searchRow = new QFrame;
    searchRow->setObjectName(QStringLiteral("connectSearchBox"));
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(12, 2, 4, 2);
    searchLayout->addWidget(ui::label(QStringLiteral("🔍"), QStringLiteral("connectSearchIcon")));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("connectSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search businesses or services…"));
    searchLayout->addWidget(m_search, 1);
    m_go = new QToolButton;
    m_go->setObjectName(QStringLiteral("connectSearchGo"));
    m_go->setText(QStringLiteral("→"));
    m_go->setToolTip(QStringLiteral("Search"));
    // The field starts empty and textChanged fires only on a change, so the button has to be
    // hidden here by hand.
    m_go->hide();
    searchLayout->addWidget(m_go);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_go->setVisible(!text.isEmpty()); });
    connect(m_search, &QLineEdit::returnPressed, this, &ConnectScreen::search);
    connect(m_go, &QToolButton::clicked, this, &ConnectScreen::search);
    headerLayout->addWidget(searchRow);
    bodyLayout->addWidget(header);

    // The order in which pages are added is their index, and showState() relies on it: 0 is
    // loading, 1 the message, 2 the results. Inserting a page elsewhere than at the end means
    // changing the numbers there as well.
    m_stack = new QStackedWidget;
    // Loading.
    auto *loading = ui::label(QStringLiteral("Finding businesses near you…"), QStringLiteral("listFailure"));
    loading->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(loading);
    // A message with its way out.
    auto *message = new QWidget;
    auto *messageLayout = new QVBoxLayout(message);
    messageLayout->addStretch(1);
    m_messageIcon = ui::label(QString(), QStringLiteral("connectMessageIcon"));
    m_messageIcon->setAlignment(Qt::AlignCenter);
    m_messageIcon->setFixedSize(88, 88);
    messageLayout->addWidget(m_messageIcon, 0, Qt::AlignHCenter);
    m_messageTitle = ui::label(QString(), QStringLiteral("connectMessageTitle"));
    m_messageTitle->setAlignment(Qt::AlignCenter);
    messageLayout->addWidget(m_messageTitle);
    m_messageText = ui::label(QString(), QStringLiteral("connectMessageText"));
    m_messageText->setAlignment(Qt::AlignCenter);
    m_messageText->setWordWrap(true);
    messageLayout->addWidget(m_messageText);
    m_messageButton = new QPushButton;
    m_messageButton->setObjectName(QStringLiteral("connectMessageButton"));
    m_messageButton->setCursor(Qt::PointingHandCursor);
    messageLayout->addWidget(m_messageButton, 0, Qt::AlignHCenter);
    messageLayout->addStretch(2);
    // One button serves all message states, so its meaning is decided at the click from m_state.
    // Only needsService leads to the settings; a missing permission and an error both run the
    // whole bootstrap again.
    connect(m_messageButton, &QPushButton::clicked, this, [this] {
        if (m_state != LoadState::needsService) {
            bootstrap();
            return;
        }
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // Where the settings cannot be opened, the way to them is said.
            const QString directions = co_await platform::location().openSettings();
            // The screen may have been closed while the settings call was pending, and everything
            // below needs it alive.
            if (!self)
                co_return;
            if (!directions.isEmpty())
                TovraToast::show(self, directions, ToastType::Info);
            co_await runBootstrap(self);
        });
    });
    m_stack->addWidget(message);

    // The results.
    auto *results = new QWidget;
    auto *resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->setSpacing(0);
    auto *rowScroll = new QScrollArea;
    rowScroll->setObjectName(QStringLiteral("connectCategoryScroll"));
    rowScroll->setFrameShape(QFrame::NoFrame);
    rowScroll->setWidgetResizable(true);
    rowScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowScroll->setFixedHeight(64);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("connectCategoryRow"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(14, 10, 14, 10);
    rowLayout->setSpacing(8);
    // Builds one category tile. The visible caption has its ampersands doubled, so "Grocery &
    // Supermarket" is stored as "Grocery && Supermarket" and drawn with one. The "category"
    // property keeps the unaltered name, because showResults() compares it with m_category; the
    // "All" tile has no name and stores an empty string there.
    const auto addTile = [this, rowLayout](const std::optional<QString> &name, const QString &icon, const QString &label) {
        QString caption = icon + QLatin1Char(' ') + label;
        auto *tile = new QPushButton(caption.replace(QLatin1Char('&'), QStringLiteral("&&"))); // no mnemonic
        tile->setObjectName(QStringLiteral("categoryTile"));
        tile->setProperty("chip", true);
        tile->setProperty("category", name.value_or(QString()));
        tile->setCursor(Qt::PointingHandCursor);
        // With "Pharmacy" chosen, another tap on it passes nullopt and a tap on "Other" passes
        // "Other". The "All" tile passes nullopt whatever is chosen.
        connect(tile, &QPushButton::clicked, this, [this, name] {
            // A second tap on the chosen tile clears the choice.
            selectCategory(name && m_category == name ? std::nullopt : name);
        });
        rowLayout->addWidget(tile);
        m_categoryTiles << tile;
    };
    addTile(std::nullopt, QStringLiteral("▦"), QStringLiteral("All"));
    for (const connectrules::Category &c : connectrules::categories())
        addTile(c.name, c.style.icon, c.name);
    rowScroll->setWidget(row);
    resultsLayout->addWidget(rowScroll);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("connectProgress"));
    // An equal minimum and maximum of 0 makes Qt draw a busy indicator without a percentage, as
    // the search reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_progress->hide();
    resultsLayout->addWidget(m_progress);
    QVBoxLayout *column = nullptr;
    QScrollArea *list = marketingui::scrollingColumn(this, maxWidth, &column);
    m_count = ui::label(QString(), QStringLiteral("connectCount"));
    column->addWidget(m_count);
    m_nothing = new QWidget;
    auto *nothing = new QVBoxLayout(m_nothing);
    auto *nothingIcon = ui::label(QStringLiteral("🏪"), QStringLiteral("connectMessageIcon"));
    nothingIcon->setObjectName(QStringLiteral("nothingNearbyIcon"));
    nothingIcon->setAlignment(Qt::AlignCenter);
    nothingIcon->setFixedSize(88, 88);
    nothing->addWidget(nothingIcon, 0, Qt::AlignHCenter);
    auto *nothingTitle = ui::label(QStringLiteral("Nothing nearby yet"), QStringLiteral("connectMessageTitle"));
    nothingTitle->setObjectName(QStringLiteral("nothingNearbyTitle"));
    nothingTitle->setAlignment(Qt::AlignCenter);
    nothing->addWidget(nothingTitle);
    auto *nothingText = ui::label(QStringLiteral("No listings found in this area for that search. Try a wider search "
                                                 "term or a different category."),
                                  QStringLiteral("connectMessageText"));
    nothingText->setObjectName(QStringLiteral("nothingNearbyText"));
    nothingText->setAlignment(Qt::AlignCenter);
    nothingText->setWordWrap(true);
    nothing->addWidget(nothingText);
    column->addWidget(m_nothing);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    column->addLayout(m_cards);
    column->addStretch(1);
    resultsLayout->addWidget(list, 1);
    m_stack->addWidget(results);
    bodyLayout->addWidget(m_stack, 1);

    page->setBody(body);
    if (args.data)
        page->showFooter(*args.data, args.router);
    layout->addWidget(page);

    // A direct child of the screen and in no layout, so that it floats over the page;
    // resizeEvent() gives it its place.
    auto *ask = new QPushButton(QStringLiteral("✨ Ask Tovra"), this);
    ask->setObjectName(QStringLiteral("askTovraButton"));
    ask->setCursor(Qt::PointingHandCursor);
    ask->adjustSize();
    connect(ask, &QPushButton::clicked, this, [this] {
        if (Router *router = m_args.router ? m_args.router : Router::of(this))
            router->push(QStringLiteral("/connect/chat"));
    });
    ask->raise();
    m_ask = ask;
    // These two calls come last because they reach into the stack, the message labels, the
    // progress bar and the card column, all of which must exist by now.
    showState();
    bootstrap();
}

void ConnectScreen::setState(LoadState state, const QString &error)
{
    // Both members are stored before drawing, since showState() takes no arguments and reads them.
    // Each call replaces the error text too, so an old message does not linger into the next
    // state.
    m_state = state;
    m_error = error;
    showState();
}

void ConnectScreen::showState()
{
    // Loading and ready return with their own page. The other three states fill the shared message
    // page and break, so that the last line of the function brings it to the front.
    switch (m_state) {
    case LoadState::loading:
        m_stack->setCurrentIndex(0);
        return;
    case LoadState::ready:
        m_stack->setCurrentIndex(2);
        showResults();
        return;
    case LoadState::needsPermission:
        m_messageIcon->setText(QStringLiteral("📍"));
        m_messageTitle->setText(QStringLiteral("Location permission needed"));
        m_messageText->setText(QStringLiteral("Tovra Connect uses your location to show nearby businesses and services, "
                                              "and to sort results by distance."));
        m_messageButton->setText(QStringLiteral("Grant permission"));
        break;
    case LoadState::needsService:
        m_messageIcon->setText(QStringLiteral("🚫"));
        m_messageTitle->setText(QStringLiteral("Location is off"));
        m_messageText->setText(QStringLiteral("Turn on location services to find businesses and services near you."));
        m_messageButton->setText(QStringLiteral("Open location settings"));
        break;
    case LoadState::error:
        m_messageIcon->setText(QStringLiteral("📡"));
        m_messageTitle->setText(QStringLiteral("Something went wrong"));
        m_messageText->setText(m_error.isEmpty() ? QStringLiteral("Please try again.") : m_error);
        m_messageButton->setText(QStringLiteral("Retry"));
        break;
    }
    m_stack->setCurrentIndex(1);
}

void ConnectScreen::bootstrap()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> { co_await runBootstrap(self); });
}

// Walks through service, permission and position in that order, and stops at the first one that
// fails with the matching message state. The position is asked for only once permission is
// granted. On success it stores the coordinates and starts the first search, and the loading page
// stays until that search ends.
QCoro::Task<> ConnectScreen::runBootstrap(QPointer<QWidget> self)
{
    setState(LoadState::loading);
    platform::Location &location = platform::location();
    std::optional<platform::Position> position;
    QString failure;
    // Whatever is thrown by any of the location calls is reduced to a text here and reported after
    // the block, where one test for the screen covers both success and failure.
    try {
        const bool enabled = co_await location.isEnabled();
        if (!self)
            co_return;
        if (!enabled) {
            setState(LoadState::needsService);
            co_return;
        }
        platform::LocationPermission permission = co_await location.permission();
        // Only a plain denial leads to a request. Any other value that is not granted goes
        // straight to the permission message without prompting.
        if (permission == platform::LocationPermission::denied)
            permission = co_await location.requestPermission();
        // One test is enough for both waits above, since between them only local variables and the
        // location service are used.
        if (!self)
            co_return;
        if (permission != platform::LocationPermission::granted) {
            setState(LoadState::needsPermission);
            co_return;
        }
        position = co_await location.currentPosition(platform::positionLimit);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!self)
        co_return;
    // Switched-off service and refused permission have already returned, so an empty position
    // means that something was thrown and `failure` holds its text.
    if (!position) {
        setState(LoadState::error, QStringLiteral("Could not get your location. ") + failure);
        co_return;
    }
    m_position = std::make_pair(position->latitude, position->longitude);
    search();
}

void ConnectScreen::selectCategory(const std::optional<QString> &category)
{
    m_category = category;
    search();
}

// Starts a search with the current field text, category and position. Until a position is known it
// does nothing, so pressing Enter or tapping a tile during the first location lookup sends no
// request; the search that follows the lookup picks up those choices.
void ConnectScreen::search()
{
    if (!m_position)
        return;
    // Earlier requests are not cancelled, only outnumbered. If search 1 is still running when
    // search 2 starts, the counter stands at 2, and the answer to 1 is dropped on arrival because
    // 1 differs from 2.
    const quint64 serial = ++m_searchSerial;
    m_searching = true;
    // Called directly instead of through setState(), so the page in front stays while the progress
    // bar and the chosen tile are updated.
    showResults();
    const QString category = m_category.value_or(QString());
    const QString text = m_search->text().trimmed();
    const auto [latitude, longitude] = *m_position;
    // All inputs are read from the screen before the call and handed over, so the request itself
    // does not depend on the screen staying open. The API client goes by reference, so it must
    // outlive the request, and m_args.api must not be null.
    QCoro::connect(runSearch(QPointer<ConnectScreen>(this), serial, category, text, latitude, longitude, *m_args.api),
                   this, [] {});
}

// The strings and the QPointer are taken by value because the coroutine keeps its parameters
// across the wait, when the caller's locals are long gone.
QCoro::Task<> ConnectScreen::runSearch(QPointer<ConnectScreen> self, quint64 serial, QString category, QString text,
                                       double latitude, double longitude, ApiClient &api)
{
    QList<QJsonObject> found;
    bool ok = false;
    // Any exception simply leaves `ok` false, and the user sees one general message whatever the
    // cause.
    try {
        found = co_await api.searchConnectListings(category, text, latitude, longitude);
        ok = true;
    } catch (...) {
    }
    if (!self || serial != self->m_searchSerial)
        co_return; // gone, or a newer search was started
    // Must be cleared before setState(), because showResults() returns early while a search is
    // running and would leave the old cards in place.
    self->m_searching = false;
    if (ok) {
        self->m_results = found;
        self->setState(LoadState::ready);
    } else {
        self->setState(LoadState::error, QStringLiteral("Search failed. Check your connection and try again."));
    }
}

void ConnectScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_ask->adjustSize();
    const int footer = 76;
    // Keeps the button 20 pixels from the right edge and 76 above the bottom. In a screen of 400
    // by 800, a button of 120 by 40 goes to x = 400 - 120 - 20 = 260 and y = 800 - 40 - 76 = 684.
    m_ask->move(width() - m_ask->width() - 20, height() - m_ask->height() - footer);
    m_ask->raise();
}

// Brings the results page in line with m_category, m_searching and m_results. It runs when a
// search starts and again when the screen becomes ready, but the cards are rebuilt only when no
// search is running.
void ConnectScreen::showResults()
{
    for (QPushButton *tile : m_categoryTiles) {
        const QString name = tile->property("category").toString();
        // Without a choice only the tile with the empty name, "All", matches; with "Pharmacy"
        // chosen only the tile of that name does.
        const bool chosen = m_category ? name == *m_category : name.isEmpty();
        tile->setProperty("chosen", chosen);
        // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the tile
        // is unpolished and polished again to make "chosen" visible.
        tile->style()->unpolish(tile);
        tile->style()->polish(tile);
    }
    m_progress->setVisible(m_searching);
    m_count->setVisible(!m_searching && !m_results.isEmpty());
    m_count->setText(connectrules::foundLine(int(m_results.size())));
    // The count and the empty notice exclude each other, and both are hidden during a search, so
    // "Nothing nearby yet" does not flash up before the answer is in.
    m_nothing->setVisible(!m_searching && m_results.isEmpty());
    if (m_searching)
        return; // the earlier results stay under the bar
    // The old cards go first, otherwise each search would append its cards below those of the last
    // one. The new ones follow in the order the service returned them.
    ui::clearLayout(m_cards);
    for (const QJsonObject &listing : m_results)
        m_cards->addWidget(new ListingCard(listing));
}
