/*
 * Asks one question in a sheet and hands the answer back through a coroutine. Each sheet makes one
 * button per candidate; a click stores the choice in m_chosen and then ends the sheet with
 * finish(true). The awaiting function copies that choice out before it schedules the sheet's
 * deletion, so its caller holds a value of its own. No parent widget and a sheet closed without a
 * choice both come back as nullopt.
 */
#include "features/sales/checkout_sheets.h"

#include "core/widgets/ui_helpers.h"
#include "shared/models/employee.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/helpers.h"
#include "shared/models/location.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// "Selling from which location?": one button per branch.
class LocationChoiceDialog : public BottomSheet
{
public:
    LocationChoiceDialog(QWidget *from, const QList<Location> &branches) : BottomSheet(from, Placement::Centre, 0)
    {
        setObjectName(QStringLiteral("sellingFromDialog"));
        auto *title = new QLabel(QStringLiteral("Selling from which location?"));
        title->setObjectName(QStringLiteral("dialogTitle"));
        contentLayout()->addWidget(title);
        for (const Location &branch : branches) {
            auto *button = new AppButton(ui::literalCaption(branch.name), AppButtonVariant::ghost);
            button->setObjectName(QStringLiteral("branch_") + branch.id);
            button->setButtonHeight(44);
            // The click comes after the constructor has returned, when the loop's reference into
            // the caller's list may be gone, so the handler keeps its own copy of the id.
            const QString id = branch.id;
            connect(button, &QPushButton::clicked, this, [this, id] {
                // Stored before finish(true), because the awaiting function reads chosen() once
                // open() has answered true.
                m_chosen = id;
                finish(true);
            });
            contentLayout()->addWidget(button);
        }
    }
    std::optional<QString> chosen() const { return m_chosen; }

private:
    std::optional<QString> m_chosen;
};

// The performer of a service line: one row per active employee.
class PerformerSheet : public BottomSheet
{
public:
    PerformerSheet(QWidget *from, const CartItem &line, const QList<Employee> &employees) : BottomSheet(from, 0)
    {
        setObjectName(QStringLiteral("performerSheet"));
        auto *title = new QLabel(QStringLiteral("Who performed \"%1\"?").arg(line.name));
        title->setObjectName(QStringLiteral("dialogTitle"));
        title->setWordWrap(true);
        contentLayout()->addWidget(title);
        // An empty list leaves only the title and this message: there is no button that could
        // finish the sheet with a choice.
        if (employees.isEmpty()) {
            auto *none = new QLabel(QStringLiteral("No staff added yet — add one from Staff & Payroll first."));
            none->setObjectName(QStringLiteral("dialogMessage"));
            none->setWordWrap(true);
            contentLayout()->addWidget(none);
        }
        for (const Employee &employee : employees) {
            QString caption = getInitials(employee.name) + QStringLiteral("   ") + employee.name;
            if (!employee.position.isEmpty())
                caption += QStringLiteral(" · ") + employee.position;
            // The line may have no performer yet, so staffId is tested before it is read. The
            // ticked row can still be tapped and then answers with the same employee.
            if (line.staffId && *line.staffId == employee.id)
                caption += QStringLiteral("   ✓");
            auto *button = new AppButton(caption, AppButtonVariant::ghost);
            button->setObjectName(QStringLiteral("performer_") + employee.id);
            button->setButtonHeight(48);
            connect(button, &QPushButton::clicked, this, [this, employee] {
                m_chosen = employee;
                finish(true);
            });
            contentLayout()->addWidget(button);
        }
    }
    std::optional<Employee> chosen() const { return m_chosen; }

private:
    std::optional<Employee> m_chosen;
};

} // namespace

namespace checkout {

// The line and the list are taken by value: they live in the coroutine's own frame, where
// references could dangle while the sheet is open.
QCoro::Task<std::optional<Employee>> pickPerformer(QWidget *from, CartItem line, QList<Employee> employees)
{
    if (!from)
        co_return std::nullopt;
    auto *sheet = new PerformerSheet(from, line, employees);
    const bool chosen = co_await sheet->open();
    std::optional<Employee> employee = chosen ? sheet->chosen() : std::nullopt;
    // The coroutine may be resumed from within the sheet's own click handler, so the sheet is
    // deleted later from the event loop and not while its code may still be on the stack.
    sheet->deleteLater();
    co_return employee;
}

QCoro::Task<std::optional<QString>> chooseSellingLocation(QWidget *from, QList<Location> branches)
{
    if (!from)
        co_return std::nullopt;
    auto *dialog = new LocationChoiceDialog(from, branches);
    const bool chosen = co_await dialog->open();
    std::optional<QString> id = chosen ? dialog->chosen() : std::nullopt;
    dialog->deleteLater();
    co_return id;
}

} // namespace checkout
