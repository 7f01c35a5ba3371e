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
    // Once anything else made it stale, the next load reads whole.
    m_rowsOnly = rowsOnly && (m_stale ? m_rowsOnly : true);
    m_stale = true;
    if (m_reloadQueued || !isWatched())
        return;
    m_reloadQueued = true;
    QMetaObject::invokeMethod(this, &SharedList::reloadIfWatched, Qt::QueuedConnection);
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
    emit changed();
}

void SharedList::finishUnchanged(quint64 generation, quint64 changeCounter)
{
    if (!isCurrent(generation))
        return;
    m_status = LoadStatus::loaded;
    m_loadedAt = changeCounter;
}

void SharedList::fail(quint64 generation, const QString &error)
{
    if (!isCurrent(generation))
        return;
    m_status = LoadStatus::failed;
    m_error = error;
    emit changed();
}

void PlainValue::set(const std::optional<QString> &value)
{
    if (m_value == value)
        return;
    m_value = value;
    emit changed();
}
