/*
 * Lets the user write a promotional message, choose a customer segment, ask how many people it
 * would reach and send it, above a list of earlier campaigns. The label in m_segment drives the
 * form: its key decides which extra field is visible and goes, with the field texts, into both the
 * preview and the send request. The constructor starts two independent reads, one for the
 * campaigns and one for the SMS provider, which may finish in either order. The provider alters
 * how the cards are drawn, so its arrival redraws the campaigns already read. Code that touches
 * members after an awaited request first checks a QPointer, because the screen may be gone by
 * then.
 */
#include "features/customers/promotions_screen.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/customers_rules.h"
#include "features/customers/customers_style.h"
#include "features/customers/customers_widgets.h"
#include "shared/models/server_records.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Counted as QString::size() counts, in UTF-16 units, so an emoji outside the basic plane uses up
// two.
constexpr int kMessageLimit = 300;

// stubKnown is true once the provider has been read as "stub". It is false both for another
// provider and while the provider is still unknown, so a card drawn early may be drawn again by
// loadProvider().
QWidget *campaignCard(const Campaign &campaign, bool stubKnown)
{
    QVBoxLayout *layout = nullptr;
    QWidget *card = customersui::card(QStringLiteral("campaignCard"), &layout);
    auto *message = ui::label(campaign.message, QStringLiteral("campaignMessage"));
    message->setWordWrap(true);
    // Room for two lines and 4 pixels: a line spacing of 17 gives 38. The full text is still set,
    // but what wraps past that height is not seen.
    message->setMaximumHeight(message->fontMetrics().lineSpacing() * 2 + 4);
    layout->addWidget(message);
    layout->addWidget(ui::label(promorules::historyLabel(campaign), QStringLiteral("campaignSegment")));
    auto *counts = new QHBoxLayout;
    counts->setSpacing(12);
    QLabel *sent = ui::label(promorules::sentLabel(campaign, stubKnown), QStringLiteral("campaignSent"));
    // Green only when something went out.
    if (stubKnown || campaign.sentCount <= 0)
        ui::setKind(sent, QStringLiteral("none"));
    counts->addWidget(sent);
    // A count of zero gets no label, so a campaign with nothing blocked or failed shows just the
    // sent text and the date.
    if (campaign.blockedCount > 0)
        counts->addWidget(ui::label(QStringLiteral("%1 blocked (quota)").arg(campaign.blockedCount),
                                    QStringLiteral("campaignBlocked")));
    if (campaign.failedCount > 0)
        counts->addWidget(
            ui::label(QStringLiteral("%1 failed").arg(campaign.failedCount), QStringLiteral("campaignFailed")));
    counts->addStretch(1);
    counts->addWidget(ui::label(formatDate(campaign.createdAt), QStringLiteral("campaignDate")));
    layout->addLayout(counts);
    return card;
}

} // namespace

