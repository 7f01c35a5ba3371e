/*
 * Lists the business's locations as cards and lets the user add, edit, operate as or open them.
 * The form gathers its fields into an Input, locationform::build turns that into a Location, and
 * the store saves it. The form does not touch the list: after a save it refreshes SharedData, and
 * the screen makes its cards again when the provider signals a change. The fixed part of the page
 * is built once in the constructor, and rebuild replaces only the cards under it, so the card
 * layout and the reports card must exist before rebuild first runs.
 */
#include "features/home/locations_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tappable_frame.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/home/location_switcher.h"
#include "features/home/warehouse_hub.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace locationform {

// Makes the record to save from what was typed. With editing given it starts from a copy, so the
// id, the creation time, the default mark and whatever else the form does not show are kept. It
// throws AppError on a blank name and stores nothing itself.
Location build(const Input &input, const QString &bizId, const Location *editing)
{
    // Trimmed before the check, so a name of spaces alone is refused and "  Ikeja " is saved as
    // "Ikeja".
    const QString name = input.name.trimmed();
    if (name.isEmpty())
        throw AppError(QStringLiteral("Enter a location name"));
    // Read once, so a new location has the same creation and update time.
    const DateTime now = nowLocal();
    Location l = editing ? *editing : Location{};
    if (!editing) {
        l.id = generateId();
        l.isDefault = false;
        l.createdAt = now;
    }
    l.bizId = bizId;
    l.name = name;
    const QString address = input.address.trimmed();
    const QString phone = input.phone.trimmed();
    // A field left blank, or holding only spaces, becomes no value at all and not an empty text;
    // clearing the phone of an existing location therefore removes it.
    l.address = address.isEmpty() ? std::nullopt : std::optional<QString>(address);
    l.phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
    l.type = input.type;
    // The default location stays active whatever the input says. The form shows no switch for it,
    // and this keeps the rule for other callers too.
    l.isActive = l.isDefault ? true : input.active;
    l.updatedAt = now;
    return l;
}

} // namespace locationform

namespace {

// A card the whole of which takes a tap, and Enter with the keys on it.
class LocationCard : public TappableFrame
{
public:
    // The callback is handed on to TappableFrame; the class itself adds only the name and the
    // styled background.
    explicit LocationCard(std::function<void()> onTap) : TappableFrame(std::move(onTap))
    {
        setObjectName(QStringLiteral("locationCard"));
        setAttribute(Qt::WA_StyledBackground);
    }
};

// The kind is set as a property so that a style sheet can tell badges with the same object name
// apart.
QLabel *locationBadge(const QString &text, const QString &kind)
{
    auto *badge = ui::label(text, QStringLiteral("locationBadge"));
    badge->setProperty("kind", kind);
    return badge;
}

QPushButton *quickAction(const QString &text, std::function<void()> onTap)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QStringLiteral("locationAction"));
    button->setCursor(Qt::PointingHandCursor);
    // The button is also the connection's context, so the callback goes when the button does, as
    // happens each time the cards are made again.
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] { callSafely(onTap); });
    return button;
}

// The add and edit form.
class LocationFormSheet : public BottomSheet
{
public:
    // Keeps its own copy of the location; none means a new one. The fields are filled from it here
    // and not updated afterwards, so a change made elsewhere while the form is open does not
    // overwrite what is being typed.
    LocationFormSheet(QWidget *from, SharedData &data, const std::optional<Location> &location)
        : BottomSheet(from), m_data(data), m_editing(location)
    {
        setObjectName(QStringLiteral("locationForm"));
        // What is typed here is not thrown away without a question.
        watchFields(true);
        checkoutui::styleSheetBody(body());
        QVBoxLayout *layout = contentLayout();
        layout->addWidget(ui::label(location ? tr("Edit Location") : tr("Add Location"), QStringLiteral("sheetTitle")));
        // Adds a caption and its line edit to the sheet and returns the edit, so that save can
        // read it later.
        const auto field = [this, layout](const QString &name, const QString &caption, const QString &hint,
                                          const QString &text) {
            layout->addWidget(ui::label(caption, QStringLiteral("fieldLabel")));
            auto *edit = new QLineEdit(text, body());
            edit->setObjectName(name);
            edit->setPlaceholderText(hint);
            layout->addWidget(edit);
            return edit;
        };
        m_name = field(QStringLiteral("locationName"), tr("Name"), tr("e.g. Ikeja Branch"),
                       location ? location->name : QString());
        m_address = field(QStringLiteral("locationAddress"), tr("Address (optional)"), tr("e.g. 12 Allen Avenue, Ikeja"),
                          location ? location->address.value_or(QString()) : QString());
        m_phone = field(QStringLiteral("locationPhone"), tr("Phone (optional)"), tr("Shown on this location's own receipts"),
                        location ? location->phone.value_or(QString()) : QString());
        m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);

