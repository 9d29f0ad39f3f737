#pragma once

#include <QString>

#include <cstdint>

namespace Tessary::Platform::SqlClient {

// One result column as COLMETADATA describes it (MS-TDS 2.2.7.4).
struct SqlColumn {
    QString Name;
    QString DataTypeName;        // "int", "nvarchar", "decimal", "datetime2", "sql_variant", ...
    std::uint8_t TdsType = 0;    // the wire type byte (MS-TDS 2.2.5.4)
    std::int32_t MaxLength = 0;  // bytes; -1 for the (max) types
    std::uint8_t Precision = 0;
    std::uint8_t Scale = 0;
    bool Nullable = true;
    std::uint32_t CodePage = 0;  // of char/varchar/text; 65001 for UTF-8 collations; 0 otherwise
    std::uint32_t CollationLcid = 0;
    std::uint32_t UserType = 0;
    QString UdtTypeName;         // for UDT columns: "schema.name"
};

} // namespace Tessary::Platform::SqlClient
