#pragma once

// Escape on an open sheet, and what came of it: the sheet closed at once,
// or it stayed open asking "Discard changes?".
//
//     QCOMPARE(discardask::afterEscape(sheet), discardask::asked);
//     QVERIFY(discardask::discard(sheet));
//
// Header-only; only tests that link the whole application include it.

#include "core/widgets/bottom_sheet.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/app_button.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace discardask {

inline const QString closed = QStringLiteral("closed at once");
inline const QString asked = QStringLiteral("asked \"Discard changes?\" and stayed open");

// The question shown over the sheet's window, or null.
inline ConfirmDialog *question(const BottomSheet *sheet)
{
    if (!sheet->parentWidget())
        return nullptr;
    for (ConfirmDialog *dialog : sheet->parentWidget()->findChildren<ConfirmDialog *>())
        if (dialog->isOpen())
            return dialog;
    return nullptr;
}

// Presses Escape where the keys are (on the sheet when nothing has them)
// and says what the sheet did.
inline QString afterEscape(BottomSheet *sheet)
{
    QWidget *keys = QApplication::focusWidget();
    QTest::keyClick(keys ? keys : sheet, Qt::Key_Escape);
    ConfirmDialog *ask = nullptr;
    (void)QTest::qWaitFor([&] { return !sheet->isOpen() || (ask = question(sheet)); }, 3000);
    if (!sheet->isOpen())
        return ask ? QStringLiteral("closed, though it asked") : closed;
    if (!ask)
        return QStringLiteral("stayed open without asking");
    const auto *title = ask->findChild<QLabel *>(QStringLiteral("dialogTitle"));
    if (!title || title->text() != QLatin1String("Discard changes?") || !sheet->isAskingToDiscard())
        return QStringLiteral("asked something else: ") + (title ? title->text() : QString());
    return asked;
}

// Answers "Discard" to the question; true when the sheet then closed.
inline bool discard(BottomSheet *sheet)
{
    ConfirmDialog *ask = question(sheet);
    if (!ask)
        return false;
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    return QTest::qWaitFor([sheet] { return !sheet->isOpen(); }, 3000);
}

} // namespace discardask
