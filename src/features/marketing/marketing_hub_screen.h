#pragma once

// "/marketing": the readiness score with its checklist, the business page's
// figures and the tiles that open the other marketing screens.

#include "core/router/router.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;
class SharedData;

namespace marketingui {
class TintLabel;
}

class ScoreRing;

class MarketingHubScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MarketingHubScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    // The readiness checks, in the order shown (key, label).
    static const QList<std::pair<QString, QString>> &readinessChecks();
    // The ring's colour for a score.
    static QRgb scoreColour(qint64 score);
    // Leads whose status is "new".
    static int newLeadCount(const QList<struct Lead> &leads);

    // The tile with this title was tapped: its screen opens over the hub.
    void openTile(const QString &title);

private:
    void showScore();
    void showStats();
    void showBadge();

    ScreenArgs m_args;
    SharedData &m_data;
    ScoreRing *m_ring = nullptr;
    QLabel *m_scoreNote = nullptr;
    QVBoxLayout *m_checks = nullptr;
    QWidget *m_statsRow = nullptr;
    QList<QLabel *> m_statNumbers;
    QLabel *m_badge = nullptr;
    marketingui::TintLabel *m_leadsIcon = nullptr;
};
