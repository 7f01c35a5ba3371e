/*
 * Builds captioned text fields and corrects their capitals during typing. addLabelledField puts a
 * caption and a line edit into the caller's layout and passes the edit to capitaliseAsTyped, whose
 * handler lives as long as the edit.
 */
#include "features/accounts/accounts_fields.h"

#include "core/widgets/ui_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace accountsui {

void capitaliseAsTyped(QLineEdit *field, Capitalise mode)
{
    if (mode == Capitalise::none)
        return;
    // textEdited fires for the user's typing but not for setText, so the correction below does not
    // call this handler again.
    QObject::connect(field, &QLineEdit::textEdited, field, [field, mode](const QString &text) {
        QString capped = text;
        for (int i = 0; i < capped.size(); ++i) {
            if (!capped.at(i).isLower())
                continue;
            bool starts = i == 0;
            if (!starts && mode == Capitalise::words)
                starts = capped.at(i - 1).isSpace();
            if (!starts && mode == Capitalise::sentences) {
                // After ". ", "! " or "? ".
                int j = i - 1;
                while (j >= 0 && capped.at(j).isSpace())
                    --j;
                // j < i - 1 asks for a space after the mark: in "ok. yes" the y at 4 finds the
                // stop at 2 and is raised, in "a.b" the b is left.
                starts = j >= 0 && j < i - 1 && QStringLiteral(".!?").contains(capped.at(j));
            }
            if (starts)
                capped[i] = capped.at(i).toUpper();
        }
        if (capped != text) {
            // setText moves the cursor to the end, so its place is put back; the length has not
            // changed.
            const int at = field->cursorPosition();
            field->setText(capped);
            field->setCursorPosition(at);
        }
    });
}

QLineEdit *addLabelledField(QVBoxLayout *layout, QWidget *parent, const QString &label, const QString &objectName,
                            const QString &hint, Capitalise mode)
{
    layout->addWidget(ui::label(label, QStringLiteral("fieldLabel"), parent));
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    capitaliseAsTyped(field, mode);
    layout->addWidget(field);
    return field;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    return ui::label(text, QStringLiteral("accountsCaption"), parent);
}

} // namespace accountsui
