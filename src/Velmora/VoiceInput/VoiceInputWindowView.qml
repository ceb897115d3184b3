import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.VoiceInput

// What the dictation window shows: a close button, the microphone's level
// bars and the phase's control (stop while recording, the phase's symbol in a
// turning ring while the text is worked out, an orange mark after a failure),
// the newest recognized words under them, and a failure's alert with the
// buttons that fit it. A final text that did not land in the field (or could
// not be checked there) stays in full under the controls, with Copy, Retry
// (into the field focused now) and Close. A capsule while it shows only the
// controls.
Rectangle {
    id: root

    // The dictation shown (a VoiceInputState).
    required property var dictation
    property real windowPadding: 12
    property real buttonHeight: 24
    // Whether the failure's alert is open; it opens each time a new failure is set.
    property bool alertShown: false
    readonly property string phase: dictation ? dictation.phase : "recording"
    readonly property string transcript: dictation ? dictation.transcriptText : ""
    readonly property bool showsTranscript: phase === "transcripting" && transcript.length > 0
    // The final text when it did not land (or could not be checked): shown in full with Copy, Retry and Close.
    readonly property string heldText: dictation ? dictation.heldText : ""
    readonly property bool showsHeldText: heldText.length > 0
    readonly property bool showsAlert: alertShown && dictation && dictation.hasError

    // On the accessibility bus: the window's phase and text in words.
    Accessible.role: Accessible.Dialog
    Accessible.name: qsTr("Dictation")
    Accessible.description: dictation ? dictation.statusText : ""

    implicitWidth: content.implicitWidth + 2 * windowPadding
    implicitHeight: content.implicitHeight + 2 * windowPadding
    radius: transcript.length > 0 || showsHeldText || showsAlert ? 20 : (2 * windowPadding + buttonHeight) / 2
    color: Theme.textBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    Behavior on radius { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

    Connections {
        target: root.dictation
        function onErrorChanged() {
            if (root.dictation.hasError)
                root.alertShown = true
        }
    }

    // A symbol (or a letter) in the accent colour on a faint disc, as the
    // window's buttons and phase marks draw it.
    component SymbolDisc: Rectangle {
        id: disc
        property string symbol
        property string letter
        // The full size of the window's symbols; a smaller disc (inside a ring) draws its symbol larger.
        property real fullSize: 24
        implicitWidth: fullSize
        implicitHeight: fullSize
        radius: width / 2
        color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.2)
        SymbolImage {
            anchors.centerIn: parent
            visible: disc.letter.length === 0
            name: disc.symbol
            size: Math.round(disc.width * (disc.width < disc.fullSize ? 0.7 : 0.55))
            color: Theme.accentColor
        }
        Text {
            anchors.centerIn: parent
            visible: disc.letter.length > 0
            text: disc.letter
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(disc.width * 0.6)
            font.weight: Font.DemiBold
            color: Theme.accentColor
        }
    }

    ColumnLayout {
        id: content
        x: root.windowPadding
        y: root.windowPadding
        spacing: 15

        RowLayout {
            id: controls
            objectName: "controls"
            spacing: 20

            AbstractButtonDisc {
                objectName: "closeButton"
                symbol: "xmark"
                Accessible.name: qsTr("Close")
                onClicked: root.dictation.cancel()
            }

            GradientWaveformView {
                objectName: "levels"
                power: root.dictation && root.dictation.audioEngineState
                       ? root.dictation.audioEngineState.levels : null
                barHeight: 20
                minHeight: 3
            }

            Item {
                objectName: "phaseControl"
                implicitWidth: root.buttonHeight
                implicitHeight: root.buttonHeight

                AbstractButtonDisc {
                    objectName: "stopButton"
                    anchors.fill: parent
                    visible: root.phase === "recording"
                    symbol: "stop.fill"
                    Accessible.name: qsTr("Stop")
                    onClicked: root.dictation.stopRecording()
                }

                StrokeProgress {
                    objectName: "progressRing"
                    anchors.fill: parent
                    visible: root.phase === "uploading" || root.phase === "transcripting"
                             || root.phase === "translating"
                    strokeWidth: 2
                    padding: 2
                    strokeColor: Theme.textSecondary
                    progressColor: Theme.accentColor
                    SymbolDisc {
                        objectName: "phaseSymbol"
                        width: root.buttonHeight - 6
                        height: root.buttonHeight - 6
                        symbol: root.phase === "uploading" ? "arrow.up" : "character.bubble"
                        letter: root.phase === "transcripting" ? "A" : ""
                    }
                }

                SymbolImage {
                    objectName: "failureSymbol"
                    anchors.fill: parent
                    visible: root.phase === "error"
                    name: "info.circle.fill"
                    size: root.buttonHeight
                    color: Theme.warning
                }
            }
        }

        Text {
            objectName: "transcriptLine"
            visible: root.showsTranscript
            Layout.preferredWidth: controls.implicitWidth
            Layout.maximumWidth: controls.implicitWidth
            text: root.transcript
            textFormat: Text.PlainText
            elide: Text.ElideLeft
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            font: Theme.body
            color: Theme.textSecondary
        }

        ColumnLayout {
            objectName: "alert"
            visible: root.showsAlert
            spacing: 10
            Layout.maximumWidth: 312

            Text {
                objectName: "alertTitle"
                Layout.fillWidth: true
                Layout.maximumWidth: 312
                text: root.dictation ? root.dictation.errorTitle : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: Theme.headline
                color: Theme.textPrimary
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                DialogButton {
                    objectName: "openSettingsButton"
                    visible: root.dictation && root.dictation.isPermissionError
                    text: qsTr("Open Settings")
                    onClicked: {
                        root.alertShown = false
                        root.dictation.openSettings()
                    }
                }
                DialogButton {
                    objectName: "retryButton"
                    visible: root.dictation && root.dictation.canRetry
                    text: qsTr("Retry")
                    onClicked: {
                        root.alertShown = false
                        root.dictation.retry()
                    }
                }
                DialogButton {
                    objectName: "okButton"
                    prominent: true
                    text: qsTr("OK")
                    onClicked: {
                        root.alertShown = false
                        root.dictation.cancel()
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "heldPanel"
            visible: root.showsHeldText && !root.showsAlert
            spacing: 10
            Layout.preferredWidth: 312
            Layout.maximumWidth: 312

            Text {
                objectName: "heldMessage"
                Layout.preferredWidth: 312
                text: root.dictation ? root.dictation.heldMessage : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.body
                color: Theme.textSecondary
            }

            Rectangle {
                Layout.preferredWidth: 312
                Layout.preferredHeight: Math.min(heldTextView.implicitHeight, 140) + 16
                radius: 8
                color: Theme.secondaryBackground
                border.width: 1
                border.color: Theme.controlBorderColor

                Flickable {
                    id: heldScroll
                    anchors.fill: parent
                    anchors.margins: 8
                    clip: true
                    contentWidth: width
                    contentHeight: heldTextView.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds

                    TextEdit {
                        id: heldTextView
                        objectName: "heldText"
                        // The box's inner width, fixed: the text's height follows from it.
                        width: 312 - 16
                        text: root.heldText
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font: Theme.body
                        color: Theme.textPrimary
                        selectionColor: Theme.accentColor
                    }
                }
            }

            RowLayout {
                id: heldButtons
                property bool copied: false
                Layout.alignment: Qt.AlignRight
                spacing: 8
                DialogButton {
                    objectName: "copyButton"
                    text: heldButtons.copied ? qsTr("Copied") : qsTr("Copy")
                    onClicked: {
                        root.dictation.copyHeldText()
                        heldButtons.copied = true
                    }
                }
                DialogButton {
                    objectName: "retryDeliveryButton"
                    // Not where the field changed without showing the text: it may stand there.
                    visible: root.dictation ? root.dictation.canRetryDelivery : false
                    text: qsTr("Retry")
                    onClicked: root.dictation.retryDelivery()
                }
                DialogButton {
                    objectName: "closeHeldButton"
                    prominent: true
                    text: qsTr("Close")
                    onClicked: root.dictation.cancel()
                }
            }
        }
    }

    // A round button of the window: its symbol on a faint disc.
    component AbstractButtonDisc: MouseArea {
        id: discButton
        property string symbol
        implicitWidth: 24
        implicitHeight: 24
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        // In the Tab order; Space and Return press it.
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        // A click of the area without a pointer (the mouse argument is not read).
        Accessible.onPressAction: discButton.clicked(null)
        SymbolDisc {
            anchors.fill: parent
            symbol: discButton.symbol
            opacity: discButton.pressed ? 0.6 : 1
        }
    }
}
