import QtQuick
import Velmora.Mockups

// The chat window study over the real input bar and the sample conversation.
BottomBarMockup {}
