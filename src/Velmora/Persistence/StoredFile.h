#pragma once

#include "Velmora/Persistence/FetchRequest.h"
#include "Velmora/Persistence/ManagedObject.h"

namespace velmora {

class StoredImage;

// Entity "File": one stored file (a generated image) of an image record.
class StoredFile : public ManagedObject {
    Q_OBJECT
public:
    enum Attribute { Id, Data, Date, Index, Image, Filetype };

    static const EntityDescription &entityDescription();
    static FetchRequest fetchRequest() { return FetchRequest{&entityDescription()}; }

    std::optional<QUuid> id() const { return uuidValue(Id); }
    void setId(const std::optional<QUuid> &value) { setUuidValue(Id, value); }
    std::optional<QByteArray> data() const { return dataValue(Data); }
    void setData(const std::optional<QByteArray> &value) { setDataValue(Data, value); }
    std::optional<QDateTime> date() const { return dateValue(Date); }
    void setDate(const std::optional<QDateTime> &value) { setDateValue(Date, value); }
    // Position among the record's results, from 0.
    qint16 index() const { return qint16(integerValue(Index)); }
    void setIndex(qint16 value) { setIntegerValue(Index, value); }
    // The owning record. Reading it may load the record; throws StoreError then.
    std::shared_ptr<StoredImage> image() const;
    void setImage(const std::shared_ptr<StoredImage> &image);

private:
    friend class ManagedObject;
    StoredFile();
};

} // namespace velmora
