import QtQuick
import Velmora.Theme
import Velmora.Sheets

// A button that asks first: pressing it queues `message` in its own
// confirmation queue; `confirmed` is emitted only after the user confirms.
// `destructive` is the button's own role (drawn in red); the alert's
// "Confirm" is destructive whatever the button's role.
DialogButton {
    id: root

    property string message

    signal confirmed()

    font: Theme.body
    onClicked: confirmView.provider.ask(root.message, () => root.confirmed())

    ConfirmProviderView { id: confirmView }
}