        // A new location starts as a branch; an existing one keeps its type until a chip is
        // tapped.
        m_type = location ? location->type : Location::typeBranch;
        layout->addWidget(ui::label(tr("Type"), QStringLiteral("fieldLabel")));
        auto *chips = new QHBoxLayout;
        m_branch = new QPushButton(QStringLiteral("🏬 Branch"), body());
        m_warehouse = new QPushButton(QStringLiteral("🏭 Warehouse"), body());
        for (QPushButton *chip : {m_branch, m_warehouse}) {
            chip->setObjectName(QStringLiteral("locationTypeChip"));
            chip->setCursor(Qt::PointingHandCursor);
            chips->addWidget(chip, 1);
        }
        connect(m_branch, &QPushButton::clicked, this, [this] { setType(Location::typeBranch); });
        connect(m_warehouse, &QPushButton::clicked, this, [this] { setType(Location::typeWarehouse); });
        layout->addLayout(chips);
        m_explain = ui::label(QString(), QStringLiteral("locationTypeNote"));
        m_explain->setWordWrap(true);
        layout->addWidget(m_explain);

        // The default location gets no switch, so m_active and m_activeNote stay null for it, and
        // code that uses them must allow for that.
        if (!location || !location->isDefault) {
            auto *row = new QHBoxLayout;
            auto *texts = new QVBoxLayout;
            texts->addWidget(ui::label(tr("Active"), QStringLiteral("fieldLabel")));
            m_activeNote = ui::label(QString(), QStringLiteral("locationActiveNote"));
            texts->addWidget(m_activeNote);
            row->addLayout(texts, 1);
            m_active = new ToggleSwitch(body());
            m_active->setObjectName(QStringLiteral("locationActive"));
            m_active->setChecked(location ? location->isActive : true);
            // Connected after the first setChecked, so that call does not set the note; the
            // showActive call below does.
            connect(m_active, &QAbstractButton::toggled, this, [this] { showActive(); });
            row->addWidget(m_active);
            layout->addLayout(row);
            showActive();
        }
        m_save = checkoutui::addPrimaryButton(this, tr("Save"), QStringLiteral("saveLocation"));
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        checkoutui::addCloseButton(this, tr("Cancel"), QStringLiteral("sheetCancel"));
        // Marks the right chip and sets the explanation for the first time, so it must come after
        // both chips and m_explain are made.
        setType(m_type);
        setInitialFocus(m_name);
    }

private:
    // The one place where the type changes, so m_type, the two chips and the explanation always
    // agree.
    void setType(const QString &type)
    {
        m_type = type;
        ui::setStyleProperty(m_branch, "selected", type == Location::typeBranch);
        ui::setStyleProperty(m_warehouse, "selected", type == Location::typeWarehouse);
        m_explain->setText(type == Location::typeWarehouse
                               ? tr("Holds and supplies stock to branches — not itself a selling point.")
                               : tr("A retail/selling point — staff pinned here sell from its own stock."));
    }
    // Runs only where the switch was made; it uses m_active and m_activeNote without a null check.
    void showActive()
    {
        m_activeNote->setText(m_active->isChecked() ? tr("Selectable for stock and staff")
                                                    : tr("Hidden from pickers — history kept"));
    }
    // Checks the name, builds the record, stores it, refreshes the shared data and then closes. A
    // failure on the way throws before finish, so the form stays open with its text.
    void save()
    {
        // The fields are read at the moment of the tap and copied into the action. Without a
        // switch, as for the default location, active is taken as true.
        locationform::Input input{m_name->text(), m_address->text(), m_phone->text(), m_type,
                                  m_active ? m_active->isChecked() : true};
        runAction(
            this,
            [this, input](QPointer<QWidget> self) -> QCoro::Task<void> {
                // A blank name is refused before anything else.
                locationform::build(input, QString(), nullptr);
                // An AppError already carries words meant for the user and passes through; other
                // standard exceptions, the missing business among them, are turned into one short
                // message.
                try {
                    const auto &business = m_data.businessProvider();
                    if (!business)
                        throw std::runtime_error("no business on this computer");
                    // Built a second time, now with the real business id and the location being
                    // edited; the result of the first call was used only for its check.
                    const Location location =
                        locationform::build(input, business->id, m_editing ? &*m_editing : nullptr);
                    // The store is given both the location as it was when the form opened, or none
                    // for a new one, and the new version.
                    m_data.store().saveLocationDetails(m_editing, location);
                    // Inside the same try as the save, so an exception from the refresh is
                    // reported as a failure too.
                    m_data.refreshAll();
                } catch (const AppError &) {
                    throw;
                } catch (const std::exception &) {
                    throw AppError(QStringLiteral("Failed."));
                }
                if (!self)
                    co_return;
                finish(true);
                // Shown on the parent, since the sheet itself has just been finished.
                TovraToast::show(parentWidget(), tr("Location saved!"), ToastType::Success);
            },
            m_save);
    }

    SharedData &m_data;
    // The location as it was when the form opened; empty when adding. Its presence is what makes
    // build keep the old id.
    std::optional<Location> m_editing;
    QString m_type;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_phone = nullptr;
    QPushButton *m_branch = nullptr;
    QPushButton *m_warehouse = nullptr;
    QLabel *m_explain = nullptr;
    QLabel *m_activeNote = nullptr;
    // Null for the default location, which cannot be made inactive here.
    ToggleSwitch *m_active = nullptr;
    AppButton *m_save = nullptr;
};

} // namespace

