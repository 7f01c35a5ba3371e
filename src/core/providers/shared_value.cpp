#include "core/providers/shared_value.h"

#include <QMetaMethod>

bool SharedValue::isWatched() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&SharedValue::changed);
    return isSignalConnected(signal);
}

SharedList::SharedList(QString name, QStringList tables, QObject *parent)
    : SharedValue(parent), m_name(std::move(name)), m_tables(std::move(tables))
{
}

SharedList::~SharedList() = default;

void SharedList::ensure()
{
    if (m_checkAtRead) {
        // The first read of a value that arrived: a write since its read
        // (with no refresh after it) is read in now, as a first load would.
        m_checkAtRead = false;
        if (!m_stale && m_changeCheck && m_changeCheck(m_tables, m_loadedAt))
            markStale(true);
    }
    if (m_arriving) {
        // Wanted now: read here; what arrives later is dropped.
        m_arriving = false;
        m_stale = true;
        m_rowsOnly = false;
    }
    if (!m_stale)
        return;
    m_stale = false;
    const quint64 generation = ++m_generation;
    ++m_loads;
    const LoadStatus before = m_status;
    m_patching = m_rowsOnly && m_hasValue && before == LoadStatus::loaded;
    m_rowsOnly = false;
    m_status = LoadStatus::loading;
    // A list read while this one computes (one it is made from) announces
    // its new value meanwhile: this load already sees it.
    m_inLoad = true;
    try {
        startLoad(generation);
    } catch (...) {
        m_inLoad = false;
        m_patching = false;
        throw;
    }
    m_inLoad = false;
    m_patching = false;
    // A load that is still running (a server request) shows as loading, with
    // the last value kept; one that ended already has announced itself.
    if (generation == m_generation && m_status == LoadStatus::loading && before != LoadStatus::loading)
        emit changed();
}

void SharedList::invalidate()
{
    markStale(false);
}

void SharedList::invalidateRows()
{
    markStale(true);
}

void SharedList::markStale(bool rowsOnly)
{
    if (m_inLoad)
        return;
    const bool wasArriving = m_arriving;
    if (m_arriving) {
        // What is on its way is out of date already: dropped.
        m_arriving = false;
        m_stale = true;
        rowsOnly = false;
    }
    // Once anything else made it stale, the next load reads whole.
    m_rowsOnly = rowsOnly && (m_stale ? m_rowsOnly : true);
    m_stale = true;
    if (!m_reloadQueued && isWatched()) {
        m_reloadQueued = true;
        QMetaObject::invokeMethod(this, &SharedList::reloadIfWatched, Qt::QueuedConnection);
    }
    // Whoever waited for the arrival is told it is not coming: the list
    // loads when read.
    if (wasArriving)
        emit changed();
}

quint64 SharedList::awaitArrival()
{
    const LoadStatus before = m_status;
    m_arriving = true;
    m_stale = false;
    m_rowsOnly = false;
    m_checkAtRead = false;
    m_status = LoadStatus::loading;
    const quint64 generation = ++m_generation;
    if (before != LoadStatus::loading)
        emit changed();
    return generation;
}

bool SharedList::takeArrival(quint64 generation)
{
    if (!m_arriving || !isCurrent(generation))
        return false;
    m_arriving = false;
    onArrival();
    return true;
}

void SharedList::arrived(quint64 generation, quint64 readAt)
{
    m_hasValue = true;
    m_status = LoadStatus::loaded;
    m_loadedAt = readAt;
    m_error.clear();
    if (m_changeCheck && m_changeCheck(m_tables, readAt)) {
        // Written since the read: loaded again before anyone is told (a
        // list that can reads only the rows written).
        m_stale = true;
        m_rowsOnly = true;
        m_announce = true;
        ensure();
    } else {
        finish(generation, readAt);
    }
    // Not read by anyone yet: its first read looks at the tables once more.
    checkAtFirstRead();
}

void SharedList::arrivalFailed(quint64 generation)
{
    if (!m_arriving || !isCurrent(generation))
        return;
    markStale(false); // tells whoever waits
}

void SharedList::reloadIfWatched()
{
    m_reloadQueued = false;
    if (isWatched())
        ensure();
}

void SharedList::finish(quint64 generation, quint64 changeCounter)
{
    if (!isCurrent(generation))
        return;
    m_status = LoadStatus::loaded;
    m_hasValue = true;
    m_error.clear();
    m_loadedAt = changeCounter;
    m_announce = false;
    emit changed();
}

void SharedList::finishUnchanged(quint64 generation, quint64 changeCounter)
{
    if (!isCurrent(generation))
        return;
    m_status = LoadStatus::loaded;
    m_loadedAt = changeCounter;
    if (m_announce) {
        // The value that arrived is new to everyone, however little the
        // rows read again changed it.
        m_announce = false;
        emit changed();
    }
}

void SharedList::fail(quint64 generation, const QString &error)
{
    if (!isCurrent(generation))
        return;
    m_status = LoadStatus::failed;
    m_error = error;
    m_announce = false;
    emit changed();
}

void PlainValue::set(const std::optional<QString> &value)
{
    if (m_value == value)
        return;
    m_value = value;
    emit changed();
}