// The data and API pointers in args are dereferenced at once and kept as references, so both must
// be set and must outlive the screen. The list of segments must not be empty, as its first label
// is the starting choice.
PromotionsScreen::PromotionsScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_api(*args.api), m_segment(promorules::segments().first().label)
{
    setObjectName(QStringLiteral("promotionsScreen"));
    auto *page = new ScreenPage(QStringLiteral("Promotions"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });

    QVBoxLayout *column = nullptr;
    QWidget *body = customersui::scrollingColumn(customersStyle::detailMaxWidth, &column);

    m_stubBox = ui::label(QStringLiteral("⚠️  ") + promorules::stubWarning, QStringLiteral("stubBox"));
    m_stubBox->setWordWrap(true);
    m_stubBox->hide();
    column->addWidget(m_stubBox);

    QVBoxLayout *form = nullptr;
    column->addWidget(customersui::card(QStringLiteral("newCampaignCard"), &form));
    form->addWidget(ui::label(QStringLiteral("New Campaign"), QStringLiteral("cardTitle")));
    form->addWidget(ui::label(QStringLiteral("Only sent to customers who've opted in to promo messages."),
                              QStringLiteral("cardNote")));
    m_message = new QPlainTextEdit;
    m_message->setObjectName(QStringLiteral("campaignMessageField"));
    m_message->setPlaceholderText(QStringLiteral("e.g. New rice arrivals in stock now — come get yours!"));
    m_message->setTabChangesFocus(true);
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 3 + 24);
    form->addWidget(m_message);
    m_counter = ui::label(QStringLiteral("0/%1").arg(kMessageLimit), QStringLiteral("messageCounter"));
    form->addWidget(m_counter, 0, Qt::AlignRight);
    // Cuts an over-long text after the fact, whether typed or pasted: 350 pasted characters become
    // the first 300 and the counter reads 300/300. The blocker keeps setPlainText from entering
    // this handler again, and the cursor is moved because setPlainText puts it back at the start.
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_message->toPlainText();
        if (text.size() > kMessageLimit) {
            text.truncate(kMessageLimit);
            const QSignalBlocker blocker(m_message);
            m_message->setPlainText(text);
            m_message->moveCursor(QTextCursor::End);
        }
        m_counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMessageLimit));
    });

    QStringList labels;
    // The toggle works with labels, not keys, so setSegment() receives a label and segmentKey()
    // turns it into the key the service gets.
    for (const promorules::Segment &segment : promorules::segments())
        labels << segment.label;
    m_segments = new SegmentToggle(labels, m_segment);
    m_segments->setObjectName(QStringLiteral("segmentToggle"));
    connect(m_segments, &SegmentToggle::changed, this, &PromotionsScreen::setSegment);
    form->addWidget(m_segments);
    m_item = new QLineEdit;
    m_item->setObjectName(QStringLiteral("segmentItem"));
    m_item->setPlaceholderText(QStringLiteral("Item name (e.g. Rice)"));
    form->addWidget(m_item);
    m_days = new QLineEdit(QStringLiteral("30"));
    m_days->setObjectName(QStringLiteral("segmentDays"));
    m_days->setPlaceholderText(QStringLiteral("Days since last purchase (e.g. 30)"));
    m_days->setInputMethodHints(Qt::ImhDigitsOnly);
    form->addWidget(m_days);

    m_preview = new AppButton(QStringLiteral("Preview recipients"), AppButtonVariant::ghost);
    m_preview->setObjectName(QStringLiteral("previewButton"));
    connect(m_preview, &QPushButton::clicked, this, &PromotionsScreen::preview);
    form->addWidget(m_preview);
    m_send = new AppButton(QStringLiteral("Send Campaign"), AppButtonVariant::primary);
    m_send->setObjectName(QStringLiteral("sendCampaignButton"));
    connect(m_send, &QPushButton::clicked, this, &PromotionsScreen::send);
    form->addWidget(m_send);

    column->addWidget(customersui::heading(QStringLiteral("Past Campaigns")));
    m_historyLoadingLabel = ui::label(QStringLiteral("Loading…"), QStringLiteral("historyLoading"));
    column->addWidget(m_historyLoadingLabel);
    m_historyEmpty = new EmptyState(QStringLiteral("📣"), QStringLiteral("No campaigns yet"),
                                    QStringLiteral("Send your first promo above."));
    m_historyEmpty->setObjectName(QStringLiteral("campaignsEmpty"));
    // Hidden until a read has finished, so that "No campaigns yet" does not stand beside the
    // loading text.
    m_historyEmpty->hide();
    column->addWidget(m_historyEmpty);
    // The cards get a container and layout of their own, so showHistory() can clear them without
    // touching the heading or the form. loadHistory() also uses this container as the widget of
    // its action.
    auto *history = new QWidget;
    history->setObjectName(QStringLiteral("campaignList"));
    m_history = new QVBoxLayout(history);
    m_history->setContentsMargins(0, 0, 0, 0);
    m_history->setSpacing(10);
    column->addWidget(history);
    column->addStretch(1);

    page->setBody(body);
    page->showFooter(m_data, args.router);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    // Must follow the building of the form, because it uses the toggle, both extra fields and the
    // preview button. It also hides whichever field the first segment does not need.
    setSegment(m_segment);
    loadHistory();
    loadProvider();
}

PromotionsScreen::~PromotionsScreen() = default;

QString PromotionsScreen::segmentKey() const
{
    return promorules::keyOf(m_segment);
}

// Runs for a click on the toggle and once from the constructor. A recipient count belongs to the
// segment it was asked for, so changing the segment drops it and the button returns to its
// invitation.
void PromotionsScreen::setSegment(const QString &label)
{
    m_segment = label;
    m_segments->setSelected(label);
    m_item->setVisible(segmentKey() == Campaign::segmentItem);
    m_days->setVisible(segmentKey() == Campaign::segmentInactive);
    m_previewed.reset();
    showPreview();
}

// Passes both texts whatever the segment is, as hiding a field does not empty it; the key goes
// along to tell which one matters.
QJsonObject PromotionsScreen::segmentParams() const
{
    return promorules::params(segmentKey(), m_item->text(), m_days->text());
}

// Tests whether there is a count, not its value, so a result of 0 recipients is shown as a result.
void PromotionsScreen::showPreview()
{
    m_preview->setText(m_previewed ? promorules::previewLabel(*m_previewed) : QStringLiteral("Preview recipients"));
}

