#pragma once

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace Tessary::Tests::Tds {

class Column;

// A collation as TDS carries it: LCID, comparison flags and version in four bytes, then the sort id
// (MS-TDS 2.2.5.1.2), with the code page its char and varchar bytes are in (an iconv name).
struct Collation {
    std::uint32_t info = 0x00D00409;
    std::uint8_t sortId = 52;
    const char* codePage = "CP1252";

    static Collation SqlLatin1GeneralCp1CiAs() { return {0x00D00409, 52, "CP1252"}; }
    static Collation Latin1GeneralCiAs() { return {0x00D00409, 0, "CP1252"}; }
    static Collation Latin1General100Bin2() { return {0x22000409, 0, "CP1252"}; }
    static Collation Latin1General100CiAsScUtf8() { return {0x24D00409, 0, "UTF-8"}; }
    static Collation CyrillicGeneralCiAs() { return {0x00D00419, 0, "CP1251"}; }
    static Collation GreekCiAs() { return {0x00D00408, 0, "CP1253"}; }
    static Collation JapaneseCiAs() { return {0x00D00411, 0, "CP932"}; }
    static Collation ChinesePrcCiAs() { return {0x00D00804, 0, "CP936"}; }
    static Collation KoreanWansungCiAs() { return {0x00D00412, 0, "CP949"}; }
    static Collation ChineseTaiwanStrokeCiAs() { return {0x00D00404, 0, "CP950"}; }

    // The five bytes of the wire form.
    QByteArray Bytes() const;
    bool operator==(const Collation& o) const { return info == o.info && sortId == o.sortId; }
};

// A cell value. The column it goes into decides its encoding: integers for the integer and bit types;
// numbers for real and float; text for strings, and in invariant ISO form for decimal and money
// ("-12.34"), dates and times ("2024-02-29 13:45:00.1234567 +02:00") and GUIDs
// ("6F9619FF-8B86-D011-B42D-00C04FC964FF"); bytes for binary types; Variant() for sql_variant.
class Value {
public:
    struct Null {};
    struct VariantOf;
    using Storage = std::variant<Null, std::int64_t, double, bool, QString, QByteArray,
                                 std::shared_ptr<const VariantOf>>;

    Value() = default;
    Value(std::nullptr_t) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Value(T v) : m_v(static_cast<std::int64_t>(v)) {}
    Value(bool v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(const char* utf8) : m_v(QString::fromUtf8(utf8)) {}
    Value(const char16_t* text) : m_v(QString::fromUtf16(text)) {}
    Value(QString text) : m_v(std::move(text)) {}
    static Value Bytes(QByteArray bytes) { Value v; v.m_v = std::move(bytes); return v; }
    // A sql_variant cell whose base type is the given column's (a NOT NULL factory form).
    static Value Variant(const Column& baseType, Value value);

    bool IsNull() const { return std::holds_alternative<Null>(m_v); }
    const Storage& Get() const { return m_v; }

private:
    Storage m_v;
};

using Row = std::vector<Value>;

} // namespace Tessary::Tests::Tds
