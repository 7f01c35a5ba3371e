/*
 * Runs a chat in which the user asks about nearby businesses and gets replies, with listing cards
 * under them when the service returns any. A question from the field or a starter chip goes
 * through send(), which adds it to the conversation, locks the input and starts ask(); the reply
 * or an error text then comes back through append() and unlocks the input. Position lookup runs
 * beside this and fills in the coordinates that later questions carry. Both coroutines hold the
 * screen through a QPointer, since it may be destroyed while they wait.
 */
#include "features/marketing/connect_chat_screen.h"

#include "core/api/api_client.h"
#include "core/widgets/chip_flow.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/platform_location.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/ui_helpers.h"
#include "features/marketing/listing_card.h"
#include "features/marketing/marketing_style.h"
#include "features/marketing/marketing_widgets.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace marketingStyle;

namespace {

// Three dots that fade up one after the other, over and over.
class TypingDots : public QWidget
{
public:
    TypingDots()
    {
        setObjectName(QStringLiteral("typingDots"));
        // Each dot has a slot 10 wide, with 12 of padding at either end: 3 * 10 + 24 = 54.
        // paintEvent uses the same numbers, so change them together.
        setFixedSize(3 * 10 + 24, 36);
        m_timer.setInterval(30);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The phase counts milliseconds through a 900 ms cycle in steps of 30, so it runs from
            // 0 to 870 and wraps. It has to advance by the timer's interval to keep that pace.
            m_phase = (m_phase + 30) % 900;
            update();
        });
        m_timer.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        const double t = m_phase / 900.0;
        const QEasingCurve curve(QEasingCurve::InOutQuad);
        for (int i = 0; i < 3; ++i) {
            // Each dot fades over half the cycle, starting 0.15 after the one before: 0 to 0.5,
            // 0.15 to 0.65, 0.3 to 0.8. At phase 450, t is 0.5, so the first dot is at full
            // strength, the second is 0.7 of the way through its fade (strength about 0.87) and
            // the third 0.4 (about 0.49). All three then stay full until the wrap drops them back
            // to 0.25.
            const double start = 0.15 * i;
            const double end = std::min(1.0, 0.5 + 0.15 * i);
            double strength = 0.25;
            if (t >= end)
                strength = 1;
            else if (t > start)
                strength = 0.25 + 0.75 * curve.valueForProgress((t - start) / (end - start));
            QColor dot = QColor::fromRgba(grey);
            dot.setAlphaF(strength);
            p.setBrush(dot);
            p.drawEllipse(QRectF(12 + i * 10 + 2, height() / 2.0 - 3, 6, 6));
        }
    }

private:
    QTimer m_timer;
    int m_phase = 0;
};

