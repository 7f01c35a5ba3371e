#include "features/customers/add_edit_customer_sheet.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_fields.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

std::optional<QString> optionalText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

Customer CustomerFormRules::build(const Input &input, const QString &bizId, const Customer *editing)
{
    const QString name = input.name.trimmed();
    if (name.isEmpty())
        throw AppError(QStringLiteral("Enter a name"));
    const DateTime now = nowLocal();
    Customer customer;
    if (editing) {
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
    if (customer)
        m_editing = std::make_unique<Customer>(*customer);
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(checkoutui::label(customer ? QStringLiteral("Edit Customer") : QStringLiteral("New Customer"),
                                        QStringLiteral("sheetTitle"), body()));

    const auto field = [this, layout](const QString &objectName, const QString &hint, const QString &text) {
        auto *edit = new QLineEdit(body());
        edit->setObjectName(objectName);
        edit->setPlaceholderText(hint);
        edit->setText(text);
        layout->addWidget(edit);
        return edit;
    };
    m_name = field(QStringLiteral("customerName"), QStringLiteral("Name"), customer ? customer->name : QString());
    m_phone = field(QStringLiteral("customerPhone"), QStringLiteral("Phone (optional)"),
                    customer ? customer->phone.value_or(QString()) : QString());
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email = field(QStringLiteral("customerEmail"), QStringLiteral("E-mail (optional)"),
                    customer ? customer->email.value_or(QString()) : QString());
    m_note = field(QStringLiteral("customerNote"), QStringLiteral("Note (optional)"),
                   customer ? customer->note.value_or(QString()) : QString());

    const QString type = customer ? customer->customerType : Customer::typeRetail;
    m_type = new SegmentToggle({Customer::typeRetail, Customer::typeWholesale}, type, body());
    m_type->setObjectName(QStringLiteral("customerType"));
    connect(m_type, &SegmentToggle::changed, m_type, &SegmentToggle::setSelected);
    layout->addWidget(m_type);

    m_consent = new QCheckBox(QStringLiteral("Agrees to receive promotions"), body());
    m_consent->setObjectName(QStringLiteral("customerConsent"));
    m_consent->setChecked(customer && customer->marketingConsent);
    layout->addWidget(m_consent);

    auto *save = checkoutui::addPrimaryButton(this, QStringLiteral("Save"), QStringLiteral("saveCustomer"));
    connect(save, &QPushButton::clicked, this, &AddEditCustomerSheet::save);
    checkoutui::addCloseButton(this, QStringLiteral("Cancel"), QStringLiteral("sheetCancel"));

    setInitialFocus(m_name);
}

AddEditCustomerSheet::~AddEditCustomerSheet() = default;

const Customer &AddEditCustomerSheet::saved() const
{
    static const Customer none;
    return m_saved ? *m_saved : none;
}

void AddEditCustomerSheet::save()
{
    CustomerFormRules::Input input;
    input.name = m_name->text();
    input.phone = m_phone->text();
    input.email = m_email->text();
    input.note = m_note->text();
    input.customerType = m_type->selected();
    input.marketingConsent = m_consent->isChecked();
    try {
        const std::optional<Business> &business = m_data.businessProvider();
        const QString bizId = business ? business->id : QString();
        Customer customer = CustomerFormRules::build(input, bizId, m_editing.get());
        if (!m_editing && bizId.isEmpty())
            throw std::runtime_error("no business");
        m_store.upsertCustomer(customer);
        m_data.customersProvider().invalidate();
        m_saved = std::make_unique<Customer>(customer);
    } catch (const AppError &error) {
        TovraToast::show(this, error.message(), ToastType::Error);
        return;
    } catch (const std::exception &) {
        TovraToast::show(this, QStringLiteral("Failed."), ToastType::Error);
        return;
    }
    TovraToast::show(this, CustomerFormRules::savedText(m_saved->name), ToastType::Success);
    finish(true);
}

QCoro::Task<std::optional<Customer>> addEditCustomer(QWidget *from, AppDatabase &store, SharedData &data,
                                                     std::optional<Customer> customer)
{
    auto *sheet = new AddEditCustomerSheet(from, store, data, customer);
    const bool saved = co_await sheet->open();
    std::optional<Customer> answer = saved ? std::optional<Customer>(sheet->saved()) : std::nullopt;
    sheet->deleteLater();
    co_return answer;
}
