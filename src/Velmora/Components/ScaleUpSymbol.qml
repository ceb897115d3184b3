import QtQuick
import Velmora.Theme
import Velmora.Components

// A symbol that stays scaled up while `active` is set and returns to its size
// when it is cleared.
SymbolImage {
    id: root

    property bool active: false

    scale: active ? 1.22 : 1.0
    Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutBack } }
}
