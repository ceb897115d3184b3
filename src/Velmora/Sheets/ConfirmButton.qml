import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Sheets

// A button that asks first: pressing it queues `message` in its own
// confirmation queue; `confirmed` is emitted only after the user confirms.
Button {
    id: root

    property string message
    property bool destructive: false

    signal confirmed()

    font: Theme.body
    onClicked: confirmView.provider.ask(root.message, () => root.confirmed())

    ConfirmProviderView { id: confirmView }
}
