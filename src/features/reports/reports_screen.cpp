/*
 * Builds the reports form and turns its choices into a generated report. The buttons hold no state
 * of their own: a click changes the stored choices, and showChoices then sets every check mark,
 * caption and section's visibility from them. Location chips are rebuilt whenever the shared list
 * of locations changes, while the cards and period chips are built once. Picking a range and
 * generating run as actions, since both wait for something that opens over the screen. A user
 * without the report permission gets a notice instead of the form.
 */
#include "features/reports/reports_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/ui_helpers.h"
#include "features/reports/chip_flow.h"
#include "features/reports/date_range_sheet.h"
#include "features/reports/report_generation.h"
#include "features/reports/reports_style.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

std::optional<QString> routeLocation(const ScreenArgs &args)
{
    // Only a non-empty string passed along with the route preselects a location. Anything else
    // starts the screen on all locations.
    if (args.extra.typeId() == QMetaType::QString && !args.extra.toString().isEmpty())
        return args.extra.toString();
    return std::nullopt;
}

QPushButton *reportChip(const QString &text, const QString &objectName)
{
    auto *chip = new QPushButton(ui::literalCaption(text));
    chip->setObjectName(objectName);
    // A checkable button toggles itself when clicked, so clicking the chosen chip would switch it
    // off. The click handlers call showChoices, which sets the right state again.
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    ui::setKind(chip, QStringLiteral("reportChip"));
    return chip;
}

// A report's card: emoji, title, two lines and, when chosen, a tick.
QPushButton *reportCardButton(const ReportCard &card)
{
    auto *button = new QPushButton;
    button->setObjectName(card.objectName);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    ui::setKind(button, QStringLiteral("reportCard"));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *emoji = ui::label(card.emoji, QStringLiteral("reportCardEmoji"));
    emoji->setAlignment(Qt::AlignCenter);
    emoji->setFixedSize(reportsStyle::cardIconSize, reportsStyle::cardIconSize);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(ui::label(card.title, QStringLiteral("reportCardTitle")));
    text->addWidget(ui::label(card.description, QStringLiteral("reportCardText")));
    auto *tick = ui::label(QStringLiteral("✓"), QStringLiteral("reportCardTick"));
    row->addWidget(emoji);
    row->addLayout(text, 1);
    row->addWidget(tick);
    // Without this the labels covering the card would be the targets of the mouse instead of the
    // button, which has to see hover, press and release itself.
    for (QLabel *label : button->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button computes its size from its own text and icon, not from a layout placed inside
    // it, so the height the row needs is set by hand.
    button->setMinimumHeight(row->sizeHint().height());
    return button;
}

// A section of the form under its caps label: the layout its contents go in.
QVBoxLayout *reportsSectionLayout(QWidget *section, const QString &title)
{
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, reportsStyle::sectionGap, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(ui::label(title, QStringLiteral("reportsSectionLabel")));
    return layout;
}

} // namespace

