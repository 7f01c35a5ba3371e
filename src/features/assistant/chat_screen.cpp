/*
 * Runs the assistant's chat: a list of message bubbles, suggestion chips and an input field. Once
 * the event loop runs, addWelcome reads the figures and adds a greeting; a typed text or a chip
 * goes through send, which adds the user's bubble, shows the typing entry, waits, reads the
 * figures anew and adds the answer. m_typing lets one message through at a time, and m_followEnd
 * says whether the view keeps to the newest row. The reads are coroutines that can outlast the
 * screen, so a guarded pointer is tested after a wait before members are touched.
 */
#include "features/assistant/chat_screen.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/ui_helpers.h"
#include "features/assistant/assistant_answers.h"
#include "features/assistant/assistant_style.h"
#include "features/home/home_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/dashboard_records.h"
#include "shared/models/server_records.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcChat, "tovra.assistant.chat")

// Three grey dots that fade in and out, one after another, while the
// assistant "types"; the clock stops with the widget.
class TypingDots : public QWidget
{
public:
    explicit TypingDots(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("typingDots"));
        setFixedSize(3 * assistantStyle::dotSize + 2 * assistantStyle::dotGap, assistantStyle::dotSize);
        m_clock.start();
        m_tick.setInterval(assistantStyle::dotFrameMs);
        // The tick only asks for a repaint; paintEvent works the opacity out from m_clock, so a
        // late tick does not slow the fade.
        connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_tick.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QEasingCurve curve(QEasingCurve::InOutQuad);
        const qint64 elapsed = m_clock.elapsed();
        for (int i = 0; i < 3; ++i) {
            // Each dot runs 150 ms behind the one before. The floor of 0 keeps a later dot
            // invisible until its turn and stops a negative time from reaching the remainder
            // below.
            const qint64 t = std::max<qint64>(0, elapsed - i * assistantStyle::dotStaggerMs);
            const qint64 half = assistantStyle::dotHalfCycleMs;
            // One cycle is 1,600 ms: the phase climbs from 0 towards 2, and the next line folds
            // the second half back. At 1,000 ms the first dot has phase 1.25, folded to 0.75,
            // which the curve turns into an opacity of 0.875.
            const double phase = double(t % (2 * half)) / double(half); // 0..2
            const double opacity = curve.valueForProgress(phase <= 1 ? phase : 2 - phase);
            QColor colour = QColor::fromRgba(theme::hint);
            colour.setAlphaF(float(opacity));
            p.setBrush(colour);
            p.drawEllipse(i * (assistantStyle::dotSize + assistantStyle::dotGap), 0, assistantStyle::dotSize,
                          assistantStyle::dotSize);
        }
    }

private:
    QElapsedTimer m_clock;
    QTimer m_tick;
};

// The style sheet rounds these badges by 14 px, half of the 28 px side set here, which makes them
// circles; the two sizes must change together.
QLabel *chatBadge(const QString &text, const QString &name)
{
    auto *badge = ui::label(text, name);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(assistantStyle::badgeSize, assistantStyle::badgeSize);
    return badge;
}

} // namespace

ChatScreen::ChatScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_store(*args.store)
{
    setObjectName(QStringLiteral("chatScreen"));
    // A subclass of QWidget paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    m_page = new ScreenPage(QStringLiteral("Tovra Agent"), this);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("chatBody"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Who answers: the agent's badge, and that it is always there.
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("chatHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 8, 16, 8);
    headerRow->setSpacing(10);
    headerRow->addWidget(chatBadge(QStringLiteral("🤖"), QStringLiteral("agentBadge")));
    auto *who = new QVBoxLayout;
    who->setSpacing(0);
    who->addWidget(ui::label(QStringLiteral("Tovra Agent"), QStringLiteral("agentName")));
    who->addWidget(ui::label(QStringLiteral("<span style=\"color:#10B981\">●</span> Always available · Pidgin OK"),
                             QStringLiteral("agentStatus")));
    headerRow->addLayout(who, 1);
    layout->addWidget(header);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("chatColumn"));
    m_list = new QVBoxLayout(column);
    m_list->setContentsMargins(16, 16, 16, 16);
    m_list->setSpacing(8);
    // Takes the spare height above the first row, so a few messages sit at the bottom, next to the
    // input.
    m_list->addStretch(1);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("chatMessages"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(new DesktopMaxWidth(column, theme::desktopWidth));
    layout->addWidget(m_scroll, 1);
    // A new row may grow whenever it is laid out (late on a busy computer):
    // after a message the slide, then the bar, follow the range to its new
    // end until the user moves the bar (wheel, keys or drag).
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (!m_followEnd)
            return;
        if (m_slide)
            m_slide->setEndValue(max);
        else
            bar->setValue(max);
    });
    // Qt emits this for the user's own moves, not for setValue or a change of the value property,
    // so the slide does not cancel itself.
    connect(bar, &QScrollBar::actionTriggered, this, [this] {
        m_followEnd = false;
        if (m_slide)
            m_slide->stop();
    });

    // The suggestions, each sending its own text.
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("chipRow"));
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(16, 6, 16, 6);
    chipRow->setSpacing(8);
    for (const QString &text : assistant::suggestions()) {
        auto *chip = new QPushButton(text);
        chip->setObjectName(QStringLiteral("suggestionChip"));
        chip->setAccessibleName(text);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, text] { send(text); });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    auto *chipScroll = new QScrollArea;
    chipScroll->setObjectName(QStringLiteral("chipScroll"));
    chipScroll->setWidget(chips);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setFixedHeight(chips->sizeHint().height() + assistantStyle::chipScrollRoom);
    layout->addWidget(chipScroll);

    auto *inputBar = new QFrame;
    inputBar->setObjectName(QStringLiteral("chatInputBar"));
    auto *inputRow = new QHBoxLayout(inputBar);
    inputRow->setContentsMargins(16, 8, 16, 10);
    inputRow->setSpacing(8);
    m_input = new QLineEdit;
    m_input->setObjectName(QStringLiteral("chatInput"));
    m_input->setPlaceholderText(QStringLiteral("Ask anything in English or Pidgin…"));
    connect(m_input, &QLineEdit::returnPressed, this, [this] { send(); });
    inputRow->addWidget(m_input, 1);
    m_send = new QPushButton(QStringLiteral("➤"));
    m_send->setObjectName(QStringLiteral("chatSend"));
    m_send->setToolTip(QStringLiteral("Send"));
    m_send->setFixedSize(assistantStyle::sendSize, assistantStyle::sendSize);
    connect(m_send, &QPushButton::clicked, this, [this] { send(); });
    inputRow->addWidget(m_send);
    layout->addWidget(inputBar);

    m_page->setBody(body);
    m_page->showFooter(m_data, args.router);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);
    setFocusProxy(m_input);

    // The welcome sums the day up once the screen stands.
    QTimer::singleShot(0, this, [this] { addWelcome(); });
}

