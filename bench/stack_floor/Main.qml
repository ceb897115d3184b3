import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 960
    height: 800
    visible: true
}