QLabel *chatBadge(bool user)
{
    auto *badge = ui::label(user ? getInitials(QStringLiteral("You")) : QStringLiteral("T"), QStringLiteral("chatBadge"));
    ui::setKind(badge, user ? QStringLiteral("user") : QStringLiteral("assistant"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(28, 28);
    return badge;
}

} // namespace

ConnectChatScreen::ConnectChatScreen(const ScreenArgs &args, QWidget *parent) : QWidget(parent), m_args(args)
{
    setObjectName(QStringLiteral("connectChatScreen"));
    marketingui::scope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScreenPage(QStringLiteral("Ask Tovra"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("chatBody"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    auto *subtitle = ui::label(QStringLiteral("✨ Find businesses & services nearby"), QStringLiteral("chatSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    bodyLayout->addWidget(subtitle);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("chatColumn"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 16);
    columnLayout->setSpacing(14);
    m_messages = new QVBoxLayout;
    m_messages->setSpacing(14);
    columnLayout->addLayout(m_messages);
    // The typing row sits in the column below m_messages, not inside it, so it stays under the
    // newest entry however many are appended.
    m_typing = new QWidget;
    auto *typing = new QHBoxLayout(m_typing);
    typing->setContentsMargins(0, 0, 0, 0);
    typing->setSpacing(10);
    typing->addWidget(chatBadge(false), 0, Qt::AlignTop);
    typing->addWidget(new TypingDots);
    typing->addStretch(1);
    m_typing->hide();
    columnLayout->addWidget(m_typing);

    QList<QPushButton *> starters;
    for (const auto &[icon, question] : connectrules::starterQuestions()) {
        auto *chip = new QPushButton(icon + QLatin1Char(' ') + question);
        chip->setObjectName(QStringLiteral("starterQuestion"));
        chip->setProperty("chip", true);
        chip->setCursor(Qt::PointingHandCursor);
        // The click handler outlives this loop, so it keeps its own copy of the question.
        const QString asked = question;
        connect(chip, &QPushButton::clicked, this, [this, asked] { send(asked); });
        starters << chip;
    }
    m_starters = new QWidget;
    m_starters->setObjectName(QStringLiteral("starterQuestions"));
    auto *flow = new ChipFlow(m_starters, 10);
    for (QPushButton *chip : starters)
        flow->addWidget(chip);
    columnLayout->addWidget(m_starters);
    columnLayout->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("chatScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(new DesktopMaxWidth(column, chatMaxWidth));
    bodyLayout->addWidget(m_scroll, 1);

    auto *input = new QFrame;
    input->setObjectName(QStringLiteral("chatInput"));
    auto *inputRow = new QHBoxLayout(input);
    inputRow->setContentsMargins(16, 10, 16, 10);
    inputRow->setSpacing(10);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("chatField"));
    m_field->setPlaceholderText(QStringLiteral("Ask about a business or service…"));
    connect(m_field, &QLineEdit::returnPressed, this, [this] { send(); });
    inputRow->addWidget(m_field, 1);
    m_sendButton = new QPushButton(QStringLiteral("➤"));
    m_sendButton->setObjectName(QStringLiteral("chatSendButton"));
    m_sendButton->setFixedSize(44, 44);
    m_sendButton->setCursor(Qt::PointingHandCursor);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { send(); });
    inputRow->addWidget(m_sendButton);
    bodyLayout->addWidget(new DesktopMaxWidth(input, chatMaxWidth));

    page->setBody(body);
    if (args.data)
        page->showFooter(*args.data, args.router);
    layout->addWidget(page);

    // The opening line goes through append(), so it becomes the first entry of m_conversation as
    // well as the first bubble. This needs m_messages to exist already.
    append({QStringLiteral("assistant"), connectrules::chatOpening, {}});
    // Started without waiting, so the chat is usable at once; a question sent before the position
    // arrives does not carry it.
    QCoro::connect(findPosition(QPointer<ConnectChatScreen>(this)), this, [] {});
    m_field->setFocus();
}

void ConnectChatScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Typing goes straight into the question field.
    QTimer::singleShot(0, m_field, [field = m_field] {
        // The field is disabled while a reply is pending, and a disabled widget cannot take the
        // focus; setSending(false) gives it back then.
        if (field->isEnabled())
            field->setFocus();
    });
}

QCoro::Task<> ConnectChatScreen::findPosition(QPointer<ConnectChatScreen> self)
{
    // Without a position the questions go without one; nothing is said.
    try {
        platform::Location &location = platform::location();
        if (!co_await location.isEnabled())
            co_return;
        platform::LocationPermission permission = co_await location.permission();
        // Only a plain denial leads to a request. Any other answer that is not granted ends the
        // lookup without asking the user.
        if (permission == platform::LocationPermission::denied)
            permission = co_await location.requestPermission();
        if (permission != platform::LocationPermission::granted)
            co_return;
        const platform::Position position = co_await location.currentPosition(platform::positionLimit);
        // The screen is first touched here, after the last wait, so one check is enough. Nothing
        // suspends between the two assignments, so a question never goes out with only one
        // coordinate updated.
        if (!self)
            co_return;
        self->m_latitude = position.latitude;
        self->m_longitude = position.longitude;
    } catch (...) {
    }
}

// Records the message in m_conversation and builds its entry together, so what is shown and what
// the next request is built from stay in step.
void ConnectChatScreen::append(const connectrules::ChatMessage &message)
{
    m_conversation.append(message);
    const bool user = message.role == QLatin1String("user");
    auto *entry = new QWidget;
    entry->setObjectName(QStringLiteral("chatEntry"));
    auto *entryLayout = new QVBoxLayout(entry);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    entryLayout->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *bubble = ui::label(message.content, QStringLiteral("chatBubble"));
    ui::setKind(bubble, user ? QStringLiteral("user") : QStringLiteral("assistant"));
    bubble->setWordWrap(true);
    bubble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const int widest = int(chatMaxWidth * 0.78);
    bubble->setMaximumWidth(widest);
    // As wide as its text needs, up to the widest, so short lines do not wrap.
    bubble->setMinimumWidth(std::min(widest, bubble->fontMetrics().horizontalAdvance(message.content) + 40));
    if (user) {
        row->addStretch(1);
        row->addWidget(bubble);
        row->addWidget(chatBadge(true), 0, Qt::AlignBottom);
    } else {
        row->addWidget(chatBadge(false), 0, Qt::AlignBottom);
        row->addWidget(bubble);
        row->addStretch(1);
    }
    entryLayout->addLayout(row);
    for (const QJsonObject &listing : message.listings)
        entryLayout->addWidget(new ListingCard(listing));
    m_messages->addWidget(entry);
}

void ConnectChatScreen::setSending(bool on)
{
    m_sending = on;
    m_typing->setVisible(on);
    m_field->setEnabled(!on);
    m_sendButton->setEnabled(!on);
    // Disabling the field took its focus away, so it is restored here, after the field is enabled
    // again.
    if (!on)
        m_field->setFocus();
}

// Sends the given text, or the field's content when there is none. Blank input, or a call while a
// reply is pending, changes nothing, so one question is in flight at a time.
void ConnectChatScreen::send(const std::optional<QString> &text)
{
    const QString question = text.value_or(m_field->text()).trimmed();
    if (question.isEmpty() || m_sending)
        return;
    m_field->clear();
    m_starters->hide(); // for good
    // The question must be appended before the request messages are built from m_conversation
    // below, or the request would lack it.
    append({QStringLiteral("user"), question, {}});
    setSending(true);
    scrollToBottom();
    QCoro::connect(ask(QPointer<ConnectChatScreen>(this), connectrules::chatRequestMessages(m_conversation),
                       m_latitude, m_longitude, *m_args.api),
                   this, [] {});
}

// The messages and coordinates are taken by value because the coroutine outlasts the call in
// send(). The client is only a reference, so it has to live until the reply arrives.
QCoro::Task<> ConnectChatScreen::ask(QPointer<ConnectChatScreen> self, QList<QJsonObject> messages,
                                     std::optional<double> latitude, std::optional<double> longitude, ApiClient &api)
{
    connectrules::ChatMessage answer{QStringLiteral("assistant"), QString(), {}};
    try {
        const ApiClient::ConnectChatResult reply = co_await api.connectChat(messages, latitude, longitude);
        answer.content = reply.reply.isEmpty() ? connectrules::chatNotUnderstood : reply.reply;
        answer.listings = reply.listings.value_or(QList<QJsonObject>());
    } catch (...) {
        // A failure becomes an ordinary assistant message, so the steps below still run and the
        // input is unlocked either way.
        answer.content = connectrules::chatUnreachable;
    }
    if (!self)
        co_return; // the conversation is gone
    self->append(answer);
    self->setSending(false);
    self->scrollToBottom();
}

void ConnectChatScreen::scrollToBottom()
{
    QPointer<ConnectChatScreen> self(this);
    // Waits for the event loop so the layout can take in the new entry first; read at once, the
    // maximum could still be the old one and the slide would stop short. With no start value set,
    // the slide begins wherever the bar stands.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QScrollBar *bar = self->m_scroll->verticalScrollBar();
        auto *slide = new QPropertyAnimation(bar, "value", self);
        slide->setDuration(250);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setEndValue(bar->maximum());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
