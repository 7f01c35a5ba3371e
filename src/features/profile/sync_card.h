#pragma once

// The Cloud Sync card of the profile screen: how many records of the
// business still wait on this computer, when a record last reached the
// cloud, and "Sync Now", which runs the retry queue at once through the
// sync engine and reports how it went. Changes the service refused are
// counted under it (a sale whose table was already checked out elsewhere
// named as a possible double sale), and "All synced" is never shown while
// one is listed. Acts asked as Tovra closed and completed at its next
// start are named under it.

#include <QCoro/QCoroFwd>
#include <QFrame>
#include <QStringList>

#include <optional>

class AppButton;
class QLabel;
class QWidget;
class SharedData;
class SyncEngine;

class SyncCard : public QFrame
{
    Q_OBJECT
public:
    SyncCard(SharedData &data, SyncEngine &sync, QWidget *parent = nullptr);

    // Reads the pending count and the last sync time (the screen does this
    // once, when it opens). A failing read leaves the spinner in place.
    void load();
    // Runs "Sync Now".
    void syncNow();

    std::optional<int> pendingCount() const { return m_pending; }
    bool isSyncing() const;
    // The calls the service refused, as the card last read them.
    const QStringList &refused() const { return m_refused; }
    // Of those, the ones named on the card itself: the sales whose table the
    // service had already closed, and the customer payments it refused.
    const QStringList &possibleDoubleSales() const { return m_doubleSales; }
    // The acts asked as Tovra closed and completed when it opened again,
    // named on the card (those of the last week).
    const QStringList &completedAtStart() const { return m_completedAtStart; }

private:
    void showFigures();
    void storeLastSync(const std::optional<QString> &stored);
    void readRefused(const QString &bizId);
    // "Why some items are stuck": `lines` and the refused calls, which the
    // user may dismiss there.
    QCoro::Task<void> explainStuck(QStringList lines);

    SharedData &m_data;
    SyncEngine &m_sync;
    std::optional<int> m_pending;
    std::optional<QString> m_lastSync;
    QStringList m_refused;
    QStringList m_doubleSales;
    QStringList m_completedAtStart;
    QWidget *m_spinner;
    QLabel *m_status;
    QLabel *m_lastSynced;
    AppButton *m_button;
    QLabel *m_refusedNote;
    // Each possible double sale and refused payment named on the card itself.
    QLabel *m_doubleSalesNote;
    AppButton *m_whyButton;
    // The acts completed at a start, each in its sentence.
    QLabel *m_completedNote;
};
