import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Components.Gallery

// Image tiles (decoded, and bytes that are no image) and the message cell of
// an image generation with wrapping tiles.
Rectangle {
    implicitWidth: 760
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    ColumnLayout {
        id: layout
        x: 32
        y: 32
        width: 696
        spacing: 28

        PageSection {
            title: "Tiles: an image, a wide image, bytes that are no image"
            Flow {
                Layout.preferredWidth: 696
                spacing: 8
                FileImageView { imageData: GallerySamples.landscape(512, 512, 0) }
                FileImageView { imageData: GallerySamples.landscape(640, 480, 1) }
                FileImageView { imageData: "not an image"; nominalWidth: 1024; nominalHeight: 1024 }
            }
        }
        PageSection {
            title: "Image generation"
            Layout.fillWidth: true
            FileImageMessageView {
                Layout.fillWidth: true
                Layout.leftMargin: -20
                model: "gpt-image-1"
                prompt: "A futuristic city with flying cars"
                date: new Date(2026, 2, 14, 9, 41)
                imageFiles: [{ imageData: GallerySamples.landscape(400, 400, 2) }, { imageData: GallerySamples.landscape(400, 400, 0) }]
            }
        }
    }
}
