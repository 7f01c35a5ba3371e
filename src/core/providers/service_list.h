#pragma once

// The general kind of shared list read from the service, and the way an
// area adds one of its own (SharedData::areaList) without a slot in the
// container's own table:
//
//     auto &leads = data.areaList<ServiceList<QList<Lead>>>(QStringLiteral("marketing.leads"), [&data] {
//         return std::make_unique<ServiceList<QList<Lead>>>(
//             QStringLiteral("leads"), nullptr, recordsOf<Lead>([&data] { return data.api().fetchLeads(); }));
//     });
//
// Include it only where such a list is made: it brings QCoro in.

#include "core/providers/shared_value.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <exception>
#include <functional>
#include <utility>

// A value read from the service by `fetch` (a coroutine giving the value).
// Without `applies` (or when it answers false) the list holds V() and asks
// nothing. A failure puts the list into its failed state with the text
// `describe` gives for it (the exception's own text without one).
template<typename V>
class ServiceList final : public AsyncList<V>
{
public:
    using Fetch = std::function<QCoro::Task<V>()>;
    using Describe = std::function<QString(std::exception_ptr)>;

    ServiceList(QString name, std::function<bool()> applies, Fetch fetch, Describe describe = {})
        : AsyncList<V>(std::move(name), {}), m_applies(std::move(applies)), m_fetch(std::move(fetch)),
          m_describe(std::move(describe))
    {
    }

protected:
    void startLoad(quint64 generation) override
    {
        bool applies = !m_applies;
        try {
            if (m_applies)
                applies = m_applies();
        } catch (...) {
        }
        if (!applies) {
            this->store(generation, V(), 0);
            return;
        }
        try {
            awaitAnswer(QPointer<ServiceList>(this), generation, m_fetch());
        } catch (...) {
            this->fail(generation, describe(std::current_exception()));
        }
    }

private:
    QString describe(std::exception_ptr error) const
    {
        if (m_describe) {
            try {
                return m_describe(error);
            } catch (...) {
            }
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &failure) {
            return QString::fromUtf8(failure.what());
        } catch (...) {
        }
        return QStringLiteral("Unknown error");
    }

    static QCoro::Task<> awaitAnswer(QPointer<ServiceList> self, quint64 generation, QCoro::Task<V> answer)
    {
        V value{};
        std::exception_ptr error;
        try {
            value = co_await answer;
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return; // the container went away meanwhile
        if (error)
            self->fail(generation, self->describe(error));
        else
            self->store(generation, std::move(value), 0);
    }

    std::function<bool()> m_applies;
    Fetch m_fetch;
    Describe m_describe;
};

namespace servicelist {

template<typename T>
QCoro::Task<QList<T>> readRecords(QCoro::Task<QList<QJsonObject>> answer)
{
    const QList<QJsonObject> objects = co_await answer;
    QList<T> rows;
    rows.reserve(objects.size());
    for (const QJsonObject &object : objects)
        rows.append(T::fromJson(object)); // a wrong value fails the whole list
    co_return rows;
}

template<typename T>
QCoro::Task<T> readRecord(QCoro::Task<QJsonObject> answer)
{
    const QJsonObject object = co_await answer;
    co_return T::fromJson(object);
}

} // namespace servicelist

// A fetch of a list of objects whose every object is read with T::fromJson.
template<typename T>
std::function<QCoro::Task<QList<T>>()> recordsOf(std::function<QCoro::Task<QList<QJsonObject>>()> fetch)
{
    return [fetch = std::move(fetch)] { return servicelist::readRecords<T>(fetch()); };
}

// A fetch of one object read with T::fromJson.
template<typename T>
std::function<QCoro::Task<T>()> recordOf(std::function<QCoro::Task<QJsonObject>()> fetch)
{
    return [fetch = std::move(fetch)] { return servicelist::readRecord<T>(fetch()); };
}
