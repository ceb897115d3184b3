#pragma once

#include "Velmora/Persistence/FetchRequest.h"
#include "Velmora/Persistence/ManagedObject.h"

namespace velmora {

class StoredFile;

// Entity "Image": one image-generation request with its results. Its files
// (StoredFile) point at it through their image relationship and are deleted with it.
class StoredImage : public ManagedObject {
    Q_OBJECT
public:
    enum Attribute { Id, CreatedAt, Role, Prompt, Params, Size, Urls, IsStarred };

    static const EntityDescription &entityDescription();
    static FetchRequest fetchRequest() { return FetchRequest{&entityDescription()}; }

    std::optional<QUuid> id() const { return uuidValue(Id); }
    void setId(const std::optional<QUuid> &value) { setUuidValue(Id, value); }
    // Seconds since 1970.
    qint64 createdAt() const { return integerValue(CreatedAt); }
    void setCreatedAt(qint64 value) { setIntegerValue(CreatedAt, value); }
    std::optional<QString> role() const { return stringValue(Role); }
    void setRole(const std::optional<QString> &value) { setStringValue(Role, value); }
    std::optional<QString> prompt() const { return stringValue(Prompt); }
    void setPrompt(const std::optional<QString> &value) { setStringValue(Prompt, value); }
    std::optional<QString> params() const { return stringValue(Params); }
    void setParams(const std::optional<QString> &value) { setStringValue(Params, value); }
    QList<QUrl> urls() const { return urlListValue(Urls); }
    void setUrls(const QList<QUrl> &value) { setUrlListValue(Urls, value); }

    // The files of this record (unordered; each file's index gives its position),
    // including ones not saved yet. Throws StoreError.
    std::vector<std::shared_ptr<StoredFile>> images() const;

private:
    friend class ManagedObject;
    StoredImage();
};

} // namespace velmora
