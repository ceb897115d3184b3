#pragma once

#include "Velmora/Persistence/FetchRequest.h"
#include "Velmora/Persistence/ManagedObject.h"

namespace velmora {

// Entity "MCPServer": one configured Model Context Protocol server. The values
// of the environment and the headers in transportSettings are kept in the
// secret store; the database holds the same JSON with them empty.
class StoredMCPServer : public ManagedObject {
    Q_OBJECT
public:
    enum Attribute { Id, Name, Transport, TransportSettings, Confirmation, IsEnabled, Tools };

    static const EntityDescription &entityDescription();
    static FetchRequest fetchRequest() { return FetchRequest{&entityDescription()}; }
    // Every server by name, descending.
    static FetchRequest sortedFetchRequest();

    std::optional<QUuid> id() const { return uuidValue(Id); }
    void setId(const std::optional<QUuid> &value) { setUuidValue(Id, value); }
    std::optional<QString> name() const { return stringValue(Name); }
    void setName(const std::optional<QString> &value) { setStringValue(Name, value); }
    // "stdio", "sse" or "http".
    std::optional<QString> transport() const { return stringValue(Transport); }
    void setTransport(const std::optional<QString> &value) { setStringValue(Transport, value); }
    std::optional<QString> transportSettings() const { return stringValue(TransportSettings); }
    void setTransportSettings(const std::optional<QString> &value) { setStringValue(TransportSettings, value); }
    std::optional<QString> confirmation() const { return stringValue(Confirmation); }
    void setConfirmation(const std::optional<QString> &value) { setStringValue(Confirmation, value); }
    bool isEnabled() const { return boolValue(IsEnabled); }
    void setEnabled(bool value) { setBoolValue(IsEnabled, value); }

private:
    friend class ManagedObject;
    StoredMCPServer();
};

} // namespace velmora
