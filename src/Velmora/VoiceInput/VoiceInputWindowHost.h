#pragma once

// Where the voice-input service shows a dictation: its floating window, which
// never takes the keyboard focus (the focused application keeps it and gets
// the text), 360 by 96, centred 160 points above the bottom of the screen with
// the pointer, on every workspace. QmlVoiceInputWindow is the real one.

class QWindow;

namespace velmora {

class VoiceInputState;

class VoiceInputWindowHost {
public:
    virtual ~VoiceInputWindowHost() = default;
    // Makes the window ahead of the first dictation, hidden, so that the first
    // press shows it as fast as later ones.
    virtual void prepare() {}
    // Shows the dictation; a window already shown stays where it is.
    virtual void show(VoiceInputState &state) = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
};

} // namespace velmora
