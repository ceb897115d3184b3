import QtQuick

// One row of labels, stringPadding apart, in the order of texts.
Row {
    property var texts: []
    property real stringPadding: 10

    spacing: stringPadding

    Repeater {
        model: parent.texts
        BackgroundedText { required property string modelData; text: modelData }
    }
}
