#pragma once

// The audit trail: what staff changed, newest first, for the whole business
// or, opened with a Location, for that location only; six filter chips; a
// lock page for users who may not read it.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

template<typename T>
class KeyedListModel;
class EmptyState;
class QButtonGroup;
class CardList;
class ListStateView;
class Router;
class ScreenPage;
class SharedData;
struct AuditLogEntry;
struct ScreenArgs;

class AuditLogScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AuditLogScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~AuditLogScreen() override;

    const std::optional<QString> &locationId() const { return m_locationId; }
    const std::optional<QString> &locationName() const { return m_locationName; }
    const QString &filter() const { return m_filter; }
    void setFilter(const QString &key);
    // Whether the lock page shows.
    bool locked() const { return m_locked; }
    // The entries shown, in order.
    QList<AuditLogEntry> shownEntries() const;

private:
    void rebuild();
    void buildLockPage();
    void buildLogPage();
    void showEntries();

    SharedData &m_data;
    QPointer<Router> m_router;
    std::optional<QString> m_locationId;
    std::optional<QString> m_locationName;
    QString m_filter;
    bool m_locked = false;
    bool m_built = false;
    QWidget *m_pageHolder = nullptr;
    ScreenPage *m_page = nullptr;
    QButtonGroup *m_chips = nullptr;
    KeyedListModel<AuditLogEntry> *m_model = nullptr;
    ListStateView *m_content = nullptr;
    CardList *m_list = nullptr;
};
