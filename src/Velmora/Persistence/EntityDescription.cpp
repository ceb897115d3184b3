#include "Velmora/Persistence/EntityDescription.h"

#include "Velmora/Persistence/CDConversation.h"
#include "Velmora/Persistence/CDFile.h"
#include "Velmora/Persistence/CDImage.h"
#include "Velmora/Persistence/CDMCPServer.h"
#include "Velmora/Persistence/CDMessage.h"
#include "Velmora/Persistence/CDProvider.h"
#include "Velmora/Persistence/CDTeam.h"

namespace velmora {

int EntityDescription::attributeIndex(std::string_view attribute) const
{
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (attribute == attributes[i].name)
            return int(i);
    }
    return -1;
}

const std::vector<const EntityDescription *> &allEntities()
{
    static const std::vector<const EntityDescription *> entities = {
        &CDConversation::entityDescription(), &CDMessage::entityDescription(), &CDProvider::entityDescription(),
        &CDTeam::entityDescription(),         &CDMCPServer::entityDescription(), &CDImage::entityDescription(),
        &CDFile::entityDescription(),
    };
    return entities;
}

} // namespace velmora
