import QtQuick
import Velmora.Sheets

// Closes whatever app-wide sheet is shown.
CloseButton {
    objectName: "dismissGlobalSheetButton"
    onClicked: GlobalSheet.dismiss()
}
