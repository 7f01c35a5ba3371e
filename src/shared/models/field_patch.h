#pragma once

#include <QJsonObject>
#include <QString>

#include <initializer_list>
#include <optional>

// The fields a form changed on a record: those whose value in the record's
// row form (toJson) differs between the copy the form opened with and the
// copy it saves. A save writes only these over the record as stored now,
// so a field the user left alone keeps the stored value, even when another
// computer changed it (and a pull brought that in) while the form was open.
//
//     const Location saved = FieldPatch::between(opened, edited)
//                                .only({"name", "address", "phone"})
//                                .over(stored);
//
// Or, in one step, as the store's save operations use it (see formSave).
class FieldPatch
{
public:
    using Keys = std::initializer_list<const char *>;

    FieldPatch() = default;
    // Every field of `edited` whose value differs from `opened`'s; a field
    // `edited` lacks counts as cleared (null).
    static FieldPatch between(const QJsonObject &opened, const QJsonObject &edited);
    template <class Record>
    static FieldPatch between(const Record &opened, const Record &edited)
    {
        return between(opened.toJson(), edited.toJson());
    }
    // Every field of `edited`: a form with no copy it opened with (a new
    // record) writes all it holds.
    static FieldPatch whole(const QJsonObject &edited);

    // The same patch with only these fields / without these fields.
    FieldPatch only(Keys keys) const;
    FieldPatch without(Keys keys) const;

    bool isEmpty() const { return m_fields.isEmpty(); }
    bool changes(const char *key) const { return m_fields.contains(QLatin1String(key)); }
    // The changed fields with their new values.
    const QJsonObject &fields() const { return m_fields; }

    // `stored` with the changed fields written over it.
    QJsonObject over(QJsonObject stored) const;
    template <class Record>
    Record over(const Record &stored) const
    {
        return Record::fromJson(over(stored.toJson()));
    }

private:
    explicit FieldPatch(QJsonObject fields) : m_fields(std::move(fields)) {}
    QJsonObject m_fields;
};

// What a form's save stores: `stored` with the fields of `formKeys` that the
// form changed from `opened` to `edited` (all of them when there is no
// opened copy). With nothing stored, `edited` itself.
template <class Record>
Record formSave(const std::optional<Record> &stored, const std::optional<Record> &opened, const Record &edited,
                FieldPatch::Keys formKeys)
{
    if (!stored)
        return edited;
    const FieldPatch patch = opened ? FieldPatch::between(*opened, edited) : FieldPatch::whole(edited.toJson());
    return patch.only(formKeys).over(*stored);
}