// Builds the page around an empty card layout, connects the signals and fills the layout last.
// args.data must not be null, and the SharedData behind it has to outlive the screen, which holds
// it by reference.
LocationsScreen::LocationsScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    setObjectName(QStringLiteral("locationsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScreenPage(tr("Locations"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    QAction *add = page->addBarAction(QStringLiteral("addLocation"), tr("+ Add"), tr("Add a location"));
    connect(add, &QAction::triggered, this, [this] {
        runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<void> { co_await openForm(std::nullopt); });
    });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("locationsColumn"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 80);
    columnLayout->setSpacing(10);
    auto *note = ui::label(tr("Each location gets its own stock. Sales made by a location-assigned staff member "
                              "automatically draw from that location only."),
                           QStringLiteral("locationsNote"));
    note->setWordWrap(true);
    columnLayout->addWidget(note);
    // The bar hides and shows itself, so the screen does nothing more for it.
    columnLayout->addWidget(new LocationSwitcherBar(m_data, column));

    auto *reports = new LocationCard([this] { push(QStringLiteral("/reports")); });
    // Kept because rebuild uses it as the place in the Tab order after which the cards go.
    m_reportsCard = reports;
    reports->setProperty("card", QStringLiteral("reports"));
    reports->setAccessibleName(tr("Cascaded & Location Reports"));
    auto *reportsRow = new QHBoxLayout(reports);
    reportsRow->setContentsMargins(14, 12, 14, 12);
    reportsRow->addWidget(ui::label(QStringLiteral("📊"), QStringLiteral("locationTile")));
    auto *reportsText = new QVBoxLayout;
    reportsText->addWidget(ui::label(tr("Cascaded & Location Reports"), QStringLiteral("locationName")));
    reportsText->addWidget(
        ui::label(tr("A subtotal per branch plus a grand total, in one PDF"), QStringLiteral("locationLine")));
    reportsRow->addLayout(reportsText, 1);
    reportsRow->addWidget(ui::label(QStringLiteral("›"), QStringLiteral("locationChevron")));
    columnLayout->addWidget(reports);

    // Belongs to rebuild alone, which empties it and fills it again; anything else added here
    // would be lost at the next change.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    columnLayout->addLayout(m_cards);
    columnLayout->addStretch(1);

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("locationsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the column to a width of 900 in a wide window, while the scroll area fills the page.
    scroll->setWidget(new DesktopMaxWidth(column, 900));
    page->setBody(scroll);
    page->showFooter(m_data, m_router);
    layout->addWidget(page);

    connect(&m_data.allLocationsProvider(), &SharedValue::changed, this, &LocationsScreen::rebuild);
    // A change of user can change which cards may be seen, since rebuild keeps to the location a
    // user is bound to.
    connect(&m_data, &SharedData::currentUserChanged, this, &LocationsScreen::rebuild);
    rebuild();
}

// The route is pushed from the event loop, after the tap that asked for it has been handled. If
// the screen is destroyed before then, Qt drops the call.
void LocationsScreen::push(const QString &route, const QVariant &extra)
{
    QMetaObject::invokeMethod(
        this,
        [this, route, extra] {
            // The router given at construction is used if it is still there, otherwise the one
            // found from this widget; with neither, nothing happens.
            if (Router *router = m_router ? m_router.data() : Router::of(this))
                router->push(route, extra);
        },
        Qt::QueuedConnection);
}

// The switch itself is the same one the picker makes, so the bar above follows through SharedData;
// this adds only the message.
void LocationsScreen::operateAs(const Location &branch)
{
    switcher::operateAs(m_data, branch.id);
    TovraToast::show(this, tr("Now operating as ") + branch.name, ToastType::Success);
}

// Takes the location by value, so the form does not depend on the card that opened it: that card
// is replaced if the list changes while the sheet is open. It waits for the sheet to close and
// then frees it.
QCoro::Task<void> LocationsScreen::openForm(std::optional<Location> location)
{
    auto *sheet = new LocationFormSheet(this, m_data, location);
    co_await sheet->open();
    sheet->deleteLater();
}

// Throws the cards away and makes them again from the shared list, so no card has to be updated in
// place.
void LocationsScreen::rebuild()
{
    // Read first: the first read of the list signals its change, which
    // rebuilds from inside this call.
    const QList<Location> locations = m_data.allLocationsProvider().value();
    // Cleared after the read, so cards made by the rebuild inside it are removed and not shown
    // twice.
    ui::clearLayout(m_cards);
    const auto &user = m_data.currentUserProvider();
    const std::optional<QString> boundTo = user ? user->locationId : std::nullopt;
    for (const Location &location : locations) {
        // A user bound to a location sees only that one card; with no user, or one bound to none,
        // every location is listed, inactive ones included.
        if (boundTo && location.id != *boundTo)
            continue;
        auto *card = new LocationCard([this, location] {
            runAction(this, [this, location](QPointer<QWidget>) -> QCoro::Task<void> { co_await openForm(location); });
        });
        // Lets a card be found by its location, since all of them share one object name.
        card->setProperty("locationId", location.id);
        card->setAccessibleName(location.name);
        auto *outer = new QVBoxLayout(card);
        outer->setContentsMargins(14, 12, 14, 12);
        auto *row = new QHBoxLayout;
        auto *tile = ui::label(location.isWarehouse() ? QStringLiteral("🏭") : QStringLiteral("🏬"),
                               QStringLiteral("locationTile"));
        tile->setFixedSize(44, 44);
        tile->setAlignment(Qt::AlignCenter);
        row->addWidget(tile);
        auto *texts = new QVBoxLayout;
        auto *nameRow = new QHBoxLayout;
        auto *name = ui::label(location.name, QStringLiteral("locationName"));
        name->setProperty("inactive", !location.isActive);
        nameRow->addWidget(name);
        nameRow->addWidget(location.isWarehouse() ? locationBadge(QStringLiteral("WAREHOUSE"), QStringLiteral("warehouse"))
                                                  : locationBadge(QStringLiteral("BRANCH"), QStringLiteral("branch")));
        if (location.isDefault)
            nameRow->addWidget(locationBadge(QStringLiteral("DEFAULT"), QStringLiteral("default")));
        if (!location.isActive)
            nameRow->addWidget(locationBadge(QStringLiteral("INACTIVE"), QStringLiteral("inactive")));
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        // Only the parts that are filled in are joined: an address and a phone are parted by a
        // dot, one alone has none, and with neither the line is left out.
        QStringList line;
        if (location.address && !location.address->isEmpty())
            line << *location.address;
        if (location.phone && !location.phone->isEmpty())
            line << *location.phone;
        if (!line.isEmpty())
            texts->addWidget(ui::label(line.join(QStringLiteral(" · ")), QStringLiteral("locationLine")));
        row->addLayout(texts, 1);
        row->addWidget(ui::label(QStringLiteral("›"), QStringLiteral("locationChevron")));
        outer->addLayout(row);
        // An inactive location has no quick actions, but its card still opens the form, where it
        // can be made active again.
        if (location.isActive) {
            auto *actions = new QHBoxLayout;
            // The left margin of 56 sets the buttons in past the tile, which is 44 wide, with 12
            // to spare.
            actions->setContentsMargins(56, 4, 0, 0);
            // A warehouse is opened in its hub and never operated as, the same split the picker
            // makes.
            if (location.isWarehouse()) {
                actions->addWidget(quickAction(QStringLiteral("🏭 Open Hub"), [this, location] {
                    openWarehouseHub(this, m_data, location);
                }));
            } else {
                actions->addWidget(quickAction(QStringLiteral("📍 Operate as"), [this, location] { operateAs(location); }));
            }
            // Passes this location's id along with the route; the reports card at the top goes to
            // the same route without one.
            actions->addWidget(quickAction(QStringLiteral("📊 Reports"),
                                           [this, id = location.id] { push(QStringLiteral("/reports"), id); }));
            actions->addStretch(1);
            outer->addLayout(actions);
        }
        m_cards->addWidget(card);
    }
    // Cards made again join the window's Tab chain at its end (after the
    // footer): they go back under the reports card, as they read.
    QWidget *after = m_reportsCard;
    // Each card is placed after the widget the last step returned, starting from the reports card,
    // so Tab follows the order on the screen. Items without a widget and cards on their way out
    // are skipped.
    for (int i = 0; i < m_cards->count(); ++i)
        if (QWidget *card = m_cards->itemAt(i)->widget(); card && !ui::isLeaving(card))
            after = ui::tabAfter(after, card);
}
