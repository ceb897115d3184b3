import QtQuick
import Velmora.Mockups

// The five-tab study, 500 by 500, on its Chat tab.
BottomBarTabsMockup {}
