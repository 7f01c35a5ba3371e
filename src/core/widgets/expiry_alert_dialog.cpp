/*
 * Builds the alert from two batch counts and turns its answer into navigation. The constructor
 * words the title and text through the static helpers, and each button closes the sheet through
 * finish() with its own answer. showExpiryAlertDialog() waits for that answer, hands the dialog
 * over for deletion and goes on to the stock page only when it is true.
 */
#include "core/widgets/expiry_alert_dialog.h"

#include "core/router/router.h"
#include "core/widgets/app_button.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// The tail is appended as it is, so it brings its own leading space: a count of 1 with " expired"
// gives "1 item batch expired", and a count of 2 takes the plural.
QString batchesPart(int count, const char *tail)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" item batch") : QStringLiteral(" item batches"))
        + QLatin1String(tail);
}

} // namespace

QString ExpiryAlertDialog::titleFor(int expired)
{
    return expired >= 1 ? QStringLiteral("⏰ Expiry Alert") : QStringLiteral("⏳ Expiry Alert");
}

QString ExpiryAlertDialog::textFor(int expired, int expiring)
{
    // A count of zero adds no part, and join() writes " and " only between two parts: textFor(0,
    // 3) begins "3 item batches expiring soon."
    QStringList parts;
    if (expired > 0)
        parts << batchesPart(expired, " expired");
    if (expiring > 0)
        parts << batchesPart(expiring, " expiring soon");
    return parts.join(QStringLiteral(" and ")) + QStringLiteral(". Check your stock to avoid losses.");
}

ExpiryAlertDialog::ExpiryAlertDialog(QWidget *from, int expired, int expiring)
    : BottomSheet(from, Placement::Centre, 0),
      m_dismiss(new AppButton(QStringLiteral("Dismiss"), AppButtonVariant::ghost)),
      m_viewStock(new AppButton(QStringLiteral("View Stock"), AppButtonVariant::primary))
{
    setObjectName(QStringLiteral("expiryAlert"));
    auto *title = new QLabel(titleFor(expired));
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto *text = new QLabel(textFor(expired, expiring));
    text->setObjectName(QStringLiteral("dialogMessage"));
    text->setWordWrap(true);

    m_dismiss->setObjectName(QStringLiteral("expiryDismiss"));
    m_viewStock->setObjectName(QStringLiteral("expiryViewStock"));
    for (AppButton *button : {m_dismiss, m_viewStock}) {
        button->setFullWidth(false);
        button->setButtonHeight(44);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(m_dismiss);
    buttons->addWidget(m_viewStock);

    contentLayout()->addWidget(title);
    contentLayout()->addWidget(text);
    contentLayout()->addSpacing(8);
    contentLayout()->addLayout(buttons);
    // Comes after addLayout(): the buttons were created without a parent, and setTabOrder() needs
    // both in the same window.
    setTabOrder(m_dismiss, m_viewStock);
    setPrimaryButton(m_viewStock);
    setInitialFocus(m_viewStock);
    connect(m_viewStock, &QPushButton::clicked, this, [this] { finish(true); });
    connect(m_dismiss, &QPushButton::clicked, this, [this] { finish(false); });
}

QCoro::Task<void> showExpiryAlertDialog(QWidget *from, int expired, int expiring)
{
    if (!from)
        co_return;
    // The screen may be destroyed while the coroutine is suspended in open(); the QPointer then
    // becomes null, where the raw pointer would dangle.
    QPointer<QWidget> guard(from);
    auto *dialog = new ExpiryAlertDialog(from, expired, expiring);
    const bool viewStock = co_await dialog->open();
    dialog->deleteLater();
    if (!viewStock || !guard || !guard->isVisible())
        co_return;
    if (Router *router = Router::of(guard))
        router->go(QStringLiteral("/stock"));
}
