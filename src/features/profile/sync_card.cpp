/*
 * Shows how far the business's records have reached the cloud and lets the user start a sync. The
 * pending count, last sync time and three lists of lines are a snapshot in the members: load() and
 * syncNow() fill it from the store, and showFigures() paints it without reading anything itself.
 * load() runs again after each pull or push of the engine, so the snapshot can change while a
 * dialog is open. syncNow() ends in a toast, a reconnect prompt or the dialog of explainStuck(),
 * where refused changes can be dismissed.
 */
#include "features/profile/sync_card.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/providers/sync_engine.h"
#include "core/storage/app_database.h"
#include "core/storage/device_settings.h"
#include "core/theme/theme.h"
#include "features/profile/profile_style.h"
#include "features/profile/profile_rules.h"
#include "features/profile/profile_widgets.h"
#include "features/start/logo_tile.h"
#include "shared/models/business.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/reconnect_dialog.h"
#include "core/widgets/tovra_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcSyncCard, "tovra.profile.sync")
} // namespace

SyncCard::SyncCard(SharedData &data, SyncEngine &sync, QWidget *parent)
    : QFrame(parent), m_data(data), m_sync(sync)
{
    setObjectName(QStringLiteral("profileCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    QHBoxLayout *header = profileui::headerRow(QStringLiteral("☁️"), QStringLiteral("Cloud Sync"), this);
    // The spinner and the status label share the right end of the header. The label starts hidden,
    // and showFigures() swaps the two once a count is known.
    m_spinner = new ProgressRing(16, this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("syncStatus"));
    m_status->hide();
    header->addWidget(m_spinner);
    header->addWidget(m_status);
    column->addLayout(header);

    m_lastSynced = profileui::note(profile::lastSyncedText(std::nullopt), this);
    // Replaces the "profileNote" name that note() gave the label, so style rules for that name no
    // longer match it.
    m_lastSynced->setObjectName(QStringLiteral("syncLastSynced"));
    column->addWidget(m_lastSynced);
    column->addWidget(profileui::note(
        QStringLiteral("New sales, stock, expenses and more sync to the cloud in the background. If something "
                       "couldn't reach the cloud (e.g. no internet at the time), it stays here until you sync "
                       "again."),
        this));
    m_button = profileui::outlineButton(QStringLiteral("Sync Now"), profileStyle::profileCardButtonHeight, this);
    m_button->setObjectName(QStringLiteral("syncNowButton"));
    column->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &SyncCard::syncNow);
    // The background runs move "Last synced" and the counts on: read again
    // after each (a few small reads every 15 seconds).
    connect(&m_sync, &SyncEngine::pullFinished, this, [this] { load(); });
    // Passing `this` as the context ends the connection with the card, so a later signal cannot
    // call load() on a destroyed one.
    connect(&m_sync, &SyncEngine::pushFinished, this, [this] { load(); });

    // Changes the service refused: settled, shown until dismissed.
    m_refusedNote = profileui::note(QString(), this);
    m_refusedNote->setObjectName(QStringLiteral("syncRefused"));
    // The tone is set once, as this label is shown only while something is refused.
    profileui::setTone(m_refusedNote, "pending");
    m_refusedNote->hide();
    column->addWidget(m_refusedNote);
    m_doubleSalesNote = new QLabel(this);
    m_doubleSalesNote->setObjectName(QStringLiteral("syncDoubleSales"));
    m_doubleSalesNote->setWordWrap(true);
    m_doubleSalesNote->hide();
    column->addWidget(m_doubleSalesNote);
    m_completedNote = new QLabel(this);
    m_completedNote->setObjectName(QStringLiteral("syncCompletedAtStart"));
    m_completedNote->setWordWrap(true);
    m_completedNote->hide();
    column->addWidget(m_completedNote);
    m_whyButton = profileui::outlineButton(QStringLiteral("Why some items are stuck"),
                                           profileStyle::profileCardButtonHeight, this);
    m_whyButton->setObjectName(QStringLiteral("syncWhyButton"));
    m_whyButton->hide();
    column->addWidget(m_whyButton);
    connect(m_whyButton, &QPushButton::clicked, this, [this] {
        // The empty list means the dialog shows the refused calls alone, which explainStuck() adds
        // itself.
        runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> { co_await explainStuck({}); },
                  m_whyButton);
    });
}

