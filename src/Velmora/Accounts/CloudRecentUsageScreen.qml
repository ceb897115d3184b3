import QtQuick
import Velmora.Accounts

// The cloud account's latest billed requests as a plain list: when, the
// prompt and completion units, the model and the tokens it cost.
CloudRecordList {
    implicitWidth: 560
    implicitHeight: 560
    grouped: false
    screenName: "CloudRecentUsageScreen"
    viewModel: CloudRecentUsageViewModel {}
}
