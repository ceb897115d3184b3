/*
 * Describes the stored image entity and finds the files that point to an image. The relation is
 * declared on the file's side, so images() runs a fetch each time and gives an empty list outside
 * a context.
 */
#include "Velmora/Persistence/CDImage.h"

#include "Velmora/Persistence/CDFile.h"
#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/ManagedObjectContext.h"

namespace velmora {

CDImage::CDImage() : ManagedObject(entityDescription()) {}

const EntityDescription &CDImage::entityDescription()
{
    using T = AttributeType;
    // The nullptr stands where entities with a secret field pass their codec.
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
        &ManagedObject::create<CDImage>,
        nullptr,
        {{[]() { return &CDFile::entityDescription(); }, CDFile::Image}},
    };
    return entity;
}

std::vector<std::shared_ptr<CDFile>> CDImage::images() const
{
    auto *context = managedObjectContext();
    if (!context)
        return {};
    FetchRequest request = CDFile::fetchRequest();
    // In a const method shared_from_this() yields a pointer to const, hence the cast. It requires
    // that a shared_ptr already owns this image.
    auto self = std::const_pointer_cast<ManagedObject>(shared_from_this());
    request.predicate = Predicate::equal("image", self);
    return context->fetch<CDFile>(request);
}

} // namespace velmora
