import QtQuick
import Velmora.Sheets
import Velmora.Theme
import Velmora.ChatInputBar

// The attach button: chooses image files for the next message.
BottomBarPlainButton {
    id: root

    required property BottomBarModel model

    objectName: "imagePick"
    symbol: "photo.badge.plus"
    symbolSize: 17
    // The symbol's own width: the text above starts where it starts.
    implicitWidth: symbolSize
    tint: Theme.textPrimary
    Accessible.name: qsTr("Choose Image")
    onClicked: model.chooseImages()

    // Made the first time a chosen image cannot be used.
    AlertOnDemand {
        alertName: "imageAlert"
        title: root.model.imageErrorMessage
        shown: root.model.showImageError
        onClosed: if (root.model.showImageError) root.model.dismissImageError()
    }
}
