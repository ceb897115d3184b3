#pragma once

// Lets the conversation's message store render the Markdown of stored
// replies into the message views' cache before their rows are shown, so that
// a page appears (and an older page is inserted above) at its final height.

namespace velmora {

// Registers the renderer once; later calls do nothing. Main thread.
void installMessagePrerendering();

} // namespace velmora
