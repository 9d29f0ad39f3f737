#include "engine/Sync/CappedWriter.h"

#include <algorithm>

namespace Tessary::Rowsmith {

void CappedWriter::Keep(QStringView characters)
{
    const qsizetype room = std::max<qsizetype>(0, m_limit - m_kept.size());
    if (characters.size() > room)
        m_cut = true;
    m_kept.append(characters.first(std::min(room, characters.size())));
}

void CappedWriter::WriteUtf8(QByteArrayView utf8)
{
    if (m_kept.size() >= m_limit) {
        m_cut = m_cut || !utf8.isEmpty();
        return;
    }
    Keep(QString::fromUtf8(utf8));
}

} // namespace Tessary::Rowsmith
