/*
 * Lists modules as cards and switches the chosen one on or off after a confirmation. The mode
 * given at construction decides the list, the wording and the service call. A tap goes through
 * choose into change, which asks the user, marks the card busy, calls the service, and only then
 * stores the new module list and refreshes the shared data. A failure leaves the sheet open for
 * another try, while success closes it and reports on the parent widget. showModuleSheet owns the
 * sheet's lifetime around that.
 */
#include "features/profile/module_sheets.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "features/profile/profile_rules.h"
#include "features/start/logo_tile.h"
#include "shared/utils/app_error.h"
#include "core/widgets/action.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/tovra_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {
Q_LOGGING_CATEGORY(lcModules, "tovra.profile.modules")
} // namespace

ModuleSheet::ModuleSheet(QWidget *from, SharedData &data, Mode mode, const Business &business)
    : BottomSheet(from, sheetShare::content), m_data(data), m_mode(mode), m_business(business)
{
    const bool adding = mode == Mode::Add;
    setObjectName(adding ? QStringLiteral("addModuleSheet") : QStringLiteral("removeModuleSheet"));
    // Add offers the switchable modules the business lacks; Remove lists what the business has,
    // including keys outside the switchable set.
    m_keys = adding ? profile::addableModules(business.modules) : business.modules;

    auto *title = new QLabel(adding ? QStringLiteral("Add a Module") : QStringLiteral("Remove a Module"));
    title->setObjectName(QStringLiteral("sheetTitle"));
    auto *note = new QLabel(adding ? QStringLiteral("Only enable what your business actually operates like — extra "
                                                    "modules just add clutter.")
                                   : QStringLiteral("Hides that module's screens — nothing is ever deleted, and "
                                                    "turning it back on restores everything."));
    note->setObjectName(QStringLiteral("profileNote"));
    note->setWordWrap(true);
    contentLayout()->addWidget(title);
    contentLayout()->addWidget(note);

    // Each pass appends one card, arrow and spinner, so index i means the same module in m_keys
    // and in the three widget lists. setBusy relies on that.
    for (const QString &key : m_keys) {
        auto *card = new QPushButton;
        card->setObjectName(QStringLiteral("moduleCard"));
        card->setProperty("module", key);
        card->setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        auto *icon = new QLabel(profile::modulePictogram(key));
        icon->setObjectName(QStringLiteral("moduleIcon"));
        icon->setFixedWidth(30);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new QLabel(profile::moduleName(key));
        name->setObjectName(QStringLiteral("moduleName"));
        auto *description = new QLabel(profile::moduleDescription(key));
        description->setObjectName(QStringLiteral("moduleDescription"));
        description->setWordWrap(true);
        texts->addWidget(name);
        texts->addWidget(description);
        auto *arrow = new QLabel(QStringLiteral("›"));
        arrow->setObjectName(QStringLiteral("moduleDescription"));
        auto *spinner = new ProgressRing(16);
        spinner->hide();
        row->addWidget(icon);
        row->addLayout(texts, 1);
        row->addWidget(arrow);
        row->addWidget(spinner);
        // The button's own size hint doesn't take the inner layout into account, so the row's
        // height is applied by hand: a hint of 50 gives 64, a hint of 80 stays 80.
        card->setMinimumHeight(std::max(64, row->sizeHint().height()));
        contentLayout()->addWidget(card);
        m_cards.append(card);
        m_arrows.append(arrow);
        m_spinners.append(spinner);
        connect(card, &QPushButton::clicked, this, [this, key] { choose(key); });
    }
}

// Swaps the arrow for the spinner on the card of `key` and restores the arrow on the others. With
// keys pos and services, setBusy("services") leaves the arrow at 0 and shows the spinner at 1; an
// empty key brings back both arrows.
void ModuleSheet::setBusy(const QString &key)
{
    m_busyKey = key;
    for (int i = 0; i < m_keys.size(); ++i) {
        const bool busy = !key.isEmpty() && m_keys.at(i) == key;
        m_arrows.at(i)->setVisible(!busy);
        m_spinners.at(i)->setVisible(busy);
    }
}

void ModuleSheet::choose(const QString &key)
{
    // One change at a time: taps are dropped while an earlier one is on its way to the service.
    if (!m_busyKey.isEmpty())
        return;
    runAction(this, [this, key](QPointer<QWidget>) -> QCoro::Task<> { co_await change(key); });
}

// The key is taken by value so that the coroutine has its own copy across each co_await.
QCoro::Task<void> ModuleSheet::change(QString key)
{
    QPointer<ModuleSheet> self(this);
    const bool adding = m_mode == Mode::Add;
    // Checked before the question, so the user isn't asked to confirm something that would be
    // turned down. With one module left, Remove stops here.
    if (!adding && m_business.modules.size() <= 1) {
        TovraToast::show(this, QStringLiteral("A business needs at least one module enabled."), ToastType::Error);
        co_return;
    }
    const QString title = adding ? profile::enableQuestionTitle(key) : profile::disableQuestionTitle(key);
    const QString text = adding ? profile::enableQuestionText(key) : profile::disableQuestionText(key);
    const QString confirmLabel = adding ? QStringLiteral("Enable") : QStringLiteral("Turn Off");
    const bool yes = co_await confirmAction(this, title, text, confirmLabel, !adding);
    if (!self || !yes)
        co_return;

    // Set only after the confirmation: declining leaves no busy state to undo.
    setBusy(key);
    bool failed = false;
    try {
        // The service goes first. If its call throws, saveModule is skipped and the stored module
        // list stays as it was.
        ApiClient &api = m_data.store().api();
        if (adding)
            co_await api.enableModule(key);
        else
            co_await api.disableModule(key);
        // Over the modules as stored now, not the list the sheet opened with.
        m_business = m_data.store().saveModule(m_business, key, adding);
        m_data.refreshChanged();
    } catch (const std::exception &e) {
        qCWarning(lcModules) << "Could not change the module" << key << ":" << e.what();
        // Only noted here, because the reaction touches the sheet and must wait for the check of
        // self below.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // Clearing the key brings the arrow back and lets choose accept taps again.
        setBusy(QString());
        TovraToast::show(this,
                         adding ? QStringLiteral("Could not enable — check your connection and try again.")
                                : QStringLiteral("Could not turn off — check your connection and try again."),
                         ToastType::Error);
        co_return;
    }
    const QString done = profile::moduleName(key) + (adding ? QStringLiteral(" enabled!") : QStringLiteral(" turned off."));
    // Read while the sheet is certain to exist; the toast appears on the parent because the sheet
    // is going away.
    QWidget *window = parentWidget();
    finish(true);
    TovraToast::show(window, done, ToastType::Success);
}

// The business comes by value and the sheet keeps a copy too, so the caller's object may change
// while the sheet is open. Completion doesn't tell whether a module was changed.
QCoro::Task<void> showModuleSheet(QWidget *from, SharedData &data, ModuleSheet::Mode mode, Business business)
{
    if (!from)
        co_return;
    auto *sheet = new ModuleSheet(from, data, mode, business);
    co_await sheet->open();
    sheet->deleteLater();
}
