#pragma once

// "/promotions": a promotional text message to a segment of the customers
// who accepted promotions, sent by the service, and the campaigns sent
// before. The service picks the recipients and counts the outcome; nothing
// of a campaign is kept here.

#include "shared/models/server_records.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroFwd>

#include <optional>

class ApiClient;
class AppButton;
class EmptyState;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class SegmentToggle;
class SharedData;
struct ScreenArgs;

class PromotionsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PromotionsScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~PromotionsScreen() override;

    QString segmentKey() const;
    std::optional<qint64> previewed() const { return m_previewed; }
    bool historyLoading() const { return m_historyLoading; }
    int campaignsShown() const { return m_campaignCount; }

private:
    void setSegment(const QString &label);
    QJsonObject segmentParams() const;
    void preview();
    void send();
    void loadHistory();
    QCoro::Task<void> readHistory();
    void loadProvider();
    void showPreview();
    void showHistory(const QList<Campaign> &campaigns);

    SharedData &m_data;
    ApiClient &m_api;
    QString m_segment;
    QString m_provider;
    std::optional<qint64> m_previewed;
    bool m_historyLoading = true;
    int m_campaignCount = 0;
    QList<Campaign> m_campaigns; // as last read, drawn again once the provider is known
    QLabel *m_stubBox = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QLabel *m_counter = nullptr;
    SegmentToggle *m_segments = nullptr;
    QLineEdit *m_item = nullptr;
    QLineEdit *m_days = nullptr;
    AppButton *m_preview = nullptr;
    AppButton *m_send = nullptr;
    QLabel *m_historyLoadingLabel = nullptr;
    EmptyState *m_historyEmpty = nullptr;
    QVBoxLayout *m_history = nullptr;
};
