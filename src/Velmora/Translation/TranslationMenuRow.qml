import QtQuick
import Velmora.Components

// A row of the translation menus: a language or a model (with a checkmark
// when chosen), or a quiet heading.
KitMenuItem {
    property string identifier
    property string providerId
    property bool heading: false

    header: heading
}
