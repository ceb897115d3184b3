#pragma once

#include "Velmora/Persistence/FetchRequest.h"
#include "Velmora/Persistence/ManagedObject.h"

namespace velmora {

// Entity "Provider": one configured model provider. data holds the provider's
// settings as JSON text. Its credentials (see SecretFields) are kept in the
// secret store: the database holds the same JSON with them empty, and data
// shows them filled in again once the row is read.
class StoredProvider : public ManagedObject {
    Q_OBJECT
public:
    enum Attribute { ProviderId, Name, Vendor, Data, CreatedAt, Order };

    static const EntityDescription &entityDescription();
    static FetchRequest fetchRequest() { return FetchRequest{&entityDescription()}; }
    // Every provider by name, descending.
    static FetchRequest sortedFetchRequest();

    std::optional<QUuid> providerId() const { return uuidValue(ProviderId); }
    void setProviderId(const std::optional<QUuid> &value) { setUuidValue(ProviderId, value); }
    std::optional<QString> name() const { return stringValue(Name); }
    void setName(const std::optional<QString> &value) { setStringValue(Name, value); }
    std::optional<QString> vendor() const { return stringValue(Vendor); }
    void setVendor(const std::optional<QString> &value) { setStringValue(Vendor, value); }
    std::optional<QString> data() const { return stringValue(Data); }
    void setData(const std::optional<QString> &value) { setStringValue(Data, value); }
    // data() as the database keeps it, every credential empty, while the
    // row's credentials are still to be read (secretsUnread()).
    std::optional<QString> storedData() const;
    // stored, a data text of this row, with the row's credentials as last read
    // or saved put back in; reads them now when they are still to be read.
    QString withCredentials(const QString &stored) const;

private:
    friend class ManagedObject;
    StoredProvider();
};

} // namespace velmora
