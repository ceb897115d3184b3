import QtQuick
import Velmora.Theme

// A tool's output: one line fading out towards its bottom edge until it is
// clicked, then the whole text; a second click folds it again.
Item {
    id: root

    property string text
    property font font: Theme.subheadline
    property bool toggled: false

    // As high as what shows: folded, the one line.
    implicitHeight: label.height + 20
    implicitWidth: label.implicitWidth + 20

    TextEdit {
        id: label
        objectName: "outputText"
        x: 10
        y: 10
        width: root.width - 20
        height: root.toggled ? implicitHeight : Math.min(implicitHeight, lineHeight)
        readonly property real lineHeight: fontMetrics.lineSpacing + 2
        clip: true
        readOnly: true
        selectByMouse: root.toggled
        text: root.text
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font: root.font
        color: Theme.textPrimary
        selectionColor: Theme.selection
        FontMetrics { id: fontMetrics; font: root.font }
    }

    // The fade of the folded line: towards the background at its bottom.
    Rectangle {
        visible: !root.toggled
        x: label.x
        width: label.width
        y: label.y
        height: label.height
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.45; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(Theme.secondaryBackground.r, Theme.secondaryBackground.g,
                                                         Theme.secondaryBackground.b, 0.85) }
        }
    }

    // In the Tab order; Space and Return press it.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.toggled ? qsTr("Fold Output") : qsTr("Unfold Output")
    Accessible.onPressAction: root.toggled = !root.toggled
    TapHandler {
        objectName: "outputToggle"
        onTapped: root.toggled = !root.toggled
    }
}
