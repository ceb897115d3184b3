import QtQuick
import Velmora.Onboarding

// The completion test form in its first state: text-davinci-003, temperature 1.
TextEditScreen {}
