/*
 * Shows a bottom sheet that records a new expense or edits a stored one, and tells the caller
 * whether something was saved. The form object holds the chosen category and the record being
 * edited, while the amount and description stay in their fields until the save. Choosing, adding
 * or removing a category changes the form first and then redraws the chips and the amount part
 * from it. Saving turns the fields into an entry, writes it through the recorder, refreshes the
 * shared data and closes the sheet. Work that waits checks that the sheet still exists before
 * touching it again.
 */
#include "features/accounts/add_expense_sheet.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/chip_flow.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/accounts/accounts_fields.h"
#include "features/accounts/expense_heads.h"
#include "features/accounts/expense_recorder.h"
#include "features/accounts/expense_rules.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/product_form_controls.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using accountsui::Capitalise;

// The form is the one source for the chosen category: chips, captions and the visible part are set
// from it, never read back into it. After a change to the form's category, showCategory() must
// run, or the sheet keeps showing the old choice.
class AddExpenseSheet : public BottomSheet
{
public:
    // Without a record in editing the sheet makes a new expense; with one, the form keeps it and
    // the fields start from its values. The widgets are all made before the first rebuildChips()
    // and showCategory(), because these use the chips' holder, the details, the description and
    // the save button without checking for null.
    AddExpenseSheet(QWidget *from, SharedData &data, std::optional<ExpenseRecord> editing)
        : BottomSheet(from, sheetShare::content), m_data(data), m_form(std::move(editing))
    {
        setObjectName(QStringLiteral("addExpenseSheet"));
        // What is typed here is not thrown away without a question.
        watchFields(true);
        body()->setProperty("styleScope", QStringLiteral("accounts"));
        auto *layout = contentLayout();
        layout->addWidget(ui::label(m_form.title(), QStringLiteral("sheetTitle"), body()));
        layout->addWidget(ui::label(QStringLiteral("Select the expense category first"),
                                    QStringLiteral("sheetSubtitle"), body()));
        if (const auto note = m_form.bookedNote()) {
            auto *booked = ui::label(QStringLiteral("ℹ️ ") + *note, QStringLiteral("bookedNote"), body());
            booked->setWordWrap(true);
            layout->addWidget(booked);
        }
        layout->addSpacing(4);
        layout->addWidget(accountsui::caption(QStringLiteral("EXPENSE CATEGORY"), body()));
        m_chips = new QWidget(body());
        m_chips->setObjectName(QStringLiteral("expenseHeadChips"));
        new ChipFlow(m_chips);
        layout->addWidget(m_chips);

        // What shows once a category is chosen.
        m_details = new QWidget(body());
        m_details->setObjectName(QStringLiteral("expenseDetails"));
        auto *details = new QVBoxLayout(m_details);
        details->setContentsMargins(0, 8, 0, 0);
        details->setSpacing(8);
        details->addWidget(accountsui::caption(QStringLiteral("AMOUNT"), m_details));
        m_amount = new AffixField(m_details);
        m_amount->setObjectName(QStringLiteral("expenseAmount"));
        m_amount->setPrefix(QStringLiteral("₦ "));
        m_amount->setAmountDigits();
        m_amount->setPlaceholderText(QStringLiteral("0"));
        m_amount->setText(m_form.openingAmountText());
        details->addWidget(m_amount);
        m_description = accountsui::addLabelledField(details, m_details, QStringLiteral("Description (optional)"),
                                                     QStringLiteral("expenseDescription"), QString(),
                                                     Capitalise::sentences);
        if (m_form.editing())
            m_description->setText(m_form.editing()->description);
        m_save = new AppButton(QString(), AppButtonVariant::accent, m_details);
        m_save->setObjectName(QStringLiteral("expenseSave"));
        details->addSpacing(4);
        details->addWidget(m_save);
        layout->addWidget(m_details);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
        cancel->setObjectName(QStringLiteral("expenseCancel"));
        layout->addWidget(cancel);
        m_cancel = cancel;
        setPrimaryButton(m_save);
        if (m_form.isEdit())
            setInitialFocus(m_amount); // the amount part shows from the start

        connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
        connect(m_save, &QPushButton::clicked, this, [this] { submit(); });
        // A change to the list from elsewhere redraws the chips while the sheet is up. The choice
        // survives this, as it is held in the form and not in the chips.
        connect(&m_data.expenseHeadsProvider(), &SharedValue::changed, this, [this] { rebuildChips(); });
        rebuildChips();
        showCategory();
    }

    bool saved() const { return m_saved; }

private:
    QList<ExpenseHead> customHeads() const
    {
        try {
            return m_data.expenseHeadsProvider().value();
        } catch (...) {
            return {}; // a list that cannot be read offers the built-in heads
        }
    }

    QList<HeadEntry> heads() const { return expenseheads::allHeads(customHeads()); }

