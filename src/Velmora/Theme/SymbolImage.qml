import QtQuick
import Velmora.Theme

// A system symbol of the icon catalogue, tinted and drawn at `size` points
// (sharp at any device pixel ratio). Unknown names show a dashed "?" box.
Image {
    id: root

    property string name
    property color color: Theme.textPrimary
    property real size: 16

    width: size
    height: size
    sourceSize: Qt.size(size, size)
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: name.length > 0
            ? "image://symbol/" + encodeURIComponent(name) + "?color=" + String(root.color).substring(1)
            : ""
}
