/*
 * Builds the post form in the constructor and runs each network step as a coroutine started from a
 * button. Text flows from the chosen template and the detail fields through
 * contentrules::fillTemplate into the caption box, and the flyer, the video and the recorded post
 * all take that box's trimmed text. The addresses m_flyerUrl and m_videoUrl decide which result
 * parts show, so code that changes either one calls showResults afterwards. The button actions get
 * a guarded pointer, self, and check it after a wait before they touch the screen, which may be
 * gone by then.
 */
#include "features/marketing/content_generator_screen.h"

#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/providers/shared_data.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/platform_services.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "shared/utils/helpers.h"
#include "features/marketing/content_rules.h"
#include "features/marketing/marketing_lists.h"
#include "features/marketing/marketing_photo.h"
#include "features/marketing/marketing_style.h"
#include "features/marketing/marketing_widgets.h"
#include "features/marketing/web_image.h"
#include "shared/models/marketing.h"
#include "shared/models/marketing_business_context.h"
#include "shared/utils/app_error.h"

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One value for the whole process, so it applies to each screen of this kind; while it is empty,
// saveFolder falls back to the documents folder.
QString g_saveFolder;

// Asked at the moment of saving, so a folder set after the screen was built still counts.
QString saveFolder()
{
    return g_saveFolder.isEmpty() ? documentsFolder() : g_saveFolder;
}

// Appends the label and then the field to `column`, so the order of the calls is the order on the
// screen. The widgets belong to the form once the column is part of a widget's layout; the
// returned pointer is for reading and writing the text, not for deleting.
QLineEdit *miniField(QVBoxLayout *column, const QString &name, const QString &label, const QString &hint = {})
{
    column->addWidget(ui::label(label, QStringLiteral("fieldLabel")));
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    column->addWidget(field);
    return field;
}

// The result at `url` written to "<temp>/tovra_flyer_<ms>.<extension>": "mp4"
// for the video; for the flyer what its bytes are ("png", "jpg"), so that a
// viewer opens the file as what it holds.
QCoro::Task<QString> downloadToTemp(QString url, bool video)
{
    const QByteArray bytes = co_await webimage::download(QUrl(url));
    const QString extension = video ? QStringLiteral("mp4") : contentrules::imageExtension(bytes);
    // The milliseconds give each download a name of its own. useResult keeps this name for the
    // saved copy, and QFile::copy refuses a target that already exists, so the name has to be a
    // new one each time.
    const QString path = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("tovra_flyer_%1.%2")
                                           .arg(QDateTime::currentMSecsSinceEpoch())
                                           .arg(extension));
    // Works on its own copies of the path and the bytes and touches no widget, as it is handed to
    // onWorker. A write that reports fewer bytes than it was given, say 900 of 1000, fails in the
    // same way as a file that will not open.
    auto write = [path, bytes] {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw AppError(QStringLiteral("Could not write the file."));
    };
    co_await onWorker(std::move(write));
    co_return path;
}

} // namespace

void ContentGeneratorScreen::setSaveFolderForTesting(const QString &folder)
{
    g_saveFolder = folder;
}

