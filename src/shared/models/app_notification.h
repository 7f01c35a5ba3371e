#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QString>

namespace jsonread {
class FieldSource;
}

// An in-app notification. Its id is chosen by whoever writes it, so that a
// repeated check can tell it has already notified.
struct AppNotification
{
    QString id;
    QString bizId;
    QString title;
    QString body;
    bool read = false;
    DateTime createdAt;

    static AppNotification fromJson(const QJsonObject &json);

    static AppNotification fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};
