#pragma once

// A list model over records that takes each new value of a shared list with
// apply(): rows are matched by key and changed in place (inserted, removed,
// moved, updated) instead of reset, so a refresh keeps the view's current
// row, selection and scroll position.
//
//     KeyedListModel<Sale> model([](const Sale &s) { return s.id; },
//                                [](const Sale &s, int role) -> QVariant {
//                                    return role == Qt::DisplayRole ? QVariant(s.ref) : QVariant();
//                                });
//     connect(&sales, &SharedValue::changed, &model, [&] { model.apply(sales.current()); });

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <concepts>
#include <functional>
#include <utility>

// The role under which a KeyedListModel answers a row's key (a view may
// keep what it worked out for a row under it).
inline constexpr int keyedListKeyRole = Qt::UserRole + 900;

template<typename T>
class KeyedListModel : public QAbstractListModel
{
public:
    using KeyOf = std::function<QString(const T &)>;
    using DataOf = std::function<QVariant(const T &, int role)>;
    using Same = std::function<bool(const T &, const T &)>;

    // Rows with the same key are the same row; `same` tells whether a row's
    // content changed (by default operator== when T has one, else the
    // records' row forms).
    KeyedListModel(KeyOf key, DataOf data, Same same = {}, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_key(std::move(key)), m_data(std::move(data)),
          m_same(same ? std::move(same) : defaultSame())
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows.size(); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        if (role == keyedListKeyRole)
            return m_key(m_rows.at(index.row()));
        return m_data(m_rows.at(index.row()), role);
    }

    const QList<T> &rows() const { return m_rows; }
    const T &at(int row) const { return m_rows.at(row); }
    // The row holding the key, or -1.
    int rowOf(const QString &key) const
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_key(m_rows.at(i)) == key)
                return i;
        }
        return -1;
    }

    // Makes the rows equal `next` (in its order) in time linear in the rows,
    // whatever their order, never by a reset: one run of gone rows is one
    // removal and one run of new rows one insert; kept rows that changed
    // order, and gone or new rows in several runs (a search typed or taken
    // back), are put in place by one layout change that carries the
    // persistent indexes (current row, selection) along; kept rows whose
    // content changed are signalled.
    // Keys in `next` must be unique (a repeated key keeps its first row).
    void apply(const QList<T> &next)
    {
        QHash<QString, int> wanted; // key -> position in `unique`
        wanted.reserve(next.size());
        bool repeated = false;
        for (const T &row : next) {
            QString key = m_key(row);
            if (wanted.contains(key)) {
                repeated = true;
                continue;
            }
            wanted.insert(std::move(key), int(wanted.size()));
        }
        // Usually `next` itself; a copy without the repeated keys else.
        QList<T> unique = next;
        if (repeated) {
            unique.clear();
            for (const T &row : next) {
                if (wanted.value(m_key(row)) == unique.size())
                    unique.append(row);
            }
        }

        // Where each shown row goes, -1 when it is gone.
        QList<int> target(m_rows.size(), -1);
        bool keepsAny = false;
        for (int i = 0; i < m_rows.size(); ++i) {
            const auto found = wanted.constFind(m_key(m_rows.at(i)));
            if (found != wanted.cend()) {
                target[i] = found.value();
                keepsAny = true;
            }
        }

        // Nothing shown yet: one insert. Nothing kept (another location,
        // another business): one reset, there is no selection to keep.
        if (m_rows.isEmpty() || unique.isEmpty() || !keepsAny) {
            if (m_rows.isEmpty() && unique.isEmpty())
                return;
            if (m_rows.isEmpty()) {
                beginInsertRows({}, 0, int(unique.size()) - 1);
                m_rows = std::move(unique);
                endInsertRows();
            } else {
                beginResetModel();
                m_rows = std::move(unique);
                endResetModel();
            }
            return;
        }

        // The gone rows and the new ones, in how many runs each, and whether
        // the kept rows are in their new order already.
        int goneRuns = 0;
        bool ordered = true;
        QList<bool> keptAt(unique.size(), false); // position in `unique` -> a kept row goes there
        for (int i = 0, last = -1; i < target.size(); ++i) {
            if (target.at(i) < 0) {
                if (i == 0 || target.at(i - 1) >= 0)
                    ++goneRuns;
                continue;
            }
            keptAt[target.at(i)] = true;
            ordered = ordered && last < target.at(i);
            last = target.at(i);
        }
        int newRuns = 0;
        for (int i = 0; i < keptAt.size(); ++i) {
            if (!keptAt.at(i) && (i == 0 || keptAt.at(i - 1)))
                ++newRuns;
        }

        // Gone or new rows in several runs (a search typed or taken back) or
        // only a new order: the new list is `next` itself (shared, not
        // copied), in one layout change that carries the persistent indexes
        // along; then the kept rows whose content changed. Run after run
        // would shift the rows below each run once per run.
        if (goneRuns > 1 || newRuns > 1 || (!ordered && goneRuns == 0 && newRuns == 0)) {
            QList<int> changed;
            for (int i = 0; i < m_rows.size(); ++i) {
                if (target.at(i) >= 0 && !m_same(m_rows.at(i), unique.at(target.at(i))))
                    changed << target.at(i);
            }
            std::sort(changed.begin(), changed.end());
            emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            m_rows = std::move(unique);
            const QModelIndexList from = persistentIndexList();
            QModelIndexList to;
            to.reserve(from.size());
            for (const QModelIndex &index : from) {
                const int row = index.row() >= 0 && index.row() < target.size() ? target.at(index.row()) : -1;
                to.append(row >= 0 ? this->index(row) : QModelIndex());
            }
            changePersistentIndexList(from, to);
            emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
            for (int row : std::as_const(changed))
                emit dataChanged(index(row), index(row));
            return;
        }

        // Else at most one run of gone rows, one removal; then the kept
        // rows into their new order by one layout change; then at most one
        // run of new rows, one insert.
        if (goneRuns == 1) {
            const int first = int(std::find(target.cbegin(), target.cend(), -1) - target.cbegin());
            int last = first;
            while (last + 1 < target.size() && target.at(last + 1) < 0)
                ++last;
            beginRemoveRows({}, first, last);
            m_rows.remove(first, last - first + 1);
            target.remove(first, last - first + 1);
            endRemoveRows();
        }
        if (!ordered)
            reorder(target);

        // New rows, in runs, top down: the rows above position i are then
        // those of `unique`.
        for (int i = 0, kept = 0; i < unique.size();) {
            if (kept < target.size() && target.at(kept) == i) {
                ++kept;
                ++i;
                continue;
            }
            int last = i;
            while (last + 1 < unique.size() && !(kept < target.size() && target.at(kept) == last + 1))
                ++last;
            const int count = last - i + 1;
            beginInsertRows({}, i, last);
            m_rows.insert(i, count, T{});
            std::copy(unique.cbegin() + i, unique.cbegin() + last + 1, m_rows.begin() + i);
            target.insert(i, count, -1);
            endInsertRows();
            kept += count;
            i = last + 1;
        }

        // Kept rows whose content changed, in runs.
        for (int i = 0; i < m_rows.size();) {
            if (target.at(i) < 0 || m_same(m_rows.at(i), unique.at(i))) {
                ++i;
                continue;
            }
            int last = i;
            m_rows[i] = unique.at(i);
            while (last + 1 < m_rows.size() && target.at(last + 1) >= 0
                   && !m_same(m_rows.at(last + 1), unique.at(last + 1))) {
                ++last;
                m_rows[last] = unique.at(last);
            }
            emit dataChanged(index(i), index(last));
            i = last + 1;
        }
        // Row for row the rows are `unique` now (the same keys in the same
        // order, each the same content as `same` tells): the model holds the
        // list given, shared, and no older records. A row `same` finds
        // unchanged may still differ where the card does not look (rows
        // pointing at records: another record of the same values), and
        // what a tap reads from a row is the newest record.
        m_rows = std::move(unique);
    }

