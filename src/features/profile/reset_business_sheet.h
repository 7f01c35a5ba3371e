#pragma once

// The owner wipes the business's trading records: the service deletes
// them, then this computer rebuilds its store from the service's emptied
// copy, keeping the business, the owner's sign-in and the staff. Asks for
// "RESET" typed and the owner's PIN. The background sync is held while the
// reset runs.

#include <QCoro/QCoroFwd>

#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "core/widgets/bottom_sheet.h"

class AppButton;
class PinField;
class QLineEdit;
class SharedData;
class SyncEngine;

class ResetBusinessSheet : public BottomSheet
{
    Q_OBJECT
public:
    ResetBusinessSheet(QWidget *from, SharedData &data, SyncEngine &sync, const Business &business,
                       const AppUser &user);
    bool canSubmit() const;
    void submit();
    bool wasReset() const { return m_reset; }
    // From the PIN's acceptance to the end of the rebuild: the sheet cannot
    // be dismissed, so the outcome is always reported.
    bool isResetting() const { return m_resetting; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateButton();
    void setResetting(bool resetting);

    SharedData &m_data;
    SyncEngine &m_sync;
    Business m_business;
    AppUser m_user;
    QLineEdit *m_confirmation;
    PinField *m_pin;
    AppButton *m_submit;
    AppButton *m_cancel = nullptr;
    bool m_reset = false;
    bool m_resetting = false;
};

// Opens the sheet; true when the business was reset (the sheet has closed
// and the caller goes home).
QCoro::Task<bool> showResetBusinessSheet(QWidget *from, SharedData &data, SyncEngine &sync, Business business,
                                         AppUser user);
