import QtQuick
import Velmora.PreviewSupport
import Velmora.Menus

// The popover menu of the study: Model and Export open their lists beside
// it; Copy, Settings and Help write their line. Both lists start closed each
// time the menu opens.
PopoverMenu {
    id: root

    property bool showModelSelection: false
    property bool showExportOptions: false

    minimumWidth: 200
    onOpened: { showModelSelection = false; showExportOptions = false }
    onClosed: { showModelSelection = false; showExportOptions = false }

    CustomListButton {
        objectName: "modelRow"
        title: "Model"
        leadingIcon: "brain"
        trailingIcon: "chevron.right"
        onClicked: { root.showExportOptions = false; root.showModelSelection = true }
        ModelSelectionPopover {
            objectName: "modelPopover"
            isPresented: root.showModelSelection
            onDismissed: root.showModelSelection = false
            models: [["GPT-4o", "brain"], ["Claude 3.5 Sonnet", "sparkles"], ["Gemini Pro", "globe"], ["Llama 3", "hare"]]
        }
    }
    MenuDivider {}
    CustomListButton {
        objectName: "exportRow"
        title: "Export"
        leadingIcon: "square.and.arrow.up"
        trailingIcon: "chevron.right"
        onClicked: { root.showModelSelection = false; root.showExportOptions = true }
        ExportOptionsPopover {
            objectName: "exportPopover"
            isPresented: root.showExportOptions
            onDismissed: root.showExportOptions = false
            options: [["Markdown", "doc.text"], ["PDF", "doc.richtext"], ["JSON", "curlybraces"]]
        }
    }
    CustomListButton { title: "Copy"; leadingIcon: "doc.on.doc"; trailingIcon: "doc.on.clipboard"; onClicked: Preview.writeLine("Copy tapped") }
    MenuDivider {}
    CustomListButton { title: "Settings"; leadingIcon: "gearshape"; trailingIcon: "chevron.right"; onClicked: Preview.writeLine("Settings tapped") }
    CustomListButton { title: "Help"; leadingIcon: "questionmark.circle"; trailingIcon: "arrow.up.right"; onClicked: Preview.writeLine("Help tapped") }
}
