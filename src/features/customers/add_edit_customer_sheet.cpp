/*
 * Collects a customer's details in a sheet and stores them as a new or changed customer. save()
 * reads the widgets into a plain Input, CustomerFormRules::build() turns that into a Customer, and
 * the store answers with the customer as it now stands. That answer is kept in m_saved, the shared
 * customer list is invalidated, and the sheet finishes. addEditCustomer() wraps the whole exchange
 * for callers: it opens the sheet, copies the saved customer out and disposes of the sheet. A
 * failure restores the button text and leaves m_saved as it was.
 */
#include "features/customers/add_edit_customer_sheet.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_fields.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

std::optional<QString> optionalText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Text of nothing but spaces counts as absent: "  " gives no value, while " 0801 " gives
    // "0801".
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

Customer CustomerFormRules::build(const Input &input, const QString &bizId, const Customer *editing)
{
    const QString name = input.name.trimmed();
    if (name.isEmpty())
        throw AppError(QStringLiteral("Enter a name"));
    // Read once, so a new customer's createdAt and updatedAt are exactly equal.
    const DateTime now = nowLocal();
    Customer customer;
    if (editing) {
        // Starts from a full copy, so whatever the form doesn't offer is carried over, the
        // business id included; the bizId argument counts only for a new customer.
        customer = *editing;
    } else {
        customer.id = generateId();
        customer.bizId = bizId;
        customer.totalOwed = 0;
        customer.createdAt = now;
    }
    customer.name = name;
    customer.phone = optionalText(input.phone);
    customer.email = optionalText(input.email);
    customer.note = optionalText(input.note);
    // Anything other than the wholesale type is stored as retail, so an unexpected string can't
    // get into the record.
    customer.customerType = input.customerType == Customer::typeWholesale ? Customer::typeWholesale
                                                                           : Customer::typeRetail;
    customer.marketingConsent = input.marketingConsent;
    customer.updatedAt = now;
    return customer;
}

QString CustomerFormRules::savedText(const QString &name)
{
    return QStringLiteral("\"") + name + QStringLiteral("\" saved!");
}

AddEditCustomerSheet::AddEditCustomerSheet(QWidget *from, AppDatabase &store, SharedData &data,
                                           const std::optional<Customer> &customer)
    : BottomSheet(from, sheetShare::content), m_store(store), m_data(data)
{
    // A copy of the customer as it was when the form opened. Its presence is what marks an edit,
    // and save() hands it to the store as the earlier state beside the new one.
    if (customer)
        m_editing = std::make_unique<Customer>(*customer);
    // What is typed here is not thrown away without a question.
    watchFields(true);
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(checkoutui::label(customer ? QStringLiteral("Edit Customer") : QStringLiteral("Add Customer"),
                                        QStringLiteral("sheetTitle"), body()));

    const auto field = [this, layout](const QString &objectName, const QString &hint, const QString &text) {
        auto *edit = new QLineEdit(body());
        edit->setObjectName(objectName);
        edit->setPlaceholderText(hint);
        edit->setText(text);
        layout->addWidget(edit);
        return edit;
    };
    m_name = field(QStringLiteral("customerName"), QStringLiteral("Full name"), customer ? customer->name : QString());
    m_phone = field(QStringLiteral("customerPhone"), QStringLiteral("Phone (e.g. 08012345678)"),
                    customer ? customer->phone.value_or(QString()) : QString());
    // A hint for on-screen keyboards, not a check: letters can still be typed or pasted, and
    // save() passes them on.
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email = field(QStringLiteral("customerEmail"), QStringLiteral("Email (optional)"),
                    customer ? customer->email.value_or(QString()) : QString());
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_note = new QPlainTextEdit(body());
    m_note->setObjectName(QStringLiteral("customerNote"));
    m_note->setPlaceholderText(QStringLiteral("Note (optional)"));
    m_note->setPlainText(customer ? customer->note.value_or(QString()) : QString());
    // Tab moves on to the customer type instead of putting a tab character into the note.
    m_note->setTabChangesFocus(true);
    // Room for two lines of text plus 32 pixels: a line spacing of 18 gives 18 * 2 + 32 = 68.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 2 + 32);
    layout->addWidget(m_note);

    const QString type = customer && customer->customerType == Customer::typeWholesale ? QStringLiteral("Wholesale")
                                                                                      : QStringLiteral("Retail");
    // These captions double as data, because save() lower-cases the selected one to get the
    // customer type. A wholesale caption that no longer lower-cases to Customer::typeWholesale
    // would be stored as retail.
    m_type = new SegmentToggle({QStringLiteral("Retail"), QStringLiteral("Wholesale")}, type, body());
    m_type->setObjectName(QStringLiteral("customerType"));
    connect(m_type, &SegmentToggle::changed, m_type, &SegmentToggle::setSelected);
    layout->addWidget(m_type);

    // The box carries its caption: a tap on either toggles it, and the
    // keyboard's ring goes round both.
    m_consent = new QCheckBox(
        QStringLiteral("OK to receive promo/new-arrival SMS (not debt reminders — those always send)"), body());
    m_consent->setObjectName(QStringLiteral("customerConsent"));
    m_consent->setChecked(customer && customer->marketingConsent);
    layout->addWidget(m_consent);

    m_save = checkoutui::addPrimaryButton(this, QStringLiteral("Save Customer"), QStringLiteral("saveCustomer"));
    connect(m_save, &QPushButton::clicked, this, &AddEditCustomerSheet::save);
    checkoutui::addCloseButton(this, QStringLiteral("Cancel"), QStringLiteral("sheetCancel"));

    setInitialFocus(m_name);
}

