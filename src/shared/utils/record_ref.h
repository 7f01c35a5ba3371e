#pragma once

// A record of a list held by pointer instead of copied. Every pointer made
// from one list shares one hold on the list's data: a QList copy shares its
// data until it is written, and the copy held here is never written, so the
// records stay where they are, with the values they had, whatever is done
// later to the list they came from (a shared list replaced by a pull, a
// screen's list read again). The rows of a screen that shows a shared list's
// records point at them this way and copy only what they work out.
//
//     const QList<RecordRef<InventoryItem>> products =
//         records::refsWhere(items, [](const InventoryItem &i) { return !i.isRawMaterial; });
//     products.first()->name;   // the list's own record

#include <QList>

#include <memory>

template<typename T>
using RecordRef = std::shared_ptr<const T>;

namespace records {

// The records of `list` for which `keep` holds, in order, by pointer.
template<typename T, typename Keep>
QList<RecordRef<T>> refsWhere(const QList<T> &list, Keep keep)
{
    const auto held = std::make_shared<const QList<T>>(list);
    QList<RecordRef<T>> out;
    out.reserve(held->size());
    for (const T &record : *held) {
        if (keep(record))
            out.append(RecordRef<T>(held, &record));
    }
    return out;
}

// Every record of `list`, in order, by pointer.
template<typename T>
QList<RecordRef<T>> refs(const QList<T> &list)
{
    return refsWhere(list, [](const T &) { return true; });
}

} // namespace records
