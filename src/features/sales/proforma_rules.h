#pragma once

// The rules of a proforma invoice's form and of its status in the list,
// without any widget: the sheet and the list show what these decide.

#include "shared/models/sale.h"
#include "shared/utils/date_time.h"

#include <QList>
#include <QString>

#include <optional>

class ProformaDraft
{
public:
    // A new proforma, valid for seven days from `openedAt`.
    explicit ProformaDraft(const DateTime &openedAt);
    // An edit of a stored proforma: its fields, discount and tax rate as
    // whole numbers.
    explicit ProformaDraft(const ProformaInvoice &edited);

    bool isEdit() const { return m_edited.has_value(); }
    // The stored proforma an edit opened with.
    const std::optional<ProformaInvoice> &opened() const { return m_edited; }

    QString customerName;
    QString customerPhone;
    QString discountText = QStringLiteral("0");
    QString taxText = QStringLiteral("0");
    DateTime validUntil;

    // Lines by name (exact case), in the order they were first added.
    const QList<ProformaItem> &items() const { return m_items; }
    // One more of the line of that name, at this price (the last price
    // tapped wins); a new line of 1 when there is none.
    void addItem(const QString &name, double price);
    // One fewer; the line goes at 1. An unknown name does nothing.
    void removeItem(const QString &name);

    double subtotal() const;
    // The typed texts read as numbers; 0 when they do not read as one.
    double discount() const;
    double taxRate() const;
    double taxAmount() const;
    double total() const;

    // The proforma the button stores, or AppError with the sentence the
    // user sees: no customer name, no line, a discount above the subtotal.
    // A proforma stored before (an edit, or a new one whose document then
    // failed) keeps its id, ref and created time, so pressing again
    // replaces it rather than storing a second one.
    ProformaInvoice build(const QString &bizId, const DateTime &now) const;
    // The proforma was stored: later builds keep its id, ref and created time.
    void markStored(const ProformaInvoice &stored) { m_stored = stored; }
    bool wasStored() const { return m_stored.has_value(); }

    // A whole-number text of an amount ("1000", "8" for 7.5).
    static QString wholeText(double value);
    // The valid-until for a date picked in the picker: its local midnight.
    static DateTime pickedDay(QDate day);

private:
    std::optional<ProformaInvoice> m_edited;
    std::optional<ProformaInvoice> m_stored;
    QList<ProformaItem> m_items;
};

// "Converted", "Expired" or "Active", decided in that order.
enum class ProformaStatus { active, expired, converted };
ProformaStatus proformaStatus(const ProformaInvoice &proforma);
QString proformaStatusLabel(ProformaStatus status);

// The texts the user reads, in one place.
namespace proformatext {
QString documentTitle(const ProformaInvoice &proforma); // "Proforma — QV..."
QString filename(const QString &ref);                   // "Tovra_Proforma_QV..."
QString convertQuestion(const ProformaInvoice &proforma);
QString converted(double total);                        // "Converted to sale — ₦9,900 ✓"
} // namespace proformatext
