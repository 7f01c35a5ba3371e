#pragma once

#include "core/storage/background.h"

#include <QString>

#include <functional>

class AppDatabase;

// The push of a student. The service keeps a student whole, with its lists
// of payments and days present; two computers that each send their own list
// would undo each other's fees and marks. So a push that carries a list
// reads the student from the service just before it is sent and sends the
// service's lists with this computer's entries added (payments by their
// id, days by their date): what another computer added stays. A change of a
// student the service held (a map without "created_at": a form's or a fee's
// fields alone) that finds the student gone there was removed on another
// computer: nothing is sent, so the student is not made again, and it is
// settled here (AppDatabase::settleRemovedStudent).
struct StudentPush
{
    background::Send send;
    std::function<void(bool)> onOutcome;
};

StudentPush studentPush(AppDatabase &database, const QString &studentId);
