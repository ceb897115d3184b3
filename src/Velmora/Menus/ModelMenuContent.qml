import QtQuick
import QtQuick.Layouts
import MorphMenu
import Velmora.Menus

// The model list of the input-bar menus: two models, a "GPT" submenu of two
// more, the chosen "gpt-5.2" and three others, each with its price.
ColumnLayout {
    spacing: 0
    width: implicitWidth

    MorphMenuHeader {}
    ModelRow { modelId: "gemini-3.1-pro-preview"; price: "x5" }
    ModelRow { modelId: "claude-sonnet-4-5"; price: "x5" }
    MorphMenu {
        Layout.fillWidth: true
        useZoom: true
        leftPadding: 10; rightPadding: 10; topPadding: 8; bottomPadding: 8
        label: Component { Text { text: "GPT"; font: MorphMenuStyle.font; color: MorphMenuStyle.text } }
        menu: Component {
            ColumnLayout {
                spacing: 0
                width: implicitWidth
                MorphMenuHeader {}
                ModelRow { modelId: "gpt-5.2-mini"; price: "x1" }
                ModelRow { modelId: "gpt-5.2-nano"; price: "x0.5" }
            }
        }
    }
    ModelRow { modelId: "gpt-5.2"; selected: true; price: "x5" }
    ModelRow { modelId: "gpt-4o-search-preview"; price: "x0.5" }
    ModelRow { modelId: "seed-1.6"; price: "x0.5" }
    ModelRow { modelId: "glm-4.7"; price: "x0.5" }
}