    // Throws the chips away and makes them anew from the built-in and custom heads, with the
    // new-category button last.
    void rebuildChips()
    {
        // Reading the heads may load them, and a load signals a change: the
        // heads are read before anything is cleared, and a rebuild inside
        // that read is left to this one.
        if (m_rebuilding)
            return;
        m_rebuilding = true;
        const QList<HeadEntry> all = heads();
        m_rebuilding = false;
        ui::clearLayout(m_chips->layout());
        for (const HeadEntry &head : all) {
            auto *chip = new PickerChip(ui::literalCaption(head.icon + QLatin1Char(' ') + head.category), m_chips);
            chip->setObjectName(QStringLiteral("headChip_") + head.category);
            // The caption also holds the icon, so the bare name is kept as a property for
            // markChosen() to compare with the form.
            chip->setProperty("category", head.category);
            ui::setKind(chip, QStringLiteral("headChip"));
            chip->setChecked(m_form.category() == head.category);
            // The handlers run long after this loop, so they capture their own copy of the name
            // and not the reference into the local list.
            const QString category = head.category;
            connect(chip, &QPushButton::clicked, this, [this, category] { choose(category); });
            connect(chip, &PickerChip::longPressed, this, [this, category] { askRemove(category); });
            m_chips->layout()->addWidget(chip);
        }
        auto *add = new QPushButton(QStringLiteral("+ New category"), m_chips);
        add->setObjectName(QStringLiteral("newHeadChip"));
        ui::setKind(add, QStringLiteral("newHeadChip"));
        add->setCursor(Qt::PointingHandCursor);
        connect(add, &QPushButton::clicked, this, [this] { askAdd(); });
        m_chips->layout()->addWidget(add);
        m_chips->updateGeometry();
        // Made after the amount and the buttons: Tab still goes down the sheet.
        ui::tabInLayoutOrder(body());
        if (isOpen())
            refit();
    }

    // Sets each chip from the form, which also undoes a chip's own toggle when the chosen one is
    // clicked again. With no category in the form, the comparison is false for each name and no
    // chip stays checked. The new-category button is a plain QPushButton, so the search passes it
    // by.
    void markChosen()
    {
        for (auto *chip : m_chips->findChildren<PickerChip *>())
            chip->setChecked(m_form.category() == chip->property("category").toString());
    }

    // Whether the amount part shows, and what it says for the category.
    void showCategory()
    {
        const bool chosen = m_form.category().has_value();
        m_details->setVisible(chosen);
        m_save->setText(m_form.saveLabel(m_saving));
        m_description->setPlaceholderText(expenseheads::exampleFor(heads(), m_form.category().value_or(QString())));
        markChosen();
        if (isOpen())
            refit();
    }

    // Any click on a chip empties the description, even one on the category already chosen, so
    // that text typed for one category is not saved under another. The focus moves to the amount
    // only on the first choice, when that part has just appeared; showCategory() comes first
    // because a hidden field cannot take the focus.
    void choose(const QString &category)
    {
        const bool wasChosen = m_form.category().has_value();
        m_form.setCategory(category);
        m_description->clear();
        showCategory();
        if (!wasChosen)
            m_amount->setFocus(Qt::OtherFocusReason);
    }

