#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// One line of the audit log: who did what to which thing, where and when.
struct AuditLogEntry
{
    QString id;
    QString bizId;
    std::optional<QString> locationId;
    QString actorId;
    QString actorName = QStringLiteral("Unknown");
    QString action; // the action key given by the writing operation
    QString entityType;
    std::optional<QString> entityName;
    std::optional<QString> detail; // a readable sentence
    DateTime createdAt;

    static AuditLogEntry fromJson(const QJsonObject &json);

    static AuditLogEntry fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};
