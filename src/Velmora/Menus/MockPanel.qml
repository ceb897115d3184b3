import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// A panel of menu rows on the bar material, rounded by 12 points.
MaterialSurface {
    default property alias rows: column.data
    property real fixedWidth: -1

    material: "bar"
    radius: 12
    hairline: true
    implicitWidth: fixedWidth > 0 ? fixedWidth : column.implicitWidth + 32
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 5
    }
}
