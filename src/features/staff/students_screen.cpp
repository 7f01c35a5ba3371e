/*
 * Shows the students as a searchable list of cards and opens the sheets for viewing or adding one.
 * Typing in the search, a change of the students list and a change of business all lead to
 * showList, which filters the list and hands the rows to the model that the cards are drawn from.
 * The sheets run as awaited actions and nothing here redraws the list after them, so a change made
 * in one appears through the students list's own signal.
 */
#include "features/staff/students_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "features/checkout/checkout_fields.h"
#include "features/staff/payroll_style.h"
#include "features/staff/staff_style.h"
#include "features/staff/student_sheets.h"
#include "features/staff/students_rules.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Goes through statusKind first, so an unknown status gets the active colour while its label still
// shows the raw text.
QRgb studentStatusColour(const QString &status)
{
    const QString kind = students::statusKind(status);
    if (kind == Student::statusGraduated)
        return payrollStyle::studentGraduated;
    if (kind == Student::statusDropped)
        return payrollStyle::studentDropped;
    return payrollStyle::studentActive;
}

} // namespace

StudentsScreen::StudentsScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    setObjectName(QStringLiteral("studentsScreen"));
    auto *page = new ScreenPage(QStringLiteral("Students"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    QAction *add = page->addBarAction(QStringLiteral("addStudentAction"), QStringLiteral("+ Add"),
                                      QStringLiteral("Add a student"));
    connect(add, &QAction::triggered, this, &StudentsScreen::openAdd);

    // Rows are keyed by id, so two students with the same name remain separate rows.
    m_model = new KeyedListModel<Student>([](const Student &s) { return s.id; },
                                          [](const Student &s, int role) -> QVariant {
                                              if (role == Qt::DisplayRole)
                                                  return s.name;
                                              return {};
                                          },
                                          {}, this);
    m_list = new CardList(QStringLiteral("studentList"), m_model, [this](const QModelIndex &index) {
        const Student &s = m_model->at(index.row());
        CardContent card;
        card.glyph = students::badgeLetter(s.name);
        card.glyphFill = staffStyle::studentBadge;
        card.glyphText = theme::brand;
        card.lines.append({s.name, 15, theme::text, 100, true, false, false});
        if (!s.program.isEmpty())
            card.lines.append({s.program, 13, theme::slate, 100, false, false, false});
        // One colour serves the pill twice: at alpha 31 of 255, about 12 percent, and at full
        // strength.
        const QRgb colour = studentStatusColour(s.status);
        card.pill = CardPill{students::statusLabel(s.status), qRgba(qRed(colour), qGreen(colour), qBlue(colour), 31),
                             colour};
        // A balance of zero or below adds nothing at the side, so a student who has paid in full
        // shows no amount.
        if (s.balance() > 0)
            card.side.append({QStringLiteral("Owes ") + formatNaira(s.balance()), 12, payrollStyle::amber, 100, true,
                              false, false});
        return card;
    });
    connect(m_list, &CardList::tapped, this, [this](int row) {
        // The row is checked against the model as it is at the time of the tap, because at() is
        // called with it next.
        if (row >= 0 && row < m_model->rowCount())
            openDetail(m_model->at(row));
    });
    auto *empty = new EmptyState(
        QStringLiteral("🎓"), QStringLiteral("No students yet"),
        QStringLiteral("Add apprentices learning from you to track fees, attendance and progress."),
        QStringLiteral("Add First Student"), [this] { openAdd(); });
    m_state = new ListStateView(m_list, empty);
    // Retry only marks the list as stale. The view changes when the provider signals and showList
    // runs again.
    connect(m_state, &ListStateView::retryRequested, this, [this] { m_data.studentsProvider().invalidate(); });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("payrollColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(10);
    m_search = checkoutui::searchField(QStringLiteral("studentSearch"), QStringLiteral("Search name or program…"),
                                       column);
    connect(m_search, &QLineEdit::textChanged, this, &StudentsScreen::showList);
    layout->addWidget(m_search);
    layout->addWidget(m_state, 1);
    auto *frame = new DesktopMaxWidth(column, payrollStyle::contentMaxWidth);
    // Pulling down refreshes all the shared data, not just the students.
    addPullToRefresh(this, frame, [this] { m_data.refreshAll(); });
    payrollStyle::scope(frame);
    page->setBody(frame);
    page->showFooter(m_data, m_router);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    // With this screen as the receiver, Qt drops both connections when it is destroyed, so shared
    // data that lives longer does not call into a deleted screen.
    connect(&m_data.studentsProvider(), &SharedValue::changed, this, &StudentsScreen::showList);
    connect(&m_data, &SharedData::businessChanged, this, &StudentsScreen::showList);
    // The signals report later changes only, so the first fill is made here. It has to come after
    // the model, the search field and the state view exist, since showList uses all three.
    showList();
}

StudentsScreen::~StudentsScreen() = default;

// These are the rows left after the search, in the model's order, not the whole list of students.
QList<Student> StudentsScreen::shown() const
{
    return m_model->rows();
}

void StudentsScreen::showList()
{
    auto &list = m_data.studentsProvider();
    // Without a business the list is treated as empty, whatever the provider still holds.
    const QList<Student> all = m_data.businessProvider() ? list.value() : QList<Student>();
    m_model->apply(students::visible(all, m_search->text()));
    // The error takes the page only when there is no row to show. If a reload fails while the list
    // still holds 12 matching students, those 12 stay visible and the error is not shown.
    if (!m_model->rowCount() && list.status() == LoadStatus::failed)
        m_state->showFailed(QStringLiteral("The students could not be read: ") + list.error());
    else
        m_state->showRows(m_model->rowCount());
}

void StudentsScreen::openDetail(const Student &student)
{
    // The student is copied into the action, because the caller's reference need not last as long
    // as the awaited sheet. The sheet therefore starts from the student as it was when tapped.
    runAction(this, [this, student](QPointer<QWidget>) -> QCoro::Task<> {
        co_await students::showStudent(this, m_data, student);
    });
}

void StudentsScreen::openAdd()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
        co_await students::addEditStudent(this, m_data);
    });
}
