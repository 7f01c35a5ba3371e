/*
 * Shows the audit trail as a filterable list of cards, or a lock page when the current user may
 * not read it. The constructor takes an optional location, subscribes to the user and to the log,
 * and calls rebuild, which puts one of the two pages into a lasting holder widget. On the log
 * page, both a change in the log and a new filter end in showEntries, which refills the model and
 * picks the loading, failed or rows state. The model, chips and list exist only while the log page
 * does, so code that uses them has to allow for null.
 */
#include "features/menu/audit_log_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "features/menu/menu_style.h"
#include "features/menu/audit_log_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/location.h"
#include "shared/utils/helpers.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Turns an entry into a card of two lines, or three when it has a detail: who did what, the
// detail, and the time.
CardContent contentOf(const AuditLogEntry &entry)
{
    const AuditRowText row = auditlog::rowText(entry);
    CardContent content;
    content.glyph = row.glyph;
    // Actor and sentence are escaped because the line is markup; a "<" in a product name would
    // otherwise be read as a tag. All three values go into one arg call, so a "%2" inside a name
    // is not taken for a placeholder.
    const QString line = QStringLiteral("<span style=\"font-weight: 800\">%1</span> "
                                        "<span style=\"font-weight: 600; color: %2\">%3</span>")
                             .arg(entry.actorName.toHtmlEscaped(), theme::css(row.color), row.sentence.toHtmlEscaped());
    content.lines.append({line, 13, theme::text, 100, false, true});
    if (entry.detail && !entry.detail->isEmpty())
        content.lines.append({*entry.detail, 12, theme::slate});
    content.lines.append({formatDateTime(entry.createdAt), 11, theme::hint});
    return content;
}

} // namespace

