#pragma once

// The owner wipes the business's trading records: the service deletes
// them, then this computer rebuilds its store from the service's emptied
// copy, keeping the business, the owner's sign-in and the staff. Asks for
// "RESET" typed and the owner's PIN. The background sync is held while the
// reset runs.

#include <QCoro/QCoroFwd>

#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/widgets/bottom_sheet.h"

class AppButton;
class PinField;
class QLineEdit;

class ResetBusinessSheet : public BottomSheet
{
    Q_OBJECT
public:
    ResetBusinessSheet(QWidget *from, const Business &business, const AppUser &user);
    bool canSubmit() const;
    void submit();
    bool wasReset() const { return m_reset; }

private:
    void updateButton();

    Business m_business;
    AppUser m_user;
    QLineEdit *m_confirmation;
    PinField *m_pin;
    AppButton *m_submit;
    bool m_reset = false;
};

// Opens the sheet; true when the business was reset (the sheet has closed
// and the caller goes home).
QCoro::Task<bool> showResetBusinessSheet(QWidget *from, Business business, AppUser user);
