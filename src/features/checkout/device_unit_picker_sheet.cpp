/*
 * Lets the user pick an in-stock unit of an item and, when that unit has neither model nor specs,
 * offers a second sheet to add them; pickUnitForSale runs the two steps in turn. The picker reads
 * units from the store into m_units and redraws from that list as the search changes, reading
 * again when the shared data reports a write to the units table. The second sheet saves in a
 * transaction and answers with the updated unit. Each sheet stores its answer before finish(true),
 * because the awaiting coroutine reads it afterwards.
 */
#include "features/checkout/device_unit_picker_sheet.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_style.h"
#include "features/checkout/checkout_fields.h"
#include "shared/models/app_user.h"
#include "shared/utils/date_time.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tovra_toast.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>


// A blank search returns the list whole. Otherwise either field may match, anywhere in its text
// and in any case, so " ab1 " finds the serial "XAB12".
QList<DeviceUnit> UnitPickerRules::filter(const QList<DeviceUnit> &units, const QString &search)
{
    const QString query = search.trimmed().toLower();
    if (query.isEmpty())
        return units;
    QList<DeviceUnit> kept;
    for (const DeviceUnit &unit : units) {
        if (unit.serialNo.toLower().contains(query) || unit.modelNo.toLower().contains(query))
            kept.append(unit);
    }
    return kept;
}

QString UnitPickerRules::emptyText(bool anyUnits)
{
    return anyUnits ? QStringLiteral("No match.") : QStringLiteral("No units in stock.");
}

QString UnitPickerRules::rowTitle(const DeviceUnit &unit)
{
    return unit.serialNo.isEmpty() ? QStringLiteral("(no serial)") : unit.serialNo;
}

QString UnitPickerRules::rowSub(const DeviceUnit &unit)
{
    return unit.modelNo.isEmpty() ? unit.condition : unit.modelNo + QStringLiteral(" · ") + unit.condition;
}

// The switch has no default, so a compiler that checks switches can warn when a status is added
// without a label. A value not listed gives an empty string.
QString UnitPickerRules::statusLabel(DeviceUnitStatus status)
{
    switch (status) {
    case DeviceUnitStatus::inStock: return QStringLiteral("In Stock");
    case DeviceUnitStatus::reserved: return QStringLiteral("Reserved");
    case DeviceUnitStatus::sold: return QStringLiteral("Sold");
    case DeviceUnitStatus::returned: return QStringLiteral("Returned");
    case DeviceUnitStatus::inRepair: return QStringLiteral("In Repair");
    case DeviceUnitStatus::swappedOut: return QStringLiteral("Swapped Out");
    case DeviceUnitStatus::damaged: return QStringLiteral("Damaged");
    case DeviceUnitStatus::writtenOff: return QStringLiteral("Written Off");
    }
    return {};
}

// These words become the unitStatus property of a row's side label, so a style sheet selecting on
// them must use the same spelling. Reserved, returned and in-repair units share "held"; a value
// not listed falls back to "swappedOut".
QString UnitPickerRules::statusKind(DeviceUnitStatus status)
{
    switch (status) {
    case DeviceUnitStatus::inStock: return QStringLiteral("inStock");
    case DeviceUnitStatus::sold: return QStringLiteral("sold");
    case DeviceUnitStatus::swappedOut: return QStringLiteral("swappedOut");
    case DeviceUnitStatus::damaged: return QStringLiteral("damaged");
    case DeviceUnitStatus::writtenOff: return QStringLiteral("writtenOff");
    case DeviceUnitStatus::reserved:
    case DeviceUnitStatus::returned:
    case DeviceUnitStatus::inRepair: return QStringLiteral("held");
    }
    return QStringLiteral("swappedOut");
}

// Each word serves both as a chip's caption and as the key of the row that chip adds.
QStringList MissingSpecRules::chipWords()
{
    return {QStringLiteral("RAM"),         QStringLiteral("Storage"), QStringLiteral("Processor"),
            QStringLiteral("Screen Size"), QStringLiteral("Color"),   QStringLiteral("Battery")};
}

// Either one is enough to leave the sheet out: a unit with a model but no specs is not asked
// about.
bool MissingSpecRules::needsSheet(const DeviceUnit &unit)
{
    return unit.modelNo.isEmpty() && unit.specs.isEmpty();
}

QString MissingSpecRules::title(const DeviceUnit &unit)
{
    return QStringLiteral("Add model/spec for SN ") + unit.serialNo + QStringLiteral("?");
}

