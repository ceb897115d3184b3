import QtQuick
import Velmora.Theme
import Velmora.Mockups

// The quick-access settings study.
Rectangle {
    implicitWidth: form.implicitWidth
    implicitHeight: form.implicitHeight
    color: Theme.windowBackground
    QuickAccessSettingsMockup { id: form; width: implicitWidth; height: implicitHeight }
}
