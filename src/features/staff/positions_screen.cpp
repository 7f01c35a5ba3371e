/*
 * Shows the business's positions as a card list and edits one at a time in a bottom sheet, for
 * users who may manage staff. PositionsScreen::showList() reads the user, the business and the
 * positions from SharedData and runs again when one of them signals a change. openSheet() waits on
 * a PositionSheet, which keeps the ticked permissions in m_chosen and redraws its boxes and
 * captions from it. save() and remove() write to the store, call refreshChanged() and then close
 * the sheet; the sheet never touches the list itself.
 */
#include "features/staff/positions_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/staff/staff_rules.h"
#include "features/staff/staff_style.h"
#include "features/staff/staff_widgets.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// args.data is dereferenced at once and must not be null; m_data is a reference, so the SharedData
// has to outlive the screen. showList() comes last because it uses the model, the state view, the
// action and both panes.
PositionsScreen::PositionsScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    setObjectName(QStringLiteral("positionsScreen"));
    auto *page = new ScreenPage(QStringLiteral("Positions"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] {
        // A route pops; a page opened over a sheet answers its opener.
        if (Router::of(this))
            ScreenPage::popRoute(this);
        else
            Router::answer(this);
    });
    m_addAction = page->addBarAction(QStringLiteral("addPositionAction"), QStringLiteral("+ Add"),
                                     QStringLiteral("Add a position"));
    connect(m_addAction, &QAction::triggered, this, [this] { openSheet(std::nullopt); });

    m_model = new KeyedListModel<Position>([](const Position &p) { return p.id; },
                                           [](const Position &p, int role) -> QVariant {
                                               return role == Qt::DisplayRole ? QVariant(p.name) : QVariant();
                                           },
                                           {}, this);
    m_list = new CardList(QStringLiteral("positionList"), m_model, [this](const QModelIndex &index) {
        const Position &p = m_model->at(index.row());
        CardContent card;
        card.glyph = QStringLiteral("🎖️");
        card.lines.append({p.name, 15, theme::text, 100, true, false, false});
        card.lines.append({staff::permissionCountText(int(p.permissions.size())), 13, theme::slate, 100, false, false,
                           false});
        card.side.append({QStringLiteral("›"), 20, theme::hint, 100, false});
        return card;
    });
    connect(m_list, &CardList::tapped, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount())
            openSheet(m_model->at(row));
    });
    auto *empty = new EmptyState(QStringLiteral("🎖️"), QStringLiteral("No custom positions yet. Click + Add to create one."),
                                 QString());
    m_state = new ListStateView(m_list, empty);
    connect(m_state, &ListStateView::retryRequested, this, [this] { m_data.positionsProvider().invalidate(); });

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("positionsColumn"));
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(10);
    layout->addWidget(staffui::note(QStringLiteral("A Position is a custom set of permissions you can assign to any "
                                                   "staff member — from Manage Login on their card. Someone with no "
                                                   "Position keeps using their role's normal access."),
                                    m_content));
    layout->addWidget(m_state, 1);

    QLabel *denied = ui::label(QStringLiteral("Owner access only"), QStringLiteral("staffDenied"));
    denied->setAlignment(Qt::AlignCenter);
    m_denied = ScreenPage::centred(denied);
    auto *stack = new QWidget;
    auto *stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->addWidget(m_content);
    stackLayout->addWidget(m_denied);
    auto *frame = new DesktopMaxWidth(stack, staffStyle::listMaxWidth);
    staffui::scope(frame);
    page->setBody(frame);
    page->showFooter(m_data, m_router);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    // The right to see the list depends on the user and its rows on the business, so a change in
    // either redraws it just as a change in the positions does.
    connect(&m_data.positionsProvider(), &SharedValue::changed, this, &PositionsScreen::showList);
    connect(&m_data, &SharedData::currentUserChanged, this, &PositionsScreen::showList);
    connect(&m_data, &SharedData::businessChanged, this, &PositionsScreen::showList);
    showList();
}

PositionsScreen::~PositionsScreen() = default;

QList<Position> PositionsScreen::shown() const
{
    return m_model->rows();
}

void PositionsScreen::showList()
{
    const bool allowed = staff::mayManageStaff(m_data.currentUserProvider());
    m_content->setVisible(allowed);
    m_denied->setVisible(!allowed);
    m_addAction->setEnabled(allowed);
    // Disabling the action above does not hide its button, so the button is looked up in the bar
    // and hidden separately.
    if (auto *page = findChild<ScreenPage *>()) {
        if (QToolButton *b = page->barButton(m_addAction))
            b->setVisible(allowed);
    }
    if (!allowed) {
        // Emptied so that shown() and the list keep no positions once the right is withdrawn.
        m_model->apply({});
        return;
    }
    auto &positions = m_data.positionsProvider();
    const bool business = m_data.businessProvider().has_value();
    m_model->apply(business ? positions.value() : QList<Position>());
    // Failure and loading are shown only when there is nothing to list: if a refresh fails while 3
    // positions are still held, the 3 rows stay. Without a business the list is empty and loading
    // is not shown, so unless the read failed the case ends in showRows(0).
    if (!m_model->rowCount() && positions.status() == LoadStatus::failed)
        m_state->showFailed(QStringLiteral("The positions could not be read: ") + positions.error());
    else if (!m_model->rowCount() && business && positions.status() == LoadStatus::loading)
        m_state->showLoading();
    else
        m_state->showRows(m_model->rowCount());
}

