/*
 * Describes the row of a stored file and gives typed access to the image record that owns it.
 */
#include "Velmora/Persistence/StoredFile.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/StoredImage.h"

namespace velmora {

StoredFile::StoredFile() : ManagedObject(entityDescription()) {}

const EntityDescription &StoredFile::entityDescription()
{
    using T = AttributeType;
    // Entries follow enum Attribute, which StoredFileReader also uses to look up column names. The
    // image target is a function because StoredImage's description refers back to this one, and
    // calling it here could re-enter a static still being initialized.
    static const EntityDescription entity{
        "File",
        6,
        {
            {"id", T::Uuid},
            {"data", T::Binary},
            {"date", T::Date},
            {"index", T::Integer16},
            {"image", T::ToOne, []() { return &StoredImage::entityDescription(); }},
            {"filetype", T::String},
        },
        &ManagedObject::create<StoredFile>,
    };
    return entity;
}

std::shared_ptr<StoredImage> StoredFile::image() const
{
    return std::static_pointer_cast<StoredImage>(relatedObject(Image));
}

void StoredFile::setImage(const std::shared_ptr<StoredImage> &image)
{
    setRelatedObject(Image, image);
}

} // namespace velmora
