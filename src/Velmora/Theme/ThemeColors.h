#pragma once

// The named colours of the application, each with its light and dark value
// (#rrggbb or #aarrggbb). One row per colour; Theme exposes each as a property
// of the same name, and the gallery's colour page lists them in this order.
//
// The asset colours are tuned for Linux desktops: neutral greys a little cooler
// than GTK's, an indigo accent that reads on both, and the purple-to-blue
// gradient of primary buttons. The platform colours stand in for the system
// colours the screens refer to (window and control backgrounds, separators,
// placeholder text, the semantic reds and greens).

#define VELMORA_THEME_COLORS(X)                                                                     \
    /* asset colours */                                                                             \
    X(accentColor, "#5b5bd6", "#8183f4")                                                            \
    X(askMessage, "#ebeafd", "#2f2e52")                                                             \
    X(bubbleBackground, "#f2f2f5", "#2a2b30")                                                       \
    X(buttonPressed, "#e3e3e9", "#3a3b42")                                                          \
    X(chatLinearBackgroundColor1, "#efedff", "#26253d")                                             \
    X(chatLinearBackgroundColor2, "#ffffff", "#1c1d21")                                             \
    X(chatsBackground, "#ffffff", "#1c1d21")                                                        \
    X(controlBorderColor, "#1f000000", "#24ffffff")                                                 \
    X(fillQuaternary, "#0a000000", "#0dffffff")                                                     \
    X(fillTertiary, "#0f000000", "#17ffffff")                                                       \
    X(hoverLinearColor1, "#5a3fe8", "#7a63ff")                                                      \
    X(hoverLinearColor2, "#3568f0", "#4f84ff")                                                      \
    X(modelNameLinearColor1, "#6d4ef2", "#a996ff")                                                  \
    X(modelNameLinearColor2, "#2b7fff", "#6db3ff")                                                  \
    X(primaryBackground, "#ffffff", "#24252a")                                                      \
    X(primaryForegroundColor, "#1c1c21", "#f1f1f4")                                                 \
    X(purpleLinearColor1, "#6b52f5", "#7461f7")                                                     \
    X(purpleLinearColor2, "#4278f5", "#4a7cf2")                                                     \
    X(revertPrimaryColor, "#ffffff", "#1c1c21")                                                     \
    X(secondaryBackground, "#f4f4f7", "#2b2c31")                                                    \
    X(tertiaryBGColor, "#eaeaef", "#34353b")                                                        \
    X(textPrimary, "#1c1c21", "#ececf0")                                                            \
    X(textSecondary, "#5d5f69", "#a9abb5")                                                          \
    X(textTertiary, "#8b8d97", "#7c7e88")                                                           \
    X(textQuaternary, "#b9bbc3", "#565860")                                                         \
    /* platform colours */                                                                          \
    X(windowBackground, "#f6f6f8", "#1f2024")                                                       \
    X(controlBackground, "#ffffff", "#2b2c31")                                                      \
    X(textBackground, "#ffffff", "#1c1d21")                                                         \
    X(separator, "#1a000000", "#1fffffff")                                                          \
    X(placeholderText, "#9a9ca5", "#70727b")                                                        \
    X(selection, "#405b5bd6", "#558183f4")                                                          \
    X(link, "#4a4ac9", "#9a9cff")                                                                   \
    X(destructive, "#d93a3f", "#ff6369")                                                            \
    X(success, "#2f9e5f", "#4cc38a")                                                                \
    X(warning, "#c27c0e", "#f5b43a")                                                                \
    X(shadow, "#24000000", "#66000000")