// m_data refers to the object behind args.data, so that pointer must not be null and its object
// must outlive the screen. The parts are made from top to bottom, and the first fill comes last
// because selectCategory and showResults reach for the chips, the template column and both result
// parts.
ContentGeneratorScreen::ContentGeneratorScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("contentGeneratorScreen"));
    marketingui::scope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScreenPage(QStringLiteral("Create a Post"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { Router::answer(this); });

    QVBoxLayout *column = nullptr;
    SharedData &data = m_data;
    QScrollArea *scroll = marketingui::scrollingColumn(this, marketingStyle::maxWidth, &column,
                                                       [&data] { marketing::refreshMarketing(data); });
    m_bestSeller = ui::label(QString(), QStringLiteral("bestSellerNote"));
    m_bestSeller->setWordWrap(true);
    m_bestSeller->hide();
    column->addWidget(m_bestSeller);

    // 1. The template.
    column->addWidget(marketingui::section(QStringLiteral("1. PICK A TEMPLATE")));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    auto *chipsRow2 = new QHBoxLayout;
    chipsRow2->setSpacing(6);
    // Counts the chips: 0, 1 and 2 go to the first row and the rest to the second, so six
    // categories make two rows of three.
    int i = 0;
    for (const contentrules::TemplateCategory &c : contentrules::categories()) {
        auto *chip = new QPushButton(c.emoji + QLatin1Char(' ') + c.label);
        chip->setObjectName(QStringLiteral("category_") + c.key);
        chip->setProperty("chip", true);
        chip->setCursor(Qt::PointingHandCursor);
        const QString key = c.key;
        connect(chip, &QPushButton::clicked, this, [this, key] { selectCategory(key); });
        (i++ < 3 ? chips : chipsRow2)->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch(1);
    chipsRow2->addStretch(1);
    column->addLayout(chips);
    column->addLayout(chipsRow2);
    m_templates = new QVBoxLayout;
    m_templates->setSpacing(8);
    column->addLayout(m_templates);

    // 2. The details.
    column->addWidget(marketingui::section(QStringLiteral("2. FILL IN THE DETAILS")));
    auto *pair = new QHBoxLayout;
    pair->setSpacing(10);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    m_product = miniField(left, QStringLiteral("productField"), QStringLiteral("Product(s)"),
                          QStringLiteral("e.g. Indomie, Peak Milk"));
    m_discount = miniField(right, QStringLiteral("discountField"), QStringLiteral("Discount %"));
    pair->addLayout(left, 2);
    pair->addLayout(right, 1);
    column->addLayout(pair);
    m_festival = miniField(column, QStringLiteral("festivalField"), QStringLiteral("Festival name (if any)"));
    // textEdited is emitted for the user's typing but not for setText, so reapply runs on real
    // edits alone. All three fields feed the template, and the discount feeds the badge as well.
    for (QLineEdit *field : {m_product, m_discount, m_festival})
        connect(field, &QLineEdit::textEdited, this, &ContentGeneratorScreen::reapply);

    // 3. The caption.
    column->addWidget(marketingui::section(QStringLiteral("3. YOUR CAPTION")));
    m_caption = new QPlainTextEdit;
    m_caption->setObjectName(QStringLiteral("captionField"));
    m_caption->setPlaceholderText(QStringLiteral("Pick a template above, or write your own…"));
    m_caption->setTabChangesFocus(true);
    m_caption->setFixedHeight(m_caption->fontMetrics().lineSpacing() * 5 + 20);
    // QPlainTextEdit has no signal for typing alone: textChanged also comes when code sets the
    // text. The flag that setCaption raises tells the two apart, so that filling in a template or
    // an improved caption does not pass for the user's own edit.
    connect(m_caption, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingCaption)
            m_aiGenerated = false; // the user's own words now
    });
    column->addWidget(m_caption);
    m_polish = new AppButton(QStringLiteral("✨ Improve with AI"), AppButtonVariant::ghost);
    m_polish->setObjectName(QStringLiteral("polishButton"));
    connect(m_polish, &QPushButton::clicked, this, &ContentGeneratorScreen::polish);
    column->addWidget(m_polish);

    // 4. The flyer's extras.
    column->addWidget(marketingui::section(QStringLiteral("4. FLYER (OPTIONAL EXTRAS)")));
    m_photo = new AppButton(QStringLiteral("Add product photo"), AppButtonVariant::ghost);
    m_photo->setObjectName(QStringLiteral("productPhotoButton"));
    connect(m_photo, &QPushButton::clicked, this, &ContentGeneratorScreen::pickPhoto);
    column->addWidget(m_photo);
    m_badge = miniField(column, QStringLiteral("badgeField"), QStringLiteral("Badge text (e.g. NEW, -20%)"));
    // The first edit by hand unties the badge from the discount for as long as this screen lives,
    // as nothing sets the flag back. The setText calls in applyTemplate and reapply do not emit
    // textEdited and so leave the tie in place.
    connect(m_badge, &QLineEdit::textEdited, this, [this] { m_badgeFollowsDiscount = false; });
    auto *generate = new QHBoxLayout;
    generate->setSpacing(10);
    m_flyerButton = new AppButton(QStringLiteral("🖼️ Generate Flyer"), AppButtonVariant::accent);
    m_flyerButton->setObjectName(QStringLiteral("generateFlyerButton"));
    m_videoButton = new AppButton(QStringLiteral("🎬 Generate Video"));
    m_videoButton->setObjectName(QStringLiteral("generateVideoButton"));
    connect(m_flyerButton, &QPushButton::clicked, this, &ContentGeneratorScreen::generateFlyer);
    connect(m_videoButton, &QPushButton::clicked, this, &ContentGeneratorScreen::generateVideo);
    generate->addWidget(m_flyerButton, 1);
    generate->addWidget(m_videoButton, 1);
    column->addLayout(generate);

    // The flyer.
    m_flyerPart = new QWidget;
    auto *flyer = new QVBoxLayout(m_flyerPart);
    flyer->setContentsMargins(0, 0, 0, 0);
    flyer->addWidget(marketingui::section(QStringLiteral("FLYER")));
    m_flyerImage = new WebImageLabel(QStringLiteral("🖼️"));
    m_flyerImage->setObjectName(QStringLiteral("flyerImage"));
    m_flyerImage->setFixedHeight(320);
    m_flyerImage->setWhole(true);
    flyer->addWidget(m_flyerImage);
    auto *flyerButtons = new QHBoxLayout;
    auto *share = new AppButton(QStringLiteral("Share"));
    share->setObjectName(QStringLiteral("shareFlyerButton"));
    auto *copy = new AppButton(QStringLiteral("Copy Text"), AppButtonVariant::ghost);
    copy->setObjectName(QStringLiteral("copyTextButton"));
    flyerButtons->addWidget(share, 1);
    flyerButtons->addWidget(copy, 1);
    flyer->addLayout(flyerButtons);
    auto *saveFlyer = new AppButton(QStringLiteral("Save Flyer"), AppButtonVariant::ghost);
    saveFlyer->setObjectName(QStringLiteral("saveFlyerButton"));
    flyer->addWidget(saveFlyer);
    // The channel word does two jobs: useResult chooses its branch and its address from it, and it
    // is sent to the service in the post's "shared_to".
    connect(share, &QPushButton::clicked, this, [this] { useResult(QStringLiteral("native_share")); });
    connect(copy, &QPushButton::clicked, this, [this] { useResult(QStringLiteral("copy_text")); });
    connect(saveFlyer, &QPushButton::clicked, this, [this] { useResult(QStringLiteral("saved")); });
    column->addWidget(m_flyerPart);

    // The video.
    m_videoPart = new QWidget;
    auto *video = new QVBoxLayout(m_videoPart);
    video->setContentsMargins(0, 0, 0, 0);
    video->addWidget(marketingui::section(QStringLiteral("VIDEO (FOR STATUS / STORIES)")));
    auto *play = new AppButton(QStringLiteral("▶ Play Video"), AppButtonVariant::ghost);
    play->setObjectName(QStringLiteral("playVideoButton"));
    connect(play, &QPushButton::clicked, this, [this] {
        if (m_videoUrl) // opens in the platform's player; nothing to say when none takes it
            (void)platform::launcher().open(QUrl(*m_videoUrl));
    });
    video->addWidget(play);
    auto *note = ui::label(QStringLiteral("🎬 Video ready — share straight to WhatsApp Status or Instagram Stories."),
                           QStringLiteral("videoNote"));
    note->setWordWrap(true);
    video->addWidget(note);
    auto *videoButtons = new QHBoxLayout;
    auto *shareVideo = new AppButton(QStringLiteral("Share Video"));
    shareVideo->setObjectName(QStringLiteral("shareVideoButton"));
    auto *saveVideo = new AppButton(QStringLiteral("Save Video"), AppButtonVariant::ghost);
    saveVideo->setObjectName(QStringLiteral("saveVideoButton"));
    videoButtons->addWidget(shareVideo, 1);
    videoButtons->addWidget(saveVideo, 1);
    video->addLayout(videoButtons);
    connect(shareVideo, &QPushButton::clicked, this, [this] { useResult(QStringLiteral("native_share_video")); });
    connect(saveVideo, &QPushButton::clicked, this, [this] { useResult(QStringLiteral("saved_video")); });
    column->addWidget(m_videoPart);
    column->addStretch(1);

    page->setBody(scroll);
    layout->addWidget(page);

    auto &templates = marketing::templatesList(data);
    auto &context = marketing::businessContextList(data);
    connect(&templates, &SharedValue::changed, this, &ContentGeneratorScreen::showTemplates);
    // The note needs both a loaded context and a product name. A missing best seller gives an
    // empty name, which hides the note again if an earlier value had shown it.
    connect(&context, &SharedValue::changed, this, [this, &context] {
        const auto &best = context.current().bestSeller;
        const QString name = best ? best->value(QLatin1String("name")).toString() : QString();
        const bool show = context.status() == LoadStatus::loaded && !name.isEmpty();
        m_bestSeller->setText(QStringLiteral("💡 Your best seller this month: ") + name);
        m_bestSeller->setVisible(show);
    });
    // The connections are made before loading is asked for, so that no change is missed. The
    // profile has no connection here: applyTemplate reads whatever is there when a template is
    // filled.
    marketing::profileList(data).ensure();
    templates.ensure();
    context.ensure();
    // Runs the handler above once for a context that is loaded already and may have no change to
    // announce. The signal reaches every listener of this shared value, not just this screen.
    emit context.changed();
    // Marks the starting chip and fills the template column; showResults then hides both result
    // parts, as neither address is set yet.
    selectCategory(m_category);
    showResults();
}