// Refreshes the three lists but paints nothing; callers follow it with showFigures().
void SyncCard::readRefused(const QString &bizId)
{
    m_refused = m_data.store().refusedCallLines(bizId);
    // Money or stock that may be wrong is named on the card itself: a sale
    // perhaps made twice, a payment or a take of stock the service did not
    // take, a transfer undone here.
    m_doubleSales = m_data.store().possibleDoubleSaleLines(bizId) + m_data.store().refusedPaymentLines(bizId)
        + m_data.store().refusedTransferLines(bizId) + m_data.store().refusedStockLines(bizId);
    // Acts asked as Tovra closed and completed when it opened again: a
    // cashier who took them for failed would do them twice.
    m_completedAtStart = m_data.store().actsCompletedAtStart(bizId);
}

// Joins the given lines with the refused calls, skipping repeats: lines A, B with refused B, C
// show as A, B, C. `lines` is taken by value because it is added to here and must last through the
// waits.
QCoro::Task<void> SyncCard::explainStuck(QStringList lines)
{
    QPointer<SyncCard> self(this);
    // A copy, because a background run may call load() and replace m_refused while the dialog is
    // open.
    const QStringList refused = m_refused;
    for (const QString &line : refused) {
        if (!lines.contains(line))
            lines << line;
    }
    if (lines.isEmpty())
        co_return;
    const QString title = QStringLiteral("Why some items are stuck");
    const QString text = profile::stuckDialogText(lines);
    // Lines that merely wait cannot be dismissed, so without a refused call the dialog has only
    // OK.
    if (refused.isEmpty()) {
        co_await profileui::showTextDialog(this, title, text);
        co_return;
    }
    const QString dismiss = QStringLiteral("Dismiss refused");
    const bool dismissed = co_await profileui::showTextDialogWithAction(this, title, text, dismiss);
    // `self` is tested first: the card may have been destroyed while the dialog was open, and
    // m_data is reached through it.
    if (!self || !dismissed)
        co_return;
    // Asked again after the wait, since the current business may have changed or gone in the
    // meantime.
    const std::optional<Business> business = m_data.businessProvider();
    if (!business)
        co_return;
    m_data.store().dismissRefusedCalls(business->id);
    // Read back from the store, so the note and the "why" button go by what is really left there.
    readRefused(business->id);
    showFigures();
    TovraToast::show(this, QStringLiteral("Refused changes dismissed"), ToastType::Success);
}

bool SyncCard::isSyncing() const
{
    return actionRunning(this);
}

// Painting comes last, so a read that throws leaves the widgets as they were; on the first load
// that means the spinner stays. Without a business it returns early with the same effect.
void SyncCard::load()
{
    try {
        // A reference is enough here because nothing waits; syncNow() takes a copy, as its
        // business must last across several waits.
        const std::optional<Business> &business = m_data.businessProvider();
        if (!business)
            return;
        AppDatabase &store = m_data.store();
        m_pending = store.getPendingSyncCount(business->id);
        storeLastSync(store.getMeta(DeviceSettings::lastSyncAt));
        readRefused(business->id);
        showFigures();
    } catch (const std::exception &e) {
        qCWarning(lcSyncCard) << "Could not read the sync figures:" << e.what();
    }
}

// Keeps the text only if it parses as a time. Both a missing setting and an unreadable one end as
// nullopt.
void SyncCard::storeLastSync(const std::optional<QString> &stored)
{
    // A setting that is no time shows as none.
    m_lastSync = stored && DateTime::parse(*stored) ? stored : std::nullopt;
}

