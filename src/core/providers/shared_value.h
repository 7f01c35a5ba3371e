#pragma once

// The kinds of shared value that screens watch instead of reading the store:
// cached lists that load on first use and keep their last value, and plain
// values that screens set. All of it lives on the interface thread.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

enum class LoadStatus { loading, loaded, failed };

// A value that screens watch through changed().
class SharedValue : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The value, or its status, is different now.
    void changed();

protected:
    // Something (a screen, a list built on this one) is connected to changed().
    bool isWatched() const;
};

// A cached list: loading, loaded or failed. It loads the first time it is
// read and keeps its value; after invalidate() it loads again, at once (on
// the event loop) when something watches it, else on its next read. While a
// new load runs, and after one failed, the last value stays readable. Every
// load takes a new generation; a load that ends after a newer one began is
// dropped, so an older answer never replaces a newer one.
class SharedList : public SharedValue
{
    Q_OBJECT
public:
    // `name` for messages and tests; `tables` the store tables whose writes
    // make this list out of date (none for lists read from the server).
    SharedList(QString name, QStringList tables, QObject *parent = nullptr);
    ~SharedList() override;

    const QString &name() const { return m_name; }
    const QStringList &tables() const { return m_tables; }

    LoadStatus status() const { return m_status; }
    // A loaded value is held (possibly an older one, while loading or failed).
    bool hasValue() const { return m_hasValue; }
    // The failure's text while failed.
    const QString &error() const { return m_error; }
    // Invalidated and not loaded since.
    bool isStale() const { return m_stale; }
    // Loads started so far.
    int loads() const { return m_loads; }
    quint64 generation() const { return m_generation; }
    // The store's change counter when the last load ended (0: never).
    quint64 loadedAt() const { return m_loadedAt; }

    // Loads when never loaded or invalidated; otherwise nothing. A list
    // whose value arrived from elsewhere (arrive()) first looks, once,
    // whether its tables were written since that value was read.
    void ensure();
    // Forgets that the value is current (and drops a value on its way).
    void invalidate();
    // The same, after writes of rows only (nothing else changed since the
    // last load): a list that can reads again only the rows written.
    void invalidateRows();

    // The value as JSON (records by their row form), for comparisons.
    virtual QJsonValue toJson() const = 0;

    // --- a value read elsewhere (on a worker) ---

    // Waits for a value read elsewhere: loading, with the last value kept
    // and no read of its own meanwhile. Returns the generation that
    // AsyncList::arrive() names. value() while it waits, or invalidate(),
    // drops what arrives (value() reads at once instead). A list made from
    // others waits the same way until one of them tells it to load.
    quint64 awaitArrival();
    bool arriving() const { return m_arriving; }
    // Still waiting for the value of awaitArrival()'s `generation`.
    bool awaits(quint64 generation) const { return m_arriving && generation == m_generation; }
    // The read elsewhere failed: the list loads on its next read.
    void arrivalFailed(quint64 generation);
    // A list loaded ahead of its first reader: that first read looks at
    // the tables once (as arrive() does), so it sees what a first load would.
    void checkAtFirstRead() { m_checkAtRead = m_status == LoadStatus::loaded && !m_stale; }
    // How the list tells whether its tables were written since a change
    // counter (the container's store; without it, an arrived value is
    // taken as it is).
    void setChangeCheck(std::function<bool(const QStringList &tables, quint64 since)> check)
    {
        m_changeCheck = std::move(check);
    }

protected:
    // Starts a load of generation `generation`; it ends with finish() or
    // fail() of that generation, at once or later.
    virtual void startLoad(quint64 generation) = 0;
    // The end of a load: the value was stored by the subclass (finish) or
    // the old one stays (fail). Returns false for a load that is no longer
    // the newest: its result must be dropped.
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    void finish(quint64 generation, quint64 changeCounter);
    void fail(quint64 generation, const QString &error);
    // The end of a load that found nothing different: current again, no
    // changed().
    void finishUnchanged(quint64 generation, quint64 changeCounter);
    // In startLoad: the list held a loaded value and was invalidated by
    // invalidateRows() alone since.
    bool mayPatch() const { return m_patching; }

    // For arrive(): false when the generation is no longer awaited (the
    // value must be dropped); else the list stops waiting.
    bool takeArrival(quint64 generation);
    // For arrive(), the value held: the end of the load. When the tables
    // were written since `readAt` (the change counter before the read), the
    // rows written are read again first (the whole list when that cannot
    // be told), so nothing sees a value older than a write.
    void arrived(quint64 generation, quint64 readAt);
    // A value arrived: what the list kept of its last load is forgotten.
    virtual void onArrival() {}

private:
    void reloadIfWatched();
    void markStale(bool rowsOnly);

