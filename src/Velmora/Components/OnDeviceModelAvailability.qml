import QtQuick
import Velmora.Components

// One word on whether the system's on-device model can be used ("Available",
// "Not Eligible", "Not Enabled", "Model not ready" or "Unavailable"), in the
// surrounding style.
Text {
    textFormat: Text.PlainText
    text: ModelBadges.onDeviceAvailabilityText()
}
