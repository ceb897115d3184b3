/*
 * Decides whether sending to a vendor needs the user's consent and words the request. The error
 * carries the same consent object, so whoever catches it can still present the full request.
 */
#include "Velmora/Providers/DataSharingConsent.h"

#include "Velmora/Providers/ModelUtils.h"

namespace velmora {

std::optional<DataSharingConsent> DataSharingConsent::requiredFor(LLMVendor vendor, const QString &model)
{
    if (!isRemote(vendor))
        return std::nullopt;
    // Behind the vendor cloud and the team server is the company that makes the model.
    const bool hosted = vendor == LLMVendor::cloud || vendor == LLMVendor::team;
    // The hosted flag also becomes showTrainingNote. For openai, the name is the vendor's display
    // name and the note is off.
    return DataSharingConsent{hosted ? ModelUtils::vendor(model) : displayName(vendor), hosted};
}

QString DataSharingConsent::title()
{
    return QStringLiteral("AI Features & Privacy");
}

QString DataSharingConsent::message() const
{
    QString text = QStringLiteral("This app uses ") + vendorName
        + QStringLiteral(" to generate responses.\n\nTo provide this service, the text you input will be sent to ")
        + vendorName + QStringLiteral(" for processing.");
    if (showTrainingNote)
        text += QStringLiteral("\n\nYour data is not used for training their models.");
    return text;
}

// The base class is initialized before m_consent, so vendorName is read before the consent is
// moved from.
ConsentRequiredError::ConsentRequiredError(DataSharingConsent consent)
    : Error(QStringLiteral("Nothing was sent: sending your text to %1 needs your consent to share data, "
                           "which has not been given yet.")
                .arg(consent.vendorName)),
      m_consent(std::move(consent))
{
}

} // namespace velmora
