#pragma once

// The vendor cloud's own image generation: the body it is sent, its answer,
// and the parameters the image screen keeps beside every generated image.
// Keys are the field names exactly as written here; absent optionals are left
// out, and a missing key or null reads as absent.

#include "Foundation/JsonFwd.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

struct SimpleImageParams {
    QString model;
    QString prompt;
    friend bool operator==(const SimpleImageParams &, const SimpleImageParams &) = default;
    static SimpleImageParams fromJson(const OrderedJson &value); // throws DecodingError
    OrderedJson toJson() const;
};

struct DallEPayload {
    QString style;
    QString quality;
    friend bool operator==(const DallEPayload &, const DallEPayload &) = default;
    static DallEPayload fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

struct StableDiffusionPayload {
    double scale = 0;
    std::int64_t steps = 0;
    std::optional<QString> clip_guidance_preset;
    std::optional<QString> sampler;
    std::optional<QString> style_preset;
    friend bool operator==(const StableDiffusionPayload &, const StableDiffusionPayload &) = default;
    static StableDiffusionPayload fromJson(const OrderedJson &value);
    // Throws EncodingError for a scale that is not a finite number.
    OrderedJson toJson() const;
};

struct ImageGenerationPayload {
    QString model;
    QString prompt;
    // Written also when empty.
    QString negativePrompt;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t num = 0;
    std::optional<DallEPayload> dallE;
    std::optional<StableDiffusionPayload> stableDiffusionXL;
    friend bool operator==(const ImageGenerationPayload &, const ImageGenerationPayload &) = default;
    static ImageGenerationPayload fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

struct ImageResponse {
    // Each image's bytes in base64.
    std::optional<QList<QString>> image_data;
    friend bool operator==(const ImageResponse &, const ImageResponse &) = default;
    static ImageResponse fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

} // namespace velmora
