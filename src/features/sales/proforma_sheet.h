#pragma once

// The sheet in which a proforma invoice is written or edited. A new one is
// stored and its document opens in the preview; an edit is stored and the
// sheet closes with "Proforma updated!".
//
//     co_await openProformaSheet(this, m_data, std::nullopt);   // new
//     co_await openProformaSheet(this, data, proforma);                           // edit

#include "features/sales/proforma_rules.h"
#include "core/widgets/bottom_sheet.h"
#include "core/reports/pdf_layout.h"

#include <QByteArray>
#include <QCoro/QCoroFwd>

#include <memory>
#include <optional>

class AppButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SharedData;
namespace bizdocs {
struct ProformaDocument;
}

class ProformaSheet : public BottomSheet
{
    Q_OBJECT
public:
    ProformaSheet(QWidget *from, SharedData &data, const std::optional<ProformaInvoice> &edited);

    ProformaDraft &draft() { return m_draft; }
    // The proforma stored by the main button (the last one, after a retry).
    const std::optional<ProformaInvoice> &stored() const { return m_stored; }
    // The PDF of a new proforma, made before the sheet closed.
    const pdf::LaidOut &document() const { return m_document; }
    // What that PDF was laid out from (null with no PDF), to lay it out
    // again on another sheet.
    std::shared_ptr<const bizdocs::ProformaDocument> laidOutFrom() const { return m_laidOutFrom; }
    // Named "generateButton".
    AppButton *mainButton() const { return m_main; }
    // Tests: the pickers' chips and the line box are rebuilt from the draft.
    void refreshLines();

protected:
    // A line added, taken away or counted up is a change as much as a typed field.
    bool hasUnsavedChanges() const override;

private:
    void buildPickers(QVBoxLayout *column);
    void rebuildProductChips();
    void generate();
    void setBusy(bool busy);
    void chooseValidUntil();
    // Adds one of `name` and brings its line into view.
    void addLine(const QString &name, double price);

    SharedData &m_data;
    ProformaDraft m_draft;
    QList<ProformaItem> m_openedItems;
    std::optional<ProformaInvoice> m_stored;
    QString m_itemSearch;
    pdf::LaidOut m_document;
    std::shared_ptr<const bizdocs::ProformaDocument> m_laidOutFrom;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_discount = nullptr;
    QLineEdit *m_tax = nullptr;
    QWidget *m_productChips = nullptr;
    QWidget *m_lines = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_validUntil = nullptr;
    QLabel *m_total = nullptr;
    AppButton *m_main = nullptr;
};

QCoro::Task<void> openProformaSheet(QWidget *from, SharedData &data, std::optional<ProformaInvoice> edited);
