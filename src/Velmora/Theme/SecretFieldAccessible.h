#pragma once

// What assistive technologies get of a field that hides what is typed in it
// (an API key, a token, a password: a TextInput whose echoMode hides the
// text, or one that says it holds a secret with property bool holdsSecret):
// the field's name (its Accessible.name, else its fieldLabel, else its
// placeholder) and description, and its text as the screen shows it, one
// bullet per character. Its text can be set, inserted and deleted as any
// field's (a screen reader sets the key that way), never read back; the
// events that tell of a text set on it carry bullets too.
//
// Qt 6.4's own object for such a field hands the secret itself to anyone on
// the accessibility bus (the Text interface reads the real text), while its
// accessibility bridge blanks the field's name and description: a screen
// reader heard an unnamed field, and any program of the session could read
// the key. This object is an editable text without the password state (the
// state is what makes the bridge blank the name); what it reads is what is
// drawn.
//
// Installed once per process (setUpQmlEngine() does it).

namespace velmora {

void installSecretFieldAccessible();

} // namespace velmora
