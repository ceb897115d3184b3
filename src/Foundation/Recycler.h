#pragma once

// Storage for a stream of short-lived implicitly shared values (QByteArray,
// QList): a value handed out is a shared copy of one kept here, and once every
// copy has been dropped its storage is filled again for a later value instead
// of allocating. Streams are read in order, so the oldest kept value is the
// one checked; at most `keep` values are kept.

#include <QtMath>

#include <algorithm>

#include <cstddef>
#include <vector>

namespace velmora {

template<typename Container>
class Recycler {
public:
    explicit Recycler(std::size_t keep) : m_keep(keep) {}

    // A kept container with room for minCapacity elements and no other
    // holder, to be filled and then copied out before the next call. New
    // storage reserves minCapacity rounded up to a power of two (at least `least`).
    Container &acquire(qsizetype minCapacity, qsizetype least = 0)
    {
        if (!m_kept.empty()) {
            Container &oldest = m_kept[m_oldest];
            if (oldest.capacity() >= minCapacity && soleHolder(oldest)) {
                m_oldest = (m_oldest + 1) % m_kept.size();
                return oldest;
            }
        }
        Container fresh;
        const qsizetype rounded = minCapacity <= 1 ? 1 : qsizetype(qNextPowerOfTwo(quint64(minCapacity - 1)));
        fresh.reserve(std::max(rounded, least));
        if (m_kept.size() < m_keep) {
            // The newest sits just before the oldest.
            m_kept.insert(m_kept.begin() + qsizetype(m_oldest), std::move(fresh));
            Container &added = m_kept[m_oldest];
            m_oldest = (m_oldest + 1) % m_kept.size();
            return added;
        }
        Container &replaced = m_kept[m_oldest];
        replaced = std::move(fresh);
        m_oldest = (m_oldest + 1) % m_kept.size();
        return replaced;
    }

private:
    // True when nobody else holds the value's storage. The last other holder
    // may have let go on another thread, and its last reads must come before
    // our writes: they do once we have acquired its release of the reference
    // count, on the count itself (a standalone fence would be invisible to the
    // thread sanitizer). Taking a reference and dropping it again is such an
    // acquire; the count cannot rise meanwhile, as no other holder is left.
    static bool soleHolder(const Container &value)
    {
        if (!value.isDetached())
            return false;
        const Container probe(value);
        return true;
    }

    std::vector<Container> m_kept;
    std::size_t m_oldest = 0;
    std::size_t m_keep;
};

} // namespace velmora