AddEditCustomerSheet::~AddEditCustomerSheet() = default;

// Before a successful save this is an empty customer, so the reference is valid either way. Once
// m_saved is set, the reference points into the sheet and must be copied before the sheet is
// deleted.
const Customer &AddEditCustomerSheet::saved() const
{
    static const Customer none;
    return m_saved ? *m_saved : none;
}

// The widgets are read up front and the action captures that copy, so what is stored is the form
// as it stood at the press.
void AddEditCustomerSheet::save()
{
    CustomerFormRules::Input input;
    input.name = m_name->text();
    input.phone = m_phone->text();
    input.email = m_email->text();
    input.note = m_note->toPlainText();
    input.customerType = m_type->selected().toLower();
    input.marketingConsent = m_consent->isChecked();
    // "Enter a name" before the saving state shows.
    if (input.name.trimmed().isEmpty()) {
        TovraToast::show(this, QStringLiteral("Enter a name"), ToastType::Error);
        return;
    }
    runAction(this, [this, input](QPointer<QWidget> self) -> QCoro::Task<> {
        m_save->setText(QStringLiteral("Saving…"));
        try {
            const std::optional<Business> &business = m_data.businessProvider();
            const QString bizId = business ? business->id : QString();
            // Only a new customer needs a loaded business, since an edited one keeps its own
            // business id. This text never reaches the user: the std::exception handler below
            // replaces it with "Failed."
            if (!m_editing && bizId.isEmpty())
                throw std::runtime_error("no business");
            const Customer customer = CustomerFormRules::build(input, bizId, m_editing.get());
            // Only the fields changed here: a balance that moved, or a
            // field another computer changed, while the form was open stays
            // as it is now.
            const Customer stored = m_store.saveCustomerDetails(
                m_editing ? std::optional<Customer>(*m_editing) : std::nullopt, customer);
            m_data.customersProvider().invalidate();
            // Keeps what the store returned rather than what the form built, as the two can differ
            // where the stored record had moved on.
            m_saved = std::make_unique<Customer>(stored);
        } catch (const AppError &) {
            // An AppError already carries words meant for the user, so it goes on unchanged; other
            // standard exceptions get the general text instead.
            m_save->setText(QStringLiteral("Save Customer"));
            throw;
        } catch (const std::exception &) {
            m_save->setText(QStringLiteral("Save Customer"));
            throw AppError(QStringLiteral("Failed."));
        }
        m_save->setText(QStringLiteral("Save Customer"));
        // The customer is stored by this point even if the sheet has gone or closed; only the
        // finish and the toast are skipped. The pointer is tested first because isOpen() is a call
        // on the sheet itself.
        if (!self || !isOpen())
            co_return;
        finish(true);
        // Shown on the parent, since the sheet has just been closed. Reading m_saved after
        // finish() relies on addEditCustomer() using deleteLater() and not a direct delete.
        TovraToast::show(parentWidget() ? parentWidget() : this, CustomerFormRules::savedText(m_saved->name),
                         ToastType::Success);
        co_return;
    }, m_save);
}

QCoro::Task<std::optional<Customer>> addEditCustomer(QWidget *from, AppDatabase &store, SharedData &data,
                                                     std::optional<Customer> customer)
{
    auto *sheet = new AddEditCustomerSheet(from, store, data, customer);
    const bool saved = co_await sheet->open();
    // Copied by value while the sheet still exists, because saved() returns a reference into it.
    std::optional<Customer> answer = saved ? std::optional<Customer>(sheet->saved()) : std::nullopt;
    sheet->deleteLater();
    co_return answer;
}
