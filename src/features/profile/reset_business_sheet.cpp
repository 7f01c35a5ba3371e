/*
 * Takes a business reset from the typed confirmation to the rebuilt local store. Edits in the two
 * fields enable the submit button; submit() then checks the PIN locally, turns away if a restore
 * is running, holds the sync engine, sends what still waits, has the service delete the records
 * and restores from it. Those steps depend on their order, since the restore copies whatever the
 * service holds at that moment. A failure leaves the sheet open for another try, while success
 * sets m_reset, which showResetBusinessSheet reads once the sheet has closed.
 */
#include "features/profile/reset_business_sheet.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/providers/sync_engine.h"
#include "core/storage/app_database.h"
#include "core/storage/sync_result.h"
#include "core/storage/sync_runs.h"
#include "features/profile/pin_field.h"
#include "features/profile/profile_rules.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tovra_toast.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {
Q_LOGGING_CATEGORY(lcReset, "tovra.profile.reset")

QLabel *fieldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("fieldLabel"));
    return label;
}

// Used by the constructor and again by submit(), so the button returns to the same words after
// "Resetting…".
QString resetCaption()
{
    return QStringLiteral("Reset Everything");
}

} // namespace

// The business and user are copied into the sheet, but `data` and `sync` are kept as references
// and must outlive it.
ResetBusinessSheet::ResetBusinessSheet(QWidget *from, SharedData &data, SyncEngine &sync, const Business &business,
                                       const AppUser &user)
    : BottomSheet(from, sheetShare::content),
      m_data(data),
      m_sync(sync),
      m_business(business),
      m_user(user),
      m_confirmation(new QLineEdit),
      m_pin(new PinField),
      m_submit(new AppButton(resetCaption(), AppButtonVariant::danger))
{
    setObjectName(QStringLiteral("resetBusinessSheet"));
    auto *title = new QLabel(QStringLiteral("🧹 Reset to Clean System"));
    title->setObjectName(QStringLiteral("sheetTitle"));
    auto *warning = new QLabel(
        QStringLiteral("This permanently deletes every sale, stocked/menu item, customer, expense, income record, and "
                       "staff-created location or role for this business — everywhere, on every device. This cannot "
                       "be undone.\n\nYour login and your staff accounts are not affected."));
    warning->setObjectName(QStringLiteral("resetWarning"));
    warning->setWordWrap(true);
    m_confirmation->setObjectName(QStringLiteral("resetConfirmation"));
    // This is only a hint to input methods; a hardware keyboard can still type small letters. What
    // counts as confirmed is decided in canSubmit().
    m_confirmation->setInputMethodHints(Qt::ImhUppercaseOnly);
    m_pin->setObjectName(QStringLiteral("resetPin"));
    m_submit->setObjectName(QStringLiteral("resetSubmit"));
    m_submit->setButtonHeight(46);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost);
    m_cancel = cancel;
    cancel->setObjectName(QStringLiteral("resetCancel"));
    cancel->setButtonHeight(50);

    contentLayout()->addWidget(title);
    contentLayout()->addWidget(warning);
    contentLayout()->addWidget(fieldLabel(QStringLiteral("Type RESET to confirm")));
    contentLayout()->addWidget(m_confirmation);
    contentLayout()->addWidget(fieldLabel(QStringLiteral("Your PIN")));
    contentLayout()->addWidget(m_pin);
    contentLayout()->addSpacing(6);
    contentLayout()->addWidget(m_submit);
    contentLayout()->addWidget(cancel);
    setPrimaryButton(m_submit);
    setInitialFocus(m_confirmation);

    connect(m_confirmation, &QLineEdit::textChanged, this, &ResetBusinessSheet::updateButton);
    connect(m_pin, &QLineEdit::textChanged, this, &ResetBusinessSheet::updateButton);
    connect(m_submit, &QPushButton::clicked, this, &ResetBusinessSheet::submit);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    // No textChanged has fired yet, so the button's first state has to be set by hand.
    updateButton();
}

bool ResetBusinessSheet::canSubmit() const
{
    return profile::resetCanSubmit(m_confirmation->text(), m_pin->text());
}

void ResetBusinessSheet::updateButton()
{
    m_submit->setEnabled(canSubmit());
}

