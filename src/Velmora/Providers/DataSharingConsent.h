#pragma once

// The consent to send the user's text to an outside AI provider. It is asked
// once, before the first text leaves the machine, by every road that sends:
// the chat screen, the `velmora chat` command and the bus's Chat method. Local
// models and the on-device model never need it. The answer is the stored flag
// thirdPartyDataSharingConsented.

#include "Foundation/Error.h"
#include "Velmora/Providers/LLMVendor.h"

#include <QString>

#include <optional>

namespace velmora {

struct DataSharingConsent {
    // The company the request names: the maker of the model for the vendor
    // cloud and the team server, else the vendor's display name.
    QString vendorName;
    // The note that the data is not used for training (the vendor cloud and the team server).
    bool showTrainingNote = false;

    // What sending through vendor to model asks; nothing when it needs no consent.
    static std::optional<DataSharingConsent> requiredFor(LLMVendor vendor, const QString &model);

    static QString title(); // "AI Features & Privacy"
    // The request's text: two paragraphs, three with the training note.
    QString message() const;

    bool operator==(const DataSharingConsent &) const = default;
};

// Thrown by the roads that ask no question of their own (the bus, a command
// without a terminal) when the consent is missing: nothing was sent.
class ConsentRequiredError : public Error {
public:
    explicit ConsentRequiredError(DataSharingConsent consent);
    const DataSharingConsent &consent() const { return m_consent; }

private:
    DataSharingConsent m_consent;
};

} // namespace velmora