QString ContentGeneratorScreen::caption() const
{
    return m_caption->toPlainText();
}

QString ContentGeneratorScreen::badge() const
{
    return m_badge->text();
}

void ContentGeneratorScreen::selectCategory(const QString &key)
{
    m_category = key;
    for (QPushButton *chip : m_chips) {
        // The chip is recognised by its object name, so the "category_" prefix must stay the same
        // as the one given in the constructor.
        chip->setProperty("chosen", chip->objectName() == QStringLiteral("category_") + key);
        // Qt does not evaluate style sheet rules again when a dynamic property changes; unpolish
        // followed by polish makes the new "chosen" value show.
        chip->style()->unpolish(chip);
        chip->style()->polish(chip);
    }
    showTemplates();
}

// Rebuilds the whole column on each call: after a change of the list, a change of category or a
// tap on a card. No card pointer may be kept across a call, since the old ones are cleared first.
void ContentGeneratorScreen::showTemplates()
{
    ui::clearLayout(m_templates);
    auto &list = marketing::templatesList(m_data);
    // A reload that still has a value falls through to the cards, so the list does not flicker to
    // "Loading…" while newer templates are fetched.
    if (list.status() == LoadStatus::loading && !list.hasValue()) {
        m_templates->addWidget(ui::label(QStringLiteral("Loading…"), QStringLiteral("cardHint")));
        return;
    }
    // A failure takes the place of the cards even when an older value exists, and the error
    // sentence itself is the button that asks for the list again.
    if (list.status() == LoadStatus::failed) {
        auto *retry = new QPushButton(list.error() + QStringLiteral(" (templates)"));
        retry->setObjectName(QStringLiteral("listFailureLink"));
        retry->setCursor(Qt::PointingHandCursor);
        connect(retry, &QPushButton::clicked, this, [&list] { list.invalidate(); });
        m_templates->addWidget(retry);
        if (QWidget *form = m_templates->parentWidget())
            ui::tabInLayoutOrder(form);
        return;
    }
    int shown = 0;
    for (const MarketingTemplateModel &t : list.current()) {
        if (t.category != m_category)
            continue;
        ++shown;
        auto *card = new marketingui::TapCard(QStringLiteral("templateCard"));
        if (m_templateId && *m_templateId == t.id)
            ui::setKind(card, QStringLiteral("chosen"));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(14, 10, 14, 10);
        cardLayout->addWidget(ui::label(t.name, QStringLiteral("cardName")));
        auto *body = ui::label(t.body, QStringLiteral("cardHint"));
        body->setWordWrap(true);
        // Room for two lines and 2 pixels more: a line spacing of 16 gives 34. A longer body is
        // cut off here but goes whole into the caption.
        body->setMaximumHeight(body->fontMetrics().lineSpacing() * 2 + 2);
        cardLayout->addWidget(body);
        // The card keeps its own copy, because the shared list can be replaced while the card is
        // still showing. On a tap applyTemplate comes first, so that the rebuild after it finds
        // the new m_templateId and marks the right card.
        const MarketingTemplateModel chosen = t;
        connect(card, &marketingui::TapCard::tapped, this, [this, chosen] {
            applyTemplate(chosen);
            showTemplates();
        });
        m_templates->addWidget(card);
    }
    if (shown == 0)
        m_templates->addWidget(ui::label(QStringLiteral("No templates in this category yet."), QStringLiteral("cardHint")));
    // Made after the rest of the form, the cards are met where they show:
    // under the category chips, before the details.
    if (QWidget *form = m_templates->parentWidget())
        ui::tabInLayoutOrder(form);
}

