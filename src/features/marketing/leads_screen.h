#pragma once

// "Leads": the people who wrote through the business page's contact form,
// each with a call, a WhatsApp chat and the way through the statuses new,
// contacted, converted and lost.

#include "core/router/router.h"

#include <QSet>
#include <QWidget>

class CardList;
class ListStateView;
class SharedData;
struct Lead;
template<typename T>
class KeyedListModel;

class LeadsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LeadsScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    struct Status
    {
        QString value;
        QString label;
        QRgb colour;
    };
    // The four statuses in order; any other value shows as itself in grey.
    static const QList<Status> &statuses();
    static Status statusOf(const QString &value);
    // The statuses a lead may move to: all four but its own.
    static QStringList nextStatuses(const QString &current);

    CardList *list() const { return m_list; }

private:
    void showLeads();
    void act(int row, const QString &action);
    void setStatus(const Lead &lead, const QString &status);

    ScreenArgs m_args;
    SharedData &m_data;
    QSet<QString> m_busy; // leads whose status change runs
    KeyedListModel<Lead> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
};

// "Get Help Setting Up": a request to the service's team to set up the
// business's social accounts and first posts, and the requests made before.
class MarketingServiceRequestScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MarketingServiceRequestScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    static const QList<LeadsScreen::Status> &requestStatuses();

private:
    void showRequests();
    void submit();

    ScreenArgs m_args;
    SharedData &m_data;
    class QPlainTextEdit *m_notes = nullptr;
    class AppButton *m_send = nullptr;
    class QVBoxLayout *m_requests = nullptr;
};
