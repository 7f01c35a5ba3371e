#pragma once

// The sale and the line of it that a return starts from:
//
//     const std::optional<SaleLinePick> pick = co_await pickSaleItem(this);
//     if (!self || !pick) co_return;
//     const SaleItem &line = pick->sale.items[pick->line];
//
// Lines already returned in full cannot be picked; partly returned lines
// show what is left. A unit's own line is always pickable.

#include "shared/models/sale.h"
#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class AppDatabase;
class QLineEdit;
class QTimer;
class QVBoxLayout;
class SharedData;

struct SaleLinePick
{
    Sale sale;
    int line = 0; // position in sale.items, from 0
};

class SalePickerRules
{
public:
    static constexpr int maxCards = 30;
    // Not voided; matching the trimmed, lower-cased query in the ref, the
    // customer name or a line's name; newest first; the first 30.
    static QList<Sale> shown(const QList<Sale> &sales, const QString &search);
    // Whether the sale is not voided and matches `query` (already trimmed
    // and lower-cased; empty matches every sale).
    static bool matches(const Sale &sale, const QString &query);
    // "No sales yet." without any sale, else "No match.".
    static QString emptyText(bool anySales);
    // "Walk-in" without a customer name.
    static QString cardSub(const Sale &sale);

    struct LineState
    {
        bool pickable = true;
        QString side;     // "Fully returned", "3 of 5 left" or empty (a chevron)
        QString sideKind; // "done", "pending" or empty
    };
    // `returnedQty` is asked only for lines without a unit; a failed lookup
    // counts as 0.
    static LineState lineState(const SaleItem &line, const std::function<int()> &returnedQty);
    static QString lineText(const SaleItem &line);
};

class SaleItemPickerSheet : public BottomSheet
{
    Q_OBJECT
public:
    SaleItemPickerSheet(QWidget *from, SharedData &data);
    const SaleLinePick &chosen() const { return m_chosen; }
    // Whether a search is waiting for the typing to pause or for its read.
    bool searching() const;

private:
    // Reads the newest sales that match the search (off the interface
    // thread); the cards follow once the read is back.
    void search();
    static QCoro::Task<void> read(QPointer<SaleItemPickerSheet> self, quint64 generation, QString bizId,
                              std::optional<QString> locationId, QString query);
    void takeRead(quint64 generation, QList<Sale> sales, const QString &query);
    void rebuild();
    void rebuildRows();

    SharedData &m_data;
    QLineEdit *m_search;
    QWidget *m_listHost;
    QVBoxLayout *m_list;
    QTimer *m_searchDelay = nullptr;
    bool m_rebuilding = false;
    QString m_openSaleId;
    SaleLinePick m_chosen;
    QList<Sale> m_sales;        // the last read's, newest first
    bool m_searched = false;    // a read is back
    bool m_anySales = false;    // the last read without a search found some
    quint64 m_generation = 0; // of the latest read
    quint64 m_taken = 0;      // of the read shown
    quint64 m_readAt = 0;
};

QCoro::Task<std::optional<SaleLinePick>> pickSaleItem(QWidget *from, SharedData &data);
