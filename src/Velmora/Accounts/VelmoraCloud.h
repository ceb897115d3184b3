#pragma once

// The vendor cloud's account API: how much of each product's quota is used,
// the requests billed recently, and the recent charges. A client holds the
// account's token and the API's address; build one per load and keep it alive
// while its call is awaited. Calls run on the calling thread's HttpClient.
//
// Every reply is checked for the cloud's error bodies before its status: the
// cloud's own {"code"?, "error"} and the OpenAI-style {"error": {"code"?,
// "message"}} ("cloud_insufficient_quota" is AppError::insufficientQuota);
// only status 200 is a success, anything else is AppError::httpError.

#include "Foundation/JsonFwd.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

class VelmoraCloudClient {
public:
    // Cost figures of what was used, per kind of service.
    struct Usage {
        struct Consumable {
            qint64 id = 0;
            double cost = 0;
            friend bool operator==(const Consumable &, const Consumable &) = default;
        };
        double chat = 0;
        double transcription = 0;
        double speech = 0;
        double image = 0;
        double embedding = 0;
        double tool = 0;
        std::optional<QList<Consumable>> consumables;

        // chat + transcription + speech + image + embedding + tool, in that order.
        double total() const { return chat + transcription + speech + image + embedding + tool; }
        friend bool operator==(const Usage &, const Usage &) = default;
    };

    struct Usages {
        // The quota of one product of the account.
        struct ProductUsage {
            QString id;
            QString product;
            Usage usage;
            double limit = 0;
            // "Package #<id>" for the usage package, "Subscription" for any other product.
            QString displayName() const;
            friend bool operator==(const ProductUsage &, const ProductUsage &) = default;
        };
        QList<ProductUsage> data;
    };

    // One request billed to the account; its identity in lists is `date`.
    struct RecentUsageResponse {
        QString date;
        QString model;
        qint64 promptUnit = 0;
        std::optional<qint64> completionUnit;
        std::optional<double> cost;
        friend bool operator==(const RecentUsageResponse &, const RecentUsageResponse &) = default;
    };

    struct ChargeDetail {
        QString type;
        qint64 units = 0;
        friend bool operator==(const ChargeDetail &, const ChargeDetail &) = default;
    };

    struct RecentChargeResponse {
        qint64 id = 0;
        QString model;
        std::optional<QString> requestId;
        double totalCost = 0;
        qint64 createdAt = 0; // seconds since 1970
        std::optional<QList<ChargeDetail>> details;
        friend bool operator==(const RecentChargeResponse &, const RecentChargeResponse &) = default;
    };

    // The product identifier of the usage package.
    static constexpr char16_t packageProductID[] = u"velmora.cloud.package";

    // baseURL: scheme and host of the API, no trailing slash (defaultBaseURL()).
    explicit VelmoraCloudClient(std::optional<QString> token, QString baseURL = defaultBaseURL());

    const std::optional<QString> &token() const { return m_token; }

    // GET /1.1/me/usage: the products in the order the cloud sends them.
    QCoro::Task<QList<Usages::ProductUsage>> fetchProductUsages() const;
    // GET /1/usages/recent
    QCoro::Task<QList<RecentUsageResponse>> fetchRecentUsages() const;
    // GET /1.1/charges
    QCoro::Task<QList<RecentChargeResponse>> fetchRecentCharges() const;

    // The cloud's API address; VELMORA_CLOUD_API_URL replaces it (tests point
    // it at a server on this machine).
    static QString defaultBaseURL();

    // Throws AppError for an error body (at any status) and for any status but 200.
    static void validate(const QByteArray &body, int status);

    // Strict readers of the records (every required member present and of its type).
    static Usage usageFromJson(const Json &json);
    static Usages::ProductUsage productUsageFromJson(const Json &json);
    static RecentUsageResponse recentUsageFromJson(const Json &json);
    static RecentChargeResponse recentChargeFromJson(const Json &json);
    static Json toJson(const Usage &usage);
    static Json toJson(const Usages::ProductUsage &usage);
    static Json toJson(const RecentUsageResponse &usage);
    static Json toJson(const RecentChargeResponse &charge);

private:
    QCoro::Task<QByteArray> get(QString path) const;

    std::optional<QString> m_token;
    QString m_baseURL;
};

} // namespace velmora
