/*
 * Builds the staff page once in the constructor and then redraws it through one method: showList
 * re-reads the permission, the employees, the accounts and the search text and hands the resulting
 * rows to the model. Changes in the shared data and edits of the search reach it as signals. The
 * model feeds the cards, and a tap comes back as a row number, from which the open methods take a
 * copy of the record before a sheet opens. Without the permission the model is emptied and a
 * notice takes the place of the content.
 */
#include "features/staff/staff_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/staff/staff_login_sheets.h"
#include "features/staff/staff_pages.h"
#include "features/staff/staff_rules.h"
#include "features/staff/staff_style.h"
#include "features/staff/staff_widgets.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedLayout>
#include <QTimer>

#include <utility>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A row takes one of two shapes, and the employee decides: when it is set, the account in the row
// is not looked at. Inactive records of both kinds are drawn at half opacity as well as marked in
// the name.
CardContent staffCard(const staff::StaffEntry &entry)
{
    CardContent card;
    if (entry.employee) {
        const Employee &e = *entry.employee;
        card.glyph = getInitials(e.name);
        card.glyphFill = theme::brand;
        card.opacity = e.isActive ? 1.0 : 0.5;
        // The phone mark stands for a linked sign-in account, so here it depends on the link. The
        // other branch adds it without a test, because such a row is itself an account.
        const QString mark = e.linkedUserId ? QStringLiteral("  📱") : QString();
        card.lines.append({staff::cardName(e.name, e.isActive) + mark, 15, theme::text, 100, true, false, false});
        card.lines.append({staff::employeeTitleLine(e), 13, theme::slate, 100, false, false, false});
        const QString pay = staff::employeePayLine(e);
        // The pay line is empty when there is neither salary nor commission; appending it anyway
        // would put a blank line on the card.
        if (!pay.isEmpty())
            card.lines.append({pay, 12, staffStyle::payLine, 100, true, false, false});
        // The id "pay" is what the constructor's actionTriggered handler compares with, so the two
        // must change together. Only employee cards carry it.
        card.actions.append({QStringLiteral("pay"), QStringLiteral("💰"), CardAction::Place::corner, theme::text,
                             staffStyle::payTileFill, 0, QStringLiteral("Pay")});
    } else {
        // Dereferenced without a test: a row with no employee must hold an account.
        // StaffEntry::name() relies on the same rule.
        const AppUser &u = *entry.user;
        card.glyph = getInitials(u.name);
        card.glyphFill = staffStyle::loginBadge;
        card.opacity = u.isActive ? 1.0 : 0.5;
        card.lines.append(
            {staff::cardName(u.name, u.isActive) + QStringLiteral("  📱"), 15, theme::text, 100, true, false, false});
        card.lines.append({staff::loginLine(u), 13, theme::slate, 100, false, false, false});
        card.lines.append({QStringLiteral("Login only — no payroll tracked"), 12, theme::hint, 100, false, false,
                           false});
    }
    card.side.append({QStringLiteral("›"), 20, theme::hint, 100, false});
    return card;
}

} // namespace

