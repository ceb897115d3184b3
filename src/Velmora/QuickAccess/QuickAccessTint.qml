import QtQuick
import Velmora.Theme

// The quick-access panel's boxes (the input, the answer, the tab capsule,
// the grammar cards): the secondary colour at a tenth of its strength.
Rectangle {
    radius: 12
    color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)
}
