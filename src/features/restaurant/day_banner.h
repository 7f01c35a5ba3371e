#pragma once

// The band over the restaurant's menu that says whether the day is open
// ("Today's stock is open — 3 item(s)") and opens or closes it. It reads
// the open lines of the business (whatever their date) and the open menu
// batches when it is made and again after a sheet it opened did its work.

#include "core/router/router.h"

#include <QCoro/QCoroFwd>
#include <QFrame>
#include <QPointer>

class AppButton;
class QLabel;

class DayBanner : public QFrame
{
    Q_OBJECT
public:
    DayBanner(const ScreenArgs &args, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isDayOpen() const { return m_openLines + m_openBatches > 0; }
    QLabel *textLabel() const { return m_text; }
    AppButton *button() const { return m_button; }
    // Reads the day again.
    void reload();

signals:
    void loaded();

private:
    QCoro::Task<void> load(QPointer<DayBanner> self);
    void showDay();
    void onPressed();

    ScreenArgs m_args;
    QLabel *m_text;
    AppButton *m_button;
    bool m_loading = true;
    qsizetype m_openLines = 0;
    qsizetype m_openBatches = 0;
    quint64 m_generation = 0;
    quint64 m_readAt = 0; // the store's change counter when the open lines were read
};