void SyncCard::showFigures()
{
    // An empty m_pending means not read yet and differs from 0, which is a real count: 0 hides the
    // spinner and shows the status.
    m_spinner->setVisible(!m_pending);
    m_status->setVisible(m_pending.has_value());
    if (m_pending) {
        // Both counts go in, so 0 waiting with 1 refused can be told from everything synced.
        const profile::SyncStatus status = profile::syncStatus(*m_pending, int(m_refused.size()));
        m_status->setText(status.text);
        profileui::setTone(m_status, status.tone);
    }
    m_lastSynced->setText(profile::lastSyncedText(m_lastSync));
    m_refusedNote->setText(profile::refusedCallsText(int(m_refused.size())));
    m_refusedNote->setVisible(!m_refused.isEmpty());
    // All the lines share one label, with a blank line between them.
    m_doubleSalesNote->setText(m_doubleSales.join(QStringLiteral("\n\n")));
    m_doubleSalesNote->setVisible(!m_doubleSales.isEmpty());
    m_whyButton->setVisible(!m_refused.isEmpty());
    m_completedNote->setText(profile::completedAtStartText(m_completedAtStart));
    m_completedNote->setVisible(!m_completedAtStart.isEmpty());
}

void SyncCard::syncNow()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // A reconnect from the sign-in prompt runs the sync once more.
        for (bool again = true; again;) {
            // Cleared at the start of each pass, so only a successful reconnect sets it again: a
            // pass that ends in Reconnect and a renewed sign-in leads to a second one, and any
            // other result returns.
            again = false;
            // Read on every pass, because signing in again may have changed the current business.
            const std::optional<Business> business = m_data.businessProvider();
            if (!business)
                co_return;
            AppDatabase &store = m_data.store();
            // Asked before the run, so being offline is reported at once and no sync is started.
            const bool online = co_await store.api().isOnline();
            if (!self)
                co_return;
            if (!online) {
                TovraToast::show(this, QStringLiteral("No internet connection right now."), ToastType::Error);
                co_return;
            }
            const SyncResult result = co_await m_sync.syncNow();
            if (!self)
                co_return;
            const int pending = store.getPendingSyncCount(business->id);
            const std::optional<QString> lastSync = store.getMeta(DeviceSettings::lastSyncAt);
            m_pending = pending;
            // Without a stored time the one already shown is kept, unlike in load(), which would
            // clear it.
            if (lastSync)
                storeLastSync(lastSync);
            // Has to precede the report below, which counts m_refused and must see what this run
            // added.
            readRefused(business->id);
            showFigures();

            const profile::SyncReport report = profile::syncReport(result, pending, int(m_refused.size()));
            switch (report.kind) {
            case profile::SyncReport::Kind::Reconnect: {
                const bool reconnected = co_await askToReconnect(this, m_data);
                // If the card was destroyed during the prompt, `self` is null and the loop ends
                // before a member is touched.
                again = self && reconnected;
                break;
            }
            case profile::SyncReport::Kind::Pending:
                TovraToast::show(this, report.toast, ToastType::Info);
                // The stuck lines come from the report; explainStuck() puts the refused calls
                // after them.
                if (!report.stuck.isEmpty())
                    co_await explainStuck(report.stuck);
                co_return;
            case profile::SyncReport::Kind::Skipped:
                TovraToast::show(this, report.toast, ToastType::Info);
                co_return;
            case profile::SyncReport::Kind::Refused:
                // The dialog opens only when an error of this run is among the refused lines just
                // read: errors X with refused W, X opens it, while refused W alone, left from an
                // earlier run, gives just the toast.
                TovraToast::show(this, report.toast, ToastType::Info);
                // What this run had refused is settled, and said why.
                if (std::any_of(result.errors.cbegin(), result.errors.cend(),
                                [this](const QString &line) { return m_refused.contains(line); }))
                    co_await explainStuck({});
                co_return;
            case profile::SyncReport::Kind::AllCaughtUp:
                // Nothing waits any more, yet this run may still have had a change refused, so the
                // same test decides whether the dialog follows the success toast.
                TovraToast::show(this, report.toast, ToastType::Success);
                // What this run had refused is settled, and said why.
                if (std::any_of(result.errors.cbegin(), result.errors.cend(),
                                [this](const QString &line) { return m_refused.contains(line); }))
                    co_await explainStuck({});
                co_return;
            }
        }
    }, m_button);
}
