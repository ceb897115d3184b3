import QtQuick
import Velmora.Onboarding

// The onboarding page on using Velmora in other applications.
OnboardingFeaturePage {
    feature: OnboardingContent.keyboardFeature
    description: OnboardingContent.keyboardDescription
}
