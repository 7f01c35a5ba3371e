/*
 * Builds the command page and drives it from two values, the state and the command last
 * understood. A submitted sentence is parsed at once, giving either a card to confirm or a "not
 * understood" notice; confirming hands a copy of the command to CommandRecorder::take() and clears
 * it on return. Widgets are not switched one by one by the handlers: setState() stores the state
 * and showState() derives what is visible from both values, so the command has to be changed
 * before the state. Saving may outlive the screen, which is why the confirm step checks that the
 * screen still exists after its wait.
 */
#include "features/assistant/voice_command_screen.h"

#include "core/providers/shared_data.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/speech_service.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/assistant/assistant_style.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The round microphone control: amber with "🎙️", or red with "⏹" and
// breathing with the pulse while listening.
class MicButton : public QAbstractButton
{
public:
    explicit MicButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("micButton"));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Microphone"));
        // Room for the circle at its largest plus the glow on both sides. The size is fixed, so
        // breathing neither clips the drawing nor shifts the layout around it.
        const int side = int(assistantStyle::micSize * (1 + assistantStyle::pulseGrowth)) + 2 * assistantStyle::micGlow;
        setFixedSize(side, side);
    }

    void setListening(bool on)
    {
        m_listening = on;
        update();
    }
    // The pulse runs whenever the screen is visible, listening or not. The scale is always
    // remembered, but a repaint is asked for only while it would show.
    void setScale(double scale)
    {
        m_scale = scale;
        if (m_listening)
            update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = QColor::fromRgba(m_listening ? assistantStyle::micRed : assistantStyle::micAmber);
        // At rest the scale is ignored, so the button keeps its plain size wherever the pulse
        // happens to be.
        const double radius = assistantStyle::micSize / 2.0 * (m_listening ? m_scale : 1.0);
        const QPointF centre = rect().center();
        QRadialGradient glow(centre, radius + assistantStyle::micGlow);
        QColor soft = colour;
        soft.setAlpha(110);
        // The gradient is measured from the centre to the glow's outer rim, so the button's edge
        // falls at a fraction of it: a radius of 40 with a glow of 10 would give 0.8. The glow is
        // strongest at that edge and fades to nothing at 1.
        glow.setColorAt(radius / (radius + assistantStyle::micGlow), soft);
        soft.setAlpha(0);
        glow.setColorAt(1, soft);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, radius + assistantStyle::micGlow, radius + assistantStyle::micGlow);
        p.setBrush(colour);
        p.drawEllipse(centre, radius, radius);
        QFont glyph = font();
        // Sized from the current radius, so the symbol grows and shrinks together with the circle.
        glyph.setPixelSize(int(radius * 0.8));
        p.setFont(glyph);
        p.setPen(Qt::white);
        p.drawText(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), Qt::AlignCenter,
                   m_listening ? QStringLiteral("⏹") : QStringLiteral("🎙️"));
        // The keyboard's ring round the button, clear of its glow.
        const double ring = radius + theme::keyRingWidth * 2;
        theme::paintKeyRing(this, p, QRectF(centre.x() - ring, centre.y() - ring, 2 * ring, 2 * ring), ring);
    }

private:
    bool m_listening = false;
    double m_scale = 1.0;
};

// There is no default branch, so the empty text at the end is reached only by a value outside the
// listed states.
QString voiceStatusText(VoiceState state)
{
    switch (state) {
    case VoiceState::idle: return QStringLiteral("Use text input below");
    case VoiceState::listening: return QStringLiteral("Listening…");
    case VoiceState::processing: return QStringLiteral("Processing…");
    case VoiceState::confirm: return QStringLiteral("Is this correct?");
    case VoiceState::notUnderstood: return QStringLiteral("Not understood");
    }
    return QString();
}

} // namespace

