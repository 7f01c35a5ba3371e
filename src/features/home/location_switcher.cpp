/*
 * Sorts locations into branches and warehouses, decides whether this device may switch between
 * them, and draws the bar and the picker that do it. The functions in switcher work from the lists
 * and the active id they are given, except operateAs, which writes the choice to SharedData and
 * its store. The bar keeps no choice of its own: the signals it listens to lead to rebuild, which
 * reads everything again, so a pick comes back to the bar through SharedData. Picking a branch or
 * all locations changes the active location, while picking a warehouse only opens its hub.
 */
#include "features/home/location_switcher.h"
#include "features/home/warehouse_hub.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/bottom_sheet.h"
#include "core/theme/theme.h"
#include "core/widgets/ui_helpers.h"
#include "features/home/home_style.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace switcher {

Choices choices(const QList<Location> &activeLocations)
{
    Choices c;
    for (const Location &location : activeLocations) {
        // An inactive entry is dropped here whatever list the caller passes, so neither group can
        // hold one.
        if (!location.isActive)
            continue;
        (location.isWarehouse() ? c.warehouses : c.branches).append(location);
    }
    return c;
}

namespace {

// The result points into the list, so it is good only while that list lives unchanged. It is null
// for no id and for an id the list does not hold.
const Location *findIn(const QList<Location> &list, const std::optional<QString> &id)
{
    if (!id)
        return nullptr;
    for (const Location &location : list)
        if (location.id == *id)
            return &location;
    return nullptr;
}

} // namespace

// The user and the module are checked before anything is counted. One branch with no warehouse
// gives false while that branch, or nothing, is active; one branch with one warehouse gives true,
// and so do two branches.
bool shown(const std::optional<AppUser> &user, const std::optional<Business> &business, const Choices &choices,
           const std::optional<QString> &activeId)
{
    if (!user || !business || user->locationId)
        return false;
    if (!business->modules.contains(QStringLiteral("warehouse")))
        return false;
    if (choices.branches.size() >= 2 || !choices.warehouses.isEmpty())
        return true;
    // Still operating as a location that is no longer an active branch.
    return activeId && !activeId->isEmpty() && !findIn(choices.branches, activeId);
}

// The active branches are searched first, so only a location missing from them can get the
// "(inactive)" ending. An id found in neither list ends at "All Locations", just as no id does.
QString label(const Choices &choices, const QList<Location> &allLocations, const std::optional<QString> &activeId)
{
    if (const Location *branch = findIn(choices.branches, activeId))
        return branch->name;
    if (const Location *other = findIn(allLocations, activeId))
        return QStringLiteral("%1 (inactive)").arg(other->name);
    return QStringLiteral("All Locations");
}

// Both providers are set before the refresh, so whatever reloads finds the new choice. The refresh
// also runs when the write to the store has failed, which keeps the screens in step with the
// location now in use.
void operateAs(SharedData &data, const std::optional<QString> &id)
{
    data.activeLocationProvider().set(id);
    data.selectedLocationProvider().set(std::nullopt);
    try {
        // No id is written as an empty string, which shown and rebuild also take as no location.
        data.store().setMeta(QStringLiteral("active_location_id"), id.value_or(QString()));
    } catch (const std::exception &error) {
        // The choice holds for this run; the next start reads the old one.
        qWarning("the active location could not be stored: %s", error.what());
    }
    data.refreshAll();
}

} // namespace switcher

// The bar holds data by reference, so data has to outlive it.
LocationSwitcherBar::LocationSwitcherBar(SharedData &data, QWidget *parent) : QFrame(parent), m_data(data)
{
    setObjectName(QStringLiteral("locationSwitcher"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Operating as"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    m_icon = ui::label(QString(), QStringLiteral("switcherIcon"), this);
    row->addWidget(m_icon);
    row->addWidget(ui::label(tr("Operating as"), QStringLiteral("switcherCaption"), this));
    m_label = ui::label(QString(), QStringLiteral("switcherLabel"), this);
    // With its own width ignored, a long location name cannot widen the bar; the label takes what
    // room the stretch leaves it.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    row->addWidget(ui::label(QStringLiteral("⇅"), QStringLiteral("switcherChevron"), this));

    connect(&data, &SharedData::businessChanged, this, &LocationSwitcherBar::rebuild);
    connect(&data, &SharedData::currentUserChanged, this, &LocationSwitcherBar::rebuild);
    connect(&data.locationsProvider(), &SharedValue::changed, this, &LocationSwitcherBar::rebuild);
    connect(&data.allLocationsProvider(), &SharedValue::changed, this, &LocationSwitcherBar::rebuild);
    connect(&data.activeLocationProvider(), &SharedValue::changed, this, &LocationSwitcherBar::rebuild);
    // The signals report later changes only, so the first state is set here.
    rebuild();
}

// Answers from the tooltip, which rebuild sets to the same text as the label. While the bar is
// hidden this stays at the text last shown.
QString LocationSwitcherBar::labelText() const
{
    return m_label->toolTip();
}

void LocationSwitcherBar::rebuild()
{
    const switcher::Choices choices = switcher::choices(m_data.locationsProvider().value());
    const std::optional<QString> active = m_data.activeLocationProvider().value();
    const bool show = switcher::shown(m_data.currentUserProvider(), m_data.businessProvider(), choices, active);
    setVisible(show);
    if (!show)
        return;
    const QString text = switcher::label(choices, m_data.allLocationsProvider().value(), active);
    m_icon->setText(active && !active->isEmpty() ? QStringLiteral("🏬") : QStringLiteral("🏢"));
    m_label->setToolTip(text);
    m_label->setText(text);
}

// Only a left release inside the bar counts, so dragging off it before letting go cancels the tap.
void LocationSwitcherBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showPicker();
}

void LocationSwitcherBar::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        // A held key is still accepted, so its repeats go no further, but only the first press
        // opens a picker.
        if (!event->isAutoRepeat())
            showPicker();
        return;
    }
    QFrame::keyPressEvent(event);
}

