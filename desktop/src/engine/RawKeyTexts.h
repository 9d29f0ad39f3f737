#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Tessary::Rowsmith {

// The code units of one raw key's texts. The store only grows, so a key's text parts point
// straight into it for as long as the key lives. Every text is followed by zeros up to the next
// multiple of Slack code units, and the store keeps room past its last text, so that a read of
// Slack units from within a text stays in the store and finds zeros past its end.
class RawKeyTexts {
public:
    // Code units a word read may pass the end of a text by.
    static constexpr std::size_t Slack = 8;

    void Clear() noexcept { m_used = 0; }

    // Room for n more code units, to be kept with Commit. When the store has to move, the text
    // parts in [first, last) are pointed at their new place.
    template <class Part>
    [[gnu::always_inline]] char16_t* Room(std::size_t n, Part* first, Part* last)
    {
        if (m_used + n + Slack > m_units.size()) [[unlikely]]
            Grow(m_used + n + Slack, first, last);
        return m_units.data() + m_used;
    }
    void Commit(std::size_t n) noexcept
    {
        std::fill_n(m_units.data() + m_used + n, Slack, u'\0');
        m_used += (n + Slack - 1) / Slack * Slack;
    }

private:
    template <class Part>
    [[gnu::noinline]] void Grow(std::size_t size, Part* first, Part* last)
    {
        const char16_t* old = m_units.data();
        m_units.resize(std::max(size, 2 * m_units.size()));
        for (Part* part = first; part != last; ++part)
            if (part->Text && !part->Null)
                part->High = reinterpret_cast<quintptr>(m_units.data()) +
                             (static_cast<quintptr>(part->High) - reinterpret_cast<quintptr>(old));
    }

    // Always sized to its capacity: the units past m_used are the slack, and zeros until written.
    std::vector<char16_t> m_units;
    std::size_t m_used = 0;
};

} // namespace Tessary::Rowsmith
