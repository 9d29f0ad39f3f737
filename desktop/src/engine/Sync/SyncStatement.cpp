#include "engine/Sync/SyncStatement.h"

#include "engine/SqlLiterals.h"

#include <algorithm>

namespace Tessary::Rowsmith {

namespace {
// Bytes whose digits go to the sink at once.
constexpr qsizetype PieceBytes = 32768;
} // namespace

QString& SyncStatement::Tail(qsizetype adding)
{
    if (m_parts.isEmpty() || m_parts.back().IsBytes) {
        m_parts.append(Part{});
        // Most statements fit: one allocation for the whole text rather than one per doubling.
        m_parts.back().Text.reserve(std::max<qsizetype>(adding, 192));
    }
    return m_parts.back().Text;
}

void SyncStatement::Clear()
{
    m_size = 0;
    if (m_parts.isEmpty() || m_parts.front().IsBytes) {
        m_parts.clear();
        return;
    }
    // resize keeps the capacity where clear would free it; a text still shared elsewhere is
    // detached by the next append instead of changed.
    m_parts.resize(1);
    m_parts.front().Text.resize(0);
}

void SyncStatement::Append(QStringView text)
{
    if (text.isEmpty())
        return;
    Tail(text.size()).append(text);
    m_size += text.size();
}

void SyncStatement::AppendBytes(const QByteArray& bytes)
{
    if (bytes.size() < LargeBytes) {
        Append(SqlLiterals::Bytes(bytes));
        return;
    }
    m_parts.append(Part{QString(), bytes, true});
    m_size += 2 + 2 * qint64(bytes.size());
}

bool SyncStatement::HoldsBytes() const noexcept
{
    return std::any_of(m_parts.begin(), m_parts.end(), [](const Part& p) { return p.IsBytes; });
}

QString SyncStatement::Text() const
{
    // One text part is the whole text already; sharing it copies nothing.
    if (m_parts.size() == 1 && !m_parts.front().IsBytes)
        return m_parts.front().Text;
    QString text;
    text.reserve(m_size);
    for (const Part& part : m_parts) {
        if (!part.IsBytes) {
            text += part.Text;
            continue;
        }
        text += u"0x";
        SqlLiterals::AppendHex(text, part.Bytes.constData(), part.Bytes.size());
    }
    return text;
}

QString SyncStatement::Outline() const
{
    QString text;
    for (const Part& part : m_parts)
        text += part.IsBytes ? QStringLiteral("0x") : part.Text;
    return text;
}

void SyncStatement::Write(const std::function<void(QStringView)>& sink) const
{
    QString digits;
    for (const Part& part : m_parts) {
        if (!part.IsBytes) {
            sink(part.Text);
            continue;
        }
        sink(u"0x");
        for (qsizetype at = 0; at < part.Bytes.size(); at += PieceBytes) {
            digits.clear();
            SqlLiterals::AppendHex(digits, part.Bytes.constData() + at, std::min(PieceBytes, part.Bytes.size() - at));
            sink(digits);
        }
    }
}

} // namespace Tessary::Rowsmith
