// "Cook <dish>": portions of a dish cooked from its saved recipe. The
// ingredients leave the stock of the cooking location and the portions
// arrive there as one batch, recorded as a completed production run.

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/insufficient_material.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/restaurant/menu_rules.h"
#include "features/restaurant/menu_sheets.h"
#include "shared/models/app_user.h"
#include "shared/models/production_batch.h"
#include "shared/utils/app_error.h"
#include "shared/utils/number_text.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The sheet works on its own copies of the recipe and the dish, while the stock comes from the
// shared inventory provider. Typing a number or a change of the inventory redraws the needs
// through showNeeds(), which is only a preview: cook() reads the fields and the stock again,
// builds its own material list and hands it to the store's produceBatch(). The widgets belong to
// the sheet's body, so the bare pointers kept as members are good for as long as the sheet is.
class CookDishSheet : public BottomSheet
{
public:
    // The recipe and the dish are moved into the members, so the body must read m_dish, not dish,
    // which is left moved-from. data is kept by reference and has to outlive the sheet.
    CookDishSheet(QWidget *from, SharedData &data, DishRecipe recipe, InventoryItem dish)
        : BottomSheet(from), m_data(data), m_recipe(std::move(recipe)), m_dish(std::move(dish))
    {
        setObjectName(QStringLiteral("cookSheet"));
        watchFields(true);
        checkoutui::styleSheetBody(body());
        contentLayout()->addWidget(
            ui::label(QStringLiteral("Cook ") + m_dish.name, QStringLiteral("sheetTitle"), body()));
        auto *note = ui::label(QStringLiteral("Uses this dish's saved recipe as-is — edit the recipe itself from Edit "
                                              "Menu Item if what it needs has changed."),
                               QStringLiteral("sheetNote"), body());
        note->setWordWrap(true);
        contentLayout()->addWidget(note);
        const QString unit = m_dish.unit.isEmpty() ? QStringLiteral("portions") : m_dish.unit;
        contentLayout()->addWidget(ui::label(QStringLiteral("How many ") + unitPlural(unit) + QStringLiteral("?"),
                                             QStringLiteral("fieldLabel"), body()));
        m_portions = new AffixField(body());
        m_portions->setObjectName(QStringLiteral("cookPortions"));
        m_portions->setDigitsOnly();
        m_portions->setText(QStringLiteral("1"));
        // Connected only after the starting text is set: m_needs is still null at this point, and
        // a textChanged now would send showNeeds() to a layout that does not exist yet.
        connect(m_portions, &QLineEdit::textChanged, this, [this] { showNeeds(); });
        contentLayout()->addWidget(m_portions);
        contentLayout()->addWidget(ui::label(QStringLiteral("WILL USE"), QStringLiteral("sectionLabel"), body()));
        auto *needs = new QWidget(body());
        needs->setObjectName(QStringLiteral("cookNeeds"));
        needs->setProperty("styleScope", QStringLiteral("restaurant"));
        m_needs = new QVBoxLayout(needs);
        m_needs->setContentsMargins(0, 0, 0, 0);
        m_needs->setSpacing(6);
        contentLayout()->addWidget(needs);
        contentLayout()->addWidget(
            ui::label(QStringLiteral("Labor / other cost (optional)"), QStringLiteral("fieldLabel"), body()));
        m_otherCost = new AffixField(body());
        m_otherCost->setObjectName(QStringLiteral("cookOtherCost"));
        m_otherCost->setPrefix(QStringLiteral("₦ "));
        m_otherCost->setDigitsOnly();
        contentLayout()->addWidget(m_otherCost);
        m_cook = new AppButton(QStringLiteral("Cook Now"), AppButtonVariant::accent, body());
        m_cook->setObjectName(QStringLiteral("cookNowButton"));
        m_cook->setFixedHeight(46);
        connect(m_cook, &QPushButton::clicked, this, [this] { cook(); });
        contentLayout()->addWidget(m_cook);
        checkoutui::addCloseButton(this, QStringLiteral("Cancel"), QStringLiteral("cookCancel"));
        setPrimaryButton(m_cook);
        setInitialFocus(m_portions);
        // The sheet is the context object, so the connection ends with it and no redraw reaches a
        // destroyed sheet.
        connect(&m_data.inventoryProvider(), &SharedValue::changed, this, [this] { showNeeds(); });
        showNeeds();
    }

