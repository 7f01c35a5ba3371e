/*
 * Builds the page with two cards and carries one choice from the tap to the next screen. A card
 * only reports a tap by signal; the screen's choose() asks the ModeChoice rules whether it counts,
 * locks both cards, stores the mode through the app state and then asks the router for the mode's
 * route. A failed store undoes the lock and lets the error go on to runAction(). An event filter
 * on the cards decides separately who holds the keyboard focus.
 */
#include "features/start/mode_choice_screen.h"

#include "core/providers/app_state.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "features/start/start_style.h"
#include "features/start/logo_tile.h"
#include "features/start/start_page.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QTimer>
#include <QPointer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>


namespace {
Q_LOGGING_CATEGORY(lcModeChoice, "tovra.modechoice")
} // namespace

// A mode other than "connect" goes to the landing, an unknown one included.
QString ModeChoice::routeFor(const QString &mode)
{
    return mode == QStringLiteral("connect") ? QStringLiteral("/connect") : QStringLiteral("/landing");
}

bool ModeChoice::choose(const QString &mode)
{
    if (m_chosen)
        return false;
    m_chosen = mode;
    return true;
}

ModeCard::ModeCard(const QString &icon, const QString &title, const QString &description, QWidget *parent)
    : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Tab and a click can both give the card the focus; a QFrame takes none by itself, and
    // keyPressEvent() would then not be reached.
    setFocusPolicy(Qt::StrongFocus);
    // The texts sit in child labels, so the card itself needs a name and description for a screen
    // reader.
    setAccessibleName(title);
    setAccessibleDescription(description);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(14);

    auto *iconLabel = new QLabel(icon, this);
    iconLabel->setObjectName(QStringLiteral("modeCardIcon"));
    iconLabel->setFixedSize(48, 48);
    iconLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(iconLabel, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("modeCardTitle"));
    auto *descriptionLabel = new QLabel(description, this);
    descriptionLabel->setObjectName(QStringLiteral("modeCardText"));
    descriptionLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);
    row->addLayout(texts, 1);

    m_arrow = new QLabel(QStringLiteral("›"), this);
    m_arrow->setObjectName(QStringLiteral("startFootnote"));
    QFont arrowFont = m_arrow->font();
    arrowFont.setPixelSize(24);
    m_arrow->setFont(arrowFont);
    m_ring = new ProgressRing(18, this);
    // Arrow and ring share the right end: a hidden widget takes no room in the layout, so
    // setBusy() swaps them by visibility alone.
    m_ring->hide();
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
}

void ModeCard::setBusy(bool busy)
{
    m_busy = busy;
    m_arrow->setVisible(!busy);
    m_ring->setVisible(busy);
}

void ModeCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the card and let go outside is no tap.
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}

void ModeCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        // A key held down repeats; the repeats are taken here but emit nothing, so one long press
        // is one tap.
        if (isEnabled() && !event->isAutoRepeat())
            emit tapped();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

ModeChoiceScreen::ModeChoiceScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_router(args.router), m_appState(args.appState)
{
    auto *page = new StartPage(this);
    QVBoxLayout *column = page->column();

    column->addSpacing(48);
    column->addWidget(new LogoTile(startStyle::modeLogoSize, startStyle::modeLogoRadius, startStyle::modeLetterSize, page), 0,
                      Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(StartPage::label(QStringLiteral("Welcome to Tovra"), startStyle::modeTitleSize, QFont::Black,
                                       QStringLiteral("startName"), page));
    column->addSpacing(6);
    column->addWidget(StartPage::label(QStringLiteral("How would you like to use Tovra today?"), 14, QFont::Normal,
                                       QStringLiteral("startSubtitle"), page));
    column->addStretch(1);

    m_business = new ModeCard(QStringLiteral("🏪"), QStringLiteral("Manage My Business"),
                              QStringLiteral("Track stock, sales, credit, and staff — built for shop and service owners."), page);
    m_business->setObjectName(QStringLiteral("businessModeCard"));
    m_business->setProperty("mode", QStringLiteral("business"));
    m_connect = new ModeCard(QStringLiteral("🔎"), QStringLiteral("Find a Business or Service"),
                             QStringLiteral("Search pharmacies, shops, and services near you — free, no account needed."), page);
    m_connect->setObjectName(QStringLiteral("connectModeCard"));
    m_connect->setProperty("mode", QStringLiteral("connect"));
    column->addWidget(m_business);
    column->addSpacing(14);
    column->addWidget(m_connect);
    column->addStretch(1);
    column->addWidget(StartPage::label(QStringLiteral("You can switch anytime from the home screen."), 12, QFont::Normal,
                                       QStringLiteral("startFootnote"), page));
    column->addSpacing(24);

    setTabOrder(m_business, m_connect);
    connect(m_business, &ModeCard::tapped, this, [this] { choose(QStringLiteral("business")); });
    connect(m_connect, &ModeCard::tapped, this, [this] { choose(QStringLiteral("connect")); });

    startFrame(this, page);
    // The screen itself holds the keys when it opens: a card given them
    // then would show no ring (nothing chose it yet), and the first Tab
    // would seem to skip it. Tab reaches the first card, Backtab the last.
    // A window that becomes active with no focus gives it to the first card
    // of its own accord: the screen takes it back until a key chose a card.
    m_business->installEventFilter(this);
    m_connect->installEventFilter(this);
}

// Follows how a card got the focus, while the event still reaches the card. A Tab, Backtab or
// shortcut sets m_keysUsed, which ends the watching for good; a focus given by the window or by
// code is handed back to the screen; a mouse click matches neither case and leaves the focus on
// the card.
bool ModeChoiceScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && !m_keysUsed) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
            m_keysUsed = true;
        } else if (reason == Qt::ActiveWindowFocusReason || reason == Qt::OtherFocusReason) {
            // Waits for the event loop, as the focus change is still under way inside this event.
            // The test is repeated there because a Tab may have come in between.
            QTimer::singleShot(0, this, [this] {
                if (!m_keysUsed && (m_business->hasFocus() || m_connect->hasFocus()))
                    setFocus(Qt::OtherFocusReason);
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ModeChoiceScreen::choose(const QString &mode)
{
    if (!m_choice.choose(mode))
        return;
    m_business->setEnabled(false);
    m_connect->setEnabled(false);
    ModeCard *card = mode == QStringLiteral("connect") ? m_connect : m_business;
    card->setBusy(true);
    if (!m_appState)
        return;
    // The task gets self as a QPointer, which turns null when the widget is destroyed. Storing the
    // mode may move the window on, so self is tested after that call before a member or a card is
    // touched.
    runAction(this, [this, mode, card](QPointer<QWidget> self) -> QCoro::Task<void> {
        try {
            m_appState->setAppModeChoice(mode);
        } catch (...) {
            // Nothing was stored: the cards take a tap again, and the
            // action's toast says what went wrong.
            qCWarning(lcModeChoice) << "storing the mode choice failed";
            if (self) {
                // Without this the choice would still count as made, and a tap on the enabled
                // cards would do nothing.
                m_choice.clear();
                card->setBusy(false);
                m_business->setEnabled(true);
                m_connect->setEnabled(true);
            }
            throw;
        }
        // The new state may already have moved the window on.
        if (self && m_router && m_router->currentScreen() == this)
            m_router->go(ModeChoice::routeFor(mode));
        // Nothing here is awaited, so this statement is what makes the lambda a coroutine, as its
        // Task return type needs.
        co_return;
    });
}
