#pragma once

// The machine's speech recogniser, behind one small layer as the file
// dialogs and the launcher are (platform_services.h), so that tests answer
// in its place. This desktop build offers no listening: screens that speak
// of a microphone take typed text and only ever ask the recogniser to stop,
// which is harmless when nothing listens.
//
//     if (!platform::speech().available())
//         TovraToast::show(this, QStringLiteral("Microphone not available. Use text input."), ToastType::Info);
//     platform::speech().stop();

#include <memory>

namespace platform {

class SpeechRecognizer
{
public:
    virtual ~SpeechRecognizer() = default;
    // Whether listening is offered on this computer.
    virtual bool available() = 0;
    // Stops listening; nothing happens when nothing listens.
    virtual void stop() = 0;
};

// The one in use: this machine's (never available), unless another was set.
SpeechRecognizer &speech();
// Replace it (tests); null restores this machine's.
void setSpeech(std::unique_ptr<SpeechRecognizer> recognizer);

} // namespace platform