// The order matters: the list's card builder reads the model, the state view wraps the list, and
// the closing showList touches nearly every member, so it has to come last. The shared data is
// held by reference and must outlive the screen.
StaffScreen::StaffScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    setObjectName(QStringLiteral("staffScreen"));
    auto *page = new ScreenPage(QStringLiteral("Staff & Payroll"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("staffMoreMenu"));
    QAction *positions = m_menu->addAction(QStringLiteral("Positions"));
    positions->setObjectName(QStringLiteral("positionsMenuItem"));
    connect(positions, &QAction::triggered, this, [this] {
        // The router handed in by the arguments comes first; otherwise it is looked up from this
        // widget at the moment of the click, not during construction. With neither, the item does
        // nothing.
        if (Router *router = m_router ? m_router : Router::of(this))
            router->push(QStringLiteral("/positions"));
    });
    QAction *history = m_menu->addAction(QStringLiteral("Payroll History"));
    history->setObjectName(QStringLiteral("payrollHistoryMenuItem"));
    connect(history, &QAction::triggered, this, [this] {
        if (Router *router = m_router ? m_router : Router::of(this))
            router->push(QStringLiteral("/payroll-history"));
    });
    m_moreAction = page->addBarAction(QStringLiteral("staffMoreAction"), QStringLiteral("⋮"), QStringLiteral("More"));
    connect(m_moreAction, &QAction::triggered, this, [this, page] {
        // The button is asked for at each click and may be null; the menu then opens at the mouse
        // pointer instead of under the button.
        QToolButton *button = page->barButton(m_moreAction);
        if (button)
            ui::popupUnder(m_menu, button);
        else
            m_menu->popup(QCursor::pos());
    });
    m_addAction = page->addBarAction(QStringLiteral("addStaffAction"), QStringLiteral("+ Add"),
                                     QStringLiteral("Add staff"));
    connect(m_addAction, &QAction::triggered, this, &StaffScreen::openAdd);

    // The list.
    m_model = new KeyedListModel<staff::StaffEntry>(
        [](const staff::StaffEntry &e) { return e.key(); },
        [](const staff::StaffEntry &e, int role) -> QVariant {
            // The model itself answers only the display role, with the name. Everything else on a
            // card comes from staffCard, which gets the whole entry by row.
            return role == Qt::DisplayRole ? QVariant(e.name()) : QVariant();
        },
        {}, this);
    m_list = new CardList(QStringLiteral("staffList"), m_model,
                          [this](const QModelIndex &index) { return staffCard(m_model->at(index.row())); });
    connect(m_list, &CardList::tapped, this, &StaffScreen::openEntry);
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        if (action == QLatin1String("pay"))
            openPay(row);
    });
    auto *empty = new EmptyState(QStringLiteral("🧑‍💼"), QStringLiteral("No staff added yet"),
                                 QStringLiteral("Give them app access, track their payroll, or both."),
                                 QStringLiteral("+ Add Staff"), [this] { openAdd(); });
    m_state = new ListStateView(m_list, empty);
    // Either source may be the one that failed, so a retry drops both. The new state is drawn by
    // showList through the changed signals connected further down.
    connect(m_state, &ListStateView::retryRequested, this, [this] {
        m_data.employeesProvider().invalidate();
        m_data.usersProvider().invalidate();
    });

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("staffColumn"));
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(10);
    m_runPayroll = new AppButton(QStringLiteral("💰 Run Payroll"), AppButtonVariant::accent, m_content);
    m_runPayroll->setObjectName(QStringLiteral("runPayrollButton"));
    m_runPayroll->setButtonHeight(50);
    connect(m_runPayroll, &QPushButton::clicked, this, &StaffScreen::openRunPayroll);
    layout->addWidget(m_runPayroll);
    m_search = checkoutui::searchField(QStringLiteral("staffSearch"),
                                       QStringLiteral("Search by name, phone or position…"), m_content);
    // showList takes no argument and reads the field itself, so the text sent with the signal is
    // dropped and the other signals can share the same slot.
    connect(m_search, &QLineEdit::textChanged, this, &StaffScreen::showList);
    layout->addWidget(m_search);
    layout->addWidget(m_state, 1);

    QLabel *denied = ui::label(QStringLiteral("Owner access only"), QStringLiteral("staffDenied"));
    denied->setAlignment(Qt::AlignCenter);
    m_denied = ScreenPage::centred(denied);

    // Content and notice sit in the same column; showList keeps exactly one of them visible, and
    // the hidden one takes up no room.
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

    // These four cover what showList reads besides the search: the two lists, the user whose
    // permission is checked, and the business without which the lists count as empty.
    connect(&m_data.employeesProvider(), &SharedValue::changed, this, &StaffScreen::showList);
    connect(&m_data.usersProvider(), &SharedValue::changed, this, &StaffScreen::showList);
    connect(&m_data, &SharedData::currentUserChanged, this, &StaffScreen::showList);
    connect(&m_data, &SharedData::businessChanged, this, &StaffScreen::showList);
    // The signals report later changes only, so the first state has to be drawn by hand.
    showList();
}

StaffScreen::~StaffScreen() = default;

