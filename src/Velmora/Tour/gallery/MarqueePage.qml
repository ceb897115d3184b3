import QtQuick
import Velmora.Theme
import Velmora.Tour

// The marquee alone, with the model names.
Rectangle {
    implicitWidth: 640
    implicitHeight: 240
    color: Theme.primaryBackground
    clip: true
    MarqueeView {
        x: 16
        y: 24
        textsOfFirstRow: ["gpt-4", "gpt-4-32k", "gpt-4-0314", "gpt-4-0613"]
        textsOfSecondRow: ["gpt-3.5-turbo", "gpt-3-32k-0314", "gpt-3.5-turbo-16k", "gpt-3.5-turbo-0301"]
        textsOfThirdRow: ["claude-v1", "claude-v1-100k", "claude-instant-v1", "claude-instant-v1-100k"]
    }
}