ReportsScreen::ReportsScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_store(*args.store), m_choices(routeLocation(args))
{
    setObjectName(QStringLiteral("reportsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    m_page = new ScreenPage(QStringLiteral("Financial Reports"), this);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    const auto &user = m_data.currentUserProvider();
    // A missing user is treated like one without the permission. Returning here leaves the form
    // unbuilt and the locations signal unconnected.
    if (!user || !user->has(PermissionKey::viewReports)) {
        m_page->setBody(ScreenPage::centred(new EmptyState(QStringLiteral("🔒"), QStringLiteral("Access Restricted"),
                                                           QStringLiteral("Ask the business owner to grant you report access."))));
        return;
    }
    m_page->showFooter(m_data, args.router);
    buildBody();
    auto &locations = m_data.locationsProvider();
    // Connected before value() is called, so a change that follows from the call is not missed.
    // The chips are rebuilt before showChoices because new chips start unchecked.
    connect(&locations, &SharedValue::changed, this, [this] {
        rebuildLocationChips();
        showChoices();
    });
    locations.value();
    rebuildLocationChips();
    showChoices();
}

ReportsScreen::~ReportsScreen() = default;

void ReportsScreen::buildBody()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("reportsColumn"));
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(8);

    col->addWidget(ui::label(QStringLiteral("REPORT TYPE"), QStringLiteral("reportsSectionLabel")));
    const auto &business = m_data.businessProvider();
    // Without a business the module list is empty, which leaves the six cards that need no module.
    for (const ReportCard &card : reportCards(business ? business->modules : QStringList())) {
        QPushButton *button = reportCardButton(card);
        // The type is captured by value, since `card` is gone once the loop ends.
        connect(button, &QPushButton::clicked, this, [this, type = card.type] {
            m_choices.chooseType(type);
            showChoices();
        });
        m_cards.append({card.type, button});
        col->addWidget(button);
    }

    m_locationSection = new QWidget;
    auto *locationLayout = reportsSectionLayout(m_locationSection, QStringLiteral("LOCATION"));
    m_locationChipBox = new QWidget;
    // Constructing the layout with the box as parent installs it there. rebuildLocationChips
    // fetches it back through the box and relies on it being this class.
    new ChipFlowLayout(8, m_locationChipBox);
    locationLayout->addWidget(m_locationChipBox);
    m_cascade = new QCheckBox(QStringLiteral("Show a subtotal per location, plus a grand total"));
    m_cascade->setObjectName(QStringLiteral("cascadeCheck"));
    // Listens to clicked, not toggled: showChoices calls setChecked, which would emit toggled and
    // flip the choice a second time.
    connect(m_cascade, &QCheckBox::clicked, this, [this] {
        m_choices.flipCascade();
        showChoices();
    });
    locationLayout->addWidget(m_cascade);
    col->addWidget(m_locationSection);

    m_periodSection = new QWidget;
    auto *periodLayout = reportsSectionLayout(m_periodSection, QStringLiteral("PERIOD"));
    auto *chipBox = new QWidget;
    auto *chips = new ChipFlowLayout(8, chipBox);
    for (ReportPeriod period : reportPeriods()) {
        // Created without text, as showChoices writes the captions, including the one of the
        // custom chip that changes with the range.
        QPushButton *chip = reportChip(QString(), QStringLiteral("periodChip_") + periodName(period));
        connect(chip, &QPushButton::clicked, this, [this, period] {
            // The custom period is not chosen yet at this point. It becomes the choice only when
            // the sheet answers with a range, so cancelling keeps the earlier period.
            if (period == ReportPeriod::custom) {
                pickRange();
                return;
            }
            m_choices.choosePeriod(period);
            showChoices();
        });
        m_periodChips.append({period, chip});
        chips->addWidget(chip);
    }
    periodLayout->addWidget(chipBox);
    col->addWidget(m_periodSection);

    col->addSpacing(reportsStyle::sectionGap);
    // The doubled ampersand shows as a single one. Alone it would mark a keyboard shortcut.
    m_generate = new AppButton(QStringLiteral("Generate && View PDF"), AppButtonVariant::primary);
    m_generate->setObjectName(QStringLiteral("generateReportButton"));
    connect(m_generate, &QPushButton::clicked, this, &ReportsScreen::generate);
    col->addWidget(m_generate);

    auto *tip = ui::label(QStringLiteral("💡  After the PDF opens, click 💾 Save as PDF or the 💬 Share / WhatsApp button "
                                         "to send it."),
                          QStringLiteral("reportsTip"));
    tip->setWordWrap(true);
    col->addSpacing(4);
    col->addWidget(tip);
    col->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("reportsScroll"));
    // Lets the page follow the width of the view, so the chips wrap again when the window is
    // resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new DesktopMaxWidth(column, reportsStyle::maxWidth));
    // The cards, chips and the button are the stops, the scrolled page
    // none (it would hold the keys with nothing to show); a click still
    // gives it the keys that scroll it.
    scroll->setFocusPolicy(Qt::ClickFocus);
    m_page->setBody(scroll);
}

