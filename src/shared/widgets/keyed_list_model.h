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

#include <concepts>
#include <functional>
#include <utility>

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

    // Makes the rows equal `next` (in its order) with the fewest row
    // signals: removals, then per position an insert, a move or a change.
    // Keys in `next` must be unique (a repeated key keeps its first row).
    void apply(const QList<T> &next)
    {
        QHash<QString, int> wanted;
        wanted.reserve(next.size());
        QList<T> unique;
        unique.reserve(next.size());
        for (const T &row : next) {
            const QString key = m_key(row);
            if (wanted.contains(key))
                continue;
            wanted.insert(key, unique.size());
            unique.append(row);
        }

        // Nothing shown yet: one insert. Nothing kept (another location,
        // another business): one reset, there is no selection to keep.
        if (m_rows.isEmpty() || unique.isEmpty() || !keepsAny(wanted)) {
            if (m_rows.isEmpty() && unique.isEmpty())
                return;
            if (m_rows.isEmpty()) {
                beginInsertRows({}, 0, unique.size() - 1);
                m_rows = std::move(unique);
                endInsertRows();
            } else {
                beginResetModel();
                m_rows = std::move(unique);
                endResetModel();
            }
            return;
        }

        // Rows that are gone, from the bottom up, in runs.
        for (int i = m_rows.size() - 1; i >= 0;) {
            if (wanted.contains(m_key(m_rows.at(i)))) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !wanted.contains(m_key(m_rows.at(first - 1))))
                --first;
            beginRemoveRows({}, first, i);
            m_rows.remove(first, i - first + 1);
            endRemoveRows();
            i = first - 1;
        }

        for (int i = 0; i < unique.size(); ++i) {
            const T &row = unique.at(i);
            const QString key = m_key(row);
            const int at = find(key, i);
            if (at < 0) {
                beginInsertRows({}, i, i);
                m_rows.insert(i, row);
                endInsertRows();
                continue;
            }
            if (at != i) {
                beginMoveRows({}, at, at, {}, i);
                m_rows.move(at, i);
                endMoveRows();
            }
            if (!m_same(m_rows.at(i), row)) {
                m_rows[i] = row;
                emit dataChanged(index(i), index(i));
            }
        }
    }

private:
    bool keepsAny(const QHash<QString, int> &wanted) const
    {
        for (const T &row : m_rows) {
            if (wanted.contains(m_key(row)))
                return true;
        }
        return false;
    }

    // The row at or after `from` holding the key, or -1.
    int find(const QString &key, int from) const
    {
        for (int i = from; i < m_rows.size(); ++i) {
            if (m_key(m_rows.at(i)) == key)
                return i;
        }
        return -1;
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