// Starts from a full copy, so the fields not set here carry over. The specs are replaced outright
// rather than merged, so rows that all lack a key leave them empty.
DeviceUnit MissingSpecRules::updated(const DeviceUnit &unit, const QString &model, const QList<SpecRow> &rows,
                                     const DateTime &now)
{
    DeviceUnit next = unit;
    next.modelNo = model.trimmed();
    next.specs = specrows::toSpecs(rows);
    next.updatedAt = now;
    return next;
}

DeviceUnitPickerSheet::DeviceUnitPickerSheet(QWidget *from, SharedData &data, const InventoryItem &item)
    : BottomSheet(from, sheetShare::unitPicker), m_store(data.store()), m_item(item)
{
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(checkoutui::label(QStringLiteral("Pick a unit — ") + item.name, QStringLiteral("sheetTitle"),
                                        body()));
    m_search = checkoutui::searchField(QStringLiteral("unitSearch"), QStringLiteral("Search serial or model…"), body());
    layout->addWidget(m_search);
    auto *scroll = checkoutui::scrollList(QStringLiteral("unitList"), checkoutStyle::checkoutRowGap, body(), &m_list);
    m_listHost = scroll->widget();
    layout->addWidget(scroll, 1);
    // The search is not focused on opening.
    setInitialFocus(scroll);
    connect(m_search, &QLineEdit::textChanged, this, &DeviceUnitPickerSheet::rebuild);
    rebuild();
    // Read once the sheet is up; an answer after it closed is dropped.
    QTimer::singleShot(0, this, &DeviceUnitPickerSheet::load);
    // Only a write to device_units, or the "*" entry, since the last read starts a reload; other
    // refreshes leave the list alone. Nothing is started here while m_loading is still set.
    connect(&data, &SharedData::refreshed, this, [this] {
        const QStringList written = m_store.tablesChangedSince(m_readAt);
        if (!m_loading && (written.contains(QStringLiteral("device_units")) || written.contains(QStringLiteral("*"))))
            load();
    });
}

void DeviceUnitPickerSheet::load()
{
    if (!isOpen())
        return;
    try {
        // The counter is taken before the query: a write that lands between the two then still
        // counts as newer at the next refresh, while the other order would miss it.
        m_readAt = m_store.changeCounter();
        m_units = m_store.getUnitsForItem(m_item.id, DeviceUnitStatus::inStock);
    } catch (const std::exception &) {
        return; // not reported: the spinner stays until the sheet is closed
    }
    m_loading = false;
    rebuild();
}

// Runs on each change of the search text, so it works from m_units alone and does not query the
// store.
void DeviceUnitPickerSheet::rebuild()
{
    checkoutui::clearList(m_list);
    if (m_loading) {
        auto *spinner = new QProgressBar(m_listHost);
        spinner->setObjectName(QStringLiteral("loadingSpinner"));
        // A minimum and maximum of 0 make QProgressBar show a busy indicator instead of a
        // percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(120);
        m_list->addWidget(spinner, 1, Qt::AlignCenter);
        return;
    }
    const QList<DeviceUnit> shown = UnitPickerRules::filter(m_units, m_search->text());
    if (shown.isEmpty()) {
        // Passing the state of the unfiltered list tells an item without stock from a search that
        // matched nothing.
        checkoutui::showEmptyLine(m_list, UnitPickerRules::emptyText(!m_units.isEmpty()));
        return;
    }
    for (const DeviceUnit &unit : shown) {
        auto *row = new RowTile(m_listHost);
        row->setTitle(UnitPickerRules::rowTitle(unit));
        row->setSub(UnitPickerRules::rowSub(unit));
        row->setSide(UnitPickerRules::statusLabel(unit.status));
        ui::setStyleProperty(row->findChild<QLabel *>(QStringLiteral("rowSide")), "unitStatus",
                             UnitPickerRules::statusKind(unit.status));
        // The unit is captured by value, because `shown` ends with this call and a reload can
        // replace m_units while the row is on screen.
        connect(row, &RowTile::clicked, this, [this, unit] {
            m_chosen = unit;
            finish(true);
        });
        m_list->addWidget(row);
    }
    m_list->addStretch(1);
}