void ContentGeneratorScreen::setCaption(const QString &text)
{
    // setPlainText emits textChanged before it returns, so the flag is up for just that signal.
    // m_aiGenerated therefore stays as it was, and callers set it themselves to suit the text they
    // put in.
    m_settingCaption = true;
    m_caption->setPlainText(text);
    m_settingCaption = false;
}

// Reads just the id, the body and the category of `chosen`, which lets reapply pass a model with
// nothing else filled in. The body is kept with its placeholders so that it can be filled again
// later.
void ContentGeneratorScreen::applyTemplate(const MarketingTemplateModel &chosen)
{
    auto &profile = marketing::profileList(m_data);
    // Until the profile has loaded the business name is empty, and its placeholder then simply
    // disappears from the caption.
    const QString business = profile.hasValue() ? profile.current().displayName : QString();
    m_templateId = chosen.id;
    m_templateBody = chosen.body;
    m_templateCategory = chosen.category;
    // The flyer was made from the earlier caption; left in place, it would still be shown and
    // generateVideo would build on it.
    m_flyerUrl.reset();
    setCaption(contentrules::fillTemplate(chosen.body, business, m_product->text(), m_discount->text(),
                                          m_festival->text()));
    m_aiGenerated = false;
    const QString discount = m_discount->text().trimmed();
    // An empty discount is left out because discountBadge would turn it into "-%".
    if (m_badgeFollowsDiscount && !discount.isEmpty() && chosen.category == QLatin1String("discount"))
        m_badge->setText(contentrules::discountBadge(discount));
    showResults();
}

