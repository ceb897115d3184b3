pragma Singleton
import QtQuick

// The colours of the floating menus. The menu stands on Qt alone, so it takes
// light or dark from the application's palette; an application with a theme
// of its own sets `dark` (and any colour) to match it.
QtObject {
    property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    property bool dark: palette.window.hslLightness < 0.5

    property color background: dark ? "#2b2c31" : "#ffffff"
    property color border: dark ? "#2effffff" : "#1f000000"
    property color text: dark ? "#ececf0" : "#1c1c21"
    property color secondaryText: dark ? "#a9abb5" : "#5d5f69"
    property color divider: dark ? "#1fffffff" : "#1a000000"
    property color shadow: dark ? "#73000000" : "#2e000000"
    property font font: Qt.font({ pixelSize: 13 })
}
