#pragma once

namespace Tessary::Platform::SqlClient {

// Where the connection's bytes go; tests inject their own.
class ITransportFactory {
public:
    virtual ~ITransportFactory() = default;
};

} // namespace Tessary::Platform::SqlClient