private:
    // Sorts the rows by `target` (their positions to be) in one layout
    // change; persistent indexes follow their rows.
    void reorder(QList<int> &target)
    {
        // The targets are distinct positions of the new list: one pass
        // through them gives the order, no sorting.
        const int span = *std::max_element(target.cbegin(), target.cend()) + 1;
        QList<int> byTarget(span, -1);
        for (int row = 0; row < target.size(); ++row)
            byTarget[target.at(row)] = row;
        QList<int> order; // slot -> row today
        order.reserve(target.size());
        for (int row : std::as_const(byTarget)) {
            if (row >= 0)
                order.append(row);
        }
        QList<int> slotOf(target.size()); // row today -> slot
        for (int slot = 0; slot < order.size(); ++slot)
            slotOf[order.at(slot)] = slot;

        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QList<T> rows;
        rows.reserve(m_rows.size());
        QList<int> targets;
        targets.reserve(target.size());
        for (int row : std::as_const(order)) {
            rows.append(std::move(m_rows[row]));
            targets.append(target.at(row));
        }
        m_rows = std::move(rows);
        target = std::move(targets);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &index : from)
            to.append(index.row() >= 0 && index.row() < slotOf.size() ? this->index(slotOf.at(index.row())) : QModelIndex());
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    static Same defaultSame()
    {
        if constexpr (requires(const T &a, const T &b) { { a == b } -> std::convertible_to<bool>; })
            return [](const T &a, const T &b) { return a == b; };
        else
            return [](const T &a, const T &b) { return a.toJson() == b.toJson(); };
    }

    KeyOf m_key;
    DataOf m_data;
    Same m_same;
    QList<T> m_rows;
};
