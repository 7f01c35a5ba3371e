#pragma once

// "/connect": the marketplace search. It finds this computer's position,
// then asks the service for businesses and services within 15 km, by
// category and search text, each shown as a listing card.

#include "core/router/router.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroFwd>

#include <optional>

class ApiClient;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

class ConnectScreen : public QWidget
{
    Q_OBJECT
public:
    enum class LoadState { loading, needsPermission, needsService, error, ready };

    explicit ConnectScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    LoadState loadState() const { return m_state; }
    bool searching() const { return m_searching; }
    std::optional<QString> selectedCategory() const { return m_category; }
    int resultCount() const { return int(m_results.size()); }

    // Finds the position and runs the first search.
    void bootstrap();
    // One search with the position, the category and the search text.
    void search();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<void> runSearch(QPointer<ConnectScreen> self, quint64 serial, QString category, QString text,
                                   double latitude, double longitude, ApiClient &api);
    QCoro::Task<void> runBootstrap(QPointer<QWidget> self);
    void selectCategory(const std::optional<QString> &category);
    void setState(LoadState state, const QString &error = {});
    void showState();
    void showResults();

    ScreenArgs m_args;
    LoadState m_state = LoadState::loading;
    QString m_error;
    std::optional<std::pair<double, double>> m_position;
    std::optional<QString> m_category;
    QList<QJsonObject> m_results;
    bool m_searching = false;
    quint64 m_searchSerial = 0;

    QLineEdit *m_search = nullptr;
    QToolButton *m_go = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_messageIcon = nullptr;
    QLabel *m_messageTitle = nullptr;
    QLabel *m_messageText = nullptr;
    QPushButton *m_messageButton = nullptr;
    QList<QPushButton *> m_categoryTiles;
    QProgressBar *m_progress = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_nothing = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QPushButton *m_ask = nullptr;
};