    // The lambda never suspends: stock is looked up, the run stored and the sheet finished in one
    // go. The failures caught on the way put "Cook Now" back on the button before they leave as an
    // error.
    void cook()
    {
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const int portions = menurules::wholeNumber(m_portions->text());
            // Checked before the button's text changes, so this error has nothing to restore. The
            // field starts at 1 but can be emptied or set to 0.
            if (portions <= 0)
                throw AppError(QStringLiteral("Enter how many you're cooking"));
            m_cook->setText(QStringLiteral("Cooking…"));
            const QList<InventoryItem> &items = m_data.inventoryProvider().value();
            QList<std::pair<InventoryItem, double>> materials;
            for (const DishRecipeLine &line : m_recipe.lines) {
                // Matched by id, so a renamed ingredient is still found; the name saved in the
                // recipe line serves only the error text.
                const auto found = std::find_if(items.cbegin(), items.cend(),
                                                [&line](const InventoryItem &i) { return i.id == line.itemId; });
                if (found == items.cend()) {
                    m_cook->setText(QStringLiteral("Cook Now"));
                    throw AppError(menurules::missingIngredientText(line.name));
                }
                // The recipe holds amounts for one portion: a line of 0.25 cooked for 8 portions
                // takes 2.
                materials.append({*found, line.qty * portions});
            }
            const std::optional<AppUser> &user = m_data.currentUserProvider();
            ProductionBatch run;
            try {
                run = m_data.store().produceBatch(
                    m_dish, restaurant::cookingLocation(m_data), materials, QStringLiteral("Cooked — ") + m_dish.name,
                    user ? std::optional<QString>(user->id) : std::nullopt,
                    menurules::number(m_otherCost->text()).value_or(0),
                    user ? std::optional<QString>(user->name) : std::nullopt, portions);
            } catch (const InsufficientMaterialException &shortage) {
                m_cook->setText(QStringLiteral("Cook Now"));
                // The store's exception carries the material and both amounts, which become a
                // sentence for the user. This handler has to stand before catch (...), since
                // handlers are tried in order.
                throw AppError(
                    menurules::shortageText(shortage.materialName(), shortage.needed(), shortage.available()));
            } catch (...) {
                m_cook->setText(QStringLiteral("Cook Now"));
                throw;
            }
            m_data.refreshAll();
            finish(true);
            // The sheet is still a live object after finish(), because openCookSheet() removes it
            // with deleteLater(). The number shown is the one the store recorded, or the typed
            // portions when the run carries none.
            TovraToast::show(this,
                             QString::number(run.qtyProduced.value_or(portions)) + QStringLiteral(" × ") + m_dish.name
                                 + QStringLiteral(" added to stock!"),
                             ToastType::Success);
            co_return;
        },
                  m_cook);
    }

private:
    // Rebuilds every row from scratch. A count of 0 is not refused here as it is in cook(), since
    // the field passes through such states while a number is being typed.
    void showNeeds()
    {
        ui::clearLayout(m_needs);
        QList<InventoryItem> items;
        // This runs from the constructor and from signal handlers, so a failed reading is not let
        // out; cookNeeds() then gets an empty item list.
        try {
            items = m_data.inventoryProvider().value();
        } catch (...) {
        }
        const int portions = menurules::wholeNumber(m_portions->text());
        for (const CookNeed &need : menurules::cookNeeds(m_recipe, portions, items)) {
            auto *row = new QFrame(m_needs->parentWidget());
            row->setObjectName(QStringLiteral("cookNeed"));
            ui::setKind(row, need.short_ ? QStringLiteral("cookNeedShort") : QStringLiteral("cookNeed"));
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(10, 6, 10, 6);
            layout->addWidget(ui::label(need.name, QStringLiteral("cookNeedName"), row), 1);
            auto *amount = ui::label(quantityText(need.need) + QLatin1Char(' ') + unitFor(need.need, need.unit),
                                     QStringLiteral("cookNeedAmount"), row);
            auto *stock = ui::label(QStringLiteral("(") + QString::number(need.inStock) + QStringLiteral(" in stock)"),
                                    QStringLiteral("cookNeedStock"), row);
            layout->addWidget(amount);
            layout->addWidget(stock);
            m_needs->addWidget(row);
        }
        refit();
    }

    SharedData &m_data;
    DishRecipe m_recipe;
    InventoryItem m_dish;
    AffixField *m_portions = nullptr;
    AffixField *m_otherCost = nullptr;
    QVBoxLayout *m_needs = nullptr;
    AppButton *m_cook = nullptr;
};

} // namespace

namespace restaurant {

// The task ends when the sheet has closed, and the result is not used because cook() has already
// refreshed the data. deleteLater() lets a handler of the sheet that is still running, such as
// cook() on its way to the toast, end first.
QCoro::Task<void> openCookSheet(QWidget *from, SharedData &data, DishRecipe recipe, InventoryItem dish)
{
    if (!from)
        co_return;
    auto *sheet = new CookDishSheet(from, data, std::move(recipe), std::move(dish));
    co_await sheet->open();
    sheet->deleteLater();
}

} // namespace restaurant
