import QtQuick
import Velmora.Mockups

// The start-screen study over the real input bar (the casual chat).
PromptsScreenMockup {}
