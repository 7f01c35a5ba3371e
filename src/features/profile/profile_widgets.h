#pragma once

// Small pieces the profile screen and its cards share: a white card with a
// header row, a grey note, an outlined button, and a centred dialog with a
// title, scrolling text and "OK".

#include <QFrame>
#include <QString>

#include <QCoro/QCoroFwd>

class QHBoxLayout;
class QLabel;
class AppButton;
class QVBoxLayout;
class QWidget;

namespace profileui {

// A white card (#profileCard) with its column layout.
QFrame *card(QWidget *parent, QVBoxLayout **layout);
// "<emoji>  <title>" at the left of a header row; the caller adds the right end.
QHBoxLayout *headerRow(const QString &emoji, const QString &title, QWidget *parent);
QLabel *note(const QString &text, QWidget *parent);
// A full-width outlined button of the given height (with AppButton's
// loading ring).
AppButton *outlineButton(const QString &text, int height, QWidget *parent);
// Sets the `tone` property ("pending", "ok", "muted") a style rule colours by.
void setTone(QLabel *label, const char *tone);

// A centred dialog: the title, the text (scrollable) and one button "OK".
QCoro::Task<void> showTextDialog(QWidget *from, const QString &title, const QString &text);
// The same dialog with a second button, `action`, beside "OK" (named
// "dialogAction"); true when it was pressed.
QCoro::Task<bool> showTextDialogWithAction(QWidget *from, const QString &title, const QString &text,
                                           const QString &action);

} // namespace profileui