void PositionsScreen::openSheet(const std::optional<Position> &position)
{
    // Row taps come here without passing m_addAction, so its disabled state alone would not stop
    // them.
    if (!staff::mayManageStaff(m_data.currentUserProvider()))
        return;
    runAction(this, [this, position](QPointer<QWidget>) -> QCoro::Task<> {
        co_await staff::openPositionSheet(this, m_data, position);
    });
}

// --- the position sheet ---

PositionSheet::PositionSheet(QWidget *from, SharedData &data, const std::optional<Position> &position)
    : BottomSheet(from, 0.92), m_data(data), m_editing(position), m_newId(generateId()),
      m_chosen(position ? position->permissions : QStringList())
{
    setObjectName(QStringLiteral("positionSheet"));
    // What is typed here is not thrown away without a question.
    watchFields(true);
    QVBoxLayout *layout = staffui::sheetColumn(this);
    QWidget *column = layout->parentWidget();
    layout->addWidget(ui::label(position ? QStringLiteral("Edit Position") : QStringLiteral("Add Position"),
                                QStringLiteral("staffSheetTitle"), column));
    m_name = staffui::field(layout, QStringLiteral("Name"), QStringLiteral("positionName"),
                            QStringLiteral("e.g. Floor Supervisor"), column);
    if (position)
        m_name->setText(position->name);

    const auto toggleButton = [column](const QString &objectName) {
        auto *b = new QPushButton(column);
        b->setObjectName(objectName);
        b->setProperty("staffToggle", true);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    auto *head = new QHBoxLayout;
    head->addWidget(staffui::heading(QStringLiteral("Permissions"), column), 1);
    m_allToggle = toggleButton(QStringLiteral("selectAllPermissions"));
    // Clears only when every key is already chosen: with all but one ticked, the click adds the
    // missing one and the next click clears them. The group toggles below do the same with their
    // own keys.
    connect(m_allToggle, &QPushButton::clicked, this, [this] {
        const QStringList all = staff::allPermissionKeys();
        setChosen(staff::withKeys(m_chosen, all, !staff::allChosen(m_chosen, all)));
    });
    head->addWidget(m_allToggle);
    layout->addLayout(head);

    // A key that a group lists but permissionLabels() lacks would get a box with an empty caption,
    // so the two tables must agree.
    QHash<QString, QString> labels;
    for (const auto &[key, label] : permissionLabels())
        labels.insert(key, label);
    for (const auto &[group, keys] : permissionGroups()) {
        auto *row = new QHBoxLayout;
        row->addWidget(ui::label(group.toUpper(), QStringLiteral("staffGroupHeading"), column), 1);
        QString slug = group.toLower();
        // Keeps spaces and ampersands out of the object name: a group called "Sales & Stock" would
        // give sales_n_stock.
        slug.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('&'), QLatin1Char('n'));
        QPushButton *toggle = toggleButton(QStringLiteral("groupToggle_") + slug);
        connect(toggle, &QPushButton::clicked, this, [this, keys = keys] {
            setChosen(staff::withKeys(m_chosen, keys, !staff::allChosen(m_chosen, keys)));
        });
        m_groupToggles.insert(group, toggle);
        row->addWidget(toggle);
        layout->addLayout(row);
        for (const QString &key : keys) {
            auto *box = new QCheckBox(labels.value(key), column);
            box->setObjectName(QStringLiteral("permission_") + key);
            box->setProperty("staffPermission", true);
            // Connected to clicked and not toggled: setChosen() calls setChecked() on the boxes,
            // which emits toggled and would lead back here for each box it changes.
            connect(box, &QCheckBox::clicked, this, [this, key](bool on) {
                setChosen(staff::withKeys(m_chosen, {key}, on));
            });
            // One box is held per key, so a key may stand in one group only; a second box would
            // replace the first here, and the first would no longer follow setChosen().
            m_boxes.insert(key, box);
            layout->addWidget(box);
        }
    }
    layout->addStretch(1);

    m_save = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, body());
    m_save->setObjectName(QStringLiteral("savePositionButton"));
    m_save->setButtonHeight(52);
    contentLayout()->addWidget(m_save);
    setPrimaryButton(m_save);
    connect(m_save, &QPushButton::clicked, this, &PositionSheet::save);
    // m_delete stays null for a new position, which is why save() tests it before use.
    if (position) {
        m_delete = new AppButton(QStringLiteral("Delete Position"), AppButtonVariant::ghost, body());
        m_delete->setObjectName(QStringLiteral("deletePositionButton"));
        m_delete->setButtonHeight(50);
        contentLayout()->addWidget(m_delete);
        connect(m_delete, &QPushButton::clicked, this, &PositionSheet::remove);
    }
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
    cancel->setObjectName(QStringLiteral("staffCancel"));
    cancel->setButtonHeight(50);
    contentLayout()->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });

    // Needs the toggles and boxes to exist, as it writes to them; it gives the toggles their first
    // captions and ticks what the position already allows.
    setChosen(m_chosen);
    setInitialFocus(m_name);
}

