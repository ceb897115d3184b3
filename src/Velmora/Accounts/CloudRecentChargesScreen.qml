import QtQuick
import Velmora.Accounts

// The cloud account's latest charges, one card of rows: when, the units in
// and out, the model and what it cost. Loaded once, when first shown.
CloudRecordList {
    id: root
    property string navigationTitle: viewModel.state === "loaded" ? qsTr("Recent Usages") : ""
    implicitWidth: 560
    implicitHeight: 560
    screenName: "CloudRecentChargesScreen"
    viewModel: CloudRecentChargesViewModel {}
}
