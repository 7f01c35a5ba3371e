#pragma once

// Choosing one picture to upload: photo access first, then the file picker,
// then the file's bytes read off the interface thread. None when access is
// refused (its messages told the user why), the picker is cancelled or the
// file is empty.

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroFwd>

#include <optional>

class QWidget;

namespace marketingphoto {

struct Picked
{
    QByteArray bytes;
    QString fileName;
};

QCoro::Task<std::optional<Picked>> pick(QWidget *from);

} // namespace marketingphoto
