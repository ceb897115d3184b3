import QtQuick
import Velmora.Theme
import Velmora.ChatInputBar
import Velmora.ChatInputBar.Gallery

// The input bar wide and narrow: writing with images attached and every
// answer setting on (tool menu open), recording (method menu open), a reply
// being generated, and a recording being transcribed.
Rectangle {
    id: page

    implicitWidth: 900
    implicitHeight: 920
    color: Theme.windowBackground

    InputBarSample { id: writing; text: "Plan a weekend in Lisbon with a day trip to Sintra"; images: 2; choices: true }
    InputBarSample { id: recording; phase: "recording"; choices: true }
    InputBarSample { id: generating; phase: "generating" }
    InputBarSample { id: transcribing; phase: "transcribing"; text: "Remember to" }

    component Caption: Text {
        textFormat: Text.PlainText
        font: Theme.subheadline
        color: Theme.textSecondary
    }

    Column {
        x: 32
        y: 28
        spacing: 10

        Caption { text: "Wide: text, two images, think, search and a tool on; the tool menu open" }
        BottomBar { id: wide; width: 700; model: writing.model }
        // Room for the open menus below the bars, with a clear gap before the
        // next caption: the tool menu has eight rows, the method menu four.
        Item { width: 1; height: 250 }

        Caption { text: "Narrow: recording, the method menu open" }
        BottomBar { id: narrow; width: 380; model: recording.model }
        Item { width: 1; height: 200 }

        Row {
            spacing: 28
            Column {
                spacing: 10
                Caption { text: "Generating a reply: stop" }
                BottomBar { width: 420; model: generating.model }
            }
            Column {
                spacing: 10
                Caption { text: "Narrow, transcribing" }
                BottomBar { width: 360; model: transcribing.model }
            }
        }
    }

    Timer {
        interval: 0
        running: true
        onTriggered: {
            wide.toolButton.openMenu()
            narrow.micButton.openMethods()
        }
    }
}
