#pragma once

namespace Tessary::Platform::SqlClient::Detail {

// The negotiated state of one open connection.
class Session {
public:
    virtual ~Session() = default;
};

} // namespace Tessary::Platform::SqlClient::Detail
