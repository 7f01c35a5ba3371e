/*
 * Keeps one recogniser for the whole program and hands it out by reference, making the silent
 * default on the first call that finds none.
 */
#include "core/widgets/speech_service.h"

namespace platform {
namespace {

class MachineSpeech : public SpeechRecognizer
{
public:
    bool available() override { return false; }
    void stop() override {}
};

std::unique_ptr<SpeechRecognizer> &installedSpeech()
{
    static std::unique_ptr<SpeechRecognizer> recognizer;
    return recognizer;
}

} // namespace

SpeechRecognizer &speech()
{
    auto &recognizer = installedSpeech();
    if (!recognizer)
        recognizer = std::make_unique<MachineSpeech>();
    return *recognizer;
}

void setSpeech(std::unique_ptr<SpeechRecognizer> recognizer)
{
    // Destroys the recogniser held before, so a reference taken earlier from speech() must not be
    // used again.
    installedSpeech() = std::move(recognizer);
}

} // namespace platform