ChatScreen::~ChatScreen() = default;

// Reads the records from the store, then takes the shared lists, then does the sums on a worker.
// It returns zeroed figures when there is no business, when the screen has gone after the first
// wait or when a std::exception is thrown, so callers get no sign of failure and must test their
// own pointer.
QCoro::Task<assistant::ChatFigures> ChatScreen::readFigures()
{
    QPointer<ChatScreen> self(this);
    assistant::ChatFigures figures;
    // This reference is used only up to the first wait; the later steps go back to m_data, where
    // the business may have changed meanwhile.
    const std::optional<Business> &business = m_data.businessProvider();
    if (!business)
        co_return figures;
    try {
        DashboardRequest request = home::dashboardRequest(business->id, m_data.effectiveLocationIdProvider(), true);
        DashboardRecords records = co_await m_store.getDashboardRecordsOffThread(std::move(request));
        if (!self)
            co_return figures;
        const bool restaurant = self->m_data.businessProvider() &&
                                self->m_data.businessProvider()->type == QStringLiteral("restaurant");
        // The lists are copied here and captured by value, so the worker has its own and reads
        // nothing from m_data.
        const QList<InventoryItem> items = self->m_data.scopedInventoryProvider().value();
        const QList<Customer> customers = self->m_data.customersProvider().value();
        const QList<MenuBatchValue> menuBatches =
            restaurant ? self->m_data.allMenuBatchesProvider().value() : QList<MenuBatchValue>();
        auto work = [records = std::move(records), items, customers, menuBatches] {
            return assistant::chatFigures(records, items, customers, menuBatches);
        };
        figures = co_await onWorker(std::move(work));
    } catch (const std::exception &error) {
        // Unread figures count as nothing: the answer speaks of zeros.
        qCWarning(lcChat) << "the figures could not be read:" << error.what();
    }
    co_return figures;
}

QCoro::Task<void> ChatScreen::addWelcome()
{
    QPointer<ChatScreen> self(this);
    const assistant::ChatFigures figures = co_await readFigures();
    if (!self)
        co_return;
    const std::optional<AppUser> &user = m_data.currentUserProvider();
    const std::optional<QString> name = user ? std::optional<QString>(user->name) : std::nullopt;
    append(assistant::welcome(figures, name), false);
}

void ChatScreen::send(const QString &given)
{
    // A chip hands over its text; an empty argument means the field is to be read. Trimming comes
    // before the test below, so spaces alone count as nothing.
    const QString text = (given.isEmpty() ? m_input->text() : given).trimmed();
    // While a reply is pending a new message is refused before the field is cleared, so what was
    // typed stays there.
    if (text.isEmpty() || m_typing)
        return;
    m_input->clear();
    append(text, true);
    setTyping(true);
    runAction(this, [this, text](QPointer<QWidget> self) -> QCoro::Task<void> {
        const std::chrono::milliseconds delay(assistant::replyDelayMs(text));
        co_await QCoro::sleepFor(delay);
        if (!self)
            co_return;
        // Read anew for each message, after the pause, so the answer can count sales recorded
        // since the last one.
        const assistant::ChatFigures figures = co_await readFigures();
        if (!self)
            co_return;
        // The answer goes in first, above the typing entry, and only then is the entry removed.
        // Without the second call m_typing would stay set and send would turn every later message
        // away.
        append(assistant::respond(text, figures), false);
        setTyping(false);
    });
}

