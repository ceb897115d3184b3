/*
 * Builds conditions as trees of nodes that are not changed once a Predicate holds them.
 * Comparisons are the leaves, and the operators put a new node on top of existing ones. Nothing is
 * evaluated here; root() hands the tree to whoever does that.
 */
#include "Velmora/Persistence/Predicate.h"

namespace velmora {

Predicate::Predicate() : m_node(std::make_shared<const Node>()) {}

Predicate Predicate::comparison(Op op, std::string attribute, QVariant value)
{
    auto node = std::make_shared<Node>();
    node->op = op;
    node->attribute = std::move(attribute);
    node->value = std::move(value);
    return Predicate(std::move(node));
}

Predicate Predicate::equal(std::string attribute, QVariant value)
{
    return comparison(Op::Equal, std::move(attribute), std::move(value));
}

Predicate Predicate::notEqual(std::string attribute, QVariant value)
{
    return comparison(Op::NotEqual, std::move(attribute), std::move(value));
}

Predicate Predicate::less(std::string attribute, QVariant value)
{
    return comparison(Op::Less, std::move(attribute), std::move(value));
}

Predicate Predicate::lessOrEqual(std::string attribute, QVariant value)
{
    return comparison(Op::LessOrEqual, std::move(attribute), std::move(value));
}

Predicate Predicate::greater(std::string attribute, QVariant value)
{
    return comparison(Op::Greater, std::move(attribute), std::move(value));
}

Predicate Predicate::greaterOrEqual(std::string attribute, QVariant value)
{
    return comparison(Op::GreaterOrEqual, std::move(attribute), std::move(value));
}

Predicate Predicate::equal(std::string attribute, const std::shared_ptr<ManagedObject> &target)
{
    auto node = std::make_shared<Node>();
    node->op = Op::Equal;
    node->attribute = std::move(attribute);
    node->target = target;
    // Set even when target is null, so the node still reads as a comparison with a row and not
    // with a value.
    node->hasTarget = true;
    return Predicate(std::move(node));
}

Predicate Predicate::combine(Op op, const Predicate &a, const Predicate &b)
{
    auto node = std::make_shared<Node>();
    node->op = op;
    // The operands' nodes are shared, not copied, which is possible because they are const.
    node->children = {a.m_node, b.m_node};
    return Predicate(std::move(node));
}

Predicate Predicate::operator&&(const Predicate &other) const
{
    // An operand that matches everything adds nothing to And, so the other is returned as it is;
    // in Or it decides the result alone.
    if (matchesEverything())
        return other;
    if (other.matchesEverything())
        return *this;
    return combine(Op::And, *this, other);
}

Predicate Predicate::operator||(const Predicate &other) const
{
    if (matchesEverything() || other.matchesEverything())
        return Predicate();
    return combine(Op::Or, *this, other);
}

// Not is never simplified: !Predicate() is a Not node above a True node, and matchesEverything()
// is false for it, as it is for a double negation.
Predicate Predicate::operator!() const
{
    auto node = std::make_shared<Node>();
    node->op = Op::Not;
    node->children = {m_node};
    return Predicate(std::move(node));
}

} // namespace velmora
