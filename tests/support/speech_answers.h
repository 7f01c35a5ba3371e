#pragma once

// The tests' speech recogniser: says whether listening is offered and
// counts the requests to stop. Installed for the life of the object, the
// machine's restored after it.
//
//     SpeechAnswers speech;
//     ... the screen closes ...
//     QVERIFY(speech.stops > 0);

#include "core/widgets/speech_service.h"

#include <memory>

class SpeechAnswers
{
public:
    bool available = false;
    int stops = 0;

    SpeechAnswers() { platform::setSpeech(std::make_unique<Recognizer>(this)); }
    ~SpeechAnswers() { platform::setSpeech(nullptr); }
    SpeechAnswers(const SpeechAnswers &) = delete;
    SpeechAnswers &operator=(const SpeechAnswers &) = delete;

private:
    class Recognizer : public platform::SpeechRecognizer
    {
    public:
        explicit Recognizer(SpeechAnswers *owner) : m_owner(owner) {}
        bool available() override { return m_owner->available; }
        void stop() override { ++m_owner->stops; }

    private:
        SpeechAnswers *m_owner;
    };
};
