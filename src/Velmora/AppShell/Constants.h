#pragma once

// Fixed values of the application. Layout measures and timings live in
// Constants; addresses and identifiers in AppConstant.

#include "LLMClients/ServiceAddresses.h"
#include "Velmora/Preferences/AppGroup.h" // appGroupIdentifier

#include <QString>
#include <QUrl>

namespace velmora {

namespace Constants {
inline constexpr double cardCornerRadius = 12;
inline constexpr double layoutSpacing8 = 8;
inline constexpr double layoutSpacing12 = 12;
inline constexpr double layoutSpacing16 = 16;
inline constexpr double layoutSpacing24 = 24;
inline constexpr double layoutSpacing32 = 32;
inline constexpr double iconButtonHeight = 26;
inline constexpr double iconButtonWidth = 34;
// Seconds between two refreshes of a streaming message in the message view.
inline constexpr double streamingRefreshInterval = 0.2;
} // namespace Constants

namespace AppConstant {
// Scheme and host of the vendor cloud API, no path: the clients' own.
using Constants::cloudAPIBaseURL;

const QUrl &websiteURL();
const QUrl &openAIAPIKeysURL();
const QUrl &teamDocumentationURL();
const QUrl &documentationURLChinese();
const QUrl &documentationURLEnglish();
} // namespace AppConstant

} // namespace velmora
