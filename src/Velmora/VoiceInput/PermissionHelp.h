#pragma once

// The voice-input help window (VoiceInputHelpWindow.qml): install() makes it
// what "Open Settings" of the dictation window, the accessibility row and the
// microphone row open; it is made on first use and raised after.

class QQmlEngine;

namespace velmora::PermissionHelp {

void install(QQmlEngine &engine);

} // namespace velmora::PermissionHelp
