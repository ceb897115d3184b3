/*
 * Describes the row of an image request and finds its files by query: the record keeps no list of
 * them, since the link is stored on the file's side.
 */
#include "Velmora/Persistence/StoredImage.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredFile.h"

namespace velmora {

StoredImage::StoredImage() : ManagedObject(entityDescription()) {}

const EntityDescription &StoredImage::entityDescription()
{
    using T = AttributeType;
    // The last entry names the file relationship that points here, again through a function
    // because the two descriptions refer to each other.
    static const EntityDescription entity{
        "Image",
        5,
        {
            {"id", T::Uuid},
            {"createdAt", T::Integer64},
            {"role", T::String},
            {"prompt", T::String},
            {"params", T::String},
            {"size", T::String},
            {"urls", T::UrlList},
            {"isStarred", T::Boolean},
        },
        &ManagedObject::create<StoredImage>,
        nullptr,
        {{[]() { return &StoredFile::entityDescription(); }, StoredFile::Image}},
    };
    return entity;
}

std::vector<std::shared_ptr<StoredFile>> StoredImage::images() const
{
    // A record outside any context yields an empty list rather than an error.
    auto *context = managedObjectContext();
    if (!context)
        return {};
    FetchRequest request = StoredFile::fetchRequest();
    // The cast is needed because a const method gets a pointer to const from shared_from_this; the
    // predicate only compares against it.
    auto self = std::const_pointer_cast<ManagedObject>(shared_from_this());
    request.predicate = Predicate::equal("image", self);
    return context->fetch<StoredFile>(request);
}

} // namespace velmora
