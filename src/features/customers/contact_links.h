#pragma once

// Opening a chat or a call with a person through the machine's launcher
// (platform::launcher(), which tests answer). Nothing is recorded, and a
// link the machine cannot open shows nothing.

#include <QString>

// WhatsApp's click-to-chat link for the phone (international form) with
// `message` ready to send. Whether the launcher took it.
bool launchWhatsApp(const QString &phone, const QString &message);

// A "tel:" link with the phone as written.
bool launchCall(const QString &phone);