// Runs on each keystroke in a detail field. It fills the kept body rather than the caption,
// because the caption has values where the placeholders were: typing "2" and then "20" has to
// replace the "2", not look for a placeholder that is gone.
void ContentGeneratorScreen::reapply()
{
    if (m_templateId) {
        MarketingTemplateModel again;
        again.id = *m_templateId;
        again.body = m_templateBody;
        again.category = m_templateCategory;
        applyTemplate(again);
    }
    // Here the badge follows the discount in whatever category is chosen, even with no template:
    // "20" gives "-20%", and clearing the field clears the badge.
    if (m_badgeFollowsDiscount) {
        const QString discount = m_discount->text().trimmed();
        m_badge->setText(discount.isEmpty() ? QString() : contentrules::discountBadge(discount));
    }
}

// Brings the result parts in line with the two addresses. A flyer that has been reset also empties
// the image label, so the old picture does not come back when the part is next shown.
void ContentGeneratorScreen::showResults()
{
    m_flyerPart->setVisible(m_flyerUrl.has_value());
    m_flyerImage->setAddress(m_flyerUrl.value_or(QString()));
    m_videoPart->setVisible(m_videoUrl.has_value());
}

void ContentGeneratorScreen::polish()
{
    const QString draft = m_caption->toPlainText().trimmed();
    if (draft.isEmpty())
        return;
    ApiClient &api = *m_args.api;
    // The API object is captured by itself, so the request does not go through the screen's
    // members. The button's label is changed by the action and has to be put back on both ways
    // out, success and failure.
    runAction(
        m_polish,
        [this, draft, &api](QPointer<QWidget> self) -> QCoro::Task<> {
            m_polish->setText(QStringLiteral("Improving…"));
            QJsonObject reply;
            try {
                reply = co_await api.generateCaption(draft);
            } catch (...) {
                const QString sentence = marketing::friendlyNetworkError();
                if (self)
                    m_polish->setText(QStringLiteral("✨ Improve with AI"));
                throw AppError(sentence);
            }
            if (!self)
                co_return;
            m_polish->setText(QStringLiteral("✨ Improve with AI"));
            // A reply without a text leaves the caption as it is. The flag is set after setCaption
            // and becomes true just for a JSON true; a missing value, a 1 or the string "true"
            // counts as false.
            const QJsonValue text = reply.value(QLatin1String("text"));
            if (text.isString())
                setCaption(text.toString());
            m_aiGenerated = reply.value(QLatin1String("ai_applied")).toBool(false)
                && reply.value(QLatin1String("ai_applied")).isBool();
            const QJsonValue message = reply.value(QLatin1String("message"));
            // The service's message is shown when the AI was not applied, which tells the user why
            // the caption may look the same.
            if (!m_aiGenerated && message.isString())
                TovraToast::show(this, message.toString(), ToastType::Info);
        },
        m_polish);
}

