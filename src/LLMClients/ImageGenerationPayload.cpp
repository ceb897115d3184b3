/*
 * Converts image generation requests and their response to and from JSON. Each type has a fromJson
 * and toJson pair that must use the same keys, since a key changed on one side alone would break
 * the round trip. The general payload nests the two vendor-specific ones as optional parts, while
 * the simple parameters carry just a model and a prompt.
 */
#include "LLMClients/ImageGenerationPayload.h"

#include "LLMClients/WireJson.h"

#include <cmath>

namespace velmora {

namespace {

// Reading uses the same key style as the writers below, so both directions agree on names that mix
// camel case and underscores, such as negativePrompt and image_data.
wire::Reader reader(const OrderedJson &value)
{
    return wire::Reader(value, KeyStyle::AsDeclared);
}

} // namespace

SimpleImageParams SimpleImageParams::fromJson(const OrderedJson &value)
{
    const auto in = reader(value);
    return {in.required<QString>("model"), in.required<QString>("prompt")};
}

OrderedJson SimpleImageParams::toJson() const
{
    return OrderedJson{{"model", model}, {"prompt", prompt}};
}

DallEPayload DallEPayload::fromJson(const OrderedJson &value)
{
    const auto in = reader(value);
    return {in.required<QString>("style"), in.required<QString>("quality")};
}

OrderedJson DallEPayload::toJson() const
{
    return OrderedJson{{"style", style}, {"quality", quality}};
}

StableDiffusionPayload StableDiffusionPayload::fromJson(const OrderedJson &value)
{
    const auto in = reader(value);
    // The values fill the fields by position, so their order must follow the struct's. The last
    // three are all optional strings, and swapping two of them would still compile.
    return {in.required<double>("scale"), in.required<std::int64_t>("steps"),
            in.optional<QString>("clip_guidance_preset"), in.optional<QString>("sampler"),
            in.optional<QString>("style_preset")};
}

OrderedJson StableDiffusionPayload::toJson() const
{
    // JSON has no notation for NaN or infinity, so such a scale is refused before anything is
    // written.
    if (!std::isfinite(scale))
        throw EncodingError(QStringLiteral("The scale of a Stable Diffusion payload is not a finite number."));
    wire::Writer out(KeyStyle::AsDeclared);
    out.put("scale", scale);
    out.put("steps", steps);
    out.put("clip_guidance_preset", clip_guidance_preset);
    out.put("sampler", sampler);
    out.put("style_preset", style_preset);
    return out.take();
}

ImageGenerationPayload ImageGenerationPayload::fromJson(const OrderedJson &value)
{
    const auto in = reader(value);
    // Filled by position as well: width, height and num share one type, so a wrong order would go
    // unnoticed by the compiler.
    return {in.required<QString>("model"),
            in.required<QString>("prompt"),
            in.required<QString>("negativePrompt"),
            in.required<std::int64_t>("width"),
            in.required<std::int64_t>("height"),
            in.required<std::int64_t>("num"),
            in.optional<DallEPayload>("dallE"),
            in.optional<StableDiffusionPayload>("stableDiffusionXL")};
}

OrderedJson ImageGenerationPayload::toJson() const
{
    wire::Writer out(KeyStyle::AsDeclared);
    out.put("model", model);
    out.put("prompt", prompt);
    out.put("negativePrompt", negativePrompt);
    out.put("width", width);
    out.put("height", height);
    out.put("num", num);
    out.put("dallE", dallE);
    out.put("stableDiffusionXL", stableDiffusionXL);
    return out.take();
}

ImageResponse ImageResponse::fromJson(const OrderedJson &value)
{
    // The list is read as optional, so a response without image_data is distinct from one with an
    // empty list.
    return {reader(value).optional<QList<QString>>("image_data")};
}

OrderedJson ImageResponse::toJson() const
{
    wire::Writer out(KeyStyle::AsDeclared);
    out.put("image_data", image_data);
    return out.take();
}

} // namespace velmora