MissingSpecSheet::MissingSpecSheet(QWidget *from, AppDatabase &store, SharedData &data, const DeviceUnit &unit)
    : BottomSheet(from, sheetShare::content), m_store(store), m_data(data), m_unit(unit)
{
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(checkoutui::label(MissingSpecRules::title(unit), QStringLiteral("sheetTitle"), body()));
    layout->addWidget(checkoutui::label(QStringLiteral("Optional — shows on the receipt/invoice if filled in."),
                                        QStringLiteral("sheetNote"), body()));
    m_model = new QLineEdit(body());
    m_model->setObjectName(QStringLiteral("specModel"));
    m_model->setPlaceholderText(QStringLiteral("Model number"));
    layout->addWidget(m_model);

    m_specs = new SpecRowsEditor(body());
    layout->addWidget(m_specs);
    // The sheet grows with its rows (once the layout has taken them in).
    connect(m_specs, &SpecRowsEditor::rowsChanged, this,
            [this] { QMetaObject::invokeMethod(this, &BottomSheet::refit, Qt::QueuedConnection); });

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const QString &word : MissingSpecRules::chipWords()) {
        auto *chip = new QPushButton(QStringLiteral("+ ") + word, body());
        chip->setObjectName(QStringLiteral("chip"));
        chip->setProperty("word", word);
        chip->setCursor(Qt::PointingHandCursor);
        // hasKey ignores case, so a row typed as "ram" also keeps the RAM chip from adding a
        // second one.
        connect(chip, &QPushButton::clicked, this, [this, word] {
            if (!specrows::hasKey(m_specs->rows(), word))
                m_specs->addRow(word);
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    layout->addLayout(chips);

    m_save = checkoutui::addPrimaryButton(this, QStringLiteral("Save"), QStringLiteral("specSave"));
    connect(m_save, &QPushButton::clicked, this, &MissingSpecSheet::save);
    checkoutui::addCloseButton(this, QStringLiteral("Skip"), QStringLiteral("specSkip"));

    setInitialFocus(m_model);
}

// Both outcomes end the button's loading state. After a failure the sheet is not finished, so the
// user can try again or skip; m_saved is set only once the commit has gone through.
void MissingSpecSheet::save()
{
    m_save->setLoading(true);
    const std::optional<AppUser> &user = m_data.currentUserProvider();
    DeviceUnit next;
    try {
        // The model and specs over the unit as stored now: a sale, a move
        // or a pull since the picker listed it stays.
        Transaction tx(m_store);
        // value_or falls back to the unit given to the sheet when the store returns none for the
        // id.
        next = MissingSpecRules::updated(m_store.getDeviceUnitById(m_unit.id).value_or(m_unit), m_model->text(),
                                         m_specs->rows(), nowLocal());
        m_store.updateDeviceUnit(next, user ? std::optional<QString>(user->id) : std::nullopt,
                                 user ? std::optional<QString>(user->name) : std::nullopt);
        tx.commit();
    } catch (const std::exception &) {
        m_save->setLoading(false);
        TovraToast::show(this, QStringLiteral("Could not save the unit's details. Try again, or Skip."),
                         ToastType::Error);
        return;
    }
    m_save->setLoading(false);
    m_saved = next;
    finish(true);
}

// The choice is copied into `chosen` before the sheet's deletion is scheduled; closing without a
// pick gives nullopt.
QCoro::Task<std::optional<DeviceUnit>> pickDeviceUnit(QWidget *from, SharedData &data, const InventoryItem &item)
{
    auto *sheet = new DeviceUnitPickerSheet(from, data, item);
    const bool picked = co_await sheet->open();
    std::optional<DeviceUnit> chosen = picked ? std::optional<DeviceUnit>(sheet->chosen()) : std::nullopt;
    sheet->deleteLater();
    co_return chosen;
}

// A unit that needs no details comes back without a wait. Skipping or closing the sheet answers
// with the unit as given, so the details stay optional for the caller.
QCoro::Task<DeviceUnit> maybeCaptureMissingSpecs(QWidget *from, SharedData &data, const DeviceUnit &unit)
{
    if (!MissingSpecRules::needsSheet(unit))
        co_return unit;
    const DeviceUnit given = unit; // the caller's reference may not outlive the wait
    auto *sheet = new MissingSpecSheet(from, data.store(), data, given);
    const bool saved = co_await sheet->open();
    DeviceUnit answer = saved ? sheet->saved() : given;
    sheet->deleteLater();
    co_return answer;
}

// `item` is taken by value so that it lives in the coroutine frame while pickDeviceUnit holds a
// reference to it across its wait. The QPointer turns null if `from` is destroyed, so it is
// checked after each wait, and before `from` is used again. A widget that has gone gives nullopt,
// as does no pick; a skipped details sheet still yields the picked unit.
QCoro::Task<std::optional<DeviceUnit>> pickUnitForSale(QWidget *from, SharedData &data, InventoryItem item)
{
    const QPointer<QWidget> stillThere(from);
    const std::optional<DeviceUnit> picked = co_await pickDeviceUnit(from, data, item);
    if (!stillThere || !picked)
        co_return std::nullopt;
    DeviceUnit unit = co_await maybeCaptureMissingSpecs(from, data, *picked);
    if (!stillThere)
        co_return std::nullopt;
    co_return unit;
}
