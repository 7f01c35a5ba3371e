#pragma once

// The alert after the expiry check: how many batches have expired and how
// many expire soon, with "Dismiss" and "View Stock" (which goes to "/stock"
// when the screen that opened it is still there). Completes when it closed.

#include <QCoro/QCoroFwd>

#include "core/widgets/bottom_sheet.h"

class AppButton;

class ExpiryAlertDialog : public BottomSheet
{
    Q_OBJECT
public:
    ExpiryAlertDialog(QWidget *from, int expired, int expiring);

    // Named "expiryDismiss" and "expiryViewStock".
    AppButton *dismissButton() const { return m_dismiss; }
    AppButton *viewStockButton() const { return m_viewStock; }

    // "⏰ Expiry Alert" when a batch has expired, else "⏳ Expiry Alert".
    static QString titleFor(int expired);
    // "2 item batches expired and 1 item batch expiring soon. Check your
    // stock to avoid losses."
    static QString textFor(int expired, int expiring);

private:
    AppButton *m_dismiss;
    AppButton *m_viewStock;
};

QCoro::Task<void> showExpiryAlertDialog(QWidget *from, int expired, int expiring);
