import QtQuick
import Velmora.Onboarding

// The onboarding page on translating selected text.
OnboardingFeaturePage {
    feature: OnboardingContent.translationFeature
    description: OnboardingContent.translationDescription
}