AuditLogScreen::AuditLogScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router), m_filter(auditlog::filters().constFirst().key)
{
    setObjectName(QStringLiteral("auditLogScreen"));
    // The type must be exactly Location. With anything else, or nothing, both location fields stay
    // empty and the page covers the whole business.
    if (args.extra.metaType() == QMetaType::fromType<Location>()) {
        const Location location = args.extra.value<Location>();
        m_locationId = location.id;
        m_locationName = location.name;
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Pages are swapped inside this holder, so the screen's own layout is never touched again.
    m_pageHolder = new QWidget(this);
    auto *holderLayout = new QVBoxLayout(m_pageHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pageHolder);

    SharedData &data = m_data;
    connect(&data, &SharedData::currentUserChanged, this, &AuditLogScreen::rebuild);
    // Connected once here and not in buildLogPage, so rebuilding the page does not pile up
    // connections. While locked there is no model to fill.
    connect(&data.auditLogProvider(), &SharedValue::changed, this, [this] {
        if (!m_locked)
            showEntries();
    });
    rebuild();
}

AuditLogScreen::~AuditLogScreen() = default;

// Runs on every change of the current user but replaces the page only when the lock state flips,
// so a change that leaves access as it was does not disturb the reader. m_built is needed for the
// first call: m_locked starts false, so for a permitted user the states would already match and no
// page would be built.
void AuditLogScreen::rebuild()
{
    const bool locked = !auditlog::canView(m_data.currentUserProvider());
    if (m_built && locked == m_locked)
        return;
    m_built = true;
    m_locked = locked;
    // The old page is hidden and taken out of the layout at once, but deleted later, as the signal
    // that led here may come from one of its own widgets. The chips and the model are its children
    // and go with it, hence the pointers are cleared now.
    if (m_page) {
        m_page->hide();
        m_pageHolder->layout()->removeWidget(m_page);
        m_page->deleteLater();
        m_page = nullptr;
        m_chips = nullptr;
        m_model = nullptr;
        m_content = nullptr;
        m_list = nullptr;
    }
    if (m_locked)
        buildLockPage();
    else
        buildLogPage();
}

void AuditLogScreen::buildLockPage()
{
    // The lock page leaves the location's name out of the title.
    m_page = new ScreenPage(auditlog::title(std::nullopt), m_pageHolder);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    auto *lock = new EmptyState(QStringLiteral("🔒"), QStringLiteral("Owner / Manager Access Only"),
                                QStringLiteral("Only the business owner or a manager can review the audit trail."));
    lock->setObjectName(QStringLiteral("auditLocked"));
    m_page->setBody(ScreenPage::centred(lock));
    m_pageHolder->layout()->addWidget(m_page);
}

void AuditLogScreen::buildLogPage()
{
    m_page = new ScreenPage(auditlog::title(m_locationName), m_pageHolder);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    m_page->showFooter(m_data, m_router);

    // The chips, in a row that scrolls sideways.
    auto *chipRow = new QWidget;
    auto *chipLayout = new QHBoxLayout(chipRow);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(8);
    m_chips = new QButtonGroup(m_page);
    m_chips->setExclusive(true);
    for (const AuditFilter &filter : auditlog::filters()) {
        auto *chip = new QPushButton(filter.caption, chipRow);
        chip->setObjectName(QStringLiteral("auditFilter_") + filter.key);
        chip->setProperty("kind", QStringLiteral("auditChip"));
        chip->setCheckable(true);
        // m_filter outlives the page, so a page built again starts with the filter last chosen.
        chip->setChecked(filter.key == m_filter);
        chip->setFixedHeight(menuStyle::auditChipHeight);
        chip->setCursor(Qt::PointingHandCursor);
        m_chips->addButton(chip);
        connect(chip, &QPushButton::clicked, this, [this, key = filter.key] { setFilter(key); });
        chipLayout->addWidget(chip);
    }
    chipLayout->addStretch(1);
    auto *chipScroll = new QScrollArea;
    chipScroll->setObjectName(QStringLiteral("auditChips"));
    chipScroll->setWidget(chipRow);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setFixedHeight(menuStyle::auditChipHeight + 4);
    chipScroll->viewport()->setAutoFillBackground(false);
    chipRow->setAutoFillBackground(false);

    // Entries are keyed by their id. The display text is a plain version of the row; the card
    // itself is drawn from contentOf.
    m_model = new KeyedListModel<AuditLogEntry>(
        [](const AuditLogEntry &e) { return e.id; },
        [](const AuditLogEntry &e, int role) -> QVariant {
            if (role != Qt::DisplayRole)
                return {};
            return e.actorName + QLatin1Char(' ') + auditlog::rowText(e).sentence;
        },
        {}, m_page);

    auto *empty = new EmptyState(QStringLiteral("📋"), QStringLiteral("No audit trail yet"),
                                 QStringLiteral("Edits, removals, voids, and staff changes will show up here as they happen."));
    // The lambda takes the pointer by value and does not read m_model: rebuild sets that to null
    // while the old list still waits for its deletion.
    auto *model = m_model;
    m_list = new CardList(QStringLiteral("auditList"), m_model,
                          [model](const QModelIndex &index) { return contentOf(model->at(index.row())); });
    m_content = new ListStateView(m_list, empty);
    connect(m_content, &ListStateView::retryRequested, this,
            [this] { m_data.auditLogProvider().invalidate(); });

    auto *inner = new QWidget;
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(16, 12, 16, 0);
    innerLayout->setSpacing(12);
    innerLayout->addWidget(chipScroll);
    innerLayout->addWidget(m_content, 1);
    m_page->setBody(new DesktopMaxWidth(inner, menuStyle::listMaxWidth));
    m_pageHolder->layout()->addWidget(m_page);
    // The log may have been read already, in which case no change signal would come to fill the
    // new page.
    showEntries();
}

void AuditLogScreen::setFilter(const QString &key)
{
    m_filter = key;
    // Needed when the filter is set from code and not by a click. setChecked does not emit
    // clicked, so this cannot call setFilter again. On the lock page the key is only stored, for a
    // log page built later.
    if (m_chips) {
        for (QAbstractButton *chip : m_chips->buttons())
            chip->setChecked(chip->objectName() == QStringLiteral("auditFilter_") + key);
    }
    showEntries();
}

QList<AuditLogEntry> AuditLogScreen::shownEntries() const
{
    // Empty while the lock page shows.
    return m_model ? m_model->rows() : QList<AuditLogEntry>();
}

void AuditLogScreen::showEntries()
{
    if (!m_model)
        return;
    // A failed read keeps the last trail read; without one it shows its
    // reason, never an empty trail.
    auto &log = m_data.auditLogProvider();
    const QList<AuditLogEntry> &all = log.value();
    m_model->apply(auditlog::visibleEntries(all, m_locationId, m_filter));
    // The tests look at the whole trail and not at the filtered rows. With five entries read and
    // none passing "removed", the list goes to showRows(0), even if a newer read is loading or has
    // failed.
    if (all.isEmpty() && log.status() == LoadStatus::failed)
        m_content->showFailed(QStringLiteral("The audit trail could not be read: ") + log.error());
    else if (all.isEmpty() && log.status() == LoadStatus::loading)
        m_content->showLoading();
    else
        m_content->showRows(m_model->rowCount());
}
