import QtQuick
import Velmora.Mockups

// The keyboard-settings study.
KeyboardSettingsMockup {}
