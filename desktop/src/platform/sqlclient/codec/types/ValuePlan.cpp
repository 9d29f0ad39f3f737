#include "platform/sqlclient/codec/types/ValuePlan.h"

namespace Tessary::Platform::SqlClient::Codec {

namespace {

constexpr std::uint64_t PlpNull = 0xFFFFFFFFFFFFFFFFULL;
constexpr std::uint64_t PlpUnknown = 0xFFFFFFFFFFFFFFFEULL;
constexpr std::uint32_t MaxVariantLength = 8016;

// Which length bytes a ByteLength value of the column may carry (0, NULL, is never one of them).
bool AcceptedByteLength(const TypeInfo& t, std::uint8_t n)
{
    switch (t.Type) {
    case DataType::DecimalN: case DataType::NumericN:
        return n <= t.MaxLength && IsValidByteLength(t, n);
    // A value of these is exactly as wide as the column: an int column never sends a bigint.
    case DataType::IntN: case DataType::FloatN: case DataType::MoneyN: case DataType::DateTimeN:
        return n == t.MaxLength;
    default:
        return IsValidByteLength(t, n);
    }
}

} // namespace

ValuePlan PlanValue(const TypeInfo& t)
{
    ValuePlan plan;
    plan.Framing = t.Framing;
    switch (t.Framing) {
    case ValueFraming::Fixed:
        plan.AlwaysNull = t.Type == DataType::Null;
        plan.Length = plan.AlwaysNull ? 0 : std::uint32_t(t.FixedLength());
        plan.MaxWireBytes = plan.Length;
        break;
    case ValueFraming::ByteLength:
        for (unsigned n = 1; n < 256; ++n) {
            if (!AcceptedByteLength(t, std::uint8_t(n)))
                continue;
            plan.ValidLengths[n >> 6] |= std::uint64_t(1) << (n & 63);
            plan.Length = n;
        }
        plan.MaxWireBytes = 1 + plan.Length;
        break;
    case ValueFraming::UShortLength:
        plan.Length = t.MaxLength;
        plan.MaxWireBytes = 2 + plan.Length;
        break;
    case ValueFraming::Plp: case ValueFraming::TextPointer: case ValueFraming::LongLength:
        break;
    }
    return plan;
}

bool ReadValue(TokenInput& in, const ValuePlan& plan, ByteBuffer& out)
{
    switch (plan.Framing) {
    case ValueFraming::Fixed:
        if (plan.AlwaysNull)
            return false;
        in.Read(out.Extend(plan.Length), plan.Length);
        return true;
    case ValueFraming::ByteLength: {
        const std::uint8_t n = in.U8();
        if (n == 0)
            return false;
        if (!plan.AcceptsByteLength(n))
            ThrowProtocol("a value's length does not fit its column's type");
        in.Read(out.Extend(n), n);
        return true;
    }
    case ValueFraming::UShortLength: {
        const std::uint16_t n = in.U16();
        if (n == 0xFFFF)
            return false;
        if (n > plan.Length)
            ThrowProtocol("a value is longer than its column");
        in.Read(out.Extend(n), n);
        return true;
    }
    case ValueFraming::Plp: {
        const std::uint64_t total = in.U64();
        if (total == PlpNull)
            return false;
        std::uint64_t got = 0;
        // Memory still comes only as the chunks arrive; the announced length caps the growth,
        // with room left for the row's ordinary columns after it.
        constexpr std::size_t Slack = 65536;
        const std::size_t start = out.size();
        const std::size_t ceiling =
            total == PlpUnknown || total > SIZE_MAX - start - Slack ? SIZE_MAX : start + std::size_t(total) + Slack;
        for (;;) {
            const std::uint32_t chunk = in.U32();
            if (chunk == 0)
                break;
            in.AppendTo(out, chunk, ceiling);
            got += chunk;
            if (total != PlpUnknown && got > total)
                ThrowProtocol("a PLP value's chunks exceed its announced length");
        }
        if (total != PlpUnknown && got != total)
            ThrowProtocol("a PLP value's chunks do not add up to its announced length");
        return true;
    }
    case ValueFraming::TextPointer: {
        const std::uint8_t pointer = in.U8();
        if (pointer == 0)
            return false;
        in.Skip(pointer); // text pointer
        in.Skip(8);       // timestamp
        const std::uint32_t n = in.U32();
        in.AppendTo(out, n);
        return true;
    }
    case ValueFraming::LongLength: {
        const std::uint32_t n = in.U32();
        if (n == 0)
            return false;
        if (n > MaxVariantLength || n < 2)
            ThrowProtocol("a sql_variant value has an impossible length");
        in.AppendTo(out, n);
        return true;
    }
    }
    return false;
}

} // namespace Tessary::Platform::SqlClient::Codec
