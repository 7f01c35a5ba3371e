#pragma once

// The rules of the profile screen and its cards and sheets, without
// widgets: what each user sees, the texts of the header and the business
// panel, the module lists, the VAT rate, the Sync Now report, the checks of
// a PIN change and of a reset. The widgets lay out what these answer.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

struct AppUser;
struct Business;
struct SyncResult;

namespace profile {

// --- the screen's list -----------------------------------------------------

// Which optional rows the list shows for a user and a business; the header,
// the Cloud Sync and printer cards, the "Business" section, "Change PIN",
// "AI Assistant" and "Sign Out" are always there.
struct ProfileRows
{
    bool addressLink = false;    // "✏️ Edit business address"
    bool moduleLinks = false;    // "+ Add a module" / "− Remove a module"
    bool settingsCards = false;  // VAT, custom price, stock fields (and the restaurant card)
    bool restaurantCard = false; // the advanced menu mode card (a restaurant, with the settings cards)
    bool analytics = false;
    bool staff = false;
    bool locations = false;
    bool stockMovement = false;
    bool auditTrail = false;
    bool reset = false;

    friend bool operator==(const ProfileRows &, const ProfileRows &) = default;
};
ProfileRows profileRows(const AppUser &user, const Business &business);

// "👑 Owner · <business>" for the owner, "🛒 Cashier · <business>" for
// every other role.
QString headerLine(const AppUser &user, const Business &business);

// The five rows of the "Business" panel: label and value.
QList<std::pair<QString, QString>> businessItems(const AppUser &user, const Business &business);
QString addressValue(const std::optional<QString> &address);

// --- modules -----------------------------------------------------------------

// The modules a business can switch on, in their fixed order.
const QStringList &switchableModules();
// The name of a module ("Sells Goods"), else the key itself.
QString moduleName(const QString &key);
// Its pictogram ("🛒"), else the empty text.
QString modulePictogram(const QString &key);
// Pictogram, a space and the name (" key" for an unknown key).
QString moduleLabel(const QString &key);
// Its description, else the empty text.
QString moduleDescription(const QString &key);
// The "Modules" row: the labels of the stored keys joined by " • ".
QString modulesText(const QStringList &modules);

// The switchable modules the business does not have, in the fixed order.
QStringList addableModules(const QStringList &modules);

struct ModuleLinks
{
    bool add = false;
    bool dot = false;
    bool remove = false;

    friend bool operator==(const ModuleLinks &, const ModuleLinks &) = default;
};
ModuleLinks moduleLinks(const QStringList &modules);

// The module lists with a key changed; the removal takes every entry equal
// to the key. Removing the last module is refused with an AppError.
QStringList withModule(const QStringList &modules, const QString &key);
QStringList withoutModule(const QStringList &modules, const QString &key);

// The texts of the two confirmation questions.
QString enableQuestionTitle(const QString &key);
QString enableQuestionText(const QString &key);
QString disableQuestionTitle(const QString &key);
QString disableQuestionText(const QString &key);

// --- business settings -------------------------------------------------------

// A VAT rate as the field shows it: "7.5", "10".
QString formatVatRate(double rate);
// The rate a save stores: the field's number (white space around it
// allowed), else `current` when the text is no number. A number outside 0
// to 100 is refused with an AppError (vatRateRangeMessage()).
double vatRateToSave(const QString &text, double current);
QString vatRateRangeMessage();

// The stock-field map to store: `stored` with each of the five form fields
// set from `values`; every other key of `stored` kept.
QMap<QString, bool> stockConfigToSave(const QMap<QString, bool> &stored, const QMap<QString, bool> &values);
// The five form fields with their labels, in order.
const QList<std::pair<QString, QString>> &stockFieldLabels();

// What the user reads after a change of a setting that also goes to the
// service: `saved` when the service took it, else that it is kept on this
// computer and will be sent.
QString savedOrWaiting(const QString &saved, bool reachedService);
QString willBeSentText();

// --- Cloud Sync ----------------------------------------------------------------

// "Last synced: 5 minutes ago", or "Not synced yet on this device".
QString lastSyncedText(const std::optional<QString> &storedLastSync);

// How a Sync Now run is reported.
struct SyncReport
{
    // Refused: nothing waits, but the service refused changes (never "All
    // caught up" beside them).
    enum class Kind { Reconnect, Pending, AllCaughtUp, Skipped, Refused };
    Kind kind = Kind::AllCaughtUp;
    QString toast;        // none for Reconnect
    QStringList stuck;    // the lines of "Why some items are stuck" (Pending only; empty: no dialog)

    friend bool operator==(const SyncReport &, const SyncReport &) = default;
};
// `refusedAfter`: the changes the service refused that the card lists.
SyncReport syncReport(const SyncResult &result, int pendingAfter, int refusedAfter = 0);
QString stuckDialogText(const QStringList &lines);
// "1 change was refused by the service", "3 changes were refused by the
// service"; empty for none.
QString refusedCallsText(int count);
// The acts asked as Tovra closed and completed when it opened again, as
// the card names them: "Completed when Tovra opened again:" and each act's
// sentence on a line of its own; empty for none.
QString completedAtStartText(const QStringList &lines);

// The card's head, beside its title: "3 pending" while changes wait, else
// "1 refused" while the card lists refused changes (both amber), and "All
// synced" (green) only when nothing waits and nothing was refused.
struct SyncStatus
{
    QString text;
    const char *tone = "ok";
};
SyncStatus syncStatus(int pending, int refused);

// --- change PIN and reset -------------------------------------------------------

// The first failing check of a PIN change, in order: the current PIN (its
// match is worked out by the caller), the new PIN's length, the
// confirmation, the new PIN against the current one. None when all pass.
std::optional<QString> changePinProblem(bool currentMatches, const QString &current, const QString &newPin,
                                        const QString &confirmation);
// Whether a typed current PIN is worth checking against the stored one.
bool isFourDigits(const QString &pin);

// The reset button is pressable: "RESET" exactly (white space around it
// allowed) and a PIN of four characters.
bool resetCanSubmit(const QString &confirmation, const QString &pin);

// --- receipt printer -------------------------------------------------------------

QString printerStatusText(const std::optional<std::pair<QString, QString>> &nameAndAddress);
QString printerButtonText(bool hasPrinter);

} // namespace profile