    void askAdd()
    {
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const QString title = QStringLiteral("New Expense Category");
            const QString hint = QStringLiteral("e.g. Delivery Bikes");
            const QString typed = m_newHeadText;
            const TypedName answer = co_await askTypedName(this, title, hint, typed);
            if (!self)
                co_return;
            // Kept before the answer is looked at, so a dialog that was cancelled opens next time
            // with the same text. It is emptied only once the head is stored; without a business
            // or after a failed write, the typed name is still there for another try.
            m_newHeadText = answer.text;
            const QString name = answer.text.trimmed();
            if (!answer.added || name.isEmpty())
                co_return;
            const auto &business = m_data.businessProvider();
            if (!business)
                throw AppError(QStringLiteral("Failed. Try again."));
            m_data.store().addExpenseHead(expenseheads::newHead(business->id, name));
            m_newHeadText.clear();
            // The list is marked stale before the chips are rebuilt, so they are made from a list
            // with the new head. Only then is the name chosen, and showCategory() checks its new
            // chip.
            m_data.expenseHeadsProvider().invalidate();
            rebuildChips();
            m_form.setCategory(name);
            showCategory();
        });
    }

    // Only a name found among the custom heads can be removed. The match is copied out of the list
    // and again into the action, because the action goes on after this method has returned.
    void askRemove(const QString &category)
    {
        std::optional<ExpenseHead> custom;
        for (const ExpenseHead &head : customHeads()) {
            if (head.name == category) {
                custom = head;
                break;
            }
        }
        if (!custom)
            return; // a built-in head stays
        runAction(this, [this, head = *custom](QPointer<QWidget> self) -> QCoro::Task<> {
            const QString title = QStringLiteral("Remove \"") + head.name + QStringLiteral("\"?");
            const QString message = QStringLiteral("This only removes ") + head.name
                                    + QStringLiteral(" from the category picker — any expense already logged under "
                                                     "it keeps showing \"")
                                    + head.name + QStringLiteral("\" unchanged.");
            const QString confirm = QStringLiteral("Remove");
            const bool yes = co_await confirmAction(this, title, message, confirm, true);
            if (!self || !yes)
                co_return;
            m_data.store().deleteExpenseHead(head.id);
            m_data.expenseHeadsProvider().invalidate();
            // Removing the chosen category leaves the form without one, and showCategory() then
            // hides the amount part. Removing another category leaves the choice alone.
            if (m_form.category() == head.name)
                m_form.setCategory(std::nullopt);
            rebuildChips();
            showCategory();
        });
    }

    // Makes the entry, reads the stored expense again if one is edited, writes, and closes. The
    // entry is taken before the wait, so what is written is what the fields held when the save
    // began.
    void submit()
    {
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const QList<HeadEntry> all = heads();
            const ExpenseEntry entry = m_form.entry(m_amount->text(), m_description->text(), all);
            // A blank description is filled with the one the entry carries, so the field shows
            // what is about to be saved.
            if (m_description->text().trimmed().isEmpty())
                m_description->setText(entry.description);
            setSaving(true);
            const ExpenseSetting setting = ExpenseSetting::fromShared(m_data);
            ExpenseRecorder recorder(m_data.store());
            if (m_form.isEdit() && setting.business) {
                // Online, the expense is read from the service first: one
                // voided on another computer meanwhile is refused below with
                // its sentence. Out of reach, this computer's copy is edited.
                const QString bizId = setting.business->id;
                const QString expenseId = m_form.editing()->id;
                co_await m_data.store().readExpenseFromServiceNow(bizId, expenseId);
                // The wait gives the user time to close the sheet. Its members may be used again
                // only if it still exists, and if it has closed, the edit is dropped without a
                // write.
                if (!self || !isOpen())
                    co_return;
            }
            try {
                if (m_form.isEdit()) {
                    recorder.update(*m_form.editing(), entry, setting);
                } else {
                    // The push ends after the sheet has usually gone: its news is
                    // shown only while the sheet is still up.
                    QPointer<AddExpenseSheet> sheet(this);
                    recorder.record(entry, setting, [sheet](bool reached) {
                        if (!sheet || !sheet->isOpen())
                            return;
                        if (reached)
                            TovraToast::show(sheet, QStringLiteral("☁️ Synced to cloud"), ToastType::Info);
                        else
                            TovraToast::show(sheet, QStringLiteral("⚠️ Saved locally — will sync when online"),
                                             ToastType::Error);
                    });
                }
                m_data.refreshChanged();
            } catch (const AppError &) {
                // Refused as it stands now (voided meanwhile): the list
                // behind shows what is stored.
                setSaving(false);
                m_data.refreshChanged();
                throw;
            } catch (...) {
                // For any other failure the caption goes back and the error passes on to
                // runAction(), without the refresh an AppError gets.
                setSaving(false);
                throw;
            }
            setSaving(false);
            // Set before finish(), since closing lets openExpenseSheet() go on and read saved().
            // The toast after it can still use the sheet, because openExpenseSheet() deletes it
            // with deleteLater().
            m_saved = true;
            finish(true);
            TovraToast::show(this, m_form.savedMessage(entry), ToastType::Success);
            co_return;
        }, m_save);
    }

    // The flag is kept beside the caption because showCategory() writes the caption too: a
    // category chosen during a save must not bring back the idle text.
    void setSaving(bool saving)
    {
        m_saving = saving;
        m_save->setText(m_form.saveLabel(saving));
    }

    SharedData &m_data;
    ExpenseForm m_form;
    QString m_newHeadText; // kept across openings of the new-head dialog
    bool m_saving = false;
    bool m_saved = false;
    // True only while rebuildChips() reads the heads, so a change signalled by that read does not
    // start a second rebuild inside the first.
    bool m_rebuilding = false;
    QWidget *m_chips = nullptr;
    QWidget *m_details = nullptr;
    AffixField *m_amount = nullptr;
    QLineEdit *m_description = nullptr;
    AppButton *m_save = nullptr;
    AppButton *m_cancel = nullptr;
};

} // namespace

// Opens the sheet, waits until it closes and answers true only after a completed save; Cancel
// finishes with false. The shared data is held by reference and must outlive the sheet.
QCoro::Task<bool> openExpenseSheet(QWidget *from, SharedData &data, std::optional<ExpenseRecord> editing)
{
    auto *sheet = new AddExpenseSheet(from, data, std::move(editing));
    const bool closed = co_await sheet->open();
    // The result is read before the sheet is given up. Deletion waits for the event loop, as
    // submit() may still be running when the wait ends.
    const bool saved = closed && sheet->saved();
    sheet->deleteLater();
    co_return saved;
}
