#pragma once

// The proforma invoices of the business, newest first, as cards with their
// status, total and validity: write a new one, edit one, view its document
// and convert it into a sale paid in cash or taken on credit.

#include "shared/models/sale.h"
#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppButton;
struct ConversionAtService;
class CardList;
class ListStateView;
struct CardContent;
template<typename T>
class KeyedListModel;
class Router;
class SharedData;
struct ScreenArgs;

// "Convert to Sale": "Cancel", "Cash" or "Credit". Answers "cash" or
// "credit", or nothing.
class ConvertDialog : public BottomSheet
{
    Q_OBJECT
public:
    ConvertDialog(QWidget *from, const ProformaInvoice &proforma);
    const QString &answer() const { return m_answer; }

private:
    QString m_answer;
};
QCoro::Task<std::optional<QString>> askHowPaying(QWidget *from, const ProformaInvoice &proforma);

class ProformaListScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ProformaListScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    // The proformas the cards show.
    const QList<ProformaInvoice> &shown() const { return m_shown; }
    void convert(const ProformaInvoice &proforma);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void rebuild();
    CardContent cardOf(const ProformaInvoice &proforma) const;
    void openSheet(const std::optional<ProformaInvoice> &edited);
    void viewShare(const ProformaInvoice &proforma);
    void placeFloatingButton();

    SharedData &m_data;
    QPointer<Router> m_router;
    QList<ProformaInvoice> m_shown;
    QWidget *m_scroll = nullptr; // the list's column, whose corner the button keeps to
    KeyedListModel<ProformaInvoice> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    AppButton *m_newButton = nullptr;
    // Conversions tried and not finished, by proforma id.
    QHash<QString, std::shared_ptr<ConversionAtService>> m_attempts;
};
