#pragma once

namespace Tessary::Platform::SqlClient::Detail {

// The token stream of one response, read result set by result set.
class ResponseReader {
public:
    virtual ~ResponseReader() = default;
};

} // namespace Tessary::Platform::SqlClient::Detail
