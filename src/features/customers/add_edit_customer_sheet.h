#pragma once

// Adds a customer (no customer given) or edits one:
//
//     const std::optional<Customer> saved = co_await addEditCustomer(this, store, data);
//     if (!self || !saved) co_return;   // closed without saving
//
// "Save Customer" needs a name ("Enter a name"), stores the customer's own
// fields with AppDatabase::saveCustomerDetails (a balance that changed while
// the form was open is kept), refreshes the customer list, answers the
// stored customer and shows "\"<name>\" saved!". A failed save shows
// "Failed." and keeps the sheet open.

#include "shared/models/customer.h"
#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QString>

#include <memory>
#include <optional>

class AppButton;
class AppDatabase;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class SegmentToggle;
class SharedData;


class CustomerFormRules
{
public:
    struct Input
    {
        QString name;
        QString phone;
        QString email;
        QString note;
        QString customerType; // "retail" or "wholesale"
        bool marketingConsent = false;
    };
    // The customer to store: a new one (new id, the business, nothing owed,
    // created and updated now) or the edited one (its id, balance and
    // creation kept, updated now); texts trimmed, empty optional texts none.
    // Throws AppError("Enter a name") for a blank name.
    static Customer build(const Input &input, const QString &bizId, const Customer *editing);
    static QString savedText(const QString &name);
};

class AddEditCustomerSheet : public BottomSheet
{
    Q_OBJECT
public:
    AddEditCustomerSheet(QWidget *from, AppDatabase &store, SharedData &data,
                         const std::optional<Customer> &customer = std::nullopt);
    ~AddEditCustomerSheet() override;
    const Customer &saved() const;

private:
    void save();

    AppDatabase &m_store;
    SharedData &m_data;
    std::unique_ptr<Customer> m_editing;
    std::unique_ptr<Customer> m_saved;
    QLineEdit *m_name;
    QLineEdit *m_phone;
    QLineEdit *m_email;
    QPlainTextEdit *m_note;
    SegmentToggle *m_type;
    QCheckBox *m_consent;
    AppButton *m_save;
};

QCoro::Task<std::optional<Customer>> addEditCustomer(QWidget *from, AppDatabase &store, SharedData &data,
                                                     std::optional<Customer> customer = std::nullopt);
