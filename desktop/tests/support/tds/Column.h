#pragma once

#include "support/tds/Value.h"

#include <QString>

#include <cstdint>

namespace Tessary::Tests::Tds {

class WireWriter;

// Data type bytes of TYPE_INFO (MS-TDS 2.2.5.4).
enum class TdsType : std::uint8_t {
    Int1 = 0x30, Bit = 0x32, Int2 = 0x34, Int4 = 0x38, DateTim4 = 0x3A, Flt4 = 0x3B, Money = 0x3C,
    DateTime = 0x3D, Flt8 = 0x3E, Money4 = 0x7A, Int8 = 0x7F,
    Guid = 0x24, IntN = 0x26, BitN = 0x68, DecimalN = 0x6A, NumericN = 0x6C, FltN = 0x6D, MoneyN = 0x6E,
    DateTimN = 0x6F, DateN = 0x28, TimeN = 0x29, DateTime2N = 0x2A, DateTimeOffsetN = 0x2B,
    BigVarBinary = 0xA5, BigVarChar = 0xA7, BigBinary = 0xAD, BigChar = 0xAF, NVarChar = 0xE7, NChar = 0xEF,
    Xml = 0xF1, Variant = 0x62, Text = 0x23, NText = 0x63, Image = 0x22, Udt = 0xF0,
};

// How values of a PLP column are cut into chunks (MS-TDS 2.2.5.2.3); 0 sends each value in one chunk.
struct PlpOptions {
    int chunkSize = 0;
    bool unknownLength = false;
};

// One result-set column: its name, TDS type, length and collation. The factories make the NOT NULL
// form real servers send (INT4, FLT8, …); Nullable() switches to the N-type a NULL-able column has.
class Column {
public:
    static constexpr int Max = -1;

    static Column TinyInt(QString name) { return Fixed(std::move(name), TdsType::Int1); }
    static Column SmallInt(QString name) { return Fixed(std::move(name), TdsType::Int2); }
    static Column Int(QString name) { return Fixed(std::move(name), TdsType::Int4); }
    static Column BigInt(QString name) { return Fixed(std::move(name), TdsType::Int8); }
    static Column Bit(QString name) { return Fixed(std::move(name), TdsType::Bit); }
    static Column Real(QString name) { return Fixed(std::move(name), TdsType::Flt4); }
    static Column Float(QString name) { return Fixed(std::move(name), TdsType::Flt8); }
    static Column Money(QString name) { return Fixed(std::move(name), TdsType::Money); }
    static Column SmallMoney(QString name) { return Fixed(std::move(name), TdsType::Money4); }
    static Column DateTime(QString name) { return Fixed(std::move(name), TdsType::DateTime); }
    static Column SmallDateTime(QString name) { return Fixed(std::move(name), TdsType::DateTim4); }
    static Column Decimal(QString name, int precision, int scale);
    static Column Numeric(QString name, int precision, int scale);
    static Column Date(QString name);
    static Column Time(QString name, int scale = 7);
    static Column DateTime2(QString name, int scale = 7);
    static Column DateTimeOffset(QString name, int scale = 7);
    static Column UniqueIdentifier(QString name);
    // Lengths in characters for the N types, in bytes for the others; Max makes the (max) PLP type.
    static Column NVarChar(QString name, int length);
    static Column NChar(QString name, int length);
    static Column VarChar(QString name, int length, Collation collation = Collation::SqlLatin1GeneralCp1CiAs());
    static Column Char(QString name, int length, Collation collation = Collation::SqlLatin1GeneralCp1CiAs());
    static Column VarBinary(QString name, int length);
    static Column Binary(QString name, int length);
    static Column Xml(QString name);
    static Column Variant(QString name);
    // The legacy LOB types, sent with a text pointer (MS-TDS 2.2.5.2.3 TEXTPTR).
    static Column Text(QString name, Collation collation = Collation::SqlLatin1GeneralCp1CiAs());
    static Column NText(QString name);
    static Column Image(QString name);
    // A CLR type (hierarchyid, geometry, …): its serialized bytes as PLP.
    static Column Udt(QString name, QString typeName, QString assemblyName);

    Column Nullable(bool nullable = true) const;

    const QString& Name() const { return m_name; }
    TdsType Type() const { return m_type; }
    bool IsNullable() const { return m_nullable; }
    bool IsPlp() const;
    // Maximum data length in bytes as TYPE_INFO carries it (0xFFFF for the (max) types).
    int Length() const { return m_length; }
    int Precision() const { return m_precision; }
    int Scale() const { return m_scale; }
    const Collation& ColumnCollation() const { return m_collation; }

    // COLMETADATA's entry for this column: UserType, Flags, TYPE_INFO, ColName (MS-TDS 2.2.7.4).
    void EncodeMetadata(WireWriter& out) const;
    // TYPE_INFO alone, as RPC parameters and COLMETADATA share it.
    void EncodeTypeInfo(WireWriter& out) const;
    // The value as a ROW token carries it; throws std::invalid_argument when it does not fit the column.
    void EncodeValue(WireWriter& out, const Value& value, const PlpOptions& plp = {}) const;
    // The value's bytes without a length prefix (NBCROW and sql_variant need the bare data).
    QByteArray ValueData(const Value& value) const;

private:
    Column(QString name, TdsType type, int length) : m_name(std::move(name)), m_type(type), m_length(length) {}
    static Column Fixed(QString name, TdsType type);
    void EncodeVariant(WireWriter& out, const Value& value) const;

    QString m_name;
    TdsType m_type;
    int m_length = 0;
    int m_precision = 0;
    int m_scale = 0;
    Collation m_collation;
    bool m_nullable = false;
    QString m_udtType, m_udtAssembly;
};

} // namespace Tessary::Tests::Tds

namespace Tessary::Tests::Tds {

struct Value::VariantOf {
    Column base;
    Value value;
};

} // namespace Tessary::Tests::Tds
