/*
 * Turns attribute names into positions and gathers the descriptions that the stored classes
 * provide into one shared list.
 */
#include "Velmora/Persistence/EntityDescription.h"

#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredFile.h"
#include "Velmora/Persistence/StoredImage.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/StoredTeam.h"

namespace velmora {

int EntityDescription::attributeIndex(std::string_view attribute) const
{
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (attribute == attributes[i].name)
            return int(i);
    }
    // Callers must test for -1 before using the result as an index or a shift count.
    return -1;
}

const std::vector<const EntityDescription *> &allEntities()
{
    // Built once, on the first call. Parents come before children: Image stands before File, whose
    // rows refer to it.
    static const std::vector<const EntityDescription *> entities = {
        &StoredConversation::entityDescription(), &StoredMessage::entityDescription(), &StoredProvider::entityDescription(),
        &StoredTeam::entityDescription(),         &StoredMCPServer::entityDescription(), &StoredImage::entityDescription(),
        &StoredFile::entityDescription(),
    };
    return entities;
}

} // namespace velmora
