import QtQuick
import Velmora.Theme
import Velmora.Translation

// The full language lists: the source side with automatic detection and a
// recent list, the target side without either, and a search.
Row {
    spacing: 1
    LanguageSelectionView {
        source: true
        selectedLanguageIdentifier: "fr"
        recentLanguages: ["fr", "de", "ja"]
    }
    LanguageSelectionView {
        source: false
        selectedLanguageIdentifier: "ar"
    }
    LanguageSelectionView {
        source: false
        selectedLanguageIdentifier: "de"
        Component.onCompleted: searchText = "an"
    }
}
