/*
 * Describes the stored file entity and gives typed access to its related image.
 */
#include "Velmora/Persistence/CDFile.h"

#include "Velmora/Persistence/CDImage.h"
#include "Velmora/Persistence/EntityDescription.h"

namespace velmora {

CDFile::CDFile() : ManagedObject(entityDescription()) {}

const EntityDescription &CDFile::entityDescription()
{
    using T = AttributeType;
    // The image entry names its target through a lambda because CDImage's description points back
    // here; direct calls would re-enter a static still being built.
    static const EntityDescription entity{
        "File",
        6,
        {
            {"id", T::Uuid},
            {"data", T::Binary},
            {"date", T::Date},
            {"index", T::Integer16},
            {"image", T::ToOne, []() { return &CDImage::entityDescription(); }},
            {"filetype", T::String},
        },
        &ManagedObject::create<CDFile>,
    };
    return entity;
}

std::shared_ptr<CDImage> CDFile::image() const
{
    // The cast has no runtime check and rests on the entity naming CDImage as the target; null
    // stays null.
    return std::static_pointer_cast<CDImage>(relatedObject(Image));
}

void CDFile::setImage(const std::shared_ptr<CDImage> &image)
{
    setRelatedObject(Image, image);
}

} // namespace velmora
