// "Restock <item>": a countable menu item that is not cooked from a recipe
// gets one more batch (what came in, its cost and batch number, the day it
// came), at the business's default location.

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/date_picker_sheet.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/restaurant/menu_rules.h"
#include "features/restaurant/menu_sheets.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "shared/utils/number_text.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// A form for one batch of one inventory item. The item is a copy taken when the sheet opens, so
// the stock shown and the prefilled cost do not follow later changes. save() checks the quantity,
// writes the batch, refreshes the shared lists and closes; an error before that leaves the sheet
// open with its fields as typed.
class RestockMenuItemSheet : public BottomSheet
{
public:
    RestockMenuItemSheet(QWidget *from, SharedData &data, InventoryItem item)
        : BottomSheet(from), m_data(data), m_item(std::move(item)), m_day(nowLocal())
    {
        setObjectName(QStringLiteral("restockMenuSheet"));
        watchFields(true);
        checkoutui::styleSheetBody(body());
        // The menu's rules (the date button among them) reach this sheet too.
        body()->setProperty("styleScope", QStringLiteral("restaurant"));
        contentLayout()->addWidget(
            ui::label(QStringLiteral("Restock ") + m_item.name, QStringLiteral("sheetTitle"), body()));
        auto *current = ui::label(QStringLiteral("Currently ") + countedUnits(m_item.qty, m_item.unit)
                                      + QStringLiteral(" in stock — this adds to that, it doesn't replace it."),
                                  QStringLiteral("sheetNote"), body());
        current->setWordWrap(true);
        contentLayout()->addWidget(current);
        auto *row = new QHBoxLayout;
        m_date = new QPushButton(body());
        m_date->setObjectName(QStringLiteral("restockMenuDate"));
        m_date->setCursor(Qt::PointingHandCursor);
        ui::setKind(m_date, QStringLiteral("menuDate"));
        connect(m_date, &QPushButton::clicked, this, [this] { pickDay(); });
        m_batchNo = new QLineEdit(body());
        m_batchNo->setObjectName(QStringLiteral("restockMenuBatchNo"));
        m_batchNo->setPlaceholderText(QStringLiteral("Batch No — optional"));
        row->addWidget(m_date, 1);
        row->addWidget(m_batchNo, 1);
        contentLayout()->addLayout(row);
        // Needs m_date to exist, and gives the button its first text, today's date.
        showDay();
        m_qty = new AffixField(body());
        m_qty->setObjectName(QStringLiteral("restockMenuQty"));
        m_qty->setDigitsOnly();
        m_qty->setPlaceholderText(QStringLiteral("How many ") + unitPlural(m_item.unit) + QStringLiteral(" did you receive?"));
        contentLayout()->addWidget(ui::captioned(QStringLiteral("Quantity"), m_qty, body()));
        m_cost = new AffixField(body());
        m_cost->setObjectName(QStringLiteral("restockMenuCost"));
        m_cost->setPrefix(QStringLiteral("₦ "));
        m_cost->setAmountDigits();
        m_cost->setPlaceholderText(QStringLiteral("Cost per unit — optional"));
        // An item without a cost leaves the field empty, so its placeholder shows.
        if (m_item.costPrice > 0)
            m_cost->setText(amountFieldText(m_item.costPrice));
        // Read back from the field rather than from amountFieldText(), so that save() compares
        // with exactly what the field held before anyone typed.
        m_prefilledCost = m_cost->text();
        contentLayout()->addWidget(
            ui::captioned(ui::literalCaption(QStringLiteral("Cost per ") + unitSingular(m_item.unit) + QStringLiteral(" (optional)")),
                          m_cost, body()));
        m_add = new AppButton(QStringLiteral("Add Stock"), AppButtonVariant::accent, body());
        m_add->setObjectName(QStringLiteral("restockMenuAdd"));
        m_add->setFixedHeight(46);
        connect(m_add, &QPushButton::clicked, this, [this] { save(); });
        contentLayout()->addWidget(m_add);
        checkoutui::addCloseButton(this, QStringLiteral("Cancel"), QStringLiteral("restockMenuCancel"));
        setPrimaryButton(m_add);
        setInitialFocus(m_qty);
    }

