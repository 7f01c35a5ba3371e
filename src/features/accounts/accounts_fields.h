#pragma once

// Small pieces the accounts area's sheets and screens share: a labelled
// text field that capitalises as its form asks, and a caption.

#include <QString>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace accountsui {

enum class Capitalise { none, words, sentences };

// Capitalises what is typed into `field`: each word's first letter, or the
// first letter of each sentence.
void capitaliseAsTyped(QLineEdit *field, Capitalise mode);

// A caption (object name "fieldLabel") over a field named `objectName`
// with `hint` as its example text, both added to `layout`.
QLineEdit *addLabelledField(QVBoxLayout *layout, QWidget *parent, const QString &label, const QString &objectName,
                            const QString &hint, Capitalise mode);

// A small upper-case caption ("EXPENSE CATEGORY").
QLabel *caption(const QString &text, QWidget *parent);

} // namespace accountsui