// The visibility test stands before the exchange on purpose: when the search is hidden for lack of
// permission, the flag stays false and the focus is still due at a later show. Once it has been
// given, further shows leave the keys alone.
void StaffScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The search takes the keyboard as the screen first shows; back from a
    // page over it (Positions), the control that opened that page (⋮) has
    // the keys again.
    if (!m_search->isVisible() || std::exchange(m_searchTookKeys, true))
        return;
    // Waits until control is back in the event loop, after this show event has been handled. With
    // the field as context object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_search, [search = m_search] { search->setFocus(); });
}

QList<staff::StaffEntry> StaffScreen::shown() const
{
    return m_model->rows();
}

void StaffScreen::showList()
{
    const bool allowed = staff::mayManageStaff(m_data.currentUserProvider());
    m_content->setVisible(allowed);
    m_denied->setVisible(!allowed);
    m_addAction->setEnabled(allowed);
    m_moreAction->setEnabled(allowed);
    if (auto *page = findChild<ScreenPage *>()) {
        if (QToolButton *b = page->barButton(m_addAction))
            b->setVisible(allowed);
        if (QToolButton *b = page->barButton(m_moreAction))
            b->setVisible(allowed);
    }
    if (!allowed) {
        // Clears rows left from a user who had the permission, so neither the hidden list nor
        // shown() still holds them.
        m_model->apply({});
        return;
    }

    auto &employees = m_data.employeesProvider();
    auto &users = m_data.usersProvider();
    const bool business = m_data.businessProvider().has_value();
    // With no business both lists are taken as empty, whatever the providers still hold; that also
    // hides the payroll button and skips the loading state below.
    const QList<Employee> allEmployees = business ? employees.value() : QList<Employee>();
    const QList<AppUser> allUsers = business ? users.value() : QList<AppUser>();
    // Judged on all employees, not on the rows found, so the button does not come and go while
    // someone types a search.
    m_runPayroll->setVisible(staff::offersRunPayroll(allEmployees));
    m_model->apply(staff::staffEntries(allEmployees, allUsers, m_search->text()));
    // Rows win over a failure: if the employees fail but the accounts give 2 rows, those 2 are
    // shown. The error appears only with nothing to list, and when both failed it is the
    // employees' reason.
    if (!m_model->rowCount() && (employees.status() == LoadStatus::failed || users.status() == LoadStatus::failed)) {
        const QString reason = employees.status() == LoadStatus::failed ? employees.error() : users.error();
        m_state->showFailed(QStringLiteral("The staff could not be read: ") + reason);
    } else if (!m_model->rowCount() && business &&
               (employees.status() == LoadStatus::loading || users.status() == LoadStatus::loading)) {
        m_state->showLoading();
    } else {
        // Also reached with a count of 0, for instance when both lists are loaded and the search
        // matches nobody.
        m_state->showRows(m_model->rowCount());
    }
}

void StaffScreen::openEntry(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Copied, because showList may replace the model's rows while the sheet is open; a reference
    // or the row number could then point at another record.
    const staff::StaffEntry entry = m_model->at(row);
    runAction(this, [this, entry](QPointer<QWidget>) -> QCoro::Task<> {
        if (entry.employee)
            co_await staff::openEmployeeForm(this, m_data, *entry.employee);
        else
            co_await staff::openManageLogin(this, m_data, *entry.user);
    });
}

void StaffScreen::openPay(int row)
{
    // The range is tested before at(row) is called, and a login-only row ends here because it has
    // no employee to pay.
    if (row < 0 || row >= m_model->rowCount() || !m_model->at(row).employee)
        return;
    const Employee employee = *m_model->at(row).employee;
    runAction(this, [this, employee](QPointer<QWidget>) -> QCoro::Task<> {
        co_await staff::openPaySheet(this, m_data, employee);
    });
}

void StaffScreen::openAdd()
{
    // Asked again here since there are two ways in, the bar action and the button of the empty
    // state.
    if (!staff::mayManageStaff(m_data.currentUserProvider()))
        return;
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> { co_await staff::openAddStaff(this, m_data); });
}

void StaffScreen::openRunPayroll()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> { co_await staff::openRunPayroll(this, m_data); });
}