    void setDay(const QDate &day)
    {
        m_day = DateTime::fromDate(day);
        showDay();
    }

    void save()
    {
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // Checked before the button's text or the store is touched, so a refused quantity
            // leaves nothing to undo.
            const int qty = menurules::wholeNumber(m_qty->text());
            if (qty <= 0)
                throw AppError(QStringLiteral("Enter how many you received"));
            m_add->setText(QStringLiteral("Adding…"));
            InventoryBatch batch;
            batch.id = generateId();
            batch.itemId = m_item.id;
            batch.qty = qty;
            // The prefilled cost is the item's own, kept to the kobo.
            if (m_item.costPrice > 0 && m_cost->text() == m_prefilledCost)
                batch.costPrice = m_item.costPrice;
            else
                batch.costPrice = menurules::number(m_cost->text());
            // A batch number of only spaces counts as none, and the batch's own field is then left
            // unset.
            const QString batchNo = m_batchNo->text().trimmed();
            if (!batchNo.isEmpty())
                batch.batchNo = batchNo;
            // The batch is dated by the day the stock came, its update by the moment of saving.
            // Stock received on 7 March and entered on 10 March is created on the 7th and updated
            // on the 10th.
            batch.createdAt = m_day;
            batch.updatedAt = nowLocal();
            // Only the button's text is put back here; the error goes on to runAction(), and the
            // sheet stays open for another try.
            try {
                m_data.store().addBatch(batch);
            } catch (...) {
                m_add->setText(QStringLiteral("Add Stock"));
                throw;
            }
            // Reached only once the batch is stored, so the menu behind the sheet reads the new
            // stock.
            m_data.refreshAll();
            finish(true);
            TovraToast::show(this,
                             countedUnits(qty, m_item.unit) + QStringLiteral(" added to \"")
                                 + m_item.name + QStringLiteral("\"!"),
                             ToastType::Success);
            co_return;
        },
                  m_add);
    }

private:
    // Day and month get no leading zero: 5 March 2024 reads 5/3/2024.
    void showDay()
    {
        const QDate d = m_day.date();
        m_date->setText(QStringLiteral("Date  %1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year()));
    }

    void pickDay()
    {
        runAction(m_date, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // The picker starts at the day now chosen and runs from 1 January 2020 to today, so a
            // batch cannot be dated ahead. Closing it without a choice keeps the day as it was.
            const auto day = co_await pickDate(this, m_day.date(), QDate(2020, 1, 1), nowLocal().date());
            if (self && day)
                setDay(*day);
        });
    }

    SharedData &m_data;
    InventoryItem m_item;
    DateTime m_day;
    // The cost text the field started with, empty if the item had no cost. While the field still
    // equals it, save() takes the item's own cost instead of parsing the text.
    QString m_prefilledCost;
    QPushButton *m_date = nullptr;
    QLineEdit *m_batchNo = nullptr;
    AffixField *m_qty = nullptr;
    AffixField *m_cost = nullptr;
    AppButton *m_add = nullptr;
};

} // namespace

namespace restaurant {

// Takes the item by value because a coroutine may outlive its caller's variables, then moves it
// into the sheet. Without a widget to open over, it ends at once.
QCoro::Task<void> openRestockMenuItem(QWidget *from, SharedData &data, InventoryItem item)
{
    if (!from)
        co_return;
    auto *sheet = new RestockMenuItemSheet(from, data, std::move(item));
    co_await sheet->open();
    // Left to the event loop instead of deleted on the spot, since save() goes on using the sheet
    // after finish().
    sheet->deleteLater();
}

} // namespace restaurant
