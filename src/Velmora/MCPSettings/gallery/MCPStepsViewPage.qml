import QtQuick
import Velmora.MCPSettings

// The setup help as its sheet shows it.
MCPStepsView {
    implicitWidth: 520
    implicitHeight: 600
}