PositionSheet::~PositionSheet() = default;

// After construction m_chosen changes here and nowhere else. The display is redrawn from it as a
// whole, so ticking the last box of a group also turns that group's caption to "Clear". save()
// takes m_chosen and does not read the boxes back.
void PositionSheet::setChosen(const QStringList &chosen)
{
    m_chosen = chosen;
    m_allToggle->setText(staff::allChosen(m_chosen, staff::allPermissionKeys()) ? QStringLiteral("Clear All")
                                                                                : QStringLiteral("Select All"));
    for (const auto &[group, keys] : permissionGroups()) {
        if (QPushButton *toggle = m_groupToggles.value(group))
            toggle->setText(staff::allChosen(m_chosen, keys) ? QStringLiteral("Clear") : QStringLiteral("Select all"));
    }
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        it.value()->setChecked(m_chosen.contains(it.key()));
}

// Failures leave by two ways. What buildPosition() throws, or a missing user, goes to runAction
// with its own message before a button has changed; a missing business or a store error is caught,
// the buttons are restored and the message becomes "Failed."
void PositionSheet::save()
{
    const QString name = m_name->text();
    runAction(this, [this, name](QPointer<QWidget> self) -> QCoro::Task<> {
        const std::optional<Business> &business = m_data.businessProvider();
        // m_newId was made once with the sheet, so saving again after a failure passes the same id
        // and not a fresh one.
        const Position position = staff::buildPosition(name, m_chosen, m_editing,
                                                       business ? business->id : QString(), m_newId, nowLocal());
        const std::optional<AppUser> &actor = m_data.currentUserProvider();
        if (!actor)
            throw AppError(QStringLiteral("Sign in again to change positions."));
        if (m_delete)
            m_delete->setEnabled(false);
        m_save->setText(QStringLiteral("Saving…"));
        try {
            if (!business)
                throw std::runtime_error("no business");
            m_data.store().upsertPosition(m_editing, position, actor->id, actor->name);
        } catch (const std::exception &) {
            m_save->setText(QStringLiteral("Save"));
            if (m_delete)
                m_delete->setEnabled(true);
            throw AppError(QStringLiteral("Failed."));
        }
        m_save->setText(QStringLiteral("Save"));
        if (m_delete)
            m_delete->setEnabled(true);
        // Comes before the check below because the store has changed whether or not the sheet is
        // still open.
        m_data.refreshChanged();
        // self is tested first, since isOpen() must not be called on a sheet that is gone.
        if (!self || !isOpen())
            co_return;
        finish(true);
        // The toast goes to the parent when there is one: openPositionSheet deletes the finished
        // sheet, and a toast that belonged to it would go too.
        TovraToast::show(parentWidget() ? parentWidget() : this, QStringLiteral("Position saved!"), ToastType::Success);
        co_return;
    }, m_save);
}

void PositionSheet::remove()
{
    if (!m_editing)
        return;
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = QStringLiteral("Delete Position?");
        const QString question = staff::deletePositionQuestion(m_editing->name);
        const QString confirm = QStringLiteral("Delete");
        const bool sure = co_await confirmAction(this, title, question, confirm, true);
        // The sheet may be gone by the time the question is answered, so no member is touched
        // before self is checked.
        if (!self || !sure)
            co_return;
        // Read after the question, so the deletion carries the id and name of the user signed in
        // at that moment.
        const std::optional<AppUser> &actor = m_data.currentUserProvider();
        if (!actor)
            throw AppError(QStringLiteral("Sign in again to change positions."));
        // Save is off while the deletion runs and comes back on both paths; after a failure the
        // sheet stays open for another try.
        m_save->setEnabled(false);
        try {
            if (!m_data.businessProvider())
                throw std::runtime_error("no business");
            m_data.store().deletePosition(m_editing->id, actor->id, actor->name);
        } catch (const std::exception &) {
            m_save->setEnabled(true);
            throw AppError(QStringLiteral("Failed."));
        }
        m_save->setEnabled(true);
        m_data.refreshChanged();
        if (!isOpen())
            co_return;
        finish(true);
        TovraToast::show(parentWidget() ? parentWidget() : this, QStringLiteral("Position deleted."),
                         ToastType::Success);
        co_return;
    }, m_delete);
}

namespace staff {

// position is taken by value so that it does not depend on the caller's copy. The result of open()
// is dropped: by then a save or deletion has already refreshed the shared data, and a cancelled
// sheet has nothing to report.
QCoro::Task<void> openPositionSheet(QWidget *from, SharedData &data, std::optional<Position> position)
{
    auto *sheet = new PositionSheet(from, data, position);
    co_await sheet->open();
    sheet->deleteLater();
}

} // namespace staff
