#pragma once

// The sheets that switch a feature module on or off: the service is asked
// first, then the business on this computer takes the new module list.
// Each opens with the business as the profile showed it and completes when
// it closes.

#include <QString>
#include <QStringList>

#include <QCoro/QCoroFwd>

#include "shared/models/business.h"
#include "core/widgets/bottom_sheet.h"

class QPushButton;
class SharedData;

class ModuleSheet : public BottomSheet
{
    Q_OBJECT
public:
    enum class Mode { Add, Remove };
    ModuleSheet(QWidget *from, SharedData &data, Mode mode, const Business &business);

    Mode mode() const { return m_mode; }
    // The modules listed, in order.
    const QStringList &keys() const { return m_keys; }
    // The module whose change is on its way; empty when none.
    const QString &busyKey() const { return m_busyKey; }
    // What a tap on the card of `key` does.
    void choose(const QString &key);

private:
    QCoro::Task<void> change(QString key);
    void setBusy(const QString &key);

    SharedData &m_data;
    Mode m_mode;
    Business m_business;
    QStringList m_keys;
    QString m_busyKey;
    QList<QPushButton *> m_cards;
    QList<QWidget *> m_arrows;
    QList<QWidget *> m_spinners;
};

QCoro::Task<void> showModuleSheet(QWidget *from, SharedData &data, ModuleSheet::Mode mode, Business business);