void LocationSwitcherBar::paintEvent(QPaintEvent *event)
{
    // The frame is painted first so that the ring lies on top of it.
    QFrame::paintEvent(event);
    QPainter painter(this);
    theme::paintKeyRing(this, painter, QRectF(rect()), homeStyle::switcherRadius);
}

namespace {

QPushButton *switcherRow(const QString &emoji, const QString &title, const QString &subtitle, bool selected)
{
    // The three texts are filled in by one arg call, so a location whose name contains "%3" is not
    // filled in a second time.
    QString text = QStringLiteral("%1   %2  ·  %3").arg(emoji, title, subtitle);
    if (selected)
        text += QStringLiteral("   ✔");
    auto *row = new QPushButton(ui::literalCaption(text));
    row->setObjectName(QStringLiteral("switcherRow"));
    row->setAccessibleName(title);
    // Also read by showPicker, which gives the marked row the first focus.
    row->setProperty("selected", selected);
    row->setCursor(Qt::PointingHandCursor);
    return row;
}

} // namespace

void LocationSwitcherBar::showPicker()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
        const switcher::Choices choices = switcher::choices(m_data.locationsProvider().value());
        const std::optional<QString> active = m_data.activeLocationProvider().value();
        auto *sheet = new BottomSheet(this);
        sheet->setObjectName(QStringLiteral("switcherPicker"));
        QVBoxLayout *content = sheet->contentLayout();
        content->addWidget(ui::label(tr("Operate as"), QStringLiteral("sheetTitle")));
        auto *line = ui::label(tr("Switch which store's stock, sales, and reports you're working with."),
                               QStringLiteral("sheetSubtitle"));
        line->setWordWrap(true);
        content->addWidget(line);
        // Filled by a warehouse row and read after the sheet has closed. It lives in the
        // coroutine, so it is still there while the sheet waits for a tap.
        std::optional<Location> warehouseChosen;
        SharedData &data = m_data;
        const auto addRow = [&](QPushButton *row, std::function<void()> onTap) {
            content->addWidget(row);
            // The keys open on the current choice.
            if (row->property("selected").toBool())
                sheet->setInitialFocus(row);
            // The tap is handled before the sheet finishes, so the choice is already made when the
            // coroutine goes on.
            connect(row, &QPushButton::clicked, sheet, [sheet, onTap = std::move(onTap)] {
                callSafely(onTap);
                sheet->finish(true);
            });
        };
        // If the active id belongs to no listed branch, neither this row nor any other is ticked,
        // and no row asks for the first focus.
        const bool all = !active || active->isEmpty();
        addRow(switcherRow(QStringLiteral("🏢"), tr("All Locations"), tr("Everything combined, the original view"), all),
               [&data] { switcher::operateAs(data, std::nullopt); });
        content->addWidget(ui::label(QString(), QStringLiteral("sheetDivider")));
        for (const Location &branch : choices.branches)
            addRow(switcherRow(QStringLiteral("🏬"), branch.name, tr("Branch"), active == branch.id),
                   [&data, id = branch.id] { switcher::operateAs(data, id); });
        if (!choices.warehouses.isEmpty()) {
            content->addWidget(ui::label(QString(), QStringLiteral("sheetDivider")));
            for (const Location &warehouse : choices.warehouses)
                addRow(switcherRow(QStringLiteral("🏭"), warehouse.name, tr("Warehouse"), false),
                       [&warehouseChosen, warehouse] { warehouseChosen = warehouse; });
        }
        co_await sheet->open();
        sheet->deleteLater();
        // Closing the sheet, or picking a branch or all locations, leaves warehouseChosen empty
        // and ends here; the hub opens only once the sheet is closed.
        if (!self || !warehouseChosen)
            co_return;
        openWarehouseHub(this, m_data, *warehouseChosen);
    });
}
