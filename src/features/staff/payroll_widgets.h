#pragma once

// Small pieces the payroll pages share: labels, the label–value rows of a
// figures panel, a money field and a dialog with several answers.

#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QPair>
#include <QString>

class AffixField;
class QFrame;
class QLabel;
class QVBoxLayout;

namespace payrollui {

// A word-wrapped label named `objectName`.
QLabel *label(const QString &text, const QString &objectName, QWidget *parent);
// A label–value row of a figures panel; kind "total" is bold.
void addFigure(QVBoxLayout *panel, const QString &label, const QString &value, const QString &kind = QString());
// A thin line across a figures panel.
void addDivider(QVBoxLayout *panel);
// A grey rounded panel; *rows is where its rows go.
QFrame *figuresPanel(QWidget *parent, QVBoxLayout **rows);
// An amount field with a prefix or suffix that takes digits, commas and a
// decimal point (read with staff::amountFromField).
AffixField *amountField(const QString &objectName, const QString &hint, const QString &prefix,
                        const QString &suffix, QWidget *parent);

// A centred dialog with a title, a message and one button per answer, in
// order; the last is the raised one Enter presses. Answers the chosen key,
// or an empty text when closed otherwise.
class ChoiceDialog : public BottomSheet
{
    Q_OBJECT
public:
    ChoiceDialog(QWidget *from, const QString &title, const QString &message,
                 const QList<QPair<QString, QString>> &answers);
    QString answer() const { return m_answer; }

private:
    QString m_answer;
};

QCoro::Task<QString> askChoice(QWidget *from, QString title, QString message, QList<QPair<QString, QString>> answers);

} // namespace payrollui