void ChatScreen::append(const QString &text, bool fromUser)
{
    m_messages.append({text, fromUser});
    auto *row = new QWidget;
    row->setObjectName(fromUser ? QStringLiteral("userRow") : QStringLiteral("assistantRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *bubble = ui::label(text, fromUser ? QStringLiteral("userBubble") : QStringLiteral("assistantBubble"));
    bubble->setWordWrap(true);
    // Otherwise QLabel would guess the format, and a message with tags in it could be drawn as
    // rich text.
    bubble->setTextFormat(Qt::PlainText);
    bubble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (fromUser) {
        const std::optional<AppUser> &user = m_data.currentUserProvider();
        line->addStretch(1);
        line->addWidget(bubble);
        line->addWidget(chatBadge(getInitials(user ? user->name : QString()), QStringLiteral("userBadge")), 0,
                        Qt::AlignBottom);
    } else {
        line->addWidget(chatBadge(QStringLiteral("AI"), QStringLiteral("aiBadge")), 0, Qt::AlignBottom);
        line->addWidget(bubble);
        line->addStretch(1);
    }
    // Messages go above the typing entry, which stays last.
    const int at = m_typingRow ? m_list->indexOf(m_typingRow) : m_list->count();
    // With the stretch, two messages and the typing entry in the list, the entry is at index 3;
    // the new row takes 3 and the entry moves to 4. Without an entry the row goes to the end.
    m_list->insertWidget(at, row);
    fitBubbles();
    scrollToBottom();
    emit messageAdded();
}

void ChatScreen::setTyping(bool on)
{
    m_typing = on;
    if (on && !m_typingRow) {
        m_typingRow = new QWidget;
        m_typingRow->setObjectName(QStringLiteral("typingRow"));
        auto *line = new QHBoxLayout(m_typingRow);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(chatBadge(QStringLiteral("AI"), QStringLiteral("aiBadge")));
        auto *bubble = new QFrame;
        bubble->setObjectName(QStringLiteral("typingBubble"));
        auto *inside = new QHBoxLayout(bubble);
        inside->setContentsMargins(16, 12, 16, 12);
        inside->addWidget(new TypingDots);
        line->addWidget(bubble);
        line->addStretch(1);
        m_list->addWidget(m_typingRow);
        scrollToBottom();
    } else if (!on && m_typingRow) {
        // deleteLater waits for the event loop, so the entry is hidden at once. Clearing the
        // pointer lets append use the end of the list again and the next call build a fresh entry.
        m_typingRow->hide();
        m_typingRow->deleteLater();
        m_typingRow = nullptr;
    }
}

void ChatScreen::scrollToBottom()
{
    // Set at once, so a range change that comes before the timer fires is already followed. The
    // slide itself waits for the next turn of the event loop, because a row just added may not be
    // laid out yet and the bar's maximum would be the old one.
    m_followEnd = true;
    QTimer::singleShot(0, this, [this] {
        if (!m_followEnd)
            return; // the user scrolled meanwhile
        QScrollBar *bar = m_scroll->verticalScrollBar();
        if (m_slide)
            m_slide->stop(); // deleted when stopped
        // No start value is given, so the slide begins wherever the bar stands. The bar is its
        // parent and so deletes it if the screen closes halfway.
        m_slide = new QPropertyAnimation(bar, "value", bar);
        m_slide->setDuration(assistantStyle::scrollMs);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        m_slide->setEndValue(bar->maximum());
        m_slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void ChatScreen::fitBubbles()
{
    // A bubble is as wide as its longest line, up to its share of the
    // window (the column's width at most); longer lines wrap.
    const int widest = std::min(int(window()->width() * assistantStyle::bubbleShare),
                                theme::desktopWidth - 2 * assistantStyle::badgeSize - 48);
    auto fit = [widest](QLabel *bubble) {
        // Applies the style sheet before measuring; the font metrics could otherwise belong to the
        // default font.
        bubble->ensurePolished();
        int natural = 0;
        for (const QString &line : bubble->text().split(QLatin1Char('\n')))
            natural = std::max(natural, bubble->fontMetrics().horizontalAdvance(line));
        bubble->setMaximumWidth(widest);
        // A label that wraps may settle for less width than its text needs, so the minimum holds
        // it open: a longest line of 200 px gives 234, unless widest is smaller.
        bubble->setMinimumWidth(std::min(widest, natural + assistantStyle::bubbleFrame));
    };
    for (QLabel *bubble : findChildren<QLabel *>(QStringLiteral("userBubble")))
        fit(bubble);
    for (QLabel *bubble : findChildren<QLabel *>(QStringLiteral("assistantBubble")))
        fit(bubble);
}

void ChatScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The limit follows the window's width, so bubbles added earlier would keep an outdated one
    // without this.
    fitBubbles();
}