void ResetBusinessSheet::submit()
{
    // submit() is public and can be called without the button, so the disabled state alone would
    // not stop it.
    if (!canSubmit())
        return;
    // `self` turns null if the sheet is destroyed while the coroutine waits; it is tested before
    // widgets are touched again.
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // Copied before the first wait, so the PIN that was verified is the one sent to the
        // service even if the field is edited meanwhile.
        const QString pin = m_pin->text();
        AppDatabase &store = m_data.store();
        // The PIN is checked here, against the stored credential, before
        // anything reaches the service.
        const bool right = co_await store.verifyUserPinOffThread(m_user.id, pin);
        if (!self)
            co_return;
        if (!right) {
            TovraToast::show(this, QStringLiteral("Incorrect PIN"), ToastType::Error);
            co_return;
        }

        // There is no co_await between this test and the SyncPause below, so no other coroutine on
        // this thread gets a turn in between.
        if (syncPaused(store)) {
            // A restore still running would keep writing the old records.
            TovraToast::show(this, QStringLiteral("A restore is already running."), ToastType::Error);
            co_return;
        }

        m_submit->setText(QStringLiteral("Resetting…"));
        setResetting(true);
        // Local copies live in the coroutine's frame, so the restore can go on using them even if
        // the sheet and its members are gone.
        const Business business = m_business;
        AppUser user = m_user;
        user.pin = pin; // the restore keeps only its hash
        bool failed = false;
        {
            // No background run while the service empties the business and
            // this computer rebuilds: a push in between would bring back on
            // the service what the reset deleted.
            const std::unique_ptr<SyncEngine::Hold> hold = m_sync.hold();
            try {
                {
                    // The inner block ends the pause before the retry and the restore begin; the
                    // engine's hold lasts until the outer block closes. settled() is awaited only
                    // when the pause was obtained.
                    SyncPause pause(store);
                    if (pause)
                        co_await pause.settled();
                }
                // What still waits goes first: staff accounts and their PIN
                // changes outlive the reset on the service, and the records
                // it deletes anyway do no harm there. Unreachable, it fails
                // again at the reset itself.
                co_await store.retryPendingSync(business.id);
                // Must come before the restore: the other way round, this computer would copy back
                // the records about to be deleted.
                co_await store.api().resetBusiness(pin);
                co_await store.restoreFromCloud(business, user, true, true);
                m_data.refreshAll();
            } catch (const std::exception &e) {
                qCWarning(lcReset) << "The reset failed:" << e.what();
                // Only noted here; the message is shown further down, after the hold has been
                // released.
                failed = true;
            }
        }
        if (!self)
            co_return;
        // Undone before the outcome is looked at, so after a failure the sheet can be cancelled or
        // submitted again with the fields as they were.
        setResetting(false);
        m_submit->setText(resetCaption());
        if (failed) {
            TovraToast::show(this, QStringLiteral("Could not reset — check your connection and try again."),
                             ToastType::Error);
            co_return;
        }
        // Set before finish(), because the coroutine waiting on open() reads it when it resumes.
        m_reset = true;
        finish(true);
    }, m_submit);
}

// Switches the three ways out together: the Cancel button here, and keys and mouse presses through
// m_resetting in the handlers below.
void ResetBusinessSheet::setResetting(bool resetting)
{
    m_resetting = resetting;
    if (m_cancel)
        m_cancel->setEnabled(!resetting);
}

void ResetBusinessSheet::keyPressEvent(QKeyEvent *event)
{
    // The event is accepted but not passed on, so neither BottomSheet nor a parent widget acts on
    // the key while the reset runs.
    if (m_resetting) {
        event->accept();
        return;
    }
    BottomSheet::keyPressEvent(event);
}

void ResetBusinessSheet::mousePressEvent(QMouseEvent *event)
{
    // Covers presses that reach the sheet itself; a child widget that handles its own clicks does
    // not come through here.
    if (m_resetting) {
        event->accept();
        return;
    }
    BottomSheet::mousePressEvent(event);
}

// `business` and `user` are taken by value because a coroutine keeps its parameters in its frame:
// references to a caller's temporaries could dangle after the first wait.
QCoro::Task<bool> showResetBusinessSheet(QWidget *from, SharedData &data, SyncEngine &sync, Business business,
                                         AppUser user)
{
    if (!from)
        co_return false;
    auto *sheet = new ResetBusinessSheet(from, data, sync, business, user);
    co_await sheet->open();
    const bool reset = sheet->wasReset();
    sheet->deleteLater();
    co_return reset;
}