    QString m_name;
    QStringList m_tables;
    LoadStatus m_status = LoadStatus::loading;
    bool m_hasValue = false;
    bool m_stale = true;
    bool m_reloadQueued = false;
    bool m_inLoad = false;
    bool m_rowsOnly = false; // only invalidateRows() since the last load
    bool m_patching = false; // the load under way may patch
    bool m_arriving = false; // waiting for a value read elsewhere
    bool m_checkAtRead = false; // arrived, not read since: look at the tables once
    bool m_announce = false; // arrived: changed() even if the rows read again changed nothing
    std::function<bool(const QStringList &, quint64)> m_changeCheck;
    QString m_error;
    int m_loads = 0;
    quint64 m_generation = 0;
    quint64 m_loadedAt = 0;
};

namespace sharedvalue {

template<typename T>
QJsonValue toJson(const T &value)
{
    if constexpr (requires { value.toJson(); })
        return value.toJson();
    else if constexpr (std::is_arithmetic_v<T>)
        return QJsonValue(static_cast<double>(value));
    else if constexpr (std::is_same_v<T, QString>)
        return value;
    else
        return QJsonValue(QJsonValue::Undefined); // records without a row form
}

template<typename T>
QJsonValue toJson(const std::optional<T> &value)
{
    return value ? toJson(*value) : QJsonValue(QJsonValue::Null);
}

template<typename T>
QJsonValue toJson(const QList<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(toJson(value));
    return array;
}

} // namespace sharedvalue

// A cached list of values of type T (a QList of records, one optional
// record, a count).
template<typename T>
class AsyncList : public SharedList
{
public:
    using SharedList::SharedList;

    // The current value, loading it first when it was never loaded or was
    // invalidated (a list read from the store is then current on return; one
    // read from the server still holds its last value until the answer).
    // Before any successful load: T().
    const T &value()
    {
        ensure();
        return m_value;
    }
    // The held value, without loading.
    const T &current() const { return m_value; }
    // value(), but while a value read elsewhere is on its way the held one
    // (changed() follows when it arrives): for what only shows the list.
    const T &valueOrHeld() { return arriving() ? m_value : value(); }

    // The value read elsewhere for awaitArrival()'s `generation`, when the
    // store's change counter was `readAt` before the read. False when it
    // was dropped.
    bool arrive(quint64 generation, T value, quint64 readAt)
    {
        if (!takeArrival(generation))
            return false;
        m_value = std::move(value);
        arrived(generation, readAt);
        return true;
    }

    QJsonValue toJson() const override { return sharedvalue::toJson(m_value); }

protected:
    // The end of a successful load; an outdated one changes nothing.
    void store(quint64 generation, T value, quint64 changeCounter)
    {
        if (!isCurrent(generation))
            return;
        m_value = std::move(value);
        finish(generation, changeCounter);
    }

    // The held value, for a load that patches it in place.
    T &held() { return m_value; }

private:
    T m_value{};
};

// A list computed on this thread by a function (a read of the store, or a
// value made from other lists). A function that throws puts the list into
// its failed state with the error's text; the last value stays.
template<typename T>
class ComputedList : public AsyncList<T>
{
public:
    // `counter` reports the store's change counter after a load.
    ComputedList(QString name, QStringList tables, std::function<T()> compute, std::function<quint64()> counter,
                 QObject *parent = nullptr)
        : AsyncList<T>(std::move(name), std::move(tables), parent), m_compute(std::move(compute)),
          m_counter(std::move(counter))
    {
    }

protected:
    void startLoad(quint64 generation) override
    {
        try {
            T value = m_compute();
            this->store(generation, std::move(value), m_counter ? m_counter() : 0);
        } catch (const std::exception &error) {
            this->fail(generation, QString::fromUtf8(error.what()));
        } catch (...) {
            this->fail(generation, QStringLiteral("Unknown error"));
        }
    }

private:
    std::function<T()> m_compute;
    std::function<quint64()> m_counter;
};

// A value that screens set; starts as none.
class PlainValue : public SharedValue
{
    Q_OBJECT
public:
    using SharedValue::SharedValue;

    const std::optional<QString> &value() const { return m_value; }
    // Emits changed() only when the value differs.
    void set(const std::optional<QString> &value);

private:
    std::optional<QString> m_value;
};
