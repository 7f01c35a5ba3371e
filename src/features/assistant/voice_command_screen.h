#pragma once

// "/voice": everyday business events recorded from one typed sentence (a
// sale, a restock, an expense, an agent transaction, a debtor's payment).
// The sentence is read (CommandRecorder::parse), shown for confirmation and
// recorded only on "✓ Yes, Record". The microphone is there, but this
// desktop build does not listen: tapping it points to the text field.

#include "core/router/router.h"
#include "features/assistant/command_recorder.h"

#include <QWidget>

#include <optional>

class AppButton;
class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
class ScreenPage;
class SharedData;

enum class VoiceState { idle, listening, processing, confirm, notUnderstood };

class VoiceCommandScreen : public QWidget
{
    Q_OBJECT
public:
    explicit VoiceCommandScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~VoiceCommandScreen() override;

    VoiceState state() const { return m_state; }
    const std::optional<ParsedCommand> &command() const { return m_command; }
    bool saving() const { return m_saving; }

    // The field's submit: a blank text does nothing.
    void processText(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void processTranscript(const QString &text);
    void confirm();
    void reset();
    void tapMicrophone();
    void setState(VoiceState state);
    void showState();

    SharedData &m_data;
    CommandRecorder m_recorder;
    ScreenPage *m_page = nullptr;
    QAbstractButton *m_mic = nullptr;
    QVariantAnimation *m_pulse = nullptr;
    QLabel *m_status = nullptr;
    QFrame *m_card = nullptr;
    QLabel *m_intentText = nullptr;
    QLabel *m_stockText = nullptr;
    QWidget *m_buttons = nullptr;
    AppButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    QWidget *m_notUnderstood = nullptr;
    QLineEdit *m_input = nullptr;
    VoiceState m_state = VoiceState::idle;
    std::optional<ParsedCommand> m_command;
    bool m_saving = false;
};
