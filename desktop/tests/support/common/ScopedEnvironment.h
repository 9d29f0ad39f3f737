#pragma once

#include <QByteArray>
#include <optional>

namespace Tessary::Tests {

// Sets (or unsets, with none) an environment variable for a test and restores the old state after.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<QByteArray> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
};

} // namespace Tessary::Tests
