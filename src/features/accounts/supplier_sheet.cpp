/*
 * Shows the sheet in which a supplier is added or corrected, and answers with the stored supplier,
 * or none when nothing was saved. openSupplierSheet() creates the sheet, waits for it to close,
 * copies its result and then schedules its deletion. On save, submit() builds the supplier by the
 * rules in supplierform, stores it, refreshes the shared data, keeps the result and closes the
 * sheet. A failure on the way leaves as an AppError before the closing step.
 */
#include "features/accounts/supplier_sheet.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/accounts/accounts_fields.h"
#include "features/accounts/supplier_rules.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using accountsui::Capitalise;

// One class serves both cases: m_editing holds the supplier being corrected, or none for a new
// one. The shared data is held by reference and must outlive the sheet.
class AddSupplierSheet : public BottomSheet
{
public:
    AddSupplierSheet(QWidget *from, SharedData &data, std::optional<Supplier> editing)
        : BottomSheet(from, sheetShare::content), m_data(data), m_editing(std::move(editing))
    {
        setObjectName(QStringLiteral("addSupplierSheet"));
        // What is typed here is not thrown away without a question.
        watchFields(true);
        body()->setProperty("styleScope", QStringLiteral("accounts"));
        auto *layout = contentLayout();
        const bool edit = m_editing.has_value();
        layout->addWidget(ui::label(supplierform::title(edit), QStringLiteral("sheetTitle"), body()));
        // A new supplier gives five empty texts, so the fields are filled the same way in both
        // cases.
        const supplierform::Fields opened = supplierform::fieldsOf(m_editing);
        m_name = accountsui::addLabelledField(layout, body(), QStringLiteral("Supplier name"),
                                              QStringLiteral("supplierName"),
                                              QStringLiteral("e.g. Kano Foodstuff Dealers"), Capitalise::words);
        m_contact = accountsui::addLabelledField(layout, body(), QStringLiteral("Contact person"),
                                                 QStringLiteral("supplierContact"), QStringLiteral("e.g. Alhaji Kelu"),
                                                 Capitalise::words);
        m_phone = accountsui::addLabelledField(layout, body(), QStringLiteral("Phone number"),
                                               QStringLiteral("supplierPhone"), QStringLiteral("08012345678"),
                                               Capitalise::none);
        // Guides an on-screen keyboard only; letters from a hardware keyboard are still accepted.
        m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        m_items = accountsui::addLabelledField(layout, body(), QStringLiteral("Items they supply"),
                                               QStringLiteral("supplierItems"),
                                               QStringLiteral("e.g. Indomie, Sugar, Rice"), Capitalise::sentences);
        m_note = accountsui::addLabelledField(layout, body(), QStringLiteral("Notes"), QStringLiteral("supplierNote"),
                                              QStringLiteral("e.g. Min order ₦50,000"), Capitalise::sentences);
        m_name->setText(opened.name);
        m_contact->setText(opened.contact);
        m_phone->setText(opened.phone);
        m_items->setText(opened.items);
        m_note->setText(opened.note);

        layout->addSpacing(6);
        m_save = new AppButton(supplierform::saveLabel(edit, false), AppButtonVariant::accent, body());
        m_save->setObjectName(QStringLiteral("supplierSave"));
        layout->addWidget(m_save);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
        cancel->setObjectName(QStringLiteral("supplierCancel"));
        layout->addWidget(cancel);
        setPrimaryButton(m_save);
        setInitialFocus(m_name);
        // Closing with false makes openSupplierSheet() answer none, whatever was typed.
        connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
        connect(m_save, &QPushButton::clicked, this, [this] { submit(); });
    }

    const std::optional<Supplier> &saved() const { return m_saved; }

private:
    void submit()
    {
        runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
            const bool edit = m_editing.has_value();
            const supplierform::Fields fields{m_name->text(), m_contact->text(), m_phone->text(), m_items->text(),
                                              m_note->text()};
            // A missing business is not refused yet, so that a blank name is reported first; the
            // refusal comes inside the try below, before the store is called.
            const auto &business = m_data.businessProvider();
            // A blank name is refused before anything else.
            Supplier supplier = supplierform::supplierOf(m_editing, fields, business ? business->id : QString(),
                                                         nowLocal());
            // Changed only after supplierOf() has accepted the name: its refusal is thrown outside
            // the try, where nothing would put the label back.
            m_save->setText(supplierform::saveLabel(edit, true));
            try {
                if (!business)
                    throw AppError(QStringLiteral("Failed. Try again."));
                // What the store returns replaces the supplier built above, so the message and the
                // caller get the stored one.
                supplier = m_data.store().saveSupplierDetails(m_editing, supplier);
            } catch (const AppError &) {
                // This handler stands first so that an AppError keeps its own sentence; other
                // standard exceptions fall to the next one and become the general sentence. Both
                // restore the label, so the button does not stay on "Saving…".
                m_save->setText(supplierform::saveLabel(edit, false));
                throw;
            } catch (const std::exception &) {
                m_save->setText(supplierform::saveLabel(edit, false));
                throw AppError(QStringLiteral("Failed. Try again."));
            }
            // Reached only when the store did not throw.
            m_data.refreshChanged();
            // Must be set before finish(true), because the opener reads it once open() has
            // answered.
            m_saved = supplier;
            m_save->setText(supplierform::saveLabel(edit, false));
            finish(true);
            // The sheet can still be used after finish(): the opener removes it with
            // deleteLater(), which waits for the event loop.
            TovraToast::show(this, supplierform::savedMessage(supplier, edit), ToastType::Success);
            co_return;
        }, m_save);
    }

    SharedData &m_data;
    std::optional<Supplier> m_editing;
    // Empty until a save has succeeded.
    std::optional<Supplier> m_saved;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_contact = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_items = nullptr;
    QLineEdit *m_note = nullptr;
    AppButton *m_save = nullptr;
};

} // namespace

// The supplier is taken by value, so it lives in the coroutine itself; `data` is a reference and
// must stay valid until the sheet is gone.
QCoro::Task<std::optional<Supplier>> openSupplierSheet(QWidget *from, SharedData &data, std::optional<Supplier> supplier)
{
    auto *sheet = new AddSupplierSheet(from, data, std::move(supplier));
    const bool saved = co_await sheet->open();
    // Copied out before the deletion is scheduled, as saved() only refers to the sheet's own
    // member.
    std::optional<Supplier> answer = saved ? sheet->saved() : std::nullopt;
    sheet->deleteLater();
    co_return answer;
}
