import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.PreviewSupport
import Velmora.Components
import MorphMenu

// A model of the input-bar model menu: a checkmark while it is the chosen one
// (an empty 20 points otherwise), its name, "brain" when it reasons and
// "globe" when it searches (by the built-in capability rules for the cloud;
// unknown counts as no), and its price label.
MorphMenuItem {
    id: root

    property bool selected: false
    property string modelId
    property string price

    readonly property bool reasons: Preview.supports("cloud", modelId, "reasoning")
    readonly property bool searches: Preview.supports("cloud", modelId, "search")
                                     || Preview.supports("cloud", modelId, "server_search")

    RowLayout {
        spacing: 8
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        Item {
            implicitWidth: 20
            implicitHeight: 10
            SymbolImage { anchors.centerIn: parent; visible: root.selected; name: "checkmark"; size: 12; color: MorphMenuStyle.text }
        }
        Text { textFormat: Text.PlainText; text: ModelBadges.displayName(root.modelId); font: MorphMenuStyle.font; color: MorphMenuStyle.text }
        SymbolImage { objectName: "reasoningMark"; visible: root.reasons; name: "brain"; size: 12; color: MorphMenuStyle.secondaryText }
        SymbolImage { objectName: "searchMark"; visible: root.searches; name: "globe"; size: 13; color: MorphMenuStyle.secondaryText }
        Item { Layout.fillWidth: true; implicitWidth: 16 }
        Text {
            visible: root.price.length > 0
            text: root.price
            textFormat: Text.PlainText
            font: Theme.monoFont(Theme.subheadline.pixelSize)
            color: MorphMenuStyle.secondaryText
        }
    }
}
