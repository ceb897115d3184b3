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
// buttons that fit it. A capsule while it shows only the controls.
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

    implicitWidth: content.implicitWidth + 2 * windowPadding
    implicitHeight: content.implicitHeight + 2 * windowPadding
    radius: transcript.length > 0 ? 20 : (2 * windowPadding + buttonHeight) / 2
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
            visible: root.alertShown && root.dictation && root.dictation.hasError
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
    }

    // A round button of the window: its symbol on a faint disc.
    component AbstractButtonDisc: MouseArea {
        id: discButton
        property string symbol
        implicitWidth: 24
        implicitHeight: 24
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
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
