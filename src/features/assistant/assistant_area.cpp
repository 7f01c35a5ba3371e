/*
 * Adds the assistant's style rules and ties the two routes to functions that build a new screen
 * whenever the router calls them.
 */
#include "core/router/router.h"
#include "features/assistant/chat_screen.h"
#include "features/assistant/voice_command_screen.h"
#include "features/screens.h"

// The assistant chat and the typed commands.
void registerAssistantArea(Router &router)
{
    registerAssistantStyles();
    router.setScreen(QStringLiteral("/chat"), [](const ScreenArgs &args) { return new ChatScreen(args); });
    router.setScreen(QStringLiteral("/voice"), [](const ScreenArgs &args) { return new VoiceCommandScreen(args); });
}