// args.data is dereferenced before the body runs and must not be null. The screen and its recorder
// keep references to the same shared data, which has to outlive both.
VoiceCommandScreen::VoiceCommandScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_recorder(*args.data)
{
    setObjectName(QStringLiteral("voiceScreen"));
    // A plain QWidget subclass does not paint a style sheet's background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);

    m_page = new ScreenPage(QStringLiteral("Voice Commands"), this);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("voiceColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);

    // Kept under its own type for the pulse's callback, since setScale() is not part of
    // QAbstractButton, the type the member is declared with.
    auto *mic = new MicButton;
    m_mic = mic;
    connect(m_mic, &QAbstractButton::clicked, this, &VoiceCommandScreen::tapMicrophone);
    layout->addWidget(m_mic, 0, Qt::AlignHCenter);
    // One loop goes from 1.0 up to the full growth at the halfway point and back to 1.0, so the
    // ends meet without a jump. The duration is doubled to cover both halves, and -1 repeats it
    // until stopped.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 1.0 + assistantStyle::pulseGrowth);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(2 * assistantStyle::pulseMs);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this,
            [mic](const QVariant &value) { mic->setScale(value.toDouble()); });

    m_status = ui::label(QString(), QStringLiteral("voiceStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_status);

    // What was understood, with the way to record it.
    m_card = new QFrame;
    m_card->setObjectName(QStringLiteral("intentCard"));
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(18, 14, 18, 14);
    card->setSpacing(8);
    auto *heading = ui::label(QStringLiteral("🤖  I understood:"), QStringLiteral("intentHeading"));
    heading->setAlignment(Qt::AlignCenter);
    card->addWidget(heading);
    m_intentText = ui::label(QString(), QStringLiteral("intentText"));
    m_intentText->setAlignment(Qt::AlignCenter);
    m_intentText->setWordWrap(true);
    // The text can carry words the user typed or stored names; as plain text, any markup in them
    // is shown literally instead of being rendered.
    m_intentText->setTextFormat(Qt::PlainText);
    card->addWidget(m_intentText);
    m_stockText = ui::label(QString(), QStringLiteral("intentStock"));
    m_stockText->setAlignment(Qt::AlignCenter);
    card->addWidget(m_stockText);
    m_buttons = new QWidget;
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->setSpacing(10);
    m_confirm = new AppButton(QStringLiteral("✓ Yes, Record"));
    m_confirm->setObjectName(QStringLiteral("confirmCommand"));
    // The click does not disable anything by itself: confirm() guards against a second run with
    // m_saving.
    connect(m_confirm, &QPushButton::clicked, this, &VoiceCommandScreen::confirm);
    buttons->addWidget(m_confirm, 1);
    m_cancel = new QPushButton(QStringLiteral("✕ Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelCommand"));
    connect(m_cancel, &QPushButton::clicked, this, &VoiceCommandScreen::reset);
    buttons->addWidget(m_cancel, 1);
    card->addWidget(m_buttons);
    layout->addWidget(m_card);

    m_notUnderstood = new QWidget;
    auto *sorry = new QVBoxLayout(m_notUnderstood);
    sorry->setContentsMargins(0, 0, 0, 0);
    auto *sorryText = ui::label(QStringLiteral("Sorry, I didn't understand that.\nTry again or use text input."),
                                QStringLiteral("notUnderstood"));
    sorryText->setAlignment(Qt::AlignCenter);
    sorry->addWidget(sorryText);
    auto *tryAgain = new QPushButton(QStringLiteral("Try Again"));
    tryAgain->setObjectName(QStringLiteral("tryAgain"));
    connect(tryAgain, &QPushButton::clicked, this, &VoiceCommandScreen::reset);
    sorry->addWidget(tryAgain, 0, Qt::AlignHCenter);
    layout->addWidget(m_notUnderstood);

    layout->addSpacing(6);
    layout->addWidget(ui::label(QStringLiteral("EXAMPLE COMMANDS"), QStringLiteral("examplesHeading")));
    auto *examples = new QGridLayout;
    examples->setHorizontalSpacing(12);
    examples->setVerticalSpacing(8);
    // Display only: the rows are labels, and clicking one does not fill the field.
    const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("\"Sell 2 Indomie cash\""), QStringLiteral("Record a cash sale")},
        {QStringLiteral("\"Add 10 sugar to stock\""), QStringLiteral("Restock an item")},
        {QStringLiteral("\"Expense 8000 fuel\""), QStringLiteral("Record expense")},
        {QStringLiteral("\"POS transfer 15000\""), QStringLiteral("POS transaction")},
        {QStringLiteral("\"Mama Tasuk paid 5000\""), QStringLiteral("Record debt payment")},
    };
    for (int i = 0; i < rows.size(); ++i) {
        examples->addWidget(ui::label(rows[i].first, QStringLiteral("exampleCommand")), i, 0);
        auto *meaning = ui::label(rows[i].second, QStringLiteral("exampleMeaning"));
        meaning->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        examples->addWidget(meaning, i, 1);
    }
    layout->addLayout(examples);
    layout->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("voiceScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new DesktopMaxWidth(column, assistantStyle::commandMaxWidth));

    auto *inputColumn = new QWidget;
    inputColumn->setObjectName(QStringLiteral("voiceColumn"));
    auto *inputRow = new QHBoxLayout(inputColumn);
    inputRow->setContentsMargins(20, 8, 20, 16);
    inputRow->setSpacing(8);
    m_input = new QLineEdit;
    m_input->setObjectName(QStringLiteral("commandInput"));
    m_input->setPlaceholderText(QStringLiteral("Or type your command here…"));
    // Enter and the send button take the same path. Neither clears the field, so a sentence that
    // was not understood can be corrected and sent again.
    connect(m_input, &QLineEdit::returnPressed, this, [this] { processText(m_input->text()); });
    inputRow->addWidget(m_input, 1);
    auto *send = new QPushButton(QStringLiteral("➤"));
    send->setObjectName(QStringLiteral("commandSend"));
    send->setToolTip(QStringLiteral("Submit"));
    send->setFixedSize(assistantStyle::micSize / 2 - 11, assistantStyle::micSize / 2 - 11);
    connect(send, &QPushButton::clicked, this, [this] { processText(m_input->text()); });
    inputRow->addWidget(send);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("voiceColumn"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    // The scroll area takes all the spare height, while the input row sits outside it and stays in
    // view however long the page above becomes.
    bodyLayout->addWidget(scroll, 1);
    bodyLayout->addWidget(new DesktopMaxWidth(inputColumn, assistantStyle::commandMaxWidth));
    m_page->setBody(body);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);
    // Focus given to the screen as a whole lands in the text field.
    setFocusProxy(m_input);
    // Run once at the end, when all the widgets exist: it hides the card and the notice and sets
    // the first status line.
    showState();
}

// Hiding the screen stops speech too; this covers a screen destroyed without a hide event.
VoiceCommandScreen::~VoiceCommandScreen()
{
    platform::speech().stop();
}

// Started on every show and stopped on every hide, because an endless animation would otherwise
// keep ticking behind other pages.
void VoiceCommandScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_pulse->start();
    m_input->setFocus();
}

void VoiceCommandScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_pulse->stop();
    platform::speech().stop();
}

// A blank text returns before any state changes, so a card already on display stays as it is.
void VoiceCommandScreen::processText(const QString &text)
{
    const QString command = text.trimmed();
    if (command.isEmpty())
        return;
    processTranscript(command);
}

void VoiceCommandScreen::processTranscript(const QString &text)
{
    setState(VoiceState::processing);
    try {
        // Parsing is synchronous and replaces the earlier command, along with its attempt ids. An
        // empty result and a thrown error both end without a command.
        m_command = m_recorder.parse(text);
    } catch (const std::exception &error) {
        // A list that cannot be read leaves the sentence not understood.
        qWarning("voice: the command could not be read: %s", error.what());
        m_command.reset();
    }
    // Taken straight from the result, so the confirm state is entered only with a command to show.
    setState(m_command ? VoiceState::confirm : VoiceState::notUnderstood);
}

// Two conditions turn a click away: nothing to record, or a recording still under way. Without the
// second, another click during the wait would send the same payment again.
void VoiceCommandScreen::confirm()
{
    if (!m_command || m_saving)
        return;
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<void> {
            // Copied because Cancel or a new sentence can change m_command while the payment is
            // awaited; the recording and its success message must both come from the command that
            // was confirmed.
            const ParsedCommand command = *m_command;
            m_saving = true;
            // Clears the flag on every way out, a thrown refusal included. The flag lives inside
            // the screen, so the pointer is followed only while the screen still exists.
            struct SavingEnds
            {
                QPointer<QWidget> screen;
                bool *flag;
                ~SavingEnds()
                {
                    if (screen)
                        *flag = false;
                }
            } ends{self, &m_saving};
            // A payment waits for the service: the screen may be gone
            // when it is answered.
            SharedData *data = &m_data;
            // A throw leaves here and skips everything below: the command and its card remain, and
            // a new click on the confirm button retries with the same attempt ids.
            const std::optional<QString> partly = co_await CommandRecorder::take(*data, command);
            // Comes before the check on the screen, so the data is refreshed even if the user has
            // left the page. After that check fails, no member may be touched.
            data->refreshChanged();
            if (!self)
                co_return;
            // Part of a payment refused: what was recorded and what was
            // not is said, and the command is not offered again.
            TovraToast::show(this, partly ? *partly : command.intent.successMessage,
                             partly ? ToastType::Error : ToastType::Success);
            m_command.reset();
            setState(VoiceState::idle);
            co_return;
        },
        m_confirm);
}

// Shared by Cancel and Try Again. It drops the command without recording it and leaves the typed
// text in the field.
void VoiceCommandScreen::reset()
{
    platform::speech().stop();
    m_command.reset();
    setState(VoiceState::idle);
}

void VoiceCommandScreen::tapMicrophone()
{
    if (m_state == VoiceState::listening) {
        platform::speech().stop();
        setState(VoiceState::idle);
        return;
    }
    // The state is not changed here, so a command waiting for confirmation survives a tap on the
    // microphone.
    TovraToast::show(this, QStringLiteral("Microphone not available. Use text input."), ToastType::Info);
}

void VoiceCommandScreen::setState(VoiceState state)
{
    m_state = state;
    showState();
}

void VoiceCommandScreen::showState()
{
    // The cast holds because the constructor puts nothing but a MicButton into m_mic.
    static_cast<MicButton *>(m_mic)->setListening(m_state == VoiceState::listening);
    m_status->setText(voiceStatusText(m_state));
    // The card follows the command and not the state: it stays up while a recording runs or after
    // one has failed, and goes when the command is cleared.
    m_card->setVisible(m_command.has_value());
    m_notUnderstood->setVisible(m_state == VoiceState::notUnderstood);
    // Without a command the card is hidden, so its old texts can stay until the next one
    // overwrites them.
    if (!m_command)
        return;
    const VoiceIntent &intent = m_command->intent;
    m_intentText->setText(intent.displayText);
    const bool sale = intent.type == VoiceIntentType::sale;
    m_stockText->setVisible(sale);
    if (sale)
        m_stockText->setText(voicecmd::inStockText(m_command->inStock));
    // A query has nothing to record, so its card shows the text alone, without Confirm or Cancel,
    // until another sentence replaces it.
    m_buttons->setVisible(intent.type != VoiceIntentType::query);
}