void ContentGeneratorScreen::pickPhoto()
{
    ApiClient &api = *m_args.api;
    runAction(
        m_photo,
        [this, &api](QPointer<QWidget> self) -> QCoro::Task<> {
            std::optional<marketingphoto::Picked> picked = co_await marketingphoto::pick(this);
            // Nothing picked ends the action quietly, and a photo added earlier stays in use.
            // m_photoUrl is replaced after the upload has succeeded, so a failed one keeps the
            // earlier address too.
            if (!self || !picked)
                co_return;
            QString address;
            try {
                address = co_await api.uploadMarketingImage(picked->bytes, picked->fileName);
            } catch (...) {
                throw AppError(marketing::friendlyNetworkError());
            }
            if (!self)
                co_return;
            m_photoUrl = address;
            m_photo->setText(QStringLiteral("Photo added ✓"));
        },
        m_photo);
}

namespace {

struct FlyerAnswer
{
    QString url;
    bool aiBackground = false;
};

// Shared by generateFlyer and generateVideo. The texts come by value because the coroutine uses
// them after its caller may have moved on; `api` is a reference and must outlive the request. An
// empty badge, photo address or subject is passed as absent, not as an empty string.
QCoro::Task<FlyerAnswer> requestFlyer(ApiClient &api, QString caption, QString badge, std::optional<QString> photo,
                                      QString subject)
{
    std::optional<QString> badgeText = badge.isEmpty() ? std::nullopt : std::optional<QString>(badge);
    std::optional<QString> photoUrl = photo && !photo->isEmpty() ? photo : std::nullopt;
    std::optional<QString> about = subject.isEmpty() ? std::nullopt : std::optional<QString>(subject);
    const QJsonObject reply = co_await api.generateFlyer(caption, badgeText, photoUrl, about);
    const QJsonValue url = reply.value(QLatin1String("image_url"));
    // Without a string address there is nothing to show, so the reply counts as a failure. A
    // missing "ai_background" is no failure and reads as false.
    if (!url.isString())
        throw AppError(QStringLiteral("Something went wrong. Tap to retry."));
    co_return FlyerAnswer{url.toString(), reply.value(QLatin1String("ai_background")) == QJsonValue(true)};
}

} // namespace

void ContentGeneratorScreen::generateFlyer()
{
    const QString text = m_caption->toPlainText().trimmed();
    if (text.isEmpty()) {
        TovraToast::show(this, QStringLiteral("Write or pick a caption first."), ToastType::Error);
        return;
    }
    ApiClient &api = *m_args.api;
    // The inputs are read at the click and captured by value, so edits made while the flyer is
    // being generated do not change the request.
    const QString badgeText = m_badge->text().trimmed();
    const QString subject = m_product->text().trimmed();
    const std::optional<QString> photo = m_photoUrl;
    runAction(
        m_flyerButton,
        [this, &api, text, badgeText, subject, photo](QPointer<QWidget> self) -> QCoro::Task<> {
            m_flyerButton->setText(QStringLiteral("Generating…"));
            FlyerAnswer answer;
            try {
                answer = co_await requestFlyer(api, text, badgeText, photo, subject);
            } catch (...) {
                const QString sentence = marketing::friendlyNetworkError();
                if (self)
                    m_flyerButton->setText(QStringLiteral("🖼️ Generate Flyer"));
                throw AppError(sentence);
            }
            if (!self)
                co_return;
            m_flyerButton->setText(QStringLiteral("🖼️ Generate Flyer"));
            m_flyerUrl = answer.url;
            // The video was made from the flyer that has just been replaced, so its part is hidden
            // until a new one is generated.
            m_videoUrl.reset();
            showResults();
            if (!answer.aiBackground)
                TovraToast::show(this,
                                 QStringLiteral("Using a plain background — you've used this month's free AI image "
                                                "credits. The flyer still works, just simpler."),
                                 ToastType::Info);
        },
        m_flyerButton);
}

