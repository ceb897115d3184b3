import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components
import Velmora.Translation

// A full list for choosing the source or the target language, shown in a
// sheet: automatic detection (source only), the recent languages and all
// enabled languages, or, while the search field holds text, the enabled
// languages whose name contains it. A pick changes the caller's value at
// once and closes a source list; a target list stays open until its close
// button. When it closes, the choice is stored and put at the front of the
// recent list of its side (by the rule of the language buttons).
Item {
    id: root

    property bool source: true
    property string selectedLanguageIdentifier
    property var recentLanguages: []
    property string searchText: ""

    // The list was closed; identifier and recent are what was stored.
    signal dismissed(string identifier, var recent)

    implicitWidth: 340
    implicitHeight: 520

    function pick(identifier) {
        root.selectedLanguageIdentifier = identifier
        if (root.source)
            root.close()
    }
    function close() {
        const recent = TranslationLanguages.select(root.source, root.selectedLanguageIdentifier, root.recentLanguages || [])
        root.recentLanguages = recent
        root.dismissed(root.selectedLanguageIdentifier, recent)
    }
    function matches(identifier) {
        return TranslationLanguages.name(identifier).toLocaleLowerCase().indexOf(root.searchText.toLocaleLowerCase()) >= 0
    }

    Rectangle { anchors.fill: parent; color: Theme.windowBackground }

    Item {
        id: bar
        width: parent.width
        height: 48
        Text {
            anchors.centerIn: parent
            text: root.source ? qsTr("Translate from") : qsTr("Translate to")
            textFormat: Text.PlainText
            font: Theme.headline
            color: Theme.textPrimary
        }
        PlainIconButton {
            objectName: "closeButton"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            symbol: "xmark.circle.fill"
            accessibilityLabel: qsTr("Close")
            onClicked: root.close()
        }
    }

    InputField {
        id: search
        objectName: "searchField"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.topMargin: 0
        placeholderText: qsTr("Search")
        text: root.searchText
        onTextChanged: root.searchText = text
    }

    ScrollView {
        anchors.top: search.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: availableWidth
        clip: true

        Column {
            width: parent.width
            bottomPadding: 12
            spacing: 0

            component Heading: Text {
                textFormat: Text.PlainText
                x: 20
                height: implicitHeight + 14
                verticalAlignment: Text.AlignBottom
                bottomPadding: 4
                font: Theme.footnote
                color: Theme.textSecondary
            }
            component Choice: AbstractButton {
                id: choice
                property string identifier
                width: parent ? parent.width : 0
                implicitHeight: 32
                Accessible.role: Accessible.RadioButton
                Accessible.name: label.text
                Accessible.checked: checkedNow
                readonly property bool checkedNow: root.selectedLanguageIdentifier === identifier
                onClicked: root.pick(identifier)
                background: Rectangle {
                    x: 8
                    width: parent.width - 16
                    radius: 6
                    color: choice.hovered ? Theme.fillQuaternary : "transparent"
                }
                contentItem: Item {
                    SymbolImage {
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        name: "checkmark"
                        size: 12
                        color: Theme.accentColor
                        opacity: choice.checkedNow ? 1 : 0
                    }
                    Text {
                        id: label
                        x: 40
                        width: parent.width - 52
                        anchors.verticalCenter: parent.verticalCenter
                        text: choice.identifier.length === 0 ? qsTr("Auto Detect") : TranslationLanguages.name(choice.identifier)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.body
                        color: Theme.textPrimary
                    }
                }
            }

            // While searching: only the matching enabled languages.
            Heading { visible: root.searchText.length > 0; text: qsTr("Search results") }
            Repeater {
                model: root.searchText.length > 0 ? TranslationLanguages.enabledLanguages.filter(id => root.matches(id)) : []
                Choice { required property string modelData; identifier: modelData }
            }

            Choice {
                objectName: "autoDetect"
                visible: root.source && root.searchText.length === 0
                identifier: ""
            }
            Heading {
                visible: root.searchText.length === 0 && (root.recentLanguages || []).length > 0
                text: qsTr("Recent")
            }
            Repeater {
                model: root.searchText.length === 0 ? (root.recentLanguages || []) : []
                Choice { required property string modelData; identifier: modelData }
            }
            Heading { visible: root.searchText.length === 0; text: qsTr("All languages") }
            Repeater {
                model: root.searchText.length === 0 ? TranslationLanguages.enabledLanguages : []
                Choice { required property string modelData; identifier: modelData }
            }
        }
    }
}
