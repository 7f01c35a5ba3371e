#pragma once

// "Profile & Settings": who is signed in for which business, the business's
// details, the cloud sync and the receipt printer of this computer, the
// business settings and modules for those allowed to change them, and the
// entries of the user's account (PIN, analytics, staff, locations, stock
// movement, audit trail, assistant, reset, sign-out). Follows the signed-in
// user and the business: a refresh shows new permissions, modules and
// details at once, and the settings cards keep what the user set in them.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppFooterNav;
class PriceOverrideSettingsCard;
class PrinterCard;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class RestaurantAdvancedModeCard;
class Router;
class ScreenPage;
class SharedData;
class SyncEngine;
struct ScreenArgs;
class StockFieldSettingsCard;
class SyncCard;
class VatSettingsCard;

class ProfileScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ProfileScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    SyncCard *syncCard() const { return m_syncCard; }
    PrinterCard *printerCard() const { return m_printerCard; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildBody();
    QPushButton *addEntry(QVBoxLayout *column, const QString &name, const QString &emoji, const QString &label);
    void refresh();
    void updateSettingsCards();
    void openRoute(const QString &route);
    void changePin();
    void resetBusiness();
    void signOut();
    void showModuleSheet(bool adding);

    SharedData &m_data;
    SyncEngine *m_sync = nullptr;
    QPointer<Router> m_router;
    QStackedWidget *m_pages = nullptr;
    ScreenPage *m_page = nullptr;
    // Since the page last showed: the bar's 🚪 sits where Home's avatar
    // was, so the second click of a double-click on the avatar is no tap
    // on it.
    QElapsedTimer m_shownFor;
    QLabel *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_subline = nullptr;
    QList<QLabel *> m_itemValues;
    SyncCard *m_syncCard = nullptr;
    PrinterCard *m_printerCard = nullptr;
    QPushButton *m_addressLink = nullptr;
    QWidget *m_moduleLinks = nullptr;
    QPushButton *m_addModule = nullptr;
    QLabel *m_moduleDot = nullptr;
    QPushButton *m_removeModule = nullptr;
    QVBoxLayout *m_cardsColumn = nullptr;
    VatSettingsCard *m_vatCard = nullptr;
    PriceOverrideSettingsCard *m_priceCard = nullptr;
    StockFieldSettingsCard *m_stockCard = nullptr;
    RestaurantAdvancedModeCard *m_restaurantCard = nullptr;
    QPushButton *m_analytics = nullptr;
    QPushButton *m_staff = nullptr;
    QPushButton *m_locations = nullptr;
    QPushButton *m_stockMovement = nullptr;
    QPushButton *m_auditTrail = nullptr;
    QPushButton *m_reset = nullptr;
    AppFooterNav *m_footer = nullptr;
};