void ContentGeneratorScreen::generateVideo()
{
    const QString text = m_caption->toPlainText().trimmed();
    if (text.isEmpty()) {
        TovraToast::show(this, QStringLiteral("Write or pick a caption first."), ToastType::Error);
        return;
    }
    ApiClient &api = *m_args.api;
    const QString badgeText = m_badge->text().trimmed();
    const QString subject = m_product->text().trimmed();
    const std::optional<QString> photo = m_photoUrl;
    runAction(
        m_videoButton,
        [this, &api, text, badgeText, subject, photo](QPointer<QWidget> self) -> QCoro::Task<> {
            m_videoButton->setText(QStringLiteral("Animating…"));
            QString failure;
            try {
                // A flyer already on the screen is used as it is; otherwise one is requested first
                // and shown at once, before the video is ready. If the video then fails, that
                // flyer stays, and the next try starts from it instead of asking for another.
                QString flyer = m_flyerUrl.value_or(QString());
                if (flyer.isEmpty()) {
                    const FlyerAnswer answer = co_await requestFlyer(api, text, badgeText, photo, subject);
                    flyer = answer.url;
                    if (self) {
                        m_flyerUrl = flyer;
                        showResults();
                    }
                }
                const QString video = co_await api.generateVideo(flyer, text);
                if (self) {
                    m_videoUrl = video;
                    showResults();
                }
            } catch (const ApiError &error) {
                // An error with an HTTP status means that the service answered and its reason can
                // be told; one without a status gets the general network sentence. The sentence is
                // only noted here, so that the label is restored in one place before it is thrown.
                failure = error.status() ? contentrules::videoRefusedText(*error.status(), error.body())
                                         : marketing::friendlyNetworkError();
            } catch (...) {
                failure = marketing::friendlyNetworkError();
            }
            if (!self)
                co_return;
            m_videoButton->setText(QStringLiteral("🎬 Generate Video"));
            if (!failure.isEmpty())
                throw AppError(failure);
        },
        m_videoButton);
}

void ContentGeneratorScreen::useResult(const QString &channel)
{
    // "native_share_video" and "saved_video" use the video's address; "native_share", "saved" and
    // "copy_text" use the flyer's. With no such address there is nothing to act on, and no post is
    // recorded.
    const bool video = channel.endsWith(QLatin1String("video"));
    const std::optional<QString> url = video ? m_videoUrl : m_flyerUrl;
    if (!url)
        return;
    ApiClient &api = *m_args.api;
    SharedData &data = m_data;
    const QString text = m_caption->toPlainText().trimmed();
    // Built before any waiting, so the post records the caption as it was at the click. The
    // flyer's address goes in even for a video, and is empty when there is none.
    const QJsonObject post =
        contentrules::postBody(m_templateId, text, m_aiGenerated, m_flyerUrl.value_or(QString()), channel);
    runAction(this, [this, channel, video, url, text, post, &api, &data](QPointer<QWidget> self) -> QCoro::Task<> {
        if (channel == QLatin1String("copy_text")) {
            QGuiApplication::clipboard()->setText(text);
            TovraToast::show(this, QStringLiteral("Caption copied."), ToastType::Success);
        } else {
            QString path;
            try {
                path = co_await downloadToTemp(*url, video);
            } catch (...) {
                throw AppError(marketing::friendlyNetworkError());
            }
            if (!self)
                co_return;
            // Matches both "saved" and "saved_video"; what remains for the other branch is the two
            // share channels.
            if (channel.startsWith(QLatin1String("saved"))) {
                const QString target = QDir(saveFolder()).filePath(QFileInfo(path).fileName());
                // Creates the folder first, since QFile::copy does not create missing ones. A copy
                // that fails throws, which ends the action before the post is recorded.
                auto copy = [path, target] {
                    QDir().mkpath(QFileInfo(target).absolutePath());
                    if (!QFile::copy(path, target))
                        throw AppError(QStringLiteral("Something went wrong. Tap to retry."));
                };
                co_await onWorker(std::move(copy));
                if (!self)
                    co_return;
                TovraToast::show(this, contentrules::savedText(video, target), ToastType::Success);
            } else {
                // The desktop's share: the file opens in its viewer, from
                // which it is sent on, with the caption ready to paste.
                QGuiApplication::clipboard()->setText(text);
                (void)platform::launcher().open(QUrl::fromLocalFile(path));
                TovraToast::show(this, QStringLiteral("Caption copied — the file is open to share."),
                                 ToastType::Success);
            }
        }
        // The post is recorded; a failure here is not the user's concern.
        try {
            // Reached after the copy, save or share has gone through. The screen may close during
            // this wait, so what follows uses the captured `data` and not m_data, and needs no
            // check of self.
            co_await api.createMarketingPost(post);
            marketing::refreshMarketing(data);
        } catch (...) {
        }
    });
}
