import QtQuick
import Velmora.Mockups

// The settings-sidebar study.
SidebarSettingsMockup {}
