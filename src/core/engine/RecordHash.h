#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace gantrix::detail {

// Feeds record fields to one hash in declaration order; an optional first adds whether it holds a value.
class RecordHasher
{
public:
    explicit RecordHasher(size_t seed)
        : m_seed(seed)
    { }

    template <typename T> RecordHasher &add(const T &value)
    {
        m_seed = qHashMulti(m_seed, value);
        return *this;
    }

    template <typename T> RecordHasher &add(const std::optional<T> &value)
    {
        m_seed = qHashMulti(m_seed, value.has_value());
        if (value)
            m_seed = qHashMulti(m_seed, *value);
        return *this;
    }

    // Rates compare as numbers, so -0.0 must hash as 0.0.
    RecordHasher &add(double value)
    {
        m_seed = qHashMulti(m_seed, value == 0.0 ? 0.0 : value);
        return *this;
    }

    size_t result() const { return m_seed; }

private:
    size_t m_seed;
};

} // namespace gantrix::detail