void ReportsScreen::rebuildLocationChips()
{
    if (!m_locationChipBox)
        return;
    auto *flow = static_cast<ChipFlowLayout *>(m_locationChipBox->layout());
    ui::clearLayout(flow);
    // Emptied together with the layout, so showChoices does not reach chips of the previous round.
    m_locationChips.clear();
    // The entry without an id stands first and means no limit to one location.
    QList<std::pair<std::optional<QString>, QString>> entries = {{std::nullopt, QStringLiteral("All Locations")}};
    for (const Location &location : m_data.locationsProvider().current())
        entries.append({location.id, location.name});
    for (const auto &[id, name] : entries) {
        QPushButton *chip = reportChip(name, id ? QStringLiteral("locationChip_") + *id
                                                : QStringLiteral("locationChip_all"));
        // The chip for all locations gets an invalid variant, so reading the property back yields
        // an invalid one too. showChoices tells that chip from the others by this.
        chip->setProperty("locationId", id ? QVariant(*id) : QVariant());
        // Written as `id = id` because a name from a structured binding cannot be captured
        // directly in C++17. The copy also outlives the list of entries.
        connect(chip, &QPushButton::clicked, this, [this, id = id] {
            m_choices.chooseLocation(id);
            showChoices();
        });
        m_locationChips.append(chip);
        flow->addWidget(chip);
    }
    // Made after the rest of the page: Tab still reaches them where they
    // sit, after the report cards and before the period and "Generate".
    ui::tabAfter(ui::tabStopBefore(m_locationChipBox), m_locationChipBox);
}

void ReportsScreen::showChoices()
{
    if (!m_generate)
        return;
    for (const auto &[type, button] : m_cards) {
        button->setChecked(type == m_choices.type());
        if (auto *tick = button->findChild<QLabel *>(QStringLiteral("reportCardTick")))
            tick->setVisible(type == m_choices.type());
    }
    const int active = int(m_data.locationsProvider().current().size());
    // Hiding the section hides the cascade row inside it as well, whatever is set for the row
    // further down.
    m_locationSection->setVisible(m_choices.showsLocations(active));
    for (QPushButton *chip : std::as_const(m_locationChips)) {
        const QVariant id = chip->property("locationId");
        // A chip with an id is checked when it matches the chosen location. The one without is
        // checked when no location is chosen, so a chosen id that is no longer listed leaves all
        // chips unchecked.
        chip->setChecked(id.isValid() ? m_choices.locationId() == id.toString() : !m_choices.locationId());
    }
    m_cascade->setVisible(m_choices.showsCascadeRow());
    m_cascade->setChecked(m_choices.cascadeTicked());
    m_periodSection->setVisible(m_choices.showsPeriod());
    for (const auto &[period, chip] : m_periodChips) {
        chip->setText(m_choices.periodCaption(period));
        chip->setChecked(period == m_choices.period());
    }
}

void ReportsScreen::pickRange()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // Read once, so both limits of the calendars come from the same day even around midnight.
        const QDate today = nowLocal().date();
        const std::optional<ReportRange> current = m_choices.range();
        const auto range = co_await pickDateRange(this, current, earliestReportDay(today), today);
        // The screen may have been closed while the sheet was open, so its members must not be
        // touched before this check.
        if (!self)
            co_return;
        if (range)
            m_choices.chooseRange(*range);
        // Needed after a cancel too: the click has already toggled the custom chip, and this puts
        // the check mark back on the period still in force.
        showChoices();
    });
}

void ReportsScreen::generate()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const auto &business = m_data.businessProvider();
            const auto &user = m_data.currentUserProvider();
            // Either value may be missing, and both are dereferenced below. In that case the click
            // does nothing.
            if (!business || !user)
                co_return;
            // Throws before any job is filled in, so a custom period without dates starts no work
            // on the store.
            m_choices.checkReady();
            ReportJob job;
            job.type = m_choices.type();
            job.cascaded = m_choices.cascaded();
            job.request.business = *business;
            job.request.period = m_choices.period();
            // The filtered values are passed on, not the stored ones, so a range or location that
            // does not apply to this report stays out of the request.
            job.request.range = m_choices.rangeInUse();
            job.request.owner = user->role == UserRole::owner;
            job.request.locationId = m_choices.reportLocationId();
            if (job.request.locationId) {
                // The choices know only the id, so the full record is looked up here. It is filled
                // in only when the current list contains that id.
                for (const Location &location : m_data.locationsProvider().current()) {
                    if (location.id == *job.request.locationId)
                        job.request.location = location;
                }
            }
            // The job goes over by value, so later clicks on the screen change neither this report
            // nor the layouts the preview asks for on another sheet.
            co_await generateReport(this, m_store, job);
            if (!self)
                co_return;
        },
        m_generate);
}
