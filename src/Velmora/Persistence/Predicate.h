#pragma once

// The condition of a fetch request. Attributes are named, values are given in
// their typed form (QUuid, QString, bool, integers, QDateTime, a row object
// for a to-one relationship, or an empty QVariant for no value), and reach SQL
// only as bound parameters: no text of a predicate is ever spliced into a
// statement, so outside input cannot change a query.
//
// Comparisons follow the store's model rather than SQL's three-valued logic:
// equal(a, no value) matches rows without a value, notEqual(a, v) matches rows
// without a value as well, and an ordering comparison with no value on either
// side is false. The same predicate is evaluated in memory for objects with
// unsaved changes, with the same result.

#include <QVariant>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class ManagedObject;
struct EntityDescription;

class Predicate {
public:
    enum class Op { True, Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, And, Or, Not };

    // Matches every row.
    Predicate();

    static Predicate equal(std::string attribute, QVariant value);
    static Predicate notEqual(std::string attribute, QVariant value);
    static Predicate less(std::string attribute, QVariant value);
    static Predicate lessOrEqual(std::string attribute, QVariant value);
    static Predicate greater(std::string attribute, QVariant value);
    static Predicate greaterOrEqual(std::string attribute, QVariant value);
    static Predicate isNull(std::string attribute) { return equal(std::move(attribute), QVariant()); }
    static Predicate isNotNull(std::string attribute) { return notEqual(std::move(attribute), QVariant()); }
    // A to-one relationship pointing at target.
    static Predicate equal(std::string attribute, const std::shared_ptr<ManagedObject> &target);

    template<typename T>
    static Predicate equal(std::string attribute, const std::optional<T> &value)
    {
        return value ? equal(std::move(attribute), QVariant::fromValue(*value)) : isNull(std::move(attribute));
    }

    Predicate operator&&(const Predicate &other) const;
    Predicate operator||(const Predicate &other) const;
    Predicate operator!() const;

    bool matchesEverything() const { return m_node->op == Op::True; }

    struct Node {
        Op op = Op::True;
        std::string attribute;
        QVariant value;
        std::shared_ptr<ManagedObject> target;
        bool hasTarget = false;
        std::vector<std::shared_ptr<const Node>> children;
    };
    const Node &root() const { return *m_node; }

private:
    explicit Predicate(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}
    static Predicate comparison(Op op, std::string attribute, QVariant value);
    static Predicate combine(Op op, const Predicate &a, const Predicate &b);

    std::shared_ptr<const Node> m_node;
};

} // namespace velmora
