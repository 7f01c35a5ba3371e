#pragma once

// The signed-in user changes their own PIN: the current PIN, the new one
// and the new one again. The change is audited and goes to the service
// through the outbox; when the service could not take it yet, the user is
// told that it will be sent.

#include <QCoro/QCoroFwd>

#include "core/widgets/bottom_sheet.h"

class AppButton;
class PinField;
class SharedData;

class ChangePinSheet : public BottomSheet
{
    Q_OBJECT
public:
    ChangePinSheet(QWidget *from, SharedData &data);
    void save();

private:
    SharedData &m_data;
    PinField *m_current;
    PinField *m_new;
    PinField *m_confirm;
    AppButton *m_change;
};

// Opens the sheet; completes when it closes.
QCoro::Task<void> showChangePinSheet(QWidget *from, SharedData &data);