// The old count is dropped before the request, so a failed check leaves no outdated number on the
// button. Key and parameters are read before the wait and thus match the form at the time of the
// click.
void PromotionsScreen::preview()
{
    runAction(m_preview, [this](QPointer<QWidget> button) -> QCoro::Task<> {
        QPointer<PromotionsScreen> self(this);
        m_previewed.reset();
        showPreview();
        const QString key = segmentKey();
        const QJsonObject params = segmentParams();
        std::optional<qint64> count;
        try {
            count = co_await m_api.previewCampaign(key, params);
        } catch (...) {
        }
        if (!self || !button)
            co_return;
        // Empty here means that the call threw. A reply of 0 is a value and goes on to the button.
        if (!count) {
            TovraToast::show(this, QStringLiteral("Could not check recipients. Check your connection."),
                             ToastType::Error);
            co_return;
        }
        m_previewed = count;
        showPreview();
    }, m_preview);
}

void PromotionsScreen::send()
{
    runAction(m_send, [this](QPointer<QWidget> button) -> QCoro::Task<> {
        QPointer<PromotionsScreen> self(this);
        const QString key = segmentKey();
        // Stands outside the try block and before the button text changes. Whatever it throws goes
        // to runAction instead of ending in the connection message below, and the button still
        // reads "Send Campaign".
        const QString message = promorules::checkedMessage(m_message->toPlainText(), key, m_item->text());
        const QJsonObject params = segmentParams();
        m_send->setText(QStringLiteral("Sending…"));
        QJsonObject reply;
        bool answered = false;
        try {
            reply = co_await m_api.createCampaign(message, key, params);
            answered = true;
        } catch (...) {
        }
        if (!self || !button)
            co_return;
        m_send->setText(QStringLiteral("Send Campaign"));
        if (!answered) {
            TovraToast::show(this, QStringLiteral("Could not send. Check your connection and try again."),
                             ToastType::Error);
            co_return;
        }
        customersui::showNotice(this, promorules::sendOutcome(reply, m_provider == QLatin1String("stub")));
        // Reached only after an answer, so a failed send keeps the typed message for another try.
        // Clearing also fires textChanged, which sets the counter back to 0/300.
        m_message->clear();
        m_previewed.reset();
        showPreview();
        // Awaited inside the send action, which therefore lasts until the list has been read
        // again. readHistory() catches its own request errors, so a failed reread is not reported
        // as a failed send.
        co_await readHistory();
    }, m_send);
}

void PromotionsScreen::loadHistory()
{
    runAction(m_history->parentWidget(), [this](QPointer<QWidget>) -> QCoro::Task<> { co_await readHistory(); });
}

// Collects the campaigns in a local list and marks the read as done after the last one. An
// exception halfway thus leaves the cards on screen as they were instead of showing part of a
// list.
QCoro::Task<void> PromotionsScreen::readHistory()
{
    QPointer<PromotionsScreen> self(this);
    m_historyLoading = true;
    // With cards already on screen, as after a send, they stay visible without a loading text.
    m_historyLoadingLabel->setVisible(m_campaignCount == 0);
    QList<Campaign> campaigns;
    bool read = false;
    try {
        const QJsonArray list = co_await m_api.getCampaigns();
        for (const QJsonValue &value : list)
            campaigns.append(Campaign::fromJson(value.toObject()));
        read = true;
    } catch (...) {
        // The list keeps what it had.
    }
    if (!self)
        co_return;
    m_historyLoading = false;
    m_historyLoadingLabel->hide();
    if (read)
        showHistory(campaigns);
    else
        m_historyEmpty->setVisible(m_campaignCount == 0);
}

void PromotionsScreen::showHistory(const QList<Campaign> &campaigns)
{
    // loadProvider() passes m_campaigns itself, so this may assign the list to itself, which QList
    // permits. Clearing m_campaigns before the loop would empty the parameter too.
    m_campaigns = campaigns;
    ui::clearLayout(m_history);
    const bool stub = m_provider == QLatin1String("stub");
    for (const Campaign &campaign : campaigns)
        m_history->addWidget(campaignCard(campaign, stub));
    m_campaignCount = int(campaigns.size());
    m_historyEmpty->setVisible(campaigns.isEmpty());
}

void PromotionsScreen::loadProvider()
{
    runAction(m_stubBox, [this](QPointer<QWidget>) -> QCoro::Task<> {
        QPointer<PromotionsScreen> self(this);
        QJsonObject usage;
        try {
            usage = co_await m_api.getSmsUsage();
        } catch (...) {
            co_return; // no warning box
        }
        if (!self)
            co_return;
        // A reply without a provider gives an empty string, which hides the box just as another
        // provider does.
        m_provider = usage.value(QLatin1String("provider")).toString();
        m_stubBox->setVisible(m_provider == QLatin1String("stub"));
        // If the campaigns have not arrived yet there is nothing to redraw; readHistory() will
        // then draw them with the provider already known.
        if (!m_campaigns.isEmpty())
            showHistory(m_campaigns);
    });
}
