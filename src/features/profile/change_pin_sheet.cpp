/*
 * Collects three PIN entries, checks them and stores the new PIN locally before trying to deliver
 * it. showChangePinSheet creates the sheet, waits until it closes and then disposes of it; a click
 * on the change button runs save in between. save copies the fields, awaits the check of the
 * current PIN, leaves the remaining rules to changePinProblem, writes the change and then drains
 * the outbox for a short while. Once the local write has succeeded the sheet closes with true, and
 * delivery decides only which toast appears.
 */
#include "features/profile/change_pin_sheet.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "features/profile/pin_field.h"
#include "features/profile/profile_rules.h"
#include "shared/models/app_user.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tovra_toast.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace {
Q_LOGGING_CATEGORY(lcChangePin, "tovra.profile.pin")

const QString pinChangeCall = QStringLiteral("pin_change");

// Caption and field arrive without a parent; the layout hands them to the widget it is installed
// on, which then owns them.
void addField(QVBoxLayout *layout, const QString &label, PinField *field)
{
    auto *caption = new QLabel(label);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    layout->addWidget(caption);
    layout->addWidget(field);
}

} // namespace

ChangePinSheet::ChangePinSheet(QWidget *from, SharedData &data)
    : BottomSheet(from, sheetShare::content),
      m_data(data),
      m_current(new PinField),
      m_new(new PinField),
      m_confirm(new PinField),
      m_change(new AppButton(QStringLiteral("Change PIN"), AppButtonVariant::accent))
{
    setObjectName(QStringLiteral("changePinSheet"));
    watchFields(true);
    auto *title = new QLabel(QStringLiteral("Change PIN"));
    title->setObjectName(QStringLiteral("sheetTitle"));
    contentLayout()->addWidget(title);
    m_current->setObjectName(QStringLiteral("currentPin"));
    m_new->setObjectName(QStringLiteral("newPin"));
    m_confirm->setObjectName(QStringLiteral("confirmPin"));
    addField(contentLayout(), QStringLiteral("Current PIN"), m_current);
    addField(contentLayout(), QStringLiteral("New PIN"), m_new);
    addField(contentLayout(), QStringLiteral("Confirm New PIN"), m_confirm);
    contentLayout()->addSpacing(6);
    m_change->setObjectName(QStringLiteral("changePinButton"));
    m_change->setButtonHeight(46);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost);
    cancel->setObjectName(QStringLiteral("changePinCancel"));
    cancel->setButtonHeight(50);
    contentLayout()->addWidget(m_change);
    contentLayout()->addWidget(cancel);
    setPrimaryButton(m_change);
    setInitialFocus(m_current);
    connect(m_change, &QPushButton::clicked, this, &ChangePinSheet::save);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
}

void ChangePinSheet::save()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const std::optional<AppUser> user = m_data.currentUserProvider();
        if (!user)
            co_return;
        // The texts are copied before the first co_await, so typing during the check can't make
        // the saved PIN differ from the checked one.
        const QString current = m_current->text();
        const QString newPin = m_new->text();
        const QString confirmation = m_confirm->text();
        AppDatabase &store = m_data.store();

        // The current PIN first: a short one is wrong without hashing it.
        bool matches = false;
        if (profile::isFourDigits(current))
            matches = co_await store.verifyUserPinOffThread(user->id, current);
        // The sheet can be destroyed while the check is awaited; self is then null and nothing
        // below may touch this.
        if (!self)
            co_return;
        // matches stays false for a malformed current PIN, so that case ends in the same message
        // as a wrong one. With 1234 as the correct current PIN and 1234 in both other fields, the
        // complaint is that the new PIN must differ.
        if (const auto problem = profile::changePinProblem(matches, current, newPin, confirmation)) {
            TovraToast::show(this, *problem, ToastType::Error);
            co_return;
        }

        try {
            // A throw here ends the save with the sheet still open and its fields filled, so the
            // user can try again.
            store.changeMyPin(user->id, newPin, user->name);
            m_data.refreshChanged();
        } catch (const std::exception &e) {
            qCWarning(lcChangePin) << "Could not change the PIN:" << e.what();
            TovraToast::show(this, QStringLiteral("Failed to change PIN. Try again."), ToastType::Error);
            co_return;
        }

        // The new PIN stands here; the service hears of it through the
        // outbox. Give it the chance now, so the user learns whether it went.
        // The digits first go into the key store; the outbox holds the call
        // back until they are there, then sends it.
        bool reached = false;
        try {
            const std::chrono::milliseconds pause(50);
            // At most 40 rounds with 50 ms between them, so about 2 seconds of pauses plus the
            // time the drains take. The loop works on the store and locals, not on the sheet,
            // which may close meanwhile.
            for (int attempt = 0; attempt < 40 && !reached; ++attempt) {
                const background::OutboxRun run = co_await background::drainPendingCalls(store);
                reached = store.waitingCalls(pinChangeCall) == 0;
                // A reported failure ends the waiting at once; a run without failures that leaves
                // the call waiting is repeated after the pause.
                if (reached || !run.failures.isEmpty())
                    break;
                co_await QCoro::sleepFor(pause);
            }
        } catch (const std::exception &e) {
            qCWarning(lcChangePin) << "The PIN change waits in the outbox:" << e.what();
        }
        if (!self)
            co_return;
        // Fetched before finish, because closing lets showChangePinSheet go on to delete the
        // sheet; the toast has to hang on a widget that outlives it.
        QWidget *window = parentWidget();
        finish(true);
        if (reached)
            TovraToast::show(window, QStringLiteral("PIN changed!"), ToastType::Success);
        else
            TovraToast::show(window,
                             QStringLiteral("PIN changed on this computer — it will be sent to the cloud when the "
                                            "connection is back."),
                             ToastType::Info);
    }, m_change);
}

QCoro::Task<void> showChangePinSheet(QWidget *from, SharedData &data)
{
    if (!from)
        co_return;
    auto *sheet = new ChangePinSheet(from, data);
    co_await sheet->open();
    // Deletion is left to the event loop, since save may still be running its last lines when the
    // sheet reports that it closed.
    sheet->deleteLater();
}
